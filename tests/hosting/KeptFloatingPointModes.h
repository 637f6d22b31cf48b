#pragma once

// TKeptFloatingPointModes: the calling thread's floating-point modes (MXCSR) as a test found
// them, loaded back when it ends. Installed plug-ins switch the loading thread's denormal modes
// on while their shared object loads, and the threads that later tests start would inherit
// them. A fixture holds one as its first member: made before SetUp, gone after TearDown.

#include <xmmintrin.h>

#include <cstdint>

class TKeptFloatingPointModes {
public:
  TKeptFloatingPointModes() : mModes(_mm_getcsr()) {}
  ~TKeptFloatingPointModes() { _mm_setcsr(mModes); }
  TKeptFloatingPointModes(const TKeptFloatingPointModes&) = delete;
  TKeptFloatingPointModes& operator=(const TKeptFloatingPointModes&) = delete;

private:
  uint32_t mModes;
};
