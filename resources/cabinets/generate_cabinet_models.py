#!/usr/bin/env python3
"""Writes devices/distortion/CabinetModelData.cpp: the 18 loudspeaker cabinet responses of the
"Cabinet Simulator" and the preamp's transfer curve.

The responses are synthetic: each is a short onset, a few damped cone and box resonances and a
decaying noise floor, shaped by a gentle low-pass and high-pass, faded out at its end and
normalised to a peak between 0.95 and 1.0. Everything comes from a fixed integer generator, so
running the script again writes the same file byte for byte:

    python3 resources/cabinets/generate_cabinet_models.py

The preamp curve holds 1668 doubles falling monotonically through the rows listed in ROWS
(a monotone cubic, Fritsch and Carlson's, between them); it is exactly 0 at index 566, where a
zero input lands.
"""

import math
import os

RATE = 44100

# name, samples, gain, brightness (low-pass corner in Hz), decay (samples), seed
CABINETS = [
    ("All Classic", 877, 0.2, 5200.0, 160.0, 11),
    ("Black Deluxe", 64, 0.17, 6500.0, 14.0, 12),
    ("Black Twin", 87, 0.17, 7000.0, 18.0, 13),
    ("Boro Jazz", 577, 0.23, 3800.0, 110.0, 14),
    ("Del DG-10", 4096, 0.21, 4500.0, 700.0, 15),
    ("Event Off-Axis", 4096, 0.19, 3200.0, 650.0, 16),
    ("Tweed Deluxe", 159, 0.18, 5800.0, 32.0, 17),
    ("Graft Bass", 941, 0.25, 2600.0, 190.0, 18),
    ("Highway 100", 427, 0.16, 5000.0, 80.0, 19),
    ("Lin Vintage", 762, 0.19, 4700.0, 140.0, 20),
    ("Pod 4x12", 86, 0.18, 6200.0, 17.0, 21),
    ("Flextone Crunch", 84, 0.22, 6800.0, 16.0, 22),
    ("Mans Deluxe", 1276, 0.23, 4300.0, 230.0, 23),
    ("Marsh Off-Axis", 170, 0.19, 3500.0, 34.0, 24),
    ("Marsh ST 70", 76, 0.18, 6000.0, 15.0, 25),
    ("Rand Clean", 6849, 0.19, 5400.0, 1100.0, 26),
    ("Amp Direct", 4096, 0.21, 7500.0, 600.0, 27),
    ("Breakdown", 136, 0.22, 4000.0, 27.0, 28),
]

CURVE_LENGTH = 1668
ROWS = [
    (0, 0.277279436588),
    (100, 0.248689472675),
    (300, 0.154424905777),
    (500, 0.040328025818),
    (565, 0.000618994236),
    (566, 0.0),
    (567, -0.000619232655),
    (700, -0.084855258465),
    (1000, -0.285932064056),
    (1400, -0.503077864647),
    (1600, -0.583755731583),
    (1667, -0.609452545643),
]


