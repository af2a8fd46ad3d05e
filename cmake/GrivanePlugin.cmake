# grivane_add_plugin(): builds a plug-in the way the framework loads it. Included by this tree's
# top-level CMakeLists.txt and by the installed grivane package.
#
# Before including, set GRIVANE_FRAMEWORK_RELEASE (the "major.minor.patch" that plug-in files are
# named after), GRIVANE_PLUGIN_INSTALL_DIR (the framework's plug-in directory, relative to the
# install prefix) and, in the framework's own build, GRIVANE_PLUGIN_BUILD_DIR (where its command
# looks for plug-ins). They are recorded here, since the function may be called from a directory
# that does not see the includer's variables.

include_guard(GLOBAL)

if(NOT GRIVANE_FRAMEWORK_RELEASE)
  message(FATAL_ERROR "GrivanePlugin.cmake: GRIVANE_FRAMEWORK_RELEASE is not set")
endif()
if(NOT GRIVANE_PLUGIN_INSTALL_DIR)
  message(FATAL_ERROR "GrivanePlugin.cmake: GRIVANE_PLUGIN_INSTALL_DIR is not set")
endif()
set_property(GLOBAL PROPERTY GRIVANE_FRAMEWORK_RELEASE "${GRIVANE_FRAMEWORK_RELEASE}")
set_property(GLOBAL PROPERTY GRIVANE_PLUGIN_INSTALL_DIR "${GRIVANE_PLUGIN_INSTALL_DIR}")
set_property(GLOBAL PROPERTY GRIVANE_PLUGIN_BUILD_DIR "${GRIVANE_PLUGIN_BUILD_DIR}")

# grivane_add_plugin(<name> SOURCES <file>... [INSTALL]
#                    [EXPORT_HEADER <file name>] [VERSION_SCRIPT <file>])
#
# Makes the MODULE library target <name>, file lib<name>-<framework release>.so, compiled with
# hidden visibility and linked to grivane::core. The export header (default <name>_export.h, in
# the target's build directory and on its include path) defines <NAME>_EXPORT for the factory
# object. VERSION_SCRIPT hands a linker version script to the link, to hide even the symbols that
# the framework's headers give default visibility. INSTALL installs the plug-in into the
# framework's plug-in directory under the install prefix, in the runtime component, where the
# installed grivane command looks; from there it finds the core library two directories up.
function(grivane_add_plugin name)
  # Included here: the module's own variables must be visible where the function runs.
  include(GenerateExportHeader)
  cmake_parse_arguments(PARSE_ARGV 1 PLUGIN "INSTALL" "EXPORT_HEADER;VERSION_SCRIPT" "SOURCES")
  if(PLUGIN_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "grivane_add_plugin(${name}): unknown arguments: "
                        "${PLUGIN_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT PLUGIN_SOURCES)
    message(FATAL_ERROR "grivane_add_plugin(${name}): no SOURCES given")
  endif()
  if(NOT TARGET grivane::core)
    message(FATAL_ERROR "grivane_add_plugin(${name}): grivane::core is not defined; "
                        "call find_package(grivane) or add the framework's tree first")
  endif()

  get_property(release GLOBAL PROPERTY GRIVANE_FRAMEWORK_RELEASE)
  get_property(buildDir GLOBAL PROPERTY GRIVANE_PLUGIN_BUILD_DIR)
  get_property(installDir GLOBAL PROPERTY GRIVANE_PLUGIN_INSTALL_DIR)

  add_library(${name} MODULE ${PLUGIN_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX lib
    OUTPUT_NAME ${name}-${release}
    SUFFIX .so
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN/../..")
  if(buildDir)
    # In the framework's build the plug-in directory sits two levels below the core library, as
    # installed: the installed search path serves the build as well, and nothing is rewritten.
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${buildDir}
      BUILD_WITH_INSTALL_RPATH ON)
  endif()
  target_link_libraries(${name} PRIVATE grivane::core)

  if(NOT PLUGIN_EXPORT_HEADER)
    set(PLUGIN_EXPORT_HEADER ${name}_export.h)
  endif()
  generate_export_header(${name}
    BASE_NAME ${name}
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${PLUGIN_EXPORT_HEADER})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})

  if(PLUGIN_VERSION_SCRIPT)
    get_filename_component(script ${PLUGIN_VERSION_SCRIPT} ABSOLUTE)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
  if(PLUGIN_INSTALL)
    install(TARGETS ${name} LIBRARY DESTINATION ${installDir} COMPONENT runtime)
  endif()
endfunction()
