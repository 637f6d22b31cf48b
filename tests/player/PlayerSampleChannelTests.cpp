// The sample voice: pitch and its step limits, start offsets and slices, fade lengths, volume
// targets, beat sync by repitching, note-offs, rendering to its destinations and its end, the
// guard frames, and the audio path without allocation.

#include "dsp/resampler/Resampler.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerSampleDspPdcEngine.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/dsp/ResamplerTestSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// One whole frame in the 32.32 fixed-point form of mPosition and mStep. The upper 32 bits count
// frames and the lower 32 hold the fraction, so a step of kUnit advances exactly one data frame
// per output frame.
constexpr double kUnit = 4294967296.0;

// An instrument of one sample with data, played by the engine's song; the voice under test.
class PlayerSampleChannelTest : public PlayerEngineTest {
protected:
  // Only the document side is built here. The engine comes later in Start(), so a test can first
  // shape the sample, its loop and its modulation sets and let the engine start from the finished
  // document. The index is taken as the last one because the song may hold other instruments.
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpInstrumentDocument = AppendInstrument(Song(), u"Voice");
    mInstrument = Song().Instruments().Count() - 1;
  }
  // The voices were built on the engine's song and keep working against it, so they are destroyed
  // first. What their end leaves queued is then pumped before the base class takes the engine and
  // the document down.
  void TearDown() override {
    mpVoice.reset();
    mpPrevious.reset();
    PumpUntilIdle();
    PlayerEngineTest::TearDown();
  }

  // The sample's data: a ramp of `frames` frames; with `channels` 1 or 2.
  TSample& MakeSample(unsigned frames, unsigned channels = 1) {
    // Data values run from 1000 to 1990 and repeat after 100 frames, so they are never zero: a
    // zero in an output means that no voice wrote there. Both channels get the same ramp. The
    // checks here are EXPECT and not ASSERT because an ASSERT returns without a value, which a
    // function returning a reference cannot do.
    TSample& sample = *mpInstrumentDocument->SampleGenerator().Samples().At(0);
    EXPECT_TRUE(sample.CreateSampleBuffer(frames, channels, 16, 44100));
    for (unsigned channel = 0; channel < channels; ++channel) {
      float* data = sample.ChannelData(static_cast<int>(channel));
      for (unsigned frame = 0; frame < frames; ++frame) {
        data[frame] = 1000.0f + static_cast<float>(frame % 100) * 10.0f;
      }
    }
    return sample;
  }
  TSample& Document() const { return *mpInstrumentDocument->SampleGenerator().Samples().At(0); }
  // Has to run before Player(), Voice() or Play(), since the engine and both voices are null until
  // then. Document edits made so far are pumped before the engine is made, and what its making
  // queues is pumped before the voices are built on its song.
  void Start() {
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    mpVoice = std::make_unique<TPlayerSampleChannel>(&mpEngine->PlayerSong(), nullptr);
    mpPrevious = std::make_unique<TPlayerSampleChannel>(&mpEngine->PlayerSong(), nullptr);
  }
  TPlayerInstrument& Player() const { return *mpEngine->PlayerSong().Instrument(mInstrument); }
  TPlayerSampleChannel& Voice() const { return *mpVoice; }

  // Starts a note in the order reset, bind, trigger: the trigger needs a bound sample, and the
  // reset clears the note before. The audio role ends when this returns, so a test that goes on
  // working on the voice takes the role itself.
  void Play(const TPlayerSampleChannel::TTrigger& trigger) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Voice().Reset();
    Voice().AssignSample(mInstrument, 0);
    Voice().Trigger(nullptr, trigger);
  }
  // With the default base note of 48, Note(48) adds no pitch and Note(60) plays 12 semitones up,
  // at double speed.
  static TPlayerSampleChannel::TTrigger Note(int note, int baseNote = 48) {
    TPlayerSampleChannel::TTrigger trigger;
    trigger.mNote = note;
    trigger.mBaseNote = baseNote;
    return trigger;
  }
  // Drops the fraction of the read position and leaves the whole data frame.
  uint32_t Frame() const { return static_cast<uint32_t>(Voice().ReadState().mPosition >> 32); }

  TKorvaneInstrument* mpInstrumentDocument = nullptr;
  int mInstrument = -1;
  TPlayerEngine* mpEngine = nullptr;
  std::unique_ptr<TPlayerSampleChannel> mpVoice;
  // A second voice, made along with the first: it is the earlier voice that a new note is
  // triggered from, or the partner in a paired render.
  std::unique_ptr<TPlayerSampleChannel> mpPrevious;
};

TEST_F(PlayerSampleChannelTest, PitchFromNoteKeyzoneAndTransposesWithTheStepsLimits) {
  TSample& sample = MakeSample(1000);
  sample.mTranspose = 12;
  sample.mFinetune = 64;
  Start();
  // The pitch adds up as 60 - 48 = 12 from the note, 12 from the transpose and 64 / 128 = 0.5 from
  // the finetune, which gives 24.5 semitones.
  Play(Note(60, 48));
  EXPECT_DOUBLE_EQ(Voice().BasePitch(), 24.5);
  EXPECT_EQ(Voice().State(), TPlayerSampleChannel::kPlaying);
  const double speed = 44100.0 / mpEngine->PlayerSampleRate();
  // The step is compared exactly, so the order of rounding counts: the pitch ratio, about 4.117
  // here, is first cut to fixed point, then scaled by sample rate over engine rate and cut again.
  // Rounding once at the end could differ in the last bit.
  EXPECT_EQ(Voice().ReadState().mStep,
            static_cast<uint64_t>(std::trunc(std::trunc(std::exp2(24.5 / 12.0) * kUnit) * speed)));

  // Without key mapping the note does not count: base note 72 plays 24 semitones up.
  TPlayerSampleChannel::TTrigger unmapped = Note(75, 72);
  // If the note still counted, 75 against base 72 would give 3 + 12.5 = 15.5 semitones. Measured
  // from 48, the base note gives 72 - 48 = 24 instead, and the transposes still add their 12.5.
  unmapped.mKeyNotMapped = true;
  Play(unmapped);
  EXPECT_DOUBLE_EQ(Voice().BasePitch(), 24.0 + 12.5);

  const TScopedThreadRole audio(kThreadRoleAudio);
  Voice().SetCurrentPitch(400.0);
  // The upper limit is 2 to the power of 42, that is 1024 data frames per output frame. 400
  // semitones would ask for a ratio of about 2 to the power of 33, far beyond it.
  EXPECT_EQ(Voice().ReadState().mStep, uint64_t{4398046511104});
  Voice().SetCurrentPitch(-900.0);
  // The lower limit of 16 units keeps the step above zero, so even a voice at -900 semitones still
  // moves through its data.
  EXPECT_EQ(Voice().ReadState().mStep, uint64_t{16});
  // A pitch that is not finite plays the sample at its own pitch.
  Voice().SetCurrentPitch(NAN);
  // The ratio falls back to 1, so the 12.5 semitones of transpose drop out as well and only the
  // rate conversion is left in the step.
  EXPECT_EQ(Voice().ReadState().mStep, static_cast<uint64_t>(std::trunc(kUnit * speed)));
}

