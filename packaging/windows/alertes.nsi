; The Windows installer of the tool, for who installs by hand: a welcome page, the folder, the
; alert server's name, then both programs and the LISEZMOI under Program Files for every user of
; the computer, Start-menu shortcuts to the window and to the report, an uninstaller, and a
; finish page that can open the window.
; The server's name is the machine's NomServeur value, in the registry view where the programs
; read it (32-bit); the page shows the value already there. It is written only when it changes;
; the uninstaller then puts back the value that was there before the first install, or removes
; the value and the keys that the installer created. Silently:
;   setup.exe /S [/NOMSERVEUR=nom]
; The only other key written is the uninstaller's entry, so that the system's list of programs
; offers the removal, and the removal deletes it.
; makensis -DVERSION=1.0 -DSOURCE=<folder of the exes and LISEZMOI.txt> -DSORTIE=<setup.exe>
;          -DICONE=<the programs' .ico> -DEDITEUR=<publisher> alertes.nsi
; 64-bit, as the programs it installs: it runs where they run, with no 32-bit layer.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUIT "Historique des alertes"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\HistoriqueAlertes"
!define CLE_SENTIVOS "SOFTWARE\Varnesk\Pelorin\Sentivos"

Name "${PRODUIT}"
OutFile "${SORTIE}"
InstallDir "$PROGRAMFILES64\${PRODUIT}"
ShowInstDetails show
ShowUninstDetails show

Var NomServeur        ; the name to write: the machine's, the one typed, or /NOMSERVEUR=
Var NomServeurMachine ; the machine's value when the installer started
Var ChampNomServeur

!define MUI_ICON "${ICONE}"
!define MUI_UNICON "${ICONE}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Lancer ${PRODUIT}"
!define MUI_FINISHPAGE_RUN_FUNCTION LanceFenetre
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
Page custom PageNomServeur PageNomServeurQuitte
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductName" "${PRODUIT}"
VIAddVersionKey /LANG=${LANG_FRENCH} "CompanyName" "${EDITEUR}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileDescription" "Installation de ${PRODUIT}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "LegalCopyright" ""

Function .onInit
  SetShellVarContext all
  SetRegView 32
  ReadRegStr $NomServeurMachine HKLM "${CLE_SENTIVOS}" "NomServeur"
  SetRegView 64
  StrCpy $NomServeur $NomServeurMachine
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOMSERVEUR=" $1
  ${IfNot} ${Errors}
    StrCpy $NomServeur $1
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function PageNomServeur
  !insertmacro MUI_HEADER_TEXT "Serveur d'alertes" "Le serveur que les programmes testent sur cet ordinateur."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 40u "Nom ou adresse IPv4 du serveur d'alertes (port 5010), pour tous les utilisateurs de cet ordinateur. Le nom déjà enregistré sur l'ordinateur est proposé ; laissé vide, rien n'est écrit."
  Pop $0
  ${NSD_CreateText} 0 44u 100% 12u $NomServeur
  Pop $ChampNomServeur
  nsDialogs::Show
FunctionEnd

Function PageNomServeurQuitte
  ${NSD_GetText} $ChampNomServeur $NomServeur
FunctionEnd

; Through the shell, so that the window runs as the user who is logged on, not with the
; installer's rights (its name would then be saved for the administrator).
Function LanceFenetre
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\historique-alertes.exe"'
FunctionEnd

Section "Programmes"
  SetOutPath "$INSTDIR"
  File "${SOURCE}\historique-alertes.exe"
  File "${SOURCE}\alertes.exe"
  File "${SOURCE}\LISEZMOI.txt"
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUIT}.lnk" "$INSTDIR\historique-alertes.exe"
  CreateShortcut "$SMPROGRAMS\Rapport des alertes.lnk" "$INSTDIR\alertes.exe" "rapport --ouvrir" \
    "$INSTDIR\historique-alertes.exe" 0
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayName" "${PRODUIT}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "Publisher" "${EDITEUR}"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\historique-alertes.exe"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKLM "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoRepair" 1
  ${If} $NomServeur != ""
  ${AndIf} $NomServeur S!= $NomServeurMachine
    ; An earlier install that wrote the name has already noted what the machine had before it.
    ReadRegDWORD $0 HKLM "${CLE_DESINSTALLATION}" "NomServeurEcrit"
    ${If} $0 != 1
      Call NoteEtatAvant
    ${EndIf}
    SetRegView 32
    WriteRegStr HKLM "${CLE_SENTIVOS}" "NomServeur" $NomServeur
    SetRegView 64
    WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NomServeurEcrit" 1
  ${EndIf}
SectionEnd

; Notes in the uninstaller's entry what writing the name changes: the value that was there
; (NomServeurAvant, absent if none) and the first key of the client's path that did not exist
; (CleCreee, absent if the client's key existed).
Function NoteEtatAvant
  SetRegView 32
  ClearErrors
  ReadRegStr $1 HKLM "${CLE_SENTIVOS}" "NomServeur"
  ${IfNot} ${Errors}
    SetRegView 64
    WriteRegStr HKLM "${CLE_DESINSTALLATION}" "NomServeurAvant" $1
    SetRegView 32
  ${EndIf}
  ${ForEach} $2 1 3 + 1
    ${If} $2 == 1
      StrCpy $3 "SOFTWARE\Varnesk"
    ${ElseIf} $2 == 2
      StrCpy $3 "SOFTWARE\Varnesk\Pelorin"
    ${Else}
      StrCpy $3 "${CLE_SENTIVOS}"
    ${EndIf}
    ; Enumerating a key fails only when it cannot be opened.
    ClearErrors
    EnumRegKey $4 HKLM $3 0
    ${If} ${Errors}
      SetRegView 64
      WriteRegStr HKLM "${CLE_DESINSTALLATION}" "CleCreee" $3
      SetRegView 32
      ${Break}
    ${EndIf}
  ${Next}
  SetRegView 64
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUIT}.lnk"
  Delete "$SMPROGRAMS\Rapport des alertes.lnk"
  Delete "$INSTDIR\historique-alertes.exe"
  Delete "$INSTDIR\alertes.exe"
  Delete "$INSTDIR\LISEZMOI.txt"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $0 HKLM "${CLE_DESINSTALLATION}" "NomServeurEcrit"
  ${If} $0 == 1
    ClearErrors
    ReadRegStr $1 HKLM "${CLE_DESINSTALLATION}" "NomServeurAvant"
    ${If} ${Errors}
      ReadRegStr $2 HKLM "${CLE_DESINSTALLATION}" "CleCreee"
      SetRegView 32
      DeleteRegValue HKLM "${CLE_SENTIVOS}" "NomServeur"
      ; The keys that the installer created, from the client's up, if nothing else is in them.
      ${If} $2 != ""
        StrCpy $3 "${CLE_SENTIVOS}"
        ${Do}
          DeleteRegKey /ifempty HKLM $3
          ${If} $3 == $2
            ${Break}
          ${EndIf}
          ${GetParent} $3 $3
        ${LoopUntil} $3 == ""
      ${EndIf}
    ${Else}
      SetRegView 32
      WriteRegStr HKLM "${CLE_SENTIVOS}" "NomServeur" $1
    ${EndIf}
    SetRegView 64
  ${EndIf}
  DeleteRegKey HKLM "${CLE_DESINSTALLATION}"
SectionEnd
