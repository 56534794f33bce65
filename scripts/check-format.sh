#!/usr/bin/env bash
# Fails when a C or C++ source of the project is not laid out as clang-format lays it
# out (root .clang-format). To mend: run clang-format -i on the files it names.
set -euo pipefail
cd "$(dirname "$0")/.."

find . \( -path ./build -o -path './build-*' -o -path './.*' \) -prune -o \
  -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
  -print0 | sort -z | xargs -0 -r clang-format --dry-run -Werror
echo "check-format: every source is laid out"
