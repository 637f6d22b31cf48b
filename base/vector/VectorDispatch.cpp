#include "base/vector/VectorDispatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<EVectorImplementation> gImplementation{EVectorImplementation::kNone};

// The implementation the processor and the environment's override allow.
EVectorImplementation SelectVectorImplementation() {
  const bool hasAvx = (ProcessorFeatureMask() & kProcessorFeatureAvx) != 0;
  const char* requested = std::getenv("LUMBO_VECTOR_IMPLEMENTATION");
  if (requested != nullptr && std::strcmp(requested, "sse2") == 0) {
    return EVectorImplementation::kPlainLoops;
  }
  return hasAvx ? EVectorImplementation::kAvx : EVectorImplementation::kPlainLoops;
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
    case EVectorImplementation::kNone:
      break;
  }
  return "none";
}

bool UsesAvxKernels() { return gImplementation.load(std::memory_order_relaxed) == EVectorImplementation::kAvx; }

uint32_t ProcessorFeatureMask() {
  __builtin_cpu_init();
  uint32_t mask = 0;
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
  return mask;
}
