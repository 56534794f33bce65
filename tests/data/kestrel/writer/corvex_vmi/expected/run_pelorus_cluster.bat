tasklist | findstr " Skua.exe" || START "" "Skua.exe"
heron "%~dp0"
