#!/usr/bin/env bash
# Configures and builds. BUILD_DIR (default build), BUILD_TYPE (default RelWithDebInfo),
# KITE_SANITIZE (e.g. address,undefined) pick the variant; JOBS (default all cores) caps the
# compilers run at once on a shared machine.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
build_type="${BUILD_TYPE:-RelWithDebInfo}"
sanitize="${KITE_SANITIZE:-}"

cmake -S "$here" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE="$build_type" \
  -DKITE_SANITIZE="$sanitize" "$@"
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}"
