#!/usr/bin/env bash
# Installs what is missing, builds (with the same configuration as scripts/test.sh, so one does not
# rebuild what the other built), starts the demo backend and runs the client on the demo
# bundle pointed at it: in a window when DISPLAY is set, otherwise headless, saving the last frame
# under out/demo/. The backend stops when the client does, on Ctrl-C too. The last line says how the
# demo's flow ended, and so does the exit status.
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

# The client runs under demo/play.py, which shows its "demo:" lines (the per-frame ones only with
# DEMO_FRAME_LINES=1), ends with one line saying how the flow ended and exits with a status that
# says the same.
play=(python3 -B -m demo.play)
[ "${DEMO_FRAME_LINES:-}" = 1 ] && play+=(--frame-lines)
status=0
if [ -n "${DISPLAY:-}" ]; then
  echo "demo: running in a window (close it to stop)"
  (cd "$here" && "${play[@]}" "$client" --bundle "$bundle" --writable "$out/writable" "$@") || status=$?
else
  echo "demo: no DISPLAY, running headless"
  rm -f "$out/last-frame.png"
  # Enough frames for the update, the login, the loading screen and the broadcast.
  (cd "$here" && "${play[@]}" "$client" --bundle "$bundle" --writable "$out/writable" --headless --frames 900 \
    --screenshot "$out/last-frame.png" "$@") || status=$?
fi
exit "$status"
