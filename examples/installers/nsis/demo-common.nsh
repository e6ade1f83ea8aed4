; What both NSIS installers of the demo game share: the game's files with tollvane.exe at the top,
; the Start menu shortcut to the launcher, the entry under "Apps & features" and the uninstaller.
; The including script adds installer\launch.txt, shipped as a file or written at install time.
;
; makensis is given, with -D:
;   STAGE    the folder that holds the game's files as they are laid out when installed
;   OUTFILE  the installer to write
;   TARGET   optional: amd64-unicode (the default) or x86-unicode; both write the same files

!ifndef TARGET
  !define TARGET amd64-unicode
!endif
Target ${TARGET}

!include LogicLib.nsh

!define PRODUCT "Tollvane Demo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TollvaneDemo"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Everything but installer\launch.txt.
!macro InstallDemoGame
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}/tollvane.exe"
  ; The launcher's licence, as a third-party notice beside it.
  File "${STAGE}/tollvane-LICENSE.txt"
  SetOutPath "$INSTDIR\bin"
  File "${STAGE}/bin/demo_game.exe"
  SetOutPath "$INSTDIR\data\levels"
  File "${STAGE}/data/levels/level2.map"
  SetOutPath "$INSTDIR\config"
  File "${STAGE}/config/settings.ini"
  ; The game's working directory (cwd=save). Its log goes to the player's own folder, which the
  ; launcher makes at start: a per-machine install in Program Files cannot be written by a player.
  CreateDirectory "$INSTDIR\save"
  CreateDirectory "$INSTDIR\installer"

  ; The player starts the launcher, never the game itself.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tollvane.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
!macroend

; Removes what the installer put there, file by file: never
; RMDir /r "$INSTDIR", which would take whatever else a player keeps in the folder they chose.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\installer\launch.txt"
  RMDir "$INSTDIR\installer"
  RMDir "$INSTDIR\save"
  Delete "$INSTDIR\config\settings.ini"
  RMDir "$INSTDIR\config"
  Delete "$INSTDIR\data\levels\level2.map"
  RMDir "$INSTDIR\data\levels"
  RMDir "$INSTDIR\data"
  Delete "$INSTDIR\bin\demo_game.exe"
  RMDir "$INSTDIR\bin"
  Delete "$INSTDIR\tollvane.exe"
  Delete "$INSTDIR\tollvane-LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
