# Writes the frequency responses of the mixer EQ's three bands, each settled alone at 44.1 kHz,
# designed from their analog prototypes (bilinear transform) or their difference equations and
# evaluated with SciPy: one line per design (its name), then the real and imaginary part of the
# response at each frequency of the header line.
# The device tests run it when LUMBO_UPDATE_GOLDEN_FILES=1 (it needs Debian's python3-scipy).
import math
import sys

import numpy
from scipy.signal import bilinear, freqz

RATE = 44100.0
PROBES = [20.0, 50.0, 70.0, 150.0, 400.0, 1000.0, 1480.0, 2500.0, 3000.0, 5000.0, 10000.0, 16000.0, 21000.0]


def gain_factor(db):
    return float(numpy.float32(10.0 ** (db / 20.0)))


def high_cut(db):
    # Two poles at the corner: wc^2 / (s^2 + 2 wc s + wc^2).
    fc = (gain_factor(db) - 0.1259) * 21793.8 + 3000.0
    wc = 2.0 * RATE * math.tan(math.pi * fc / RATE)
    return bilinear([wc * wc], [1.0, 2.0 * wc, wc * wc], RATE)


def mid_boost_band(position, q):
    # The band-pass that the boost adds: d wc s / (s^2 + d wc s + wc^2).
    f = numpy.float32(position)
    fc = 400.0 + 3000.0 * float(f * f)
    wc = 2.0 * RATE * math.tan(math.pi * fc / RATE)
    d = 2.0 * (1.0 - float(numpy.float32(0.66) * numpy.float32(q)))
    return bilinear([d * wc, 0.0], [1.0, d * wc, wc * wc], RATE)


def low_boost(db):
    a = 2.0 * math.pi * 70.0 / RATE
    k = gain_factor(db) - 1.0
    m = abs(db) / 18.0
    return [1.0, m * k * a - (1.0 - a)], [1.0, -(1.0 - a)]


def response(b, a):
    _, h = freqz(b, a, worN=PROBES, fs=RATE)
    return h


designs = []
b, a = high_cut(-18.0)
designs.append(("hi-cut-18", response(b, a)))
b, a = mid_boost_band(0.6, 0.5)
designs.append(("mid-boost+18", 1.0 + gain_factor(18.0) * response(b, a)))
b, a = low_boost(12.0)
designs.append(("low-boost+12", response(b, a)))

out = ["%.17g" % RATE + " " + " ".join("%.17g" % f for f in PROBES)]
for name, h in designs:
    out.append(" ".join([name] + ["%.17g %.17g" % (x.real, x.imag) for x in h]))
sys.stdout.write("\n".join(out) + "\n")
