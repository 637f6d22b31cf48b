#!/usr/bin/env python3
"""Writes the skin's 35 mouse cursors (the ".cur" files of this folder).

Each cursor is one 32 x 32 image at 32 bits (BGRA with alpha, the AND mask set where a pixel is
transparent): white shapes with a black outline, drawn from the few primitives below on the
pixel centres. Running the script again writes the same files byte for byte:

    python3 resources/Skin/Cursors/generate_cursors.py
"""

import math
import os
import struct

SIDE = 32


def segment(x0, y0, x1, y1, radius):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        length = dx * dx + dy * dy
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= radius * radius
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def rectangle(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def disc(cx, cy, radius):
    return ring(cx, cy, radius, 0)


def arrow_head(tipx, tipy, dx, dy, size):
    # A triangle pointing along (dx, dy) with its tip at the point.
    nx, ny = -dy, dx
    bx, by = tipx - dx * size, tipy - dy * size
    return polygon([(tipx, tipy), (bx + nx * size, by + ny * size), (bx - nx * size, by - ny * size)])


def double_arrow(x0, y0, x1, y1):
    length = math.hypot(x1 - x0, y1 - y0)
    dx, dy = (x1 - x0) / length, (y1 - y0) / length
    return [segment(x0 + dx * 4, y0 + dy * 4, x1 - dx * 4, y1 - dy * 4, 1.0),
            arrow_head(x1, y1, dx, dy, 5), arrow_head(x0, y0, -dx, -dy, 5)]


def single_arrow(x0, y0, x1, y1):
    length = math.hypot(x1 - x0, y1 - y0)
    dx, dy = (x1 - x0) / length, (y1 - y0) / length
    return [segment(x0, y0, x1 - dx * 4, y1 - dy * 4, 1.0), arrow_head(x1, y1, dx, dy, 5)]


POINTER = [polygon([(1, 1), (1, 18), (5, 14), (8, 21), (11, 20), (8, 13), (13.5, 13)])]
BADGE_BOX = [rectangle(16, 18, 27, 28)]


def badge(*parts):
    return POINTER + BADGE_BOX + list(parts)


def magnifier():
    return [ring(12, 12, 8, 5.5), segment(18, 18, 26, 26, 2.0)]


def bracket(side):
    # A bar at one side and an arrow pointing away from the middle towards it.
    if side == "left":
        return [rectangle(6, 6, 8, 26)] + single_arrow(24, 16, 11, 16)
    if side == "right":
        return [rectangle(24, 6, 26, 26)] + single_arrow(8, 16, 21, 16)
    if side == "top":
        return [rectangle(6, 6, 26, 8)] + single_arrow(16, 24, 16, 11)
    return [rectangle(6, 24, 26, 26)] + single_arrow(16, 8, 16, 21)


# file name, hotspot, the filled parts, the parts drawn black on top
CURSORS = [
    ("Default.cur", (0, 0), POINTER, []),
    ("Drag.cur", (0, 0), badge(), []),
    ("CanDrag.cur", (0, 0), POINTER + double_arrow(16, 22, 28, 22) + double_arrow(22, 16, 22, 28), []),
    ("CanDrop.cur", (0, 0), badge(), [segment(21.5, 20, 21.5, 26, 0.6)]),
    ("CanCopy.cur", (0, 0), badge(), [segment(19, 23, 24, 23, 0.6), segment(21.5, 20.5, 21.5, 25.5, 0.6)]),
    ("CanCreateAlias.cur", (0, 0), badge(), [segment(19, 26, 25, 20, 0.6), segment(22, 20, 25, 20, 0.6),
                                              segment(25, 20, 25, 23, 0.6)]),
    ("CanClone.cur", (0, 0), POINTER + [rectangle(14, 16, 23, 24), rectangle(18, 20, 28, 29)], []),
    ("CannotDrop.cur", (15, 15), [ring(15.5, 15.5, 11, 7.5), segment(9, 22, 22, 9, 2.0)], []),
    ("Busy.cur", (15, 15), [polygon([(7, 3), (24, 3), (24, 6), (17, 15.5), (24, 25), (24, 28), (7, 28),
                                     (7, 25), (14, 15.5), (7, 6)])],
     [polygon([(10, 24), (21, 24), (15.5, 18)])]),
    ("Empty.cur", (0, 0), [], []),
    ("EditText.cur", (15, 15), [rectangle(14.5, 6, 16.5, 25), rectangle(11, 5, 20, 6.5), rectangle(11, 24.5, 20, 26)],
     []),
    ("ValueChooser.cur", (15, 15), double_arrow(15.5, 3, 15.5, 28) + [rectangle(9, 14.5, 22, 16.5)], []),
    ("Pencil.cur", (2, 29), [polygon([(2, 29), (4, 22), (22, 4), (27, 9), (9, 27)])],
     [segment(5, 24, 7, 26, 0.8)]),
    ("PlaceMarker.cur", (15, 28), [polygon([(8, 4), (23, 4), (23, 14), (15.5, 21), (8, 14)]),
                                   rectangle(14.5, 18, 16.5, 28)], []),
    ("Crosshair.cur", (15, 15), [rectangle(14.5, 3, 16.5, 13), rectangle(14.5, 18, 16.5, 28),
                                 rectangle(3, 14.5, 13, 16.5), rectangle(18, 14.5, 28, 16.5)], []),
    ("Move.cur", (15, 15), double_arrow(15.5, 2, 15.5, 29) + double_arrow(2, 15.5, 29, 15.5), []),
    ("Erase.cur", (6, 26), [polygon([(3, 22), (17, 8), (27, 18), (13, 32 - 0.5)])],
     [segment(8, 17, 18, 27, 0.7)]),
    ("Play.cur", (6, 4), [polygon([(6, 4), (26, 15.5), (6, 27)])], []),
    ("ResizeVertical.cur", (15, 15), double_arrow(15.5, 2, 15.5, 29) + [rectangle(6, 14.5, 25, 16.5)], []),
    ("ResizeHorizontal.cur", (15, 15), double_arrow(2, 15.5, 29, 15.5) + [rectangle(14.5, 6, 16.5, 25)], []),
    ("ResizeEdgeVertical.cur", (15, 15), double_arrow(15.5, 3, 15.5, 28), []),
    ("ResizeEdgeHorizontal.cur", (15, 15), double_arrow(3, 15.5, 28, 15.5), []),
    ("ResizeEdgeDiagonalLeft.cur", (15, 15), double_arrow(5, 5, 26, 26), []),
    ("ResizeEdgeDiagonalRight.cur", (15, 15), double_arrow(26, 5, 5, 26), []),
    ("ZoomVertical.cur", (12, 12), magnifier() + double_arrow(27, 2, 27, 14), []),
    ("ZoomHorizontal.cur", (12, 12), magnifier() + double_arrow(18, 3, 30, 3), []),
    ("Zoom.cur", (12, 12), magnifier(), []),
    ("ExtendLeft.cur", (7, 16), bracket("left"), []),
    ("ExtendRight.cur", (25, 16), bracket("right"), []),
    ("ExtendTop.cur", (16, 7), bracket("top"), []),
    ("ExtendBottom.cur", (16, 25), bracket("bottom"), []),
    ("ExtendLeftAlias.cur", (7, 16), bracket("left") + [disc(26, 26, 3)], []),
    ("ExtendRightAlias.cur", (25, 16), bracket("right") + [disc(5, 26, 3)], []),
    ("ExtendTopAlias.cur", (16, 7), bracket("top") + [disc(26, 26, 3)], []),
    ("ExtendBottomAlias.cur", (16, 25), bracket("bottom") + [disc(26, 5, 3)], []),
]


def render(parts, marks):
    filled = [[any(part(x + 0.5, y + 0.5) for part in parts) for x in range(SIDE)] for y in range(SIDE)]
    marked = [[any(mark(x + 0.5, y + 0.5) for mark in marks) for x in range(SIDE)] for y in range(SIDE)]
    pixels = []
    for y in range(SIDE):
        row = []
        for x in range(SIDE):
            if filled[y][x]:
                row.append(0xFF000000 if marked[y][x] else 0xFFFFFFFF)
            elif any(0 <= x + dx < SIDE and 0 <= y + dy < SIDE and filled[y + dy][x + dx]
                     for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                row.append(0xFF000000)  # the outline
            else:
                row.append(0)
        pixels.append(row)
    return pixels


def cursor_file(hotspot, pixels):
    colour = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # rows are stored from the bottom up
        bits = 0
        for x, argb in enumerate(row):
            colour += struct.pack("<I", argb)  # B, G, R, A in the file
            if argb >> 24 == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIDE, SIDE, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, hotspot, parts, marks in CURSORS:
        with open(os.path.join(folder, name), "wb") as output:
            output.write(cursor_file(hotspot, render(parts, marks)))


if __name__ == "__main__":
    main()
