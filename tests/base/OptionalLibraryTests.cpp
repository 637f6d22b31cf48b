/*
 * Opens shared libraries at run time, looks up functions by name and calls them through
 * OptionalEntry. A failed open or lookup yields a null pointer plus a text naming the culprit, and
 * OptionalEntry turns a null pointer into a call that returns zero or does nothing.
 */
#include "base/platform/OptionalLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

int gTouchedCount = 0;
void Touch(int count) { gTouchedCount += count; }

}  // namespace

TEST(OptionalLibraryTest, AnInstalledLibraryAnswersItsEntryPoints) {
  TOptionalLibrary library("libm.so.6");
  ASSERT_TRUE(library.IsOpen()) << library.Failure();
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(library.LookUp(cosine, "cos"));
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_TRUE(library.Failure().empty());

  // A name the library does not export: no entry, and the loader's text tells which.
  double (*missing)(double) = &::cos;
  // The pointer starts out at a real function, so the null check below shows that a failed lookup
  // overwrites it.
  EXPECT_FALSE(library.LookUp(missing, "lumbo_no_such_entry"));
  EXPECT_EQ(missing, nullptr);
  EXPECT_NE(library.Failure().find("lumbo_no_such_entry"), std::string::npos) << library.Failure();
}

TEST(OptionalLibraryTest, AMissingLibraryIsNotOpenAndHasNoEntryPoints) {
  TOptionalLibrary library("liblumbo-no-such-library.so.1");
  EXPECT_FALSE(library.IsOpen());
  EXPECT_NE(library.Failure().find("liblumbo-no-such-library.so.1"), std::string::npos) << library.Failure();
  int (*entry)(int) = nullptr;
  // The C library already loaded in this process exports abs, so a lookup that fell back to global
  // symbols would succeed here.
  EXPECT_FALSE(library.LookUp(entry, "abs"));
  EXPECT_EQ(entry, nullptr);
}

TEST(OptionalLibraryTest, AnEntryForwardsItsArgumentsAndAMissingOneAnswersNothingDone) {
  int (*absolute)(int) = &::abs;
  EXPECT_EQ(OptionalEntry(absolute)(-7), 7);
  gTouchedCount = 0;
  void (*touch)(int) = &Touch;
  OptionalEntry(touch)(3);
  EXPECT_EQ(gTouchedCount, 3);

  int (*noInteger)(int) = nullptr;
  EXPECT_EQ(OptionalEntry(noInteger)(-7), 0);
  const char* (*noText)(int) = nullptr;
  EXPECT_EQ(OptionalEntry(noText)(1), nullptr);
  void (*noTouch)(int) = nullptr;
  OptionalEntry(noTouch)(3);
  // Still 3 from the earlier call: the null entry added nothing.
  EXPECT_EQ(gTouchedCount, 3);
}
