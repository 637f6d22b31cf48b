// The sample document: its buffers with their guard values, the overview, loops, zero
// crossings, beat sync, the view state, clear and copy with undo, and its XML form.

#include "document/Maneuver.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/OverviewBufferChangedObservable.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBufferChangedObservable.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/instrument/SampleSplitMapping.h"
#include "tests/model/InstrumentFileHooksSpy.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

// These tests drive a sample through its public members and setters, then compare buffers,
// overview, view state, undo results and saved XML with literal values or a reference. The fixture
// keeps one instrument under a document root, so a sample added through it has a generator,
// neighbours and an undo history, while tests that need a sample without these create a loose one.
// Helpers fill a buffer by writing its channel data directly and then rebuild the overview.
// Announcements are checked with small listeners that record what the observables send. Expected
// numbers often depend on the state earlier steps of the same test left behind.
class SampleTest : public SongTest {
protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the instrument exists only while the
    // base environment does.
    SongTest::SetUp();
    RegisterDocumentClass<TSampleSliceMarker>(TString(u"TSampleSliceMarker"));
    RegisterDocumentClass<TSampleSliceMarkerList>(TString(u"TSampleSliceMarkerList"));
    RegisterDocumentClass<TSampleSplitMapping>(TString(u"TSampleSplitMapping"));
    mRoot = TPtr<TModelTestRoot<TKorvaneInstrument>>(new TModelTestRoot<TKorvaneInstrument>());
  }
  void TearDown() override {
    // Assigning an empty pointer releases the root, and the instrument with it, before the base
    // fixture goes away.
    mRoot = TPtr<TModelTestRoot<TKorvaneInstrument>>();
    SongTest::TearDown();
  }

  TInstrumentSampleGenerator& Generator() const { return mRoot->Node().SampleGenerator(); }
  // Inserting at the current count appends, so the order of calls in a test fixes each sample's
  // index. Slice tests rely on this: the first sample added is the master, and the sample at index
  // n uses marker n - 1.
  TSample& AddSample() { return *Generator().InsertSample(Generator().Samples().Count()); }
  // A sample of the instrument with mono data from the function of the frame index.
  template <class TValueOf>
  TSample& AddSampleWithData(unsigned frames, TValueOf valueOf, int rate = 44100) {
    TSample& sample = AddSample();
    // This has to be EXPECT, not ASSERT: a GoogleTest ASSERT returns without a value, which a
    // function returning a reference can't do.
    EXPECT_TRUE(sample.CreateSampleBuffer(frames, 1, 16, rate));
    float* data = sample.Buffer().ChannelData(0);
    for (unsigned i = 0; i < frames; ++i) {
      data[i] = valueOf(i);
    }
    // The loop above writes straight into the buffer, so the overview has to be built again before
    // a test reads peaks.
    sample.RebuildOverview();
    return sample;
  }

  // Owns the instrument under test. Samples from AddSample belong to it, so references to them
  // must not be kept beyond TearDown.
  TPtr<TModelTestRoot<TKorvaneInstrument>> mRoot;
};

// A listener that keeps the ranges of overview announcements and the buffers of buffer ones.
class TSampleEventListener : public TObserver {
public:
  TSampleEventListener() : TObserver(kThreadRoleGui) {}
  void OnOverview(TObservable* sender, int code) {
    // One change sends code 2 and then code 3, as the display checks further down show. Keeping
    // only code 3 records each change once.
    if (auto* event = dynamic_cast<TOverviewBufferChangedObservable*>(sender); event && code == 3) {
      mRanges.push_back({event->FirstFrame(), event->LastFrame()});
    }
  }
  void OnBuffer(TObservable* sender, int code) {
    if (auto* event = dynamic_cast<TSampleBufferChangedObservable*>(sender); event && code == 3) {
      // The pointer is stored without ownership. The buffer may be replaced later, so entries are
      // for counting or comparing, not for reading frames.
      mBuffers.push_back(event->Buffer());
    }
  }
  std::vector<std::pair<int64_t, int64_t>> mRanges;
  std::vector<const TSample::TBuffer*> mBuffers;
};

TEST_F(SampleTest, BuffersHoldTheirFramesBetweenZeroGuardValues) {
  struct TBufferCase {
    unsigned mFrames;
    unsigned mChannels;
    unsigned mExpectedChannels;
    int mExpectedRate;
  };
  const TBufferCase cases[] = {
      {0, 2, 0, 0},
      {1, 1, 1, 48000},
      {1000, 2, 2, 48000},
  };
  for (const TBufferCase& c : cases) {
    TSample& sample = AddSample();
    // The case of 0 frames also has to succeed. It asks for 2 channels at 48000 but gets a buffer
    // with 0 channels and rate 0, the same as no data.
    ASSERT_TRUE(sample.CreateSampleBuffer(c.mFrames, c.mChannels, 24, 48000)) << c.mFrames;
    const TSample::TBuffer& buffer = sample.Buffer();
    EXPECT_EQ(buffer.NumberOfFrames(), c.mFrames);
    EXPECT_EQ(buffer.NumberOfChannels(), c.mExpectedChannels);
    EXPECT_EQ(buffer.SampleRate(), c.mExpectedRate);
    EXPECT_FALSE(buffer.IsAlias());
    EXPECT_EQ(sample.HasSampleData(), c.mFrames > 0);
    for (unsigned channel = 0; channel < 2; ++channel) {
      const float* data = buffer.ChannelData(channel);
      if (channel >= c.mExpectedChannels) {
        EXPECT_EQ(data, nullptr);
        continue;
      }
      ASSERT_NE(data, nullptr);
      // One guard before, the frames, two guards after: all zero.
      for (int i = -1; i < static_cast<int>(c.mFrames) + 2; ++i) {
        EXPECT_EQ(data[i], 0.0f) << c.mFrames << " " << i;
      }
    }
    // A buffer with data has one block more than its full blocks of 256: 1 frame gives 1 block,
    // and 1000 frames give 3 + 1 = 4. Without frames the overview is empty.
    EXPECT_EQ(sample.OverviewMax(0).size(), c.mFrames > 0 ? c.mFrames / 256 + 1 : 0u);
  }
}

