# Writes the magnitudes of Linkwitz-Riley crossovers made of squared Butterworth filters, as
# SciPy designs and evaluates them: for each design one line with the order of the Butterworth
# filter, the cutoff and the rate, then at each probe frequency of the header line the low
# band's, the high band's and the sum's magnitude. An 8th-order Linkwitz-Riley band is a
# 4th-order Butterworth filter applied twice; a 4th-order one a 2nd-order Butterworth twice.
# The player tests run it when LUMBO_UPDATE_GOLDEN_FILES=1 (it needs Debian's python3-scipy).
from scipy.signal import butter, freqz

# Each probe divides the rate, so that a test sine has whole periods.
PROBES = [50.0, 200.0, 500.0, 800.0, 1000.0, 1200.0, 2000.0, 4800.0, 12000.0]
DESIGNS = [(4, 1000.0, 48000.0), (2, 1000.0, 48000.0)]

print(" ".join(f"{f:g}" for f in PROBES))
for order, cutoff, rate in DESIGNS:
    bl, al = butter(order, cutoff, btype="low", fs=rate)
    bh, ah = butter(order, cutoff, btype="high", fs=rate)
    _, hl = freqz(bl, al, worN=PROBES, fs=rate)
    _, hh = freqz(bh, ah, worN=PROBES, fs=rate)
    low = hl * hl
    high = hh * hh
    # Squared Butterworth bands of even order add up to an all-pass.
    total = low + high
    values = []
    for l, h, s in zip(low, high, total):
        values += [f"{abs(l):.9f}", f"{abs(h):.9f}", f"{abs(s):.9f}"]
    print(f"{order} {cutoff:g} {rate:g} " + " ".join(values))
