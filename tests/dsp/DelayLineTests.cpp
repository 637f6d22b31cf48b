/*
 * Checks the ring buffer and the delay lines built on power-of-two rings. The plain line delays by
 * one sample less than its setting, and on a crossfaded change it plays the old ring out before
 * the new delay is heard. The stereo line pairs two delay lines and tracks how long a tail still
 * counts as signal. The fading line takes its delay with each Process call and blends two taps of
 * one ring. Counting signals make the source of an output sample readable, and the last test holds
 * a line with kept storage against one without.
 */
#include "dsp/audio/DelayRingBuffer.h"
#include "dsp/audio/FadingDelayLine.h"
#include "dsp/audio/SampleDelayLine.h"
#include "dsp/audio/StereoSampleDelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// 1, 2, 3, ...: every sample tells where it came from.
std::vector<float> DelayLineCountingSignal(int count, float first = 1.0f) {
  // Floats hold whole numbers exactly up to 2^24, far above the counts used here, so exact
  // comparison works.
  std::vector<float> samples(count);
  std::iota(samples.begin(), samples.end(), first);
  return samples;
}

TEST(SampleDelayLineTest, RingsArePowersOfTwoOfAtLeast32) {
  struct TRingSizeCase {
    int mDelay;
    int mRingSize;
  };
  // The size is the delay rounded up to a power of two, with 32 as the floor: 33 needs 64. Zero
  // and negative delays get no ring, yet Delay() still returns the number that was set.
  const TRingSizeCase cases[] = {{1, 32}, {5, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {1000, 1024}, {0, 0}, {-3, 0}};
  for (const TRingSizeCase& c : cases) {
    TSampleDelayLine line;
    line.SetDelay(c.mDelay, false);
    EXPECT_EQ(line.RingSize(), c.mRingSize) << "delay " << c.mDelay;
    EXPECT_EQ(line.Delay(), c.mDelay);
  }
  TDelayRingBuffer ring;
  struct TRingLengthCase {
    int mLength;
    int mSize;
    int mPositionAfter;
  };
  // The owner's position survives a length of the same size only.
  const TRingLengthCase lengths[] = {{100, 128, 0}, {120, 128, 5}, {129, 256, 0}, {256, 256, 5}, {0, 0, 0}, {-4, 0, 0}};
  for (const TRingLengthCase& c : lengths) {
    ring.SetPosition(5);
    ring.SetLength(c.mLength);
    EXPECT_EQ(ring.Size(), c.mSize) << "length " << c.mLength;
    EXPECT_EQ(ring.Length(), c.mLength);
    EXPECT_EQ(ring.Position(), c.mPositionAfter) << "length " << c.mLength;
  }
}

TEST(SampleDelayLineTest, AnInputLeavesDMinusOneStepsLater) {
  for (int delay : {2, 5, 33}) {
    TSampleDelayLine line;
    line.SetDelay(delay, false);
    std::vector<float> samples = DelayLineCountingSignal(100);
    line.Process(samples.data(), samples.data(), 100);
    for (int i = 0; i < 100; ++i) {
      // With a delay of 5, sample 1 appears at index 4. Each input is written before the output is
      // read, so a setting of D lags by D - 1.
      EXPECT_EQ(samples[i], i < delay - 1 ? 0.0f : static_cast<float>(i - delay + 2)) << delay << ", " << i;
    }
  }
}

TEST(SampleDelayLineTest, TheCurrentDelayStartsNoFade) {
  TSampleDelayLine line;
  line.SetDelay(10, false);
  std::vector<float> first = DelayLineCountingSignal(40);
  line.Process(first.data(), first.data(), 40);
  line.SetDelay(10, true);
  EXPECT_EQ(line.FadeRemaining(), 0);
  std::vector<float> second = DelayLineCountingSignal(8, 41.0f);
  line.Process(second.data(), second.data(), 8);
  // Step 40 reads the input from 9 steps earlier, which is 32. The sequence goes on without a gap
  // although a crossfade was asked for.
  EXPECT_EQ(second, DelayLineCountingSignal(8, 32.0f));
}

TEST(SampleDelayLineTest, ADelayChangeFadesTheOldSignalOutAndTheNewInputIn) {
  TSampleDelayLine line;
  line.SetDelay(5, false);
  std::vector<float> warmUp = DelayLineCountingSignal(40);
  line.Process(warmUp.data(), warmUp.data(), 40);
  // The ring (32) holds inputs 33 .. 40 at indices 0 .. 7 and 9 .. 32 at 8 .. 31; the write
  // position is 8, so the snapshot starts at index 4 with the old delay of 5.
  std::vector<float> snapshot(32);
  for (int j = 0; j < 32; ++j) {
    // Index 4 is the write position 8 minus the lag of 4. The snapshot starts with 37, the sample
    // due next after the last output of 36, so the change begins without a jump. After 40 it wraps
    // into the older samples from 9 on.
    const int index = (4 + j) & 31;
    snapshot[j] = index < 8 ? 33.0f + index : 1.0f + index;
  }
  line.SetDelay(10, true);
  EXPECT_EQ(line.FadeRemaining(), 32);
  const std::vector<float> input = DelayLineCountingSignal(50, 1000.0f);
  std::vector<float> output(50);
  // Two blocks: the fade carries over the block boundary.
  line.Process(input.data(), output.data(), 20);
  line.Process(input.data() + 20, output.data() + 20, 30);
  for (int i = 0; i < 32; ++i) {
    // The weight falls from 1 at step 0 to 1/32 at step 31. The factor 0.03125 is exactly 1/32 in
    // binary, which allows comparison without a tolerance.
    const float g = static_cast<float>(32 - i) * 0.03125f;
    ASSERT_EQ(output[i], g * snapshot[i]) << i;
  }
  // Then the new delay of 10 reads back the inputs as they were written, faded in by i/32.
  for (int t = 32; t < 50; ++t) {
    // The new delay of 10 lags by 9 steps. At t = 32 it reads input 23, stored at 23/32 of its
    // level, and from t = 41 on it reads inputs stored at full level.
    const int i = t - 9;
    const float g = static_cast<float>(32 - i) * 0.03125f;
    const float written = i < 32 ? (1.0f - g) * input[i] : input[i];
    ASSERT_EQ(output[t], written) << t;
  }
  EXPECT_EQ(line.FadeRemaining(), 0);
}

TEST(SampleDelayLineTest, AFadeOnAReleasedLineFadesZeros) {
  TSampleDelayLine line;
  // The line has no ring yet, so there is no old signal to play out. The fade still takes its full
  // 32 steps, longer than the delay itself.
  line.SetDelay(8, true);
  std::vector<float> samples = DelayLineCountingSignal(40);
  line.Process(samples.data(), samples.data(), 40);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(samples[i], 0.0f) << i;
  }
  // Input 26 (written at step 25 with weight 25/32) comes out 7 steps later.
  EXPECT_EQ(samples[32], (1.0f - 7.0f * 0.03125f) * 26.0f);
}

