pfweight gz_weights.inp 8
gzsen3d gzsen3d.inp 8
