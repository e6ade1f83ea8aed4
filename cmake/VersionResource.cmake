# The version resource's texts and numbers for tollvane.rc, from the cache variables a studio sets.
# windres reads the generated header as UTF-8 (tollvane.rc names its code page), so any text comes
# through once its quotes and backslashes are escaped.

# `text` as a string literal of a resource script; a control character cannot be written in one.
function(tollvane_rc_string out name text)
  foreach(code RANGE 1 31)
    string(ASCII ${code} control)
    string(FIND "${text}" "${control}" at)
    if(at GREATER -1)
      message(FATAL_ERROR "${name} holds a control character (code ${code}), which a version resource cannot show")
    endif()
  endforeach()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The four numbers of a version text that starts like 2, 2.1, 2.1.0 or 2.1.0.7 (missing ones are
# 0), as "2, 1, 0, 0".
function(tollvane_version_numbers out name text)
  if(NOT text MATCHES "^([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?(\\.([0-9]+))?")
    message(FATAL_ERROR "${name} must start with a version number such as 2.1.0: \"${text}\"")
  endif()
  set(matched "${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_5}" "${CMAKE_MATCH_7}")
  set(numbers "")
  foreach(number IN LISTS matched)
    # No leading zeros: the resource compiler would read 010 as octal.
    string(REGEX REPLACE "^0+([0-9])" "\\1" number "${number}")
    if(number STREQUAL "")
      set(number 0)
    endif()
    if(number GREATER 65535)
      message(FATAL_ERROR "${name}: each number of a file version is at most 65535: \"${text}\"")
    endif()
    list(APPEND numbers ${number})
  endforeach()
  list(JOIN numbers ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Writes the #define lines of the version resource into the variable `out`.
function(tollvane_version_resource_defines out)
  set(product_version "${TOLLVANE_PRODUCT_VERSION}")
  if(product_version STREQUAL "")
    set(product_version "${PROJECT_VERSION}")
  endif()
  tollvane_version_numbers(numbers TOLLVANE_PRODUCT_VERSION "${product_version}")
  set(lines "#define TOLLVANE_PRODUCT_VERSION_NUMBERS ${numbers}")
  foreach(entry PRODUCT_NAME FILE_DESCRIPTION ORIGINAL_FILENAME COMPANY_NAME COPYRIGHT PRODUCT_VERSION)
    set(text "${TOLLVANE_${entry}}")
    if(entry STREQUAL "PRODUCT_VERSION")
      set(text "${product_version}")
    endif()
    # The two optional entries are left out of the resource when empty.
    if(text STREQUAL "" AND entry MATCHES "^(COMPANY_NAME|COPYRIGHT)$")
      continue()
    endif()
    tollvane_rc_string(literal TOLLVANE_${entry} "${text}")
    string(APPEND lines "\n#define TOLLVANE_${entry} ${literal}")
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# `text` for an XML element of the application manifest: & < > " ' as character references.
function(tollvane_xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(REPLACE "'" "&apos;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The launcher's file name from TOLLVANE_ORIGINAL_FILENAME: a Windows file name ending in .exe,
# so that the built file is the one the version resource names.
function(tollvane_launcher_file_name out name)
  if(NOT name MATCHES "^[^\\\\/:*?\"<>|]+\\.[eE][xX][eE]$" OR name MATCHES "^[. ]" OR name MATCHES " \\.[eE][xX][eE]$")
    message(FATAL_ERROR "TOLLVANE_ORIGINAL_FILENAME must be a file name ending in .exe, without a folder or any "
                        "of \\ / : * ? \" < > |: \"${name}\"")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
