/*
 * Keeps the sine table in static storage, so readers see zeros until FillDspSineTable has run.
 */
#include "dsp/DspSineTable.h"

#include <cmath>

namespace {

float gSineTable[kDspSineTableSize];

}  // namespace

const float* DspSineTable() { return gSineTable; }

void FillDspSineTable() {
  for (int i = 0; i < kDspSineTableSize; ++i) {
    gSineTable[i] = static_cast<float>(std::sin(i * 0.0174532));
  }
}