TEST_F(PlayerSampleChannelTest, AnEmptySampleStartsNothing) {
  // No buffer is made for the instrument's sample in this test, so the trigger finds no frames and
  // leaves the voice stopped instead of playing from an invalid position.
  Start();
  Play(Note(60));
  EXPECT_EQ(Voice().State(), TPlayerSampleChannel::kStopped);
}

TEST_F(PlayerSampleChannelTest, StartOffsetsAndSlices) {
  MakeSample(1000);
  Document().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  Document().mLoopEnd = 1000u;
  Start();
  TPlayerSampleChannel::TTrigger trigger = Note(48);
  // Without slice markers the offset is a 256th part of the data's length: 128 * 1000 / 256 = 500.
  trigger.mStartOffset = 128;
  Play(trigger);
  EXPECT_EQ(Frame(), 500u);
  {
    // The old offset rule: 256 frames per step, clamped into the data.
    Song().GlobalSongData().mSampleOffsetCompatibilityMode = true;
    PumpUntilIdle();
    Play(trigger);
    // 128 steps of 256 frames would be frame 32768. The data has 1000 frames, so the start is
    // clamped to the last one, 999.
    EXPECT_EQ(Frame(), 999u);
    Song().GlobalSongData().mSampleOffsetCompatibilityMode = false;
    PumpUntilIdle();
  }

  // Once the sample has markers, the same trigger field picks a slice by number and no longer a
  // part of the length.
  for (uint32_t position : {100u, 200u, 300u}) {
    Document().SliceMarkers().AppendNode(new TSampleSliceMarker(position));
  }
  PumpUntilIdle();
  // Forward, a slice runs from its marker to the next one: offset 2 plays from 200 to 300 as slice
  // 1. Backward it runs down to the marker before: from 200 to 100. An end of -1 means that no
  // marker bounds the slice, and slice -1 means that the start is not at a marker. Forward offset
  // 0 is the stretch in front of the first marker, so it ends at 100.
  struct TSliceCase {
    bool mBackward;
    int mOffset;
    uint32_t mStart;
    int mSliceEnd;
    int mSlice;
  } cases[] = {{false, 0, 0, 100, -1},  {false, 1, 100, 200, 0}, {false, 2, 200, 300, 1},
               {false, 3, 300, -1, 2},  {false, 4, 0, -1, -1},   {true, 2, 200, 100, 1},
               {true, 1, 100, -1, 0},   {true, 0, 0, -1, -1}};
  // Offset 4 has no marker to go with, as there are three. It starts at frame 0 with no slice and
  // no slice end, and it is the one case that keeps the sample's forward loop.
  for (const TSliceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mBackward ? "backward " : "forward ") << c.mOffset);
    TPlayerSampleChannel::TTrigger slice = Note(48);
    slice.mStartOffset = c.mOffset;
    slice.mBackward = c.mBackward;
    Play(slice);
    EXPECT_EQ(Frame(), c.mStart);
    EXPECT_EQ(Voice().SliceEnd(), c.mSliceEnd);
    EXPECT_EQ(Voice().CurrentSlice(), c.mSlice);
    // A slice start plays without the loop.
    EXPECT_EQ(Voice().ReadState().mLoopMode, c.mOffset <= 3 ? kResamplerLoopOff : kResamplerLoopForward);
  }
}

// The lengths are in output frames and shrink from the first entry to the last. They grow about in
// proportion to the rate, so that a fade takes the same time at either: 2126 * 48000 / 44100 is
// about 2314.
TEST_F(PlayerSampleChannelTest, FadeLengthsPerSpeedAndRate) {
  EXPECT_EQ(TPlayerSampleChannel::FadeLengths(44100), (std::array<int, 4>{2126, 529, 262, 129}));
  EXPECT_EQ(TPlayerSampleChannel::FadeLengths(48000), (std::array<int, 4>{2314, 576, 286, 141}));
  EXPECT_EQ(TPlayerSampleChannel::FadeLengths(44100)[0], 2126);
}

TEST_F(PlayerSampleChannelTest, AVelocityNotMappedVoiceStartsAtFullLevel) {
  MakeSample(1000);
  Start();
  TPlayerSampleChannel::TTrigger trigger = Note(48);
  trigger.mVolume = 0.5f;
  trigger.mVelocityNotMapped = true;
  Play(trigger);
  // The trigger's volume of 0.5 is passed over because the voice does not map velocity; the gain
  // starts at 1 at once.
  EXPECT_EQ(Voice().ReadState().mReleaseGain.mCurrent, 1.0f);
  const TScopedThreadRole audio(kThreadRoleAudio);
  Voice().SetVolume(0.4f);
  // A volume set later does count for such a voice. It moves the gain's target, scaled by 64 /
  // 127: 0.4 becomes about 0.2016.
  EXPECT_FLOAT_EQ(Voice().ReadState().mReleaseGain.mTarget, 0.4f * 64.0f / 127.0f);
}

TEST_F(PlayerSampleChannelTest, RepitchedBeatSyncLastsItsLines) {
  MakeSample(44100);
  Document().mBeatSyncIsActive = true;
  Document().mBeatSyncLines = 8;
  Document().mTranspose = 7;
  Start();
  // The note, the transpose and the pitch offset are set to show that they do not count here.
  // Together they would be 24 + 7 + 3 = 34 semitones, and the sample would run out about seven
  // times too early.
  TPlayerSampleChannel::TTrigger trigger = Note(72);
  trigger.mPitchOffset = 3.0;
  Play(trigger);
  const double samplesPerLine = mpEngine->TickTimeCounter().mSamplesPerLine;
  ASSERT_GT(samplesPerLine, 0.0);
  // The step over kUnit is the number of data frames read per output frame, so the data length
  // divided by it is the number of output frames the sample lasts.
  const double frames = 44100.0 / (static_cast<double>(Voice().ReadState().mStep) / kUnit);
  EXPECT_NEAR(frames, 8.0 * samplesPerLine, 1e-3);
}

