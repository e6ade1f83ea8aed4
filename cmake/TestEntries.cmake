# CTest entries for one GoogleTest program.
#
#   tollvane_test_entries(TARGET program [PROPERTIES name value ...]
#                         [GROUPS entry filter ...] [OPTIONAL test ...])
#
# Each GROUPS pair runs the tests that match `filter` (a --gtest_filter pattern) as the entry
# `entry`: slow tests get an entry of their own so that no entry nears its time limit. Each
# OPTIONAL test (full name, Suite.Test or Prefix/Suite.Test/Param) may skip on purpose, for a
# reason it states; it runs alone, with --allow-skips, so that CTest shows its skip as a skip.
# The entry named after the program runs everything else, and there a skip fails the run.
# PROPERTIES are set on every entry.
function(tollvane_test_entries)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET" "PROPERTIES;GROUPS;OPTIONAL")
  set(excluded "")
  set(entries "")
  set(groups ${arg_GROUPS})
  while(groups)
    list(POP_FRONT groups entry filter)
    add_test(NAME ${entry} COMMAND ${arg_TARGET} --gtest_filter=${filter})
    list(APPEND entries ${entry})
    list(APPEND excluded ${filter})
  endwhile()
  foreach(test IN LISTS arg_OPTIONAL)
    set(entry "${arg_TARGET}.${test}")
    add_test(NAME ${entry} COMMAND ${arg_TARGET} --gtest_filter=${test} --allow-skips)
    set_tests_properties(${entry} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    list(APPEND entries ${entry})
    list(APPEND excluded ${test})
  endforeach()
  if(excluded)
    list(JOIN excluded ":" joined)
    add_test(NAME ${arg_TARGET} COMMAND ${arg_TARGET} --gtest_filter=-${joined})
  else()
    add_test(NAME ${arg_TARGET} COMMAND ${arg_TARGET})
  endif()
  list(APPEND entries ${arg_TARGET})
  if(arg_PROPERTIES)
    set_tests_properties(${entries} PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()
