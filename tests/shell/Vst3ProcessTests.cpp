#include "audio_io/audio/AudioIO.h"
#include "dsp/audio/AudioPlayer.h"
#include "player/engine/PlayerEngine.h"
#include "shell/instance/HostProcessLimits.h"
#include "tests/shell/ShellHalfScalePlayer.h"
#include "tests/shell/Vst3ShellTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using Vst3ProcessTest = Vst3RecordingShellTest;

// The half-scale player that also keeps the first input pair of every block as the engine saw
// it, one block after the other, into room reserved ahead (so that the allocation trap sees
// only the shell).
class TVst3InputKeepingPlayer final : public TShellHalfScalePlayer {
public:
  explicit TVst3InputKeepingPlayer(int frames) {
    mSeenLeft.reserve(static_cast<std::size_t>(frames));
    mSeenRight.reserve(static_cast<std::size_t>(frames));
  }
  void Process(TBufferList inputLeft, TBufferList inputRight, TBufferList left, TBufferList right, int frames,
               const THostTimeInfo* transport) override {
    if (inputLeft.mCount > 0 && inputRight.mCount > 0) {
      mSeenLeft.insert(mSeenLeft.end(), inputLeft.mChannels[0], inputLeft.mChannels[0] + frames);
      mSeenRight.insert(mSeenRight.end(), inputRight.mChannels[0], inputRight.mChannels[0] + frames);
    }
    TShellHalfScalePlayer::Process(inputLeft, inputRight, left, right, frames, transport);
  }
  std::vector<float> mSeenLeft;
  std::vector<float> mSeenRight;
};

// Host samples that scaling in place and back would not give back (beyond what the engine's
// scale keeps finite) among ordinary ones.
float Vst3HostInputSample(int channel, int frame) {
  switch (frame % 5) {
    case 0:
      return FLT_MAX;
    case 1:
      return -FLT_MAX / 2.0f;
    default:
      return (channel == 0 ? 0.25f : -0.125f) * std::sin(0.01f * static_cast<float>(frame));
  }
}

}  // namespace

TEST_F(Vst3ProcessTest, HostEventsReachTheEngineInChunksOf256) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  TVst3TestEventList events;
  for (int index = 0; index < 300; ++index) {
    events.AddNoteOn(60 + index % 12, index % 256);
  }
  Event data{};
  data.type = Event::kDataEvent;
  events.mEvents.push_back(data);
  TVst3TestBuffers buffers(256);
  buffers.mData.inputEvents = &events;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  TVst3RecordingEngine& engine = Recording(shell);
  EXPECT_EQ(engine.mMidiChunks, (std::vector<int>{256, 44}));
  ASSERT_EQ(engine.mMidiEvents.size(), 300u);
  const THostMidiEvent& last = engine.mMidiEvents.back();
  EXPECT_EQ(last.mMessage[0], 0x90);
  EXPECT_EQ(last.mMessage[1], 60 + 299 % 12);
  EXPECT_EQ(last.mFrameOffset, 299 % 256);
  const void* sender = nullptr;
  std::memcpy(&sender, last.mSenderData, sizeof(sender));
  EXPECT_EQ(sender, static_cast<const void*>(&shell));
}

TEST_F(Vst3ProcessTest, MidiOutReachesTheHostsListOrIsDropped) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  TVst3TestBuffers buffers(64);
  TVst3TestEventList output;
  std::vector<THostMidiEvent> sent(3);
  sent[0] = MakeHostMidiEvent(nullptr, 0x91, 64, 100, 5);
  sent[1] = MakeHostMidiEvent(nullptr, 0xB0, 7, 90, 6);
  sent[2] = MakeHostMidiEvent(nullptr, 0xF8, 0, 0, 7);  // not an event of the host's
  shell.SendMidiEvents(sent);
  buffers.mData.outputEvents = &output;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  ASSERT_EQ(output.mEvents.size(), 2u);
  EXPECT_EQ(output.mEvents[0].type, Event::kNoteOnEvent);
  EXPECT_EQ(output.mEvents[0].sampleOffset, 5);
  EXPECT_EQ(output.mEvents[0].noteOn.channel, 1);
  EXPECT_EQ(output.mEvents[1].type, Event::kLegacyMIDICCOutEvent);
  EXPECT_EQ(output.mEvents[1].midiCCOut.controlNumber, 7);
  // Without a list the pending events go; they do not come with the next block.
  shell.SendMidiEvents(sent);
  buffers.mData.outputEvents = nullptr;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  buffers.mData.outputEvents = &output;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  EXPECT_EQ(output.mEvents.size(), 2u);
}