TEST_F(PlayerSampleChannelTest, NoteOffLeavesAReleasedLoopOrFadesOut) {
  MakeSample(1000);
  Document().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  Document().mLoopStart = 100u;
  Document().mLoopEnd = 900u;
  Document().mLoopRelease = true;
  Start();
  Play(Note(48));
  EXPECT_EQ(Voice().ReadState().mLoopMode, kResamplerLoopForward);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // With a release loop the note-off just drops the loop, and the voice plays on through the rest
  // of its data. The fade speed of 2 is not used for that, and the state is kReleased, not
  // kFading.
  Voice().NoteOff(TPlayerSampleChannel::kReleased, 2);
  EXPECT_EQ(Voice().ReadState().mLoopMode, kResamplerLoopOff);
  EXPECT_EQ(Voice().State(), TPlayerSampleChannel::kReleased);

  Document().mLoopRelease = false;
  // The thread holds the audio role already, so the changed setting is delivered by pumping that
  // role's queue. The note that follows then binds the sample with the new value.
  PumpRole(kThreadRoleAudio);
  Voice().Reset();
  Voice().AssignSample(mInstrument, 0);
  Voice().Trigger(nullptr, Note(48));
  Voice().NoteOff(TPlayerSampleChannel::kReleased, 2);
  // The same call now ends in kFading, although kReleased was asked for: there is no release loop
  // to leave, so the gain is sent to 0. Speed 2 means that the gain closes 1/32 of its remaining
  // distance per step.
  EXPECT_EQ(Voice().State(), TPlayerSampleChannel::kFading);
  EXPECT_EQ(Voice().FadeSpeed(), 2);
  EXPECT_EQ(Voice().ReadState().mReleaseGain.mCoefficient, 1.0f / 32.0f);
  EXPECT_EQ(Voice().ReadState().mReleaseGain.mTarget, 0.0f);
}

TEST_F(PlayerSampleChannelTest, AOneShotOfAHundredFramesEndsInsideTheBlock) {
  MakeSample(100);
  Document().mOneShotTrigger = true;
  Start();
  TResampler resampler;
  std::vector<float> outLeft(256, 0.0f), outRight(256, 0.0f);
  // The voice's scratch is filled with -1, so scratch content that leaks into the output beyond
  // the end of the data would show up as a value other than zero.
  std::vector<float> voiceLeft(1024, -1.0f), voiceRight(1024, -1.0f);
  Play(Note(48));
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The result true says that the voice went into the buffers given here; a voice that feeds a
  // device chain or the mix buffer returns false. Frame 99 is the last with sound because one
  // output frame reads one data frame, which needs a pitch of 0 and an engine rate equal to the
  // sample's 44100.
  EXPECT_TRUE(Voice().Render(resampler, outLeft.data(), outRight.data(), 256, 0, voiceLeft.data(), voiceRight.data()));
  EXPECT_EQ(Voice().State(), TPlayerSampleChannel::kStopped);
  EXPECT_NE(outLeft[99], 0.0f);
  EXPECT_EQ(outLeft[100], 0.0f);
  EXPECT_EQ(outLeft[255], 0.0f);
  // Mono data at the centre: both sides alike.
  EXPECT_EQ(outLeft[50], outRight[50]);
}

TEST_F(PlayerSampleChannelTest, AnAutoFadingSampleFadesOutAtItsEnd) {
  MakeSample(4000);
  Document().mAutoFade = true;
  Start();
  TResampler resampler;
  std::vector<float> outLeft(4096, 0.0f), outRight(4096, 0.0f);
  std::vector<float> voiceLeft(4 * 4096), voiceRight(4 * 4096);
  Play(Note(48));
  const TScopedThreadRole audio(kThreadRoleAudio);
  Voice().Render(resampler, outLeft.data(), outRight.data(), 4096, 0, voiceLeft.data(), voiceRight.data());
  // The fade of speed 1 ends at the data's end: the last frames are much quieter than the body.
  EXPECT_GT(std::fabs(outLeft[1000]), 500.0f);
  // At 44100 a fade of 529 frames that ends with the data begins near frame 3471, so frame 3400 is
  // still at full gain. The ramp holds 1000 at frame 3400 and 1900 at frame 3990, so the drop has
  // to come from the fade and not from the data.
  EXPECT_LT(std::fabs(outLeft[3990]), std::fabs(outLeft[3400]) * 0.1f);
  EXPECT_NE(Voice().State(), TPlayerSampleChannel::kPlaying);
}

TEST_F(PlayerSampleChannelTest, AVoiceOfADeviceChainFeedsItsInputAtTheSubBlockOffset) {
  MakeSample(1000);
  for (int index = 0; index < 3; ++index) {
    mpInstrumentDocument->SampleGenerator().InsertDeviceChain(index);
  }
  Document().mDeviceChainIndex = 2;
  Start();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The block size is set in the audio role and before the first render, as the chains take
    // their input at an offset within a block. 256 leaves room for the 64 frames rendered at
    // offset 16.
    Player().SampleGenerator().SetMaxBlockSize(256);
  }
  Play(Note(48));
  TResampler resampler;
  std::vector<float> outLeft(64, 0.0f), outRight(64, 0.0f);
  std::vector<float> voiceLeft(256), voiceRight(256);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The voice is routed to chain 2, so it reports false and leaves the output buffers as they are.
  // Its frames wait in the chain's input from frame 16 on.
  EXPECT_FALSE(Voice().Render(resampler, outLeft.data(), outRight.data(), 64, 16, voiceLeft.data(), voiceRight.data()));
  EXPECT_EQ(outLeft[10], 0.0f);
  // Offline, a chain's result comes back in the given buffers whatever its routing.
  mpEngine->mOfflineProcessing = true;
  for (int index = 0; index < 3; ++index) {
    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    // Each chain is processed over the whole block. Frame 15 lies just in front of the voice's
    // offset and frame 20 behind it, so the pair shows both the routing and the placement; chains
    // 0 and 1 got no voice and stay silent.
    const bool routed = Player().SampleGenerator().DeviceChain(index)->Process(left.data(), right.data(), 256);
    SCOPED_TRACE(index);
    EXPECT_EQ(left[15], 0.0f);
    EXPECT_EQ(left[20] != 0.0f, index == 2);
    EXPECT_EQ(routed && left[20] != 0.0f, index == 2);
  }
}

// A device that only delays.
class TChannelTestLatentDevice : public TSpyDspDevice {
public:
  using TSpyDspDevice::TSpyDspDevice;
  // Reported to the delay compensation, which has to hold back the direct path by the same number
  // of frames.
  int LatencyInSamples() const override { return 128; }
};

