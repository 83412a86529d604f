#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in their own build folder and runs each for
# a while, several at once, then prints one line per target: executions, coverage reached and new
# inputs found, crashes. What a run finds stays under out/fuzz/<target>/ (new inputs in corpus/,
# reproducers as crash-*, leak-*, oom-*, timeout-*); --merge then folds the new inputs into the
# committed corpus, minimised, keeping every reproducer kept there.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [--merge | --merge-only] [--no-build] [TARGET...]
#
# --merge-only folds in what earlier runs left under out/fuzz/ without fuzzing again.
# -t: seconds per target (default 60). -j: targets at once (default: all cores but three, at
# least one). Targets: names from tools/fuzz/CMakeLists.txt (default all). BUILD_DIR overrides
# the build folder (default build-fuzz).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build-fuzz}"
seconds=60
cores="$(nproc)"
jobs=$(( cores > 4 ? cores - 3 : 1 ))
merge=0
build=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds="$2"; shift 2 ;;
    -j) jobs="$2"; shift 2 ;;
    --merge) merge=1; shift ;;
    --merge-only) merge=2; shift ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if [ "$build" = 1 ]; then
  "$here/scripts/deps.sh"
  CC=clang CXX=clang++ cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKITE_FUZZ=ON -DKITE_BUILD_TESTS=OFF -DKITE_BUILD_BENCH=OFF >/dev/null
fi
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < "$build_dir/fuzz-targets.txt"
if [ "$build" = 1 ]; then
  cmake --build "$build_dir" --parallel "$jobs" --target "${targets[@]/#/kite_fuzz_}"
fi

out="$here/out/fuzz"
corpus_root="$here/tools/fuzz/corpus"
dict_root="$here/tools/fuzz/dict"
mkdir -p "$out"

run_one() {
  local name="$1" work="$out/$1"
  mkdir -p "$work/corpus" "$corpus_root/$name"
  rm -f "$work"/crash-* "$work"/leak-* "$work"/oom-* "$work"/timeout-*
  local dict=()
  [ -f "$dict_root/$name.dict" ] && dict=("-dict=$dict_root/$name.dict")
  # New inputs go to the first folder, so the committed corpus is only read.
  # tests/support/ubsan.supp names the one report of a system header that is silenced, and why.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tests/support/ubsan.supp" \
    nice -n 10 "$build_dir/tools/fuzz/kite_fuzz_$name" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/" "${dict[@]}" \
    "$work/corpus" "$corpus_root/$name" >"$work/log.txt" 2>&1 || true
  local execs start_cov cov added crashes
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)"
  start_cov="$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$work/log.txt" | tail -1)"
  cov="$(grep -o 'cov: [0-9]*' "$work/log.txt" | tail -1 | cut -d' ' -f2)"
  added="$(sed -n 's/^stat::new_units_added: *//p' "$work/log.txt" | tail -1)"
  crashes="$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) | wc -l)"
  printf '%-16s %12s execs in %ss  cov %s (from %s)  new inputs %s  crashes %s\n' "$name" "${execs:-?}" \
    "$seconds" "${cov:-?}" "${start_cov:-?}" "${added:-0}" "$crashes" >"$work/summary.txt"
}

merge_one() {
  local name="$1" work="$out/$1" keep merged
  keep="$(mktemp -d)"
  merged="$(mktemp -d)"
  # Reproducers and seeds named by hand (libFuzzer names its own inputs by their SHA-1) stay,
  # whatever coverage they add.
  find "$corpus_root/$name" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' \
    -exec cp {} "$keep/" \;
  mkdir -p "$work/corpus"
  "$build_dir/tools/fuzz/kite_fuzz_$name" -merge=1 -max_len=65536 -timeout=20 "$merged" \
    "$corpus_root/$name" "$work/corpus" >"$work/merge.txt" 2>&1
  rm -rf "${corpus_root:?}/$name"
  mkdir -p "$corpus_root/$name"
  cp "$merged"/* "$keep"/* "$corpus_root/$name/" 2>/dev/null || true
  rm -rf "$keep" "$merged"
  echo "$name: corpus $(find "$corpus_root/$name" -type f | wc -l) files"
}

export -f run_one merge_one
export here out corpus_root dict_root build_dir seconds
status=0
if [ "$merge" != 2 ]; then
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
  for name in "${targets[@]}"; do
    cat "$out/$name/summary.txt"
    grep -q 'crashes 0$' "$out/$name/summary.txt" || status=1
  done
fi
if [ "$merge" != 0 ]; then
  for name in "${targets[@]}"; do merge_one "$name"; done
fi
exit $status
