rem Boundaries:        162.5       175.0      1160.0      1170.0
if not exist tile0202\ exit /b 1
cd tile0202
@if exist gzinv3d.mtx goto skipsen:
gzsen3d mesh grav.obs
if %errorlevel% neq 0 (cd .. & exit /b 1)
:skipsen
if exist gzinv3d.den del gzinv3d.den
if exist gzinv3d.den (cd .. & exit /b 1)
gzinv3d gzinv3d.inp
if %errorlevel% neq 0 (cd .. & exit /b 1)
if not exist gzinv3d.den (echo tile0202: gzinv3d wrote no gzinv3d.den, so nothing is inserted & cd .. & exit /b 1)
Ferrule mesh gzinv3d.den ..\mesh ..\gzinv3d.den 10 14 9 16 1 6
if %errorlevel% neq 0 (cd .. & exit /b 1)
cd ..
