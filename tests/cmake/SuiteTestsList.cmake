# Run by CTest through the include file vantrel_add_suite_tests writes: lists the suites of
# `suite_program` into `suite_list` when the program is newer than the list, then adds the list's
# tests. A suite's cost is its number of tests, so that a fresh run (without timings of an earlier
# one) starts the long suites first and does not end on one of them.

if(NOT EXISTS "${suite_program}")
  # A test that fails, named for the program, rather than no tests at all.
  get_filename_component(program_name "${suite_program}" NAME)
  add_test("${program_name}_NOT_BUILT" "${suite_program}")
  return()
endif()

if(NOT EXISTS "${suite_list}" OR "${suite_program}" IS_NEWER_THAN "${suite_list}")
  execute_process(
    COMMAND "${suite_program}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${suite_program} --gtest_list_tests failed (${result}):\n${errors}")
  endif()

  # A suite's line starts at the margin and ends in a full stop, before any "  # TypeParam = ..."
  # comment; its tests' lines are indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  list(APPEND lines "#")  # a last line at the margin ends the last suite
  set(content "")
  set(suite "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  " AND NOT suite STREQUAL "")
      math(EXPR count "${count} + 1")
      continue()
    endif()
    if(NOT suite STREQUAL "" AND count GREATER 0)
      string(APPEND content
        "add_test([==[${suite}]==] [==[${suite_program}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES COST ${count} TIMEOUT ${suite_timeout}"
        " LABELS [==[${suite_labels}]==] ENVIRONMENT [==[${suite_environment}]==])\n")
    endif()
    set(suite "")
    set(count 0)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${suite_list}" "${content}")
endif()

include("${suite_list}")