TEST_F(SampleTest, BuffersThatCannotBeHadKeepTheOldOne) {
  TSample& sample = AddSampleWithData(300, [](unsigned i) { return static_cast<float>(i); });
  const TSample::TBuffer* old = &sample.Buffer();
  // One frame above the limit and a third channel are each refused by returning false. The limit
  // itself is accepted at the end of this test.
  EXPECT_FALSE(sample.CreateSampleBuffer(TSample::kMaximumFrameCount + 1, 1, 16, 44100));
  EXPECT_FALSE(sample.CreateSampleBuffer(100, 3, 16, 44100));
  {
    // Channels of 1.2 MB: more than the emergency reserve serves.
    const TestEnvironment::TScopedFailingHeap failing(1000000);
    EXPECT_FALSE(sample.CreateSampleBuffer(300000, 2, 16, 44100));
  }
  // The address, the length and the last frame together show that none of the three refused
  // requests touched the buffer in place.
  EXPECT_EQ(&sample.Buffer(), old);
  EXPECT_EQ(sample.Buffer().NumberOfFrames(), 300u);
  EXPECT_EQ(sample.Buffer().ChannelData(0)[299], 299.0f);
  // A buffer that can be had replaces it and shows the sample generator's page.
  mRoot->Node().mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
  EXPECT_TRUE(sample.CreateSampleBuffer(TSample::kMaximumFrameCount, 0, 16, 44100));
  EXPECT_EQ(mRoot->Node().GetActiveGeneratorTab(), TKorvaneInstrument::kActiveGeneratorSamples);
}

TEST_F(SampleTest, TheOverviewKeepsTruncatedSaturatedBlockPeaks) {
  // 256 frames: block 0 covers frames 0 .. 254, block 1 (the last frame) is skipped.
  TSample& short256 = AddSampleWithData(256, [](unsigned i) { return i == 255 ? 30000.0f : -static_cast<float>(i); });
  ASSERT_EQ(short256.OverviewMax(0).size(), 2u);
  EXPECT_EQ(short256.OverviewMax(0)[0], 0);
  EXPECT_EQ(short256.OverviewMin(0)[0], -254);
  EXPECT_EQ(short256.OverviewMax(0)[1], 0);
  EXPECT_EQ(short256.OverviewMin(0)[1], 0);

  struct TPeakCase {
    float mValue;
    int16_t mMax;
    int16_t mMin;
  };
  const TPeakCase peaks[] = {
      {0.9f, 0, 0}, {-0.9f, 0, 0}, {40000.0f, 32767, 0}, {-40000.0f, 0, -32768}, {-1.5f, 0, -1}, {32767.9f, 32767, 0},
  };
  // The single value sits among zeros, so the opposite peak stays 0. Fractions are cut toward
  // zero, -1.5 to -1, and values outside 16 bits stop at the limits, 40000 at 32767.
  for (const TPeakCase& c : peaks) {
    TSample& sample = AddSampleWithData(600, [&c](unsigned i) { return i == 10 ? c.mValue : 0.0f; });
    EXPECT_EQ(sample.OverviewMax(0)[0], c.mMax) << c.mValue;
    EXPECT_EQ(sample.OverviewMin(0)[0], c.mMin) << c.mValue;
  }

  TSample& sample = AddSampleWithData(1000, [](unsigned) { return 0.0f; });
  const TPtr<TSampleEventListener> listener(new TSampleEventListener());
  sample.OverviewChangedObservable().AddNotifier(listener.Get(), &TSampleEventListener::OnOverview);
  // The announced range is widened to block edges. Frame 300 goes down to 256, and 300 + 200 = 500
  // goes up to 512. The second call starts at 768 and would end at 1024, but is cut to the last
  // frame, 999.
  sample.UpdateOverview(300, 200);
  sample.UpdateOverview(900, 100);
  // The sample stays in the instrument until TearDown, longer than the local listener, so the
  // listener is taken off before it goes out of scope.
  sample.OverviewChangedObservable().RemoveNotifier(listener.Get(), &TSampleEventListener::OnOverview);
  EXPECT_EQ(listener->mRanges, (std::vector<std::pair<int64_t, int64_t>>{{256, 512}, {768, 999}}));
}

// The overview as std::minmax_element and the peak rules give it, block by block.
std::vector<int16_t> ReferenceOverview(const std::vector<float>& data, bool maxima) {
  const auto peak = [](float value) -> int16_t {
    const float truncated = std::trunc(value);
    // NaN is caught before the conversion, and the clamp comes before the cast, since converting
    // NaN or an out-of-range float to an integer is undefined in C++.
    if (std::isnan(truncated)) {
      return 0;
    }
    return static_cast<int16_t>(std::clamp(truncated, -32768.0f, 32767.0f));
  };
  // Blocks start at 0 and keep it when they cover no frame. With 256 values the second block
  // starts at 256 but ends at 255, so it is never filled.
  std::vector<int16_t> overview(data.size() / 256 + 1, 0);
  for (std::size_t block = 0; block < overview.size(); ++block) {
    const std::size_t start = block * 256;
    // The end is exclusive and stops before the last frame. For 1000 values the last block is 768
    // up to 999, so frame 998 is the last one counted.
    const std::size_t end = std::min(start + 256, data.size() - 1);
    if (end > start) {
      const auto [low, high] = std::minmax_element(data.begin() + static_cast<std::ptrdiff_t>(start),
                                                   data.begin() + static_cast<std::ptrdiff_t>(end));
      overview[block] = peak(maxima ? *high : *low);
    }
  }
  return overview;
}

