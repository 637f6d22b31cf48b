#pragma once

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
