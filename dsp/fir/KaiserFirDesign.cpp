/*
 * Computes windowed-sinc filter taps. DesignKaiserBandPass turns the attenuation into a window
 * shape with KaiserBeta, evaluates the window through BesselI0, and fills the upper half of the
 * filter before mirroring it.
 */
#include "dsp/fir/KaiserFirDesign.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kBesselSeriesTolerance = 1e-6;

}  // namespace

double KaiserBeta(double attenuationDb) {
  if (attenuationDb > 50.0) {
    // 96 dB gives 0.1102 * 87.3, about 9.62.
    return 0.1102 * (attenuationDb - 8.7);
  }
  if (attenuationDb >= 21.0) {
    return 0.5842 * std::pow(attenuationDb - 21.0, 0.4) + 0.07886 * (attenuationDb - 21.0);
  }
  return 0.0;
}

double BesselI0(double z) {
  const double half = z / 2.0;
  double sum = 1.0;
  double factor = 1.0;
  double term = 1.0;
  for (int k = 1; term > kBesselSeriesTolerance * sum; ++k) {
    // Builds (z / 2)^k / k! step by step, without large powers or factorials. For z = 2 the terms
    // run 1, 0.25, 0.028; for z = 0 the first added term is 0 and the result is 1.
    factor *= half / k;
    term = factor * factor;
    sum += term;
  }
  return sum;
}

void DesignKaiserBandPass(float* taps, int numTaps, double sampleRate, double lowEdge, double highEdge,
                          double attenuationDb) {
  if (numTaps <= 0) {
    return;
  }
  const int middle = (numTaps - 1) / 2;
  const double beta = KaiserBeta(attenuationDb);
  const double windowNorm = BesselI0(beta);
  for (int n = 0; n <= middle; ++n) {
    // The centre takes the limit value, as the general formula would divide 0 by 0 there.
    const float ideal =
        n == 0 ? static_cast<float>(2.0 * (highEdge - lowEdge) / sampleRate)
               : static_cast<float>((std::sin(2.0 * std::numbers::pi * n * highEdge / sampleRate) -
                                     std::sin(2.0 * std::numbers::pi * n * lowEdge / sampleRate)) /
                                    (std::numbers::pi * n));
    // A single tap has no window to speak of (and n / M would be 0 / 0).
    const double ratio = middle == 0 ? 0.0 : static_cast<double>(n) / middle;
    // The ratio reaches exactly 1 at the edge, so the root stays real and the outermost tap is
    // scaled by 1 / I0(beta), not by 0.
    const double window = BesselI0(beta * std::sqrt(1.0 - ratio * ratio)) / windowNorm;
    taps[middle + n] = static_cast<float>(ideal * window);
  }
  // Copying makes the symmetry exact, and with it the linear phase: with 31 taps, 0 to 14 repeat
  // 30 down to 16.
  for (int i = 0; i < middle; ++i) {
    taps[i] = taps[2 * middle - i];
  }
}
