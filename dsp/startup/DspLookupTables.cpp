#include "dsp/startup/DspLookupTables.h"

#include "dsp/DspRounding.h"
#include "dsp/DspSineTable.h"
#include "dsp/filters/FilterBank1Tables.h"
#include "dsp/filters/FilterBank2Tables.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> gFixedTablesFilled{false};
std::atomic<double> gBuiltSampleRate{0.0};
std::atomic<int64_t> gBuildCount{0};
// The open read scopes (engine blocks). A release that sees none after the publication frees
// the older tables: a scope opened later loads the current ones (both sides order the counter
// and the tables' pointer with full fences).
std::atomic<int> gReadScopes{0};
// Two engines may be built on two threads at once: each build runs whole, so that both banks
// always hold the tables of one rate.
std::mutex gBuildMutex;

void FillFixedTables() {
  FillDspSineTable();
  TFilterBank1Tables::FillFixedTables();
}

// The tables whose contents follow the sample rate are rebuilt here, one call per table.
void BuildSampleRateTables(double sampleRate) {
  const int rate = TruncateToInt(sampleRate);
  TFilterBank1Tables::Update(rate);
  TFilterBank2Tables::Update(rate);
}

// Under the build lock, after a publication.
bool ReleaseSupersededUnlessRead() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (gReadScopes.load(std::memory_order_seq_cst) != 0) {
    return false;
  }
  TFilterBank1Tables::ReleaseSuperseded();
  TFilterBank2Tables::ReleaseSuperseded();
  return true;
}

}  // namespace

void BuildDspLookupTables() { BuildDspLookupTablesForSampleRate(kDspTablesDefaultSampleRate); }

void BuildDspLookupTablesForSampleRate(double sampleRate) {
  std::lock_guard<std::mutex> lock(gBuildMutex);
  if (!gFixedTablesFilled.load(std::memory_order_acquire)) {
    FillFixedTables();
    gFixedTablesFilled.store(true, std::memory_order_release);
  }
  if (gBuiltSampleRate.load(std::memory_order_acquire) == sampleRate) {
    return;
  }
  BuildSampleRateTables(sampleRate);
  gBuiltSampleRate.store(sampleRate, std::memory_order_release);
  gBuildCount.fetch_add(1, std::memory_order_relaxed);
  ReleaseSupersededUnlessRead();
}

bool ReleaseUnusedDspLookupTables() {
  std::lock_guard<std::mutex> lock(gBuildMutex);
  return ReleaseSupersededUnlessRead();
}

TDspTableReadScope::TDspTableReadScope() noexcept {
  gReadScopes.fetch_add(1, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

TDspTableReadScope::~TDspTableReadScope() { gReadScopes.fetch_sub(1, std::memory_order_seq_cst); }

int DspTableReadScopeCount() { return gReadScopes.load(std::memory_order_acquire); }

double DspLookupTablesSampleRate() { return gBuiltSampleRate.load(std::memory_order_acquire); }
int64_t DspLookupTableBuildCount() { return gBuildCount.load(std::memory_order_relaxed); }

void ReleaseDspLookupTables() {
  std::lock_guard<std::mutex> lock(gBuildMutex);
  TFilterBank1Tables::ReleaseAll();
  TFilterBank2Tables::ReleaseAll();
  gBuiltSampleRate.store(0.0, std::memory_order_release);
}
