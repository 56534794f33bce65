# Boundaries:        175.0       190.0      1160.0      1170.0
set -e
cd tile0302
gzsen3d 'mesh' 'grav.obs'
rm -f gzinv3d.den
gzinv3d gzinv3d.inp
test -f gzinv3d.den || { echo 'tile0302: gzinv3d wrote no gzinv3d.den, so nothing is inserted' >&2; exit 1; }
Ferrule 'mesh' gzinv3d.den '../mesh' ../gzinv3d.den 15 24 9 16 1 6
cd ..