class Generator:
    """A 64-bit linear congruential generator (Knuth's MMIX constants)."""

    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15 + 1) & 0xFFFFFFFFFFFFFFFF

    def uniform(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return ((self.state >> 11) / float(1 << 53)) * 2.0 - 1.0


def to_float32(value):
    import struct
    return struct.unpack("<f", struct.pack("<f", value))[0]


def response(index, length, brightness, decay, seed):
    rng = Generator(seed)
    modes = []
    for k in range(5):
        frequency = 90.0 * (1.9 ** k) * (1.0 + 0.15 * rng.uniform())
        amplitude = (0.9 ** k) * (0.6 + 0.3 * rng.uniform())
        damping = decay * (0.35 + 0.25 * (rng.uniform() + 1.0)) / (1.0 + 0.4 * k)
        phase = math.pi * rng.uniform()
        modes.append((frequency, amplitude, damping, phase))
    raw = []
    for n in range(length):
        onset = 1.0 - math.exp(-(n + 1) / 1.5)
        value = 0.0
        for frequency, amplitude, damping, phase in modes:
            value += amplitude * math.exp(-n / damping) * math.sin(2.0 * math.pi * frequency * n / RATE + phase)
        value += 0.35 * rng.uniform() * math.exp(-n / (0.6 * decay))
        raw.append(value * onset)
    # Gentle speaker roll-off above `brightness`, a one-pole high-pass near 70 Hz.
    a = math.exp(-2.0 * math.pi * brightness / RATE)
    b = math.exp(-2.0 * math.pi * 70.0 / RATE)
    low = 0.0
    last_in = 0.0
    high = 0.0
    shaped = []
    for value in raw:
        low = (1.0 - a) * value + a * low
        high = b * (high + low - last_in)
        last_in = low
        shaped.append(high)
    # The last tenth (at least 8 samples) fades out.
    fade = max(8, length // 10)
    for n in range(length - fade, length):
        t = (n - (length - fade) + 1) / fade
        shaped[n] *= 0.5 * (1.0 + math.cos(math.pi * t))
    peak = max(abs(v) for v in shaped)
    target = 0.955 + 0.04 * ((index * 7) % 11) / 10.0
    return [to_float32(v / peak * target) for v in shaped]


def pchip(rows, count):
    xs = [float(x) for x, _ in rows]
    ys = [y for _, y in rows]
    h = [xs[i + 1] - xs[i] for i in range(len(xs) - 1)]
    delta = [(ys[i + 1] - ys[i]) / h[i] for i in range(len(h))]
    slopes = [0.0] * len(xs)
    for i in range(1, len(xs) - 1):
        if delta[i - 1] * delta[i] <= 0.0:
            slopes[i] = 0.0
        else:
            w1 = 2.0 * h[i] + h[i - 1]
            w2 = h[i] + 2.0 * h[i - 1]
            slopes[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i])
    slopes[0] = delta[0]
    slopes[-1] = delta[-1]
    values = []
    segment = 0
    for n in range(count):
        while segment < len(h) - 1 and n > xs[segment + 1]:
            segment += 1
        x0, x1 = xs[segment], xs[segment + 1]
        if n == x0:
            values.append(ys[segment])
            continue
        if n == x1:
            values.append(ys[segment + 1])
            continue
        t = (n - x0) / h[segment]
        h00 = (1.0 + 2.0 * t) * (1.0 - t) ** 2
        h10 = t * (1.0 - t) ** 2
        h01 = t * t * (3.0 - 2.0 * t)
        h11 = t * t * (t - 1.0)
        values.append(h00 * ys[segment] + h10 * h[segment] * slopes[segment] + h01 * ys[segment + 1] +
                      h11 * h[segment] * slopes[segment + 1])
    return values


def float_text(value):
    text = "%.9g" % value
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "..", "devices", "distortion", "CabinetModelData.cpp")
    curve = pchip(ROWS, CURVE_LENGTH)
    assert curve[566] == 0.0
    assert all(curve[i + 1] < curve[i] for i in range(CURVE_LENGTH - 1))
    out = []
    out.append("// Written by resources/cabinets/generate_cabinet_models.py; do not edit.\n\n")
    out.append('#include "devices/distortion/CabinetModelData.h"\n\n')
    out.append("namespace {\n\n")
    for index, (name, length, gain, brightness, decay, seed) in enumerate(CABINETS):
        samples = response(index, length, brightness, decay, seed)
        peak = max(abs(v) for v in samples)
        assert 0.95 <= peak <= 1.0, (name, peak)
        out.append("// %s: %d samples.\n" % (name, length))
        out.append("const float kCabinetModelDataResponse%d[%d] = {\n" % (index, length))
        for start in range(0, length, 6):
            out.append("    " + ", ".join(float_text(v) for v in samples[start:start + 6]) + ",\n")
        out.append("};\n\n")
    out.append("}  // namespace\n\n")
    out.append("const TCabinetModel CabinetModels[kCabinetModelCount] = {\n")
    for index, (name, length, gain, brightness, decay, seed) in enumerate(CABINETS):
        out.append('    {u"%s", kCabinetModelDataResponse%d, %d, 44100, %sf},\n' % (name, index, length, repr(gain)))
    out.append("};\n\n")
    out.append("const double PreampTransferCurve[kPreampTransferCurveLength] = {\n")
    for start in range(0, CURVE_LENGTH, 4):
        out.append("    " + ", ".join("%.17g" % v for v in curve[start:start + 4]) + ",\n")
    out.append("};\n")
    with open(target, "w", newline="\n") as handle:
        handle.write("".join(out))


if __name__ == "__main__":
    main()
