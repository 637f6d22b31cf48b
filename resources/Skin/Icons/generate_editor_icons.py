#!/usr/bin/env python3
"""Writes the icons of the window captions, the global properties bar, the editor's page tabs,
the envelope editor's tool bar and the few device panel buttons the other scripts leave out
(24-bit ".bmp" files of this folder), the message dialogs' pictures ("Dialog_Standard.png",
"Dialog_Alert.png"), the caption's window icon ("WindowIcon16.png") and the two logos of the
global properties bar (../Logos/"Badge.png", ../Logos/"Lumbo.png").

White shapes on black, as every recolourable icon of the skin; only the dialog pictures are
drawn in colour over a transparent ground, since dialogs show them as they are. Sizes follow
the neighbours: 12 x 12 for tool and page icons, 9 x 9 for the small device and caption
glyphs, 11 x 11 for the browser's. Running the script again writes the same files byte for byte:

    python3 resources/Skin/Icons/generate_editor_icons.py
"""

import math
import os
import struct
import zlib

from generate_frame_icons import midi, ring
from generate_phrase_header_icons import write_bmp
from generate_sample_editor_icons import GLYPHS, box, disc, frame, letters, line, union


def arrow_head_down(cx, top, depth):
    # A filled head pointing down, its flat side "depth" rows above its tip.
    return lambda x, y: top <= y < top + depth and abs(x - cx) <= top + depth - 1 - y


def arrow_head_up(cx, top, depth):
    return lambda x, y: top <= y < top + depth and abs(x - cx) <= y - top


LOGO_GLYPHS = dict(GLYPHS, **{
    'L': ["100", "100", "100", "100", "111"],
    'U': ["101", "101", "101", "101", "111"],
    'B': ["110", "101", "110", "101", "110"],
    'O': ["111", "101", "101", "101", "111"],
    '?': ["111", "001", "011", "000", "010"],
})


def glyphs(text, left, top):
    # The five-row capitals of the logos and the help mark.
    return letters(text, left, top, LOGO_GLYPHS)


