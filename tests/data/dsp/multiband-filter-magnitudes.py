#!/usr/bin/env python3
"""Writes the expected magnitudes of the multi-band filter's bands (multiband-filter-magnitudes.txt).

Each case is a band kind with its frequency, gain in dB, bandwidth and sample rate. The
coefficients are the Audio EQ Cookbook's, with the amplitude A from the same fastpow2
approximation the engine uses (single precision), and scipy.signal.freqz gives the magnitude
at 200 log-spaced frequencies from 10 Hz to 20 kHz. Per case a line "band kind frequency gain
bandwidth rate", then one line "frequency magnitude" per probe. Run by the engine's test while
LUMBO_UPDATE_GOLDEN_FILES=1 (it needs Debian's python3-scipy). With the argument "eq5" it
writes the measured response of a settled "EQ 5" instead (eq5-response.txt).
"""

import math
import sys

import numpy as np
from scipy import signal

CASES = [
    ("peak", 1000.0, 6.0, 1.0, 44100.0),
    ("peak", 250.0, -12.0, 0.3, 48000.0),
    ("peak", 8000.0, 20.0, 4.0, 96000.0),
    ("low", 100.0, 6.0, 1.0, 44100.0),
    ("low", 400.0, -20.0, 0.5, 48000.0),
    ("high", 10000.0, -6.0, 1.0, 44100.0),
    ("high", 3000.0, 20.0, 1.0, 96000.0),
]


def fastpow2_amplitude(gain):
    f32 = np.float32
    p = f32(f32(gain) / f32(40.0)) * f32(3.3218646)
    offset = f32(1.0) if p < 0 else f32(0.0)
    c = max(p, f32(-126.0))
    z = f32(c - f32(np.trunc(c))) + offset
    v = f32(f32(f32(c + f32(121.274055)) + f32(f32(27.728024) / f32(f32(4.8425255) - z))) - f32(f32(1.4901291) * z))
    v = f32(v * f32(8388608.0))
    bits = int(v) & 0xFFFFFFFF
    return float(np.array([bits], dtype=np.uint32).view(np.float32)[0])


def coefficients(kind, frequency, gain, bandwidth, rate):
    a = fastpow2_amplitude(gain)
    top = np.float32(rate) / np.float32(2.0) - np.float32(1.0)
    f = float(top) if frequency > top else max(frequency, 1.0)
    w0 = f * 6.283185307179586 / rate
    cs, sn = math.cos(w0), math.sin(w0)
    if kind == "peak":
        octaves = max(float(np.float32(441.0) / np.float32(rate)), bandwidth)
        x = min(octaves * w0 / sn, 6.283185307179586)
        alpha = sn * math.sinh(x * 0.34657359027997264)
        b = [1 + alpha * a, -2 * cs, 1 - alpha * a]
        den = [1 + alpha / a, -2 * cs, 1 - alpha / a]
    else:
        beta = sn * math.sqrt(max((a * a + 1) / bandwidth - (a - 1) ** 2, 0.0))
        if kind == "low":
            b = [a * ((a + 1) - (a - 1) * cs + beta), 2 * a * ((a - 1) - (a + 1) * cs), a * ((a + 1) - (a - 1) * cs - beta)]
            den = [(a + 1) + (a - 1) * cs + beta, -2 * ((a - 1) + (a + 1) * cs), (a + 1) + (a - 1) * cs - beta]
        else:
            b = [a * ((a + 1) + (a - 1) * cs + beta), -2 * a * ((a - 1) + (a + 1) * cs), a * ((a + 1) + (a - 1) * cs - beta)]
            den = [(a + 1) - (a - 1) * cs + beta, 2 * ((a - 1) - (a + 1) * cs), (a + 1) - (a - 1) * cs - beta]
    return b, den


# "EQ 5" settled at 48 kHz with -3 dB on its low shelf and +6 dB on band 2, its other bands
# flat: (kind, frequency, gain, bandwidth) of its five sections.
EQ5_RATE = 48000.0
EQ5_SECTIONS = [
    ("low", 100.0, -3.0, 1.0),
    ("peak", 1000.0, 0.0, 4.0),
    ("peak", 4000.0, 6.0, 4.0),
    ("peak", 8000.0, 0.0, 4.0),
    ("high", 12000.0, 0.0, 1.0),
]


def eq5_response():
    """With the argument "eq5": the cascade's response by sosfreqz, "frequency dB" per probe."""
    sos = []
    for kind, frequency, gain, bandwidth in EQ5_SECTIONS:
        b, den = coefficients(kind, frequency, gain, bandwidth, EQ5_RATE)
        sos.append([b[0] / den[0], b[1] / den[0], b[2] / den[0], 1.0, den[1] / den[0], den[2] / den[0]])
    probes = np.geomspace(30.0, 18000.0, 24)
    _, response = signal.sosfreqz(np.array(sos), worN=probes, fs=EQ5_RATE)
    for f, h in zip(probes, response):
        sys.stdout.write("%.9g %.12g\n" % (f, 20.0 * math.log10(abs(h))))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "eq5":
        eq5_response()
        return
    out = sys.stdout
    frequencies = np.geomspace(10.0, 20000.0, 200)
    for kind, frequency, gain, bandwidth, rate in CASES:
        b, den = coefficients(kind, frequency, gain, bandwidth, rate)
        _, response = signal.freqz(b, den, worN=frequencies, fs=rate)
        out.write("band %s %.9g %.9g %.9g %.9g\n" % (kind, frequency, gain, bandwidth, rate))
        for f, h in zip(frequencies, response):
            out.write("%.9g %.12g\n" % (f, abs(h)))


if __name__ == "__main__":
    main()
