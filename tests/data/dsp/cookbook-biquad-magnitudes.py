# Writes the magnitudes of the Audio EQ Cookbook's nine second-order sections, designed from
# the published formulas and evaluated with SciPy's freqz, one line per design:
# kind frequency rate q gain, then the magnitude at each frequency of the header line.
# The DSP tests run it when LUMBO_UPDATE_GOLDEN_FILES=1 (it needs Debian's python3-scipy).
import math
import sys

from scipy.signal import freqz

RATE = 48000.0
PROBES = [20.0, 100.0, 440.0, 1000.0, 2500.0, 5000.0, 9000.0, 15000.0, 21000.0]
DESIGNS = [
    (0, 1000.0, 0.707), (1, 1000.0, 0.707), (2, 2500.0, 2.0), (3, 2500.0, 2.0),
    (4, 5000.0, 1.5), (5, 1000.0, 0.9), (6, 1000.0, 1.2, 9.0), (6, 5000.0, 0.5, -12.0),
    (7, 440.0, 0.707, 6.0), (7, 2500.0, 1.0, -9.0), (8, 5000.0, 0.707, 6.0), (8, 1000.0, 2.0, -9.0),
]


def cookbook(kind, f0, q, gain):
    w0 = 2.0 * math.pi * f0 / RATE
    s, c = math.sin(w0), math.cos(w0)
    alpha = s / (2.0 * q)
    a = 10.0 ** (gain / 40.0)
    if kind == 0:
        return [(1 - c) / 2, 1 - c, (1 - c) / 2], [1 + alpha, -2 * c, 1 - alpha]
    if kind == 1:
        return [(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + alpha, -2 * c, 1 - alpha]
    if kind == 2:
        return [s / 2, 0.0, -s / 2], [1 + alpha, -2 * c, 1 - alpha]
    if kind == 3:
        return [alpha, 0.0, -alpha], [1 + alpha, -2 * c, 1 - alpha]
    if kind == 4:
        return [1.0, -2 * c, 1.0], [1 + alpha, -2 * c, 1 - alpha]
    if kind == 5:
        return [1 - alpha, -2 * c, 1 + alpha], [1 + alpha, -2 * c, 1 - alpha]
    if kind == 6:
        return [1 + alpha * a, -2 * c, 1 - alpha * a], [1 + alpha / a, -2 * c, 1 - alpha / a]
    root = 2 * math.sqrt(a) * alpha
    if kind == 7:
        return ([a * ((a + 1) - (a - 1) * c + root), 2 * a * ((a - 1) - (a + 1) * c),
                 a * ((a + 1) - (a - 1) * c - root)],
                [(a + 1) + (a - 1) * c + root, -2 * ((a - 1) + (a + 1) * c),
                 (a + 1) + (a - 1) * c - root])
    return ([a * ((a + 1) + (a - 1) * c + root), -2 * a * ((a - 1) + (a + 1) * c),
             a * ((a + 1) + (a - 1) * c - root)],
            [(a + 1) - (a - 1) * c + root, 2 * ((a - 1) - (a + 1) * c),
             (a + 1) - (a - 1) * c - root])


out = ["%.17g" % RATE + " " + " ".join("%.17g" % f for f in PROBES)]
for design in DESIGNS:
    kind, f0, q = design[:3]
    gain = design[3] if len(design) > 3 else 0.0
    b, a = cookbook(kind, f0, q, gain)
    _, h = freqz(b, a, worN=PROBES, fs=RATE)
    out.append(" ".join(["%d %.17g %.17g %.17g" % (kind, f0, q, gain)] + ["%.17g" % abs(x) for x in h]))
sys.stdout.write("\n".join(out) + "\n")
