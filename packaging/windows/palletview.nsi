; The PalletView installer: the window, the batch tool, the icon and README.txt for the current
; user, without administrator rights, in the user's programs folder; a Start menu entry and an
; uninstaller in the system's list of apps. scripts/windows-build.sh gives the defines:
;   VERSION       1.5.0
;   VERSION_QUAD  1.5.0.0 (the form version information takes)
;   STAGE         the folder that holds the files to install
;   ICON          YOV.ico
;   OUTFILE       the installer to write
Unicode true
; The programs are 64-bit; a 64-bit installer also runs where Windows has no 32-bit layer.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Win\COM.nsh
!include Win\Propkey.nsh

!define PRODUCT "PalletView"
!define PUBLISHER "Kelpo-Systems"
; The window sets this as its taskbar identity; the shortcut carries the same id so that the
; running window and a pinned entry are one button on the taskbar.
!define APP_ID "kelposystems.yov.analyzer.v15"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "© ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\palletview.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Gives the shortcut at $0 the window's taskbar identity. A shortcut the shell cannot amend
; stays as it is: it starts the program all the same.
Function set_shortcut_app_id
    !insertmacro ComHlpr_CreateInProcInstance ${CLSID_ShellLink} ${IID_IShellLink} r1 ""
    ${If} $1 P= 0
        Return
    ${EndIf}
    StrCpy $3 0
    ${IUnknown::QueryInterface} $1 '("${IID_IPersistFile}",.r2)'
    ${If} $2 P<> 0
        ${IPersistFile::Load} $2 '("$0",${STGM_READWRITE}).r4'
        ${If} $4 = 0
            ${IUnknown::QueryInterface} $1 '("${IID_IPropertyStore}",.r3)'
        ${EndIf}
    ${EndIf}
    ${If} $3 P<> 0
        System::Call '*(&w64 "${APP_ID}")p.r5'
        System::Call '*${SYSSTRUCT_PROPERTYKEY}(${PKEY_AppUserModel_ID})p.r6'
        System::Call '*${SYSSTRUCT_PROPVARIANT}(${VT_LPWSTR},,p r5)p.r7'
        ${IPropertyStore::SetValue} $3 '($6,$7).r4'
        ${If} $4 = 0
            ${IPropertyStore::Commit} $3 '().r4'
            ${If} $4 = 0
                ${IPersistFile::Save} $2 '("$0",1)'
            ${EndIf}
        ${EndIf}
        System::Free $7
        System::Free $6
        System::Free $5
    ${EndIf}
    !insertmacro ComHlpr_SafeRelease $3
    !insertmacro ComHlpr_SafeRelease $2
    ${IUnknown::Release} $1 ""
FunctionEnd

Section "PalletView"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "${STAGE}\palletview.exe"
    File "${STAGE}\yov-analyze.exe"
    File "${STAGE}\YOV.ico"
    File "${STAGE}\README.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The working folder of the shortcut is the output path, the program's own folder.
    CreateShortcut "${SHORTCUT}" "$INSTDIR\palletview.exe" "" "$INSTDIR\palletview.exe" 0 \
        SW_SHOWNORMAL "" "Pallet report from the inventory and stock pile workbooks"
    StrCpy $0 "${SHORTCUT}"
    Call set_shortcut_app_id

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\palletview.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there and nothing else: a file the user left in the folder
; keeps the folder.
Section "Uninstall"
    SetShellVarContext current
    Delete "${SHORTCUT}"
    Delete "$INSTDIR\palletview.exe"
    Delete "$INSTDIR\yov-analyze.exe"
    Delete "$INSTDIR\YOV.ico"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
