# Decode cost per datagram of the flight readers (Google Benchmark, native).
if(NOT WIN32)
  vr_add_bench(flight_decoders_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/flight_decoders_bench.cpp
               LIBS vr_sources vr_gamesim_core)
endif()
