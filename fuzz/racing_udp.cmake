# The UDP racing decoders and the NoLimits 2 reply decoder, each run for
# a bounded time by ./x. New inputs go to a scratch corpus in the build
# tree; the committed seeds are only read: recorded F1 and DiRT Rally 2
# packets and the classic OutSim packet from sources/testdata (MIT, licences
# there), NoLimits 2 replies rebuilt from rows of its recorded ride, and WRC,
# BeamNG, OutSim, Forza, F1 25 extended motion, IL-2 and RBR datagrams
# built from the games' layouts; a real encrypted Gran Turismo 7 datagram
# and two of its recorded packets decrypted (MIT, sources/testdata/gt7).
foreach(name dirt_rally2_decoder f1_decoder wrc_decoder beamng_decoder lfs_decoder
             nolimits2_decoder dirt_rally2_standard_decoder forza_decoder il2_decoder
             rbr_decoder gran_turismo_decoder)
  vr_add_fuzz(${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp LIBS vr_sources)
endforeach()
