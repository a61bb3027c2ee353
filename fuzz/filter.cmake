# The filter sources are compiled into the target itself (not linked from
# vr_cueing) so libFuzzer's coverage instrumentation reaches the parser and
# the evaluator.
set(VR_FILTER_FUZZ_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/filter_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/cueing/filter.cpp
  ${PROJECT_SOURCE_DIR}/cueing/filter_parse.cpp
  ${PROJECT_SOURCE_DIR}/cueing/filter_eval.cpp
  ${PROJECT_SOURCE_DIR}/cueing/noise.cpp)
vr_add_fuzz(filter_fuzz SOURCES ${VR_FILTER_FUZZ_SOURCES})
