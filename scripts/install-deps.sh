#!/usr/bin/env bash
# Installs, when missing, every Debian package that the build and the tests need.
# Safe to run again: it installs only what is not there and says what it installs.
set -euo pipefail

packages=(
  # build and tests
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # the layout check of the test command
  clang-format
  # the fuzz targets as libFuzzer programs (clang and its fuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
  # windows
  qt6-base-dev qt6-qpa-plugins libgl-dev
  # Arial's metrics for the windows' fixed layouts (captions sized for Arial fit)
  fonts-liberation
  # raster images, data sources; libtiff's headers to silence the reports of TIFF tags that
  # FreeImage asks for and a file lacks
  libfreeimage-dev libtiff-dev unixodbc-dev odbc-mdbtools libsqliteodbc
  # raster grids other than Geosoft's (ER Mapper, SRTM, ...) are read through GDAL; its
  # command-line tools make the tests' fixtures and judge the georeferences
  libgdal-dev gdal-bin
  # digests of the files a result was made from (SHA-256 from OpenSSL's libcrypto)
  libssl-dev
  # outside references used by some tests (minimum-curvature and grid import checks)
  gmt python3-numpy
  # pipes to other computers go through ssh
  openssh-client
  # the windows' screenshots under docs/ are made on a virtual screen (xvfb-run needs xauth)
  xvfb xauth
  # the triangulation benchmark's reference (header-only; the benchmark says so when absent)
  libcgal-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
