# The four flight decoders, each fuzzed for a bounded time as a test. New
# inputs go to a scratch corpus in the build tree; the committed seeds
# (derived datagrams, see corpus/README) are only read.
foreach(name xplane_decoder dcs_decoder condor_decoder simconnect_record)
  vr_add_fuzz(${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp LIBS vr_sources)
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}_fuzz_run
           COMMAND ${name}_fuzz -max_total_time=15 -rss_limit_mb=2048
                   ${corpus} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
  set_tests_properties(${name}_fuzz_run PROPERTIES TIMEOUT 120)
endforeach()
