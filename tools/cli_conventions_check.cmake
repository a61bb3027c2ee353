# Run by CTest with -P (see cli_conventions.cmake): TOOL, NAME, VERSION,
# EMULATOR (empty natively), USAGE and FAILURE (arguments joined by "|").
string(REPLACE "|" ";" failure "${FAILURE}")

function(run out err rc)
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGN}
    OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
  set(${out} "${o}" PARENT_SCOPE)
  set(${err} "${e}" PARENT_SCOPE)
  set(${rc} "${r}" PARENT_SCOPE)
endfunction()

run(out err rc --help)
if(NOT rc EQUAL 0 OR NOT out MATCHES "usage: ${NAME}" OR NOT err STREQUAL "")
  message(SEND_ERROR "${NAME} --help: status ${rc}, stdout \"${out}\", stderr \"${err}\"")
endif()

run(out err rc --version)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${NAME} ${VERSION}\n")
  message(SEND_ERROR "${NAME} --version: status ${rc}, stdout \"${out}\"")
endif()

foreach(args IN ITEMS "--no-such-option" "${USAGE}")
  string(REPLACE "|" ";" argv "${args}")
  run(out err rc ${argv})
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT rc EQUAL 2 OR NOT count EQUAL 1 OR NOT err MATCHES "^${NAME}: " OR NOT out STREQUAL "")
    message(SEND_ERROR "${NAME} ${argv}: want status 2 and one line on stderr; "
                       "got status ${rc}, stdout \"${out}\", stderr \"${err}\"")
  endif()
endforeach()

run(out err rc ${failure})
if(NOT rc EQUAL 1 OR err STREQUAL "")
  message(SEND_ERROR "${NAME} ${failure}: want status 1 and a reason on stderr; "
                     "got status ${rc}, stderr \"${err}\"")
endif()
