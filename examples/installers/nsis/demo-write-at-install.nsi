; The demo game with a launch.txt written at install time, for values only known then: here the
; folder the player chose, passed to the game in DEMO_DATA (an env value is never resolved
; against the game folder, so a relative path would not do). The file is written as UTF-8
; without a byte-order mark, so it is right for any folder name, "C:\Spiele\Nordlicht Höhe" too.
!include "demo-common.nsh"
!include "utf8.nsh"

Section "Game"
  !insertmacro InstallDemoGame
  ClearErrors
  FileOpen $0 "$INSTDIR\installer\launch.txt" w
  ${IfNot} ${Errors}
    !insertmacro WriteLineUTF8 $0 "# written by Tollvane Setup at install time"
    !insertmacro WriteLineUTF8 $0 "exe=bin/demo_game.exe"
    !insertmacro WriteLineUTF8 $0 "cwd=save"
    !insertmacro WriteLineUTF8 $0 "arg=data/levels/level2.map"
    !insertmacro WriteLineUTF8 $0 "arg=config/settings.ini"
    !insertmacro WriteLineUTF8 $0 "env=DEMO_PLAYER=Ada"
    !insertmacro WriteLineUTF8 $0 "env=DEMO_DIFFICULTY=hard"
    !insertmacro WriteLineUTF8 $0 "env=DEMO_DATA=$INSTDIR\data"
    !insertmacro WriteLineUTF8 $0 "stdout={LocalAppData}/Tollvane/Demo/logs/game.log"
    !insertmacro WriteLineUTF8 $0 "stderr={LocalAppData}/Tollvane/Demo/logs/game.log"
    ; The previous session's log is kept as game.1.log.
    !insertmacro WriteLineUTF8 $0 "keep=1"
    FileClose $0
  ${EndIf}
  ; A half-written manifest would start the game wrongly, or not at all: stop the installation.
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "Could not write $INSTDIR\installer\launch.txt." /SD IDOK
    Abort
  ${EndIf}
SectionEnd
