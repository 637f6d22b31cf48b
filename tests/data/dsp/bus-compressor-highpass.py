# Writes the magnitudes of the Bus Compressor stages' detector high-pass, the cookbook
# high-pass at 600 Hz with Q 0.55 at 44.1 kHz, evaluated with SciPy's freqz: the frequencies on
# the first line, the magnitudes on the second.
# The device tests run it when LUMBO_UPDATE_GOLDEN_FILES=1 (it needs Debian's python3-scipy).
import math
import sys

from scipy.signal import freqz

RATE = 44100.0
PROBES = [20.0, 100.0, 300.0, 600.0, 1000.0, 3000.0, 10000.0, 20000.0]
w0 = 2.0 * math.pi * 600.0 / RATE
s, c = math.sin(w0), math.cos(w0)
alpha = s / (2.0 * 0.55)
_, h = freqz([(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + alpha, -2 * c, 1 - alpha], worN=PROBES, fs=RATE)
sys.stdout.write(" ".join("%.17g" % f for f in PROBES) + "\n" + " ".join("%.17g" % abs(x) for x in h) + "\n")
