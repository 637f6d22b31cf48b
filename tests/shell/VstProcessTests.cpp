#include "app/application/CrashBackups.h"
#include "audio_io/audio/AudioIO.h"
#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/BufferArithmetic.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "shell/engine/LumboPluginEngine.h"
#include "shell/instance/HostProcessLimits.h"
#include "tests/shell/ShellHalfScalePlayer.h"
#include "tests/shell/ShellSineInstrument.h"
#include "tests/shell/VstShellTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/FileAccessCounter.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Host buffers for 2 inputs and 24 outputs.
struct TVstHostChannels {
  explicit TVstHostChannels(int frames, float fill = 0.5f)
      : mStorage(26, std::vector<float>(static_cast<std::size_t>(frames), fill)) {
    for (int channel = 0; channel < 2; ++channel) {
      mInputs.push_back(mStorage[channel].data());
    }
    for (int channel = 0; channel < 24; ++channel) {
      mOutputs.push_back(mStorage[2 + channel].data());
    }
  }
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mInputs;
  std::vector<float*> mOutputs;
};


VstMidiEvent VstProcessMidi(int delta, uint8_t status, uint8_t data1, uint8_t data2) {
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.deltaFrames = delta;
  event.midiData[0] = static_cast<char>(status);
  event.midiData[1] = static_cast<char>(data1);
  event.midiData[2] = static_cast<char>(data2);
  return event;
}

// The half-scale player keeping every sample of the first input pair of its last block.
class TVstInputRecordingPlayer : public TShellHalfScalePlayer {
public:
  TVstInputRecordingPlayer() : mLeft(1024), mRight(1024) {}
  void Process(TBufferList inputLeft, TBufferList inputRight, TBufferList left, TBufferList right, int frames,
               const THostTimeInfo* time) override {
    const bool input = inputLeft.mCount > 0 && inputRight.mCount > 0 && inputLeft.mChannels[0] &&
                       inputRight.mChannels[0] && frames <= static_cast<int>(mLeft.size());
    mFrames = input ? frames : 0;
    if (input) {
      std::copy_n(inputLeft.mChannels[0], frames, mLeft.begin());
      std::copy_n(inputRight.mChannels[0], frames, mRight.begin());
    }
    TShellHalfScalePlayer::Process(inputLeft, inputRight, left, right, frames, time);
  }
  std::vector<float> mLeft;
  std::vector<float> mRight;
  int mFrames = 0;
};

}  // namespace

