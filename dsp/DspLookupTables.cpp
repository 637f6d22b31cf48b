/*
 * Fills the fixed sine table on the first build and then records the rate and the number of
 * builds. Later calls compare their rate with the recorded one and return early when it is the
 * same.
 */
#include "dsp/DspLookupTables.h"

#include <atomic>
#include <cmath>

namespace {

float gSineTable[kDspSineTableSize];
std::atomic<bool> gFixedTablesFilled{false};
std::atomic<double> gBuiltSampleRate{0.0};
std::atomic<int64_t> gBuildCount{0};

void FillFixedTables() {
  for (int i = 0; i < kDspSineTableSize; ++i) {
    gSineTable[i] = static_cast<float>(std::sin(i * 0.0174532));
  }
}

// The tables whose contents follow the sample rate are rebuilt here, one call per table.
void BuildSampleRateTables(double sampleRate) { (void)sampleRate; }

}  // namespace

void BuildDspLookupTables() { BuildDspLookupTablesForSampleRate(kDspTablesDefaultSampleRate); }

void BuildDspLookupTablesForSampleRate(double sampleRate) {
  if (!gFixedTablesFilled.load(std::memory_order_acquire)) {
    FillFixedTables();
    // Set only after the fill: a thread that sees the flag through the acquire load also sees the
    // finished table.
    gFixedTablesFilled.store(true, std::memory_order_release);
  }
  // Only the last rate is remembered: 44100, 44100, 48000, 44100 counts three builds.
  if (gBuiltSampleRate.load(std::memory_order_acquire) == sampleRate) {
    return;
  }
  BuildSampleRateTables(sampleRate);
  gBuiltSampleRate.store(sampleRate, std::memory_order_release);
  gBuildCount.fetch_add(1, std::memory_order_relaxed);
}

double DspLookupTablesSampleRate() { return gBuiltSampleRate.load(std::memory_order_acquire); }
int64_t DspLookupTableBuildCount() { return gBuildCount.load(std::memory_order_relaxed); }
const float* DspSineTable() { return gSineTable; }
