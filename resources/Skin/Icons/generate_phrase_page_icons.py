#!/usr/bin/env python3
"""Writes the phrase page's transport icons (24-bit ".bmp" files of this folder): play, stop and
playback sync.

White shapes on black, as every recolourable icon of the skin. Running the script again writes
the same files byte for byte:

    python3 resources/Skin/Icons/generate_phrase_page_icons.py
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate_phrase_header_icons import write_bmp  # noqa: E402


def write_rows(path, rows):
    write_bmp(path, len(rows[0]), len(rows), lambda x, y: rows[y][x] == '#')


def play():
    # A right-pointing triangle, 6 wide and 11 high, in 7 x 11.
    return [('#' * (min(y, 10 - y) + 1)).ljust(7, '.') for y in range(11)]


def stop():
    return ['#' * 9] * 9


def sync():
    # A ring, open at the top right, whose end carries an arrowhead: 11 x 11.
    rows = []
    for y in range(11):
        row = []
        for x in range(11):
            distance = math.hypot(x - 5, y - 5)
            row.append('#' if 3.6 <= distance <= 5.0 and not (x >= 6 and y <= 2) else '.')
        rows.append(row)
    for x, y in [(6, 0), (7, 0), (8, 0), (9, 0), (7, 1), (8, 1), (9, 1), (8, 2), (9, 2), (9, 3)]:
        rows[y][x] = '#'
    return [''.join(row) for row in rows]


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    write_rows(os.path.join(folder, 'Transport_Play.bmp'), play())
    write_rows(os.path.join(folder, 'Transport_Stop.bmp'), stop())
    write_rows(os.path.join(folder, 'Transport_PlaybackSync.bmp'), sync())


if __name__ == '__main__':
    main()
