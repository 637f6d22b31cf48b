#include "base/vector/VectorDispatch.h"

#include <atomic>

namespace {

std::atomic<EVectorImplementation> gImplementation{EVectorImplementation::kNone};

}  // namespace

void InitialiseVectorDispatch() { gImplementation.store(EVectorImplementation::kPlainLoops, std::memory_order_release); }

EVectorImplementation VectorImplementation() { return gImplementation.load(std::memory_order_acquire); }

const char* VectorImplementationName() {
  return VectorImplementation() == EVectorImplementation::kPlainLoops ? "plain loops" : "none";
}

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
