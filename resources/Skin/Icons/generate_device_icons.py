#!/usr/bin/env python3
"""Writes the device views' small icons (24-bit ".bmp" files of this folder): the frame's
delete, minimise and maximise buttons, the compare-preset buttons, the device list's star and
the modulation devices' switches and shape choices, the filter type pictures and the LofiMat
"Smooth" switch.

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


# Filter magnitudes over frequency, 0..1 upwards.
def low_pass(t):
    return 0.8 if t < 0.5 else max(0.0, 0.8 - (t - 0.5) * 2.4)


def high_pass(t):
    return low_pass(1.0 - t)


def band_peak(t):
    return 0.2 + 0.7 * math.exp(-((t - 0.5) * 5) ** 2)


def band_pass(t):
    return 0.1 + 0.7 * math.exp(-((t - 0.5) * 3) ** 2)


def band_reject(t):
    return 0.8 - 0.7 * math.exp(-((t - 0.5) * 4) ** 2)


def vowel(t):
    return 0.15 + 0.6 * math.exp(-((t - 0.3) * 8) ** 2) + 0.4 * math.exp(-((t - 0.72) * 8) ** 2)


def comb(t):
    return 0.45 + 0.4 * math.cos(4 * math.pi * t)


def decimator(x, y):
    # Stairs going up.
    return 8 - y == (x // 2) * 2


def dist_shape(t):
    return 0.5 + 0.45 * math.tanh((t - 0.5) * 6)


def dist_fold(t):
    return 0.5 + 0.45 * math.sin(3 * math.pi * (t - 0.5))


def connection(closed):
    # Two plug halves, apart or joined in the middle.
    gap = 0 if closed else 2

    def inside(x, y):
        left = 4 - gap // 2 - (1 if not closed else 0)
        right = 4 + gap // 2 + (1 if not closed else 0)
        plug = 2 <= y <= 6 and (1 <= x <= left - 1 or right + 1 <= x <= 7)
        wire = y == 4 and (x == 0 or x == 8 or (closed and 3 <= x <= 5))
        return plug or wire
    return inside


# ---- LofiMat's "Smooth" switch (20 x 12): one period of a wave, drawn smooth while the held
# samples are smoothed and crunched into held steps of 4 pixels while they are not.
LOFI_WIDTH, LOFI_HEIGHT = 20, 12


def lofi_wave(t):
    return 0.5 + 0.45 * math.sin(2 * math.pi * t)


def lofi_smooth(x, y):
    last = LOFI_HEIGHT - 1
    # The wave's height at both pixel edges, so that steep parts stay joined.
    lows = [lofi_wave((x + dx) / (LOFI_WIDTH - 1)) * last for dx in (-0.5, 0.0, 0.5)]
    row = last - y
    return min(lows) - 0.6 <= row <= max(lows) + 0.6


def lofi_crunch(x, y):
    last = LOFI_HEIGHT - 1
    step = 4
    held = round(lofi_wave((x // step) * step / (LOFI_WIDTH - 1)) * last)
    row = last - y
    if row == held:
        return True
    # The rise or fall to the next step at its first column.
    if x % step == 0 and x > 0:
        before = round(lofi_wave((x - step) / (LOFI_WIDTH - 1)) * last)
        return min(before, held) <= row <= max(before, held)
    return False


LOFI_ICONS = {
    'LofiMat_Smooth.bmp': (LOFI_WIDTH, LOFI_HEIGHT, lofi_smooth),
    'LofiMat_Crunch.bmp': (LOFI_WIDTH, LOFI_HEIGHT, lofi_crunch),
}
# ---- end of LofiMat's "Smooth" switch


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
        'LFO_Tri.bmp': (9, 9, curve(lambda t: 1.0 - abs(2.0 * t - 1.0))),
        'LFO_Pulse.bmp': (9, 9, pulse),
        'LFO_Rand.bmp': (9, 9, random_steps),
        'Vel_LogFast.bmp': (9, 9, curve(lambda t: t ** 0.25)),
        'Vel_LogSlow.bmp': (9, 9, curve(lambda t: t ** 0.5)),
        'Vel_Linear.bmp': (9, 9, curve(lambda t: t)),
        'Vel_ExpSlow.bmp': (9, 9, curve(lambda t: t ** 2)),
        'Vel_ExpFast.bmp': (9, 9, curve(lambda t: t ** 4)),
        'ConnectionOpen.bmp': (9, 9, connection(False)),
        'ConnectionClosed.bmp': (9, 9, connection(True)),
        'Filter_LP.bmp': (9, 9, curve(low_pass)),
        'Filter_HP.bmp': (9, 9, curve(high_pass)),
        'Filter_BP_Peak.bmp': (9, 9, curve(band_peak)),
        'Filter_BP.bmp': (9, 9, curve(band_pass)),
        'Filter_BR.bmp': (9, 9, curve(band_reject)),
        'Filter_Vowel.bmp': (9, 9, curve(vowel)),
        'Filter_Comb.bmp': (9, 9, curve(comb)),
        'Filter_Decimator.bmp': (9, 9, decimator),
        'Filter_Dist_Shape.bmp': (9, 9, curve(dist_shape)),
        'Filter_Dist_Fold.bmp': (9, 9, curve(dist_fold)),
    }
    icons.update(LOFI_ICONS)
    for name, (width, height, inside) in icons.items():
        write_bmp(os.path.join(folder, name), width, height, inside)


if __name__ == '__main__':
    main()
