#pragma once

// Flush-to-zero (MXCSR bit 15) and denormals-are-zero (bit 6) for the lifetime of a scope, on
// the calling thread: every audio block and every vector operation whose results could become
// denormal runs inside one, so that no denormal ever slows the audio path down. The other bits
// of the control word stay as the caller had them; the destructor loads the saved word back,
// also when the scope is left by an exception. No anti-denormal noise is added anywhere.

#include <xmmintrin.h>

#include <cstdint>

inline constexpr uint32_t kFlushToZeroBit = 0x8000;
inline constexpr uint32_t kDenormalsAreZeroBit = 0x0040;

// Loads a saved word back into the SSE control and status register (MXCSR): the guard's restore
// step, a call of its own out of line.
void RestoreFloatingPointMode(const uint32_t* savedWord);

class TScopedFlushToZero {
public:
  TScopedFlushToZero() : mSavedWord(_mm_getcsr()) { _mm_setcsr(mSavedWord | kFlushToZeroBit | kDenormalsAreZeroBit); }
  ~TScopedFlushToZero() { RestoreFloatingPointMode(&mSavedWord); }
  TScopedFlushToZero(const TScopedFlushToZero&) = delete;
  TScopedFlushToZero& operator=(const TScopedFlushToZero&) = delete;

  uint32_t SavedWord() const { return mSavedWord; }

private:
  uint32_t mSavedWord;
};
