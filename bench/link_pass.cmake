# One identified interface pass on a real pty, against rigsim. Run it through
# tests/with_rigsim.sh (see docs/performance.md for the command).
if(NOT WIN32)
  vr_add_bench(link_pass_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_pass_bench.cpp LIBS vr_link)
endif()
