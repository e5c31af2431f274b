#!/usr/bin/env bash
# Renders the icon's committed forms from its SVG source, data/icons/tivalde-cleanup.svg:
#   data/icons/hicolor/<N>x<N>/apps/tivalde-cleanup.png   the hicolor theme sizes (Linux)
#   platform/win32/tivalde-cleanup.ico                     the .exe's icon resource (Explorer)
# Run it after changing the SVG and commit what it writes. With a folder as argument it writes
# there instead (same layout below that folder), which the package tests use to check that the
# committed files are what the source gives.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-.}
svg=data/icons/tivalde-cleanup.svg
sizes=(16 22 24 32 48 64 128 256)
# The .ico: the classic sizes as bitmaps, 256 as a PNG entry, as Windows' own icons are made.
ico_bitmaps=(16 24 32 48 64)

for n in "${sizes[@]}"; do
  mkdir -p "$out/data/icons/hicolor/${n}x${n}/apps"
  rsvg-convert --width "$n" --height "$n" --keep-aspect-ratio "$svg" \
    --output "$out/data/icons/hicolor/${n}x${n}/apps/tivalde-cleanup.png"
done

ico_inputs=()
for n in "${ico_bitmaps[@]}"; do
  ico_inputs+=("$out/data/icons/hicolor/${n}x${n}/apps/tivalde-cleanup.png")
done
mkdir -p "$out/platform/win32"
icotool --create --output "$out/platform/win32/tivalde-cleanup.ico" "${ico_inputs[@]}" \
  --raw "$out/data/icons/hicolor/256x256/apps/tivalde-cleanup.png"
