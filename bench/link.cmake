# Google Benchmark only: the Windows build has no benchmark library.
if(NOT WIN32)
  vr_add_bench(link_codec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_codec_bench.cpp LIBS vr_link)
endif()
