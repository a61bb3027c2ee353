vr_add_fuzz(link_frames_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_frames_fuzz.cpp LIBS vr_link)
