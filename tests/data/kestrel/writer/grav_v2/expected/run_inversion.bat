gzsen3d mesh grav.obs
gzinv3d gzinv3d.inp
