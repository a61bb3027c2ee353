# Google Benchmark only: the Windows build has no benchmark library.
if(NOT WIN32)
  vr_add_bench(filter_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_bench.cpp LIBS vr_cueing)
endif()
