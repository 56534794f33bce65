# Boundaries:        150.0       162.5      1160.0      1170.0
set -e
cd tile0102
gzsen3d 'mesh' 'grav.obs'
rm -f gzinv3d.den
gzinv3d gzinv3d.inp
test -f gzinv3d.den || { echo 'tile0102: gzinv3d wrote no gzinv3d.den, so nothing is inserted' >&2; exit 1; }
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 1 9 9 16 1 6
cd ..
