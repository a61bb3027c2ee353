# One full cue tick with 32 chains: ns per tick and allocations per tick.
if(NOT WIN32)
  vr_add_bench(cue_tick_bench SOURCES cue_tick_bench.cpp LIBS vr_cueing)
endif()
