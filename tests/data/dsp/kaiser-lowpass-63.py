# Writes the reference design of the 63-tap Kaiser low-pass (rate 1.0, pass band up to 0.115,
# beta 9.62046 for 96 dB, not normalised) with SciPy's window-method design, one tap per line.
# The DSP tests run it when LUMBO_UPDATE_GOLDEN_FILES=1 (it needs Debian's python3-scipy).
import sys

from scipy.signal import firwin

taps = firwin(63, 0.115, window=("kaiser", 9.62046), pass_zero=True, scale=False, fs=1.0)
sys.stdout.write("".join("%.17g\n" % tap for tap in taps))
