# The sanitizer build's leak suppressions forgive what Graphviz loses by itself and nothing of
# ours: run with cmake -DPROGRAM=<cgraph_leak> -P LsanSuppressions.cmake, in the tests'
# sanitizer environment.
execute_process(COMMAND ${PROGRAM} theirs RESULT_VARIABLE theirs ERROR_VARIABLE theirsReport)
if(NOT theirs EQUAL 0)
  message(FATAL_ERROR "Graphviz's own loss was reported:\n${theirsReport}")
endif()
execute_process(COMMAND ${PROGRAM} ours RESULT_VARIABLE ours ERROR_VARIABLE oursReport)
if(ours EQUAL 0 OR NOT oursReport MATCHES "LeakSanitizer: detected memory leaks")
  message(FATAL_ERROR "a graph left open was not reported as lost (status ${ours})")
endif()
