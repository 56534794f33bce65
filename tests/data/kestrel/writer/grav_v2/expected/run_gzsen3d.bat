gzsen3d mesh grav.obs
