/*
 * Turns the processor's feature bits and one environment variable into a single enum value, held
 * in a process-wide atomic that the query functions read. InitialiseVectorDispatch is the one
 * writer; until it runs, the atomic holds kNone, for which both Uses functions return false.
 * ProcessorFeatureMask probes the processor on each call and does not touch the atomic.
 */
#include "base/vector/VectorDispatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<EVectorImplementation> gImplementation{EVectorImplementation::kNone};

// The implementation the processor and the environment's override allow.
EVectorImplementation SelectVectorImplementation() {
  const uint32_t features = ProcessorFeatureMask();
  const bool hasAvx = (features & kProcessorFeatureAvx) != 0;
  constexpr uint32_t kAvx512 = kProcessorFeatureAvx512f | kProcessorFeatureAvx512vl;
  // Both bits are needed: the mask is 0x300, so a processor with only the F bit gives 0x100 and
  // stays with kAvx.
  const bool hasAvx512 = hasAvx && (features & kAvx512) == kAvx512;
  const char* requested = std::getenv("LUMBO_VECTOR_IMPLEMENTATION");
  if (requested != nullptr && std::strcmp(requested, "sse2") == 0) {
    return EVectorImplementation::kPlainLoops;
  }
  // Tested before the "avx" request, so the override cannot grant AVX to a processor that lacks
  // it.
  if (!hasAvx) {
    return EVectorImplementation::kPlainLoops;
  }
  if (requested != nullptr && std::strcmp(requested, "avx") == 0) {
    return EVectorImplementation::kAvx;
  }
  // Also reached by "avx512" and by an unrecognised value, which therefore act as if the variable
  // were unset.
  return hasAvx512 ? EVectorImplementation::kAvx512 : EVectorImplementation::kAvx;
}

}  // namespace

void InitialiseVectorDispatch() { gImplementation.store(SelectVectorImplementation(), std::memory_order_release); }

EVectorImplementation VectorImplementation() { return gImplementation.load(std::memory_order_acquire); }

const char* VectorImplementationName() {
  switch (VectorImplementation()) {
    case EVectorImplementation::kPlainLoops:
      return "plain loops";
    case EVectorImplementation::kAvx:
      return "avx";
    case EVectorImplementation::kAvx512:
      return "avx512";
    case EVectorImplementation::kNone:
      break;
  }
  return "none";
}

bool UsesAvxKernels() {
  // Relaxed is enough, as the enum value is all that the caller takes from this load.
  const EVectorImplementation implementation = gImplementation.load(std::memory_order_relaxed);
  return implementation == EVectorImplementation::kAvx || implementation == EVectorImplementation::kAvx512;
}

bool UsesAvx512Kernels() { return gImplementation.load(std::memory_order_relaxed) == EVectorImplementation::kAvx512; }

uint32_t ProcessorFeatureMask() {
  __builtin_cpu_init();
  uint32_t mask = 0;
  // __builtin_cpu_supports accepts only a string literal, so the features are spelled out call by
  // call instead of looped over from a table.
  const auto add = [&mask](bool supported, EProcessorFeature feature) {
    if (supported) {
      mask |= feature;
    }
  };
  add(__builtin_cpu_supports("sse2"), kProcessorFeatureSse2);
  add(__builtin_cpu_supports("sse3"), kProcessorFeatureSse3);
  add(__builtin_cpu_supports("ssse3"), kProcessorFeatureSsse3);
  add(__builtin_cpu_supports("sse4.1"), kProcessorFeatureSse41);
  add(__builtin_cpu_supports("sse4.2"), kProcessorFeatureSse42);
  add(__builtin_cpu_supports("avx"), kProcessorFeatureAvx);
  add(__builtin_cpu_supports("avx2"), kProcessorFeatureAvx2);
  add(__builtin_cpu_supports("fma"), kProcessorFeatureFma);
  add(__builtin_cpu_supports("avx512f"), kProcessorFeatureAvx512f);
  add(__builtin_cpu_supports("avx512vl"), kProcessorFeatureAvx512vl);
  return mask;
}
