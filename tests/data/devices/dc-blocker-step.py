#!/usr/bin/python3
# The 5 Hz DC blocker, y[n] = x[n] - x[n-1] + R y[n-1] with R = 1 - 2 pi 5 / rate, run from rest
# over a constant input of 1000 at 44100 Hz with scipy.signal.lfilter: one line per sample,
# "<index> <output>". The DC Offset device tests read the file; run with
# LUMBO_UPDATE_GOLDEN_FILES=1 they write it again with this script.
import math

import numpy
import scipy.signal

rate = 44100.0
pole = 1.0 - 2.0 * math.pi * 5.0 / rate
samples = 4096
output = scipy.signal.lfilter([1.0, -1.0], [1.0, -pole], numpy.full(samples, 1000.0))
for index in range(0, samples, 97):
    print("%d %.17g" % (index, output[index]))
