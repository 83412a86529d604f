#!/usr/bin/env bash
# Fails when a private or protected field of the engine or the client is not named `_name`.
# Every header goes through clang-tidy in one translation unit, which takes seconds where a pass
# over every source would take minutes; classes local to a .cpp file are not seen.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

tidy="$(command -v clang-tidy || command -v clang-tidy-14 || true)"
if [ -z "$tidy" ]; then
  echo "check_names: clang-tidy is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git ls-files 'engine/*.h' 'client/*.h' | sed "s|.*|#include \"$here/&\"|" > "$work/all_headers.cpp"
cat > "$work/.clang-tidy" <<'CONFIG'
Checks: '-*,readability-identifier-naming'
WarningsAsErrors: '*'
CheckOptions:
  - { key: readability-identifier-naming.PrivateMemberPrefix, value: '_' }
  - { key: readability-identifier-naming.ProtectedMemberPrefix, value: '_' }
CONFIG

# shellcheck disable=SC2046
if ! "$tidy" --quiet --config-file="$work/.clang-tidy" --header-filter="^$here/(engine|client)/" \
  "$work/all_headers.cpp" -- -std=c++17 -DTINYXML2_IMPORT -I"$here/client" -I"$here/engine" -I"$here" \
  $(pkg-config --cflags-only-I luajit minizip freetype2 | sed 's/-I/-isystem /g') 2> "$work/log"; then
  grep -v "warnings generated\|Suppressed\|Use -header-filter" "$work/log" >&2 || true
  echo "check_names: private and protected fields are named _name (see above)" >&2
  exit 1
fi
echo "check_names: every private and protected field is named _name"