def scaled(shape, factor):
    # A shape drawn on a grid "factor" times coarser.
    return lambda x, y: shape(x // factor, y // factor)


# ---- the caption and the global properties bar

def exit_glyph(x, y):
    return union(line(0, 0, 8, 8), line(0, 8, 8, 0), line(1, 0, 8, 7), line(0, 1, 7, 8))(x, y)


def restore_glyph(x, y):
    # Two overlapping windows.
    return union(box(2, 0, 8, 1), box(8, 0, 8, 6), box(0, 3, 6, 4), frame(0, 3, 6, 8))(x, y)


def help_glyph(x, y):
    return ring(5.5, 5.5, 4.6, 5.6)(x, y) or glyphs('?', 4, 3)(x, y)


def preferences_glyph(x, y):
    # A cog: a ring with eight teeth around a hole.
    distance = math.hypot(x - 5.5, y - 5.5)
    angle = math.atan2(y - 5.5, x - 5.5)
    tooth = math.cos(angle * 8) > 0.2
    return 2.0 <= distance <= (5.7 if tooth else 4.2)


def instrument_volume(x, y):
    # A volume wedge rising to the right.
    return 0 <= x <= 11 and y <= 11 and y >= 11 - x * 0.8 and (y == 11 or x == 11 or abs(y - (11 - x * 0.8)) < 1)


def instrument_transpose(x, y):
    # Two arrows, up and down, beside each other.
    return union(box(3, 3, 3, 11), arrow_head_up(3, 0, 4), box(8, 0, 8, 8), arrow_head_down(8, 8, 4))(x, y)


def instrument_scaling(x, y):
    # Rising steps of a scale.
    return union(box(0, 9, 2, 11), box(3, 6, 5, 11), box(6, 3, 8, 11), box(9, 0, 11, 11))(x, y) and \
        not (x in (2, 5, 8) and y < 11)


def instrument_quantize(x, y):
    # Notes snapped to grid lines.
    return union(box(0, 11, 11, 11), box(1, 0, 1, 11), box(5, 0, 5, 11), box(9, 0, 9, 11),
                 box(1, 3, 3, 4), box(5, 7, 7, 8), box(9, 5, 11, 6))(x, y)


def instrument_legato(x, y):
    # Two notes under a slur.
    curve = abs(y - (4.5 - 3.5 * math.sin(math.pi * x / 11))) <= 0.6
    return curve or union(disc(2, 9.5, 1.6), disc(9, 9.5, 1.6))(x, y)


def instrument_macros(x, y):
    # Three faders at different settings.
    return union(box(1, 0, 1, 11), box(5, 0, 5, 11), box(9, 0, 9, 11), box(0, 6, 2, 7), box(4, 2, 6, 3),
                 box(8, 8, 10, 9))(x, y)


def arrow_big(up):
    def inside(x, y):
        row = 7 - y if up else y
        return abs(x - 6) <= 6 - row and row <= 6
    return inside


# ---- the editor's page tabs

def page_phrases(x, y):
    # Pattern rows with a play head.
    return union(box(0, 1, 11, 1), box(0, 4, 7, 4), box(0, 7, 9, 7), box(0, 10, 5, 10))(x, y) and x % 4 != 3


def page_keyzone(x, y):
    # Keys with a zone above them.
    return union(frame(0, 6, 11, 11), box(3, 6, 3, 11), box(7, 6, 7, 11), box(2, 6, 4, 8), box(6, 6, 8, 8),
                 frame(1, 0, 9, 3))(x, y)


def page_waveform(x, y):
    return abs(y - (5.5 - 4.5 * math.sin(2 * math.pi * x / 11) * (1 - x / 14))) <= 0.8


def page_modulation(x, y):
    # An envelope: attack, decay, sustain, release.
    return union(line(0, 11, 3, 1), line(3, 1, 6, 6), box(6, 6, 9, 6), line(9, 6, 11, 11))(x, y)


def page_effects(x, y):
    # A fader and a knob.
    return union(box(2, 0, 2, 11), box(0, 6, 4, 7), ring(8.5, 5.5, 2, 3))(x, y) or (x in (8, 9) and 2 <= y <= 4)


# ---- the envelope editor's tool bar

def envelope_draw_tool(x, y):
    # A pencil over a freehand curve.
    return union(line(4, 7, 10, 1), line(5, 7, 11, 1), box(3, 8, 4, 8))(x, y) or \
        (y >= 9 and abs(y - (10 - math.sin(x))) <= 0.6)


def envelope_line_tool(x, y):
    # A straight segment between two points.
    return union(line(1, 10, 10, 1), box(0, 9, 2, 11), box(9, 0, 11, 2))(x, y)


def snap_x(x, y):
    # A point pulled onto a vertical grid line.
    return union(box(2, 0, 2, 11), box(9, 0, 9, 11), box(3, 5, 6, 6), arrow_head_left(3, 5.5))(x, y)


def arrow_head_left(tip, cy):
    return lambda x, y: x >= tip and abs(y - cy) <= x - tip + 0.5 and x <= tip + 2


def arrow_head_down_small(cx, tip):
    return lambda x, y: y <= tip and abs(x - cx) <= tip - y + 0.5 and y >= tip - 2


def snap_y(x, y):
    return union(box(0, 9, 11, 9), box(0, 2, 11, 2), box(5, 3, 6, 6), arrow_head_down_small(5.5, 8))(x, y)


def zoom(x, y):
    # A magnifier.
    return ring(4.5, 4.5, 3, 4.2)(x, y) or union(line(7, 7, 11, 11), line(8, 7, 11, 10), line(7, 8, 10, 11))(x, y)


def paste(x, y):
    # A clipboard with a sheet on it.
    return union(frame(1, 2, 10, 13), box(4, 0, 7, 3), box(5, 6, 12, 6), box(5, 13, 12, 13), box(5, 6, 5, 13),
                 box(12, 6, 12, 13), box(7, 9, 10, 9), box(7, 11, 10, 11))(x, y) and \
        not (6 <= x <= 11 and 7 <= y <= 12 and not (y in (9, 11) and 7 <= x <= 10))


def flip(x, y):
    # A filled wedge above a dashed axis and its upside-down outline below it.
    above = 0 <= x <= 11 and 4 - x * 4 / 11 - 0.5 <= y <= 4
    return above or union(line(0, 7, 11, 11), box(0, 7, 11, 7), box(11, 7, 11, 11))(x, y) or \
        (y == 5 and x % 3 != 2)


def mirror(x, y):
    # A ramp and its reflection about a vertical axis.
    left = line(0, 10, 4, 2)(x, y)
    right = line(11, 10, 7, 2)(x, y)
    return left or right or (x in (5, 6) and y % 3 != 2)


def random_glyph(x, y):
    # A die showing five.
    return frame(0, 0, 11, 11)(x, y) or any(box(px, py, px + 1, py + 1)(x, y)
                                            for px, py in ((2, 2), (8, 2), (5, 5), (2, 8), (8, 8)))


# ---- devices and lists

def attach(x, y):
    # A window pulled back into the frame: an arrow into a box.
    return union(frame(0, 3, 8, 11), line(11, 0, 5, 6), box(3, 6, 5, 6), box(5, 4, 5, 6))(x, y)


def detach(x, y):
    # A window pushed out of the frame: an arrow out of a box.
    return union(frame(0, 3, 8, 11), line(4, 7, 11, 0), box(8, 0, 11, 0), box(11, 0, 11, 3))(x, y)


def rescan(x, y):
    # A circular arrow.
    distance = math.hypot(x - 5, y - 5)
    angle = math.degrees(math.atan2(y - 5, x - 5))
    return (3.6 <= distance <= 4.8 and not (-80 < angle < -20)) or box(7, 0, 10, 0)(x, y) or \
        box(10, 0, 10, 3)(x, y)


def panic(x, y):
    # A warning sign: an exclamation mark in a triangle.
    edge = abs(x - 5.5) * 2 >= y - 0.5 and abs(x - 5.5) * 2 <= y + 1.5
    return (edge and y <= 11) or y == 11 or (x in (5, 6) and (3 <= y <= 7 or y == 9))


def prehear(x, y):
    # A speaker, as the browser's prehear switch.
    return union(box(0, 3, 2, 7), line(3, 3, 6, 0), line(3, 7, 6, 10), box(6, 0, 6, 10),
                 box(8, 3, 8, 7), box(10, 1, 10, 9))(x, y)


def target(x, y):
    # Cross hairs.
    return ring(5.5, 5.5, 3.4, 4.4)(x, y) or (x in (5, 6) and (y <= 2 or y >= 9)) or \
        (y in (5, 6) and (x <= 2 or x >= 9)) or box(5, 5, 6, 6)(x, y)


def autoselect_active(x, y):
    # The autoselect arrow, filled: the switch is on.
    return box(0, 0, 11, 11)(x, y) and not union(line(3, 3, 8, 8), line(3, 3, 3, 7), line(3, 3, 7, 3),
                                                 line(4, 3, 8, 7))(x, y)


def lfo_exp(x, y):
    # One period of an exponential rise, drawn as the other LFO shapes: one pixel a column.
    curve = 8 - 8 * (math.exp(2.5 * x / 8) - 1) / (math.exp(2.5) - 1)
    previous = 8 - 8 * (math.exp(2.5 * max(0, x - 1) / 8) - 1) / (math.exp(2.5) - 1)
    return 0 <= x <= 8 and round(curve) <= y <= max(round(curve), round(previous) - 1)


def plugin_rename(x, y):
    # A text caret in a field.
    return union(frame(0, 3, 11, 8), box(6, 1, 6, 10), box(5, 1, 7, 1), box(5, 10, 7, 10))(x, y) and \
        not (x in (5, 7) and 3 <= y <= 8 and 1 < y < 10)


def plugin_group(x, y):
    # Items joined by a bracket into one.
    return union(box(4, 1, 11, 2), box(4, 5, 11, 6), box(4, 9, 11, 10), box(0, 1, 0, 10), box(0, 1, 2, 1),
                 box(0, 10, 2, 10))(x, y)


def plugin_ungroup(x, y):
    # The same items with the bracket broken.
    return union(box(4, 1, 11, 2), box(4, 5, 11, 6), box(4, 9, 11, 10), box(0, 1, 0, 3), box(0, 1, 2, 1),
                 box(0, 8, 0, 10), box(0, 10, 2, 10))(x, y)


def plugin_favorite(x, y):
    # A five-pointed star.
    angle = math.atan2(y - 6, x - 5.5)
    radius = math.hypot(x - 5.5, y - 6)
    spike = 2.4 + 3.4 * (0.5 + 0.5 * math.cos(5 * (angle + math.pi / 2))) ** 2
    return radius <= spike


# ---- pictures in colour and the logos

def write_png(path, width, height, pixel, alpha):
    # "pixel" gives (r, g, b, a); an opaque picture keeps only the colour.
    channels = 4 if alpha else 3
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y)[:channels])

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack('>IIBBBBB', width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
                  chunk(b'IEND', b''))


