; The Windows installer of Vakto, built by scripts/windows-installer.sh with Debian's makensis:
;   makensis -DVERSION=1.0.0.0 -DDIST=folder -DFILES=files.nsh -DUNFILES=unfiles.nsh
;            -DICON=vakto.ico -DPUBLISHER=... -DOUTFILE=setup.exe vakto.nsi
; It installs the folder that runs as it is (vakto.exe, its DLLs and plugins) into
; C:\Program Files\Vakto, a Start-menu entry and an entry among the installed programs. The
; uninstaller removes exactly those files and entries: never the settings, the journal files or
; the ADIF log, which may lie in the same folder.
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
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Vakto" SecProgram
    SectionIn RO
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
    ; Only what the installer put there: the settings file (vakto.ini), the journal files, the
    ; ADIF log and anything else in the folder stay, and so does the folder then.
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Vakto.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
