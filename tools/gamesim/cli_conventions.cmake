# vr_add_cli_test(<test> <tool target> USAGE <bad arguments...> FAILURE <failing arguments...>)
#
# The command-line conventions every tool keeps, checked on the built tool
# (under Wine for the Windows build): --help prints the usage on standard
# output and exits 0; --version prints "<tool> <version>" and exits 0; bad
# usage prints one line on standard error, nothing on standard output, and
# exits 2; a failure exits 1 with its reason on standard error.
set(VR_CLI_CHECK ${CMAKE_CURRENT_LIST_DIR}/cli_conventions_check.cmake)

function(vr_add_cli_test name tool)
  cmake_parse_arguments(T "" "" "USAGE;FAILURE" ${ARGN})
  string(REPLACE ";" "|" usage "${T_USAGE}")
  string(REPLACE ";" "|" failure "${T_FAILURE}")
  set(emulator "")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  vr_add_script_test(${name} COMMAND ${CMAKE_COMMAND}
    -DTOOL=$<TARGET_FILE:${tool}> -DNAME=${tool} -DVERSION=${PROJECT_VERSION}
    "-DEMULATOR=${emulator}" "-DUSAGE=${usage}" "-DFAILURE=${failure}"
    -P ${VR_CLI_CHECK})
endfunction()
