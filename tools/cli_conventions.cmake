# vr_add_cli_test(<test> NAME <tool name> PATH <program> [EMULATED]
#                 USAGE <bad arguments...> FAILURE <failing arguments...>)
#
# The command-line conventions every tool keeps, checked on the built
# program (EMULATED: through the cross-compiling emulator, wine, for the
# Windows build's own programs; the simulated hardware runs on the host):
# --help prints the usage on standard output and exits 0; --version prints
# "<tool> <version>" and exits 0; bad usage (an unknown option, and the
# USAGE arguments) prints one line on standard error, nothing on standard
# output, and exits 2; the FAILURE arguments exit 1 with a reason on
# standard error.
set(VR_CLI_CHECK ${CMAKE_CURRENT_LIST_DIR}/cli_conventions_check.cmake)

function(vr_add_cli_test name)
  cmake_parse_arguments(T "EMULATED" "NAME;PATH" "USAGE;FAILURE" ${ARGN})
  string(REPLACE ";" "|" usage "${T_USAGE}")
  string(REPLACE ";" "|" failure "${T_FAILURE}")
  set(emulator "")
  if(T_EMULATED AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  vr_add_script_test(${name} COMMAND ${CMAKE_COMMAND}
    -DTOOL=${T_PATH} -DNAME=${T_NAME} -DVERSION=${PROJECT_VERSION}
    "-DEMULATOR=${emulator}" "-DUSAGE=${usage}" "-DFAILURE=${failure}"
    -P ${VR_CLI_CHECK})
endfunction()
