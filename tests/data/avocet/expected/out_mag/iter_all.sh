 chmod +x tile0101.sh
 ./tile0101.sh
 chmod +x tile0201.sh
 ./tile0201.sh