TEST_F(Vst3ProcessTest, TheTimeRecordTakesTheContextsValidFields) {
  THostTimeInfo record;
  TVst3PluginShell::FillTimeInfo(nullptr, record);
  EXPECT_EQ(record.mFlags.Load(), 0u);
  struct TCase {
    uint32 mState;
    uint32_t mFlags;
  };
  const TCase cases[] = {
      {0, 0x21},
      {ProcessContext::kPlaying, 0x21},
      {ProcessContext::kSystemTimeValid, 0x25},
      {ProcessContext::kContTimeValid, 0x31},
      {ProcessContext::kProjectTimeMusicValid, 0x29},
      {ProcessContext::kCycleValid | ProcessContext::kCycleActive, 0x1021},
      {ProcessContext::kTempoValid, 0x121},
      {ProcessContext::kTimeSigValid, 0x421},
      {ProcessContext::kBarPositionValid | ProcessContext::kRecording, 0x21},
  };
  for (const TCase& test : cases) {
    ProcessContext context{};
    context.state = test.mState;
    context.sampleRate = 48000.7;
    context.tempo = 99999.0;  // no range test
    context.timeSigNumerator = 999;
    context.timeSigDenominator = 0;
    context.continousTimeSamples = 4800;
    context.projectTimeMusic = 3.5;
    context.cycleStartMusic = 1.0;
    context.cycleEndMusic = 9.0;
    record.mFlags = 0xFFFF;
    TVst3PluginShell::FillTimeInfo(&context, record);
    EXPECT_EQ(record.mFlags.Load(), test.mFlags) << std::hex << test.mState;
    EXPECT_EQ(record.mSampleRate.Load(), 48000);
    EXPECT_EQ(record.mPlaying.Load(), (test.mState & ProcessContext::kPlaying) != 0);
    if (test.mFlags & THostTimeInfo::kTempoValid) {
      EXPECT_FLOAT_EQ(record.mTempo.Load(), 99999.0f);
    }
    if (test.mFlags & THostTimeInfo::kSignatureValid) {
      EXPECT_EQ(record.mSignatureNumerator.Load(), 999);
      EXPECT_EQ(record.mSignatureDenominator.Load(), 0);
    }
    if (test.mFlags & THostTimeInfo::kBarStartAndCycleValid) {
      EXPECT_TRUE(record.mCycleActive.Load());
      EXPECT_EQ(record.mCycleEnd.Load(), 9.0);
    }
    if (test.mFlags & THostTimeInfo::kSamplePositionValid) {
      EXPECT_EQ(record.mSamplePosition.Load(), 4800.0);
    }
  }
}

