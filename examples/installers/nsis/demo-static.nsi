; The demo game with a launch.txt shipped as a file: every value in it is relative, so it is
; right wherever the player installs, and it is the very file that was checked before shipping.
!include "demo-common.nsh"

Section "Game"
  !insertmacro InstallDemoGame
  SetOutPath "$INSTDIR\installer"
  File "${STAGE}/installer/launch.txt"
SectionEnd
