#!/usr/bin/env python3
"""Writes the expected magnitudes of the Chebyshev type I filters (chebyshev-magnitudes.txt).

Each case is a type, an order, a ripple in dB and a q at 1000 Hz and 44100 Hz. Low- and
high-passes of order N are scipy.signal.cheby1(N, rp, 1000, btype, fs=44100); band-passes and
band-stops are cheby1(N // 2, rp, [lower, upper], btype, fs=44100) with the band edges in
radians per sample w0 = 2 pi 1000 / 44100, bw = w0 / (4 (q / 4)^2 + 0.5),
lower = max(w0 - bw / 2, 80 / 44100), upper = min(lower + bw, pi - 0.1). The filters under test
are normalised to unity gain where scipy's even orders have 10^(-rp / 20), so every magnitude
is scaled by 10^(rp / 20). scipy.signal.sosfreqz gives them at 200 log-spaced frequencies from
20 Hz to 20 kHz. Per case a line "case type order ripple q lower upper", then one line
"frequency magnitude" per probe. Run by the engine's test while LUMBO_UPDATE_GOLDEN_FILES=1
(it needs Debian's python3-scipy).
"""

import math

import numpy as np
from scipy import signal

RATE = 44100.0
TYPES = {0: "lowpass", 1: "highpass", 2: "bandpass", 3: "bandstop"}


def band_edges(q):
    w0 = 2.0 * math.pi * 1000.0 / RATE
    bw = w0 / (4.0 * (q / 4.0) ** 2 + 0.5)
    lower = max(w0 - bw / 2.0, 80.0 / RATE)
    upper = min(lower + bw, math.pi - 0.1)
    return lower * RATE / (2.0 * math.pi), upper * RATE / (2.0 * math.pi)


def main():
    probes = np.geomspace(20.0, 20000.0, 200)
    for order in (4, 8):
        for ripple in (0.01, 1.0, 3.0, 12.0):
            for kind in range(4):
                for q in ((0.0,) if kind < 2 else (0.5, 2.0, 4.0)):
                    lower = upper = 0.0
                    if kind < 2:
                        sos = signal.cheby1(order, ripple, 1000.0, TYPES[kind], fs=RATE, output="sos")
                    else:
                        lower, upper = band_edges(q)
                        sos = signal.cheby1(order // 2, ripple, [lower, upper], TYPES[kind], fs=RATE, output="sos")
                    _, h = signal.sosfreqz(sos, worN=probes, fs=RATE)
                    scale = 10.0 ** (ripple / 20.0)
                    print(f"case {kind} {order} {ripple:.17g} {q:.17g} {lower:.17g} {upper:.17g}")
                    for probe, value in zip(probes, np.abs(h) * scale):
                        print(f"{probe:.12g} {value:.12g}")


if __name__ == "__main__":
    main()
