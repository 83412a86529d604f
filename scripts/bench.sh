#!/usr/bin/env bash
# Builds in release mode (in BUILD_DIR, default build-release) and runs the benchmarks.
#   scripts/bench.sh [--benchmark_...]   runs every benchmark; Google Benchmark's own options pass
#                                        on, e.g. --benchmark_filter=REGEX to run some
#   scripts/bench.sh --bundle [FRAMES]   runs the 10,000-sprite bundle (bench/bundle) through kite-client,
#                                        static and moving, headless and in a window under xvfb-run, and
#                                        prints one line of frames per second and frame times for each
#                                        (FRAMES measured, default 300)
#   scripts/bench.sh --help              prints this text
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }
# Arguments are checked before the build, which takes a while.
if [[ "${1:-}" == "--bundle" ]]; then
  if [[ $# -gt 2 || ( $# -eq 2 && ! "$2" =~ ^[1-9][0-9]*$ ) ]]; then
    echo "bench: --bundle takes one optional number of frames" >&2
    usage >&2
    exit 2
  fi
else
  for arg in "$@"; do
    case "$arg" in
      -h|--help) usage; exit 0 ;;
      --benchmark_*) ;;
      *) echo "bench: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
    esac
  done
fi
"$here/scripts/deps.sh"
build_dir="${BUILD_DIR:-$here/build-release}"
BUILD_DIR="$build_dir" BUILD_TYPE=Release "$here/scripts/build.sh"
export MESA_GLES_VERSION_OVERRIDE=2.0 ALSOFT_DRIVERS=null

if [[ "${1:-}" != "--bundle" ]]; then
  SDL_VIDEODRIVER=offscreen exec "$build_dir/bench/kite_bench" "$@"
fi

frames="${2:-300}"
writable="$(mktemp -d)"
trap 'rm -rf "$writable"' EXIT
for mode in static moving; do
  for where in headless window; do
    run=("$build_dir/kite-client" --bundle "$here/bench/bundle" --writable "$writable" --frames $((frames + 20)))
    if [[ "$where" == headless ]]; then
      line="$(KITE_BENCH_MODE=$mode KITE_BENCH_FRAMES=$frames SDL_VIDEODRIVER=offscreen "${run[@]}" --headless |
        grep '^bench' || true)"
    else
      # A display number taken by another xvfb-run at the same moment fails the start: try again.
      for attempt in 1 2 3; do
        line="$(KITE_BENCH_MODE=$mode KITE_BENCH_FRAMES=$frames SDL_VIDEODRIVER=x11 \
          xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}" | grep '^bench' || true)"
        [[ "$line" == bench* ]] && break
      done
    fi
    echo "$where ${line:-bench $mode: no result}"
  done
done
