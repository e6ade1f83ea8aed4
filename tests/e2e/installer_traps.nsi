; The ways of writing launch.txt that docs/studio.md warns against, each into a game folder of its own
; under the install folder: $INSTDIR\<way>\installer\launch.txt. The end-to-end suite checks that
; tollvane-check names each one's fault, and that the right way writes every text exactly.
;   makensis -DOUTFILE=... -DEXAMPLES=<examples/installers/nsis> installer_traps.nsi
Target amd64-unicode
!addincludedir "${EXAMPLES}"
!include LogicLib.nsh
!include utf8.nsh

Name "Tollvane installer traps"
OutFile "${OUTFILE}"
InstallDir "$TEMP\Tollvane installer traps"
RequestExecutionLevel user

!define FIRST "exe=bin/game.exe"
!define SECOND "env=GAME_DATA=$INSTDIR\data"

!macro Open WAY
  CreateDirectory "$INSTDIR\${WAY}\installer"
  FileOpen $0 "$INSTDIR\${WAY}\installer\launch.txt" w
!macroend

Section
  ; FileWrite: the system's ANSI code page.
  !insertmacro Open ansi
  FileWrite $0 "${FIRST}$\n"
  FileWrite $0 "${SECOND}$\n"
  FileClose $0

  ; FileWriteUTF16LE: UTF-16, without and with its byte-order mark.
  !insertmacro Open utf16
  FileWriteUTF16LE $0 "${FIRST}$\n"
  FileWriteUTF16LE $0 "${SECOND}$\n"
  FileClose $0
  !insertmacro Open utf16-bom
  FileWriteUTF16LE /BOM $0 "${FIRST}$\n"
  FileWriteUTF16LE $0 "${SECOND}$\n"
  FileClose $0

  ; UTF-8 with a byte-order mark in front, as "UTF-8" means to many editors and tools.
  !insertmacro Open utf8-bom
  FileWriteByte $0 0xEF
  FileWriteByte $0 0xBB
  FileWriteByte $0 0xBF
  !insertmacro WriteLineUTF8 $0 "${FIRST}"
  !insertmacro WriteLineUTF8 $0 "${SECOND}"
  FileClose $0

  ; The right way, for comparison.
  !insertmacro Open utf8
  !insertmacro WriteLineUTF8 $0 "${FIRST}"
  !insertmacro WriteLineUTF8 $0 "${SECOND}"
  FileClose $0

  ; The right way with the characters NSIS itself gives a meaning: quotes, dollar signs, backquotes.
  !insertmacro Open utf8-texts
  !insertmacro WriteLineUTF8 $0 "${FIRST}"
  !insertmacro WriteLineUTF8 $0 'verbatim=-title "Nordlicht"'
  !insertmacro WriteLineUTF8 $0 "verbatim=-say $\"it's$\""
  !insertmacro WriteLineUTF8 $0 "arg=$INSTDIR\data costs $$5 $\`x$\`"
  !insertmacro WriteLiteralLineUTF8 $0 "env=MOTD=$5 and $INSTDIR stay 'as written'"
  FileClose $0
SectionEnd
