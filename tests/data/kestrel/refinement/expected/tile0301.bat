rem Coord Boundaries: 600.00000 900.00000 400.00000 600.00000
rem Cell Boundaries: 9 15 4 8
 
cd tile0301
@if %errorlevel% neq 0 (echo tile0301: cannot enter the folder tile0301 & exit /b 1)
 
 
rem remove the model and predicted data of an earlier run
 
@if exist maginv3d.sus del maginv3d.sus
@if exist maginv3d.sus (echo tile0301: cannot delete maginv3d.sus of an earlier run & goto TileFailed)
@if exist maginv3d.pre del maginv3d.pre
@if exist maginv3d.pre (echo tile0301: cannot delete maginv3d.pre of an earlier run & goto TileFailed)
 
 
rem run coarse forward model and calculate residual
 
@if exist mag.obs goto skipForwardModel:
 
Petrel ..\mesh ..\refined.sus maginv3d.mod  8 14 4 8 1 9 ..\mag.obs ..\topo.dat
@if %errorlevel% neq 0 (echo tile0301: Petrel failed with status %errorlevel% & goto TileFailed)
 
copy mag.dat mag.obs
@if %errorlevel% neq 0 (echo tile0301: copy failed with status %errorlevel% & del mag.obs 2>nul & goto TileFailed)
 
:skipForwardModel
 
@if exist maginv3d.mtx goto skipsen:
magsen3d magsen3d.inp
@if %errorlevel% neq 0 (echo tile0301: magsen3d failed with status %errorlevel% & del maginv3d.mtx 2>nul & goto TileFailed)
 
:skipsen
 
@if exist maginv3d.kap goto RestartInversion:
maginv3d maginv3d.inp
@if %errorlevel% neq 0 (echo tile0301: maginv3d failed with status %errorlevel% & goto TileFailed)
goto :FinishInversion
 
:RestartInversion
 
maginv3d maginv3d.restart
@if %errorlevel% neq 0 (echo tile0301: maginv3d failed with status %errorlevel% & goto TileFailed)
 
:FinishInversion
 
plover mag.obs maginv3d.pre error.dat mesh
@if %errorlevel% neq 0 (echo tile0301: plover failed with status %errorlevel% & goto TileFailed)
@if not exist maginv3d.sus (echo tile0301: maginv3d wrote no maginv3d.sus & goto TileFailed)
Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 9 14 4 7 1 9 1 1
@if %errorlevel% neq 0 (echo tile0301: Ferrule failed with status %errorlevel% & goto TileFailed)
 
 
cd ..
@exit /b 0
 
:TileFailed
cd ..
@exit /b 1
