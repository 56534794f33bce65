pfweight gz_weights.inp
gzinv3d gzinv3d.inp
plover grav.obs gzinv3d.pre error.dat ..\mesh
