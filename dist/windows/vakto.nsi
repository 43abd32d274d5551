; The Windows installer of Vakto, built by scripts/windows-installer.sh with Debian's makensis:
;   makensis -DVERSION=1.0.0.0 -DDIST=folder -DFILES=files.nsh -DUNFILES=unfiles.nsh
;            -DWRITABLE=writable.nsh -DICON=vakto.ico -DPUBLISHER=... -DOUTFILE=setup.exe vakto.nsi
; It installs the folder that runs as it is (vakto.exe, its DLLs and plugins) into
; C:\Program Files\Vakto, a Start-menu entry and an entry among the installed programs. The
; uninstaller removes exactly those files and entries: never the settings, the journal files or
; the ADIF log, which may lie in the same folder. Neither changes anything while Vakto runs or
; while a file it would replace or remove is held by another program: interactive, they say so
; and offer to try again; silent (/S), they end with exit code 2 (Vakto runs) or 3 (a file is
; held).
Unicode true
; The 64-bit stub: the program is 64-bit, and the 32-bit stub needs a Windows-on-Windows layer.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vakto"

Name "Vakto"
Caption "Vakto ${VERSION} Setup"
UninstallCaption "Vakto ${VERSION} Uninstall"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vakto"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Vakto ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Vakto"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Vakto ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "Vakto ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs Vakto ${VERSION}, which publishes a DX-pedition's blog lines and logged contacts to its web page.$\r$\n$\r$\nThe settings, the journal files and the ADIF log of an earlier version stay as they are.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Started through the shell, as the Start-menu entry starts it: as the user, not with the
; setup's administrator rights, and with its data folder.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Vakto"
!define MUI_FINISHPAGE_RUN_FUNCTION StartVakto
!insertmacro MUI_PAGE_FINISH
;  The window's title is the caption and the page's subcaption, which the pages leave as a blank:
;  each page sets the caption alone, so that no blank ends it.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.TitleAlone
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.TitleAlone
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function un.TitleAlone
    SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:Vakto ${VERSION} Uninstall"
FunctionEnd

; Waits while a Vakto runs (it holds the mutex "VaktoRunning"): a box offers to try again once
; the operator closed it; silent, the setup ends with exit code 2 and has changed nothing.
!macro WAIT_WHILE_VAKTO_RUNS UN
Function ${UN}WaitWhileVaktoRuns
    again:
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\VaktoRunning") p .r0'
        ${If} $0 == 0
            System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\VaktoRunning") p .r0'
        ${EndIf}
        ${If} $0 == 0
            Return
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r0)'
        ${If} ${Silent}
            SetErrorLevel 2
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Vakto is running.$\r$\n$\r$\nClose Vakto, then click Retry." IDRETRY again
        SetErrorLevel 2
        Quit
FunctionEnd
!macroend
!insertmacro WAIT_WHILE_VAKTO_RUNS ""
!insertmacro WAIT_WHILE_VAKTO_RUNS "un."

; Every installed file that is there can be written: none is held by a running program. A held
; one is named in a box that offers to try again; silent, the setup ends with exit code 3 and has
; changed nothing. $1 is the file.
!macro WAIT_UNTIL_WRITABLE UN
Function ${UN}WaitUntilWritable
    again:
        ${IfNot} ${FileExists} "$1"
            Return
        ${EndIf}
        ClearErrors
        FileOpen $0 "$1" a
        ${IfNot} ${Errors}
            FileClose $0
            Return
        ${EndIf}
        ${If} ${Silent}
            SetErrorLevel 3
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$1 is in use by another program.$\r$\n$\r$\nClose the program that uses it, then click Retry." IDRETRY again
        SetErrorLevel 3
        Quit
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_WRITABLE ""
!insertmacro WAIT_UNTIL_WRITABLE "un."

Function StartVakto
    Exec '"$WINDIR\explorer.exe" "$SMPROGRAMS\Vakto.lnk"'
FunctionEnd

Function .onInit
    SetRegView 64
    SetShellVarContext all
    Call WaitWhileVaktoRuns
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    Call un.WaitWhileVaktoRuns
FunctionEnd

Section "Vakto" SecProgram
    SectionIn RO
    ; Nothing is changed until every file there can be written: Vakto may have been started
    ; while the first page showed, and another program may hold a file.
    Call WaitWhileVaktoRuns
    !define WAIT_UNTIL_WRITABLE_CALL "Call WaitUntilWritable"
    !include "${WRITABLE}"
    !undef WAIT_UNTIL_WRITABLE_CALL
    ; An older version's files go first, through its own uninstaller, which leaves the settings
    ; and the station's files as every uninstall does; run in place, it is done when it returns.
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
        Delete "$INSTDIR\uninstall.exe"
    ${EndIf}

    SetOutPath "$INSTDIR"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The Start-menu entry keeps the station's files in the user's data folder.
    SetOutPath "$INSTDIR"
    CreateShortCut "$SMPROGRAMS\Vakto.lnk" "$INSTDIR\vakto.exe" "--in-data-folder" "$INSTDIR\vakto.exe" 0 \
        SW_SHOWNORMAL "" "Publish a DX-pedition's blog lines and logged contacts to its web page"

    ; The entry among the installed programs.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vakto"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vakto.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
    Call un.WaitWhileVaktoRuns
    !define WAIT_UNTIL_WRITABLE_CALL "Call un.WaitUntilWritable"
    !include "${WRITABLE}"
    !undef WAIT_UNTIL_WRITABLE_CALL
    ; Only what the installer put there: the settings file (vakto.ini), the journal files, the
    ; ADIF log and anything else in the folder stay, and so does the folder then.
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Vakto.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
