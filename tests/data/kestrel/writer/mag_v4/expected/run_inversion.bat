Petrel mesh bounds.sus mag3d_bounds.sus 1 2 1 2 1 2 -Bounds rocks.txt
Petrel mesh reference.sus mag3d_ref.sus 1 2 1 2 1 2 -Ref rocks.txt
magsen3d magsen3d.inp
maginv3d maginv3d.inp
