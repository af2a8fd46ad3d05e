# What `cmake --install` puts under the prefix: the core library and its headers, the grivane
# command, the example graphs, and the CMake package through which other projects build
# plug-ins. The bundled plug-in installs itself through grivane_add_plugin(INSTALL). Included by
# the top-level CMakeLists.txt once every target exists.
#
# Two components: runtime (the core library, the command, the plug-in and the examples: what
# running grivane needs) and development (headers, the library's link name and the CMake
# package: what building a plug-in needs besides).

include(CMakePackageConfigHelpers)

set(GRIVANE_PACKAGE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/grivane)

install(TARGETS grivane-core EXPORT grivaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
# The SDK's headers; those kept only for existing plug-ins' layout go with them, in layout/.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/grivane
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development
  FILES_MATCHING PATTERN "*.h" PATTERN "*.cxx")
install(FILES ${CMAKE_BINARY_DIR}/include/grivane/CoreExport.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/grivane
  COMPONENT development)

file(RELATIVE_PATH GRIVANE_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
# The command sits in the build tree where it is installed, relative to the library (see the
# top-level CMakeLists.txt), so one search path serves both.
set_target_properties(grivane PROPERTIES
  INSTALL_RPATH "$ORIGIN/${GRIVANE_BIN_TO_LIB}"
  BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS grivane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/grivane/examples
  COMPONENT runtime
  FILES_MATCHING PATTERN "*.graphml")

install(EXPORT grivaneTargets
  NAMESPACE grivane::
  DESTINATION ${GRIVANE_PACKAGE_INSTALL_DIR}
  COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/grivaneConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/cmake/grivaneConfig.cmake
  INSTALL_DESTINATION ${GRIVANE_PACKAGE_INSTALL_DIR})
# The core's file name carries major.minor, so only the same minor line is compatible.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/cmake/grivaneConfigVersion.cmake
  VERSION ${GRIVANE_FRAMEWORK_RELEASE}
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/cmake/grivaneConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/cmake/grivaneConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/GrivanePlugin.cmake
  DESTINATION ${GRIVANE_PACKAGE_INSTALL_DIR}
  COMPONENT development)
