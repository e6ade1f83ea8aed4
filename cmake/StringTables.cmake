# The string tables of tollvane.exe (the box's caption and texts, one table per language), from
# the studio's messages file or, without one, from the launcher's built-in words.
#
# The file is read by the launcher's own C++ reader (launcher/messages_file.cpp), built here for
# the build machine with its own compiler, so that the configure step and tollvane-check read
# the file and the tables by the same rules. A fault in the file stops the configure with
# FILE:LINE and what is wrong.

find_program(TOLLVANE_HOST_CXX NAMES g++-12 g++ c++ DOC "C++ compiler of the build machine, for the configure-time tools")

# Builds the reader once per change of its sources, into the build folder.
function(tollvane_string_tables_tool out)
  set(TOLLVANE_STRING_TABLES_SOURCES
      launcher/resources/string_tables_main.cpp launcher/messages_file.cpp launcher/box_texts.cpp
      launcher/languages.cpp platform/wide.cpp platform/paths.cpp platform/errors.cpp platform/errors_host.cpp)
  set(tool ${CMAKE_BINARY_DIR}/configure-tools/string_tables)
  set(fingerprint "")
  foreach(source ${TOLLVANE_STRING_TABLES_SOURCES})
    file(SHA256 ${PROJECT_SOURCE_DIR}/${source} hash)
    string(APPEND fingerprint "${hash}\n")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
  endforeach()
  if(EXISTS ${tool}.stamp AND EXISTS ${tool})
    file(READ ${tool}.stamp built)
  endif()
  if(NOT built STREQUAL fingerprint)
    if(NOT TOLLVANE_HOST_CXX)
      message(FATAL_ERROR "no C++ compiler for the build machine (g++) to build the messages file's reader")
    endif()
    list(TRANSFORM TOLLVANE_STRING_TABLES_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/configure-tools)
    execute_process(COMMAND ${TOLLVANE_HOST_CXX} -std=c++23 -O1 -I${PROJECT_SOURCE_DIR} ${sources} -o ${tool}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the messages file's reader could not be built:\n${output}")
    endif()
    file(WRITE ${tool}.stamp "${fingerprint}")
  endif()
  set(${out} ${tool} PARENT_SCOPE)
endfunction()

# Writes the resource script `output` from `messages` (a path, or empty for the built-in words).
function(tollvane_string_tables output messages)
  tollvane_string_tables_tool(tool)
  set(input "")
  if(NOT messages STREQUAL "")
    get_filename_component(messages "${messages}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    if(NOT EXISTS "${messages}" OR IS_DIRECTORY "${messages}")
      message(FATAL_ERROR "TOLLVANE_MESSAGES: no file ${messages}")
    endif()
    set(input "${messages}")
    # An edit of the file configures again, and so rebuilds the tables.
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${messages}")
  endif()
  get_filename_component(folder "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND ${tool} ${input} ${output} RESULT_VARIABLE status ERROR_VARIABLE problem)
  if(NOT status EQUAL 0)
    string(STRIP "${problem}" problem)
    message(FATAL_ERROR "TOLLVANE_MESSAGES: ${problem}")
  endif()
endfunction()