TEST_F(Vst3ProcessTest, TheEngineAlwaysGetsARecordAndBlocksOfAtMostTheMaximum) {
  TVst3PluginShell& shell = NewInitializedShell();
  ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
  ASSERT_EQ(Processor(shell)->setupProcessing(setup), kResultOk);
  EXPECT_EQ(shell.Engine()->mSampleRate, 48000);
  EXPECT_EQ(shell.Engine()->mBlockSize, 256);
  // Never activated: the first block activates.
  EXPECT_FALSE(shell.IsActive());
  TVst3TestBuffers buffers(1024, 0.25f);
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  EXPECT_TRUE(shell.IsActive());
  EXPECT_EQ(buffers.mData.numSamples, 1024) << "the host's record is left as it came";
  ProcessContext context{};
  context.sampleRate = 48000.0;
  buffers.mData.processContext = &context;
  buffers.mData.numSamples = 128;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  EXPECT_EQ(Recording(shell).mTransportFlags, (std::vector<int64_t>{0, 0, 0, 0, 0x21}));
  buffers.mData.symbolicSampleSize = kSample64;
  EXPECT_EQ(Processor(shell)->process(buffers.mData), kInvalidArgument);
}

TEST_F(Vst3ProcessTest, ALatencyChangeReachesTheHostOnTheGuiRoleNotInsideProcess) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  PumpRole(kThreadRoleGui);
  mHandler.mCalls.clear();
  Recording(shell).mLatency = 77;
  TVst3TestBuffers buffers(64);
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  // The shell's timer may already have delivered it on the GUI role; from inside the process
  // call it would have come on the audio role.
  EXPECT_TRUE(mHandler.mCalls.empty() || mHandler.mRestartOnGuiRole);
  EXPECT_EQ(Processor(shell)->getLatencySamples(), 77u);
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mHandler.mCalls, std::vector<std::string>{"restart 8"});
  EXPECT_TRUE(mHandler.mRestartOnGuiRole);
}

TEST_F(Vst3ProcessTest, BypassSilencesAnInstrumentWithoutRunningTheEngine) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  ASSERT_EQ(Controller(shell)->setParamNormalized(TVst3PluginShell::kBypassId, 1.0), kResultOk);
  EXPECT_EQ(Controller(shell)->getParamNormalized(TVst3PluginShell::kBypassId), 1.0);
  TVst3TestBuffers buffers(64, 0.25f);
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  EXPECT_TRUE(Recording(shell).mTransportFlags.empty());
  for (int bus = 0; bus < 12; ++bus) {
    EXPECT_EQ(buffers.mOutputs[static_cast<std::size_t>(bus)].silenceFlags, 3u) << bus;
    for (int channel = 0; channel < 2; ++channel) {
      for (float sample : buffers.Output(bus, channel)) {
        ASSERT_EQ(sample, 0.0f) << bus;
      }
    }
  }
  // A new processing set-up clears the bypass.
  SetUp48k(shell, 256);
  EXPECT_FALSE(shell.IsBypassed());
}

TEST_F(Vst3ProcessTest, OutputsAreScaledBackOnceAndInactiveOnesAreZerosMarkedSilent) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  const TPtr<TShellHalfScalePlayer> constant(new TShellHalfScalePlayer());
  TAudioIO::Instance()->SetPlayer(constant.Get());
  Recording(shell).mInactiveOutputs = 1u << 3;
  Recording(shell).mAllOutputsActive = true;
  TVst3TestBuffers buffers(64, 0.25f);
  // Output bus 0 processes in place over the input bus.
  buffers.mOutputs[0].channelBuffers32 = buffers.mInput.channelBuffers32;
  buffers.mOutputs[0].silenceFlags = 3;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  TAudioIO::Instance()->SetPlayer(Recording(shell).PlayerEngine());
  for (int frame = 0; frame < 64; ++frame) {
    ASSERT_FLOAT_EQ(buffers.mStorage[0][frame], 0.5f) << frame;  // in place: once
    ASSERT_FLOAT_EQ(buffers.mStorage[1][frame], 0.5f) << frame;
    ASSERT_FLOAT_EQ(buffers.Output(1, 0)[frame], 0.5f) << frame;
    ASSERT_EQ(buffers.Output(3, 0)[frame], 0.0f) << frame;
    ASSERT_EQ(buffers.Output(3, 1)[frame], 0.0f) << frame;
  }
  EXPECT_EQ(buffers.mOutputs[0].silenceFlags, 0u);
  EXPECT_EQ(buffers.mOutputs[1].silenceFlags, 0u);
  EXPECT_EQ(buffers.mOutputs[3].silenceFlags, 3u);
}

