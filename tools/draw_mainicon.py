#!/usr/bin/python3
"""Draws resources/icons/MAINICON.png, the program's icon: a statement page
with ruled lines and a tick on a blue tile. Run from the repository root:
    /usr/bin/python3 tools/draw_mainicon.py
Only the standard library is used, so the output is the same everywhere."""

import struct
import sys
import zlib

SIZE = 48
SUB = 4  # samples per pixel side, for smooth edges


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def thick_line(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# Back to front: (shape, RGBA).
LAYERS = [
    (rounded_rect(1, 1, 47, 47, 8), (0x1E, 0x5A, 0xA8, 255)),
    (polygon([(11, 6), (31, 6), (38, 13), (38, 42), (11, 42)]), (255, 255, 255, 255)),
    (polygon([(31, 6), (38, 13), (31, 13)]), (0xB8, 0xC8, 0xDE, 255)),
    (union(*[rounded_rect(15, y, 34 if i % 2 else 30, y + 2, 1) for i, y in enumerate(range(17, 33, 5))]),
     (0x8A, 0x96, 0xA8, 255)),
    (union(thick_line(21, 36, 27, 42, 5), thick_line(27, 42, 42, 25, 5)), (0x2E, 0xA0, 0x44, 255)),
]


def over(dst, src, cover):
    a = src[3] / 255 * cover
    out_a = a + dst[3] / 255 * (1 - a)
    if out_a == 0:
        return (0, 0, 0, 0)
    rgb = [(src[i] * a + dst[i] * dst[3] / 255 * (1 - a)) / out_a for i in range(3)]
    return tuple(round(c) for c in rgb) + (round(out_a * 255),)


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter: none
        for px in range(SIZE):
            pixel = (0, 0, 0, 0)
            for shape, colour in LAYERS:
                hits = sum(shape(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                           for sx in range(SUB) for sy in range(SUB))
                if hits:
                    pixel = over(pixel, colour, hits / (SUB * SUB))
            row += bytes(pixel)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(pixels):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/icons/MAINICON.png"
    with open(out, "wb") as f:
        f.write(png(render()))
