vr_add_fuzz(filter_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_fuzz.cpp LIBS vr_cueing)
