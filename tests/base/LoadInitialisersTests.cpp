#include "base/crash/CrashHandling.h"
#include "base/startup/FloatingPointState.h"
#include "base/startup/LoadInitialisers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The test program's main ran the load initialisers before the first test.

TEST(LoadInitialisersTest, CrashHandlingIsOnFromTheLoad) { EXPECT_TRUE(IsCrashHandlingEnabled()); }

TEST(LoadInitialisersTest, TheLoadingThreadsFloatingPointStateIsKept) {
  // The control bits; the exception flags above them are sticky and set by any rounding.
  constexpr uint32_t kControlBits = 0xFFC0;
  const uint32_t atLoad = LoadFloatingPointState();
  EXPECT_EQ(atLoad & kControlBits, CurrentFloatingPointState() & kControlBits);
  // Flush to zero on, captured, and off again.
  constexpr uint32_t kFlushToZero = 0x8000;
  const uint32_t saved = CurrentFloatingPointState();
  __builtin_ia32_ldmxcsr(saved | kFlushToZero);
  CaptureLoadFloatingPointState();
  __builtin_ia32_ldmxcsr(saved);
  EXPECT_EQ(LoadFloatingPointState() & kControlBits, (saved | kFlushToZero) & kControlBits);
  __builtin_ia32_ldmxcsr(atLoad);
  CaptureLoadFloatingPointState();
}

}  // namespace
