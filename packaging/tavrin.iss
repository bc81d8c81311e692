; Inno Setup script for the Windows installer. scripts/build_release.ps1 passes the version,
; the build number and the folders with /D defines.
#ifndef AppVersion
  #define AppVersion "1.0.0"
#endif
#ifndef BuildNumber
  #define BuildNumber "1"
#endif
#ifndef SourceDir
  #define SourceDir "..\build-release\deploy"
#endif
#ifndef OutputDir
  #define OutputDir "..\dist\windows"
#endif

[Setup]
AppId={{5C3B8E1A-7F44-4C2B-9E0D-7A1B2C3D4E5F}
AppName=Tavrin
AppVersion={#AppVersion}+{#BuildNumber}
AppVerName=Tavrin {#AppVersion}
AppPublisher=Kervo Tech
VersionInfoVersion={#AppVersion}.{#BuildNumber}
DefaultDirName={autopf}\Tavrin
DefaultGroupName=Tavrin
DisableProgramGroupPage=yes
OutputDir={#OutputDir}
OutputBaseFilename=Tavrin-Setup-{#AppVersion}
SetupIconFile=..\assets\images\tavrin.ico
UninstallDisplayIcon={app}\tavrin.exe
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
ArchitecturesInstallIn64BitMode=x64
ArchitecturesAllowed=x64
; An update started from inside the program passes /CLOSEAPPLICATIONS and /RESTARTAPPLICATIONS:
; setup closes the running program through the Restart Manager and starts it again afterwards.
CloseApplications=force
RestartApplications=yes
; Upgrades install over the same folder; the shop's data lives in Documents\Tavrin and in the
; user's preferences, which setup never touches (nor does the uninstaller).
UsePreviousAppDir=yes

[Languages]
Name: "english"; MessagesFile: "compiler:Default.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked

[Files]
Source: "{#SourceDir}\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{group}\Tavrin"; Filename: "{app}\tavrin.exe"
Name: "{group}\{cm:UninstallProgram,Tavrin}"; Filename: "{uninstallexe}"
Name: "{autodesktop}\Tavrin"; Filename: "{app}\tavrin.exe"; Tasks: desktopicon

[Run]
Filename: "{app}\tavrin.exe"; Description: "{cm:LaunchProgram,Tavrin}"; Flags: nowait postinstall skipifsilent
