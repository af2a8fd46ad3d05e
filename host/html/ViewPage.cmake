# Builds the view's page into a C++ source, GRIVANE_VIEW_PAGE_SOURCE: installs the npm packages
# pinned in the repository's package-lock.json when node_modules is missing or older than the
# lock file, then bundles host/html/page with them. Included by host/CMakeLists.txt.
find_program(GRIVANE_NODE node REQUIRED)
find_program(GRIVANE_NPM npm REQUIRED)

set(nodeModules ${PROJECT_SOURCE_DIR}/node_modules)
# npm writes this file on every install, so it stands for the whole installed tree.
set(installedPackages ${nodeModules}/.package-lock.json)
add_custom_command(
  OUTPUT ${installedPackages}
  COMMAND ${CMAKE_COMMAND} -DNPM=${GRIVANE_NPM} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/InstallPackages.cmake
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/package.json ${PROJECT_SOURCE_DIR}/package-lock.json
  COMMENT "Installing the view's npm packages from package-lock.json")

set(pageSources build.mjs checkData.js data.js dom.js gliding.js graph.js layout.js layoutControl.js
  legend.js main.js page.html pageData.json picture.js rowFilter.js room.js search.js sizes.js snapshot.js theme.js tooltip.js view.css)
list(TRANSFORM pageSources PREPEND ${CMAKE_CURRENT_LIST_DIR}/page/)
set(pageOutput ${CMAKE_CURRENT_BINARY_DIR}/html/page)
set(GRIVANE_VIEW_PAGE_SOURCE ${pageOutput}/ViewPage.cpp)
add_custom_command(
  OUTPUT ${GRIVANE_VIEW_PAGE_SOURCE} ${pageOutput}/THIRD-PARTY-LICENSES.txt
         ${pageOutput}/view-template.html
  COMMAND ${GRIVANE_NODE} ${CMAKE_CURRENT_LIST_DIR}/page/build.mjs ${pageOutput}
  DEPENDS ${pageSources} ${installedPackages}
  COMMENT "Bundling the view's page")

# The bundled packages' licences, beside the command that carries their code.
install(FILES ${pageOutput}/THIRD-PARTY-LICENSES.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/grivane/view)
