 failed=
 chmod +x tile0101.sh
 ./tile0101.sh
 [ $? -eq 0 ] || failed="$failed tile0101"
 chmod +x tile0102.sh
 ./tile0102.sh
 [ $? -eq 0 ] || failed="$failed tile0102"
 chmod +x tile0201.sh
 ./tile0201.sh
 [ $? -eq 0 ] || failed="$failed tile0201"
 chmod +x tile0202.sh
 ./tile0202.sh
 [ $? -eq 0 ] || failed="$failed tile0202"
 if [ -n "$failed" ]; then echo "iter_all.sh: tiles that failed:$failed" >&2; exit 1; fi
