#include "dsp/audio/OnePoleSmoother.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(OnePoleSmootherTest, StartsAtOneMillisecondAt44100AndSetsBothValueAndState) {
  TOnePoleSmoother smoother;
  EXPECT_EQ(smoother.Value(), 0.0);
  EXPECT_EQ(smoother.State(), 0.0);
  EXPECT_DOUBLE_EQ(smoother.Coefficient(), std::exp(-1.0 / 44.1));
  EXPECT_DOUBLE_EQ(smoother.SlowCoefficient(), std::exp(-1.0 / 441.0));

  smoother.SetValue(3.5);
  EXPECT_EQ(smoother.Value(), 3.5);
  EXPECT_EQ(smoother.State(), 3.5);
  smoother.SetCoefficients(48000.0, 2.0);
  smoother.SetThirdCoefficient(1000.0, 5.0);
  EXPECT_DOUBLE_EQ(smoother.Coefficient(), std::exp(-1.0 / 96.0));
  EXPECT_DOUBLE_EQ(smoother.SlowCoefficient(), std::exp(-1.0 / 960.0));
  EXPECT_DOUBLE_EQ(smoother.ThirdCoefficient(), std::exp(-1.0 / 5.0));
}
