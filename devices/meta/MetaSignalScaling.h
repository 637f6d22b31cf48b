#pragma once

// The response curve that the signal follower and the key and velocity trackers put on their
// link's output: 16^z / 15 with z = x when the link's curve exponent h is exactly 1, else
// z = x^h (the power in single precision, the exponential in double). The devices apply it as
// ScaleSignalSpan, which maps 0 to 0 and 1 to 1, and only for exponents above 0 (every scaling
// but "Linear"). The other meta devices keep their own forms of this curve, which differ from
// this one in the last bit.

double ScaleSignal(float x, float h);
// ScaleSignal(x, h) - ScaleSignal(0, 1), as a float.
float ScaleSignalSpan(float x, float h);
