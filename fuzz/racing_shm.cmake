# The shared-memory racing decoders, each fuzzed for a bounded time as a
# test: the iRacing mapping (header, variable table, buffers), the rFactor 2
# plug-in block, and the four fixed-offset blocks behind one selector byte.
# Seeds are block images we built from the published layouts (no captures);
# new inputs go to a scratch corpus in the build tree.
foreach(name iracing_block rfactor2_block fixed_racing_blocks)
  vr_add_fuzz(${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp LIBS vr_sources)
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}_fuzz_run
           COMMAND ${name}_fuzz -max_total_time=15 -rss_limit_mb=2048 -max_len=40000
                   ${corpus} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
  set_tests_properties(${name}_fuzz_run PROPERTIES TIMEOUT 120)
endforeach()
