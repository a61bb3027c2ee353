# Decode cost per datagram of the UDP racing readers and per NoLimits 2
# reply (Google Benchmark, native), on the recorded packets of
# sources/testdata and on datagrams built from the games' layouts.
if(NOT WIN32)
  vr_add_bench(racing_udp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/racing_udp_bench.cpp LIBS vr_sources)
  target_compile_definitions(racing_udp_bench PRIVATE
    VR_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/sources/testdata")
endif()
