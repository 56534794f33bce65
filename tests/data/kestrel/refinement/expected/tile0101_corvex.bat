rem Coord Boundaries: 300.00000 500.00000 400.00000 600.00000
rem Cell Boundaries: 3 7 4 8
 
cd tile0101
 
 
rem run coarse forward model and calculate residual
 
 
Gimlet ..\mesh ..\refined.sus corvex_tile.sus  3 7 4 8 1 9
 
copy ..\..\..\old_mesh tilenull.msh
Auger ..\..\..\old_mesh ..\..\..\old_model.sus tilenull.sus 300.00 550.00 400.00 650.00 -500.000 0.000
 
bowline ..\..\corvex.mtx tilenull.sus mag_null.obs mag.obs MASK=0
 
 
@if exist corvex.mtx goto skipsen:
tasklist | findstr " Skua.exe" || START "" "Skua.exe"
heron "%~dp0tile0101"
 
:skipsen
 
@if exist corvex.kap goto RestartInversion:
corvex corvex.inp
goto :FinishInversion
 
:RestartInversion
 
corvex corvex.restart
 
:FinishInversion
 
Chisel mag.obs corvex.pre error.dat mesh
Reamer mesh corvex.sus ..\mesh ..\corvex.sus 3 6 4 7 1 9 1 1
 
 
cd ..
