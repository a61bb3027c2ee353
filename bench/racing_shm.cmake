# Decode and read cost per 2 ms tick of the shared-memory racing readers
# (Google Benchmark, native).
if(NOT WIN32)
  vr_add_bench(racing_shm_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/racing_shm_bench.cpp
               LIBS vr_sources)
endif()
