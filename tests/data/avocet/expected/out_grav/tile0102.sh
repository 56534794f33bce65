# Boundaries:        150.0       162.5      1160.0      1170.0
cd tile0102
gzsen3d 'mesh' 'grav.obs'
gzinv3d gzinv3d.inp
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 1 9 9 16 1 6
cd ..
