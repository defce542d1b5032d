#!/usr/bin/env python3
"""What make web adds beside the page, made from the sources:
  - the app icons (icon-192.png, icon-512.png), drawn here so that no image file needs to be kept
    in the repository: a chip with eight pins a side on Kestrin's dark grey;
  - the examples gallery (examples.html): File > Examples' programs, each a link that opens it
    (?example=NAME), with its first comment lines, read from app/control/examples.h and
    docs/examples.
    web_assets.py FOLDER"""
import html
import re
import struct
import sys
import zlib

BACKGROUND = (45, 45, 45)
CHIP = (66, 150, 250)
PINS = (200, 200, 200)


def colour_at(x, y, size):
    """The colour of one pixel, in units of the icon's size so that every size looks the same."""
    u, v = x / size, y / size
    if 0.28 <= u <= 0.72 and 0.2 <= v <= 0.8:
        # The notch at the top of the package, as on a DIP chip.
        if (u - 0.5) ** 2 + (v - 0.2) ** 2 < 0.06 ** 2:
            return BACKGROUND
        return CHIP
    for side in ((0.18, 0.28), (0.72, 0.82)):
        if side[0] <= u <= side[1]:
            pin = (v - 0.22) / 0.0725
            if 0 <= pin < 8 and pin % 1 < 0.55:
                return PINS
    return BACKGROUND


def png(size):
    rows = b"".join(
        b"\0" + bytes(channel for x in range(size) for channel in colour_at(x, y, size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def description(source):
    """The example's opening comment lines, as one sentence or a few."""
    lines = []
    with open(source, encoding="utf-8") as file:
        for line in file:
            if not line.startswith(";"):
                break
            lines.append(line.lstrip("; ").rstrip())
    return " ".join(line for line in lines if line)


def gallery():
    with open("app/control/examples.h", encoding="utf-8") as file:
        examples = re.findall(r'\{"([^"]+)", "([a-z0-9_]+)\.asm"', file.read())
    items = "\n".join(
        f'<li><a href="./?example={name}">{html.escape(title)}</a> <code>{name}.asm</code>'
        f"<p>{html.escape(description(f'docs/examples/{name}.asm'))}</p></li>" for title, name in examples)
    return f"""<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="theme-color" content="#2d2d2d">
<link rel="manifest" href="manifest.webmanifest">
<link rel="icon" href="icon-192.png">
<title>Kestrin - example programs</title>
<style>
  body {{ margin: 0 auto; padding: 1em; max-width: 46em; background: #2d2d2d; color: #ddd; font: 16px sans-serif; }}
  a {{ color: #7fb8ff; font-weight: bold; }}
  li {{ margin-bottom: 0.8em; }} p {{ margin: 0.2em 0; color: #bbb; }} code {{ color: #999; }}
</style>
</head>
<body>
<h1>Kestrin: example programs</h1>
<p>Each opens in the simulator with the syntax, CPU rules and Lab bench it needs; File &gt; Examples
holds the same programs. <a href="./">Open Kestrin</a></p>
<ul>
{items}
</ul>
</body>
</html>
"""


for size in (192, 512):
    with open(f"{sys.argv[1]}/icon-{size}.png", "wb") as file:
        file.write(png(size))
with open(f"{sys.argv[1]}/examples.html", "w", encoding="utf-8") as file:
    file.write(gallery())
