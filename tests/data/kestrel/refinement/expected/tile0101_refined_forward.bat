rem Coord Boundaries: 300.00000 500.00000 400.00000 600.00000
rem Cell Boundaries: 3 7 4 8
 
cd tile0101
@if %errorlevel% neq 0 (echo tile0101: cannot enter the folder tile0101 & exit /b 1)
 
 
rem remove the model and predicted data of an earlier run
 
@if exist maginv3d.sus del maginv3d.sus
@if exist maginv3d.sus (echo tile0101: cannot delete maginv3d.sus of an earlier run & goto TileFailed)
@if exist maginv3d.pre del maginv3d.pre
@if exist maginv3d.pre (echo tile0101: cannot delete maginv3d.pre of an earlier run & goto TileFailed)
 
 
rem run coarse forward model and calculate residual
 
@if exist mag.obs goto skipForwardModel:
 
Petrel ..\mesh ..\refined.sus maginv3d.mod  3 7 4 8 1 9 ..\mag.obs ..\topo.dat
@if %errorlevel% neq 0 (echo tile0101: Petrel failed with status %errorlevel% & goto TileFailed)
 
Linnet ..\mesh ..\refined.sus tilenull.sus 325.00 525.00 425.00 625.00 -450.000 0.000
@if %errorlevel% neq 0 (echo tile0101: Linnet failed with status %errorlevel% & goto TileFailed)
 
magfor3d ..\mesh mag.dat tilenull.sus ..\topo.dat
@if %errorlevel% neq 0 (echo tile0101: magfor3d failed with status %errorlevel% & goto TileFailed)
 
Stilt mag.dat - magfor3d.mag mag.obs  0  1
@if %errorlevel% neq 0 (echo tile0101: Stilt failed with status %errorlevel% & del mag.obs 2>nul & goto TileFailed)
 
:skipForwardModel
 
@if exist maginv3d.mtx goto skipsen:
magsen3d magsen3d.inp
@if %errorlevel% neq 0 (echo tile0101: magsen3d failed with status %errorlevel% & del maginv3d.mtx 2>nul & goto TileFailed)
 
:skipsen
 
@if exist maginv3d.kap goto RestartInversion:
maginv3d maginv3d.inp
@if %errorlevel% neq 0 (echo tile0101: maginv3d failed with status %errorlevel% & goto TileFailed)
goto :FinishInversion
 
:RestartInversion
 
maginv3d maginv3d.restart
@if %errorlevel% neq 0 (echo tile0101: maginv3d failed with status %errorlevel% & goto TileFailed)
 
:FinishInversion
 
plover mag.obs maginv3d.pre error.dat mesh
@if %errorlevel% neq 0 (echo tile0101: plover failed with status %errorlevel% & goto TileFailed)
@if not exist maginv3d.sus (echo tile0101: maginv3d wrote no maginv3d.sus & goto TileFailed)
Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 3 6 4 7 1 9 1 1
@if %errorlevel% neq 0 (echo tile0101: Ferrule failed with status %errorlevel% & goto TileFailed)
 
 
cd ..
@exit /b 0
 
:TileFailed
cd ..
@exit /b 1
