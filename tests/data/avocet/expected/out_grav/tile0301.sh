# Boundaries:        175.0       190.0      1150.0      1160.0
cd tile0301
gzsen3d 'mesh' 'grav.obs'
gzinv3d gzinv3d.inp
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 15 24 1 8 1 6
cd ..
