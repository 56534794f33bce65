 chmod +x tile0101.sh
 ./tile0101.sh
 chmod +x tile0102.sh
 ./tile0102.sh
 chmod +x tile0201.sh
 ./tile0201.sh
 chmod +x tile0202.sh
 ./tile0202.sh