def white_on_black(inside):
    return lambda x, y: (255, 255, 255, 255) if inside(x, y) else (0, 0, 0, 255)


def dialog_picture(ground, mark):
    # A round badge of "ground" with a white mark, anti-aliased at its rim, on a clear field.
    size = 48

    def pixel(x, y):
        distance = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2)
        cover = max(0.0, min(1.0, 22.0 - distance))
        if cover == 0:
            return (0, 0, 0, 0)
        colour = (255, 255, 255) if mark(x, y) else ground
        return colour + (round(255 * cover),)
    return size, pixel


def info_mark(x, y):
    return scaled(lambda u, v: u == 7 and (v == 3 or 5 <= v <= 11) or (6 <= u <= 8 and v == 11), 3)(x, y)


def alert_mark(x, y):
    return scaled(lambda u, v: u == 7 and (2 <= v <= 9 or v == 12), 3)(x, y) and 20 <= x <= 27


def window_icon(x, y):
    # The badge's "L" in a rounded square: the window menu's icon.
    corner = min(x, 15 - x) + min(y, 15 - y) >= 2
    return corner and not (x >= 4 and y >= 3 and scaled(glyphs('L', 0, 0), 2)(x - 4, y - 3))


def badge(x, y):
    # A 24 x 24 rounded square with the product's initial cut out.
    corner = min(x, 23 - x) + min(y, 23 - y) >= 3
    return corner and not (x >= 6 and y >= 4 and scaled(glyphs('L', 0, 0), 3)(x - 6, y - 4))


