#!/usr/bin/env python3
"""Writes the device views' small icons (24-bit ".bmp" files of this folder): the frame's
delete, minimise and maximise buttons, the compare-preset buttons, the device list's star and
the modulation devices' switches and shape choices.

White shapes on black, as every recolourable icon of the skin. Running the script again writes
the same files byte for byte:

    python3 resources/Skin/Icons/generate_device_icons.py
"""

import math
import os

from generate_phrase_header_icons import write_bmp


def cross(x, y):
    return x == y or x == 6 - y


def minimize(x, y):
    return y == 5 and 1 <= x <= 5


def maximize(x, y):
    return (x in (1, 5) and 1 <= y <= 5) or (y in (1, 2, 5) and 1 <= x <= 5)


# 5 x 7 letters on a 9 x 9 field, filled or as a dotted (inactive) outline.
LETTERS = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
}


def letter(name, dotted):
    rows = LETTERS[name]

    def inside(x, y):
        lx, ly = x - 2, y - 1
        if not (0 <= lx < 5 and 0 <= ly < 7) or rows[ly][lx] != '1':
            return False
        return not dotted or (lx + ly) % 2 == 0
    return inside


def star(x, y):
    return abs(x - 4) + abs(y - 4) <= 4 and (abs(x - 4) <= 1 or abs(y - 4) <= 1 or abs(x - 4) + abs(y - 4) <= 2)


def bipolar(x, y):
    # Plus over minus.
    return (x == 2 and 0 <= y <= 4) or (y == 2 and 0 <= x <= 4) or (y == 7 and 4 <= x <= 8)


def sync(x, y):
    # A note: head bottom left, stem and flag.
    return (x <= 3 and 6 <= y <= 8 and (x, y) != (0, 8)) or (x == 3 and y <= 7) or (y == 0 and 3 <= x <= 6) or (x == 6 and y <= 2)


def curve(function):
    # The function's graph over 0..8, its value 0..1 going upwards.
    def inside(x, y):
        value = function(x / 8.0)
        return abs((8 - y) - value * 8) <= 0.75
    return inside


def pulse(x, y):
    return (y == 1 and x <= 4) or (y == 7 and x >= 4) or (x == 4 and 1 <= y <= 7)


def random_steps(x, y):
    heights = [3, 6, 1, 7, 4, 2, 8, 5, 0]
    return 8 - y == heights[x]


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    icons = {
        'ExitSmall.bmp': (7, 7, cross),
        'MinimizeSmall.bmp': (7, 7, minimize),
        'MaximizeSmall.bmp': (7, 7, maximize),
        'PresetA.bmp': (9, 9, letter('A', False)),
        'PresetB.bmp': (9, 9, letter('B', False)),
        'InactivePresetA.bmp': (9, 9, letter('A', True)),
        'InactivePresetB.bmp': (9, 9, letter('B', True)),
        'Node_Star.bmp': (9, 9, star),
        'Modulation_Bipolar.bmp': (9, 9, bipolar),
        'Modulation_Sync.bmp': (9, 9, sync),
        'LFO_Sin.bmp': (9, 9, curve(lambda t: 0.5 + 0.5 * math.sin(2 * math.pi * t))),
        'LFO_Saw.bmp': (9, 9, curve(lambda t: t)),
        'LFO_Pulse.bmp': (9, 9, pulse),
        'LFO_Rand.bmp': (9, 9, random_steps),
        'Vel_LogFast.bmp': (9, 9, curve(lambda t: t ** 0.25)),
        'Vel_LogSlow.bmp': (9, 9, curve(lambda t: t ** 0.5)),
        'Vel_Linear.bmp': (9, 9, curve(lambda t: t)),
        'Vel_ExpSlow.bmp': (9, 9, curve(lambda t: t ** 2)),
        'Vel_ExpFast.bmp': (9, 9, curve(lambda t: t ** 4)),
    }
    for name, (width, height, inside) in icons.items():
        write_bmp(os.path.join(folder, name), width, height, inside)


if __name__ == '__main__':
    main()
