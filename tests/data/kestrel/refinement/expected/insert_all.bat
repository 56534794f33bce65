
rem Clean up any previously merged data files

@if exist corvex_weights.dat del corvex_weights.dat
@if exist corvex.old del corvex.old
@if exist corvex.sus ren corvex.sus corvex.old
@if exist refined.sus copy refined.sus corvex.sus
@if exist error.dat del error.dat

rem Boundaries: 300.00000 500.00000 400.00000 600.00000
cd tile0101
Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 3 6 4 7 1 8 1 1
cd ..

rem Boundaries: 300.00000 500.00000 600.00000 800.00000
rem cd tile0102
rem Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 3 6 8 11 1 8 1 1
rem cd ..


rem Boundaries: 500.00000 600.00000 400.00000 600.00000
cd tile0201
Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 7 8 4 7 1 8 1 1
cd ..

rem Boundaries: 500.00000 600.00000 600.00000 800.00000
rem cd tile0202
rem Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 7 8 8 11 1 8 1 1
rem cd ..


rem Boundaries: 600.00000 900.00000 400.00000 600.00000
cd tile0301
Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 9 14 4 7 1 8 1 1
cd ..

rem Boundaries: 600.00000 900.00000 600.00000 800.00000
cd tile0302
Ferrule mesh maginv3d.sus ..\mesh ..\maginv3d.sus 9 14 8 11 1 8 1 1
cd ..


