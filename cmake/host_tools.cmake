# Programs that play simulated hardware or a network peer (rigsim, the fan
# controller, the multicast group receiver) run on the host in both builds:
# they own ptys or sockets beside the Wine processes. Natively they are
# ordinary targets of this tree; beside the cross build they are compiled
# with the host's compilers into hostbin/. A preloaded object (the modem-line
# shim) is always built with the host's compiler, never with the
# sanitizers: a library preloaded into other programs must not need their
# runtime.
#
# vr_add_host_tool(<target> SOURCES <file> [OUTPUT_NAME <name>]
#                  [DEFINES <NAME=value...>] [PRELOAD] [LINK <flags...>])
#   Builds <file> (.c with the C compiler, .cpp as C++20) as <target>.
#   The program is bin/<name> natively and hostbin/<name> beside the cross
#   build (<name> defaults to <target>); vr_host_tool_path() gives that path
#   before the tool's own folder is read. PRELOAD builds
#   hostbin/lib<target>.so in both builds.
# vr_host_tool_path(<var> <name>)
#   Sets <var> to where the program <name> is built.
set(VR_HOSTBIN ${CMAKE_BINARY_DIR}/hostbin)
# The modem-line shim that native tests and Wine processes preload on ptys.
set(VR_MODEM_SHIM ${VR_HOSTBIN}/libvr_modem_shim.so)
# What the scripts that start a peer beside a test take as their first
# word: the test runs under Wine (the Windows build) or natively.
if(WIN32)
  set(VR_PEER_MODE wine)
else()
  set(VR_PEER_MODE native)
endif()

function(vr_host_tool_path var name)
  if(WIN32)
    set(${var} ${VR_HOSTBIN}/${name} PARENT_SCOPE)
  else()
    set(${var} ${CMAKE_BINARY_DIR}/bin/${name} PARENT_SCOPE)
  endif()
endfunction()

function(vr_add_host_tool target)
  cmake_parse_arguments(H "PRELOAD" "OUTPUT_NAME" "SOURCES;DEFINES;LINK" ${ARGN})
  if(NOT H_OUTPUT_NAME)
    set(H_OUTPUT_NAME ${target})
  endif()
  list(LENGTH H_SOURCES count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "vr_add_host_tool(${target}): one source file, got '${H_SOURCES}'")
  endif()
  get_filename_component(source ${H_SOURCES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "vr_add_host_tool(${target}): ${source} does not exist")
  endif()

  if(NOT H_PRELOAD AND NOT WIN32)
    add_executable(${target} ${source})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${H_OUTPUT_NAME})
    if(H_DEFINES)
      target_compile_definitions(${target} PRIVATE ${H_DEFINES})
    endif()
    if(H_LINK)
      target_link_libraries(${target} PRIVATE ${H_LINK})
    endif()
    return()
  endif()

  get_filename_component(ext ${source} LAST_EXT)
  if(ext STREQUAL ".c")
    find_program(VR_HOST_CC NAMES cc gcc REQUIRED)
    set(compiler ${VR_HOST_CC})
    set(flags -O2 -Wall)
  else()
    find_program(VR_HOST_CXX NAMES c++ g++ REQUIRED)
    set(compiler ${VR_HOST_CXX})
    set(flags -std=c++20 -O2 -Wall)
  endif()
  if(H_PRELOAD)
    set(output ${VR_HOSTBIN}/lib${H_OUTPUT_NAME}.so)
    list(PREPEND flags -shared -fPIC)
  else()
    set(output ${VR_HOSTBIN}/${H_OUTPUT_NAME})
  endif()
  set(defines "")
  foreach(d ${H_DEFINES})
    list(APPEND defines "-D${d}")
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VR_HOSTBIN}
    COMMAND ${compiler} ${flags} ${defines} -o ${output} ${source} ${H_LINK}
    DEPENDS ${source}
    COMMENT "${H_OUTPUT_NAME} (host)" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
