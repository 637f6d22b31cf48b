/*
 * Two checks of the vector dispatch run against the machine the tests are on. The first reads the
 * processor flags from /proc/cpuinfo and compares them with ProcessorFeatureMask bit by bit. The
 * second takes that mask as given, works out which implementation each value of the environment
 * switch should lead to, and runs InitialiseVectorDispatch anew for each value. The switch and the
 * dispatch choice belong to the whole process, so the second test puts both back before it ends.
 */
#include "base/vector/VectorDispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The flags of the first processor that the kernel lists.
std::set<std::string> KernelProcessorFlags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // With a start position of 0, rfind matches only at the beginning of the line, so a line that
    // merely contains "flags" further on is passed over.
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      std::set<std::string> flags;
      for (std::string word; words >> word;) {
        flags.insert(word);
      }
      return flags;
    }
  }
  // An empty set means that no such line was found, which the caller takes as a reason to skip and
  // not as a processor without features.
  return {};
}

TEST(VectorDispatchTest, TheFeatureMaskAgreesWithTheKernelsProcessorFlags) {
  const std::set<std::string> flags = KernelProcessorFlags();
  if (flags.empty()) {
    GTEST_SKIP() << "no processor flags in /proc/cpuinfo";
  }
  struct TFeatureFlagCase {
    EProcessorFeature mFeature;
    const char* mFlag;
  };
  // The kernel lists SSE3 as "pni"; the other names follow the feature's own.
  const TFeatureFlagCase cases[] = {
      {kProcessorFeatureSse2, "sse2"},     {kProcessorFeatureSse3, "pni"},   {kProcessorFeatureSsse3, "ssse3"},
      {kProcessorFeatureSse41, "sse4_1"},  {kProcessorFeatureSse42, "sse4_2"}, {kProcessorFeatureAvx, "avx"},
      {kProcessorFeatureAvx2, "avx2"},     {kProcessorFeatureFma, "fma"},    {kProcessorFeatureAvx512f, "avx512f"},
      {kProcessorFeatureAvx512vl, "avx512vl"},
  };
  const uint32_t mask = ProcessorFeatureMask();
  uint32_t known = 0;
  for (const TFeatureFlagCase& c : cases) {
    SCOPED_TRACE(c.mFlag);
    EXPECT_EQ((mask & c.mFeature) != 0, flags.count(c.mFlag) != 0);
    known |= c.mFeature;
  }
  // A bit outside the table fails here, so a feature added to the mask needs its row above.
  EXPECT_EQ(mask & ~known, 0u);
}

// The processor's features choose the implementation; the environment switch forces the plain
// loops or the AVX encodings, and asks in vain for AVX or AVX-512 where the processor has none.
TEST(VectorDispatchTest, TheProcessorAndTheEnvironmentSwitchChooseTheImplementation) {
  const char* previous = std::getenv("LUMBO_VECTOR_IMPLEMENTATION");
  // The text is copied because setenv and unsetenv may invalidate what getenv returned; afterwards
  // the old pointer only tells set from unset.
  const std::string saved = previous != nullptr ? previous : "";
  const uint32_t features = ProcessorFeatureMask();
  const bool hasAvx = (features & kProcessorFeatureAvx) != 0;
  const bool hasAvx512 = hasAvx && (features & kProcessorFeatureAvx512f) != 0 && (features & kProcessorFeatureAvx512vl) != 0;
  struct TSwitchCase {
    const char* mValue;  // nullptr: unset
    EVectorImplementation mExpected;
    const char* mName;
  };
  const EVectorImplementation avx = hasAvx ? EVectorImplementation::kAvx : EVectorImplementation::kPlainLoops;
  const char* avxName = hasAvx ? "avx" : "plain loops";
  const EVectorImplementation best = hasAvx512 ? EVectorImplementation::kAvx512 : avx;
  const char* bestName = hasAvx512 ? "avx512" : avxName;
  const TSwitchCase cases[] = {
      {nullptr, best, bestName},
      {"sse2", EVectorImplementation::kPlainLoops, "plain loops"},
      {"avx", avx, avxName},
      {"avx512", best, bestName},
      {"something else", best, bestName},
  };
  for (const TSwitchCase& c : cases) {
    SCOPED_TRACE(c.mValue != nullptr ? c.mValue : "unset");
    if (c.mValue != nullptr) {
      setenv("LUMBO_VECTOR_IMPLEMENTATION", c.mValue, 1);
    } else {
      unsetenv("LUMBO_VECTOR_IMPLEMENTATION");
    }
    // The dispatch has to run again after the environment has changed, or the checks below would
    // see the previous row's choice.
    InitialiseVectorDispatch();
    EXPECT_EQ(VectorImplementation(), c.mExpected);
    EXPECT_STREQ(VectorImplementationName(), c.mName);
    EXPECT_EQ(UsesAvxKernels(), c.mExpected == EVectorImplementation::kAvx || c.mExpected == EVectorImplementation::kAvx512);
    EXPECT_EQ(UsesAvx512Kernels(), c.mExpected == EVectorImplementation::kAvx512);
  }
  if (previous != nullptr) {
    setenv("LUMBO_VECTOR_IMPLEMENTATION", saved.c_str(), 1);
  } else {
    unsetenv("LUMBO_VECTOR_IMPLEMENTATION");
  }
  InitialiseVectorDispatch();
}

}  // namespace
