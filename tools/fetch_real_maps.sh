#!/usr/bin/env bash
# Fetches the example maps of Debian's tile editor package into DIR/examples, for the real-map test:
# never committed, fetched again only when missing. Maps the package ships gzip-compressed are written
# out plain, and each is also kept as NAME-gzipped.tmx, a gzip file under a map's name.
# Usage: tools/fetch_real_maps.sh DIR. Exits non-zero when the package cannot be had (offline).
set -euo pipefail
dir=$1
if [ -d "$dir/examples" ]; then
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kite-real-maps-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
timeout 120 apt-get download -q tiled >/dev/null 2>&1
dpkg-deb -x tiled_*.deb extracted
examples=extracted/usr/share/doc/tiled/examples
find "$examples" -name '*.gz' | while read -r packed; do
  gunzip -c "$packed" >"${packed%.gz}"
  case "$packed" in
    *.tmx.gz) cp "$packed" "${packed%.tmx.gz}-gzipped.tmx" ;;
  esac
  rm "$packed"
done
mkdir -p "$dir"
rm -rf "$dir/examples.partial"
mv "$examples" "$dir/examples.partial"
mv "$dir/examples.partial" "$dir/examples"
