# One full cue tick with 32 chains: ns per tick and allocations per tick.
# Google Benchmark natively; a self-timing program where it is missing (the
# Windows build).
if(NOT WIN32)
  vr_add_bench(cue_tick_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cue_tick_bench.cpp LIBS vr_cueing)
endif()
vr_add_bench(cue_tick_selftime SOURCES ${CMAKE_CURRENT_LIST_DIR}/cue_tick_selftime.cpp LIBS vr_cueing)