TEST_F(PlayerSampleChannelTest, WithChainLatencyTheDirectOutputGoesToTheMixBufferWithoutAllocating) {
  MakeSample(1000);
  mpInstrumentDocument->SampleGenerator().InsertDeviceChain(0);
  // An index of -1 sends the sample past the chains, along the direct path.
  Document().mDeviceChainIndex = -1;
  Start();
  const TPtr<TSpyDspDocument> latentDocument(new TSpyDspDocument());
  TPlayerInstrumentSampleGenerator& generator = Player().SampleGenerator();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    generator.SetMaxBlockSize(256);
    TPlayerSampleDspDeviceChain& chain = *generator.DeviceChain(0);
    // The device goes straight into the player's chain and not through the document, so nothing
    // announces its latency. UpdateLatencies() has to be called by hand before the direct path's
    // delay can be read.
    chain.InsertDevice(new TChannelTestLatentDevice(latentDocument.Get(), TDspDevice::kSleepAtOnce),
                       chain.DeviceCount());
    generator.PdcEngine().UpdateLatencies();
  }
  ASSERT_EQ(generator.DirectPathDelay(), 128);
  Play(Note(48));
  TResampler resampler;
  std::vector<float> outLeft(64, 0.0f), outRight(64, 0.0f);
  std::vector<float> voiceLeft(256), voiceRight(256);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // With a direct path delay of 128, direct voices cannot go straight to the output: they would
  // sound ahead of those that pass the chain. They are collected in the generator's mix buffer
  // instead, and the render returns false.
  EXPECT_FALSE(Voice().Render(resampler, outLeft.data(), outRight.data(), 64, 32, voiceLeft.data(), voiceRight.data()));
  EXPECT_EQ(outLeft[10], 0.0f);
  ASSERT_TRUE(generator.IsMixBufferFilled());
  // At the sub-block's offset in the block.
  EXPECT_EQ(generator.MixBuffer().Left()[31], 0.0f);
  // The mix buffer held nothing else, so its first frame at offset 32 is exactly the first frame
  // of the voice's own scratch.
  EXPECT_EQ(generator.MixBuffer().Left()[32], voiceLeft[0]);
  EXPECT_NE(generator.MixBuffer().Left()[40], 0.0f);
  // Into the mix buffer and into a chain's input, nothing allocates.
  const int64_t allocations = AudioRoleAllocations([&] {
    Voice().Render(resampler, outLeft.data(), outRight.data(), 64, 96, voiceLeft.data(), voiceRight.data());
    Voice().ReadState().mPosition = 0;
  });
  EXPECT_EQ(allocations, 0);
  Document().mDeviceChainIndex = 0;
  Play(Note(48));
  const int64_t chainAllocations = AudioRoleAllocations([&] {
    Voice().Render(resampler, outLeft.data(), outRight.data(), 64, 0, voiceLeft.data(), voiceRight.data());
  });
  EXPECT_EQ(chainAllocations, 0);
  TPlayerSampleDspDeviceChain& chain = *generator.DeviceChain(0);
  // The device was made on a document object that ends with this test body, whereas the engine
  // lives until TearDown(). It is taken out by hand here, which also brings the player's chain
  // back to what the document holds.
  chain.RemoveDevice(chain.DeviceCount() - 1);
}

TEST_F(PlayerSampleChannelTest, AMonoCentredFilteredVoiceGivesEqualChannels) {
  MakeSample(2000);
  TSampleModulationSet& set = *mpInstrumentDocument->SampleGenerator().InsertModulationSet(0);
  set.mFilterType = 3;
  Document().mModulationSetIndex = 0;
  Start();
  Play(Note(48));
  ASSERT_TRUE(Voice().Modulation().IsFilterActive());
  TResampler resampler;
  std::vector<float> outLeft(512, 0.0f), outRight(512, 0.0f);
  std::vector<float> voiceLeft(2048), voiceRight(2048);
  const TScopedThreadRole audio(kThreadRoleAudio);
  Voice().Render(resampler, outLeft.data(), outRight.data(), 512, 0, voiceLeft.data(), voiceRight.data());
  // The comparison is by bytes, so even a different sign of zero would count as a difference. The
  // check on frame 300 rules out that two silent channels pass as equal.
  EXPECT_EQ(std::memcmp(outLeft.data(), outRight.data(), 512 * sizeof(float)), 0);
  EXPECT_NE(outLeft[300], 0.0f);
}

TEST_F(PlayerSampleChannelTest, GuardFramesOfALoopOverTheWholeData) {
  TSample& sample = MakeSample(64);
  sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  sample.mLoopStart = 0u;
  sample.mLoopEnd = 64u;
  Start();
  Play(Note(48));
  // Indices -1, 64 and 65 address guard frames around the 64 data frames. An interpolating read
  // near an edge takes its neighbours from there without a test for the edge.
  const float* data = Document().ChannelData(0);
  // Under a loop over all the data the guards continue the wrap: in front of frame 0 comes frame
  // 63 (1630), and behind frame 63 come frames 0 and 1 (1000 and 1010).
  EXPECT_EQ(data[-1], data[63]);
  EXPECT_EQ(data[64], data[0]);
  EXPECT_EQ(data[65], data[1]);

  Document().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
  PumpUntilIdle();
  Play(Note(48));
  // Without a loop the guards repeat the nearest edge frame, so a read across the edge does not
  // pull in a value from the other end. The new loop mode has to reach the player and a note has
  // to start before the guards are compared.
  EXPECT_EQ(data[-1], data[0]);
  EXPECT_EQ(data[64], data[63]);
  EXPECT_EQ(data[65], data[63]);
}

