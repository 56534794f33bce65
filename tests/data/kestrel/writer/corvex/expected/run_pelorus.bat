pelorus pelorus.inp
