#!/usr/bin/env bash
# Builds the suite and starts Kestrel, the setup program, in examples/ so that the first
# File > Read Parameter File opens beside the example definitions.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kestrel is a windowed program and no display was found: run it on a desktop, or under a virtual display with: xvfb-run -a bash scripts/start.sh" >&2
  exit 1
fi

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"

cd examples
exec ../build/bin/kestrel "$@"
