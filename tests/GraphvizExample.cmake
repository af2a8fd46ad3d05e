# Draws one of Graphviz's example graphs as SVG with the grivane command, in a directory of its
# own: the command must succeed with a picture, or fail with one line naming the problem; never
# end on a signal, and never leave a file behind besides the picture.
#   cmake -DGRIVANE=... -DEXAMPLE=... -DWORK_DIR=... -P GraphvizExample.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# Compressed examples are read as they ship.
get_filename_component(name ${EXAMPLE} NAME)
configure_file(${EXAMPLE} ${WORK_DIR}/${name} COPYONLY)

execute_process(COMMAND ${GRIVANE} apply Tintspread ${name} --measure degree -o picture.svg
                WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
file(GLOB left RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT left)
if(status EQUAL 0)
  file(READ ${WORK_DIR}/picture.svg svg LIMIT 4096)
  if(NOT svg MATCHES "<svg")
    message(FATAL_ERROR "${name}: exit 0 but picture.svg is no SVG")
  endif()
  set(expected ${name} picture.svg)
elseif(status EQUAL 1)
  if(NOT errors MATCHES "(^|\n)grivane: [^\n]+\n$")
    message(FATAL_ERROR "${name}: exit 1 without a message of its own:\n${errors}")
  endif()
  set(expected ${name})
else()
  message(FATAL_ERROR "${name}: the command ended with \"${status}\":\n${errors}")
endif()
list(SORT expected)
if(NOT left STREQUAL expected)
  message(FATAL_ERROR "${name}: the directory holds \"${left}\", expected \"${expected}\"")
endif()
message(STATUS "${name}: exit ${status}\n${errors}")
file(REMOVE_RECURSE ${WORK_DIR})
