 call tile0101
 call tile0102
 call tile0201
 call tile0202