TEST_F(PlayerSampleChannelTest, TriggerTicksRenderNoteOffAndStopAllocateNothing) {
  MakeSample(20000, 2);
  TSampleModulationSet& set = *mpInstrumentDocument->SampleGenerator().InsertModulationSet(0);
  set.mFilterType = 3;
  Document().mModulationSetIndex = 0;
  Document().mInterpolationMode.SetEnumValue(TAudioTypes::kSampleInterpolationSinc);
  Start();
  TResampler resampler;
  std::vector<float> outLeft(256), outRight(256);
  std::vector<float> voiceLeft(1024), voiceRight(1024);
  // The filter builds its model before the measured run.
  Play(Note(50));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Voice().Render(resampler, outLeft.data(), outRight.data(), 256, 0, voiceLeft.data(), voiceRight.data());
  }
  // The measured run covers a whole life: reset, binding, a trigger from an earlier voice, ticks
  // and filter over eight blocks, the note-off and the stop of both voices. The stops are inside
  // because handing things back must not allocate either.
  const int64_t allocations = AudioRoleAllocations([&] {
    mpPrevious->Reset();
    mpPrevious->AssignSample(mInstrument, 0);
    mpPrevious->Trigger(nullptr, Note(48));
    Voice().Reset();
    Voice().AssignSample(mInstrument, 0);
    TPlayerSampleChannel::TTrigger glide = Note(55);
    Voice().Trigger(mpPrevious.get(), glide);
    for (int block = 0; block < 8; ++block) {
      Voice().Render(resampler, outLeft.data(), outRight.data(), 256, 0, voiceLeft.data(), voiceRight.data());
    }
    Voice().NoteOff(TPlayerSampleChannel::kReleased, 1);
    Voice().Render(resampler, outLeft.data(), outRight.data(), 256, 0, voiceLeft.data(), voiceRight.data());
    Voice().SetState(TPlayerSampleChannel::kStopped);
    mpPrevious->SetState(TPlayerSampleChannel::kStopped);
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace

namespace {

// Two, three and four voices rendered side by side against the same voices rendered one after
// the other, over blocks of several lengths split into sub-blocks: a table of filter types (the
// ladder's three, a two-pole, none), mono and stereo data, a gliding cutoff on one voice, every
// other voice starting later (its ticks on other frames), a note-off and a voice that ends
// inside a block, on the plain and the fused vector paths. Outputs, positions and filter
// states to the bit, whichever the grouping.
TEST_F(PlayerSampleChannelTest, VoicesSideBySideRenderTheBitsOfOneAfterTheOther) {
  // The alterations are tied to notes, not to voices. mGlide moves the cutoff's target on the
  // voice of note 50, mEnds starts the voice of note 57 close to the end of the data, and
  // mLateStart holds back the voices with an odd index until a later block.
  struct TPairCase {
    const char* mName;
    int mFilterType;
    unsigned mChannels;
    bool mGlide;
    bool mLateStart;
    bool mEnds;
  };
  constexpr TPairCase kCases[] = {
      {"LP Moog", 3, 2, false, false, false},   {"HP Moog", 7, 2, false, true, false},
      {"BP Moog", 10, 2, false, false, true},   {"LP Moog gliding", 3, 2, true, true, false},
      {"LP Moog mono", 3, 1, false, false, false}, {"LP Clean", 1, 2, false, true, false},
      {"no filter", 0, 2, false, false, true},
  };
  // The seven lengths add up to 713 frames. 24 blocks go through them three times and then take
  // the first three again: 3 * 713 + 359 = 2498 frames, which the check for more than 2000 relies
  // on.
  constexpr int kSubBlocks[] = {256, 100, 3, 77, 13, 64, 200};
  constexpr unsigned kFrames = 12000;
  TSampleModulationSet& set = *mpInstrumentDocument->SampleGenerator().InsertModulationSet(0);
  auto* ahdsr = new TSampleAhdsrModulationDevice();
  ahdsr->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
  set.Devices().AppendNode(ahdsr);
  Document().mModulationSetIndex = 0;
  MakeSample(kFrames, 2);
  Start();
  TPlayerSong& song = mpEngine->PlayerSong();
  TResampler resampler;
  constexpr int kNotes[] = {50, 57, 45, 62};
  for (const char* path : {"sse2", "avx"}) {
    for (int together = 2; together <= TPlayerSampleChannel::kMaxSideBySide; ++together) {
      const TScopedVectorImplementation vectorPath(path);
      for (const TPairCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.mName << " on " << path << ", " << together << " side by side");
        MakeSample(kFrames, c.mChannels);
        Document().mInterpolationMode.SetEnumValue(TAudioTypes::kSampleInterpolationSinc);
        set.mFilterType = c.mFilterType;
        // The new data, interpolation and filter type have to reach the player before voices are
        // made and triggered, or the first notes of a case would still play the case before.
        PumpUntilIdle();
        std::vector<std::unique_ptr<TPlayerSampleChannel>> voices;
        // Voice v and voice v + together are twins: they get the same notes and events and differ
        // only in how they are rendered.
        for (int v = 0; v < 2 * together; ++v) {
          voices.push_back(std::make_unique<TPlayerSampleChannel>(&song, nullptr));
        }
        // Voices 0 .. together - 1 render side by side, the next as many one after the other.
        std::vector<TPlayerSampleChannel*> group;
        for (int v = 0; v < together; ++v) {
          group.push_back(voices[static_cast<std::size_t>(v)].get());
        }
        std::vector<float> pairLeft(1024, 0.0f), pairRight(1024, 0.0f);
        std::vector<float> aloneLeft(1024, 0.0f), aloneRight(1024, 0.0f);
        std::vector<float> scratchLeft(4096), scratchRight(4096);
        const TScopedThreadRole audio(kThreadRoleAudio);
        auto trigger = [&](int v, int note) {
          TPlayerSampleChannel& voice = *voices[static_cast<std::size_t>(v)];
          voice.Reset();
          voice.AssignSample(mInstrument, 0);
          voice.Trigger(nullptr, Note(note));
          // Both changes are made after the trigger, which sets the start position itself and
          // would undo an earlier one. Since the note decides, each twin is altered in the same
          // way.
          if (c.mGlide && note == 50) {
            voice.Modulation().CutoffRamp().mTarget = 20.0f;
          }
          if (c.mEnds && note == 57) {
            // 700 frames remain. At note 57, 9 semitones up, the voice reads about 1.68 data
            // frames per output frame at equal rates, so it runs out after some 416 output frames,
            // in the middle of a block.
            voice.ReadState().mPosition = static_cast<uint64_t>(kFrames - 700) << 32;
          }
        };
        for (int copy : {0, together}) {
          for (int v = 0; v < together; ++v) {
            if (v % 2 == 0 || !c.mLateStart) {
              trigger(copy + v, kNotes[v]);
            }
          }
        }
        int rendered = 0;
        for (int block = 0; block < 24; ++block) {
          const int frames = kSubBlocks[static_cast<std::size_t>(block) % std::size(kSubBlocks)];
          // The late voices start at block 2 with two or four voices and at block 3 with three,
          // that is after 356 or 359 frames. Their ticks then fall on other frames than those of
          // the voices already playing. Twins are triggered together, before the block is
          // rendered.
          if (c.mLateStart && block == 2 + together % 2) {
            for (int v = 1; v < together; v += 2) {
              trigger(v, kNotes[v]);
              trigger(together + v, kNotes[v]);
            }
          }
          if (block == 15) {
            voices[0]->NoteOff(TPlayerSampleChannel::kReleased, 1);
            voices[static_cast<std::size_t>(together)]->NoteOff(TPlayerSampleChannel::kReleased, 1);
          }
          std::fill(pairLeft.begin(), pairLeft.end(), 0.0f);
          std::fill(pairRight.begin(), pairRight.end(), 0.0f);
          std::fill(aloneLeft.begin(), aloneLeft.end(), 0.0f);
          std::fill(aloneRight.begin(), aloneRight.end(), 0.0f);
          // Sub-blocks as a column's chunks split a block.
          for (int done = 0; done < frames;) {
            // Chunks are 1 to 150 frames long and vary with the block and the place in it. The
            // first block of 256 frames splits into 1, 2, 4, 8, 16, 32, 64 and 128, and the last
            // chunk is cut to the 1 frame left.
            const int chunk = std::min(frames - done, 1 + (block * 37 + done) % 150);
            // Rendering side by side is for voices that say they can take it, so this is asked
            // before every call. A voice that refused would make the comparison meaningless.
            for (TPlayerSampleChannel* voice : group) {
              ASSERT_TRUE(voice->RendersInPairs());
            }
            TPlayerSampleChannel::RenderSideBySide(group.data(), together, resampler, pairLeft.data() + done,
                                                   pairRight.data() + done, chunk, done, scratchLeft.data(),
                                                   scratchRight.data());
            for (int v = together; v < 2 * together; ++v) {
              voices[static_cast<std::size_t>(v)]->Render(resampler, aloneLeft.data() + done, aloneRight.data() + done,
                                                           chunk, done, scratchLeft.data(), scratchRight.data());
            }
            done += chunk;
          }
          rendered += frames;
          // All 1024 floats are compared although a block has at most 256 frames, so a write past
          // the block's end in either rendering is found too.
          ASSERT_EQ(std::memcmp(pairLeft.data(), aloneLeft.data(), 1024 * sizeof(float)), 0) << "block " << block;
          ASSERT_EQ(std::memcmp(pairRight.data(), aloneRight.data(), 1024 * sizeof(float)), 0) << "block " << block;
          for (int v = 0; v < together; ++v) {
            TPlayerSampleChannel& pair = *voices[static_cast<std::size_t>(v)];
            TPlayerSampleChannel& alone = *voices[static_cast<std::size_t>(v + together)];
            ASSERT_EQ(pair.State(), alone.State());
            ASSERT_EQ(pair.ReadState().mPosition, alone.ReadState().mPosition);
            ASSERT_EQ(pair.Modulation().HasFilterOutput(), alone.Modulation().HasFilterOutput());
            const TFilterBank3* pairBank = pair.Modulation().FilterBank().Bank3();
            const TFilterBank3* aloneBank = alone.Modulation().FilterBank().Bank3();
            // The banks are used on the next line, so a null one has to end the test here. They
            // are expected in the case without a filter as well.
            ASSERT_TRUE(pairBank && aloneBank);
            // Equal output alone could hide a filter state that drifts apart and is heard only
            // later, so the models' state is compared byte by byte after each block.
            ASSERT_EQ(std::memcmp(pairBank->ModelBytes(), aloneBank->ModelBytes(), TFilterBank3::kModelStateSize), 0);
          }
        }
        EXPECT_GT(rendered, 2000);
        if (c.mEnds) {
          EXPECT_EQ(voices[1]->State(), TPlayerSampleChannel::kStopped);
        }
        // The stop comes while this thread still holds the audio role, and before the voices are
        // destroyed at the end of the case.
        for (auto& voice : voices) {
          voice->SetState(TPlayerSampleChannel::kStopped);
        }
      }
    }
  }
}

// The output of two or four voices side by side with a settled ladder over 6000 frames is the
// same to the bit whether the frames come in blocks of 256, of 64, or in uneven sub-blocks: the
// reads, the ticks and the ladders' blocks split anywhere give the same frames.
TEST_F(PlayerSampleChannelTest, VoicesSideBySideRenderTheSameBitsInAnyBlockSplit) {
  MakeSample(20000, 2);
  TSampleModulationSet& set = *mpInstrumentDocument->SampleGenerator().InsertModulationSet(0);
  set.mFilterType = 3;
  auto* ahdsr = new TSampleAhdsrModulationDevice();
  ahdsr->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
  set.Devices().AppendNode(ahdsr);
  Document().mModulationSetIndex = 0;
  Document().mInterpolationMode.SetEnumValue(TAudioTypes::kSampleInterpolationSinc);
  Start();
  constexpr int kTotal = 6000;
  TResampler resampler;
  // Renders 6000 frames in pieces that repeat the given split, with the last piece cut to fit:
  // blocks of 256 give 23 whole ones and one of 112. New voices for each call keep one split's
  // state out of the next. Left and right come back joined, so that one comparison covers both.
  auto render = [&](int together, const std::vector<int>& split) {
    // Voices of their own, as new as the engine's.
    std::vector<std::unique_ptr<TPlayerSampleChannel>> voices;
    std::vector<TPlayerSampleChannel*> group;
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int v = 0; v < together; ++v) {
      voices.push_back(std::make_unique<TPlayerSampleChannel>(&mpEngine->PlayerSong(), nullptr));
      TPlayerSampleChannel* voice = voices.back().get();
      voice->Reset();
      voice->AssignSample(mInstrument, 0);
      voice->Trigger(nullptr, Note(50 + 7 * v));
      group.push_back(voice);
    }
    std::vector<float> left(kTotal, 0.0f), right(kTotal, 0.0f);
    std::vector<float> voiceLeft(4096), voiceRight(4096);
    int done = 0;
    for (std::size_t piece = 0; done < kTotal; ++piece) {
      const int frames = std::min(split[piece % split.size()], kTotal - done);
      TPlayerSampleChannel::RenderSideBySide(group.data(), together, resampler, left.data() + done,
                                             right.data() + done, frames, done, voiceLeft.data(), voiceRight.data());
      done += frames;
    }
    for (TPlayerSampleChannel* voice : group) {
      voice->SetState(TPlayerSampleChannel::kStopped);
    }
    left.insert(left.end(), right.begin(), right.end());
    return left;
  };
  for (int together : {2, TPlayerSampleChannel::kMaxSideBySide}) {
    SCOPED_TRACE(testing::Message() << together << " side by side");
    const std::vector<float> whole = render(together, {256});
    // Makes sure that there is sound at all; two silent renderings would pass the comparison
    // below.
    EXPECT_NE(whole[kTotal / 2], 0.0f);
    for (const std::vector<int>& split : {std::vector<int>{64}, std::vector<int>{1, 255, 17, 100, 3, 200, 40}}) {
      const std::vector<float> other = render(together, split);
      EXPECT_EQ(std::memcmp(whole.data(), other.data(), whole.size() * sizeof(float)), 0);
    }
  }
}

// Two and four filtered voices side by side render, tick and end without allocating.
TEST_F(PlayerSampleChannelTest, VoicesSideBySideRenderWithoutAllocating) {
  MakeSample(20000, 2);
  TSampleModulationSet& set = *mpInstrumentDocument->SampleGenerator().InsertModulationSet(0);
  set.mFilterType = 3;
  Document().mModulationSetIndex = 0;
  Document().mInterpolationMode.SetEnumValue(TAudioTypes::kSampleInterpolationSinc);
  Start();
  TResampler resampler;
  std::vector<float> outLeft(256), outRight(256);
  std::vector<float> voiceLeft(1024), voiceRight(1024);
  TPlayerSampleChannel third(&mpEngine->PlayerSong(), nullptr);
  TPlayerSampleChannel fourth(&mpEngine->PlayerSong(), nullptr);
  TPlayerSampleChannel* const voices[4] = {mpVoice.get(), mpPrevious.get(), &third, &fourth};
  // The filters build their models before the measured run.
  auto play = [&] {
    // The same start is run twice: once unmeasured, so that each of the four voices has made what
    // it needs just once, and again inside the measured part. The notes 50, 55, 60 and 65 give
    // each voice a step of its own.
    for (int v = 0; v < 4; ++v) {
      voices[v]->Reset();
      voices[v]->AssignSample(mInstrument, 0);
      voices[v]->Trigger(nullptr, Note(50 + 5 * v));
    }
  };
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    play();
    TPlayerSampleChannel::RenderSideBySide(voices, 4, resampler, outLeft.data(), outRight.data(), 256, 0,
                                           voiceLeft.data(), voiceRight.data());
  }
  const int64_t allocations = AudioRoleAllocations([&] {
    play();
    for (int block = 0; block < 8; ++block) {
      TPlayerSampleChannel::RenderSideBySide(voices, 4, resampler, outLeft.data(), outRight.data(), 256, 0,
                                             voiceLeft.data(), voiceRight.data());
    }
    Voice().NoteOff(TPlayerSampleChannel::kReleased, 1);
    TPlayerSampleChannel::RenderSideBySide(voices, 4, resampler, outLeft.data(), outRight.data(), 256, 0,
                                           voiceLeft.data(), voiceRight.data());
    // The call for two voices is measured as well, with the voice just released as one of the
    // pair.
    TPlayerSampleChannel::RenderPair(Voice(), *mpPrevious, resampler, outLeft.data(), outRight.data(), 256, 0,
                                     voiceLeft.data(), voiceRight.data());
    for (TPlayerSampleChannel* voice : voices) {
      voice->SetState(TPlayerSampleChannel::kStopped);
    }
  });
  EXPECT_EQ(allocations, 0);
}

