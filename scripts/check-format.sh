#!/usr/bin/env bash
# Fails when a C or C++ source of the project is not laid out as clang-format lays it
# out (root .clang-format). To mend: run clang-format -i on the files it names.
# The sources are the files git tracks, so a build folder of any name, with the sources
# CMake generates in it, is never checked.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-format: $(pwd) is not a git checkout; the sources to check are the files git tracks" >&2
  exit 1
fi
# A tracked file deleted in the working tree but not yet in the index is left out.
git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
  while IFS= read -r -d '' file; do if [[ -f $file ]]; then printf '%s\0' "$file"; fi; done |
  xargs -0 -r clang-format --dry-run -Werror
echo "check-format: every source is laid out"
