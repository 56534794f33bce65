# Boundaries:        162.5       175.0      1160.0      1170.0
cd tile0202
gzsen3d 'mesh' 'grav.obs'
gzinv3d gzinv3d.inp
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 10 14 9 16 1 6
cd ..
