#include "base/startup/FloatingPointState.h"

#include <xmmintrin.h>

#include <atomic>

namespace {

// The register's value after reset: all exceptions masked, round to nearest, no flush to zero.
constexpr uint32_t kResetState = 0x1F80;

std::atomic<uint32_t> gLoadState{kResetState};

}  // namespace

uint32_t CurrentFloatingPointState() { return _mm_getcsr(); }

void CaptureLoadFloatingPointState() { gLoadState.store(CurrentFloatingPointState(), std::memory_order_relaxed); }

uint32_t LoadFloatingPointState() { return gLoadState.load(std::memory_order_relaxed); }
