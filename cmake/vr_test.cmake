# vr_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LOCKS <resource locks...>]
#             [NO_MAIN] [TIMEOUT <s>] [LABELS <labels...>])
#
# Every test runs through tests/isolated.sh. Where the suite runs as root
# and unshare works (CI, the developers' machines), that gives each test its
# own network, PID and mount namespaces: its own loopback and ports, process
# list, /dev/shm, /tmp, /run/netns, log folder, serial port folder and, under
# Wine, its own wineserver on an overlay of the prefix. The LOCKS then name
# nothing shared and are not set. Elsewhere the script runs the test as it
# is, and the LOCKS (CTest resource locks) keep apart the tests that share a
# resource; configure and each test's output say so. Lock names: game_ports
# for anything game detection looks at (game processes, game blocks, every
# game port), udp<port>/tcp<port> for a port bound besides, serial_ports for
# the simulated ports folder, errorlog for the tests that read the engine's
# log (every test shares one Documents folder, and under Wine two processes
# appending to one file can overwrite each other's lines: the C runtime
# seeks to the end, then writes), and a block's or channel's name.
#
# One executable per call, run as one CTest test. Natively it runs directly;
# in the Windows build through the cross-compiling emulator (wine) inside
# this build directory's Wine prefix, which the wine_prefix fixture creates
# once (and, without namespaces, whose one wineserver it keeps for the run
# and ends after the last test).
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

# Isolation by namespaces or by locks, checked at every configure (root,
# unshare of every kind the script uses, ip to bring loopback up) unless
# given: -DVR_TEST_ISOLATION=ns|locks.
set(VR_TEST_ISOLATION "" CACHE STRING "How tests are kept apart: ns (namespaces, needs root), locks, or empty: whatever works")
set(VR_TEST_ISOLATION_MODE ${VR_TEST_ISOLATION})
if(NOT VR_TEST_ISOLATION_MODE)
  set(VR_TEST_ISOLATION_MODE locks)
  find_program(VR_UNSHARE unshare)
  find_program(VR_IP ip PATHS /usr/sbin /sbin)
  if(VR_UNSHARE AND VR_IP)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
      execute_process(COMMAND ${VR_UNSHARE} --net --pid --mount --fork --mount-proc --kill-child
                              sh -c "mount -t tmpfs t /dev/shm && ${VR_IP} link set lo up"
                      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      if(rc EQUAL 0)
        set(VR_TEST_ISOLATION_MODE ns)
      endif()
    endif()
  endif()
endif()
if(VR_TEST_ISOLATION_MODE STREQUAL "ns")
  message(STATUS "Tests: each in its own network, PID and mount namespaces")
else()
  message(STATUS "Tests: NOT isolated (no root or no unshare): tests that share a resource "
                 "take CTest resource locks, and anything else on the machine can disturb them")
endif()
set(VR_TEST_WRAPPER ${PROJECT_SOURCE_DIR}/tests/isolated.sh ${VR_TEST_ISOLATION_MODE} ${VR_SCRATCH})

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
  if(locks AND NOT VR_TEST_ISOLATION_MODE STREQUAL "ns")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  if(WIN32)
    # Isolated, each Wine test starts a wineserver and the prefix's services
    # of its own beside its program: two cores' worth for CTest's -j count,
    # so a full machine does not stall the tests' 2 ms loops.
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    if(VR_TEST_ISOLATION_MODE STREQUAL "ns")
      set_tests_properties(${name} PROPERTIES PROCESSORS 2)
    endif()
  endif()
endfunction()

# add_test() with the isolation script in front; a test program of this
# tree (the first word) under Wine in the Windows build.
function(vr_add_isolated_test name)
  add_test(NAME ${name} COMMAND ${VR_TEST_WRAPPER} ${name} -- ${CMAKE_CROSSCOMPILING_EMULATOR} ${ARGN})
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
  vr_add_isolated_test(${name} $<TARGET_FILE:${name}> ${T_ARGS})
  vr_test_properties(${name} "${T_TIMEOUT}" "${T_LOCKS}" "${T_LABELS}")
endfunction()

# For tests whose command is a script or a tool rather than one gtest program.
function(vr_add_script_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "COMMAND;LOCKS;LABELS" ${ARGN})
  # A command that names one of this tree's programs runs it as CTest
  # would: by its path, under Wine in the Windows build.
  list(GET T_COMMAND 0 first)
  if(TARGET ${first})
    get_target_property(type ${first} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(REMOVE_AT T_COMMAND 0)
      list(PREPEND T_COMMAND $<TARGET_FILE:${first}>)
      if(CMAKE_CROSSCOMPILING_EMULATOR)
        list(PREPEND T_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR})
      endif()
    endif()
  endif()
  add_test(NAME ${name} COMMAND ${VR_TEST_WRAPPER} ${name} -- ${T_COMMAND})
  vr_test_properties(${name} "${T_TIMEOUT}" "${T_LOCKS}" "${T_LABELS}")
endfunction()
