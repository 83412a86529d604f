#!/usr/bin/env bash
# Writes the image test files to tests/fixtures/images/.
#
# PNG, JPEG, TIFF and the plain TGA files come from ImageMagick (package imagemagick), fed with raw
# pixels written here so every value is known. Files ImageMagick cannot make (TGAs with an image ID
# and a top-left origin, run packets, the PVR, PKM, DDS and KTX containers and the NSWF/gzip/KTZ
# wrappers) come from tools/make_image_fixtures.py, which this script runs last.
#
# Run from anywhere: tools/make_image_fixtures.sh
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../tests/fixtures/images"
mkdir -p "$out"
# Prefer the real binary to any wrapper of the same name earlier on the PATH.
if [ -x /usr/bin/convert ]; then
  convert=/usr/bin/convert
else
  convert=convert
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 4 x 1 RGBA: half-transparent orange, blue, fully transparent, dark blue-grey.
printf '\xff\x80\x00\x80\x00\x00\xff\xff\x00\xff\x00\x00\x10\x20\x30\xff' >"$work/row.rgba"
# 2 x 2 RGB.
printf '\x0a\x14\x1e\xc8\x64\x32\x01\x02\x03\x04\x05\x06' >"$work/square.rgb"
# 2 x 1 grey with alpha, as RGBA: grey 100 at alpha 200, grey 50 opaque.
printf '\x64\x64\x64\xc8\x32\x32\x32\xff' >"$work/grey-alpha.rgba"
# 8 x 1 grey, black and white only.
printf '\x00\xff\x00\xff\xff\x00\x00\xff' >"$work/bilevel.gray"
# 8 x 8 opaque RGBA gradient: (32x, 32y, 16(x + y), 255).
python3 - "$work/gradient.rgba" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(bytes(v for y in range(8) for x in range(8) for v in (32 * x, 32 * y, 16 * (x + y), 255)))
PY

# png OUTPUT ARGS...: no metadata, so the files stay the same from run to run.
png() {
  local output="$1"
  shift
  "$convert" "$@" -strip -define png:exclude-chunks=date,time "$output"
}

png "$out/palette-trns.png" -size 4x1 -depth 8 "rgba:$work/row.rgba" -type PaletteAlpha
png "$out/grey-alpha.png" -size 2x1 -depth 8 "rgba:$work/grey-alpha.rgba" -define png:color-type=4 -define png:bit-depth=8
png "$out/rgb16.png" -size 2x2 -depth 8 "rgb:$work/square.rgb" -depth 16 -define png:color-type=2 -define png:bit-depth=16
png "$out/grey1.png" -size 8x1 -depth 8 "gray:$work/bilevel.gray" -define png:color-type=0 -define png:bit-depth=1
png "$out/gradient.png" -size 8x8 -depth 8 "rgba:$work/gradient.rgba" -define png:color-type=6
png "$out/gradient-interlaced.png" -size 8x8 -depth 8 "rgba:$work/gradient.rgba" -define png:color-type=6 -interlace PNG

"$convert" -size 16x16 xc:"rgb(200,100,50)" -strip -quality 95 -sampling-factor 1x1 "$out/flat.jpg"
"$convert" -size 16x16 xc:"gray(128)" -strip -colorspace Gray -quality 95 "$out/grey.jpg"

"$convert" -size 4x1 -depth 8 "rgba:$work/row.rgba" -strip -compress none "$out/row.tif"

"$convert" -size 2x2 -depth 8 "rgb:$work/square.rgb" -strip -compress none "$out/type2-24.tga"
"$convert" -size 4x1 -depth 8 "rgba:$work/row.rgba" -strip -compress none "$out/type2-32.tga"
"$convert" -size 2x2 -depth 8 "rgb:$work/square.rgb" -strip -compress RLE "$out/type10-24.tga"
"$convert" -size 2x2 -depth 8 "rgb:$work/square.rgb" -strip -colorspace Gray -compress none "$out/type3-8.tga"

python3 "$here/make_image_fixtures.py" "$out"

