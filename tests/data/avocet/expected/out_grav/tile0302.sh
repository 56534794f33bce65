# Boundaries:        175.0       190.0      1160.0      1170.0
cd tile0302
gzsen3d 'mesh' 'grav.obs'
gzinv3d gzinv3d.inp
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 15 24 9 16 1 6
cd ..
