# What `cmake --install` puts under the prefix, the same on both systems:
#   bin/      the library's DLL (Windows), host, gamesim (and rigsim on Linux)
#   lib/      libvellorapid.so.M.m.p with its SONAME and dev links (Linux);
#             vellorapid.lib, the MSVC import library, and the MinGW one
#             (Windows); pkgconfig/vellorapid.pc; cmake/Vellorapid/
#   include/  vellorapid.h
#   share/vellorapid/python/     the ctypes binding and its example host
#   share/vellorapid/companions/ what the games need on their side
#   share/doc/vellorapid/        the README (and licence files, when the tree
#                                has any)
# ./x dist packs such a prefix into the release archives (tools/dist.sh).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VR_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vellorapid)

target_include_directories(vellorapid INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS vellorapid EXPORT VellorapidTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/vellorapid.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  install(FILES $<TARGET_FILE_DIR:vellorapid>/vellorapid.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The tools a rig owner runs. rigsim plays a controller on a Linux pty, so it
# ships with the Linux build only.
install(TARGETS host gamesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
  install(TARGETS rigsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/python/vellorapid.py ${PROJECT_SOURCE_DIR}/python/example_host.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vellorapid/python)

install(FILES ${PROJECT_SOURCE_DIR}/companions/dcs/Export.lua ${PROJECT_SOURCE_DIR}/companions/dcs/VellorapidExport.lua
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vellorapid/companions/dcs)
foreach(plugin vellorapid_rf2 vellorapid_trucks)
  if(TARGET ${plugin})
    install(TARGETS ${plugin} RUNTIME DESTINATION ${CMAKE_INSTALL_DATADIR}/vellorapid/companions
                              LIBRARY DESTINATION ${CMAKE_INSTALL_DATADIR}/vellorapid/companions)
  endif()
endforeach()

file(GLOB VR_LICENCE_FILES ${PROJECT_SOURCE_DIR}/LICENSE* ${PROJECT_SOURCE_DIR}/LICENCE* ${PROJECT_SOURCE_DIR}/COPYING*)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${VR_LICENCE_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# pkg-config: relative to the .pc file, so an archive unpacked anywhere works.
configure_file(${PROJECT_SOURCE_DIR}/cmake/vellorapid.pc.in ${CMAKE_BINARY_DIR}/vellorapid.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vellorapid.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# find_package(Vellorapid): the imported target Vellorapid::vellorapid.
install(EXPORT VellorapidTargets NAMESPACE Vellorapid:: DESTINATION ${VR_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VellorapidConfig.cmake.in
  ${CMAKE_BINARY_DIR}/VellorapidConfig.cmake INSTALL_DESTINATION ${VR_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VellorapidConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VellorapidConfig.cmake ${CMAKE_BINARY_DIR}/VellorapidConfigVersion.cmake
        DESTINATION ${VR_CMAKE_PACKAGE_DIR})
