# vr_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LOCKS <resource locks...>]
#             [NO_MAIN] [TIMEOUT <s>] [LABELS <labels...>])
#
# Lock `errorlog` is taken by the tests that read the engine's log: every
# test shares one Documents folder, and under Wine two processes appending
# to one file can overwrite each other's lines (the C runtime seeks to the
# end, then writes), so the readers do not run beside each other.
#
# One executable per call, run as one CTest test. Natively it runs directly;
# in the Windows build CTest runs it through the cross-compiling emulator
# (wine) inside this build directory's Wine prefix, which the wine_prefix
# fixture creates once and whose wineserver it ends after the last test.
set(VR_SCRATCH ${CMAKE_BINARY_DIR}/scratch)
file(MAKE_DIRECTORY ${VR_SCRATCH}/home/Documents)

if(WIN32)
  set(VR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(VR_TEST_ENV
    WINEPREFIX=${VR_WINEPREFIX}
    WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml="
    HOME=${VR_SCRATCH}/home)
else()
  set(VR_TEST_ENV
    HOME=${VR_SCRATCH}/home
    XDG_DOCUMENTS_DIR=${VR_SCRATCH}/home/Documents)
endif()

# What every test gets: its time limit (300 s unless given), the scratch
# environment, its resource locks and labels, and under Wine the prefix.
function(vr_test_properties name timeout locks labels)
  if(NOT timeout)
    set(timeout 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${VR_TEST_ENV}")
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

function(vr_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;LOCKS;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} gtest gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main gmock)
  endif()
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  vr_test_properties(${name} "${T_TIMEOUT}" "${T_LOCKS}" "${T_LABELS}")
endfunction()

# For tests whose command is a script or a tool rather than one gtest program.
function(vr_add_script_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "COMMAND;LOCKS;LABELS" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  vr_test_properties(${name} "${T_TIMEOUT}" "${T_LOCKS}" "${T_LABELS}")
endfunction()
