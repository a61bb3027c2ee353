if(NOT WIN32)
  vr_add_bench(detection_bench SOURCES detection_bench.cpp LIBS vr_sources)
endif()
