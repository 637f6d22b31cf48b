#pragma once

// What the engine tests share: the song model's test fixture with the player module's
// singletons, a device layer behind the model's hook whose state the test sets and whose
// calls it records, host channel buffers for blocks, and the running of blocks in the Audio
// role on the test thread.

#include "base/core/CriticalSection.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/GlobalSongData.h"
#include "model/tracks/SequencerTrack.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerModule.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/sync/JackTransport.h"
#include "player/sync/MidiSyncAgent.h"
#include "tests/model/PatternLineTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The device layer: a device that runs or not at a rate and block size, the player it renders
// with (setting one fails while players are to be refused), MIDI outputs by name.
// Whether a thread that changes what another thread reads meanwhile goes on with another
// round: for at least the given rounds, and then (up to a million) until the two overlapped
// as the test needs, however fast an optimised build runs the rounds or late the reader starts.
inline bool KeepsRacing(int round, int rounds, bool overlapped) {
  constexpr int kMostRounds = 1000000;
  return round < rounds || (!overlapped && round < kMostRounds);
}

class TFakeDeviceLayer : public TAudioAndMidiDevicesHook {
public:
  TFakeDeviceLayer() { Register(this); }
  ~TFakeDeviceLayer() override { Unregister(this); }

  bool IsAudioDeviceRunning() const override { return mRunning; }
  int AudioDeviceSampleRate() const override { return mSampleRate; }
  int AudioDeviceBlockSize() const override { return mBlockSize; }
  int AudioDriverType() const override { return mDriverType; }
  int InputPairCount() const override { return mInputPairs; }
  float AudioDriverLatencyMilliseconds() const override { return mRunning ? mDriverLatency : 0.0f; }
  TAudioPlayer* AudioPlayer() const override { return mPlayer; }
  void SetAudioPlayer(TAudioPlayer* player) override {
    if (player && mPlayersToRefuse > 0) {
      --mPlayersToRefuse;
      throw TReadableException(TString(u"The audio device refused the player."));
    }
    mPlayer = player;
  }
  // The engine syncs at the start of a block and after each mixing piece: a test that looks
  // at the engine inside its block does it from here.
  void SyncWithMidiInputThread() override {
    ++mMidiInputSyncs;
    if (mOnMidiInputSync) {
      mOnMidiInputSync();
    }
  }
  std::function<void()> mOnMidiInputSync;
  bool IsMidiInputRunning() const override { return mMidiInputRunning; }
  // The raw MIDI from outside the ports; a test reserves room first when the audio thread is to
  // record without allocating.
  struct TExternalMidi {
    TString mPortName;
    uint8_t mBytes[3] = {};
    int mFrameOffset = 0;
  };
  void ReceiveExternalMidi(const TString& portName, const uint8_t (&bytes)[3], int frameOffset) override {
    mExternalMidi.push_back({portName, {bytes[0], bytes[1], bytes[2]}, frameOffset});
  }
  // As "<port> <status> <data 1> <data 2> @<offset>", the bytes in hex.
  std::vector<std::string> ExternalMidiTexts() const {
    std::vector<std::string> texts;
    for (const TExternalMidi& midi : mExternalMidi) {
      char text[32];
      std::snprintf(text, sizeof text, " %02X %02X %02X @%d", midi.mBytes[0], midi.mBytes[1], midi.mBytes[2],
                    midi.mFrameOffset);
      texts.push_back(midi.mPortName.ToStdString(TString::kEncodingUtf8) + text);
    }
    return texts;
  }
  std::vector<TExternalMidi> mExternalMidi;
  // What the MIDI output got, in order: messages and flush requests.
  struct TSentMidi {
    bool mFlush = false;
    int mDevice = -1;
    int mCount = 0;
    uint8_t mBytes[8] = {};
    const void* mSender = nullptr;
    TMidiSourceTag mTag;
    float mDelay = 0.0f;
    int mTimingKind = -1;
    bool mRendering = false;
  };
  void SendMidiMessage(int deviceIndex, const uint8_t* bytes, int count, const void* sender, int timingKind,
                       float delayMilliseconds, bool rendering) override {
    TSentMidi sent;
    sent.mDevice = deviceIndex;
    sent.mCount = count;
    std::copy(bytes, bytes + std::min(count, 8), sent.mBytes);
    sent.mSender = sender;
    sent.mTimingKind = timingKind;
    sent.mRendering = rendering;
    mSentMidi.push_back(sent);
  }
  void SendTaggedMidiMessage(int deviceIndex, const uint8_t* bytes, int count, const TMidiSourceTag& tag,
                             int timingKind, float delayMilliseconds, bool rendering) override {
    SendMidiMessage(deviceIndex, bytes, count, tag.mSender, timingKind, delayMilliseconds, rendering);
    mSentMidi.back().mTag = tag;
    mSentMidi.back().mDelay = delayMilliseconds;
    if (MidiOutputQueuesTimedEvents(deviceIndex)) {
      TQueuedMidiEvent queued;
      std::copy(bytes, bytes + std::min(count, 3), queued.mBytes);
      queued.mTag = tag;
      queued.mFrameOffset = static_cast<int32_t>(std::lround(delayMilliseconds * mSampleRate / 1000.0f));
      mQueued.push_back(queued);
    }
  }
  bool MidiOutputQueuesTimedEvents(int deviceIndex) const override { return deviceIndex == mQueuingDevice; }
  int TakeQueuedMidiEvents(int deviceIndex, const TMidiSourceTag& tag, int afterFrame, TQueuedMidiEvent* removed,
                           int capacity) override {
    int count = 0;
    for (auto it = mQueued.begin(); it != mQueued.end();) {
      if (deviceIndex == mQueuingDevice && it->mTag == tag && it->mFrameOffset > afterFrame && count < capacity) {
        removed[count++] = *it;
        it = mQueued.erase(it);
      } else {
        ++it;
      }
    }
    return count;
  }
  void SignalMidiOutputActivity() override { ++mOutputActivity; }
  void RequestMidiOutputFlush() override {
    TSentMidi flush;
    flush.mFlush = true;
    mSentMidi.push_back(flush);
  }
  int MidiOutputDeviceIndex(const TString& name) const override {
    for (std::size_t index = 0; index < mMidiOutputs.size(); ++index) {
      if (mMidiOutputs[index] == name) {
        return static_cast<int>(index);
      }
    }
    return -1;
  }

