#!/usr/bin/env python3
"""Writes the device graphs' options button icon (Options.bmp of this folder, 18 x 18).

Three short slider bars with their knobs at different places, white on black as every
recolourable icon of the skin. Running the script again writes the same file byte for byte:

    python3 resources/Skin/Icons/generate_graph_option_icon.py
"""

import os

# The skin's icon writer (white inside, black elsewhere).
from generate_phrase_header_icons import write_bmp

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


if __name__ == '__main__':
    write_bmp(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'Options.bmp'), SIZE, SIZE, inside)
