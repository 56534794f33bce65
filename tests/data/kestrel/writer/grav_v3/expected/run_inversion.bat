Petrel mesh ref.den grav3d_ref.den 1 2 1 2 1 2 -Ref rocks.txt
gzsen3d gzsen3d.inp
gzinv3d gzinv3d.inp
