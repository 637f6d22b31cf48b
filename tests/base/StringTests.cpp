#include "base/text/String.h"

#include <gtest/gtest.h>

TEST(StringTest, Smoke) {
  TString s(u"abc");
  EXPECT_EQ(s.Length(), 3);
}