class VstProcessTest : public VstShellTest {
protected:
  // A shell whose instrument plays the looped sine, its mains on at 48 kHz and 256 frames, after
  // the first block (which runs what the set-up queued for the Audio role).
  TVstPluginShell& NewSineShell(TVstHostChannels& channels) {
    TVstPluginShell& shell = NewShell();
    FillWithSineSample(*static_cast<TLumboPluginDocument*>(shell.Document())->Instrument(),
                       EShellSineVoices::kLoopedAndKept);
    Dispatch(shell, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(shell, effSetBlockSize, 0, 256);
    Dispatch(shell, effMainsChanged, 0, 1);
    shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
    PumpRole(kThreadRoleGui);
    return shell;
  }
};

TEST_F(VstProcessTest, TheTimeRecordTakesOnlyValidHostFields) {
  TVstPluginShell& shell = NewShell();
  const auto fill = [&](double tempo, int numerator, int denominator, int32_t flags, int level, THostTimeInfo& record) {
    VstTimeInfo host{};
    host.sampleRate = 48000.0;
    host.samplePos = 1000.0;
    host.tempo = tempo;
    host.ppqPos = 2.5;
    host.timeSigNumerator = numerator;
    host.timeSigDenominator = denominator;
    host.cycleStartPos = 4.0;
    host.cycleEndPos = 8.0;
    host.flags = flags;
    return shell.FillTimeInfo(&host, level, record);
  };
  const int32_t all = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstCyclePosValid | kVstTransportPlaying |
                      kVstTransportCycleActive;
  THostTimeInfo record;
  ASSERT_TRUE(fill(120.0, 3, 4, all, 1, record));
  EXPECT_TRUE(record.Has(0xA3 | THostTimeInfo::kTempoValid | THostTimeInfo::kSignatureValid |
                         THostTimeInfo::kBeatPositionValid | THostTimeInfo::kBarStartAndCycleValid));
  EXPECT_FLOAT_EQ(record.mTempo, 120.0f);
  EXPECT_EQ(record.mSignatureNumerator, 3);
  EXPECT_TRUE(record.mPlaying);
  EXPECT_TRUE(record.mCycleActive);
  EXPECT_EQ(record.mProcessMode, THostTimeInfo::kProcessModeRealtime);
  for (const double tempo : {0.0, -1.0, 9999.0}) {
    ASSERT_TRUE(fill(tempo, 4, 4, all, 1, record));
    EXPECT_FALSE(record.Has(THostTimeInfo::kTempoValid)) << tempo;
  }
  for (const auto& [numerator, denominator] : {std::pair{999, 4}, std::pair{4, 0}}) {
    ASSERT_TRUE(fill(120.0, numerator, denominator, all, 1, record));
    EXPECT_FALSE(record.Has(THostTimeInfo::kSignatureValid)) << numerator << "/" << denominator;
  }
  ASSERT_TRUE(fill(120.0, 4, 4, 0, kVstProcessLevelOffline, record));
  EXPECT_EQ(record.mProcessMode, THostTimeInfo::kProcessModeOffline);
  EXPECT_FALSE(record.mPlaying);
  EXPECT_FALSE(record.Has(THostTimeInfo::kBeatPositionValid));
  EXPECT_FALSE(shell.FillTimeInfo(nullptr, 1, record));
  VstTimeInfo noRate{};
  EXPECT_FALSE(shell.FillTimeInfo(&noRate, 1, record));
}

// Whichever entry the host calls first, the resume that the block makes allocates nothing on
// the audio thread: what it needs was made when the instance opened.
TEST_F(VstProcessTest, AProcessBeforeMainsOnResumesWithTheDefaultsWithoutAllocating) {
  for (const bool accumulating : {false, true}) {
    SCOPED_TRACE(accumulating ? "accumulating" : "replacing");
    TVstPluginShell& shell = NewShell();
    TVstHostChannels channels(256);
    {
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      if (accumulating) {
        shell.process(channels.mInputs.data(), channels.mOutputs.data(), 256);
      } else {
        shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
      }
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
    }
    EXPECT_TRUE(shell.IsResumed());
    EXPECT_EQ(shell.Engine()->mSampleRate, 44100);
    EXPECT_EQ(shell.Engine()->mBlockSize, 1024);
    // An empty instrument plays silence (added to what the outputs held when accumulating);
    // the inputs are given back as they came.
    EXPECT_EQ(channels.mStorage[2][100], accumulating ? 0.5f : 0.0f);
    EXPECT_FLOAT_EQ(channels.mStorage[0][100], 0.5f);
    Dispatch(shell, effMainsChanged, 0, 0);
    // One instance at a time: the next case makes its own.
    ReleasePluginShellInstance(&shell);
    mShells.pop_back();
  }
}

// A host block longer than the engine holds goes through in pieces of the engine's block,
// whichever entry the host calls: the replacing one writes what the engine plays, the
// accumulating one adds it to what the outputs held. Neither allocates, and the inputs come
// back as they were.
TEST_F(VstProcessTest, LongBlocksGoThroughInPiecesOfTheEnginesBlockThroughEitherEntry) {
  struct TPieceCase {
    const char* mName;
    int mAnnounced;
    int mFrames;
    bool mAccumulating;
    int mPieces;
    float mOutput;
  };
  const TPieceCase cases[] = {
      {"replacing, in pieces of 256", 256, 600, false, 3, 0.5f},
      {"accumulating, in pieces of 256", 256, 600, true, 3, 0.75f},
      // A tiny announced size is the host's; the engine holds its smallest block all the same,
      // so that a long block does not run frame by frame.
      {"replacing after an announced size of 1", 1, 20000, false,
       (20000 + kSmallestEngineBlockSize - 1) / kSmallestEngineBlockSize, 0.5f},
  };
  for (const TPieceCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TVstPluginShell& shell = NewShell();
    Dispatch(shell, effSetBlockSize, 0, c.mAnnounced);
    Dispatch(shell, effMainsChanged, 0, 1);
    const TPtr<TShellHalfScalePlayer> constant(new TShellHalfScalePlayer());
    TAudioIO::Instance()->SetPlayer(constant.Get());
    TVstHostChannels channels(c.mFrames, 0.25f);
    {
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      if (c.mAccumulating) {
        shell.process(channels.mInputs.data(), channels.mOutputs.data(), c.mFrames);
      } else {
        shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), c.mFrames);
      }
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
    }
    TAudioIO::Instance()->SetPlayer(static_cast<TLumboPluginEngine*>(shell.Engine())->PlayerEngine());
    EXPECT_EQ(constant->mProcessCalls, c.mPieces);
    for (int channel = 2; channel < 26; ++channel) {
      for (int frame = 0; frame < c.mFrames; ++frame) {
        ASSERT_FLOAT_EQ(channels.mStorage[channel][frame], c.mOutput) << channel << " " << frame;
      }
    }
    for (int frame = 0; frame < c.mFrames; ++frame) {
      ASSERT_FLOAT_EQ(channels.mStorage[0][frame], 0.25f) << "input given back at " << frame;
    }
    shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 0);
    Dispatch(shell, effMainsChanged, 0, 0);
    // One instance at a time: the next case makes its own.
    ReleasePluginShellInstance(&shell);
    mShells.pop_back();
  }
}

