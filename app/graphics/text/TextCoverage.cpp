/*
 * Fills two lookup tables on first request and hands out pointers to them. Both getters pass
 * through one call_once, so the first caller builds both tables and concurrent callers wait until
 * they are complete.
 */
#include "app/graphics/text/TextCoverage.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

float gLightTextCoverage[kTextCoverageTableSize];
float gDarkTextCoverage[kTextCoverageTableSize];
std::once_flag gTextCoverageOnce;

void FillTextCoverageTables() {
  std::call_once(gTextCoverageOnce, [] {
    for (int i = 0; i < kTextCoverageTableSize; ++i) {
      const double coverage = double(i) / 256.0;
      // The curve passes 1 at i = 178 (256 · ln 2 is about 177.4), so entries from there on are
      // held at 1.
      gLightTextCoverage[i] = float(std::min(std::exp(coverage) - 1.0, 1.0));
      gDarkTextCoverage[i] = float(std::pow(coverage, 1.25));
    }
  });
}

}  // namespace

const float* LightTextCoverageTable() {
  FillTextCoverageTables();
  return gLightTextCoverage;
}

const float* DarkTextCoverageTable() {
  FillTextCoverageTables();
  return gDarkTextCoverage;
}
