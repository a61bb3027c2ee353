vr_add_fuzz(link_frames_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_frames_fuzz.cpp LIBS vr_link)
# A bounded run as a test: new inputs go to a scratch corpus in the build
# tree, the committed seeds are only read.
set(VR_LINK_FUZZ_CORPUS ${CMAKE_BINARY_DIR}/corpus/link_frames)
file(MAKE_DIRECTORY ${VR_LINK_FUZZ_CORPUS})
add_test(NAME link_frames_fuzz_run
         COMMAND link_frames_fuzz -max_total_time=15 -rss_limit_mb=2048
                 ${VR_LINK_FUZZ_CORPUS} ${CMAKE_CURRENT_LIST_DIR}/corpus/link_frames)
set_tests_properties(link_frames_fuzz_run PROPERTIES TIMEOUT 120)
