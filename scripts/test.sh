#!/usr/bin/env bash
# Builds everything and runs every test. Used by CI (.ci/run) and by developers.
# OSTREL_JOBS sets how many compilations and tests run at once (default: one a processor).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${OSTREL_JOBS:-$(nproc)}
if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: OSTREL_JOBS must be a whole number above 0, not '$jobs'" >&2
  exit 2
fi

bash scripts/install-deps.sh
bash scripts/check-format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=ON \
  -DOSTREL_BUILD_BENCH=ON -DOSTREL_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$jobs"
cd build
ctest -j "$jobs" --output-on-failure --timeout 600
