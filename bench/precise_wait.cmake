vr_add_bench(precise_wait_bench SOURCES precise_wait_bench.cpp LIBS vr_base vr_platform)
if(NOT WIN32)
  target_compile_definitions(precise_wait_bench PRIVATE VR_GOOGLE_BENCHMARK=1)
endif()
