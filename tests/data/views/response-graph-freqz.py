#!/usr/bin/env python3
"""Checks a response graph dump against SciPy's sosfreqz of the same coefficients.

The response graph tests write the dump: per case a line "case <name> <rate>", one line
"section b0 b1 b2 a1 a2" per second-order section (a0 = 1), then one line "point <f> <m>" per
graph column, f the frequency the graph evaluated at and m its linear magnitude. For every
point the magnitude of the product of the sections at f must agree within 0.01 dB; the
script prints each disagreement and exits with 1 when there is any (2 for a malformed dump).

    python3 tests/data/views/response-graph-freqz.py <dump>
"""

import math
import sys

import numpy as np
from scipy import signal

TOLERANCE_DB = 0.01


def read_cases(path):
    cases = []
    with open(path) as dump:
        for line in dump:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "case":
                cases.append({"name": fields[1], "rate": float(fields[2]), "sos": [], "points": []})
            elif fields[0] == "section":
                b0, b1, b2, a1, a2 = (float(v) for v in fields[1:6])
                cases[-1]["sos"].append([b0, b1, b2, 1.0, a1, a2])
            elif fields[0] == "point":
                cases[-1]["points"].append((float(fields[1]), float(fields[2])))
            else:
                raise ValueError("unknown line: " + line)
    return cases


def main():
    try:
        cases = read_cases(sys.argv[1])
    except (IndexError, ValueError, OSError) as error:
        print(error)
        return 2
    failures = 0
    for case in cases:
        frequencies = np.array([f for f, _ in case["points"]])
        _, h = signal.sosfreqz(np.array(case["sos"]), worN=frequencies, fs=case["rate"])
        for (f, m), expected in zip(case["points"], np.abs(h)):
            if m <= 0.0 or expected <= 0.0:
                failures += 1
                print("%s: no magnitude at %.3f Hz" % (case["name"], f))
                continue
            difference = 20.0 * math.log10(m) - 20.0 * math.log10(expected)
            if abs(difference) > TOLERANCE_DB:
                failures += 1
                print("%s: %.4f dB off at %.3f Hz" % (case["name"], difference, f))
    print("%d cases, %d disagreements" % (len(cases), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