  TObservableBang* MidiIoDevicesChangedObservable() override { return &mMidiIoDevicesChanged; }

  bool mRunning = false;
  int mSampleRate = 44100;
  int mBlockSize = 1024;
  // The host-driven driver of a plug-in unless a test says otherwise.
  int mDriverType = -1;
  int mInputPairs = 0;
  // Input plus output latency of a driver of its own.
  float mDriverLatency = 0.0f;
  TAudioPlayer* mPlayer = nullptr;
  // The next players to refuse.
  int mPlayersToRefuse = 0;
  int mMidiInputSyncs = 0;
  bool mMidiInputRunning = true;
  std::vector<TString> mMidiOutputs;
  // The output that queues timed events itself, as the host's does; -1 for none.
  int mQueuingDevice = -1;
  std::vector<TQueuedMidiEvent> mQueued;
  int mOutputActivity = 0;
  // Reserved ahead, so that recording allocates nothing on the audio thread.
  std::vector<TSentMidi> mSentMidi;
  // The MIDI manager's devices-changed bang.
  TObservableBang mMidiIoDevicesChanged;
};

// A command that counts its runs.
class TCountingEngineCommand : public TCommand {
public:
  explicit TCountingEngineCommand(int* runs) : mRuns(runs) {}
  void Execute() override { ++*mRuns; }

private:
  int* mRuns;
};

