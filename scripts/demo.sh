#!/usr/bin/env bash
# Installs what is missing, builds (with the same configuration as scripts/test.sh, so one does not
# rebuild what the other built), starts the demo backend and runs the client on the demo
# bundle pointed at it: in a window when DISPLAY is set, otherwise headless, saving the last frame
# under out/demo/. The backend stops when the client does, on Ctrl-C too.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh" -DKITE_WERROR=ON

build_dir="${BUILD_DIR:-$here/build}"
out="$here/out/demo"
client="$build_dir/kite-client"
backend_dir="$out/backend"
# The client reads server.xml from its bundle: it runs on a copy whose server.xml names the
# backend's ports (chosen by the system at each start).
bundle="$out/bundle"
rm -rf "$bundle" "$backend_dir"
mkdir -p "$out" "$backend_dir"
cp -R "$here/demo/bundle" "$bundle"

(cd "$here" && exec python3 -B -m demo.backend --dir "$here/demo/server" \
  --port-file "$backend_dir/ports.json" --server-xml "$bundle/server.xml") &
backend_pid=$!
stop_backend() {
  kill "$backend_pid" 2>/dev/null || true
  wait "$backend_pid" 2>/dev/null || true
}
trap stop_backend EXIT
trap 'exit 130' INT TERM

for _ in $(seq 600); do
  [ -f "$backend_dir/ports.json" ] && break
  if ! kill -0 "$backend_pid" 2>/dev/null; then
    echo "demo: the backend did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -f "$backend_dir/ports.json" ]; then
  echo "demo: the backend did not start within a minute" >&2
  exit 1
fi
python3 - "$backend_dir/ports.json" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
print("demo: backend on 127.0.0.1: update server and platform http://127.0.0.1:%d, game server port %d"
      % (p["http"], p["game"]))
PY

if [ -n "${DISPLAY:-}" ]; then
  echo "demo: running in a window (close it to stop)"
  "$client" --bundle "$bundle" --writable "$out/writable" "$@"
else
  echo "demo: no DISPLAY, running headless"
  status=0
  rm -f "$out/last-frame.png"
  "$client" --bundle "$bundle" --writable "$out/writable" --headless --frames 240 \
    --screenshot "$out/last-frame.png" "$@" || status=$?
  [ -f "$out/last-frame.png" ] && echo "demo: last frame saved to $out/last-frame.png"
  if [ "$status" -ne 0 ]; then
    echo "demo: the client failed (exit status $status); its error is above" >&2
    exit "$status"
  fi
fi
