# The four flight decoders, each run for a bounded time by ./x. New
# inputs go to a scratch corpus in the build tree; the committed seeds
# (derived datagrams, see corpus/README) are only read.
foreach(name xplane_decoder dcs_decoder condor_decoder simconnect_record)
  vr_add_fuzz(${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp LIBS vr_sources)
endforeach()
