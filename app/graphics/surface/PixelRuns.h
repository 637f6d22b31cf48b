#pragma once

// FillPixels32: a run of 32-bit pixels set to one value. A long run goes to the C library's
// wide fill, which picks the widest stores the processor has (the plain loop compiles to the
// 16-byte stores of the baseline instruction set, and a page's fills write most of its
// pixels); a short one stays a loop, below the call's cost.

#include <cstddef>
#include <cstdint>
#include <cwchar>

inline constexpr std::size_t kWidePixelFillRun = 24;

inline void FillPixels32(uint32_t* run, std::size_t count, uint32_t value) {
  if constexpr (sizeof(wchar_t) == sizeof(uint32_t)) {
    if (count >= kWidePixelFillRun) {
      std::wmemset(reinterpret_cast<wchar_t*>(run), static_cast<wchar_t>(value), count);
      return;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    run[i] = value;
  }
}