TEST(SampleDelayLineTest, SilenceOnAZeroRingLeavesInPlaceBuffersAndZeroesOthers) {
  TSampleDelayLine line;
  line.SetDelay(8, false);
  std::vector<float> inPlace(16, 3.0f);
  line.ProcessSilence(inPlace.data(), inPlace.data(), 16);
  // While the ring holds only zeros, an in-place buffer comes back as it was. A caller must
  // therefore go by its own silence flag and not expect zeros in the buffer.
  EXPECT_EQ(inPlace, std::vector<float>(16, 3.0f));
  std::vector<float> separate(16, 3.0f);
  line.ProcessSilence(inPlace.data(), separate.data(), 16);
  EXPECT_EQ(separate, std::vector<float>(16, 0.0f));

  // After real input the silent blocks carry the delayed tail, written over an in-place
  // buffer, until the ring holds only zeros again.
  std::vector<float> signal = DelayLineCountingSignal(8);
  line.Process(signal.data(), signal.data(), 8);
  std::vector<float> tail(8, 3.0f);
  line.ProcessSilence(tail.data(), tail.data(), 8);
  // The 3.0 in the buffer is never fed in. Sample 1 already left at the end of the signal block,
  // so 2 to 8 follow and then the first silent sample.
  EXPECT_EQ(tail, (std::vector<float>{2, 3, 4, 5, 6, 7, 8, 0}));
  // The tail has ended, but the ring of 32 still contains the signal until 32 silent samples have
  // been written: 8 above and 24 here. Until then the line goes on writing its zeros into the
  // buffer.
  for (int block = 0; block < 3; ++block) {
    std::vector<float> quiet(8, 3.0f);
    line.ProcessSilence(quiet.data(), quiet.data(), 8);
    EXPECT_EQ(quiet, std::vector<float>(8, 0.0f)) << block;
  }
  std::vector<float> untouched(8, 3.0f);
  line.ProcessSilence(untouched.data(), untouched.data(), 8);
  EXPECT_EQ(untouched, std::vector<float>(8, 3.0f));
}

