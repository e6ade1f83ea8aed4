# CTest entries for one GoogleTest program.
#
#   tollvane_test_entries(TARGET program [PROPERTIES name value ...]
#                         [GROUPS entry filter ...] [OPTIONAL test ...]
#                         [TIMEOUT seconds] [TIMEOUTS entry seconds ...])
#
# Each GROUPS pair runs the tests that match `filter` (a --gtest_filter pattern) as the entry
# `entry`: slow tests get an entry of their own so that no entry nears its time limit. Each
# OPTIONAL test (full name, Suite.Test or Prefix/Suite.Test/Param) may skip on purpose, for a
# reason it states; it runs alone, with --allow-skips, so that CTest shows its skip as a skip.
# The entry named after the program runs everything else, and there a skip fails the run.
# PROPERTIES are set on every entry.
#
# Every entry has a time limit, so that a hung test fails within minutes under the entry's name
# instead of holding the whole run until CI gives up: `tollvane_test_timeout` seconds, a few
# times what the slowest of these programs takes on a busy machine; TIMEOUT gives all entries of
# the program another, TIMEOUTS one entry its own. An add_test elsewhere sets a TIMEOUT of its
# own (`tollvane_test_timeout` where it fits); cmake/CheckTestTimeouts.cmake, run by `make test`, fails
# naming any entry without one.
#
# The Windows programs run under Wine in the build's prefix: every entry there needs the entry
# `wine_prefix`, which makes the prefix first, within a limit of its own.
set(tollvane_test_timeout 120)
set(tollvane_wine_prefix_timeout 600)

function(tollvane_test_entries)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;TIMEOUT" "PROPERTIES;GROUPS;OPTIONAL;TIMEOUTS")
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

  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${tollvane_test_timeout})
  endif()
  set_tests_properties(${entries} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  if(arg_PROPERTIES)
    set_tests_properties(${entries} PROPERTIES ${arg_PROPERTIES})
  endif()
  set(timeouts ${arg_TIMEOUTS})
  while(timeouts)
    list(POP_FRONT timeouts entry seconds)
    if(NOT entry IN_LIST entries)
      message(FATAL_ERROR "tollvane_test_entries(${arg_TARGET}): TIMEOUTS names ${entry}, which is not one of its entries")
    endif()
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${seconds})
  endwhile()

  if(CMAKE_CROSSCOMPILING_EMULATOR)
    tollvane_wine_prefix_entry()
    set_tests_properties(${entries} PROPERTIES FIXTURES_REQUIRED tollvane_wine_prefix)
  endif()
endfunction()

# The entry that makes the Windows build's Wine prefix (the emulator without a program), once.
function(tollvane_wine_prefix_entry)
  get_property(made GLOBAL PROPERTY tollvane_wine_prefix_entry)
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY tollvane_wine_prefix_entry TRUE)
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP tollvane_wine_prefix TIMEOUT ${tollvane_wine_prefix_timeout})
endfunction()
