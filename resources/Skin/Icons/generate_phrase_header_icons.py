#!/usr/bin/env python3
"""Writes the phrase editor header's small icons and the phrase grid's minus and plus button
icons (24-bit ".bmp" files of this folder).

White shapes on black, as every recolourable icon of the skin: white takes the view's first
colour and black its second (or the colour key). Running the script again writes the same
files byte for byte:

    python3 resources/Skin/Icons/generate_phrase_header_icons.py
"""

import os
import struct


def write_bmp(path, width, height, inside):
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


def plus(x, y):
    return x == 3 or y == 3


def minus(x, y):
    return y == 3


def grid_plus(x, y):
    # Two strokes 2 wide crossing in the middle of 8 x 8.
    return 3 <= x <= 4 or 3 <= y <= 4


def grid_minus(x, y):
    return 3 <= y <= 4


def play(x, y):
    # A right-pointing triangle, 5 wide and 9 high, in 11 x 9.
    return 3 <= x <= 7 and abs(y - 4) <= 7 - x


def off(x, y):
    # The triangle's outline, struck through from the top left to the bottom right.
    edge = 3 <= x <= 7 and (x == 3 or abs(y - 4) == 7 - x)
    return edge or (x == y + 1 and 1 <= x <= 9)


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(folder, 'PlusSmall.bmp'), 7, 7, plus)
    write_bmp(os.path.join(folder, 'MinusSmall.bmp'), 7, 7, minus)
    write_bmp(os.path.join(folder, 'Transport_NoteColumnPlay.bmp'), 11, 9, play)
    write_bmp(os.path.join(folder, 'Transport_NoteColumnOff.bmp'), 11, 9, off)
    write_bmp(os.path.join(folder, 'Plus.bmp'), 8, 8, grid_plus)
    write_bmp(os.path.join(folder, 'Minus.bmp'), 8, 8, grid_minus)


if __name__ == '__main__':
    main()
