#pragma once

#include <cstdint>

// The project's vector layer: the buffer operations of the DSP code (copies, sums, products,
// clamps, ...) written as plain loops that the compiler vectorises for the build's instruction
// set (SSE2), and the few kernels that have a hand-written AVX form beside them (the sinc
// sums of the resampler). The process-wide start-up initialises the layer once, which selects
// the implementation from the processor's features: AVX where the processor has it, the plain
// loops otherwise. Both give the same results to the bit, but for the resampler's sinc sums,
// which the AVX forms add in another order (the two differ within the rounding of single
// precision).
//
// Where the processor also has AVX-512 (F and VL), the AVX forms run in its encodings: the same
// instructions on 256-bit registers, but with 32 of them. The results are the same to the bit
// as the AVX encodings'.
//
// The environment variable "LUMBO_VECTOR_IMPLEMENTATION" overrides the choice when the layer
// is initialised: "sse2" forces the plain loops, "avx" the AVX forms in AVX encodings only
// (granted only where the processor has AVX), "avx512" asks for the AVX-512 encodings (granted
// only where the processor has them, else as "avx"). Tests use it to run every kernel through
// every path.

enum class EVectorImplementation {
  kNone,        // before the start-up initialised the layer: users take the plain loops
  kPlainLoops,  // loops the compiler vectorises for the build's instruction set (SSE2)
  kAvx,         // the plain loops, and the AVX forms of the kernels that have one
  kAvx512,      // as kAvx, the AVX forms in AVX-512 encodings (32 vector registers)
};

// Selects the implementation (again, when called again: the environment is read each time).
// Not on the audio thread: it reads the environment.
void InitialiseVectorDispatch();
EVectorImplementation VectorImplementation();
// "plain loops", "avx", "avx512", or "none" before the initialisation.
const char* VectorImplementationName();
// Whether the kernels that have an AVX form run it (in either encoding). Any thread; a relaxed
// atomic load.
bool UsesAvxKernels();
// Whether they run it in the AVX-512 encodings. Any thread; a relaxed atomic load.
bool UsesAvx512Kernels();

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
  kProcessorFeatureAvx512vl = 1u << 9,
};
uint32_t ProcessorFeatureMask();
