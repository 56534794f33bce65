maginv3d maginv3d.inp
plover mag.obs maginv3d.pre error.dat mesh
