# The shared-memory racing decoders, each run for a bounded time by ./x:
# the iRacing mapping (header, variable table, buffers), the rFactor 2
# plug-in block, Le Mans Ultimate's block (its player record), and the four
# fixed-offset blocks behind one selector byte.
# Seeds are block images we built from the published layouts (no captures);
# new inputs go to a scratch corpus in the build tree.
foreach(name iracing_block rfactor2_block lmu_block fixed_racing_blocks)
  vr_add_fuzz(${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp LIBS vr_sources)
endforeach()
