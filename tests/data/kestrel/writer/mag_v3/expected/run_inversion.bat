magsen3d magsen3d.inp
maginv3d maginv3d.inp
