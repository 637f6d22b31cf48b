/*
 * Keeps two function pointers in atomics and answers each display question by calling the
 * installed one, or with a default when none is set.
 */
#include "hosting/host/PluginDisplayQueries.h"

#include <atomic>

namespace {

std::atomic<int (*)()> gPluginDisplayDpiMode{nullptr};
std::atomic<void (*)(int&, int&)> gPluginDisplayScaleStep{nullptr};

}  // namespace

void SetPluginDisplayQueries(const TPluginDisplayQueries& queries) {
  gPluginDisplayDpiMode.store(queries.mProcessDpiAwarenessMode, std::memory_order_release);
  gPluginDisplayScaleStep.store(queries.mScreenScaleStep, std::memory_order_release);
}

int PluginProcessDpiAwarenessMode() {
  int (*query)() = gPluginDisplayDpiMode.load(std::memory_order_acquire);
  return query ? query() : 0;
}

double PluginScreenScale() {
  void (*query)(int&, int&) = gPluginDisplayScaleStep.load(std::memory_order_acquire);
  int numerator = 8;
  int denominator = 8;
  if (query) {
    query(numerator, denominator);
  }
  // A query that leaves 12 and 8 gives 1.5; a zero or negative denominator gives 1.0 instead of a
  // division.
  return denominator > 0 ? static_cast<double>(numerator) / denominator : 1.0;
}
