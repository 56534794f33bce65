 call tile0101
 call tile0201
