# Installs the npm packages pinned in package-lock.json; run by the build with
# cmake -DNPM=<npm> -DSOURCE_DIR=<repository> -P InstallPackages.cmake.
# Without the npm registry the install fails: the message then says what to run, and where.
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the view's npm packages could not be installed (npm ci: ${status}): run "
    "\"npm ci\" in ${SOURCE_DIR} where the npm registry can be reached, then build again")
endif()