TEST_F(PlayerSampleChannelTest, SilenceThresholdsByEngineVersionAndTheFilterTail) {
  MakeSample(4000);
  TSampleModulationSet& set = *mpInstrumentDocument->SampleGenerator().InsertModulationSet(0);
  Start();
  // The cases bracket the level at which a fading voice counts as silent in each engine version.
  // 0.0001 is silent for version 6 but not for version 4, 0.0003 is not silent for version 5, and
  // version 3 takes 0.00001 as silent.
  struct TThresholdCase {
    int mVersion;
    float mLevel;
    bool mStops;
  } cases[] = {{6, 1.0e-4f, true}, {5, 3.0e-4f, false}, {4, 1.0e-4f, false}, {3, 1.0e-5f, true}};
  for (const TThresholdCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.mVersion << " level " << c.mLevel);
    Song().GlobalSongData().mPlaybackEngineVersion = c.mVersion;
    PumpUntilIdle();
    Play(Note(48));
    const TScopedThreadRole audio(kThreadRoleAudio);
    Voice().NoteOff(TPlayerSampleChannel::kReleased, 1);
    ASSERT_EQ(Voice().State(), TPlayerSampleChannel::kFading);
    // The gain is written directly instead of being rendered down, so the check sees exactly the
    // level of the case.
    Voice().ReadState().mReleaseGain.mCurrent = c.mLevel;
    Voice().CheckSilence(1.0);
    EXPECT_EQ(Voice().State() == TPlayerSampleChannel::kStopped, c.mStops);
  }

  // With an active filter a silent voice lives on for 200 ms of filter tail.
  Song().GlobalSongData().mPlaybackEngineVersion = 6;
  set.mFilterType = 3;
  Document().mModulationSetIndex = 0;
  PumpUntilIdle();
  Play(Note(48));
  const TScopedThreadRole audio(kThreadRoleAudio);
  ASSERT_TRUE(Voice().Modulation().IsFilterActive());
  Voice().NoteOff(TPlayerSampleChannel::kReleased, 1);
  Voice().ReadState().mReleaseGain.mCurrent = 0.0f;
  const double samplesPerTick =
      mpEngine->TickTimeCounter().mSamplesPerLine / Voice().Modulation().ModulationTicksPerLine();
  // CheckSilence() counts in modulation ticks, so the 200 ms are turned into frames and then into
  // ticks. At 44100 that is 8820 frames divided by the frames per tick.
  const double tailTicks = std::lround(mpEngine->PlayerSampleRate() / 1000.0 * 200.0) / samplesPerTick;
  // The ticks add up from call to call: after the first the voice has been silent for 0.6 of the
  // tail and lives on, after the second for 1.2 of it and stops.
  Voice().CheckSilence(tailTicks * 0.6);
  EXPECT_EQ(Voice().State(), TPlayerSampleChannel::kFading);
  Voice().CheckSilence(tailTicks * 0.6);
  EXPECT_EQ(Voice().State(), TPlayerSampleChannel::kStopped);
}

}  // namespace

