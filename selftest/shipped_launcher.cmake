# Writes OUTPUT, the self-test's record of the launcher its build packs into the kit: the SHA-256
# of LAUNCHER and the bytes of MESSAGES, the studio's messages file it was built from (empty:
# none). Rewritten only when it changes, so that an unchanged launcher rebuilds nothing.
file(SHA256 "${LAUNCHER}" digest)
set(bytes "")
if(NOT MESSAGES STREQUAL "")
  file(READ "${MESSAGES}" hex HEX)
  string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${hex}")
endif()
set(text "inline constexpr std::string_view kShippedLauncherSha256 = \"${digest}\";\n")
string(APPEND text "inline constexpr std::string_view kShippedMessages = \"${bytes}\";\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
