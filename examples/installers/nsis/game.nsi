; Any game's installer: the game folder as it is laid out when installed, with the launcher at its
; top. make installers (scripts/installers) writes the two files this script includes from the
; studio's settings, so that no name, publisher or file name can change what the script does:
;   game-settings.nsh  !define GAME_NAME, PUBLISHER, VERSION, LAUNCHER (the launcher's file name),
;                      UNINSTALL_KEY, and PER_USER for an install for the player alone
;   game-files.nsh     !macro RemoveGameFiles: a Delete for each installed file, then an RMDir for
;                      each folder, deepest first
; and gives, with -D: SETTINGS and FILES (those two files), GAME (the game folder), LAUNCHER_FILE
; (the launcher to pack) and OUTFILE.
;
; Per machine (the default): Program Files, for every player; the installer asks for an
; administrator. Per user: the player's own programs folder (%LOCALAPPDATA%\Programs), no elevation.
Target amd64-unicode
!include LogicLib.nsh
!include "${SETTINGS}"
!include "${FILES}"

Name "${GAME_NAME}"
OutFile "${OUTFILE}"
ShowInstDetails show
!ifdef PER_USER
  RequestExecutionLevel user
  InstallDir "$LOCALAPPDATA\Programs\${GAME_NAME}"
  !define REGISTRY_ROOT HKCU
  !define SHELL_CONTEXT current
!else
  RequestExecutionLevel admin
  InstallDir "$PROGRAMFILES64\${GAME_NAME}"
  !define REGISTRY_ROOT HKLM
  !define SHELL_CONTEXT all
!endif

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Game"
  SetShellVarContext ${SHELL_CONTEXT}
  SetOutPath "$INSTDIR"
  File "${LAUNCHER_FILE}"
  File /r "${GAME}/*"

  ; The player starts the launcher, never the game itself.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${GAME_NAME}.lnk" "$INSTDIR\${LAUNCHER}"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "DisplayName" "${GAME_NAME}"
  WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${LAUNCHER}"
  WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
SectionEnd

; Removes what the installer put there, file by file: never RMDir /r "$INSTDIR", which would take
; whatever else a player keeps in the folder they chose. The game's logs and saves lie in the
; player's own folders, not here, and stay.
Section "Uninstall"
  SetShellVarContext ${SHELL_CONTEXT}
  Delete "$SMPROGRAMS\${GAME_NAME}.lnk"
  !insertmacro RemoveGameFiles
  Delete "$INSTDIR\${LAUNCHER}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey ${REGISTRY_ROOT} "${UNINSTALL_KEY}"
SectionEnd