// Stereo host buffers of a block: `pairs` pairs of `frames` frames, each channel its own array.
class TEngineTestChannels {
public:
  TEngineTestChannels(int pairs, int frames) : mFrames(frames) {
    for (int channel = 0; channel < 2 * pairs; ++channel) {
      mStorage.emplace_back(static_cast<std::size_t>(frames), 0.0f);
    }
    for (int pair = 0; pair < pairs; ++pair) {
      mLeft.push_back(mStorage[2 * pair].data());
      mRight.push_back(mStorage[2 * pair + 1].data());
    }
  }
  TBufferList Left() { return {mLeft.data(), static_cast<int>(mLeft.size())}; }
  TBufferList Right() { return {mRight.data(), static_cast<int>(mRight.size())}; }
  float* LeftChannel(int pair) { return mLeft[pair]; }
  float* RightChannel(int pair) { return mRight[pair]; }
  void Fill(float value) {
    for (std::vector<float>& channel : mStorage) {
      std::fill(channel.begin(), channel.end(), value);
    }
  }
  int Frames() const { return mFrames; }

  std::vector<float*> mLeft;
  std::vector<float*> mRight;

private:
  int mFrames;
  std::vector<std::vector<float>> mStorage;
};

// Audio role: appends the device, awake, to the end of the player track's chain. A track
// without a chain gets one made from its document, which `made` keeps while the test needs it.
inline void AppendToTrackChain(TPlayerSong& song, TPlayerTrack& track, TDspDevice* device,
                               TPtr<TPlayerDspDeviceChain>& made) {
  if (!track.DeviceChain()) {
    made = new TPlayerDspDeviceChain(&song, &track, nullptr, nullptr, &track.Document().FilterDevices());
    made->Build();
    track.SetDeviceChain(made.Get());
  }
  track.DeviceChain()->InsertDevice(device, track.DeviceChain()->DeviceCount());
  device->WakeUp();
}

// The player module's singletons that an engine needs (device factory, live input, sync), made
// before it and released after it, in reverse order.
inline void CreatePlayerModuleSingletons() {
  CreatePlayerDspDeviceFactory();
  CreateNoteOnOffInputHandler();
  CreateMidiSyncAgent();
  CreateJackTransport();
}
inline void DestroyPlayerModuleSingletons() {
  TJackTransport::DestroyInstance();
  TMidiSyncAgent::DestroyInstance();
  TNoteOnOffInputHandler::DestroyInstance();
  TPlayerDspDeviceFactory::DestroyInstance();
}

class PlayerEngineTest : public SongTest {
protected:
  // A structural edit of a table: what it does on the editing thread, and the count of
  // audio-side objects it leaves.
  struct TStructuralEdit {
    const char* mName;
    std::function<void()> mRun;
    int mCount;
  };

  // What draining the Audio role's queue cost the thread: allocations and blocking locks.
  struct TAudioRoleCost {
    int64_t mAllocations = 0;
    int64_t mLocks = 0;
    bool operator==(const TAudioRoleCost& other) const = default;
    friend void PrintTo(const TAudioRoleCost& cost, std::ostream* out) {
      *out << cost.mAllocations << " allocations, " << cost.mLocks << " locks";
    }
  };

  // Drains the Audio role's queue as the audio thread would, counting what it allocates and
  // which locks it waits for.
  static TAudioRoleCost PumpAudioRoleCountingCost() {
    // The role is taken outside the count: switching roles locks the thread manager, which
    // the audio thread never does.
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t allocations = AllocationTrap::ThreadAllocationCount();
    const int64_t locks = TCriticalSection::ThreadEnterCount();
    Communicator().ProcessCommands();
    return {AllocationTrap::ThreadAllocationCount() - allocations,
            TCriticalSection::ThreadEnterCount() - locks};
  }

  // The GUI role's drain first, where the layouts of the edits' samples are built, then the
  // Audio role's, counted.
  static TAudioRoleCost PumpGuiThenAudioRoleCountingCost() {
    PumpRole(kThreadRoleGui);
    return PumpAudioRoleCountingCost();
  }

