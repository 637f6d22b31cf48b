/*
 * Compares a stereo FIR filter, with exact equality, against a plain convolution that uses the
 * filter's own taps. Noise passes through in blocks, into other buffers or in place, and the
 * filter's delay lines have to join the blocks into one signal. A new band may be set between two
 * blocks without losing that history. The last test counts the allocations made while a band is
 * designed and a block is processed.
 */
#include "dsp/fir/LinearPhaseFir.h"

#include "dsp/fir/KaiserFirDesign.h"
#include "tests/dsp/DspTestSignals.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The whole signal convolved at once, in the filter's order of summation.
std::vector<float> DirectConvolution(const std::vector<float>& input, const float* taps, int numTaps) {
  std::vector<float> output(input.size());
  for (std::size_t n = 0; n < input.size(); ++n) {
    float sum = 0.0f;
    for (int k = 0; k < numTaps; ++k) {
      // The index must be signed: at n = 0 and k = 1 it is -1, a sample before the signal, which
      // counts as 0 like an empty delay line. Unsigned, it would wrap to a huge index.
      const auto index = static_cast<std::ptrdiff_t>(n) - k;
      sum += taps[k] * (index >= 0 ? input[static_cast<std::size_t>(index)] : 0.0f);
    }
    output[n] = sum;
  }
  return output;
}

TEST(LinearPhaseFirTest, BlocksOfAnySizeEqualTheDirectConvolution) {
  struct TFirBlockCase {
    int mNumTaps;
    int mBlock;
    bool mInPlace;
  };
  // With 33 taps an output needs the 32 samples before it, so blocks of 1 or 7 draw on several
  // earlier calls. A single tap needs no history.
  const TFirBlockCase cases[] = {
      {33, 1, false}, {33, 7, false}, {33, 256, false}, {65, 1, true},
      {65, 7, true},  {65, 256, true}, {63, 40, false}, {1, 7, true},
  };
  for (const TFirBlockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mNumTaps << " taps, blocks of " << c.mBlock << (c.mInPlace ? ", in place" : ""));
    TLinearPhaseFir fir(c.mNumTaps);
    fir.SetBand(200.0, 5000.0, 44100.0, 60.0);
    const std::vector<float> left = MakeNoiseSignal(1, 600, 1.0f);
    const std::vector<float> right = MakeNoiseSignal(2, 600, 1.0f);
    std::vector<float> outLeft = left;
    std::vector<float> outRight = right;
    for (std::size_t start = 0; start < left.size(); start += static_cast<std::size_t>(c.mBlock)) {
      // The last block takes the remainder: 85 blocks of 7 leave 5 of the 600 samples, two of 256
      // leave 88.
      const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(c.mBlock), left.size() - start));
      if (c.mInPlace) {
        // Each call overwrites input that later blocks still need as history, so the filter must
        // have kept its own copy.
        fir.Process(outLeft.data() + start, outRight.data() + start, outLeft.data() + start, outRight.data() + start,
                    count);
      } else {
        fir.Process(left.data() + start, right.data() + start, outLeft.data() + start, outRight.data() + start, count);
      }
    }
    EXPECT_EQ(outLeft, DirectConvolution(left, fir.Taps(), c.mNumTaps));
    EXPECT_EQ(outRight, DirectConvolution(right, fir.Taps(), c.mNumTaps));
  }
}

TEST(LinearPhaseFirTest, ARedesignKeepsTheDelayLinesAndTheStoredBandIsNotRedesigned) {
  TLinearPhaseFir fir(33);
  std::vector<float> silence(40, 0.0f);
  fir.Process(silence.data(), silence.data(), silence.data(), silence.data(), 40);
  EXPECT_EQ(silence, std::vector<float>(40, 0.0f)) << "no band designed yet";

  fir.SetBand(0.0, 4000.0, 44100.0, 80.0);
  float expected[33];
  DesignKaiserBandPass(expected, 33, 44100.0, 0.0, 4000.0, 80.0);
  EXPECT_EQ(std::vector<float>(fir.Taps(), fir.Taps() + 33), std::vector<float>(expected, expected + 33));

  // The same band again designs nothing: a tap set by hand stays.
  fir.Taps()[0] = 0.5f;
  fir.SetBand(0.0, 4000.0, 44100.0, 80.0);
  EXPECT_EQ(fir.Taps()[0], 0.5f);
  // One changed argument, 80 to 79, is enough for a new design, which overwrites the tap set by
  // hand.
  fir.SetBand(0.0, 4000.0, 44100.0, 79.0);
  EXPECT_NE(fir.Taps()[0], 0.5f);

  // A change of band in the middle of a signal continues from the delay line.
  const std::vector<float> signal = MakeNoiseSignal(3, 100, 1.0f);
  std::vector<float> out = signal;
  std::vector<float> otherChannel(100, 0.0f);
  fir.Process(out.data(), otherChannel.data(), out.data(), otherChannel.data(), 50);
  fir.SetBand(1000.0, 3000.0, 44100.0, 80.0);
  fir.Process(out.data() + 50, otherChannel.data() + 50, out.data() + 50, otherChannel.data() + 50, 50);
  // Only the second half is compared, since the first was made with the old taps. Output 50
  // reaches back to input 18, which the filter can only have from before the change.
  const std::vector<float> direct = DirectConvolution(signal, fir.Taps(), 33);
  EXPECT_EQ(std::vector<float>(out.begin() + 50, out.end()), std::vector<float>(direct.begin() + 50, direct.end()));
}

TEST(LinearPhaseFirTest, ProcessingAllocatesNothing) {
  TLinearPhaseFir fir(65);
  std::vector<float> buffer = MakeNoiseSignal(4, 256, 1.0f);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // The filter has no band yet, so this call really designs one, and the count covers the design
  // as well as the processing.
  fir.SetBand(0.0, 0.2, 1.0, 96.0);
  fir.Process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), 256);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

}  // namespace
