#!/usr/bin/env python3
"""Writes the sample editor's tool strip and control bar icons, the automation state
indicator's icons and the few keyzone and sample page switches the skin lacks (24-bit ".bmp"
files of this folder).

White shapes on black, as every recolourable icon of the skin. Most are 12 x 12 pictures of a
waveform with a mark of what the tool does to it. Running the script again writes the same
files byte for byte:

    python3 resources/Skin/Icons/generate_sample_editor_icons.py
"""

import math
import os

from generate_phrase_header_icons import write_bmp

SIZE = 12


def wave(amplitude, x):
    # A sine of one and a half periods across the picture, 1 = the full height.
    return 5.5 - amplitude(x) * 4.5 * math.sin(3 * math.pi * x / (SIZE - 1))


def on_wave(amplitude):
    # Each column spans the curve between its two edges, so steep parts stay connected.
    def inside(x, y):
        left = wave(amplitude, max(0.0, x - 0.5))
        right = wave(amplitude, min(SIZE - 1.0, x + 0.5))
        return min(left, right) - 0.5 <= y <= max(left, right) + 0.5
    return inside


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def box(left, top, right, bottom):
    return lambda x, y: left <= x <= right and top <= y <= bottom


def frame(left, top, right, bottom):
    return lambda x, y: (x in (left, right) and top <= y <= bottom) or (y in (top, bottom) and left <= x <= right)


def line(x0, y0, x1, y1):
    def inside(x, y):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        return any(round(x0 + (x1 - x0) * i / steps) == x and round(y0 + (y1 - y0) * i / steps) == y
                   for i in range(steps + 1))
    return inside


def triangle_right(left, top, height):
    # A play arrow pointing right.
    return lambda x, y: top <= y < top + height and x - left <= min(y - top, top + height - 1 - y) and x >= left


def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


GLYPHS = {
    'F': ["111", "100", "110", "100", "100"],
    'X': ["101", "101", "010", "101", "101"],
    'T': ["111", "010", "010", "010", "010"],
    'S': ["111", "100", "111", "001", "111"],
    'A': ["010", "101", "111", "101", "101"],
    'M': ["10001", "11011", "10101", "10001", "10001"],
}


def letters(text, left, top, glyphs=GLYPHS):
    # Five-row capitals, one column apart.
    def inside(x, y):
        column = left
        for char in text:
            rows = glyphs[char]
            width = len(rows[0])
            if column <= x < column + width and top <= y < top + 5:
                if rows[y - top][x - column] == '1':
                    return True
            column += width + 1
        return False
    return inside


flat = lambda x: 1.0
fade_in = lambda x: x / (SIZE - 1)
fade_out = lambda x: 1 - x / (SIZE - 1)


def reverse_shape(x, y):
    return on_wave(fade_out)(x, y) or (y == 11 and x <= 6) or line(0, 11, 2, 9)(x, y)


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    icons = {
        # The tools strip.
        'Cut.bmp': union(disc(3, 9, 2), disc(8, 9, 2), line(3, 7, 8, 0), line(8, 7, 3, 0)),
        'Trim.bmp': union(frame(0, 1, 11, 10), box(3, 3, 8, 8)),
        'SampleEd_AdjustVolume.bmp': union(on_wave(lambda x: 0.6), line(9, 10, 11, 8), box(10, 0, 10, 10)),
        'SampleEd_Maximize.bmp': union(on_wave(flat), box(0, 0, 11, 0), box(0, 11, 11, 11)),
        'SampleEd_Mute.bmp': union(box(0, 5, 11, 6), line(2, 2, 9, 9), line(9, 2, 2, 9)),
        'SampleEd_Fadein.bmp': on_wave(fade_in),
        'SampleEd_Fadeout.bmp': on_wave(fade_out),
        'SampleEd_Reverse.bmp': reverse_shape,
        'SampleEd_DCAdjust.bmp': union(on_wave(lambda x: 0.5), box(0, 5, 11, 5)),
        'SampleEd_Invert.bmp': union(on_wave(flat), on_wave(lambda x: -1.0)),
        'SampleEd_SwapStereo.bmp': union(line(0, 2, 11, 9), line(0, 9, 11, 2), box(0, 0, 2, 0), box(9, 11, 11, 11)),
        'SampleEd_TrackFX.bmp': letters('TFX', 0, 3),
        'SampleEd_SampleFX.bmp': letters('SFX', 0, 3),
        'SampleEd_Smooth.bmp': lambda x, y: abs(y - (5.5 - 4 * math.sin(math.pi * x / 11))) <= 0.75,
        'SampleEd_XFade.bmp': union(line(0, 10, 11, 1), line(0, 1, 11, 10)),
        'SampleEd_LoopRelease.bmp': union(frame(1, 2, 8, 8), box(8, 5, 11, 5), line(9, 3, 11, 5), line(9, 7, 11, 5)),
        'SampleEd_PlaySelections.bmp': union(frame(0, 1, 11, 10), triangle_right(4, 3, 6)),
        'SampleEd_Playsample.bmp': triangle_right(3, 1, 10),
        'SampleEd_StopPlaying.bmp': box(2, 2, 9, 9),
        # The control bar.
        'SampleEd_Record.bmp': disc(5.5, 5.5, 4.5),
        'SampleEd_DrawTool.bmp': union(line(1, 10, 9, 2), line(2, 10, 10, 2), box(0, 11, 1, 11)),
        'SampleEd_SliceTool.bmp': union(on_wave(flat), box(4, 0, 4, 11), box(8, 0, 8, 11)),
        'SampleEd_DetectBeats.bmp': union(line(0, 11, 3, 1), line(3, 1, 5, 11), box(6, 0, 6, 11), line(7, 11, 10, 3)),
        'SampleEd_SingleSliceTrigger.bmp': union(box(2, 0, 2, 11), box(9, 0, 9, 11), triangle_right(4, 3, 6)),
        'SampleEd_Declick.bmp': union(on_wave(lambda x: 0.4), box(5, 0, 6, 2), box(5, 9, 6, 11)),
        # The automation state indicator: an envelope, pattern rows, both, and a macro knob.
        'Automation_Envelope.bmp': union(line(1, 10, 5, 2), line(5, 2, 10, 8), disc(5, 2, 1)),
        'Automation_Pattern.bmp': union(box(1, 2, 10, 3), box(1, 6, 6, 7), box(1, 10, 8, 11)),
        'Automation_EnvelopeAndPattern.bmp': union(line(0, 6, 3, 1), line(3, 1, 7, 5), box(1, 8, 10, 8),
                                                   box(1, 11, 7, 11)),
        'Automation_Macro.bmp': lambda x, y: (4 <= math.hypot(x - 5.5, y - 5.5) <= 5.5) or
        (abs(x - 5.5) <= 1 and y <= 5.5),
        # Switches of the sample and keyzone pages.
        'AntiAlias.bmp': letters('AA', 2, 3),
        'Sample_Autoselect.bmp': union(frame(0, 0, 11, 11), line(3, 3, 8, 8), line(3, 3, 3, 7), line(3, 3, 7, 3)),
        'KeyZones_KeyToPitch.bmp': union(box(0, 7, 11, 11), box(3, 7, 3, 9), box(7, 7, 7, 9), line(1, 5, 10, 0)),
        'KeyZones_VelToVol.bmp': union(line(0, 11, 11, 0), box(0, 11, 11, 11), box(11, 0, 11, 11)),
    }
    for name, inside in icons.items():
        write_bmp(os.path.join(folder, name), SIZE, SIZE, inside)


if __name__ == '__main__':
    main()
