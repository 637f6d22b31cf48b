#include "dsp/CurveTables.h"

#include <cmath>
#include <mutex>

double ExponentialCurveTable[kCurveTableSize];
double LogarithmicCurveTable[kCurveTableSize];

namespace {

// 1/4409 as the double the positions are stepped by.
constexpr double kCurveTableStep = 0.00022680880018144704;
// 1/99: the multiplication stands in for the division.
constexpr double kCurveTableOneNinetyNinth = 0.010101010101010102;

std::once_flag gCurveTablesFilled;

void ComputeCurveTables() {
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

// A later start-up would write the same values while another instance's audio thread reads
// them: filling once keeps the tables free of writes from then on.
void FillCurveTables() { std::call_once(gCurveTablesFilled, &ComputeCurveTables); }
