#!/usr/bin/env python3
"""Writes the instrument preset bar's icons (comments, load, save, library), the mapping list's
delete icon and the phrase map bar's record, loop-block and MIDI icons (24-bit ".bmp" files of
this folder).

White shapes on black, as every recolourable icon of the skin. Running the script again writes
the same files byte for byte:

    python3 resources/Skin/Icons/generate_frame_icons.py
"""

import math
import os

from generate_phrase_header_icons import write_bmp
from generate_sample_editor_icons import box, disc, frame, line, union


def ring(cx, cy, inner, outer):
    return lambda x, y: inner <= math.hypot(x - cx, y - cy) <= outer


def info(x, y):
    # An "i" in a ring.
    return ring(5.5, 5.5, 4.6, 5.6)(x, y) or (x in (5, 6) and (y == 3 or 5 <= y <= 8))


def load(x, y):
    # An opened folder.
    return union(box(0, 2, 4, 3), frame(0, 3, 11, 10), line(2, 6, 11, 6))(x, y)


def save(x, y):
    # An arrow down into a tray.
    return union(box(5, 0, 6, 6), line(2, 4, 5, 7), line(9, 4, 6, 7), box(0, 9, 0, 11), box(11, 9, 11, 11),
                 box(0, 11, 11, 11))(x, y)


def library(x, y):
    # Three books on a shelf, the last one leaning.
    return union(frame(0, 2, 2, 10), frame(4, 0, 6, 10), line(8, 3, 11, 9), line(7, 4, 10, 10),
                 box(0, 11, 11, 11))(x, y)


def delete(x, y):
    return union(line(1, 1, 8, 8), line(1, 8, 8, 1), line(2, 1, 8, 7), line(1, 2, 7, 8))(x, y)


def loop_block(x, y):
    # A block of lines between two loop brackets.
    return union(box(0, 0, 0, 8), box(0, 0, 1, 0), box(0, 8, 1, 8), box(8, 0, 8, 8), box(7, 0, 8, 0),
                 box(7, 8, 8, 8), box(3, 2, 5, 2), box(3, 4, 5, 4), box(3, 6, 5, 6))(x, y)


def midi(x, y):
    # A five-pin socket.
    pins = [disc(2.5, 5.5, 0.6), disc(9.5, 5.5, 0.6), disc(3.5, 3, 0.6), disc(8.5, 3, 0.6), disc(6, 2, 0.6)]
    return ring(6, 5.5, 4.8, 5.8)(x, y) or any(pin(x, y) for pin in pins) or box(5, 10, 7, 11)(x, y)


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    icons = {
        'Info.bmp': (12, 12, info),
        'Load.bmp': (12, 12, load),
        'Save.bmp': (12, 12, save),
        'Library.bmp': (12, 12, library),
        'Delete.bmp': (10, 10, delete),
        'Transport_Record.bmp': (9, 9, disc(4, 4, 4)),
        'Transport_LoopBlock.bmp': (9, 9, loop_block),
        'Transport_Midi.bmp': (12, 12, midi),
    }
    for name, (width, height, inside) in icons.items():
        write_bmp(os.path.join(folder, name), width, height, inside)


if __name__ == '__main__':
    main()
