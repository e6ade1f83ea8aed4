; Any game's installer: the game folder as it is laid out when installed, with the launcher at its
; top. make installers (scripts/installers) writes the files this script includes from the
; studio's settings, so that no name, publisher or file name can change what the script does:
;   game-settings.nsh       !define GAME_NAME, PUBLISHER, VERSION, LAUNCHER (the launcher's file
;                           name), LICENSE_NOTICE (the launcher's licence, installed beside it),
;                           UNINSTALL_KEY, and PER_USER for an install for the player alone
;   game-files.nsh          !macro RemoveGameFiles: a Delete for each installed file, then an RMDir
;                           for each folder, deepest first
;   game-languages.nsh      the languages the launcher's box speaks: a LoadLanguageFile for each,
;                           LANGUAGE_CHOICES for the language dialog, and the macros TagOfLanguage
;                           and LanguageOfTag; nothing when the box speaks its built-in words only
;   game-prerequisites.nsh  !macro InstallPrerequisites: a Prerequisite line for each of the
;                           studio's redistributables, and PREREQUISITES_GIVEN when there is one
; and gives, with -D: SETTINGS, FILES, LANGUAGES, PREREQUISITES (those files), GAME (the game
; folder), LAUNCHER_FILE (the launcher to pack), LICENSE_FILE (its licence) and OUTFILE.
;
; Per machine (the default): Program Files, for every player; the installer asks for an
; administrator. Per user: the player's own programs folder (%LOCALAPPDATA%\Programs), no elevation.
;
; The command line: /S installs silently, /LANG=<tag> takes the box's language (one of the tags
; of game-languages.nsh; otherwise the one chosen at the last install, or Windows' own), and
; /D=<folder> (unquoted, last) the folder. An installer run over an earlier release removes that
; release first, with its own uninstaller, so exactly the new release's files remain.
Target amd64-unicode
!include LogicLib.nsh
!include FileFunc.nsh
!include "${SETTINGS}"
!include "${FILES}"
!include "${LANGUAGES}"
!include "${PREREQUISITES}"
!include "utf8.nsh"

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
; An upgrade goes where the earlier release is, unless /D= or the player says otherwise.
InstallDirRegKey ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "InstallLocation"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var PlayerLanguage ; the box's language tag written into launch.txt; empty: none

Function .onInit
  StrCpy $PlayerLanguage ""
  !ifdef BOX_LANGUAGES
    ; Windows' own language where the installer has it (NSIS chose it), else the one chosen at
    ; the last install, else the command line's; the dialog shows the result as its choice.
    ReadRegStr $R0 ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "PlayerLanguage"
    ${If} $R0 != ""
      !insertmacro LanguageOfTag
    ${EndIf}
    ${GetParameters} $R1
    ClearErrors
    ${GetOptions} $R1 "/LANG=" $R0
    ${IfNot} ${Errors}
      !insertmacro LanguageOfTag
      ${If} ${Errors}
        MessageBox MB_ICONSTOP "/LANG=$R0 is none of this installer's languages: ${LANGUAGE_TAGS}." /SD IDOK
        Abort
      ${EndIf}
    ${ElseIfNot} ${Silent}
      LangDLL::LangDialog "Installer Language" "Please select a language." A ${LANGUAGE_CHOICES} ""
      Pop $LANGUAGE
      ${If} $LANGUAGE == "cancel"
        Abort
      ${EndIf}
    ${EndIf}
    !insertmacro TagOfLanguage
    StrCpy $PlayerLanguage $R0
  !endif
FunctionEnd

; The folders above $INSTDIR that $1 (the outermost of them) names, from $0 up, each while it is
; empty: the folders an install made for the game's folder, such as the publisher's.
!macro RemoveEmptyParentsFunction PREFIX
Function ${PREFIX}RemoveEmptyParents
  ${If} $1 == ""
    Return
  ${EndIf}
  StrLen $3 $1
  ${Do}
    ${${PREFIX}GetParent} $0 $0
    StrLen $2 $0
    ${If} $2 < $3
      Return
    ${EndIf}
    ClearErrors
    RMDir $0
    ${If} ${Errors}
    ${OrIf} $0 == $1
      Return
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro RemoveEmptyParentsFunction ""
!insertmacro RemoveEmptyParentsFunction "un."

; An earlier release of this game, wherever it is: its own uninstaller (which knows what it
; installed) runs in place and is waited for, then what it cannot remove of itself goes too.
Function RemoveEarlierRelease
  ReadRegStr $0 ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\uninstall.exe"
    Return
  ${EndIf}
  ReadRegStr $1 ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "CreatedParentFolder"
  DetailPrint "Removing the release installed in $0"
  ClearErrors
  ExecWait '"$0\uninstall.exe" /S _?=$0' $2
  ${If} ${Errors}
  ${OrIf} $2 != 0
    MessageBox MB_ICONSTOP "The release of ${GAME_NAME} installed in $0 could not be removed; nothing was changed." /SD IDOK
    Abort
  ${EndIf}
  Delete "$0\uninstall.exe"
  RMDir "$0"
  Call RemoveEmptyParents
FunctionEnd

; The outermost folder above $INSTDIR that does not exist yet, into $1: the install makes it.
Function FindCreatedParent
  StrCpy $1 ""
  StrCpy $0 $INSTDIR
  ${Do}
    ${GetParent} $0 $0
    ${If} $0 == ""
    ${OrIf} ${FileExists} "$0\*.*"
      Return
    ${EndIf}
    StrCpy $1 $0
  ${Loop}
FunctionEnd

!ifdef PREREQUISITES_GIVEN
; A redistributable the game needs: $R0 its file name, $R1 its switches, $R2 the Visual C++
; runtime it installs (x64, x86, arm64; empty for any other). Present already: $R3 is 1.
Function PrerequisitePresent
  StrCpy $R3 0
  ${If} $R2 == ""
    Return
  ${EndIf}
  ; The registry value Microsoft documents for the Visual C++ runtime, in the view of its kind.
  ${If} $R2 == "x86"
    SetRegView 32
  ${Else}
    SetRegView 64
  ${EndIf}
  ClearErrors
  ReadRegDWORD $R3 HKLM "SOFTWARE\Microsoft\VisualStudio\14.0\VC\Runtimes\$R2" "Installed"
  ${If} ${Errors}
    StrCpy $R3 0
  ${EndIf}
  SetRegView lastused
  ${If} $R3 == 1
    DetailPrint "$R0: the Visual C++ runtime ($R2) is installed already"
  ${EndIf}
FunctionEnd

Function RunPrerequisite
  DetailPrint "Installing $R0"
  ClearErrors
  ExecWait '"$PLUGINSDIR\prerequisites\$R0" $R1' $R4
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "Setup could not start $R0, which ${GAME_NAME} needs: nothing was installed." /SD IDOK
    Abort
  ${EndIf}
  ; The statuses the redistributables document: 0 installed, 1638 a newer version is there,
  ; 3010 installed and Windows must restart to finish.
  ${If} $R4 == 0
    DetailPrint "$R0: installed"
  ${ElseIf} $R4 == 1638
    DetailPrint "$R0: a newer version is installed already"
  ${ElseIf} $R4 == 3010
    DetailPrint "$R0: installed; Windows must restart to finish"
    SetRebootFlag true
  ${Else}
    MessageBox MB_ICONSTOP "$R0, which ${GAME_NAME} needs, could not be installed (exit status $R4): nothing was installed." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

!macro Prerequisite SOURCE NAME SWITCHES RUNTIME
  StrCpy $R0 "${NAME}"
  StrCpy $R2 "${RUNTIME}"
  Call PrerequisitePresent
  ${If} $R3 != 1
    SetOutPath "$PLUGINSDIR\prerequisites"
    File "/oname=${NAME}" "${SOURCE}"
    StrCpy $R1 "${SWITCHES}"
    Call RunPrerequisite
  ${EndIf}
!macroend
!endif

Section "Game"
  SetShellVarContext ${SHELL_CONTEXT}
  InitPluginsDir
  ; What the game needs comes first, before any file of the game is in place.
  !insertmacro InstallPrerequisites
  Call RemoveEarlierRelease
  Call FindCreatedParent
  StrCpy $R5 $1

  SetOutPath "$INSTDIR"
  File "${LAUNCHER_FILE}"
  File "/oname=${LICENSE_NOTICE}" "${LICENSE_FILE}"
  File /r "${GAME}/*"

  ; The box speaks the language the player chose: a language line after the shipped manifest's
  ; own lines, which the launcher reads last.
  ${If} $PlayerLanguage != ""
    ClearErrors
    FileOpen $0 "$INSTDIR\installer\launch.txt" a
    ${IfNot} ${Errors}
      FileSeek $0 0 END $1
      ${If} $1 > 0
        FileSeek $0 -1 END
        FileReadByte $0 $2
        FileSeek $0 0 END
        ${If} $2 != 10
          !insertmacro WriteLineUTF8 $0 ""
        ${EndIf}
      ${EndIf}
      !insertmacro WriteLineUTF8 $0 "language=$PlayerLanguage"
      FileClose $0
    ${EndIf}
    ${If} ${Errors}
      MessageBox MB_ICONSTOP "Could not write $INSTDIR\installer\launch.txt." /SD IDOK
      Abort
    ${EndIf}
  ${EndIf}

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
  ${If} $R5 != ""
    WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "CreatedParentFolder" "$R5"
  ${EndIf}
  ${If} $PlayerLanguage != ""
    WriteRegStr ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "PlayerLanguage" "$PlayerLanguage"
  ${EndIf}
SectionEnd

; A redistributable that asked for a restart: the installer says so, and a silent install ends
; with the status Windows Installer uses for it, 3010.
Function .onInstSuccess
  ${If} ${RebootFlag}
    SetErrorLevel 3010
    MessageBox MB_YESNO|MB_ICONQUESTION "${GAME_NAME} is installed. Windows must restart to finish installing what it needs. Restart now?" /SD IDNO IDNO +2
    Reboot
  ${EndIf}
FunctionEnd

; Removes what the installer put there, file by file: never RMDir /r "$INSTDIR", which would take
; whatever else a player keeps in the folder they chose. The game's logs and saves lie in the
; player's own folders, not here, and stay. The folders the install made above the game's folder
; (the publisher's, say) go too, when nothing else is in them.
Section "Uninstall"
  SetShellVarContext ${SHELL_CONTEXT}
  ReadRegStr $1 ${REGISTRY_ROOT} "${UNINSTALL_KEY}" "CreatedParentFolder"
  Delete "$SMPROGRAMS\${GAME_NAME}.lnk"
  !insertmacro RemoveGameFiles
  Delete "$INSTDIR\${LAUNCHER}"
  Delete "$INSTDIR\${LICENSE_NOTICE}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  StrCpy $0 $INSTDIR
  Call un.RemoveEmptyParents
  DeleteRegKey ${REGISTRY_ROOT} "${UNINSTALL_KEY}"
SectionEnd
