#!/usr/bin/env bash
# Draws Kestrin's icon (an 8085 chip in a dark tile, an orange bird's wing over it) with
# ImageMagick: packaging/kestrin.png (256 px) and packaging/kestrin.ico (16 to 256 px). Run once
# when the icon changes; both files are committed.
set -euo pipefail
cd "$(dirname "$0")"
draw=(-fill '#2d2d2d' -draw 'roundrectangle 8,8 247,247 40,40')
draw+=(-fill '#c8c8c8')
for i in 0 1 2 3 4 5 6; do
  y=$((52 + i * 23))
  draw+=(-draw "rectangle 40,$y 70,$((y + 10))" -draw "rectangle 186,$y 216,$((y + 10))")
done
draw+=(-fill '#1a1a1a' -stroke '#c8c8c8' -strokewidth 4 -draw 'roundrectangle 66,40 190,216 10,10')
draw+=(-stroke none -fill '#c8c8c8' -draw 'circle 86,60 93,60')
# The wing: a kestrel's pointed wing in the window's orange highlight colour.
draw+=(-fill '#ff9f1a' -draw 'polygon 88,170 168,84 150,132 178,118 120,176')
convert -size 256x256 xc:none "${draw[@]}" kestrin.png
convert kestrin.png -define icon:auto-resize=256,64,48,32,16 kestrin.ico
