; Tovik's Windows installer (NSIS 3, 64-bit). Built by scripts/package-windows.sh, which passes
;   /DVERSION=x.y.z /DSTAGE=<folder of the staged files> /DOUTFILE=<installer>
; and writes files.nsh (the File lines) and unfiles.nsh (the matching Delete lines) beside it.
;
; Tovik.clap goes to %COMMONPROGRAMFILES%\CLAP and the bundle Tovik.vst3 to
; %COMMONPROGRAMFILES%\VST3, where every CLAP and VST3 host looks; tovik.exe, the guide and the
; licences to %PROGRAMFILES%\Tovik with the uninstaller, registered in Apps & features. The
; plug-in folders are the whole machine's, so the installer needs administrator rights: without
; them it stops with a message (exit code 740) and changes nothing. /S installs silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
SetDatablockOptimize on
SetDateSave on
RequestExecutionLevel admin
ManifestDPIAware true
ShowInstDetails show
ShowUninstDetails show

!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovik"
!define ERROR_ELEVATION_REQUIRED 740
!define VST3_BUNDLE "$COMMONFILES64\VST3\Tovik.vst3"

Name "Tovik ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tovik"
BrandingText "Tovik ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Tovik"
VIAddVersionKey /LANG=1033 "CompanyName" "Velmora"
VIAddVersionKey /LANG=1033 "FileDescription" "Tovik ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Velmora"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!macro RequireAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "Tovik installs into the CLAP and VST3 folders of all users and needs administrator rights. Run the installer as an administrator." /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
!macroend

Function .onInit
  !insertmacro RequireAdmin
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  !insertmacro RequireAdmin
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Tovik"
  SetOutPath "$COMMONFILES64\CLAP"
  File "${STAGE}/Tovik.clap"
  SetOutPath "${VST3_BUNDLE}\Contents\x86_64-win"
  File "${STAGE}/Tovik.vst3/Contents/x86_64-win/Tovik.vst3"
  SetOutPath "$INSTDIR"
  !include "files.nsh"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tovik ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Velmora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tovik.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  ; RMDir takes only empty folders: the CLAP and VST3 folders stay when other plug-ins live there.
  Delete "$COMMONFILES64\CLAP\Tovik.clap"
  RMDir "$COMMONFILES64\CLAP"
  Delete "${VST3_BUNDLE}\Contents\x86_64-win\Tovik.vst3"
  RMDir "${VST3_BUNDLE}\Contents\x86_64-win"
  RMDir "${VST3_BUNDLE}\Contents"
  RMDir "${VST3_BUNDLE}"
  RMDir "$COMMONFILES64\VST3"
  !include "unfiles.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
