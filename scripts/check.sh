#!/usr/bin/env bash
# Checks the conventions a build does not: every source formatted as .clang-format says, every
# include allowed by the layer table, and private fields named `_name`. Prints what is wrong and fails; changes nothing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

status=0

# Our own C++ only: fixtures and generated code are not ours to format.
mapfile -d '' sources < <(
  find engine client tests bench -path tests/fixtures -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print0
  find tools \( -name '*.cpp' -o -name '*.h' \) -type f -print0)
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "check: run clang-format -i on the files above" >&2
  status=1
fi

if [ -f tools/check_layers.py ]; then
  python3 tools/check_layers.py || status=1
fi

tools/check_names.sh || status=1

exit $status