// Block sizes and rates at the edges of what a host can send: refused or clamped before the
// engine sees them.
TEST_F(VstProcessTest, BlockSizesAndSampleRatesOutsideTheSupportedRangeNeverReachTheEngine) {
  TVstPluginShell& shell = NewShell();
  const auto announced = [&] {
    VstTimeInfo host{};
    host.sampleRate = 48000.0;
    THostTimeInfo record;
    EXPECT_TRUE(shell.FillTimeInfo(&host, 1, record));
    return std::pair{record.mBlockSize.Load(), record.mSampleRate.Load()};
  };
  Dispatch(shell, effSetBlockSize, 0, 512);
  Dispatch(shell, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  for (const VstIntPtr frames : {VstIntPtr{0}, VstIntPtr{-1}, VstIntPtr{INT32_MIN}}) {
    Dispatch(shell, effSetBlockSize, 0, frames);
    EXPECT_EQ(announced().first, 512) << frames;
  }
  for (const float rate : {std::nanf(""), INFINITY, -INFINITY, FLT_MAX, 0.0f, -48000.0f, 1.0f, 7999.0f, 1e7f}) {
    Dispatch(shell, effSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_EQ(announced().second, 48000) << rate;
  }
  Dispatch(shell, effSetBlockSize, 0, INT32_MAX);
  ASSERT_EQ(announced().first, kLargestHostBlockSize);
  Dispatch(shell, effSetSampleRate, 0, 0, nullptr, 768000.0f);
  EXPECT_EQ(announced().second, 768000);
  Dispatch(shell, effMainsChanged, 0, 1);
  EXPECT_EQ(shell.Engine()->mBlockSize, kLargestHostBlockSize);
  EXPECT_EQ(shell.Engine()->mSampleRate, 768000);
  Dispatch(shell, effMainsChanged, 0, 0);
  // A tiny announced size is the host's, but the engine holds the smallest block of its own,
  // so that a longer host block does not run frame by frame.
  Dispatch(shell, effSetBlockSize, 0, 1);
  EXPECT_EQ(announced().first, 1);
  Dispatch(shell, effMainsChanged, 0, 1);
  EXPECT_EQ(shell.Engine()->mBlockSize, kSmallestEngineBlockSize);
  Dispatch(shell, effMainsChanged, 0, 0);
}

TEST_F(VstProcessTest, AnInPlaceOutputIsScaledBackOnce) {
  TVstPluginShell& shell = NewShell();
  Dispatch(shell, effMainsChanged, 0, 1);
  // A player that writes half of full scale into every output.
  const TPtr<TShellHalfScalePlayer> constant(new TShellHalfScalePlayer());
  TAudioIO::Instance()->SetPlayer(constant.Get());
  TVstHostChannels channels(64, 0.25f);
  std::fill(channels.mStorage[1].begin(), channels.mStorage[1].end(), -0.5f);
  channels.mOutputs[0] = channels.mInputs[0];
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 64);
  TAudioIO::Instance()->SetPlayer(static_cast<TLumboPluginEngine*>(shell.Engine())->PlayerEngine());
  // The engine read both inputs at its scale, the one under an output before it was written.
  EXPECT_FLOAT_EQ(constant->mSeenInputLeft, 0.25f * 32768.0f);
  EXPECT_FLOAT_EQ(constant->mSeenInputRight, -0.5f * 32768.0f);
  for (int frame = 0; frame < 64; ++frame) {
    ASSERT_FLOAT_EQ(channels.mStorage[0][frame], 0.5f) << frame;   // in place: once
    ASSERT_FLOAT_EQ(channels.mStorage[3][frame], 0.5f) << frame;   // output 1
    ASSERT_EQ(channels.mStorage[1][frame], -0.5f) << frame;        // input 1 as the host gave it
  }
  Dispatch(shell, effMainsChanged, 0, 0);
}

// Hosts share buffers in every shape: an output over the other channel's input, one buffer
// for both inputs, one buffer for two outputs. Each is scaled exactly once either way.
TEST_F(VstProcessTest, SharedBuffersOfAnyShapeAreScaledOnce) {
  TVstPluginShell& shell = NewShell();
  Dispatch(shell, effMainsChanged, 0, 1);
  const TPtr<TShellHalfScalePlayer> constant(new TShellHalfScalePlayer());
  TAudioIO::Instance()->SetPlayer(constant.Get());
  TVstHostChannels channels(64, 0.25f);
  channels.mInputs[1] = channels.mInputs[0];    // a mono input given as both channels
  channels.mOutputs[1] = channels.mInputs[0];   // the right output over the (left) input
  channels.mOutputs[3] = channels.mOutputs[2];  // one buffer for two outputs
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 64);
  TAudioIO::Instance()->SetPlayer(static_cast<TLumboPluginEngine*>(shell.Engine())->PlayerEngine());
  for (int frame = 0; frame < 64; ++frame) {
    ASSERT_FLOAT_EQ(channels.mStorage[0][frame], 0.5f) << frame;  // input and output 1
    ASSERT_FLOAT_EQ(channels.mStorage[2][frame], 0.5f) << frame;  // output 0
    ASSERT_FLOAT_EQ(channels.mStorage[4][frame], 0.5f) << frame;  // outputs 2 and 3
  }
  Dispatch(shell, effMainsChanged, 0, 0);
}