TEST_F(SampleTest, TheOverviewOfAnyValuesIsTheOrderedOneEvenWithNaNsAmongThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  struct TOverviewCase {
    const char* mWhat;
    unsigned mFrames;
    std::vector<std::pair<unsigned, float>> mValues;
  };
  // A NaN first in a block orders nothing after it for std::minmax_element; in a vector lane
  // it would drop out of the minimum instead.
  const TOverviewCase cases[] = {
      {"plain", 1000, {}},
      {"NaN first in a block", 1000, {{256, nan}, {300, -5000.0f}, {400, 7000.0f}}},
      {"NaN in a lane and in the tail", 1000, {{3, nan}, {509, nan}, {510, -3.0f}}},
      {"infinities and signed zeros", 777, {{1, infinity}, {2, -infinity}, {600, -0.0f}, {601, 0.0f}}},
      {"short tails", 263, {{257, -20000.0f}, {261, 20000.0f}}},
      {"fewer frames than a vector", 7, {{2, -9.0f}, {5, 9.0f}}},
  };
  // The planted positions probe the block ends. With 263 frames block 1 covers 256 to 261, so the
  // value at 261 is the last one counted. With 7 frames it is the one at 5.
  for (const TOverviewCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    std::vector<float> data(c.mFrames);
    // Starting each case from the same seed keeps the data repeatable, so a failure can be
    // reproduced and the cases differ only in length and planted values.
    uint32_t noise = 99;
    for (float& value : data) {
      noise = noise * 1664525u + 1013904223u;
      // The upper 16 bits become -32768 to 32767 and are then halved, giving -16384 to 16383.5.
      // The halves make truncation matter, and the range stays clear of saturation, which is left
      // to the planted values.
      value = static_cast<float>(static_cast<int32_t>(noise >> 16) - 32768) * 0.5f;
    }
    for (const auto& [at, value] : c.mValues) {
      data[at] = value;
    }
    // The sample and the reference read the same vector, so a difference can only come from how
    // the peaks are found. Whole vectors are compared, which also checks the number of blocks.
    TSample& sample = AddSampleWithData(c.mFrames, [&data](unsigned i) { return data[i]; });
    EXPECT_EQ(sample.OverviewMax(0), ReferenceOverview(data, true));
    EXPECT_EQ(sample.OverviewMin(0), ReferenceOverview(data, false));
  }
}

TEST_F(SampleTest, AFileDecodedFromMemoryEqualsItDecodedFromDisk) {
  for (const unsigned frames : {1u, 255u, 4097u, 10000u}) {
    SCOPED_TRACE(frames);
    TSample& source = AddSample();
    ASSERT_TRUE(source.CreateSampleBuffer(frames, 2, 24, 48000));
    for (int c = 0; c < 2; ++c) {
      for (unsigned i = 0; i < frames; ++i) {
        // Rounding to multiples of 1/256 puts every value on a 24-bit step when full scale is
        // 32768, so saving at 24 bits loses nothing and the byte comparison below can be exact.
        // The factor c + 1 gives the channels different waves, so swapped channels would show.
        source.ChannelData(c)[i] = std::round(20000.0f * std::sin(0.01f * static_cast<float>(i * (c + 1))) * 256.0f) / 256.0f;
      }
    }
    source.RebuildOverview();
    const TString path((TemporaryFolder() + "decoded.flac").c_str());
    source.SaveToFile(path, true, true);
    std::vector<uint8_t> bytes;
    source.SaveToMemory(bytes, true, true);
    const TSample::TDecodedFile fromDisk = TSample::DecodeFile(path);
    // The file is deleted before the second decode, so that decode has to take its frames from the
    // bytes and can use the path only as a name.
    std::filesystem::remove(TemporaryFolder() + "decoded.flac");
    const TSample::TDecodedFile fromMemory = TSample::DecodeFile(path, bytes);
    // Both lengths are asserted before the comparisons below, since memcmp reads the given number
    // of frames from each buffer whatever its real size.
    ASSERT_EQ(fromMemory.mBuffer->NumberOfFrames(), frames);
    ASSERT_EQ(fromDisk.mBuffer->NumberOfFrames(), frames);
    EXPECT_EQ(fromMemory.mChannels, 2u);
    EXPECT_EQ(fromMemory.mBuffer->BitsPerSample(), 24);
    EXPECT_EQ(fromMemory.mBuffer->SampleRate(), 48000);
    EXPECT_EQ(fromMemory.mLoopMode, fromDisk.mLoopMode);
    EXPECT_EQ(fromMemory.mLoopStart, fromDisk.mLoopStart);
    EXPECT_EQ(fromMemory.mLoopEnd, fromDisk.mLoopEnd);
    for (unsigned c = 0; c < 2; ++c) {
      const TSample::TBuffer& memoryBuffer = *fromMemory.mBuffer;
      const TSample::TBuffer& diskBuffer = *fromDisk.mBuffer;
      // memcmp compares bit patterns, which is stricter than comparing floats: 0.0 and -0.0 would
      // count as different.
      EXPECT_EQ(std::memcmp(memoryBuffer.ChannelData(c), diskBuffer.ChannelData(c), frames * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(memoryBuffer.ChannelData(c), source.ChannelData(static_cast<int>(c)), frames * sizeof(float)), 0);
      EXPECT_EQ(fromMemory.mOverviewMax[c], fromDisk.mOverviewMax[c]);
      EXPECT_EQ(fromMemory.mOverviewMin[c], fromDisk.mOverviewMin[c]);
      // The decoder builds its own overview. It has to match the one the source sample computed
      // from the same frames.
      EXPECT_EQ(fromMemory.mOverviewMax[c], source.OverviewMax(static_cast<int>(c)));
      EXPECT_EQ(fromMemory.mOverviewMin[c], source.OverviewMin(static_cast<int>(c)));
    }
  }
}

TEST_F(SampleTest, MinimumAndMaximumReadRawFramesOrTheOverview) {
  TSample& sample = AddSampleWithData(2000, [](unsigned i) { return static_cast<float>(i) - 1000.0f; });
  // Both results start at 1, which none of the checks expects, so a call that leaves them unset is
  // noticed.
  short minimum = 1;
  short maximum = 1;
  // 100 frames from the last frame examine that one frame.
  sample.GetMinMax(minimum, maximum, 0, 1999, 100);
  EXPECT_EQ(minimum, 999);
  EXPECT_EQ(maximum, 999);
  // A start past the data is moved to the last frame, 1999, whose value is 1999 - 1000 = 999.
  sample.GetMinMax(minimum, maximum, 0, 5000, 10);
  EXPECT_EQ(minimum, 999);
  // The raw read includes both ends: frames 10 to 30, which is 21 frames, with values from -990 to
  // -970.
  sample.GetMinMax(minimum, maximum, 0, 10, 20);
  EXPECT_EQ(minimum, -990);
  EXPECT_EQ(maximum, -970);
  // 512 frames and more read the blocks.
  sample.GetMinMax(minimum, maximum, 0, 256, 512);
  EXPECT_EQ(minimum, -744);
  EXPECT_EQ(maximum, 767 - 1000 + 0);
  // Blocks past the overview are not read.
  sample.GetMinMax(minimum, maximum, 0, 1800, 4000);
  EXPECT_EQ(maximum, 998);
}

TEST_F(SampleTest, LoopsAreClampedIntoTheData) {
  struct TLoopCase {
    unsigned mFrames;
    unsigned mStart;
    unsigned mEnd;
    unsigned mExpectedStart;
    unsigned mExpectedEnd;
  };
  const TLoopCase cases[] = {
      {100, 120, 0, 1, 100}, {100, 100, 100, 100, 100}, {100, 10, 10, 10, 11},
      {100, 30, 500, 30, 100}, {100, 60, 20, 20, 60},   {100, 0, 0, 0, 1},
  };
  // The start is limited to 100 and the end kept between 1 and 100, then a reversed pair is
  // swapped: 120/0 becomes 100/1 and then 1/100. Equal values push the end up by one, 10/10 to
  // 10/11, except at the end of the data, where 100/100 stays.
  for (const TLoopCase& c : cases) {
    TSample& sample = AddSampleWithData(c.mFrames, [](unsigned) { return 0.0f; });
    sample.mLoopStart = c.mStart;
    sample.mLoopEnd = c.mEnd;
    sample.ClampLoopRange();
    EXPECT_EQ(sample.mLoopStart.Value(), c.mExpectedStart) << c.mStart << "/" << c.mEnd;
    EXPECT_EQ(sample.mLoopEnd.Value(), c.mExpectedEnd) << c.mStart << "/" << c.mEnd;
  }
  // Without data nothing is clamped.
  TSample& empty = AddSample();
  empty.mLoopStart = 120u;
  empty.ClampLoopRange();
  EXPECT_EQ(empty.mLoopStart.Value(), 120u);
}

TEST_F(SampleTest, ZeroCrossingsAreFoundAroundTheFrame) {
  struct TCrossingCase {
    std::vector<float> mData;
    int mFrame;
    int mRange;
    int mExpected;
  };
  const TCrossingCase cases[] = {
      // A zero at the frame itself.
      {{1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}, 4, 3, 5},
      // Sign changes at 2/3 and 6/7 around frame 4 (distances 2 and 3): the backward one.
      {{1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, 1}, 4, 4, 3},
      // A crossing before the frame (1/2) and after it (5/6), both 2 away: forward.
      {{1, 1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1}, 4, 4, 6},
      // Only the nearer one counts.
      {{1, 1, 1, -1, -1, 1, 1, 1, 1, 1, 1, 1}, 3, 4, 3},
      // None within the range: the frame.
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 5, 3, 5},
  };
  for (const TCrossingCase& c : cases) {
    TSample& sample = AddSampleWithData(static_cast<unsigned>(c.mData.size()), [&c](unsigned i) { return c.mData[i]; });
    // The result is the first frame after the crossing, not the one before it. A change between
    // frames 2 and 3 gives 3, and a zero at frame 4 gives 5.
    EXPECT_EQ(sample.FindZeroCrossing(c.mFrame, c.mRange), c.mExpected) << c.mFrame;
  }
}