// An inactive output bus that the host lays over the input bus: the engine does not write it,
// and a host that ignores the silence flags must not play its input back from there.
TEST_F(Vst3ProcessTest, AnInactiveOutputOverTheInputIsWrittenWithZeros) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  Recording(shell).mInactiveOutputs = 1u << 0;
  Recording(shell).mAllOutputsActive = true;
  TVst3TestBuffers buffers(64, 0.25f);
  buffers.mOutputs[0].channelBuffers32 = buffers.mInput.channelBuffers32;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  for (int frame = 0; frame < 64; ++frame) {
    ASSERT_EQ(buffers.mStorage[0][frame], 0.0f) << frame;
    ASSERT_EQ(buffers.mStorage[1][frame], 0.0f) << frame;
  }
  EXPECT_EQ(buffers.mOutputs[0].silenceFlags, 3u);
}

// An idle instance writes none of its active buses: the host gets zeros over its stale samples
// and each bus flagged silent; the input comes back as it was.
TEST_F(Vst3ProcessTest, BusesTheIdleEngineDidNotWriteAreZerosFlaggedSilent) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  Recording(shell).mAllOutputsActive = true;
  TVst3TestBuffers buffers(64, 0.25f);
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  for (int bus = 0; bus < 12; ++bus) {
    EXPECT_TRUE(Recording(shell).IsOutputPairSilent(bus)) << bus;
    EXPECT_EQ(buffers.mOutputs[static_cast<std::size_t>(bus)].silenceFlags, 3u) << bus;
    for (int channel = 0; channel < 2; ++channel) {
      for (float sample : buffers.Output(bus, channel)) {
        ASSERT_EQ(sample, 0.0f) << bus;
      }
    }
  }
  for (int frame = 0; frame < 64; ++frame) {
    ASSERT_FLOAT_EQ(buffers.mStorage[0][frame], 0.25f) << frame;
  }
}

// An input flagged silent that the engine writes over in place still comes back at ±1, and
// a mono input bus (one buffer for both channels) under an output is scaled once.
TEST_F(Vst3ProcessTest, InPlaceBuffersAreScaledOnceWhateverTheInputsSilenceFlags) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  const TPtr<TShellHalfScalePlayer> constant(new TShellHalfScalePlayer());
  TAudioIO::Instance()->SetPlayer(constant.Get());
  Recording(shell).mAllOutputsActive = true;
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono input" : "stereo input");
    TVst3TestBuffers buffers(64, 0.0f);
    if (mono) {
      buffers.mPointers[1] = buffers.mPointers[0];
    }
    buffers.mInput.silenceFlags = 3;
    buffers.mOutputs[0].channelBuffers32 = buffers.mInput.channelBuffers32;
    ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
    for (int frame = 0; frame < 64; ++frame) {
      ASSERT_FLOAT_EQ(buffers.mStorage[0][frame], 0.5f) << frame;
      ASSERT_FLOAT_EQ(buffers.mStorage[1][frame], mono ? 0.0f : 0.5f) << frame;
    }
  }
  TAudioIO::Instance()->SetPlayer(Recording(shell).PlayerEngine());
}

