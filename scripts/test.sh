#!/usr/bin/env bash
# Builds everything and runs every test. Used by CI (.ci/run) and by developers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=ON -DOSTREL_BUILD_BENCH=ON
cmake --build build -j "$jobs"
cd build
ctest -j "$jobs" --output-on-failure --timeout 600
