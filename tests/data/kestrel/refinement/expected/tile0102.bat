rem Coord Boundaries: 300.00000 500.00000 600.00000 800.00000
rem Cell Boundaries: 3 7 8 12
 
cd tile0102
 
 
rem run coarse forward model and calculate residual
 
@if exist mag.obs goto skipForwardModel:
 
Petrel ..\mesh ..\refined.sus maginv3d.mod  3 7 7 11 1 9 ..\mag.obs ..\topo.dat
 
copy mag.dat mag.obs
 
:skipForwardModel
 
@if exist maginv3d.mtx goto skipsen:
magsen3d magsen3d.inp
 
:skipsen
 
@if exist maginv3d.kap goto RestartInversion:
maginv3d maginv3d.inp
goto :FinishInversion
 
:RestartInversion
 
maginv3d maginv3d.restart
 
:FinishInversion
 
plover mag.obs maginv3d.pre error.dat mesh
Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 3 6 8 11 1 9 1 1
 
 
cd ..