TEST(SampleDelayLineTest, AReleasedLinePassesItsInputThrough) {
  TSampleDelayLine line;
  line.SetDelay(8, false);
  line.Release();
  EXPECT_EQ(line.RingSize(), 0);
  const std::vector<float> input = DelayLineCountingSignal(8);
  std::vector<float> output(8, 0.0f);
  line.Process(input.data(), output.data(), 8);
  EXPECT_EQ(output, input);
  // Without a ring there is no tail either, so a separate output buffer is simply zeroed.
  line.ProcessSilence(input.data(), output.data(), 8);
  EXPECT_EQ(output, std::vector<float>(8, 0.0f));
}

TEST(SampleDelayLineTest, AReservedRingKeepsItsSizeForShorterDelaysAndZero) {
  TSampleDelayLine line;
  line.Reserve(1001);
  // Reserving sizes the ring as a delay of 1001 would, but leaves the delay at 0.
  EXPECT_EQ(line.RingSize(), 1024);
  EXPECT_EQ(line.Delay(), 0);
  struct TReservedCase {
    int mDelay;
    int mFirstOut;
  };
  // A delay of D puts sample 1 out at index D - 1; 0 passes the input through.
  const TReservedCase cases[] = {{40, 39}, {0, 0}, {1001, 1000}, {2, 1}};
  for (const TReservedCase& c : cases) {
    SCOPED_TRACE(c.mDelay);
    line.SetDelay(c.mDelay, false);
    EXPECT_EQ(line.RingSize(), 1024);
    // The ring is shared by the cases, so without clearing it the samples of the previous delay
    // would come out first.
    line.Clear();
    std::vector<float> samples = DelayLineCountingSignal(1100);
    line.Process(samples.data(), samples.data(), 1100);
    EXPECT_EQ(samples[c.mFirstOut], 1.0f);
    if (c.mFirstOut > 0) {
      EXPECT_EQ(samples[c.mFirstOut - 1], 0.0f);
    }
  }
  // A longer delay still grows the ring; ending the reservation lets 0 free it.
  line.SetDelay(3000, false);
  EXPECT_EQ(line.RingSize(), 4096);
  // Ending the reservation alone is not what the test relies on: the ring is checked after the
  // following SetDelay(0), which may now release it.
  line.Reserve(0);
  line.SetDelay(0, false);
  EXPECT_EQ(line.RingSize(), 0);
}

TEST(StereoSampleDelayLineTest, NoLatencyPassesTheFlagAndTouchesNothing) {
  TStereoSampleDelayLine line;
  line.SetLatency(0, false);
  std::vector<float> left = DelayLineCountingSignal(8), right = DelayLineCountingSignal(8, 50.0f);
  // With zero latency the signal flag is returned as given and no ring exists, so the buffers stay
  // as they are.
  EXPECT_TRUE(line.Process(true, left.data(), right.data(), 8));
  EXPECT_FALSE(line.Process(false, left.data(), right.data(), 8));
  EXPECT_EQ(left, DelayLineCountingSignal(8));
  EXPECT_EQ(right, DelayLineCountingSignal(8, 50.0f));
  EXPECT_EQ(line.LeftLine().RingSize(), 0);
}

