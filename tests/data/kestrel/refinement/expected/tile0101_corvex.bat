rem Coord Boundaries: 300.00000 500.00000 400.00000 600.00000
rem Cell Boundaries: 3 7 4 8
 
cd tile0101
@if %errorlevel% neq 0 (echo tile0101: cannot enter the folder tile0101 & exit /b 1)
 
 
rem remove the model and predicted data of an earlier run
 
@if exist corvex.sus del corvex.sus
@if exist corvex.sus (echo tile0101: cannot delete corvex.sus of an earlier run & goto TileFailed)
@if exist corvex.pre del corvex.pre
@if exist corvex.pre (echo tile0101: cannot delete corvex.pre of an earlier run & goto TileFailed)
 
 
rem run coarse forward model and calculate residual
 
 
Gimlet ..\mesh ..\refined.sus corvex_tile.sus  3 7 4 8 1 9
@if %errorlevel% neq 0 (echo tile0101: Gimlet failed with status %errorlevel% & goto TileFailed)
 
copy ..\..\..\old_mesh tilenull.msh
@if %errorlevel% neq 0 (echo tile0101: copy failed with status %errorlevel% & goto TileFailed)
Auger ..\..\..\old_mesh ..\..\..\old_model.sus tilenull.sus 300.00 550.00 400.00 650.00 -500.000 0.000
@if %errorlevel% neq 0 (echo tile0101: Auger failed with status %errorlevel% & goto TileFailed)
 
bowline ..\..\corvex.mtx tilenull.sus mag_null.obs mag.obs MASK=0
@if %errorlevel% neq 0 (echo tile0101: bowline failed with status %errorlevel% & goto TileFailed)
 
 
@if exist corvex.mtx goto skipsen:
tasklist | findstr " Skua.exe" || START "" "Skua.exe"
heron "%~dp0tile0101"
@if %errorlevel% neq 0 (echo tile0101: heron failed with status %errorlevel% & goto TileFailed)
 
:skipsen
 
@if exist corvex.kap goto RestartInversion:
corvex corvex.inp
@if %errorlevel% neq 0 (echo tile0101: corvex failed with status %errorlevel% & goto TileFailed)
goto :FinishInversion
 
:RestartInversion
 
corvex corvex.restart
@if %errorlevel% neq 0 (echo tile0101: corvex failed with status %errorlevel% & goto TileFailed)
 
:FinishInversion
 
Chisel mag.obs corvex.pre error.dat mesh
@if %errorlevel% neq 0 (echo tile0101: Chisel failed with status %errorlevel% & goto TileFailed)
@if not exist corvex.sus (echo tile0101: corvex wrote no corvex.sus & goto TileFailed)
Reamer mesh corvex.sus ..\mesh ..\corvex.sus 3 6 4 7 1 9 1 1
@if %errorlevel% neq 0 (echo tile0101: Reamer failed with status %errorlevel% & goto TileFailed)
 
 
cd ..
@exit /b 0
 
:TileFailed
cd ..
@exit /b 1
