/*
 * Evaluates the curve in double and narrows once; 64 gives about 5.63 kHz.
 */
#include "dsp/converters/CutoffToHz.h"

#include <cmath>

float CutoffToHz(float cutoff) {
  return static_cast<float>(std::pow(static_cast<double>(cutoff) * 0.00787401574802, 1.7) * 18000.0 + 20.0);
}
