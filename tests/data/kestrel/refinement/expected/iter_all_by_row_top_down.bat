rem Num data 1
rem call tile0102.bat
rem Num data 1
rem call tile0202.bat
rem Num data 3
call tile0302.bat

rem Num data 2
call tile0101.bat
rem Num data 3
call tile0201.bat
rem Num data 2
call tile0301.bat

