#!/usr/bin/env bash
# Checks the conventions: every source formatted as .clang-format says, every include allowed by
# the layer table, private fields named `_name`, and, in a configured build folder (BUILD_DIR,
# default build/), each layer library linked on its own against only the layers below it, so an
# upward call fails even when no include names it. Prints what is wrong and fails; changes no source.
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

build_dir="${BUILD_DIR:-$here/build}"
if [ -f "$build_dir/build.ninja" ] || [ -f "$build_dir/Makefile" ]; then
  log="$build_dir/layer-links.log"
  if ! cmake --build "$build_dir" --target kite_layer_links >"$log" 2>&1; then
    grep -E "FAILED|undefined reference|error" "$log" >&2 || cat "$log" >&2
    echo "check: a layer library calls into a layer above it (see the undefined references above)" >&2
    status=1
  else
    echo "check_links: every layer library links against only the layers below it"
  fi
else
  echo "check_links: no build folder at $build_dir yet; the build itself links each layer on its own"
fi

exit $status