// Silent inputs cost only a read when the copies hold zeros already: whatever came before,
// the engine reads bit for bit what scaling the host's inputs gives (zeros after sound, sound
// after zeros, a negative zero as such, longer silences after shorter ones).
TEST_F(VstProcessTest, TheEngineReadsTheHostsInputsAtItsScaleWhateverSilenceCameBefore) {
  TVstPluginShell& shell = NewShell();
  Dispatch(shell, effSetBlockSize, 0, 256);
  Dispatch(shell, effMainsChanged, 0, 1);
  const TPtr<TVstInputRecordingPlayer> recorder(new TVstInputRecordingPlayer());
  TAudioIO::Instance()->SetPlayer(recorder.Get());
  struct TInputBlock {
    float mLeft;
    float mRight;
    int mFrames;
  };
  const TInputBlock blocks[] = {{0.0f, 0.0f, 256},  {0.25f, -0.5f, 256}, {0.0f, 0.0f, 64},  {0.0f, 0.0f, 256},
                                {-0.0f, 0.0f, 128}, {0.0f, 0.0f, 128},   {0.0f, 0.125f, 32}, {0.0f, 0.0f, 256},
                                {1e-40f, 0.0f, 64}, {0.0f, 0.0f, 256}};
  TVstHostChannels channels(256);
  std::vector<float> expectedLeft(256);
  std::vector<float> expectedRight(256);
  int index = 0;
  for (const TInputBlock& block : blocks) {
    std::fill(channels.mStorage[0].begin(), channels.mStorage[0].end(), block.mLeft);
    std::fill(channels.mStorage[1].begin(), channels.mStorage[1].end(), block.mRight);
    CopyStereoBuffersWithGain(channels.mInputs[0], channels.mInputs[1], expectedLeft.data(), expectedRight.data(),
                              block.mFrames, 32768.0f);
    {
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), block.mFrames);
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0) << index;
    }
    ASSERT_EQ(recorder->mFrames, block.mFrames) << index;
    EXPECT_EQ(std::memcmp(recorder->mLeft.data(), expectedLeft.data(), sizeof(float) * block.mFrames), 0) << index;
    EXPECT_EQ(std::memcmp(recorder->mRight.data(), expectedRight.data(), sizeof(float) * block.mFrames), 0)
        << index;
    // The host's inputs are never written.
    EXPECT_EQ(std::count(channels.mStorage[0].begin(), channels.mStorage[0].end(), block.mLeft), 256) << index;
    EXPECT_EQ(std::signbit(channels.mStorage[0][0]), std::signbit(block.mLeft)) << index;
    ++index;
  }
  TAudioIO::Instance()->SetPlayer(static_cast<TLumboPluginEngine*>(shell.Engine())->PlayerEngine());
  Dispatch(shell, effMainsChanged, 0, 0);
}

