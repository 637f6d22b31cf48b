#!/usr/bin/env python3
"""Writes the expected magnitudes of the Butterworth cascades (butterworth-magnitudes.txt).

Each case is a type, an order, a frequency, a Q and a sample rate. Low- and high-passes of order
N are scipy.signal.butter(N, f, btype, fs=rate); band-passes and band-stops are
butter(N // 2, [f1, f2], btype, fs=rate) with the digital band edges w1 < w < w2 for which
w2 - w1 = w / Q (at most pi / 2) and tan(w1 / 2) tan(w2 / 2) = tan^2(w / 2). scipy.signal.sosfreqz gives the
magnitude at 200 log-spaced frequencies from 10 Hz to 20 kHz. Per case a line "case type order
frequency q rate f1 f2", then one line "frequency magnitude" per probe. Run by the engine's
test while LUMBO_UPDATE_GOLDEN_FILES=1 (it needs Debian's python3-scipy).
"""

import math

import numpy as np
from scipy import optimize, signal

TYPES = {0: "lowpass", 1: "highpass", 2: "bandpass", 3: "bandstop"}


def band_edges(f, q, rate):
    w = 2.0 * math.pi * f / rate
    t2 = math.tan(w / 2.0) ** 2
    # A band wider than the frequency allows is narrowed, as the cascade does.
    width = min(w / q, math.pi / 2.0)

    def mismatch(w1):
        return math.tan(w1 / 2.0) * math.tan((w1 + width) / 2.0) - t2

    w1 = optimize.brentq(mismatch, 1e-12, w, xtol=1e-15, rtol=1e-15)
    w2 = w1 + width
    return w1 * rate / (2.0 * math.pi), w2 * rate / (2.0 * math.pi)


def cases():
    for rate in (44100.0, 96000.0):
        for f in (100.0, 1000.0, 10000.0):
            for order in (4, 8):
                for kind in (0, 1):
                    yield kind, order, f, 1.0, rate
                for kind in (2, 3):
                    for q in (0.7, 2.0):
                        yield kind, order, f, q, rate


def main():
    probes = np.geomspace(10.0, 20000.0, 200)
    for kind, order, f, q, rate in cases():
        f1 = f2 = 0.0
        if kind < 2:
            sos = signal.butter(order, f, TYPES[kind], fs=rate, output="sos")
        else:
            f1, f2 = band_edges(f, q, rate)
            sos = signal.butter(order // 2, [f1, f2], TYPES[kind], fs=rate, output="sos")
        _, h = signal.sosfreqz(sos, worN=probes, fs=rate)
        print(f"case {kind} {order} {f:.17g} {q:.17g} {rate:.17g} {f1:.17g} {f2:.17g}")
        for probe, value in zip(probes, np.abs(h)):
            print(f"{probe:.12g} {value:.12g}")


if __name__ == "__main__":
    main()