// A host may hand one input buffer to several plug-ins on several threads: the engine reads
// the inputs at its scale from copies and the host's input buffers come back bit for bit,
// whether the bus is stereo or mono (one buffer for both channels) and whether an output lies
// over it (in place, read before the engine writes there). The block is longer than the
// maximum, so the copies follow the pieces.
TEST_F(Vst3ProcessTest, TheEngineReadsCopiesOfTheInputsAndTheHostsInputBuffersAreNeverWritten) {
  struct TInputCase {
    const char* mName;
    bool mMono;
    bool mInPlace;
  };
  const TInputCase cases[] = {
      {"stereo input", false, false},
      {"stereo input under output bus 0", false, true},
      {"mono input", true, false},
      {"mono input under output bus 0", true, true},
  };
  constexpr int kFrames = 300;
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  Recording(shell).mAllOutputsActive = true;
  {
    // The first block runs what the set-up queued for the Audio role; the steady state follows.
    TVst3TestBuffers first(256);
    ASSERT_EQ(Processor(shell)->process(first.mData), kResultOk);
    PumpRole(kThreadRoleGui);
  }
  for (const TInputCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TVst3InputKeepingPlayer> player(new TVst3InputKeepingPlayer(kFrames));
    TAudioIO::Instance()->SetPlayer(player.Get());
    TVst3TestBuffers buffers(kFrames, 0.0f);
    for (int channel = 0; channel < 2; ++channel) {
      for (int frame = 0; frame < kFrames; ++frame) {
        buffers.mStorage[static_cast<std::size_t>(channel)][static_cast<std::size_t>(frame)] =
            Vst3HostInputSample(channel, frame);
      }
    }
    const std::vector<std::vector<float>> given(buffers.mStorage.begin(), buffers.mStorage.begin() + 2);
    if (c.mMono) {
      buffers.mInput.numChannels = 1;
    }
    if (c.mInPlace) {
      buffers.mOutputs[0].channelBuffers32 = buffers.mInput.channelBuffers32;
    }
    {
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
    }
    TAudioIO::Instance()->SetPlayer(Recording(shell).PlayerEngine());
    ASSERT_EQ(player->mSeenLeft.size(), static_cast<std::size_t>(kFrames));
    const std::vector<float>& right = given[c.mMono ? 0 : 1];
    for (int frame = 0; frame < kFrames; ++frame) {
      const auto at = static_cast<std::size_t>(frame);
      ASSERT_EQ(player->mSeenLeft[at], given[0][at] * 32768.0f) << frame;
      ASSERT_EQ(player->mSeenRight[at], right[at] * 32768.0f) << frame;
    }
    // What the host gave as input only comes back untouched; what lies under an output holds
    // the output.
    for (int channel = 0; channel < 2; ++channel) {
      const auto index = static_cast<std::size_t>(channel);
      if (c.mInPlace) {
        for (int frame = 0; frame < kFrames; ++frame) {
          ASSERT_EQ(buffers.mStorage[index][static_cast<std::size_t>(frame)], 0.5f) << channel << " " << frame;
        }
      } else if (channel == 0 || !c.mMono) {
        EXPECT_EQ(std::memcmp(buffers.mStorage[index].data(), given[index].data(), kFrames * sizeof(float)), 0)
            << channel;
      }
    }
  }
}

TEST_F(Vst3ProcessTest, ABusWithoutChannelsFailsAfterTheChangesWereApplied) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  TVst3TestParameterChanges changes;
  changes.mQueues.emplace_back(4, std::vector<TVst3TestParameterQueue::TPoint>{{0, 0.625}});
  TVst3TestEventList events;
  events.AddNoteOn(60, 3);
  TVst3TestBuffers buffers(64);
  buffers.mOutputs[5].numChannels = 0;
  buffers.mData.inputParameterChanges = &changes;
  buffers.mData.inputEvents = &events;
  EXPECT_EQ(Processor(shell)->process(buffers.mData), kInvalidArgument);
  EXPECT_FLOAT_EQ(shell.Document()->ParameterValue(4), 0.625f);
  EXPECT_EQ(Recording(shell).mMidiEvents.size(), 1u);
}