namespace {

// A voice that played a note and starts another, reset, bound and triggered as the note column
// does with the voice it takes, renders what a voice that never played renders: nothing of the
// earlier note (envelopes, oscillators, the filter's history, the loop, the ramps) survives,
// however the earlier note ended.
TEST_F(PlayerSampleChannelTest, AReusedVoiceRendersLikeAFreshOne) {
  MakeSample(20000);
  Document().mInterpolationMode.SetEnumValue(TAudioTypes::kSampleInterpolationSinc);
  TInstrumentSampleGenerator& generator = mpInstrumentDocument->SampleGenerator();
  // Adds a modulation set with one device on one target. The sets are inserted in order, so their
  // indices are those the cases select by; a filter type of 0 leaves the set without a filter.
  const auto addSet = [&](int index, TSampleModulationDevice* device, int target, int filterType) {
    TSampleModulationSet& set = *generator.InsertModulationSet(index);
    device->mTarget.SetValue(target);
    set.Devices().AppendNode(device);
    set.mFilterType = filterType;
  };
  addSet(0, new TSampleAhdsrModulationDevice(), TInstrumentTypes::kModulationTargetVolume, 0);
  addSet(1, new TSampleLfoModulationDevice(), TInstrumentTypes::kModulationTargetPitch, 0);
  addSet(2, new TSampleAhdsrModulationDevice(), TInstrumentTypes::kModulationTargetCutoff, 3);
  Start();
  // A modulation set of -1 selects none, so the last case has just the loop that could carry over
  // from the earlier note.
  struct TReuseCase {
    const char* mName;
    int mModulationSet;
    bool mLoopRelease;
  } cases[] = {{"an AHDSR on volume", 0, false},
               {"an LFO on pitch", 1, false},
               {"a filter with an AHDSR on its cutoff", 2, false},
               {"a loop that the earlier note left by its release", -1, true}};
  enum TEnding { kPlayedOut, kCutWhileHeld, kFadedOut };
  TResampler resampler;
  constexpr int kBlock = 256;
  std::vector<float> outLeft(kBlock), outRight(kBlock), voiceLeft(4 * kBlock), voiceRight(4 * kBlock);
  // The output is cleared for each block because Render() adds to it, and then appended, so that a
  // whole note can be compared later.
  const auto render = [&](TPlayerSampleChannel& voice, std::vector<float>& left, std::vector<float>& right) {
    std::fill(outLeft.begin(), outLeft.end(), 0.0f);
    std::fill(outRight.begin(), outRight.end(), 0.0f);
    voice.Render(resampler, outLeft.data(), outRight.data(), kBlock, 0, voiceLeft.data(), voiceRight.data());
    left.insert(left.end(), outLeft.begin(), outLeft.end());
    right.insert(right.end(), outRight.begin(), outRight.end());
  };
  // The earlier note: another pitch, velocity and panning, then released and played to its
  // end, cut while held (the column's stops) or faded out (its cuts and steals).
  const auto playEarlierNote = [&](TEnding ending) {
    // Pitch, volume and panning all differ from the note compared later, so a value left over from
    // this one would show in the result.
    TPlayerSampleChannel::TTrigger earlier = Note(60);
    earlier.mVolume = 0.6f;
    earlier.mPanning = 0.2f;
    Voice().Reset();
    Voice().AssignSample(mInstrument, 0);
    Voice().Trigger(nullptr, earlier);
    std::vector<float> left, right;
    for (int block = 0; block < 8; ++block) {
      render(Voice(), left, right);
    }
    if (ending == kPlayedOut) {
      Voice().NoteOff(TPlayerSampleChannel::kReleased, 1);
    } else if (ending == kCutWhileHeld) {
      Voice().SetState(TPlayerSampleChannel::kStopped);
    } else {
      Voice().FadeOut(1);
    }
    // Renders until the voice has stopped, with a limit of 400 blocks so that a voice that never
    // ends fails the test instead of hanging it. After the cut the voice is stopped already and
    // the loop does not run.
    for (int block = 0; block < 400 && Voice().State() != TPlayerSampleChannel::kStopped; ++block) {
      render(Voice(), left, right);
    }
  };
  for (const TReuseCase& c : cases) {
    SCOPED_TRACE(c.mName);
    Document().mModulationSetIndex = c.mModulationSet;
    Document().mLoopMode.SetEnumValue(c.mLoopRelease ? TAudioTypes::kLoopModeForward
                                                     : TAudioTypes::kLoopModeOff);
    // Off the period of the sample's ramp, so that a missing loop shows in the output.
    Document().mLoopStart = 1037u;
    // The end is exclusive. Where the loop wraps, the ramp jumps to its value at frame 1037, which
    // is 1370; a voice that had lost its loop would read 1000 at frame 9000 instead.
    Document().mLoopEnd = 9000u;
    Document().mLoopRelease = c.mLoopRelease;
    PumpUntilIdle();
    for (const TEnding ending : {kPlayedOut, kCutWhileHeld, kFadedOut}) {
      SCOPED_TRACE(ending == kPlayedOut      ? "played out"
                   : ending == kCutWhileHeld ? "cut while held"
                                             : "faded out");
      const TScopedThreadRole audio(kThreadRoleAudio);
      playEarlierNote(ending);
      ASSERT_EQ(Voice().State(), TPlayerSampleChannel::kStopped);
      TPlayerSampleChannel fresh(&mpEngine->PlayerSong(), nullptr);
      // Just the reused voice is measured, since it has played a note before. The fresh voice is
      // started outside, as its first note may still have to make things.
      const int64_t allocations = AudioRoleAllocations([&] {
        Voice().Reset();
        Voice().AssignSample(mInstrument, 0);
        Voice().Trigger(nullptr, Note(48));
      });
      EXPECT_EQ(allocations, 0);
      fresh.Reset();
      fresh.AssignSample(mInstrument, 0);
      fresh.Trigger(nullptr, Note(48));
      EXPECT_EQ(Voice().ReadState().mLoopMode, fresh.ReadState().mLoopMode);
      std::vector<float> reusedLeft, reusedRight, freshLeft, freshRight;
      // 48 blocks are 12288 frames, so at note 48 and equal rates both voices pass the loop's end
      // at 9000 and the wrap is part of the comparison.
      for (int block = 0; block < 48; ++block) {
        render(Voice(), reusedLeft, reusedRight);
        render(fresh, freshLeft, freshRight);
      }
      ASSERT_EQ(reusedLeft.size(), freshLeft.size());
      std::size_t first = 0;
      // Finds the first frame that differs on either side, so a failure names the place. The
      // values in the message are read only when the check fails, and then the index is still
      // within the data.
      while (first < freshLeft.size() && reusedLeft[first] == freshLeft[first] &&
             reusedRight[first] == freshRight[first]) {
        ++first;
      }
      EXPECT_EQ(first, freshLeft.size())
          << "from frame " << first << ": reused " << reusedLeft[first] << ", fresh " << freshLeft[first];
      EXPECT_GT(*std::max_element(freshLeft.begin(), freshLeft.end()), 100.0f);
      // Both voices are stopped before the next round: the reused one has to start its next
      // earlier note from a plain state, and the fresh one is destroyed at the end of this round.
      Voice().SetState(TPlayerSampleChannel::kStopped);
      fresh.SetState(TPlayerSampleChannel::kStopped);
    }
  }
}

}  // namespace
