 setlocal
 set failed=
 call tile0101
 if %errorlevel% neq 0 set failed=%failed% tile0101
 call tile0201
 if %errorlevel% neq 0 set failed=%failed% tile0201
 if defined failed (echo iter_all.bat: tiles that failed:%failed% & exit /b 1)
 exit /b 0
