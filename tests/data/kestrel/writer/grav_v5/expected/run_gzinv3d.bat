pfweight gz_weights.inp 8
gzinv3d gzinv3d.inp 8
plover grav.obs gzinv3d.pre error.dat mesh
