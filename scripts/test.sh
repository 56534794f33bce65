#!/usr/bin/env bash
# Builds everything and runs every test, then builds the fuzz targets with clang and runs each
# over its corpus. Used by CI (.ci/run) and by developers.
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
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600

# The fuzz targets as libFuzzer programs, built by clang as the README's fuzz build builds
# them, in their own folder (unoptimised and without debug information: their one run over
# each corpus needs neither, and they build in half the time), each run once over its corpus.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DOSTREL_FUZZ=ON -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=OFF \
  -DOSTREL_WARNINGS_AS_ERRORS=ON -DCMAKE_BUILD_TYPE=CorpusRun
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
ctest --test-dir build-fuzz -j "$jobs" --output-on-failure --timeout 600
