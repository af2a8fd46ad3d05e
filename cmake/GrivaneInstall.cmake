# What `cmake --install` puts under the prefix: the core library and its headers, the grivane
# command, the example graphs, and the CMake package through which other projects build
# plug-ins. The bundled plug-in installs itself through grivane_add_plugin(INSTALL). Included by
# the top-level CMakeLists.txt once every target exists.

include(CMakePackageConfigHelpers)

set(GRIVANE_PACKAGE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/grivane)

install(TARGETS grivane-core EXPORT grivaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/grivane
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "*.cxx")
install(FILES ${CMAKE_BINARY_DIR}/include/grivane/CoreExport.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/grivane)

if(TARGET grivane)
  file(RELATIVE_PATH GRIVANE_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(grivane PROPERTIES INSTALL_RPATH "$ORIGIN/${GRIVANE_BIN_TO_LIB}")
  install(TARGETS grivane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/grivane/examples
  FILES_MATCHING PATTERN "*.graphml")

install(EXPORT grivaneTargets
  NAMESPACE grivane::
  DESTINATION ${GRIVANE_PACKAGE_INSTALL_DIR})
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
  DESTINATION ${GRIVANE_PACKAGE_INSTALL_DIR})
