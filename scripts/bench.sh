#!/usr/bin/env bash
# Builds in release mode (in BUILD_DIR, default build-release) and runs the benchmarks.
#   scripts/bench.sh [--benchmark_...]   runs every benchmark; Google Benchmark's own options pass
#                                        on, e.g. --benchmark_filter=REGEX to run some
#   scripts/bench.sh --bundle [FRAMES]   runs the 10,000-sprite bundle (bench/bundle) through kite-client,
#                                        static and moving, headless and in a window under xvfb-run, and
#                                        prints one line of frames per second and frame times for each
#                                        (FRAMES measured, default 300)
#   scripts/bench.sh --scene [FRAMES]    runs the game-like scene (bench/scene: a scrolling tile map, particle
#                                        fountains, 300 labels) through kite_scene_bench at 1024 x 768: the
#                                        whole scene and each part alone headless with the frame loop unpaced,
#                                        and the whole scene in a window under xvfb-run, paced as a player sees
#                                        it and unpaced; one line each of frames per second, frame times and,
#                                        per frame, draw calls, vertices, texture bytes uploaded and GL state
#                                        changes (FRAMES measured, default 300)
#   scripts/bench.sh --help              prints this text
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }
# Arguments are checked before the build, which takes a while.
if [[ "${1:-}" == "--bundle" || "${1:-}" == "--scene" ]]; then
  if [[ $# -gt 2 || ( $# -eq 2 && ! "$2" =~ ^[1-9][0-9]*$ ) ]]; then
    echo "bench: $1 takes one optional number of frames" >&2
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

if [[ "${1:-}" != "--bundle" && "${1:-}" != "--scene" ]]; then
  SDL_VIDEODRIVER=offscreen exec "$build_dir/bench/kite_bench" "$@"
fi

frames="${2:-300}"
writable="$(mktemp -d)"
trap 'rm -rf "$writable"' EXIT

# In a window, a display number taken by another xvfb-run at the same moment fails the start: try again.
in_window() {
  local out
  for attempt in 1 2 3; do
    out="$(SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1280x800x24" "$@" || true)"
    [[ "$out" == *bench* || "$out" == *scene* ]] && break
  done
  printf '%s\n' "$out"
}

if [[ "$1" == "--scene" ]]; then
  python3 "$here/tools/make_scene_bundle.py" "$writable/bundle"
  run=("$build_dir/bench/scene/kite_scene_bench" --bundle "$writable/bundle" --writable "$writable/data"
    --size 1024x768 --frames "$frames")
  for parts in map,particles,text map particles text; do
    KITE_SCENE_PARTS=$parts SDL_VIDEODRIVER=offscreen "${run[@]}" --headless --unpaced --label "$parts headless unpaced" |
      grep '^scene' || echo "scene $parts headless: no result"
  done
  for pacing in paced unpaced; do
    flag=()
    [[ "$pacing" == unpaced ]] && flag=(--unpaced)
    in_window "${run[@]}" "${flag[@]}" --label "map,particles,text window $pacing" | grep '^scene' ||
      echo "scene window $pacing: no result"
  done
  exit 0
fi
for mode in static moving; do
  for where in headless window; do
    run=("$build_dir/kite-client" --bundle "$here/bench/bundle" --writable "$writable" --frames $((frames + 20)))
    if [[ "$where" == headless ]]; then
      line="$(KITE_BENCH_MODE=$mode KITE_BENCH_FRAMES=$frames SDL_VIDEODRIVER=offscreen "${run[@]}" --headless |
        grep '^bench' || true)"
    else
      line="$(KITE_BENCH_MODE=$mode KITE_BENCH_FRAMES=$frames in_window "${run[@]}" | grep '^bench' || true)"
    fi
    echo "$where ${line:-bench $mode: no result}"
  done
done
