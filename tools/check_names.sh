#!/usr/bin/env bash
# Fails when a private or protected field of the engine or the client is not named `_name`, or a
# type alias carries another library's prefix.
# Every header goes through clang-tidy in one translation unit, which takes seconds where a pass
# over every source would take minutes; classes local to a .cpp file are not seen.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

# Type aliases carry no prefix but the project's own "kt" (ktMenuCallback): a two-letter lower-case
# prefix before a capital is another library's naming, not ours.
if foreign="$(git grep -nE '^\s*(using\s+[a-z]{2}[A-Z]\w*\s*=|typedef\b.*\b[a-z]{2}[A-Z]\w*\s*;)' -- \
  'engine/*.h' 'engine/*.cpp' 'client/*.h' 'client/*.cpp' | grep -vE '\b(using|typedef)\s+kt[A-Z]')"; then
  echo "$foreign" >&2
  echo "check_names: type aliases are named like the engine's own (CheckBoxCallback), or with kt" >&2
  exit 1
fi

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
