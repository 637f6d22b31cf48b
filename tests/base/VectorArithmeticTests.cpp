/*
 * Checks the float and double array routines against results worked out by hand or by the standard
 * library. The element-wise routines run from a table in which each case is a lambda applied to a
 * fresh destination; the other routines and the aligned vectors have tests of their own.
 * Comparisons are exact, so a routine that rounds differently fails. Where counts of zero or less
 * are tried, the outputs must keep the values they had before the call.
 */
#include "base/vector/AlignedVector.h"
#include "base/vector/VectorArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Each operation runs on a destination that starts as {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}.
struct TVectorOperationCase {
  const char* mName;
  std::function<void(float* destination, int count)> mRun;
  // The destination after a count of 10 (the eleventh element must stay 9).
  std::vector<float> mExpected;
};

// The alternating signs and growing sizes make both clamp limits take effect, and the second array
// changes from 0.5 to 2 halfway, so an operand read at the wrong index tends to show.
const float kVectorTestA[10] = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
const float kVectorTestB[10] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 2, 2, 2, 2, 2};

TEST(VectorArithmeticTest, ElementWiseOperationsAndTheirCountsOfZeroOrLess) {
  // The cases that accumulate or work in place read the initial 9: adding a product gives 9 + 1 *
  // 0.5 = 9.5 for the first element and 9 + -6 * 2 = -3 for the sixth. The in-place cases pass d
  // as source and destination at once.
  const TVectorOperationCase cases[] = {
      {"copy", [](float* d, int n) { VectorCopy(kVectorTestA, d, n); }, {1, -2, 3, -4, 5, -6, 7, -8, 9, -10}},
      {"zero", [](float* d, int n) { VectorZero(d, n); }, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"add", [](float* d, int n) { VectorAdd(kVectorTestA, kVectorTestB, d, n); },
       {1.5f, -1.5f, 3.5f, -3.5f, 5.5f, -4, 9, -6, 11, -8}},
      {"add in place", [](float* d, int n) { VectorAdd(kVectorTestA, d, d, n); }, {10, 7, 12, 5, 14, 3, 16, 1, 18, -1}},
      {"add a product", [](float* d, int n) { VectorAddProduct(kVectorTestA, kVectorTestB, d, n); },
       {9.5f, 8, 10.5f, 7, 11.5f, -3, 23, -7, 27, -11}},
      {"multiply by a constant", [](float* d, int n) { VectorMultiplyByConstant(kVectorTestA, -0.5f, d, n); },
       {-0.5f, 1, -1.5f, 2, -2.5f, 3, -3.5f, 4, -4.5f, 5}},
      {"multiply in place", [](float* d, int n) { VectorMultiplyByConstant(d, 2.0f, d, n); },
       {18, 18, 18, 18, 18, 18, 18, 18, 18, 18}},
      {"clamp", [](float* d, int n) { VectorClamp(kVectorTestA, -4.0f, 5.0f, d, n); }, {1, -2, 3, -4, 5, -4, 5, -4, 5, -4}},
      {"add a product with a constant", [](float* d, int n) { VectorAddProductOfConstant(kVectorTestA, 0.5f, d, n); },
       {9.5f, 8, 10.5f, 7, 11.5f, 6, 12.5f, 5, 13.5f, 4}},
      {"clamp below", [](float* d, int n) { VectorClampBelow(kVectorTestA, -4.0f, d, n); },
       {1, -2, 3, -4, 5, -4, 7, -4, 9, -4}},
      {"clamp above", [](float* d, int n) { VectorClampAbove(kVectorTestA, 5.0f, d, n); },
       {1, -2, 3, -4, 5, -6, 5, -8, 5, -10}},
  };
  for (const TVectorOperationCase& c : cases) {
    SCOPED_TRACE(c.mName);
    for (const int count : {0, -3}) {
      std::vector<float> untouched(11, 9.0f);
      c.mRun(untouched.data(), count);
      EXPECT_EQ(untouched, std::vector<float>(11, 9.0f));
    }
    std::vector<float> destination(11, 9.0f);
    c.mRun(destination.data(), 10);
    std::vector<float> expected = c.mExpected;
    expected.push_back(9.0f);
    EXPECT_EQ(destination, expected);
  }
}

