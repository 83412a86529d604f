#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client on the demo bundle: in a window when
# DISPLAY is set, otherwise headless, saving the last frame under out/demo/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"

build_dir="${BUILD_DIR:-$here/build}"
out="$here/out/demo"
mkdir -p "$out"
client="$build_dir/kite-client"
bundle="$here/demo/bundle"

if [ -n "${DISPLAY:-}" ]; then
  echo "demo: running in a window (close it to stop)"
  "$client" --bundle "$bundle" --writable "$out/writable" "$@"
else
  echo "demo: no DISPLAY, running headless"
  "$client" --bundle "$bundle" --writable "$out/writable" --headless --frames 120 \
    --screenshot "$out/last-frame.png" "$@"
  echo "demo: last frame saved to $out/last-frame.png"
fi
