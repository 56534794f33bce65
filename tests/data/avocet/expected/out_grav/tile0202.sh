# Boundaries:        162.5       175.0      1160.0      1170.0
set -e
cd tile0202
gzsen3d 'mesh' 'grav.obs'
rm -f gzinv3d.den
gzinv3d gzinv3d.inp
test -f gzinv3d.den || { echo 'tile0202: gzinv3d wrote no gzinv3d.den, so nothing is inserted' >&2; exit 1; }
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 10 14 9 16 1 6
cd ..