TEST(StereoSampleDelayLineTest, TheTailOfASignalBlockReportsSignalWhileItLasts) {
  constexpr int kLatency = 10;
  constexpr int kBlock = 16;
  TStereoSampleDelayLine line;
  line.SetLatency(kLatency, false);
  // The inner lines lag by one less than their setting, so a latency of 10 needs a delay of 11.
  EXPECT_EQ(line.LeftLine().Delay(), kLatency + 1);
  std::vector<float> left = DelayLineCountingSignal(kBlock), right = DelayLineCountingSignal(kBlock, 100.0f);
  EXPECT_TRUE(line.Process(true, left.data(), right.data(), kBlock));
  // A signal block sets the count to 10 - 1 + 16 = 25 samples.
  EXPECT_EQ(line.TailSamples(), kLatency - 1 + kBlock);
  // The inputs come out kLatency samples later.
  EXPECT_EQ(left[kLatency], 1.0f);
  EXPECT_EQ(right[kLatency + 1], 101.0f);
  struct TTailStep {
    bool mReportsSignal;
    int mTailAfter;
  };
  // A silent block reports signal if the count is above zero when it starts, and then takes its 16
  // frames off, stopping at 0: 25 becomes 9, 9 becomes 0, and the third block reports silence.
  const TTailStep steps[] = {{true, 9}, {true, 0}, {false, 0}};
  for (const TTailStep& step : steps) {
    std::vector<float> quietLeft(kBlock, 0.0f), quietRight(kBlock, 0.0f);
    EXPECT_EQ(line.Process(false, quietLeft.data(), quietRight.data(), kBlock), step.mReportsSignal);
    EXPECT_EQ(line.TailSamples(), step.mTailAfter);
  }
  // Clear drops the tail and the ring's content but keeps the latency.
  line.Process(true, left.data(), right.data(), kBlock);
  line.Clear();
  EXPECT_EQ(line.TailSamples(), 0);
  EXPECT_EQ(line.Latency(), kLatency);
  std::vector<float> quiet(kBlock, 0.0f), quietRight(kBlock, 0.0f);
  EXPECT_FALSE(line.Process(false, quiet.data(), quietRight.data(), kBlock));
  // The counting signal went in just before Clear, so anything left in the ring would show up in
  // this block.
  EXPECT_EQ(quiet, std::vector<float>(kBlock, 0.0f));
}

TEST(FadingDelayLineTest, AConstantDelayNeverFades) {
  TFadingDelayLine line;
  line.SetMaxDelay(64);
  const std::vector<float> input = DelayLineCountingSignal(300);
  std::vector<float> output(300);
  for (int block = 0; block < 3; ++block) {
    // The first delay a line is given takes effect at once, since there is no earlier tap to fade
    // from.
    line.Process(input.data() + block * 100, output.data() + block * 100, 100, 10);
    EXPECT_EQ(line.FadeRemaining(), 0);
  }
  for (int i = 0; i < 300; ++i) {
    // Here a delay of 10 means ten samples, unlike the plain line, where the same setting lags by
    // nine.
    ASSERT_EQ(output[i], i < 10 ? 0.0f : input[i - 10]) << i;
  }
}

