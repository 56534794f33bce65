# Boundaries:        175.0       190.0      1150.0      1160.0
set -e
cd tile0301
gzsen3d 'mesh' 'grav.obs'
rm -f gzinv3d.den
gzinv3d gzinv3d.inp
test -f gzinv3d.den || { echo 'tile0301: gzinv3d wrote no gzinv3d.den, so nothing is inserted' >&2; exit 1; }
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 15 24 1 8 1 6
cd ..