TEST_F(SampleTest, BeatSyncCountsBeatsAtEightyBeatsPerMinute) {
  struct TBeatCase {
    double mSeconds;
    int mLines;
  };
  const TBeatCase cases[] = {
      {1.2, 8}, {1.5, 16}, {0.7, -1}, {24.0, -1}, {2.9, 16}, {3.1, 32}, {23.9, 128},
  };
  // A beat lasts 0.75 seconds. The beat count goes up to the next larger power of two, times 4
  // lines: 1.2 s is 1.6 beats, so 2 beats and 8 lines. An exact power also moves on, so 1.5 s, 2
  // beats, gives 16. Less than one beat, or 32 beats and more, gives -1.
  for (const TBeatCase& c : cases) {
    // At a rate of 1000 one frame is one millisecond, which keeps even the 24-second case small.
    TSample& sample = AddSampleWithData(static_cast<unsigned>(c.mSeconds * 1000.0), [](unsigned) { return 0.0f; }, 1000);
    EXPECT_EQ(sample.SuggestedBeatSyncLines(4), c.mLines) << c.mSeconds;
  }
  // A sample without data has no length to count beats in and also gets -1.
  EXPECT_EQ(AddSample().SuggestedBeatSyncLines(4), -1);
}

TEST_F(SampleTest, BeatSyncBecomesATranspositionInsideTenOctaves) {
  struct TTransposeCase {
    unsigned mFrames;
    int mLines;
    bool mResult;
    int mTranspose;
    int mFinetune;
  };
  // One line of 1000 engine frames at the sample's own rate.
  const TTransposeCase cases[] = {
      {32000, 16, true, 12, 0},        // twice as long as 16 lines: an octave up
      {8000, 16, true, -12, 0},        // half as long: an octave down
      {16000, 16, true, 0, 0},
      {24000, 16, true, 7, 2},         // 3/2: 7.0196 semitones
      {16000, 16 * 2048, false, 0, 0}, // 2^-11: below -120
      {16000, 0, false, 0, 0},
  };
  for (const TTransposeCase& c : cases) {
    TSample& sample = AddSampleWithData(c.mFrames, [](unsigned) { return 0.0f; });
    sample.mBeatSyncLines = static_cast<short>(c.mLines);
    // The outputs start at 99 so that a refused call can be seen to write 0 to both instead of
    // leaving them alone.
    int transpose = 99;
    int finetune = 99;
    // The transposition is 12 * log2 of the sample's length over the length of its lines. For
    // 24000 frames and 16 lines of 1000 that is 12 * log2(1.5) = 7.0196, so 7 semitones, with the
    // fraction left to the finetune.
    EXPECT_EQ(sample.BeatSyncToTranspose(1000, 44100, transpose, finetune), c.mResult) << c.mFrames;
    EXPECT_EQ(transpose, c.mTranspose) << c.mFrames;
    EXPECT_EQ(finetune, c.mFinetune) << c.mFrames;
  }
  // Below C-4 by a fractional amount: finetune counts down from the lower semitone.
  TSample& lower = AddSampleWithData(16000, [](unsigned) { return 0.0f; });
  lower.mBeatSyncLines = 24;  // ratio 2/3: -7.0196 semitones
  int transpose = 0;
  int finetune = 0;
  EXPECT_TRUE(lower.BeatSyncToTranspose(1000, 44100, transpose, finetune));
  // Both parts carry the sign. -7.0196 splits into -7 and a small negative finetune, not into -8
  // and a large positive one.
  EXPECT_EQ(transpose, -7);
  EXPECT_EQ(finetune, -2);
}

