; The Windows installer, raschet-<version>-setup.exe (makensis; the build's target windows-installer).
; Installs raschet.exe and raschet-sheet.exe for all users, the Start-menu entry "Расчет материалов", the
; quote files' type .raschet opened by the program, and an uninstaller that is listed among the
; installed programs. The user's quotes (Documents\Расчёты) and settings (HKEY_CURRENT_USER\Software\
; Brovalin) are the user's: the uninstaller leaves them.
;
; Given by the build (makensis -D...): VERSION (four numbers), PROGRAMS (the folder of the two .exe),
; ICON (the program's .ico), OUTFILE.
; A silent install: raschet-<version>-setup.exe /S [/D=FOLDER]; a silent uninstall: uninstall.exe /S.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define NAME "Расчет материалов"
!define PROGID "Brovalin.Raschet"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Raschet"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы ${NAME}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\raschet.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\raschet.exe"
  File "${PROGRAMS}\raschet-sheet.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\raschet.exe" "" "$INSTDIR\raschet.exe" 0

  ; The quote files: double-clicked, a quote opens in the program.
  WriteRegStr HKLM "Software\Classes\.raschet" "" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\.raschet" "Content Type" "application/x-raschet"
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Расчет материалов (расчет)"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\raschet.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\raschet.exe" "%1"'
  ; Explorer reads the file types again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\raschet.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\raschet.exe"
  Delete "$INSTDIR\raschet-sheet.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}.lnk"

  ; The file type goes only while it is still the program's.
  ReadRegStr $0 HKLM "Software\Classes\.raschet" ""
  StrCmp $0 "${PROGID}" 0 +2
    DeleteRegKey HKLM "Software\Classes\.raschet"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The user's quotes and settings stay.
SectionEnd
