# The version resource's texts and numbers for tollvane.rc, from the cache variables a studio sets.
# windres reads the generated header as UTF-8 (tollvane.rc names its code page), so any text comes
# through once its quotes and backslashes are escaped.

# One character of UTF-8, as the hexadecimal digits string(HEX) gives: the shortest form of a
# code point, no surrogate.
set(TOLLVANE_UTF8_CONTINUATION "[89ab][0-9a-f]")
set(TOLLVANE_UTF8_CHARACTER
    "[0-7][0-9a-f]|c[2-9a-f]${TOLLVANE_UTF8_CONTINUATION}|d[0-9a-f]${TOLLVANE_UTF8_CONTINUATION}|e0[ab][0-9a-f]${TOLLVANE_UTF8_CONTINUATION}|e[1-9a-cef]${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}|ed[89][0-9a-f]${TOLLVANE_UTF8_CONTINUATION}|f0[9ab][0-9a-f]${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}|f[1-3]${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}|f48[0-9a-f]${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}")
# The characters a text may hold: not the controls (C0, DEL, C1), which a version resource cannot
# show, and not U+FFFE and U+FFFF, which XML (the application manifest) does not allow.
set(TOLLVANE_UTF8_TEXT_CHARACTER
    "[2-6][0-9a-f]|7[0-9a-e]|c2[ab][0-9a-f]|c[3-9a-f]${TOLLVANE_UTF8_CONTINUATION}|d[0-9a-f]${TOLLVANE_UTF8_CONTINUATION}|e0[ab][0-9a-f]${TOLLVANE_UTF8_CONTINUATION}|e[1-9a-ce]${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}|ed[89][0-9a-f]${TOLLVANE_UTF8_CONTINUATION}|ef([89a][0-9a-f]|b[0-9a-e])${TOLLVANE_UTF8_CONTINUATION}|efbf([89a][0-9a-f]|b[0-9a-d])|f0[9ab][0-9a-f]${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}|f[1-3]${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}|f48[0-9a-f]${TOLLVANE_UTF8_CONTINUATION}${TOLLVANE_UTF8_CONTINUATION}")

# Stops the configure, with one line naming the setting `name`, unless `text` is UTF-8 without
# control characters. A text of other bytes (Latin-1, say) would reach the version resource and
# the application manifest as garbage, and a control character cannot be written in either.
function(tollvane_check_text name text)
  # A leading blank, so that the match is never empty (CMake refuses an empty match).
  string(HEX " ${text}" hex)
  string(REGEX MATCH "^(${TOLLVANE_UTF8_TEXT_CHARACTER})*" fine "${hex}")
  string(LENGTH "${fine}" fine_length)
  string(LENGTH "${hex}" length)
  if(fine_length EQUAL length)
    return()
  endif()
  math(EXPR byte "${fine_length} / 2")
  string(SUBSTRING "${hex}" ${fine_length} -1 rest)
  string(REGEX MATCH "^(${TOLLVANE_UTF8_CHARACTER})" character "${rest}")
  if(character STREQUAL "")
    string(SUBSTRING "${rest}" 0 2 bad)
    string(TOUPPER "${bad}" bad)
    message(FATAL_ERROR "${name} is not UTF-8 text (byte ${byte} is 0x${bad}): give it in UTF-8")
  endif()
  if(character MATCHES "^efbf")
    string(SUBSTRING "${character}" 4 2 last)
    string(TOUPPER "FF${last}" code)
    string(REPLACE "FFBE" "FFFE" code "${code}")
    string(REPLACE "FFBF" "FFFF" code "${code}")
    message(FATAL_ERROR "${name} holds U+${code} (at byte ${byte}), which is not a character")
  endif()
  # C0 and DEL are one byte, C1 is C2 80 to C2 9F: the code is the last byte.
  string(REGEX REPLACE "^c2" "" code "${character}")
  string(TOUPPER "${code}" code)
  message(FATAL_ERROR "${name} holds the control character U+00${code} (at byte ${byte}), "
                      "which a version resource cannot show")
endfunction()

# `text` as a string literal of a resource script.
function(tollvane_rc_string out name text)
  tollvane_check_text(${name} "${text}")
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

# Writes the #define lines of the version resource into the variable `out`. `file_name` is the
# launcher's file name, whose stem is the internal name unless the studio gives one.
function(tollvane_version_resource_defines out file_name)
  set(text_PRODUCT_VERSION "${TOLLVANE_PRODUCT_VERSION}")
  if(text_PRODUCT_VERSION STREQUAL "")
    set(text_PRODUCT_VERSION "${PROJECT_VERSION}")
  endif()
  set(text_FILE_VERSION "${TOLLVANE_FILE_VERSION}")
  if(text_FILE_VERSION STREQUAL "")
    set(text_FILE_VERSION "${text_PRODUCT_VERSION}")
  endif()
  set(text_INTERNAL_NAME "${TOLLVANE_INTERNAL_NAME}")
  if(text_INTERNAL_NAME STREQUAL "")
    string(REGEX REPLACE "\\.[eE][xX][eE]$" "" text_INTERNAL_NAME "${file_name}")
  endif()
  set(lines "")
  foreach(entry PRODUCT_NAME FILE_DESCRIPTION ORIGINAL_FILENAME COMPANY_NAME COPYRIGHT PRODUCT_VERSION FILE_VERSION
                INTERNAL_NAME)
    set(text "${TOLLVANE_${entry}}")
    if(DEFINED text_${entry})
      set(text "${text_${entry}}")
    endif()
    # The two optional entries are left out of the resource when empty.
    if(text STREQUAL "" AND entry MATCHES "^(COMPANY_NAME|COPYRIGHT)$")
      continue()
    endif()
    tollvane_rc_string(literal TOLLVANE_${entry} "${text}")
    string(APPEND lines "#define TOLLVANE_${entry} ${literal}\n")
  endforeach()
  foreach(entry PRODUCT_VERSION FILE_VERSION)
    tollvane_version_numbers(numbers TOLLVANE_${entry} "${text_${entry}}")
    string(APPEND lines "#define TOLLVANE_${entry}_NUMBERS ${numbers}\n")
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
