# The network threads' per-pass work, over loopback sockets only.
if(NOT WIN32)
  vr_add_bench(net_pass_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_pass_bench.cpp LIBS vr_net)
endif()
