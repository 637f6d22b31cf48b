#!/usr/bin/env python3
"""Writes the greyscale shading profiles of the "Default" texture set as 24-bit BMP files.

The skin tints them: body textures by their brightness around mid-grey, the blending profiles
show through the theme colour by the bevel amount. Run from anywhere; the files go beside this
script in Default/. The pictures are deterministic, so running it again changes nothing.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bmp(path, width, height, grey):
    row_bytes = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            value = max(0, min(255, int(round(grey(x, y)))))
            row += bytes((value, value, value))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def grain(seed, amount):
    # A small deterministic noise around mid-grey (a linear congruential sequence).
    state = [seed]

    def next_value():
        state[0] = (state[0] * 1103515245 + 12345) & 0x7FFFFFFF
        return (state[0] >> 16) / 32767.0

    table = [[128 + (next_value() - 0.5) * amount for _ in range(32)] for _ in range(32)]
    return lambda x, y: table[y % 32][x % 32]


def vertical_profile(top, bottom, edge):
    # Light at the top, darker towards the bottom, with a soft edge at both ends.
    def grey(_x, y, height=32):
        t = y / (height - 1)
        value = top + (bottom - top) * t
        if y == 0:
            value += edge
        if y == height - 1:
            value -= edge
        return value

    return grey


def round_profile(centre, rim):
    def grey(x, y, size=32):
        d = math.hypot(x - (size - 1) / 2, y - (size - 1) / 2 - 2) / (size / 2)
        return centre + (rim - centre) * min(1.0, d)

    return grey


def main():
    folder = os.path.join(HERE, "Default")
    os.makedirs(folder, exist_ok=True)
    write_bmp(os.path.join(folder, "BodyTexture.bmp"), 32, 32, grain(7, 10))
    write_bmp(os.path.join(folder, "InnerBodyTexture.bmp"), 32, 32, grain(11, 6))
    # Profiles stretched to the height and repeated along the width.
    for name, top, bottom, edge in (("PanelBlending.bmp", 170, 110, 30),
                                    ("ControlBarBlending.bmp", 160, 100, 20),
                                    ("HSliderBlending.bmp", 190, 90, 20),
                                    ("HScrollBarBlending.bmp", 180, 100, 20),
                                    ("ButtonBlending.bmp", 200, 100, 30),
                                    ("PressedButtonBlending.bmp", 100, 170, 10)):
        write_bmp(os.path.join(folder, name), 4, 32, vertical_profile(top, bottom, edge))
    # Profiles stretched to the width and repeated down the height.
    for name, left, right, edge in (("VSliderBlending.bmp", 190, 90, 20),
                                    ("VScrollBarBlending.bmp", 180, 100, 20)):
        profile = vertical_profile(left, right, edge)
        write_bmp(os.path.join(folder, name), 32, 4, lambda x, _y, p=profile: p(0, x))
    write_bmp(os.path.join(folder, "RoundButtonBlending.bmp"), 32, 32, round_profile(200, 100))
    write_bmp(os.path.join(folder, "PressedRoundButtonBlending.bmp"), 32, 32, round_profile(100, 170))


if __name__ == "__main__":
    main()
