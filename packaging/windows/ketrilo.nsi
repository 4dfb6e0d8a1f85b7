; Per-user installer of Ketrilo for Windows: no administrator rights, into
; the user's own programs folder, with an uninstaller that removes exactly
; what the installer wrote. Built by scripts/windows.sh:
;   makensis -DVERSION=x.y.z -DBIN=<folder of the programs> -DICON=<ketrilo.ico>
;            [-DWEBVIEW2_LOADER] -DOUTFILE=<exe> ketrilo.nsi
; WEBVIEW2_LOADER: the folder holds WebView2Loader.dll, which Ketrilo.exe
; loads from beside itself (a build without the WebView2 SDK has none).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION | BIN | ICON | OUTFILE
  !error "VERSION, BIN, ICON and OUTFILE must be defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ketrilo"

Name "Ketrilo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Ketrilo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Ketrilo ${VERSION}"

; The page of the window program; scripts/windows.sh stages the same files.
!macro PAGE_FILES COMMAND FOLDER
  ${COMMAND} "${FOLDER}index.html"
  ${COMMAND} "${FOLDER}style.css"
  ${COMMAND} "${FOLDER}logic.js"
  ${COMMAND} "${FOLDER}page.js"
  ${COMMAND} "${FOLDER}keeping.js"
  ${COMMAND} "${FOLDER}installing.js"
  ${COMMAND} "${FOLDER}app.js"
  ${COMMAND} "${FOLDER}bridge.js"
  ${COMMAND} "${FOLDER}webview2_shim.js"
  ${COMMAND} "${FOLDER}icon.svg"
  ${COMMAND} "${FOLDER}placeholder.ttf"
!macroend

; The programs' own icon (the build makes it) for the installer and the
; uninstaller; the shortcut shows Ketrilo.exe's.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

; What Explorer's Properties show of the installer (the project names no
; copyright holder, so there is no LegalCopyright to give).
!pragma warning disable 9100
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "Ketrilo"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "Ketrilo kurulumu"

Section "Ketrilo"
  ; The folder the install folder lies in is removed again only if the
  ; installer made it.
  ${GetParent} "$INSTDIR" $0
  IfFileExists "$0\*.*" +2 0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeParentFolder" 1
  SetOutPath "$INSTDIR"
  File "${BIN}\ketrilo-cli.exe"
  ; The window program finds its page beside it.
  File "${BIN}\Ketrilo.exe"
  !ifdef WEBVIEW2_LOADER
    File "${BIN}\WebView2Loader.dll"
  !endif
  !insertmacro PAGE_FILES File "${BIN}\"
  WriteUninstaller "$INSTDIR\Kaldır.exe"
  CreateShortCut "$SMPROGRAMS\Ketrilo.lnk" "$INSTDIR\Ketrilo.exe" "" "$INSTDIR\Ketrilo.exe" 0 \
    SW_SHOWNORMAL "" "Türkçe harfleri fontlara ekler"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Ketrilo — Türkçe Font"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\Ketrilo.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Kaldır.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Kaldır.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Ketrilo.lnk"
  Delete "$INSTDIR\ketrilo-cli.exe"
  Delete "$INSTDIR\Ketrilo.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  !insertmacro PAGE_FILES Delete "$INSTDIR\"
  Delete "$INSTDIR\Kaldır.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "MadeParentFolder"
  ${If} $0 == 1
    ${GetParent} "$INSTDIR" $1
    RMDir "$1"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
SectionEnd
