# Boundaries:        170.0       180.0      1150.0      1170.0
set -e
cd tile0201
Petrel '../mesh' ../refined.sus maginv3d.mod 9 26 1 16 1 6
Sparrow '../mesh' ../refined.sus tilenull.sus 9 26 1 16 1 6
magfor3d '../mesh' mag.dat tilenull.sus '../topo.dat'
Stilt mag.dat - magfor3d.mag 'mag.obs' 5 1
magsen3d magsen3d.inp
rm -f maginv3d.sus
maginv3d maginv3d.inp 1
test -f maginv3d.sus || { echo 'tile0201: maginv3d wrote no maginv3d.sus, so nothing is inserted' >&2; exit 1; }
Ferrule 'mesh' maginv3d.sus '../mesh' ../maginv3d.sus 14 21 1 16 1 6
cd ..
