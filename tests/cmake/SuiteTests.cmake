# Registers every GoogleTest suite of a test program as one CTest test that runs the suite's tests in
# one process (`--gtest_filter=Suite.*`).
#
# A sanitized test program takes up to a second and a half to start: the loader relocates its
# instrumented globals and AddressSanitizer registers them. One process per test would spend more
# than a third of the suite's time starting programs; one per suite keeps `ctest -R Suite` and
# spreads the suites over the cores.
#
#   vantrel_add_suite_tests(TARGET [TIMEOUT seconds] [LABELS label...] [ENVIRONMENT NAME=value...])
#
# The suites are listed when CTest runs (the program's `--gtest_list_tests`), after every build
# that changed the program, as the tests of a suite come and go with its sources.

set(VANTREL_SUITE_TESTS_LISTER ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsList.cmake)

function(vantrel_add_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABELS;ENVIRONMENT")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  # Brackets keep the values as they are, semicolons and equal signs included.
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(suite_program [==[$<TARGET_FILE:${target}>]==])
set(suite_list [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(suite_timeout [==[${arg_TIMEOUT}]==])
set(suite_labels [==[${arg_LABELS}]==])
set(suite_environment [==[${arg_ENVIRONMENT}]==])
include([==[${VANTREL_SUITE_TESTS_LISTER}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
