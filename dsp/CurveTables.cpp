#include "dsp/CurveTables.h"

#include <cmath>

double ExponentialCurveTable[kCurveTableSize];
double LogarithmicCurveTable[kCurveTableSize];

namespace {

// 1/4409 as the double the positions are stepped by.
constexpr double kCurveTableStep = 0.00022680880018144704;
// 1/99: the multiplication stands in for the division.
constexpr double kCurveTableOneNinetyNinth = 0.010101010101010102;

// Filled while the library loads, before any other initialiser of the program runs (priority
// 101, the earliest a program may use): a device, a converter or a static made before the
// engine's start-up already reads the curve, and nothing writes the tables afterwards, so the
// audio threads read them without a lock.
__attribute__((constructor(101))) void FillCurveTables() {
  for (int i = 0; i <= kCurveTableLastPosition; ++i) {
    const double x = static_cast<double>(i) * kCurveTableStep;
    ExponentialCurveTable[i] = x > 0.0 ? (std::pow(10.0, 2.0 * x) - 1.0) * kCurveTableOneNinetyNinth : 0.0;
  }
  ExponentialCurveTable[kCurveTableSize - 1] = 1.0;
  for (int i = 0; i <= kCurveTableLastPosition; ++i) {
    const double x = static_cast<double>(i) * kCurveTableStep;
    LogarithmicCurveTable[i] = x > 0.0 ? 0.5 * std::log10(99.0 * x + 1.0) : 0.0;
  }
  LogarithmicCurveTable[kCurveTableSize - 1] = 1.0;
}

}  // namespace
