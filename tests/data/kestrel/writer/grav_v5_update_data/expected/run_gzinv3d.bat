gzinv3d gzinv3d.inp
plover grav.obs gzinv3d.pre error.dat ..\mesh
