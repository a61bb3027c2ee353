# The UDP racing decoders and the NoLimits 2 reply decoder, each fuzzed for
# a bounded time as a test. New inputs go to a scratch corpus in the build
# tree; the committed seeds are only read: recorded F1 and DiRT Rally 2
# packets and the classic OutSim packet from sources/testdata (MIT, licences
# there), NoLimits 2 replies rebuilt from rows of its recorded ride, and WRC,
# BeamNG and OutSim datagrams built from the games' layouts.
foreach(name dirt_rally2_decoder f1_decoder wrc_decoder beamng_decoder lfs_decoder
             nolimits2_decoder)
  vr_add_fuzz(${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp LIBS vr_sources)
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}_fuzz_run
           COMMAND ${name}_fuzz -max_total_time=15 -rss_limit_mb=2048
                   ${corpus} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
  set_tests_properties(${name}_fuzz_run PROPERTIES TIMEOUT 120)
endforeach()
