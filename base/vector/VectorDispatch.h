#pragma once

#include <cstdint>

// The project's vector layer: the buffer operations of the DSP code (copies, sums, products,
// clamps, ...) written as plain loops that the compiler vectorises. The process-wide start-up
// initialises the layer once, which selects the implementation every operation uses; there is
// one implementation today, so the choice is made once and fixed.

enum class EVectorImplementation {
  kNone,        // before the start-up initialised the layer
  kPlainLoops,  // loops the compiler vectorises for the build's instruction set
};

void InitialiseVectorDispatch();
EVectorImplementation VectorImplementation();
// "plain loops", or "none" before the initialisation.
const char* VectorImplementationName();

// The processor's classification as the vector layer sees it: one bit per instruction-set
// extension it can use, as the processor's identification reports them (cpuid). The audio
// engine's start-up logs it.
enum EProcessorFeature : uint32_t {
  kProcessorFeatureSse2 = 1u << 0,
  kProcessorFeatureSse3 = 1u << 1,
  kProcessorFeatureSsse3 = 1u << 2,
  kProcessorFeatureSse41 = 1u << 3,
  kProcessorFeatureSse42 = 1u << 4,
  kProcessorFeatureAvx = 1u << 5,
  kProcessorFeatureAvx2 = 1u << 6,
  kProcessorFeatureFma = 1u << 7,
  kProcessorFeatureAvx512f = 1u << 8,
};
uint32_t ProcessorFeatureMask();
