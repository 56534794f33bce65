# Boundaries:        150.0       162.5      1150.0      1160.0
cd tile0101
gzsen3d 'mesh' 'grav.obs'
gzinv3d gzinv3d.inp
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 1 9 1 8 1 6
cd ..