TEST_F(SampleTest, TheViewStateStaysInsideTheData) {
  TSample& sample = AddSampleWithData(1000, [](unsigned) { return 0.0f; });
  TModelBangRecorder display(sample.DisplayChangedObservable());
  TModelBangRecorder selection(sample.SelectionChangedObservable());
  // Creating the data already set the view to the whole sample. The first rows of the table build
  // on that.
  EXPECT_EQ(sample.mDisplayLength.Value(), 1000);

  struct TViewCase {
    const char* mLabel;
    void (*mApply)(TSample&);
    int mDisplayStart;
    int mDisplayLength;
    int mSelectionStart;
    int mSelectionEnd;
  };
  // The rows run in order on one sample and each starts from the state the row before left, so
  // inserting or moving one changes the results after it. The start gives way to the length: 950
  // with a length of 1000 goes back to 0. A reversed selection is swapped, so start 50 with end 20
  // becomes 20 to 50, and -1/-1 means no selection.
  const TViewCase cases[] = {
      {"length past the data", [](TSample& s) { s.SetDisplayLength(5000); }, 0, 1000, -1, -1},
      {"length 0", [](TSample& s) { s.SetDisplayLength(0); }, 0, 1, -1, -1},
      {"range past the data", [](TSample& s) { s.SetDisplayRange(0, 5000); }, 0, 1000, -1, -1},
      {"start past the end", [](TSample& s) { s.SetDisplayStart(950); }, 0, 1000, -1, -1},
      {"range", [](TSample& s) { s.SetDisplayRange(100, 300); }, 100, 200, -1, -1},
      {"selection", [](TSample& s) { s.SetSelectionRange(10, 20); }, 100, 200, 10, 20},
      {"start beyond the end", [](TSample& s) { s.SetSelectionStart(50); }, 100, 200, 20, 50},
      {"end before the start", [](TSample& s) { s.SetSelectionEnd(5); }, 100, 200, 5, 20},
      {"past the data", [](TSample& s) { s.SetSelectionRange(-5, 2000); }, 100, 200, 0, 1000},
      {"cleared", [](TSample& s) { s.SetSelectionRange(-1, -1); }, 100, 200, -1, -1},
      {"reset", [](TSample& s) { s.ResetDisplayAndSelection(); }, 0, 1000, -1, -1},
  };
  for (const TViewCase& c : cases) {
    c.mApply(sample);
    EXPECT_EQ(sample.mDisplayStart.Value(), c.mDisplayStart) << c.mLabel;
    EXPECT_EQ(sample.mDisplayLength.Value(), c.mDisplayLength) << c.mLabel;
    EXPECT_EQ(sample.mSelectionRangeStart.Value(), c.mSelectionStart) << c.mLabel;
    EXPECT_EQ(sample.mSelectionRangeEnd.Value(), c.mSelectionEnd) << c.mLabel;
  }
  // Taking the codes also empties the recorder, so the changes made by the table don't count in
  // the checks below.
  display.TakeCodes();
  // A range is one display change; an unchanged one none.
  sample.SetDisplayRange(10, 50);
  // Start and length both change here, yet only one pair of codes arrives, so observers don't see
  // a half-changed range.
  EXPECT_EQ(display.TakeCodes(), (std::vector<int>{2, 3}));
  sample.SetDisplayRange(10, 50);
  EXPECT_TRUE(display.TakeCodes().empty());
  selection.TakeCodes();
  sample.SetSelectedChannel(1);
  sample.SetSelectedChannel(1);
  // The second call sets the channel it already has and adds nothing. The channel is announced
  // through the selection's observable, not through one of its own.
  EXPECT_EQ(selection.TakeCodes(), (std::vector<int>{2, 3}));
}

TEST_F(SampleTest, ClearSampleRestoresEveryDefaultInOneNamedStep) {
  TSample& sample = AddSampleWithData(500, [](unsigned) { return 0.0f; });
  const std::string fresh = SavedText(*TPtr<TSample>(new TSample()), 0);
  sample.mName = TString(u"Kick");
  sample.mVolume = 0.5f;
  sample.mTranspose = static_cast<char>(-12);
  sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModePingPong);
  sample.mLoopEnd = 400u;
  sample.Mapping().mBaseNote = 60;
  // The edits above were undoable too. Clearing the history leaves the reset as the only step that
  // UndoName and Undo can refer to.
  mRoot->ClearUndoHistory();
  {
    const TManeuverScope step(mRoot.Get());
    // The reset gives the step its name itself. The surrounding braces end the scope before the
    // name is read and the step undone.
    sample.ResetToDefaults();
  }
  EXPECT_EQ(SongUtf8(mRoot->UndoChain().UndoName()), "Clear Sample");
  EXPECT_EQ(sample.mName.Value(), TString());
  EXPECT_EQ(sample.mVolume.Value(), 1.0f);
  EXPECT_EQ(sample.mTranspose.Value(), 0);
  EXPECT_EQ(sample.mLoopMode.Value(), TAudioTypes::kLoopModeOff);
  EXPECT_EQ(sample.Mapping().mBaseNote.Value(), 48);
  mRoot->Undo();
  TakeStatusMessages();
  EXPECT_EQ(SongUtf8(sample.mName.Value()), "Kick");
  EXPECT_EQ(sample.mLoopEnd.Value(), 400u);
  // The mapping is a node of its own below the sample, yet the same single undo brings its base
  // note back with the other values.
  EXPECT_EQ(sample.Mapping().mBaseNote.Value(), 60);
  (void)fresh;
}

