@set failed_tiles=
rem Num data 1
rem call tile0102.bat
rem @if %errorlevel% neq 0 set failed_tiles=%failed_tiles% tile0102
rem Num data 1
rem call tile0202.bat
rem @if %errorlevel% neq 0 set failed_tiles=%failed_tiles% tile0202
rem Num data 3
call tile0302.bat
@if %errorlevel% neq 0 set failed_tiles=%failed_tiles% tile0302

rem Num data 2
call tile0101.bat
@if %errorlevel% neq 0 set failed_tiles=%failed_tiles% tile0101
rem Num data 3
call tile0201.bat
@if %errorlevel% neq 0 set failed_tiles=%failed_tiles% tile0201
rem Num data 2
call tile0301.bat
@if %errorlevel% neq 0 set failed_tiles=%failed_tiles% tile0301

@if not defined failed_tiles exit /b 0
@echo Tiles that failed:%failed_tiles%
@exit /b 1