TEST_F(VstProcessTest, MidiOutLeavesInListsOfAtMost512) {
  TVstPluginShell& shell = NewShell();
  std::vector<THostMidiEvent> events(1100);
  for (int index = 0; index < 1100; ++index) {
    events[index].mMessage[0] = 0x90;
    events[index].mMessage[1] = static_cast<uint8_t>(index % 128);
    events[index].mFrameOffset = index % 256;
  }
  gVstShellSentCounts.clear();
  shell.SendMidiEvents(events);
  EXPECT_EQ(gVstShellSentCounts, (std::vector<int>{512, 512, 76}));
  gVstShellSentCounts.clear();
  shell.SendMidiEvents({});
  EXPECT_TRUE(gVstShellSentCounts.empty());
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  shell.SendMidiEvents({events.data(), 1100});
  const int64_t allocations = AllocationTrap::ThreadAllocationCount() - before;
  EXPECT_EQ(allocations, 0);
}

TEST_F(VstProcessTest, HostEventsReachTheEngineOnlyAsMidiAndNotWhileSuspended) {
  TVstPluginShell& shell = NewShell();
  // The notes sound: the voices they start are on the audio road as well.
  ASSERT_TRUE(FillWithSineSample(*static_cast<TLumboPluginDocument*>(shell.Document())->Instrument()));
  std::vector<VstMidiEvent> midi;
  // Thirty-two keys held sixteen times each: the live input keeps room for 16 sounding notes
  // per key.
  for (int index = 0; index < 512; ++index) {
    midi.push_back(VstProcessMidi(index % 256, 0x90, 60 + index % 32, 100));
  }
  struct {
    int32_t mNumEvents;
    VstIntPtr mReserved;
    VstEvent* mEvents[514];
  } list{};
  for (int index = 0; index < 512; ++index) {
    list.mEvents[index] = reinterpret_cast<VstEvent*>(&midi[index]);
  }
  VstEvent sysex{};
  sysex.type = kVstSysExType;
  list.mEvents[512] = &sysex;
  list.mEvents[513] = nullptr;
  list.mNumEvents = 514;
  auto* events = reinterpret_cast<VstEvents*>(&list);
  // Suspended (host driver stopped): answered, nothing done.
  TAudioIO::Instance()->StopDevices();
  EXPECT_EQ(Dispatch(shell, effProcessEvents, 0, 0, events), 1);
  TAudioIO::Instance()->StartDevices();
  Dispatch(shell, effSetBlockSize, 0, 256);
  Dispatch(shell, effMainsChanged, 0, 1);
  TVstHostChannels channels(256);
  // The first block runs what the set-up queued for the Audio role; the steady state follows.
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
  PumpRole(kThreadRoleGui);
  gVstShellHostOpcodes.clear();
  // 1,100 events of MIDI out in the same block, as the engine hands them over.
  std::vector<THostMidiEvent> out(1100, MakeHostMidiEvent(nullptr, 0x90, 60, 100, 3));
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  EXPECT_EQ(Dispatch(shell, effProcessEvents, 0, 0, events), 1);
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
  shell.SendMidiEvents(out);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  float peak = 0.0f;
  for (int frame = 0; frame < 256; ++frame) {
    peak = std::max(peak, std::abs(channels.mStorage[2][frame]));
  }
  EXPECT_GT(peak, 0.0f);
}