TEST(VectorArithmeticTest, SumsAndExtremesOfEveryLengthAroundTheLaneCount) {
  std::vector<float> values;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    // The values run -1, 2, -3, 4 and so on. For n = 4 the sum is 2, the minimum -3 and the
    // maximum 4. Such small whole numbers add exactly in any order, so summing in lanes can't
    // change the result.
    values.push_back(static_cast<float>(n % 2 == 0 ? n : -n));
    float sum = 0.0f, minimum = 0.0f, maximum = 0.0f;
    VectorSum(values.data(), n, &sum);
    VectorMinMax(values.data(), n, &minimum, &maximum);
    float expectedSum = 0.0f;
    for (float v : values) {
      expectedSum += v;
    }
    EXPECT_EQ(sum, expectedSum);
    EXPECT_EQ(minimum, n == 1 ? -1.0f : static_cast<float>(-(n % 2 == 1 ? n : n - 1)));
    // A single value is its own maximum; without the special case the formula would give n - 1 =
    // 0, which is not in the data.
    EXPECT_EQ(maximum, n == 1 ? -1.0f : static_cast<float>(n % 2 == 0 ? n : n - 1));
  }
  float sum = 7.0f, minimum = 7.0f, maximum = 7.0f;
  VectorSum(values.data(), 0, &sum);
  VectorMinMax(values.data(), -1, &minimum, &maximum);
  EXPECT_EQ(sum, 7.0f);
  EXPECT_EQ(minimum, 7.0f);
  EXPECT_EQ(maximum, 7.0f);
}

TEST(VectorArithmeticTest, SinesCosinesAndTheFirFilterOnShortAndEmptyBlocks) {
  const double angles[3] = {0.0, M_PI / 2.0, -M_PI / 6.0};
  double sines[3] = {9, 9, 9};
  double cosines[3] = {9, 9, 9};
  VectorSin(angles, sines, 0);
  VectorCos(angles, cosines, -1);
  EXPECT_EQ(sines[0], 9.0);
  EXPECT_EQ(cosines[0], 9.0);
  VectorSin(angles, sines, 3);
  VectorCos(angles, cosines, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sines[i], std::sin(angles[i]));
    EXPECT_EQ(cosines[i], std::cos(angles[i]));
  }

  // Three taps over a block shorter than the delay line: the old delay line still feeds it and
  // shifts along.
  const float taps[3] = {1.0f, 10.0f, 100.0f};
  // Oldest sample first: the tap of 10 meets the 4 and the tap of 100 meets the 3. With two old
  // samples for three taps, the delay line is one shorter than the taps.
  float delayLine[2] = {3.0f, 4.0f};
  float work[2];
  float block[1] = {5.0f};
  VectorFirFilter(taps, 3, block, 0, delayLine, work);
  EXPECT_EQ(block[0], 5.0f);
  VectorFirFilter(taps, 3, block, 1, delayLine, work);
  EXPECT_EQ(block[0], 5.0f + 40.0f + 300.0f);
  EXPECT_EQ(delayLine[0], 4.0f);
  EXPECT_EQ(delayLine[1], 5.0f);
  float longer[4] = {1.0f, 0.0f, 0.0f, 2.0f};
  // Filters in place with {4, 5} left from the previous call: the first output is 1 + 10 * 5 + 100
  // * 4 = 451, the second 0 + 10 * 1 + 100 * 5 = 510. The last two inputs, 0 and 2, become the new
  // delay line.
  VectorFirFilter(taps, 3, longer, 4, delayLine, work);
  EXPECT_EQ(std::vector<float>(longer, longer + 4), (std::vector<float>{1.0f + 50.0f + 400.0f, 10.0f + 500.0f, 100.0f, 2.0f}));
  EXPECT_EQ(delayLine[0], 0.0f);
  EXPECT_EQ(delayLine[1], 2.0f);
  // No taps: silence.
  float silenced[2] = {1.0f, 2.0f};
  VectorFirFilter(taps, 0, silenced, 2, delayLine, work);
  EXPECT_EQ(silenced[0], 0.0f);
  EXPECT_EQ(silenced[1], 0.0f);
}

TEST(VectorArithmeticTest, DoubleCopiesAndZerosAndAlignedVectors) {
  // 1e300 is far beyond the range of a float, so a copy that passed through one would not keep it.
  const double source[3] = {1.5, -2.25, 1e300};
  double destination[4] = {7, 7, 7, 7};
  VectorCopy(source, destination, 3);
  EXPECT_EQ(destination[2], 1e300);
  EXPECT_EQ(destination[3], 7.0);
  VectorZero(destination, 2);
  EXPECT_EQ(destination[0], 0.0);
  EXPECT_EQ(destination[1], 0.0);
  EXPECT_EQ(destination[2], 1e300);

  // Sizes from one element to a thousand, as the alignment must not depend on the length.
  for (const std::size_t size : {1u, 3u, 17u, 1000u}) {
    TAlignedVector<float> floats(size, 1.0f);
    TAlignedVector<double> doubles(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(floats.data()) % kVectorAlignment, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(doubles.data()) % kVectorAlignment, 0u);
    EXPECT_EQ(floats[size - 1], 1.0f);
  }
}

}  // namespace
