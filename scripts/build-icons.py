#!/usr/bin/env python3
"""Rasterises the icon artwork in packaging/icons/ into the page and window icons.

Usage: build-icons.py OUTDIR

Every output is a pure function of the SVG sources and the installed renderer and
fonts, so repeated runs give the same bytes; a file whose bytes would not change is
left untouched, which keeps its timestamp and spares dependent build steps.
"""

import os
import shutil
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(ROOT, "packaging", "icons")
FULL = os.path.join(SOURCES, "icon-full.svg")
COMPACT = os.path.join(SOURCES, "icon-compact.svg")
MASKABLE = os.path.join(SOURCES, "icon-maskable.svg")
# The page serves the full artwork's vector form itself; it must not drift from the
# source the large rasters are made from.
PAGE_SVG = os.path.join(ROOT, "app", "icons", "icon.svg")

# Small sizes use the compact artwork because the full one's labels and code turn to
# noise below 256 px.
WINDOW_ICONS = [
    ("window-16.png", COMPACT, 16),
    ("window-24.png", COMPACT, 24),
    ("window-32.png", COMPACT, 32),
    ("window-48.png", COMPACT, 48),
    ("window-64.png", COMPACT, 64),
    ("window-128.png", COMPACT, 128),
    ("window-256.png", FULL, 256),
]
PAGE_ICONS = [
    ("icon-16.png", COMPACT, 16),
    ("icon-32.png", COMPACT, 32),
    ("icon-192.png", COMPACT, 192),
    ("icon-512.png", FULL, 512),
    ("icon-maskable-512.png", MASKABLE, 512),
]
APPLE_TOUCH = ("apple-touch-icon.png", COMPACT, 180)
# The favicon's images are the window icon's own, byte for byte.
FAVICON = ("favicon.ico", ["window-16.png", "window-32.png", "window-48.png"])

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}  # samples per pixel of the colour types the renderer writes
# How far a filtered byte is from zero, read as a signed difference.
DISTANCE = [value if value < 128 else 256 - value for value in range(256)]


def fail(message):
    print(f"build-icons: {message}", file=sys.stderr)
    sys.exit(1)


def render(svg, size):
    try:
        result = subprocess.run(
            ["rsvg-convert", "--format=png", f"--width={size}", f"--height={size}", svg],
            check=True,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
    except subprocess.CalledProcessError as error:
        fail(f"rsvg-convert failed on {svg} at {size} px: {error.stderr.decode(errors='replace').strip()}")
    png = result.stdout
    width, height, depth, colour = read_header(png)
    if (width, height) != (size, size) or depth != 8 or colour not in CHANNELS:
        fail(f"rsvg-convert gave {width}x{height}, depth {depth}, colour type {colour} for {svg}; "
             f"expected {size}x{size} 8-bit RGB or RGBA")
    return with_alpha(png)


def chunks(png):
    if not png.startswith(PNG_SIGNATURE):
        fail("renderer output is not a PNG")
    at = len(PNG_SIGNATURE)
    while at < len(png):
        (length,) = struct.unpack(">I", png[at:at + 4])
        kind = png[at + 4:at + 8]
        yield kind, png[at + 8:at + 8 + length]
        at += 12 + length


def read_header(png):
    kind, data = next(chunks(png))
    if kind != b"IHDR":
        fail("renderer output has no PNG header")
    width, height, depth, colour, _compression, _filter, interlace = struct.unpack(">IIBBBBB", data)
    if interlace:
        fail("renderer output is interlaced")
    return width, height, depth, colour


def paeth(left, up, upper_left):
    estimate = left + up - upper_left
    to_left, to_up, to_upper_left = abs(estimate - left), abs(estimate - up), abs(estimate - upper_left)
    if to_left <= to_up and to_left <= to_upper_left:
        return left
    return up if to_up <= to_upper_left else upper_left


def decode(png):
    """Returns the size, samples per pixel and rows of an 8-bit RGB or RGBA PNG."""
    width, height, _depth, colour = read_header(png)
    step = CHANNELS[colour]
    raw = zlib.decompress(b"".join(data for kind, data in chunks(png) if kind == b"IDAT"))
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 2:
            row = bytearray((value + up) & 0xFF for value, up in zip(row, previous))
        elif kind in (1, 3, 4):
            for i in range(stride):
                left = row[i - step] if i >= step else 0
                if kind == 1:
                    row[i] = (row[i] + left) & 0xFF
                elif kind == 3:
                    row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
                else:
                    upper_left = previous[i - step] if i >= step else 0
                    row[i] = (row[i] + paeth(left, previous[i], upper_left)) & 0xFF
        elif kind != 0:
            fail(f"unknown PNG filter {kind}")
        rows.append(row)
        previous = row
    return width, height, step, rows


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def encode(width, height, step, rows):
    """An 8-bit RGB (3 samples) or RGBA (4) PNG with no ancillary chunks; each row
    takes the filter that leaves the smallest sum of absolute differences, the
    usual size heuristic."""
    out, previous = bytearray(), bytes(width * step)
    for row in rows:
        row = bytes(row)
        left = bytes(step) + row[:-step]
        upper_left = bytes(step) + previous[:-step]
        candidates = [
            row,
            bytes((a - b) & 0xFF for a, b in zip(row, left)),
            bytes((a - b) & 0xFF for a, b in zip(row, previous)),
            bytes((a - ((b + c) >> 1)) & 0xFF for a, b, c in zip(row, left, previous)),
            bytes((a - paeth(b, c, d)) & 0xFF for a, b, c, d in zip(row, left, previous, upper_left)),
        ]
        costs = [sum(map(DISTANCE.__getitem__, candidate)) for candidate in candidates]
        kind = costs.index(min(costs))
        out.append(kind)
        out += candidates[kind]
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, {3: 2, 4: 6}[step], 0, 0, 0)
    return (PNG_SIGNATURE + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(out), 9)) + png_chunk(b"IEND", b""))


