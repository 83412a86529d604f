#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Does nothing when they are all present; fails loudly when one cannot be had.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git clang-format clang-tidy
  libluajit-5.1-dev libtolua++5.1-dev python3-clang-14
  lua-socket lua-socket-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  libwebsockets-dev
  libpng-dev libjpeg-dev libtiff-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  # a colour-emoji font: bitmap strikes only, which the FreeType font refuses with a message
  fonts-noto-color-emoji
  zlib1g-dev libminizip-dev
  libtinyxml2-dev rapidjson-dev libflatbuffers-dev flatbuffers-compiler
  # the test fixtures' writer builds node-tree buffers with flatc's Python output
  python3-flatbuffers
  libxxhash-dev uthash-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libx11-dev libxext-dev
  libopenal-dev libasound2-dev libsndfile1-dev libmpg123-dev libvorbis-dev
  # video decoding, and AAC sound that libsndfile cannot read; ffmpeg makes their test files
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev ffmpeg
  libcgal-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb xauth imagemagick zip
  # the demo backend makes its TLS certificates with the openssl command
  openssl
  # a widely used WebSocket server library, a peer of the WebSocket client's tests
  python3-websockets
  # libFuzzer targets and the sanitizers they run under (scripts/fuzz.sh)
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "deps: not root and no sudo; install these packages: ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  echo "deps: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi

# Verify: a package that apt silently skipped must still fail the run.
for p in "${missing[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "deps: package $p is still missing after install" >&2
    exit 1
  fi
done