TEST_F(VstProcessTest, ALatencyChangeReachesTheHostOnTheGuiRoleNotInsideProcess) {
  TVstPluginShell& shell = NewShell();
  Dispatch(shell, effOpen);
  Dispatch(shell, effMainsChanged, 0, 1);
  shell.setInitialDelay(77);
  gVstShellIoChanges = 0;
  TVstHostChannels channels(64);
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 64);
  // The shell's timer may already have delivered it on the GUI role; from inside the process
  // call it would have come on the audio role.
  EXPECT_TRUE(gVstShellIoChanges == 0 || gVstShellIoChangeOnGuiRole);
  EXPECT_EQ(shell.getAeffect()->initialDelay, shell.Engine()->LatencyInSamples());
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(gVstShellIoChanges, 1);
  EXPECT_TRUE(gVstShellIoChangeOnGuiRole);
  Dispatch(shell, effMainsChanged, 0, 0);
  Dispatch(shell, effClose);
}

// The peak of "Out 01" over frames [from, to) of the last block.
float OutPairPeak(const TVstHostChannels& channels, int from, int to) {
  float peak = 0.0f;
  for (int channel = 2; channel < 4; ++channel) {
    for (int frame = from; frame < to; ++frame) {
      peak = std::max(peak, std::abs(channels.mStorage[channel][frame]));
    }
  }
  return peak;
}

// A one-event list for effProcessEvents.
struct TVstOneEvent {
  explicit TVstOneEvent(VstMidiEvent event) : mEvent(event) { mEvents[0] = reinterpret_cast<VstEvent*>(&mEvent); }
  int32_t mNumEvents = 1;
  VstIntPtr mReserved = 0;
  VstEvent* mEvents[2] = {nullptr, nullptr};
  VstMidiEvent mEvent;
};

TEST_F(VstProcessTest, AHostNoteSoundsOnTheFirstOutputPairFromItsDeltaUntilItsNoteOff) {
  TVstHostChannels channels(256, 0.0f);
  TVstPluginShell& shell = NewSineShell(channels);
  TVstOneEvent noteOn(VstProcessMidi(10, 0x90, 60, 100));
  EXPECT_EQ(Dispatch(shell, effProcessEvents, 0, 0, &noteOn), 1);
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
  EXPECT_EQ(OutPairPeak(channels, 0, 10), 0.0f);
  // A full-scale sample lies within -1..1 once scaled back.
  const float peak = OutPairPeak(channels, 10, 256);
  EXPECT_GT(peak, 0.01f);
  EXPECT_LE(peak, 1.0f);
  for (int channel = 4; channel < 26; ++channel) {
    for (int frame = 0; frame < 256; ++frame) {
      ASSERT_EQ(channels.mStorage[channel][frame], 0.0f) << channel << " " << frame;
    }
  }
  // The note-off releases the looped note at its own delta, not at the start of the block.
  TVstOneEvent noteOff(VstProcessMidi(100, 0x80, 60, 0));
  EXPECT_EQ(Dispatch(shell, effProcessEvents, 0, 0, &noteOff), 1);
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
  // Up to the delta the note keeps its full level (the span holds a crest of the sine).
  EXPECT_NEAR(OutPairPeak(channels, 0, 100), peak, 0.02f * peak);
  // Its fade ends within three blocks.
  for (int block = 0; block < 3; ++block) {
    shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
  }
  EXPECT_EQ(OutPairPeak(channels, 0, 256), 0.0f);
  Dispatch(shell, effMainsChanged, 0, 0);
}

