#!/usr/bin/env python3
"""Draws the program icon (resource 1715): a box with a down arrow, at 16, 32
and 48 pixels, written as a Windows .ico with 32-bit images."""
import struct, sys

def pixel(size, x, y):
    # Coordinates in units of the 48-pixel design.
    u = 48.0 / size
    fx, fy = (x + 0.5) * u, (y + 0.5) * u
    # Box body: rounded rectangle in the lower part.
    def inside_box(px, py):
        return 6 <= px <= 42 and 22 <= py <= 44
    def inside_arrow(px, py):
        shaft = 20 <= px <= 28 and 3 <= py <= 22
        head = 14 <= py <= 30 and abs(px - 24) <= (30 - py) * 0.75
        return shaft or head
    if inside_arrow(fx, fy):
        return (40, 170, 60, 255)      # green arrow
    if inside_box(fx, fy):
        edge = fx < 8 or fx > 40 or fy < 24 or fy > 42
        return (20, 70, 150, 255) if edge else (50, 120, 210, 255)
    return (0, 0, 0, 0)

def image(size):
    rows = []
    for y in reversed(range(size)):          # bottom-up
        row = b''.join(struct.pack('BBBB', b, g, r, a)
                       for (r, g, b, a) in (pixel(size, x, y) for x in range(size)))
        rows.append(row)
    xor = b''.join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = b'\0' * (mask_row * size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask

sizes = [16, 32, 48]
images = [image(s) for s in sizes]
out = struct.pack('<HHH', 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for s, data in zip(sizes, images):
    out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b''.join(images)
open(sys.argv[1], 'wb').write(out)