def on_white(png):
    """Composes an RGBA PNG over white and drops the alpha channel."""
    width, height, _step, rows = decode(png)
    rgb_rows = []
    for row in rows:
        rgb = bytearray(width * 3)
        for x in range(width):
            red, green, blue, alpha = row[x * 4:x * 4 + 4]
            white = 255 * (255 - alpha)
            rgb[x * 3] = (red * alpha + white + 127) // 255
            rgb[x * 3 + 1] = (green * alpha + white + 127) // 255
            rgb[x * 3 + 2] = (blue * alpha + white + 127) // 255
        rgb_rows.append(rgb)
    return encode(width, height, 3, rgb_rows)


def with_alpha(png):
    """The renderer writes an opaque picture as RGB; the icon set is RGBA throughout."""
    width, height, step, rows = decode(png)
    if step == 4:
        return png
    rgba_rows = []
    for row in rows:
        rgba = bytearray(width * 4)
        rgba[0::4], rgba[1::4], rgba[2::4] = row[0::3], row[1::3], row[2::3]
        rgba[3::4] = b"\xff" * width
        rgba_rows.append(rgba)
    return encode(width, height, 4, rgba_rows)


def ico(pngs):
    """An ICO container whose images are stored as PNG data, 32 bits per pixel."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, images = b"", b""
    for png in pngs:
        width, height, _depth, _colour = read_header(png)
        # A size byte of 0 stands for 256.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset)
        images += png
        offset += len(png)
    return header + entries + images


def write_if_changed(path, data):
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except FileNotFoundError:
        pass
    temporary = path + ".tmp"
    with open(temporary, "wb") as output:
        output.write(data)
    os.replace(temporary, path)


def main(argv):
    if len(argv) != 2:
        print("usage: build-icons.py OUTDIR", file=sys.stderr)
        return 2
    outdir = argv[1]
    if shutil.which("rsvg-convert") is None:
        fail("rsvg-convert is not installed (Debian package librsvg2-bin; scripts/bootstrap installs it)")
    for source in (FULL, COMPACT, MASKABLE, PAGE_SVG):
        if not os.path.isfile(source):
            fail(f"missing icon source {source}")
    with open(FULL, "rb") as full, open(PAGE_SVG, "rb") as page:
        if full.read() != page.read():
            fail(f"{PAGE_SVG} differs from {FULL}; copy the source over it")
    os.makedirs(outdir, exist_ok=True)

    # One rendering per artwork and size, so the small page icons and the favicon
    # carry exactly the window icon's bytes.
    renders = {}
    made = {}
    for name, svg, size in WINDOW_ICONS + PAGE_ICONS + [APPLE_TOUCH]:
        if (svg, size) not in renders:
            renders[svg, size] = render(svg, size)
        made[name] = renders[svg, size]
    name = APPLE_TOUCH[0]
    made[name] = on_white(made[name])
    name, parts = FAVICON
    made[name] = ico([made[part] for part in parts])

    for name, data in made.items():
        write_if_changed(os.path.join(outdir, name), data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