TEST_F(Vst3ProcessTest, ABlockWith256EventsInAndOutAllocatesNothing) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  TVst3TestEventList events;
  for (int index = 0; index < 256; ++index) {
    events.AddNoteOn(36 + index % 48, index);
  }
  TVst3TestEventList output;
  std::vector<THostMidiEvent> sent(256, MakeHostMidiEvent(nullptr, 0x90, 60, 100, 1));
  TVst3TestBuffers buffers(256);
  buffers.mData.inputEvents = &events;
  buffers.mData.outputEvents = &output;
  // The first block runs what the set-up queued for the Audio role; the steady state follows.
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  PumpRole(kThreadRoleGui);
  output.mEvents.clear();
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  shell.SendMidiEvents(sent);
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  EXPECT_EQ(output.mEvents.size(), 256u);
}

TEST_F(Vst3ProcessTest, ALongerBlockThanTheMaximumIsProcessedInPiecesAtTheirOwnPositions) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  const TPtr<TShellHalfScalePlayer> constant(new TShellHalfScalePlayer());
  TAudioIO::Instance()->SetPlayer(constant.Get());
  Recording(shell).mAllOutputsActive = true;
  TVst3TestBuffers buffers(600, 0.25f);
  ProcessContext context{};
  context.state = ProcessContext::kContTimeValid;
  context.sampleRate = 48000.0;
  context.continousTimeSamples = 1000;
  buffers.mData.processContext = &context;
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  }
  TAudioIO::Instance()->SetPlayer(Recording(shell).PlayerEngine());
  for (int bus = 0; bus < 12; ++bus) {
    for (int frame = 0; frame < 600; ++frame) {
      ASSERT_FLOAT_EQ(buffers.Output(bus, 0)[frame], 0.5f) << bus << " " << frame;
    }
  }
  // Each piece moved the record on by its frames.
  EXPECT_EQ(shell.TimeInfo().mSamplePosition.Load(), 1000.0 + 600.0);
}

// Rates and block sizes at the edges of what a host can send never reach the engine.
TEST_F(Vst3ProcessTest, SetUpsOutsideTheSupportedRangeAreRefusedOrClamped) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 512);
  for (const double rate : {std::nan(""), HUGE_VAL, -HUGE_VAL, double(FLT_MAX), 0.0, -1.0, 7999.0, 768001.0}) {
    ProcessSetup setup{kRealtime, kSample32, 1024, rate};
    EXPECT_EQ(Processor(shell)->setupProcessing(setup), kInvalidArgument) << rate;
    EXPECT_EQ(shell.Engine()->mSampleRate, 48000) << rate;
    EXPECT_EQ(shell.Engine()->mBlockSize, 512) << rate;
  }
  for (const int32 frames : {0, -1, INT32_MIN}) {
    ProcessSetup setup{kRealtime, kSample32, frames, 44100.0};
    EXPECT_EQ(Processor(shell)->setupProcessing(setup), kResultOk) << frames;
    EXPECT_EQ(shell.Engine()->mBlockSize, 512) << frames;
  }
  ProcessSetup large{kRealtime, kSample32, 4 * kLargestHostBlockSize, 44100.0};
  EXPECT_EQ(Processor(shell)->setupProcessing(large), kResultOk);
  EXPECT_EQ(shell.Engine()->mBlockSize, kLargestHostBlockSize);
  EXPECT_EQ(shell.Engine()->mSampleRate, 44100);
  ProcessSetup tiny{kRealtime, kSample32, 1, 44100.0};
  EXPECT_EQ(Processor(shell)->setupProcessing(tiny), kResultOk);
  EXPECT_EQ(shell.Engine()->mBlockSize, kSmallestEngineBlockSize);
  // A block's context with a rate outside the range gives the record no rate.
  for (const double rate : {std::nan(""), HUGE_VAL, double(FLT_MAX), -1.0}) {
    ProcessContext context{};
    context.sampleRate = rate;
    TVst3TestBuffers buffers(64);
    buffers.mData.processContext = &context;
    ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
    EXPECT_FALSE(shell.TimeInfo().Has(THostTimeInfo::kSampleRateValid)) << rate;
    EXPECT_EQ(shell.TimeInfo().mSampleRate.Load(), 0) << rate;
  }
}
