# Builds the Windows release: Release build, windeployqt, the Inno Setup installer, its
# SHA-256 and latest.json, and a copy of the installer in "installers" beside the program so
# the installer tab can share it.
#
# Needs: Visual Studio 2022 (a Developer PowerShell), Qt 6 for MSVC, vcpkg with sqlite3,
# libqrencode, zxing-cpp, libzip, libdeflate, harfbuzz, libsodium and nlohmann-json, and Inno Setup 6 (iscc.exe).
#   scripts\build_release.ps1 -QtDir C:\Qt\6.5.3\msvc2019_64 -Vcpkg C:\vcpkg `
#       -BuildNumber 7 -BaseUrl https://updates.example.com/downloads/tavrin
param(
    [Parameter(Mandatory = $true)][string]$QtDir,
    [Parameter(Mandatory = $true)][string]$Vcpkg,
    [Parameter(Mandatory = $true)][int]$BuildNumber,
    [Parameter(Mandatory = $true)][string]$BaseUrl,
    [string]$Notes = "",
    [string]$Iscc = "${env:ProgramFiles(x86)}\Inno Setup 6\ISCC.exe"
)
$ErrorActionPreference = "Stop"
$root = Split-Path -Parent $PSScriptRoot
$build = Join-Path $root "build-release"
$deploy = Join-Path $build "deploy"
$dist = Join-Path $root "dist\windows"

if (-not $BaseUrl.StartsWith("https://")) { throw "BaseUrl must be an https address" }
if (-not (Test-Path $Iscc)) { throw "Inno Setup compiler not found: $Iscc" }

# 1. Configure and build Release (the version comes from the CMake project).
cmake -S $root -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release `
    -DCMAKE_PREFIX_PATH="$QtDir" `
    -DCMAKE_TOOLCHAIN_FILE="$Vcpkg\scripts\buildsystems\vcpkg.cmake" `
    -DTAVRIN_BUILD_NUMBER="$BuildNumber" -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF
if ($LASTEXITCODE -ne 0) { throw "cmake configure failed" }
cmake --build $build --config Release
if ($LASTEXITCODE -ne 0) { throw "build failed" }
$version = (Select-String -Path (Join-Path $build "CMakeCache.txt") -Pattern '^CMAKE_PROJECT_VERSION:STATIC=(.*)$').Matches[0].Groups[1].Value

# 2. Gather the program with its Qt and vcpkg libraries.
Remove-Item -Recurse -Force $deploy -ErrorAction SilentlyContinue
New-Item -ItemType Directory -Force $deploy | Out-Null
Copy-Item (Join-Path $build "host\tavrin.exe") $deploy
# The app module the launcher loads after its first frame: windeployqt must see it, since the
# launcher itself imports Qt Widgets alone.
Copy-Item (Join-Path $build "host\tavrin_host.dll") $deploy
Copy-Item (Join-Path $build "app\*.dll") $deploy
Copy-Item (Join-Path $build "admin\tavrin-admin.exe") $deploy -ErrorAction SilentlyContinue
Copy-Item "$Vcpkg\installed\x64-windows\bin\*.dll" $deploy
& "$QtDir\bin\windeployqt.exe" --release --no-translations (Join-Path $deploy "tavrin.exe") `
    (Join-Path $deploy "tavrin_host.dll")
if ($LASTEXITCODE -ne 0) { throw "windeployqt failed" }

# 3. The installer.
New-Item -ItemType Directory -Force $dist | Out-Null
& $Iscc "/DAppVersion=$version" "/DBuildNumber=$BuildNumber" "/DSourceDir=$deploy" "/DOutputDir=$dist" `
    (Join-Path $root "packaging\tavrin.iss")
if ($LASTEXITCODE -ne 0) { throw "Inno Setup failed" }
$installer = Join-Path $dist "Tavrin-Setup-$version.exe"

# 4. Checksum and the release manifest, written by the program's own writer.
$sha = (Get-FileHash -Algorithm SHA256 $installer).Hash.ToLower()
& (Join-Path $build "tools\tavrin-release-manifest.exe") --version $version --build $BuildNumber `
    --base-url $BaseUrl --notes $Notes -o (Join-Path $dist "latest.json") $installer
if ($LASTEXITCODE -ne 0) { throw "writing latest.json failed" }

# 5. Bundle the installer beside the program for sharing from the installer tab.
$bundled = Join-Path $deploy "installers"
New-Item -ItemType Directory -Force $bundled | Out-Null
Copy-Item $installer $bundled
Write-Host "Installer: $installer"
Write-Host "SHA-256:   $sha"
Write-Host "Manifest:  $(Join-Path $dist 'latest.json') (upload both to $BaseUrl)"
