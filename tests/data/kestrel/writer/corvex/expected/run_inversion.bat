pelorus pelorus.inp
corvex corvex.inp
Chisel mag.obs corvex.pre error.dat mesh
