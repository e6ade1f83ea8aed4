; Writing launch.txt at install time. launch.txt must be UTF-8 without a byte-order mark, and
; NSIS has no instruction that writes that: FileWrite converts to the system's ANSI code page
; (an install folder such as "C:\Spiele\Nordlicht Höhe" then comes out as bytes that are not
; UTF-8), FileWriteUTF16LE writes UTF-16. So the text is converted with WideCharToMultiByte
; (code page 65001, UTF-8) and the bytes are written with WriteFile, on the handle of FileOpen.
;
;   FileOpen $0 "$INSTDIR\installer\launch.txt" w
;   !insertmacro WriteLineUTF8 $0 "env=GAME_DATA=$INSTDIR\data"
;   !insertmacro WriteLineUTF8 $0 'verbatim=-title "Nordlicht"'
;   !insertmacro WriteLiteralLineUTF8 $0 "arg=-motd=$5 off"
;   FileClose $0
;   ${If} ${Errors} ... (any failed write sets the error flag)
;
; What to write in a line:
;   WriteLineUTF8         an NSIS string: $INSTDIR and other variables are replaced by their
;                         values, $$ is a dollar sign. Quotes " and ' are written as they are
;                         (quote the macro's text with the other kind, or write $\" and $\');
;                         a backquote is written $\`.
;   WriteLiteralLineUTF8  the text exactly as written: a $ is a dollar sign, never a variable.
;                         Quote the macro's text with a quote it does not hold; no backquote.

; Each line is pushed in backquotes, so that a quote in the text does not end it early.
!macro WriteLineUTF8 HANDLE TEXT
  Push `${TEXT}$\n`
  Push ${HANDLE}
  Call WriteUTF8
!macroend

!macro WriteLiteralLineUTF8 HANDLE TEXT
  ; Every $ doubled, at compile time: the text reaches the installer as written.
  !searchreplace _TOLLVANE_UTF8_LITERAL `${TEXT}` `$` `$$`
  Push `${_TOLLVANE_UTF8_LITERAL}$\n`
  !undef _TOLLVANE_UTF8_LITERAL
  Push ${HANDLE}
  Call WriteUTF8
!macroend

; Stack: handle, then text. Sets the error flag when the text could not be written whole.
Function WriteUTF8
  Exch $0 ; handle
  Exch
  Exch $1 ; text
  Push $2
  Push $3
  Push $4
  ; Size of the UTF-8 form, with the terminating NUL that is not written.
  System::Call "kernel32::WideCharToMultiByte(i 65001, i 0, w r1, i -1, p 0, i 0, p 0, p 0) i .r2"
  ${If} $2 < 1
    SetErrors
  ${Else}
    System::Alloc $2
    Pop $3
    System::Call "kernel32::WideCharToMultiByte(i 65001, i 0, w r1, i -1, p r3, i r2, p 0, p 0) i .r2"
    IntOp $2 $2 - 1
    System::Call "kernel32::WriteFile(p r0, p r3, i r2, *i .r4, p 0) i .r1"
    System::Free $3
    ${If} $1 == 0
    ${OrIf} $4 != $2
      SetErrors
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