def logo(x, y):
    # The product's name in doubled block capitals, 2 pixels of margin.
    return x >= 1 and y >= 1 and scaled(glyphs('LUMBO', 0, 0), 2)(x - 1, y - 1)


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    icons = {
        # The window caption's buttons, as wide as the small glyphs of the device panels.
        'Exit.bmp': (9, 9, exit_glyph),
        'Maximize.bmp': (9, 9, union(frame(0, 0, 8, 8), box(0, 1, 8, 1))),
        'Minimize.bmp': (9, 9, box(0, 7, 8, 8)),
        'Restore.bmp': (9, 9, restore_glyph),
        # The global properties bar.
        'Help.bmp': (12, 12, help_glyph),
        'Preferences.bmp': (12, 12, preferences_glyph),
        'ArrowUpBig.bmp': (13, 7, arrow_big(True)),
        'ArrowDownBig.bmp': (13, 7, arrow_big(False)),
        'Instrument_Macros.bmp': (12, 12, instrument_macros),
        'Instrument_Volume.bmp': (12, 12, instrument_volume),
        'Instrument_Transpose.bmp': (12, 12, instrument_transpose),
        'Instrument_Scaling.bmp': (12, 12, instrument_scaling),
        'Instrument_Quantize.bmp': (12, 12, instrument_quantize),
        'Instrument_Legato.bmp': (12, 12, instrument_legato),
        # The editor's page tabs.
        'MiddleFrame_Phrases.bmp': (12, 12, page_phrases),
        'MiddleFrame_SampleKeyzone.bmp': (12, 12, page_keyzone),
        'MiddleFrame_SampleWaveform.bmp': (12, 12, page_waveform),
        'MiddleFrame_SampleModulation.bmp': (12, 12, page_modulation),
        'MiddleFrame_SampleEffects.bmp': (12, 12, page_effects),
        'MiddleFrame_Midi.bmp': (12, 12, midi),
        # The envelope editor's tool bar.
        'EnvelopeEd_DrawTool.bmp': (12, 12, envelope_draw_tool),
        'EnvelopeEd_LineTool.bmp': (12, 12, envelope_line_tool),
        'SnapX.bmp': (12, 12, snap_x),
        'SnapY.bmp': (12, 12, snap_y),
        'Zoom.bmp': (12, 12, zoom),
        'Paste.bmp': (14, 14, paste),
        'Flip.bmp': (12, 12, flip),
        'Mirror.bmp': (12, 12, mirror),
        'Random.bmp': (12, 12, random_glyph),
        # Device panels, the sample list and the device list's popup.
        'Attach.bmp': (12, 12, attach),
        'Detach.bmp': (12, 12, detach),
        'Browser_Rescan.bmp': (11, 11, rescan),
        'Panic.bmp': (12, 12, panic),
        'Prehear.bmp': (11, 11, prehear),
        'Target.bmp': (12, 12, target),
        'Sample_Autoselect_Active.bmp': (12, 12, autoselect_active),
        'LFO_Exp.bmp': (9, 9, lfo_exp),
        'PluginBrowser_Rename.bmp': (12, 12, plugin_rename),
        'PluginBrowser_Group.bmp': (12, 12, plugin_group),
        'PluginBrowser_Ungroup.bmp': (12, 12, plugin_ungroup),
        'PluginBrowser_Favorite.bmp': (12, 12, plugin_favorite),
    }
    for name, (width, height, inside) in icons.items():
        write_bmp(os.path.join(folder, name), width, height, inside)

    for name, (ground, mark) in {'Dialog_Standard.png': ((52, 104, 176), info_mark),
                                 'Dialog_Alert.png': ((200, 120, 30), alert_mark)}.items():
        size, pixel = dialog_picture(ground, mark)
        write_png(os.path.join(folder, name), size, size, pixel, True)
    write_png(os.path.join(folder, 'WindowIcon16.png'), 16, 16, white_on_black(window_icon), False)

    logos = os.path.join(os.path.dirname(folder), 'Logos')
    os.makedirs(logos, exist_ok=True)
    write_png(os.path.join(logos, 'Badge.png'), 24, 24, white_on_black(badge), False)
    write_png(os.path.join(logos, 'Lumbo.png'), 2 + 2 * 21, 12, white_on_black(logo), False)


if __name__ == '__main__':
    main()
