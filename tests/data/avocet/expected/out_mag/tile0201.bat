rem Boundaries:        170.0       180.0      1150.0      1170.0
if not exist tile0201\ exit /b 1
cd tile0201
Petrel ..\mesh ..\refined.sus maginv3d.mod 9 26 1 16 1 6
if %errorlevel% neq 0 (cd .. & exit /b 1)
Sparrow ..\mesh ..\refined.sus tilenull.sus 9 26 1 16 1 6
if %errorlevel% neq 0 (cd .. & exit /b 1)
magfor3d ..\mesh mag.dat tilenull.sus ..\topo.dat
if %errorlevel% neq 0 (cd .. & exit /b 1)
Stilt mag.dat - magfor3d.mag mag.obs 5 1
if %errorlevel% neq 0 (cd .. & exit /b 1)
@if exist maginv3d.mtx goto skipsen:
magsen3d magsen3d.inp
if %errorlevel% neq 0 (cd .. & exit /b 1)
:skipsen
if exist maginv3d.sus del maginv3d.sus
if exist maginv3d.sus (cd .. & exit /b 1)
maginv3d maginv3d.inp 1
if %errorlevel% neq 0 (cd .. & exit /b 1)
if not exist maginv3d.sus (echo tile0201: maginv3d wrote no maginv3d.sus, so nothing is inserted & cd .. & exit /b 1)
Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 14 21 1 16 1 6
if %errorlevel% neq 0 (cd .. & exit /b 1)
cd ..