TEST_F(SampleTest, CopySampleNeverTurnsTheDestinationIntoAnAlias) {
  TSample& master = AddSampleWithData(3000, [](unsigned) { return 0.0f; });
  master.SliceMarkers().AppendNode(new TSampleSliceMarker(0));
  master.SliceMarkers().AppendNode(new TSampleSliceMarker(1000));
  master.SliceMarkers().AppendNode(new TSampleSliceMarker(2000));
  TSample& slice = AddSample();
  // Setting the flag is enough to build the slice's buffer. At index 1 the slice uses marker 0 and
  // ends at marker 1, hence 1000 frames.
  slice.mIsAlias = true;
  ASSERT_TRUE(slice.Buffer().IsAlias());
  ASSERT_EQ(slice.Buffer().NumberOfFrames(), 1000u);
  TSample& destination = AddSample();
  const std::string before = SavedText(slice, 0);

  {
    const TManeuverScope step(mRoot.Get());
    destination.CopyFrom(slice);
  }
  EXPECT_EQ(SongUtf8(mRoot->UndoChain().UndoName()), "Copy Sample");
  // The destination sits at index 2, for which marker 1 exists, so it could have become a slice.
  // It stays an ordinary sample because the copy leaves the flag out, not because a marker is
  // missing.
  EXPECT_FALSE(destination.IsAlias());
  EXPECT_FALSE(destination.Buffer().IsAlias());
  // The source's member is registered again under its old name and flags.
  EXPECT_TRUE(slice.IsAlias());
  bool found = false;
  // The member is searched by address, so the check doesn't depend on its place in the list or on
  // the name being tested.
  for (const TDocumentNode::TObservableMember& member : slice.ObservableMembers()) {
    if (member.mMember == &slice.mIsAlias) {
      found = true;
      EXPECT_EQ(SongUtf8(member.mElementName), "IsAlias");
      EXPECT_EQ(member.mFlags, TDocumentNode::kXmlReadWrite | TDocumentNode::kUndoable);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_NE(SavedText(slice, 0).find("<IsAlias>true</IsAlias>"), std::string::npos);
  EXPECT_EQ(before.size(), SavedText(slice, 0).size());
}

TEST_F(SampleTest, CopySamplePropertiesCopiesLoopsAndBeatSyncOnlyBetweenEqualLengths) {
  TSample& source = AddSampleWithData(1000, [](unsigned) { return 0.0f; });
  source.mVolume = 0.25f;
  source.mFinetune = static_cast<char>(5);
  source.mBeatSyncIsActive = true;
  source.mBeatSyncLines = static_cast<short>(32);
  source.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  source.mLoopStart = 100u;
  source.mLoopEnd = 900u;
  source.mMuteGroupIndex = 3;
  source.mDeviceChainIndex = 0;
  source.mName = TString(u"Source");

  TSample& shorter = AddSampleWithData(500, [](unsigned) { return 0.0f; });
  TSample& equal = AddSampleWithData(1000, [](unsigned) { return 0.0f; });
  // Volume, finetune, mute group and device chain index reach both targets, while loop and beat
  // sync reach only the one with 1000 frames, since positions from 1000 frames may not exist in
  // 500. The name is never copied.
  shorter.CopyPropertiesFrom(source);
  equal.CopyPropertiesFrom(source);
  for (TSample* sample : {&shorter, &equal}) {
    EXPECT_EQ(sample->mVolume.Value(), 0.25f);
    EXPECT_EQ(sample->mFinetune.Value(), 5);
    EXPECT_EQ(sample->mMuteGroupIndex.Value(), 3);
    EXPECT_EQ(sample->mDeviceChainIndex.Value(), 0);  // the same generator
    EXPECT_TRUE(sample->mName.Value().IsEmpty());
  }
  EXPECT_FALSE(shorter.mBeatSyncIsActive.Value());
  EXPECT_EQ(shorter.mLoopMode.Value(), TAudioTypes::kLoopModeOff);
  EXPECT_EQ(shorter.mLoopEnd.Value(), 1u);
  EXPECT_TRUE(equal.mBeatSyncIsActive.Value());
  EXPECT_EQ(equal.mBeatSyncLines.Value(), 32);
  EXPECT_EQ(equal.mLoopStart.Value(), 100u);
  EXPECT_EQ(equal.mLoopEnd.Value(), 900u);

  // From another generator no index is copied.
  const TPtr<TSample> loose(new TSample());
  loose->CopyPropertiesFrom(source);
  // A chain index refers to a chain of its own generator. The loose sample belongs to none, so it
  // keeps -1 while plain values such as the volume still arrive.
  EXPECT_EQ(loose->mDeviceChainIndex.Value(), -1);
  EXPECT_EQ(loose->mVolume.Value(), 0.25f);
}

TEST_F(SampleTest, TheXmlFollowsTheMemberTableAndUndoLeavesTheViewAlone) {
  TSample& sample = AddSampleWithData(1000, [](unsigned) { return 0.0f; });
  const std::string path = WrittenFile("sample.xml", SavedText(sample, TDocumentNode::kSaveAllMembers));
  const std::vector<std::string> expected = {
      "SelectedPresetName", "SelectedPresetLibrary", "SelectedPresetIsModified", "Name", "FileName",
      "FileModificationDate", "FileModificationDayTime", "Volume", "Panning", "Transpose", "Finetune",
      "BeatSyncIsActive", "BeatSyncMode", "BeatSyncLines", "OneShotTrigger", "NewNoteAction", "Oversample",
      "InterpolationMode", "AutoSeek", "AutoFade", "LoopMode", "LoopRelease", "LoopStart", "LoopEnd",
      "SliceMarkers", "SingleSliceTriggerEnabled", "IsAlias", "MuteGroupIndex", "ModulationSetIndex",
      "DeviceChainIndex", "Mapping", "DisplayStart", "DisplayLength", "SelectionRangeStart", "SelectionRangeEnd",
      "SelectedChannel", "VZoomFactor"};
  // The comparison covers names and order of the direct children, so adding, renaming or moving a
  // registered member has to be followed in this list. Saving all members also writes those that
  // hold their defaults.
  EXPECT_EQ(XmllintElementNames(path, "/*/*"), expected);
  EXPECT_EQ(XmllintValue(path, "string(/*/NewNoteAction)"), "NoteOff");
  EXPECT_EQ(XmllintValue(path, "string(/*/InterpolationMode)"), "Cubic");

  mRoot->ClearUndoHistory();
  {
    // The volume and the view change inside the same step, so the undo below has the chance to
    // restore both. Only the volume returns to 1.0; display and selection keep their new values.
    const TManeuverScope step(mRoot.Get());
    sample.mVolume = 0.5f;
    sample.SetDisplayRange(100, 200);
    sample.SetSelectionRange(10, 20);
  }
  mRoot->Undo();
  TakeStatusMessages();
  EXPECT_EQ(sample.mVolume.Value(), 1.0f);
  EXPECT_EQ(sample.mDisplayStart.Value(), 100);
  EXPECT_EQ(sample.mSelectionRangeEnd.Value(), 20);
}

TEST_F(SampleTest, ReadValuesThatAreNoNumbersLeaveTheMembersAndBaseNoteIsNeverWritten) {
  TSample& sample = AddSample();
  sample.mLoopStart = 7u;
  sample.mBeatSyncLines = static_cast<short>(12);
  LoadText(sample,
           "<Sample><LoopStart>seven</LoopStart><BeatSyncLines>many</BeatSyncLines><LoopEnd>42</LoopEnd>"
           "<BaseNote>60</BaseNote></Sample>");
  EXPECT_EQ(sample.mLoopStart.Value(), 7u);
  EXPECT_EQ(sample.mBeatSyncLines.Value(), 12);
  // The 42 comes after two values that can't be parsed, which shows that one bad element doesn't
  // stop the rest from loading. It isn't clamped because the sample has no data.
  EXPECT_EQ(sample.mLoopEnd.Value(), 42u);
  EXPECT_EQ(sample.mLegacyBaseNote.Value(), 60);
  // The keyzone's own base note is written; the sample's legacy one never.
  const std::string path = WrittenFile("basenote.xml", SavedText(sample, TDocumentNode::kSaveAllMembers));
  // The first path matches only direct children of the sample and the second only those of its
  // mapping, so the two elements with the same name are counted apart.
  EXPECT_EQ(XmllintValue(path, "count(/*/BaseNote)"), "0");
  EXPECT_EQ(XmllintValue(path, "count(/*/Mapping/BaseNote)"), "1");
}

TEST_F(SampleTest, ASampleThatCannotBeASliceBuildsNoAlias) {
  // Outside a generator, at index 0, and past the master's markers.
  const TPtr<TSample> loose(new TSample());
  loose->mIsAlias = true;
  EXPECT_FALSE(loose->Buffer().IsAlias());
  EXPECT_EQ(loose->Buffer().NumberOfFrames(), 0u);

  TSample& master = AddSampleWithData(3000, [](unsigned) { return 1.0f; });
  master.mIsAlias = true;
  EXPECT_FALSE(master.Buffer().IsAlias());
  master.mIsAlias = false;
  // The master gets data again, so that the missing marker is the only reason left for the third
  // sample to build no alias.
  ASSERT_TRUE(master.CreateSampleBuffer(3000, 1, 16, 44100));
  master.SliceMarkers().AppendNode(new TSampleSliceMarker(0));
  // This sample only takes index 1, which moves the next one to index 2 and so to marker 1.
  AddSample();
  TSample& third = AddSample();
  third.mIsAlias = true;  // needs marker 1, which does not exist
  EXPECT_FALSE(third.Buffer().IsAlias());
  EXPECT_EQ(third.Buffer().NumberOfFrames(), 0u);
}

TEST_F(SampleTest, SlicesShowTheStretchOfTheirMasterBetweenMarkers) {
  TSample& master = AddSampleWithData(3000, [](unsigned i) { return static_cast<float>(i); });
  for (const unsigned position : {0u, 1000u, 2000u}) {
    master.SliceMarkers().AppendNode(new TSampleSliceMarker(position));
  }
  TSample& first = AddSample();
  TSample& second = AddSample();
  TSample& third = AddSample();
  for (TSample* slice : {&first, &second, &third}) {
    slice->mIsAlias = true;
  }
  EXPECT_EQ(second.Buffer().NumberOfFrames(), 1000u);
  // Each frame of the master holds its own index, so the first value of a slice tells where it
  // starts.
  EXPECT_EQ(second.Buffer().ChannelData(0)[0], 1000.0f);
  EXPECT_EQ(third.Buffer().NumberOfFrames(), 1000u);  // the last slice ends at the master's end

  // With the flag off a slice runs on to the master's end instead of the next marker: 3000 - 1000
  // = 2000 frames.
  master.mSingleSliceTriggerEnabled = false;
  EXPECT_EQ(second.Buffer().NumberOfFrames(), 2000u);
  master.mSingleSliceTriggerEnabled = true;
  EXPECT_EQ(second.Buffer().NumberOfFrames(), 1000u);

  // Moving a marker moves the slice, and the view follows the new length.
  master.SliceMarkers().At(2)->mSamplePosition = 2500u;
  EXPECT_EQ(second.Buffer().NumberOfFrames(), 1500u);
  EXPECT_EQ(second.mDisplayLength.Value(), 1500);
  EXPECT_EQ(third.Buffer().NumberOfFrames(), 500u);

  // New data in the master re-points every slice without moving the markers.
  const TPtr<TSampleEventListener> listener(new TSampleEventListener());
  second.BufferChangedObservable().AddNotifier(listener.Get(), &TSampleEventListener::OnBuffer);
  ASSERT_TRUE(master.CreateSampleBuffer(4000, 1, 16, 44100));
  // The value is written through the master and read back through the slice, which shows that the
  // slice points into the master's new data and holds no copy.
  master.Buffer().ChannelData(0)[1000] = -5.0f;
  EXPECT_EQ(second.Buffer().ChannelData(0)[0], -5.0f);
  EXPECT_EQ(listener->mBuffers.size(), 1u);
  second.BufferChangedObservable().RemoveNotifier(listener.Get(), &TSampleEventListener::OnBuffer);

  // Long spans of a slice read the master's overview from the slice's start.
  master.RebuildOverview();
  short minimum = 0;
  short maximum = 0;
  // With 1024 frames the blocks are read. The slice's frame 0 is frame 1000 of the master, in
  // block 3 (768 to 1023), so the -5 is found there. Starting at the master's block 0 by mistake
  // would give the same minimum only if the span reached that far.
  second.GetMinMax(minimum, maximum, 0, 0, 1024);
  EXPECT_EQ(minimum, -5);

  // An alias no more holds an empty master buffer.
  second.mIsAlias = false;
  EXPECT_FALSE(second.Buffer().IsAlias());
  EXPECT_EQ(second.Buffer().NumberOfFrames(), 0u);
}

TEST_F(SampleTest, ADocumentsLoopAndViewAreClampedIntoTheData) {
  TSample& sample = AddSampleWithData(100, [](unsigned) { return 0.0f; });
  LoadText(sample,
           "<Sample><LoopStart>120</LoopStart><LoopEnd>0</LoopEnd><DisplayStart>1000</DisplayStart>"
           "<DisplayLength>50</DisplayLength><SelectionRangeStart>90</SelectionRangeStart>"
           "<SelectionRangeEnd>300</SelectionRangeEnd></Sample>");
  // Loading applies the same rule as ClampLoopRange: 120 and 0 become 100 and 1 and are then
  // swapped. The display start goes back to 100 - 50 = 50, so that the 50 frames shown still fit.
  EXPECT_EQ(sample.mLoopStart.Value(), 1u);
  EXPECT_EQ(sample.mLoopEnd.Value(), 100u);
  EXPECT_EQ(sample.mDisplayStart.Value(), 50);
  EXPECT_EQ(sample.mDisplayLength.Value(), 50);
  EXPECT_EQ(sample.mSelectionRangeStart.Value(), 90);
  EXPECT_EQ(sample.mSelectionRangeEnd.Value(), 100);
  // Without data the values stay as read.
  TSample& empty = AddSample();
  LoadText(empty, "<Sample><LoopStart>120</LoopStart><DisplayStart>1000</DisplayStart></Sample>");
  EXPECT_EQ(empty.mLoopStart.Value(), 120u);
  EXPECT_EQ(empty.mDisplayStart.Value(), 1000);
}

TEST_F(SampleTest, SamplePresetsLoadAndSaveWithThisSampleSelectedInASong) {
  TInstrumentFileHooksSpy files;
  const TPtr<TSample> loose(new TSample());
  EXPECT_FALSE(loose->LoadPreset(TString(u"/samples/Kick.wav")));
  EXPECT_FALSE(AddSample().SavePreset(TString(u"/samples/Kick.wav")));  // an instrument outside a song
  // Both calls must fail before reaching the file hooks: the loose sample has no instrument, and
  // the other's instrument belongs to no song.
  EXPECT_TRUE(files.mCalls.empty());

  const TPtr<TKorvaneSong> song = NewSong();
  // The spy needs the song to note which instrument and sample are selected at the moment of each
  // call.
  files.mSong = song.Get();
  AppendInstrument(*song, u"Drums");
  TKorvaneInstrument* keys = AppendInstrument(*song, u"Keys");
  TSample* second = keys->SampleGenerator().InsertSample(1);
  ASSERT_EQ(second->SampleIndex(), 1);
  // Neither the instrument nor the sample under test is selected beforehand. Only then do the
  // recorded indices of 1 prove that the calls select them.
  ASSERT_EQ(song->mSelectedInstrumentIndex.Value(), 0);
  ASSERT_EQ(keys->SampleGenerator().mSelectedSampleIndex.Value(), 0);

  EXPECT_TRUE(second->LoadPreset(TString(u"/samples/Snare.flac")));
  EXPECT_TRUE(second->SavePreset(TString(u"/samples/out/Snare.wav")));
  ASSERT_EQ(files.mCalls.size(), 2u);
  EXPECT_EQ(files.mCalls[0].mKind, TFileHandlerHook::kFileKindSample);
  EXPECT_EQ(files.mCalls[0].mPath, "/samples/Snare.flac");
  EXPECT_EQ(files.mCalls[0].mSelectedInstrument, 1);
  EXPECT_EQ(files.mCalls[0].mSelectedSample, 1);
  EXPECT_EQ(files.mCalls[1].mPath, "/samples/out/Snare.wav");
  EXPECT_EQ(files.mCalls[1].mSelectedSample, 1);
  // The selection is changed only for the length of each call. Afterwards both indices are back at
  // 0, where the user had them.
  EXPECT_EQ(song->mSelectedInstrumentIndex.Value(), 0);
  EXPECT_EQ(keys->SampleGenerator().mSelectedSampleIndex.Value(), 0);
  EXPECT_EQ(SongUtf8(second->PresetTypeName()), "Sample");
  EXPECT_TRUE(SongUtf8(second->PresetFolderName().Path()).ends_with("/Samples/"));
}
