#!/usr/bin/env bash
# Builds the suite and starts Kestrel, the setup program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"

if [ -x build/bin/kestrel ]; then
  exec build/bin/kestrel "$@"
fi
echo
echo "Kestrel's window is not built yet. The programs built so far are in build/bin:"
for program in build/bin/*; do
  [ -x "$program" ] && [ ! -L "$program" ] && echo "  $program"
done
exit 0