TEST_F(VstProcessTest, BlockSizesThatChangeBetweenBlocksWithVoicesSoundingStayInsideTheHostsBuffers) {
  TVstPluginShell& shell = NewShell();
  TKorvaneInstrument& instrument = *static_cast<TLumboPluginDocument*>(shell.Document())->Instrument();
  FillWithSineSample(instrument, EShellSineVoices::kLoopedAndKept);
  // A chain of its own makes the voices' output go through a sample chain into the host's
  // pair; a hosted plug-in's device in it stays without an instance (hosting is off) and lets
  // the sound through.
  instrument.SampleGenerator().InsertDeviceChain(0);
  instrument.SampleGenerator().Samples().At(0)->mDeviceChainIndex = 0;
  instrument.SampleGenerator().DeviceChains().At(0)->Devices().AppendNode(
      new TAudioPluginDevice(TAudioPlugin::kVST, TString(u"1F2E3D4C"), TString(u"Far Echo"), TString(u"Echo"), false));
  PumpRole(kThreadRoleGui);
  Dispatch(shell, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Dispatch(shell, effSetBlockSize, 0, 64);
  Dispatch(shell, effMainsChanged, 0, 1);
  {
    TVstHostChannels channels(64, 0.0f);
    shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 64);
  }
  PumpRole(kThreadRoleGui);
  const auto playChord = [&shell] {
    for (const uint8_t note : {48, 55, 60, 64}) {
      TVstOneEvent noteOn(VstProcessMidi(0, 0x90, note, 100));
      Dispatch(shell, effProcessEvents, 0, 0, &noteOn);
    }
  };
  playChord();
  // Each block size in buffers of exactly its length, made afresh (and those of the size
  // before freed), as a host that changes its block size while playing hands them; some hosts
  // suspend around the change, some do not.
  const struct {
    int mFrames;
    bool mSuspended;
  } changes[] = {{64, false}, {1024, false}, {37, false}, {1024, true}, {64, true}, {37, false}};
  for (const auto& change : changes) {
    SCOPED_TRACE(change.mFrames);
    if (change.mSuspended) {
      Dispatch(shell, effMainsChanged, 0, 0);
    }
    Dispatch(shell, effSetBlockSize, 0, change.mFrames);
    if (change.mSuspended) {
      // Suspending ends the notes: they start again.
      Dispatch(shell, effMainsChanged, 0, 1);
      playChord();
    }
    for (int block = 0; block < 3; ++block) {
      TVstHostChannels channels(change.mFrames, 0.0f);
      shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), change.mFrames);
      PumpRole(kThreadRoleGui);
      const float peak = OutPairPeak(channels, 0, change.mFrames);
      EXPECT_TRUE(std::isfinite(peak));
      EXPECT_GT(peak, 0.0f) << "the notes sound on";
      EXPECT_LE(peak, 4.0f);
    }
  }
  Dispatch(shell, effMainsChanged, 0, 0);
}

// The engine reports the pairs nothing wrote; the shell leaves them unscaled, yet the host gets
// zeros there over its stale samples, and a buffer shared with a sounding pair is still scaled
// once, for that pair.
TEST_F(VstProcessTest, SilentOutputPairsGetZerosAndOnlySoundingOnesAreScaled) {
  TVstHostChannels channels(256, 0.0f);
  TVstPluginShell& shell = NewSineShell(channels);
  for (int pair = 0; pair < 12; ++pair) {
    EXPECT_TRUE(shell.Engine()->IsOutputPairSilent(pair)) << pair;
  }
  TVstOneEvent noteOn(VstProcessMidi(0, 0x90, 60, 100));
  EXPECT_EQ(Dispatch(shell, effProcessEvents, 0, 0, &noteOn), 1);
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "pair 5 shares pair 0's left buffer" : "distinct buffers");
    // Stale host samples everywhere before the block that is checked.
    for (std::vector<float>& channel : channels.mStorage) {
      std::fill(channel.begin(), channel.end(), 0.75f);
    }
    if (shared) {
      channels.mOutputs[10] = channels.mOutputs[0];
    }
    shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
    EXPECT_FALSE(shell.Engine()->IsOutputPairSilent(0));
    // Scaled back once: the sine's full scale lies within -1..1 and well above 1/32768.
    const float peak = OutPairPeak(channels, 0, 256);
    EXPECT_GT(peak, 0.01f);
    EXPECT_LE(peak, 1.0f);
    for (int channel = 2; channel < 24; ++channel) {
      EXPECT_TRUE(shell.Engine()->IsOutputPairSilent(channel / 2)) << channel;
      if (channels.mOutputs[channel] == channels.mOutputs[0]) {
        continue;
      }
      for (int frame = 0; frame < 256; ++frame) {
        ASSERT_EQ(channels.mOutputs[channel][frame], 0.0f) << channel << " " << frame;
      }
    }
  }
  Dispatch(shell, effMainsChanged, 0, 0);
}

namespace {

// Writes into a page that allows no access: a real segmentation fault where the engine runs it,
// inside the player engine's block (an immediate command of its intake).
class TVstFaultingCommand : public TCommand {
public:
  explicit TVstFaultingCommand(volatile int* page) : mPage(page) {}
  void Execute() override { *mPage = 1; }

private:
  volatile int* mPage;
};

struct TVstBlockCosts {
  int64_t mAllocations = 0;
  int64_t mFileOpens = 0;
};

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
    files.push_back(entry.path().string());
  }
  return files;
}

}  // namespace

