magsen3d magsen3d.inp
