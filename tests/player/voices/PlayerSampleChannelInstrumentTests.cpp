// A sample voice over a fake voice context and a fake voice instrument: what it reads of the
// instrument when it starts (global volume, transpose, tuning) and where its output goes (the
// sample's effect chain, the direct buffer while the chains have latency, or the output), with
// no song, instrument or chain behind it.

#include "base/threads/ThreadManager.h"
#include "dsp/resampler/Resampler.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/modulation/FakeVoiceContext.h"
#include "tests/player/voices/FakeVoiceInstrument.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class PlayerSampleChannelInstrumentTest : public ::testing::Test {
protected:
  static constexpr float kSampleValue = 0.25f;

  void SetUp() override {
    mContext.mSampleRate = 44100;
    Renew();
    mpResampler = TPtr<TResampler>(new TResampler());
    mLeft.assign(kFrames, 0.0f);
    mRight.assign(kFrames, 0.0f);
    mVoiceLeft.assign(4 * kFrames, 0.0f);
    mVoiceRight.assign(4 * kFrames, 0.0f);
  }
  void TearDown() override { mpVoice.reset(); }

  // A new voice of a new instrument (the voice goes first: it holds the instrument's sample).
  void Renew() {
    mpVoice.reset();
    mpInstrument = std::make_unique<TFakeVoiceInstrument>();
    mContext.mpInstrument = mpInstrument.get();
    mpVoice = std::make_unique<TPlayerSampleChannel>(&mContext, nullptr);
  }
  TFakeVoiceInstrument& Instrument() const { return *mpInstrument; }

  // Sample 0 of the instrument: 4000 frames of kSampleValue, played by its chain `chain`.
  void AddSample(int chain = -1) {
    TPtr<TSample> document = TFakeVoiceInstrument::MakeDocument(4000, kSampleValue);
    document->mDeviceChainIndex = chain;
    Instrument().AddSample(mContext, document);
  }
  void Play(int note = 48, bool raw = false) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerSampleChannel::TTrigger trigger;
    trigger.mNote = note;
    trigger.mBaseNote = 48;
    trigger.mRaw = raw;
    mpVoice->Reset();
    mpVoice->AssignSample(0, 0);
    mpVoice->Trigger(nullptr, trigger);
  }
  // One block at `offset`: true when the output got it.
  bool Render(int offset = 0) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    return mpVoice->Render(*mpResampler, mLeft.data(), mRight.data(), kFrames, offset, mVoiceLeft.data(),
                           mVoiceRight.data());
  }

  static constexpr int kFrames = 256;
  TFakeVoiceContext mContext;
  std::unique_ptr<TFakeVoiceInstrument> mpInstrument;
  std::unique_ptr<TPlayerSampleChannel> mpVoice;
  TPtr<TResampler> mpResampler;
  std::vector<float> mLeft;
  std::vector<float> mRight;
  std::vector<float> mVoiceLeft;
  std::vector<float> mVoiceRight;
};

// The start reads the instrument's global volume into the read state, its transpose into the
// base pitch and its tuning's retuning into the step.
TEST_F(PlayerSampleChannelInstrumentTest, StartReadsTheInstrumentsVolumeTransposeAndTuning) {
  AddSample();
  Play(60);
  ASSERT_EQ(mpVoice->State(), TPlayerSampleChannel::kPlaying);
  const float plainVolume = mpVoice->ReadState().mVolume;
  const uint64_t plainStep = mpVoice->ReadState().mStep;
  EXPECT_DOUBLE_EQ(mpVoice->BasePitch(), 12.0);

  Instrument().mVolume = 0.5f;
  Instrument().mTranspose = -12;
  Play(60);
  EXPECT_FLOAT_EQ(mpVoice->ReadState().mVolume, plainVolume * 0.5f);
  EXPECT_DOUBLE_EQ(mpVoice->BasePitch(), 0.0);
  // An octave down: half the step.
  EXPECT_EQ(mpVoice->ReadState().mStep, plainStep / 2);

  // A retuning of a whole semitone raises the step as a semitone of transpose would.
  Instrument().mTranspose = 0;
  Instrument().mRetuning = 1.0;
  Play(59);
  EXPECT_EQ(mpVoice->ReadState().mStep, plainStep);
}

// Where a block goes, by the voice's rawness, the instrument's chains, the sample's chain index
// and the direct path's delay.
TEST_F(PlayerSampleChannelInstrumentTest, OutputGoesToTheChainTheDirectBufferOrTheOutput) {
  struct TCase {
    const char* mName;
    bool mRaw;
    int mChainCount;
    int mSampleChain;
    int mDirectPathDelay;
    // The mix the instrument received (-1 the direct buffer), or none (-2): then the output.
    int mMixedInto;
  };
  const TCase cases[] = {
      {"no chains: the output", false, 0, 0, 64, -2},
      {"a raw voice skips its chain", true, 2, 1, 64, -2},
      {"the sample's chain", false, 2, 1, 64, 1},
      {"no chain, no latency: the output", false, 2, -1, 0, -2},
      {"no chain, latency: the direct buffer", false, 2, -1, 64, -1},
      {"a chain index past the chains, latency: the direct buffer", false, 2, 5, 64, -1},
      {"a chain index past the chains, no latency: the output", false, 2, 5, 0, -2},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    Renew();
    Instrument().mChainCount = test.mChainCount;
    Instrument().mDirectPathDelay = test.mDirectPathDelay;
    AddSample(test.mSampleChain);
    Play(48, test.mRaw);
    std::fill(mLeft.begin(), mLeft.end(), 0.0f);
    std::fill(mRight.begin(), mRight.end(), 0.0f);

    const bool toOutput = Render(32);
    EXPECT_EQ(toOutput, test.mMixedInto == -2);
    if (test.mMixedInto == -2) {
      EXPECT_TRUE(Instrument().mMixes.empty());
      EXPECT_NE(mLeft[kFrames / 2], 0.0f);
      continue;
    }
    ASSERT_EQ(Instrument().mMixes.size(), 1u);
    const TFakeVoiceInstrument::TMix& mix = Instrument().mMixes[0];
    EXPECT_EQ(mix.mChain, test.mMixedInto);
    EXPECT_EQ(mix.mFrames, kFrames);
    EXPECT_EQ(mix.mOffset, 32);
    EXPECT_EQ(mLeft[kFrames / 2], 0.0f);
  }
}
