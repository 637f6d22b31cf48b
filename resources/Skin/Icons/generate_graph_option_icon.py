#!/usr/bin/env python3
"""Writes the device graphs' options button icon (Options.bmp of this folder, 18 x 18).

Three short slider bars with their knobs at different places, white on black as every
recolourable icon of the skin. Running the script again writes the same file byte for byte:

    python3 resources/Skin/Icons/generate_graph_option_icon.py
"""

import os
import struct

SIZE = 18
# (row of the bar, column of the knob's centre)
BARS = ((5, 6), (9, 11), (13, 8))


def inside(x, y):
    for row, knob in BARS:
        if y == row and 4 <= x <= 13:
            return True
        if abs(y - row) <= 1 and abs(x - knob) <= 1:
            return True
    return False


def write_bmp(path, width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            value = 255 if inside(x, y) else 0
            line += bytes((value, value, value))
        line += bytes(row - len(line))
        pixels += line
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as out:
        out.write(header + info + pixels)


if __name__ == '__main__':
    write_bmp(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'Options.bmp'), SIZE, SIZE)
