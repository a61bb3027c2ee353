# Google Benchmark only: the Windows build has no benchmark library.
if(NOT WIN32)
  vr_add_bench(output_stage_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_stage_bench.cpp LIBS vr_engine)
endif()