TEST(FadingDelayLineTest, AChangedDelayCrossfadesOver255SamplesAcrossBlocks) {
  TFadingDelayLine line;
  line.SetMaxDelay(64);
  const std::vector<float> input = DelayLineCountingSignal(700);
  std::vector<float> output(700);
  line.Process(input.data(), output.data(), 100, 10);
  struct TFadeBlock {
    int mFadeAfter;
  };
  // The fade counts down across calls: 255 - 100 = 155, then 55, then it ends inside the third
  // block.
  const TFadeBlock blocks[] = {{155}, {55}, {0}, {0}};
  for (int b = 0; b < 4; ++b) {
    line.Process(input.data() + 100 + b * 100, output.data() + 100 + b * 100, 100, 20);
    EXPECT_EQ(line.FadeRemaining(), blocks[b].mFadeAfter) << "block " << b;
  }
  for (int t = 100; t < 500; ++t) {
    const float newTap = input[t - 20];
    // The old tap starts with a share of 255/256, so the new one is heard faintly from the first
    // sample. At t = 355 the count reaches 0 and the new tap stands alone.
    const int f = 255 - (t - 100);
    float expected = newTap;
    if (f > 0) {
      const float share = static_cast<float>(f) * 0.00390625f;
      expected = share * input[t - 10] + (1.0f - share) * newTap;
    }
    ASSERT_EQ(output[t], expected) << t;
  }
  // A change during a fade restarts it from the latest tap.
  line.Process(input.data() + 500, output.data() + 500, 50, 30);
  // 255 - 50 = 205 steps remain of the fade from 20 to 30 when the next change arrives.
  EXPECT_EQ(line.FadeRemaining(), 205);
  line.Process(input.data() + 550, output.data() + 550, 10, 5);
  EXPECT_EQ(line.FadeRemaining(), 245);
  const float share = 255.0f * 0.00390625f;
  // The old side of the restarted fade is the tap at 30, the delay last asked for. The tap at 20,
  // which was still fading out, no longer contributes.
  EXPECT_EQ(output[550], share * input[550 - 30] + (1.0f - share) * input[550 - 5]);
  EXPECT_EQ(line.CurrentDelay(), 5);
}

TEST(FadingDelayLineTest, AnyChangeOfTheMaximumClearsTheLine) {
  struct TMaximumCase {
    int mMaximum;
    int mRingSize;
  };
  // 60 keeps the ring of 64 and still clears it; 64 again keeps everything.
  const TMaximumCase cases[] = {{60, 64}, {100, 128}, {0, 0}};
  for (const TMaximumCase& c : cases) {
    TFadingDelayLine line;
    line.SetMaxDelay(64);
    std::vector<float> signal = DelayLineCountingSignal(64);
    // This fills the whole ring, so any sample that survives the change of maximum would be seen
    // in the output below.
    line.Process(signal.data(), signal.data(), 64, 8);
    line.SetMaxDelay(64);
    EXPECT_EQ(line.CurrentDelay(), 8);
    line.SetMaxDelay(c.mMaximum);
    EXPECT_EQ(line.RingSize(), c.mRingSize);
    // A current delay of -1 means that none has been used yet. The next Process call therefore
    // adopts its delay without a fade, and the four leading zeros come from the cleared ring.
    EXPECT_EQ(line.CurrentDelay(), -1);
    EXPECT_EQ(line.FadeRemaining(), 0);
    std::vector<float> after = DelayLineCountingSignal(8, 500.0f);
    line.Process(after.data(), after.data(), 8, 4);
    // Zeros come out of a cleared line; a line without a ring passes its input.
    const std::vector<float> expected =
        c.mRingSize == 0 ? DelayLineCountingSignal(8, 500.0f) : std::vector<float>{0, 0, 0, 0, 500, 501, 502, 503};
    EXPECT_EQ(after, expected) << "maximum " << c.mMaximum;
  }
}

TEST(FadingDelayLineTest, ClearingMidFadeKeepsTheRingAndStartsAfresh) {
  TFadingDelayLine line;
  line.SetMaxDelay(64);
  std::vector<float> signal = DelayLineCountingSignal(64);
  line.Process(signal.data(), signal.data(), 64, 8);
  // Sixteen steps into the change from 8 to 20 the fade still has 239 to go, so Clear has to drop
  // it along with the samples.
  line.Process(signal.data(), signal.data(), 16, 20);
  ASSERT_GT(line.FadeRemaining(), 0);
  line.Clear();
  EXPECT_EQ(line.RingSize(), 64);
  EXPECT_EQ(line.MaxDelay(), 64);
  EXPECT_EQ(line.CurrentDelay(), -1);
  EXPECT_EQ(line.FadeRemaining(), 0);
  std::vector<float> after = DelayLineCountingSignal(8, 500.0f);
  line.Process(after.data(), after.data(), 8, 4);
  EXPECT_EQ(after, (std::vector<float>{0, 0, 0, 0, 500, 501, 502, 503}));
}

}  // namespace