TEST_F(VstProcessTest, AFaultInAnEngineBlockDisablesTheInstanceWhichStaysSilentAndLeavesTheBackupToTheGuiRole) {
  SetCrashBackupClock([] { return TCrashBackupTime{2026, 3, 1, 9, 7}; });
  TVstHostChannels channels(256, 0.0f);
  TVstPluginShell& shell = NewSineShell(channels);
  ASSERT_TRUE(GetApplication() && GetApplication()->HasDocument());
  TVstOneEvent noteOn(VstProcessMidi(0, 0x90, 60, 100));
  ASSERT_EQ(Dispatch(shell, effProcessEvents, 0, 0, &noteOn), 1);
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
  ASSERT_GT(OutPairPeak(channels, 0, 256), 0.01f) << "the note sounds before the fault";
  PumpUntilIdle();
  const std::string backups = SettingsFolder() + "CrashBackups";
  ASSERT_TRUE(FilesIn(backups).empty());

  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  shell.Engine()->PostCommand(new TVstFaultingCommand(static_cast<volatile int*>(page)), 0);
  // The host's audio thread: the faulting block and three more, each over stale host samples.
  constexpr int kBlocks = 4;
  std::vector<bool> silent(kBlocks, false);
  TVstBlockCosts costs;
  const int32_t storage = CurrentGlobalStorageIndex();
  std::thread audio([&] {
    const TGlobalStorageScope scope(storage);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t allocationsBefore = AllocationTrap::ThreadAllocationCount();
    const int64_t opensBefore = FileAccessCounter::ThreadFileOpenCount();
    for (int block = 0; block < kBlocks; ++block) {
      for (float* output : channels.mOutputs) {
        std::fill_n(output, 256, 0.75f);
      }
      shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
      silent[block] = std::all_of(channels.mOutputs.begin(), channels.mOutputs.end(), [](const float* output) {
        return std::all_of(output, output + 256, [](float sample) { return sample == 0.0f; });
      });
    }
    costs.mAllocations = AllocationTrap::ThreadAllocationCount() - allocationsBefore;
    costs.mFileOpens = FileAccessCounter::ThreadFileOpenCount() - opensBefore;
  });
  audio.join();
  ::munmap(page, 4096);
  for (int block = 0; block < kBlocks; ++block) {
    EXPECT_TRUE(silent[block]) << "block " << block;
  }
  EXPECT_EQ(costs.mAllocations, 0);
  EXPECT_EQ(costs.mFileOpens, 0);
  ASSERT_TRUE(GetApplication()->IsDisabledByFatalError());
  EXPECT_TRUE(FilesIn(backups).empty()) << "nothing saved on the audio thread";

  // The next drain of the GUI role saves the backup and its note.
  PumpRole(kThreadRoleGui);
  const std::vector<std::string> saved = FilesIn(backups);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], backups + "/Untitled_3_1_2026__9_7_crash.xkvi");
  std::ifstream note(SettingsFolder() + "CrashBackup.log", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(note), {}), saved[0]);
  // The backup is the instance's state: an instrument file the host's state would hold.
  std::ifstream backup(saved[0], std::ios::binary);
  const std::vector<uint8_t> backupBytes{std::istreambuf_iterator<char>(backup), {}};
  EXPECT_EQ(backupBytes, shell.Document()->SaveState());
  EXPECT_NE(LogText().find("Caught an unhandled fatal exception (Thread: AUDIO)!"), std::string::npos);

  // Disabled, the instance still answers the host until it is released.
  EXPECT_EQ(Text(shell, effGetEffectName), "Korvane Lumbo");
  void* chunk = nullptr;
  EXPECT_GT(Dispatch(shell, effGetChunk, 0, 0, &chunk), 0) << "the host can still save the instance's state";
  shell.processReplacing(channels.mInputs.data(), channels.mOutputs.data(), 256);
  EXPECT_EQ(OutPairPeak(channels, 0, 256), 0.0f);
  Dispatch(shell, effMainsChanged, 0, 0);
  SetCrashBackupClock(nullptr);
}
