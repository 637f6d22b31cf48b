# Writes the magnitudes of Gate 2's side-chain filters at their end positions, the cookbook
# high-pass at 20 Hz and low-pass at 18020 Hz with Q 1.25 at 44.1 kHz, evaluated with SciPy's
# freqz: the header line holds the frequencies, then one line per filter (its kind, 1 high-pass
# or 0 low-pass, and its corner), then the magnitude at each frequency.
# The device tests run it when LUMBO_UPDATE_GOLDEN_FILES=1 (it needs Debian's python3-scipy).
import math
import sys

from scipy.signal import freqz

RATE = 44100.0
Q = 1.25
PROBES = [10.0, 20.0, 40.0, 100.0, 1000.0, 5000.0, 12000.0, 18020.0, 20000.0]


def cookbook(kind, f0):
    w0 = 2.0 * math.pi * f0 / RATE
    s, c = math.sin(w0), math.cos(w0)
    alpha = s / (2.0 * Q)
    if kind == 0:
        return [(1 - c) / 2, 1 - c, (1 - c) / 2], [1 + alpha, -2 * c, 1 - alpha]
    return [(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + alpha, -2 * c, 1 - alpha]


out = [" ".join("%.17g" % f for f in PROBES)]
for kind, f0 in ((1, 20.0), (0, 18020.0)):
    b, a = cookbook(kind, f0)
    _, h = freqz(b, a, worN=PROBES, fs=RATE)
    out.append(" ".join(["%d %.17g" % (kind, f0)] + ["%.17g" % abs(x) for x in h]))
sys.stdout.write("\n".join(out) + "\n")
