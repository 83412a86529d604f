#!/usr/bin/env bash
# Installs what is missing, checks the conventions, builds with warnings as errors and runs every
# test. The tests carry their own environment (see tests/CMakeLists.txt).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/check.sh"
"$here/scripts/build.sh" -DKITE_WERROR=ON

build_dir="${BUILD_DIR:-$here/build}"
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
