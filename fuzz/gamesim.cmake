vr_add_fuzz(recording_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/recording_fuzz.cpp LIBS vr_gamesim_core)