// A line that keeps its storage sounds as one that sizes its ring on every change: shrinking,
// releasing, growing within the storage and taking larger storage in (AdoptStorage, which
// keeps samples, position and fade) change nothing it puts out, and within the storage no
// change allocates.
TEST(SampleDelayLineTest, KeptStorageAndAdoptedStorageSoundAsFreshRings) {
  TSampleDelayLine kept;
  TSampleDelayLine fresh;
  kept.KeepStorage(true);
  TDelayRing first;
  // Only the capacity counts as storage: the vector is reserved but stays empty when it is handed
  // over.
  first.reserve(512);
  kept.AdoptStorage(first);
  ASSERT_EQ(kept.StorageSize(), 512);
  constexpr int kBlock = 48;
  float next = 1.0f;
  // Sends the same blocks through both lines and compares the outputs exactly. The counter runs on
  // between calls, so a sample misplaced by an earlier change cannot pass for a new one. A failed
  // assertion leaves this lambda, not the test.
  auto play = [&](int blocks) {
    for (int block = 0; block < blocks; ++block) {
      std::vector<float> a(kBlock), b(kBlock);
      for (int i = 0; i < kBlock; ++i) {
        a[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)] = next;
        next += 1.0f;
      }
      // One block in three goes through the silent path, so kept and fresh lines must also agree
      // on when a ring has run empty.
      if (block % 3 == 2) {
        kept.ProcessSilence(a.data(), a.data(), kBlock);
        fresh.ProcessSilence(b.data(), b.data(), kBlock);
      } else {
        kept.Process(a.data(), a.data(), kBlock);
        fresh.Process(b.data(), b.data(), kBlock);
      }
      ASSERT_EQ(a, b) << "delay " << kept.Delay();
    }
  };
  struct TDelayChange {
    int mDelay;
    bool mCrossfade;
    bool mAdoptAfter;
  };
  for (const TDelayChange& change : {TDelayChange{100, true, false}, TDelayChange{300, true, true},
                                     TDelayChange{40, false, false}, TDelayChange{0, true, false},
                                     TDelayChange{1000, true, false}, TDelayChange{17, true, true}}) {
    const int storage = kept.StorageSize();
    // Worked out before the change, against the storage held at that moment: a delay of 300 needs
    // a ring of 512, which just fits the first storage.
    const bool fits = kept.RingSizeFor(change.mDelay) <= storage;
    const std::size_t capacityBefore = static_cast<std::size_t>(storage);
    kept.SetDelay(change.mDelay, change.mCrossfade);
    fresh.SetDelay(change.mDelay, change.mCrossfade);
    // The ring size follows the delay even when the storage behind it is larger. A delay of 40
    // uses 64 entries in both lines.
    EXPECT_EQ(kept.RingSize(), fresh.RingSize());
    if (fits) {
      EXPECT_EQ(static_cast<std::size_t>(kept.StorageSize()), capacityBefore) << change.mDelay;
    }
    if (change.mAdoptAfter) {
      // Other storage taken in before the fade has played: the old storage comes back emptied.
      TDelayRing larger;
      // The maximum with 1 keeps the request above zero for a line whose ring is empty.
      larger.reserve(static_cast<std::size_t>(4 * std::max(kept.RingSize(), 1)));
      kept.AdoptStorage(larger);
      EXPECT_TRUE(larger.empty());
      EXPECT_GE(kept.StorageSize(), 4 * kept.RingSize());
      // Adopting storage between SetDelay and the next block must not use up or cancel the pending
      // fade, which play then runs through on both lines.
      EXPECT_EQ(kept.FadeRemaining(), change.mCrossfade ? TSampleDelayLine::kFadeLength : 0);
    }
    // Five blocks of 48 are 240 samples, enough for the fade of 32 to finish and for the new delay
    // to be heard after it when the delay is short enough.
    play(5);
  }
}
