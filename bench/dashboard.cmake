# The dashboard's sampler: one frame read from the engine's exports and
# written as the JSON every open page gets, 60 times a second.
if(NOT WIN32)
  vr_add_bench(dashboard_frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dashboard_frame_bench.cpp
               LIBS vr_dashboard vr_host_core)
  target_include_directories(dashboard_frame_bench SYSTEM PRIVATE ${VR_JSON_INCLUDE})
endif()