  void SetUp() override {
    SongTest::SetUp();
    // The ramp factor is process-wide and the last engine's rate sets it: every test starts
    // from 44.1 kHz ramps, whatever rate an earlier test applied.
    SetRampRateFactor(1.0f);
    // The engine runs every track on the audio thread unless a test asks for mixing threads.
    Prefs().mNumberOfConcurrentAudioThreads = 1;
    // Mixing threads take the work whatever it measures, so that a test song of a few tracks
    // runs on them from its first block; the tests of the handover's worth set their own.
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(0.0f);
    TPlayerEngineMixer::SetLeastSlaveGain(-1.0f);
    mpDevices = std::make_unique<TFakeDeviceLayer>();
    CreatePlayerModuleSingletons();
    mpSong = MakeSong();
  }
  void TearDown() override {
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    DestroyPlayerModuleSingletons();
    mpSong = nullptr;
    PumpUntilIdle();
    mpDevices.reset();
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(-1.0f);
    SongTest::TearDown();
  }

  TKorvaneSong& Song() const { return *mpSong; }
  // The song the engine plays, made in SetUp.
  virtual TPtr<TKorvaneSong> MakeSong() const { return NewSong(); }
  // The song's tempo and lines per beat.
  void SetSongTiming(float bpm, int linesPerBeat) const {
    TGlobalSongData& data = Song().GlobalSongData();
    data.mBeatsPerMin = bpm;
    data.mLinesPerBeat = linesPerBeat;
  }
  TFakeDeviceLayer& Devices() const { return *mpDevices; }

  TPlayerEngine& MakeEngine() { return *TPlayerEngine::CreateInstance(mpSong.Get()); }

  // The engine set to the pair counts, as a device sets them before its first block.
  static void SetPairs(TPlayerEngine& engine, int inputs, int outputs) {
    engine.mNumInputs = inputs;
    engine.SetNumInputs(inputs);
    engine.mNumOutputs = outputs;
    engine.SetNumOutputs(outputs);
  }
  static void SetBlockSize(TPlayerEngine& engine, int frames) {
    engine.mBlockSize = frames;
    engine.SetBlockSize(frames);
  }

  // One block in the Audio role, on this thread.
  static void ProcessBlock(TPlayerEngine& engine, TEngineTestChannels& inputs, TEngineTestChannels& outputs,
                           int frames, const THostTimeInfo* host) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.ProcessWithoutDenormals(inputs.Left(), inputs.Right(), outputs.Left(), outputs.Right(), frames, host);
  }
  // One block in the Audio role over the given channel lists.
  static void ProcessLists(TPlayerEngine& engine, TBufferList inputsLeft, TBufferList inputsRight,
                           TBufferList outputsLeft, TBufferList outputsRight, int frames, const THostTimeInfo* host) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.ProcessWithoutDenormals(inputsLeft, inputsRight, outputsLeft, outputsRight, frames, host);
  }

  // What the run allocated on this thread acting in the Audio role, flagged as real-time.
  template <class TRun>
  static int64_t AudioRoleAllocations(TRun&& run) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    run();
    return AllocationTrap::ThreadAllocationCount() - before;
  }

  // A host record that says only whether the transport plays.
  static THostTimeInfo PlayState(bool playing) {
    THostTimeInfo host;
    host.mFlags = THostTimeInfo::kPlayingValid;
    host.mPlaying = playing;
    return host;
  }

private:
  std::unique_ptr<TFakeDeviceLayer> mpDevices;
  TPtr<TKorvaneSong> mpSong;
};

// The engine fixture with the pattern lines' mnemonics and node classes, and a writer of
// effect commands into the song's pattern slots (notified, as an edit is).
class PlayerPatternTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    RegisterPatternLineTestClasses();
    InitPatternLineMnemonics();
  }
  void TearDown() override {
    PlayerEngineTest::TearDown();
    ReleasePatternLineMnemonics();
  }

  void PutEffect(int pattern, int track, int line, const char* number, uint8_t value, int column = 0) {
    TPatternTrack& slot = *Song().PatternPool().PatternTrackAt(pattern, track);
    TPatternLine stored = slot.GetLine(line);
    stored.SetLineIndex(line);
    stored.SetEffectColumn(column, {MakeCharacterPair(number[0], number[1]), value}, false);
    slot.SetLine(line, stored, true);
  }
};
