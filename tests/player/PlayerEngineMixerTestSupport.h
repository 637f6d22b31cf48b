#pragma once

// What the engine mixer tests share: a device that adds a tone of its own to its track (a
// fixed-cost source of sound for every track, the same on any thread), chains holding it for
// every track of a song, send devices after the tones, a song of 16 tracks with groups, send
// tracks and output pairs, and songs whose tracks sound many sample voices each.

#include "base/threads/ThreadManager.h"
#include "model/AudioTypes.h"
#include "model/InstrumentTypes.h"
#include "model/devices/SendDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "model/tracks/SequencerSendTrack.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/routing/SendDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

// Adds a tone that depends only on its seed and the frames it produced; records whether it
// last ran on a mixing slave. With mThrowOnSlave it throws once when it runs on a slave.
class TToneDspDevice : public TDspDevice {
public:
  TToneDspDevice(TFilterDevice* document, int seed, bool multiProcessing = true)
      : TDspDevice(document, kSleepAfterTail), mSeed(seed), mMultiProcessing(multiProcessing) {}
  void Process(float* left, float* right, int frames) override {
    TThreadManager* manager = TThreadManager::Instance();
    const bool slave = manager && manager->IsAudioSlave();
    mRanOnSlave = slave;
    if (slave) {
      mSlaveRole = manager->CurrentRole();
      mSlaveRoleName = manager->CurrentRoleName();
      if (mThrowOnSlave.exchange(false)) {
        throw std::runtime_error("tone failure");
      }
    }
    for (int frame = 0; frame < frames; ++frame) {
      const double phase = static_cast<double>(mProduced++) * 0.001 * (mSeed + 1);
      left[frame] += static_cast<float>(std::sin(phase) * 1000.3);
      right[frame] += static_cast<float>(std::cos(phase * 1.7) * 700.7);
    }
    ++mProcessCalls;
    SetTailRinging();
  }
  bool SupportsMultiProcessing() const override { return mMultiProcessing; }

  int mSeed;
  bool mMultiProcessing;
  int64_t mProduced = 0;
  std::atomic<int> mProcessCalls{0};
  std::atomic<bool> mRanOnSlave{false};
  std::atomic<bool> mThrowOnSlave{false};
  std::atomic<int> mSlaveRole{-5};
  const char* mSlaveRoleName = nullptr;
};

class PlayerEngineMixerTest : public PlayerPatternTest {
protected:
  void SetUp() override {
    PlayerPatternTest::SetUp();
    // These tests render as fast as the machine lets them, not in real time. The overload
    // auto-panic reads the wall clock: on a loaded machine (or with many slaves waiting for
    // their share of the processors) the blocks' average load passes its threshold and it
    // stops every voice and effect a block later, so the output would depend on the machine.
    // Its own tests switch it on.
    Prefs().mAutoPanicIsOn = false;
  }
  void TearDown() override {
    // The tracks keep the chains; the engine's end releases them with the song.
    mTones.clear();
    mToneRefs.clear();
    mChains.clear();
    mDocuments.clear();
    // The send devices leave with the engine, before their documents.
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mSendDocuments.clear();
    mSendMixerDocuments.clear();
    PlayerPatternTest::TearDown();
    TPlayerEngineMixer::SetSlaveRunner(nullptr);
    TPlayerEngineMixer::SetCrashBackupHook(nullptr);
  }

  static void SetThreads(int threads) { Prefs().mNumberOfConcurrentAudioThreads = threads; }
  void InsertTrackOfKind(int index, TSequencerTrack* track) {
    const TPtr<TSequencerTrack> owned(track);
    Song().Tracks().InsertNode(owned.Get(), index);
  }
  // Every track gets a chain: its mixer and a tone device (seeded with the track index).
  // `noMultiProcessing` lists tracks whose tone device must not run beside other such tracks.
  // Tracks in `silent` get no tone device (their entry in mTones stays null).
  void AttachToneChains(TPlayerEngine& engine, const std::vector<int>& noMultiProcessing = {},
                        const std::vector<int>& silent = {}) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerSong& song = engine.PlayerSong();
    mTones.assign(static_cast<std::size_t>(song.TrackCount()), nullptr);
    for (int index = 0; index < song.TrackCount(); ++index) {
      TPlayerTrack& track = *song.Track(index);
      TPtr<TPlayerDspDeviceChain> chain(
          new TPlayerDspDeviceChain(&song, &track, nullptr, nullptr, &track.Document().FilterDevices()));
      chain->Build();
      track.SetDeviceChain(chain.Get());
      mChains.push_back(chain);
      if (std::find(silent.begin(), silent.end(), index) != silent.end()) {
        continue;
      }
      const TPtr<TSpyDspDocument> document(new TSpyDspDocument());
      const bool multi =
          std::find(noMultiProcessing.begin(), noMultiProcessing.end(), index) == noMultiProcessing.end();
      TPtr<TToneDspDevice> tone(new TToneDspDevice(document.Get(), index, multi));
      chain->InsertDevice(tone.Get(), chain->DeviceCount());
      tone->WakeUp();
      mTones[static_cast<std::size_t>(index)] = tone.Get();
      mDocuments.push_back(document);
      mToneRefs.push_back(tone);
    }
    engine.Mixer().mNeedsReplan = true;
  }
  // The send tracks get their mixer, which receives the sends, and each source track a send
  // device after its tone, aiming at the send track given for it (0 the first, 1 the second).
  void AttachSends(TPlayerEngine& engine, const std::vector<std::pair<int, float>>& sources) {
    TPlayerSong& song = engine.PlayerSong();
    for (int index = 0; index < song.TrackCount(); ++index) {
      if (song.Track(index)->IsSendTrack()) {
        const TScopedThreadRole audio(kThreadRoleAudio);
        mSendMixerDocuments.emplace_back(new TSendTrackMixerDevice());
        song.Track(index)->DeviceChain()->InsertDevice(
            new TPlayerSendTrackMixerDspDevice(mSendMixerDocuments.back().Get()), 0);
      }
    }
    for (const auto& [track, receiver] : sources) {
      mSendDocuments.emplace_back(new TSendDevice());
      TSendDevice& document = *mSendDocuments.back();
      // The source keeps its own sound too.
      document.Output(0).mMuteSource = false;
      PumpUntilIdle();
      const TScopedThreadRole audio(kThreadRoleAudio);
      document.Output(0).Receiver().AudioValue().SetValue(receiver);
      TPlayerDspDeviceChain& chain = *song.Track(track)->DeviceChain();
      chain.InsertDevice(CreateSendDspDevice(&document, 0), chain.DeviceCount());
    }
    engine.Mixer().mNeedsReplan = true;
  }
  // 16 tracks: 0..3 into group 4, 5..6 into group 7 inside group 8 (5 two levels deep), 9
  // and 10 to output pairs 1 and 2, 11..12 plain, the master (13), sends 14 and 15.
  void BuildSixteenTrackSong() {
    for (int index = 0; index < 13; ++index) {
      if (index == 4 || index == 7 || index == 8) {
        InsertTrackOfKind(index, new TSequencerGroupTrack());
      } else {
        InsertTrack(Song(), index, u"Track");
      }
    }
    InsertTrackOfKind(Song().Tracks().Count(), new TSequencerSendTrack());
    InsertTrackOfKind(Song().Tracks().Count(), new TSequencerSendTrack());
    for (int index : {0, 1, 2, 3, 7}) {
      Song().Tracks().At(index)->SetGroupNestingLevel(1);
    }
    Song().Tracks().At(5)->SetGroupNestingLevel(2);
    Song().Tracks().At(6)->SetGroupNestingLevel(2);
    for (int index : {0, 1, 2, 3, 5, 6, 7}) {
      Song().Tracks().At(index)->mTrackRouting = -1;
    }
    Song().Tracks().At(5)->mTrackRouting = -2;
    Song().Tracks().At(9)->mTrackRouting = 1;
    Song().Tracks().At(10)->mTrackRouting = 2;
    PumpUntilIdle();
  }

  // `tracks` sequencer tracks, each with an instrument of its own (a shared one would join
  // the tracks onto one thread) whose looped sample lets repeated notes stack on a column.
  void BuildVoiceSong(int tracks) {
    mVoiceSongTracks = tracks;
    for (int index = 0; index < tracks; ++index) {
      InsertTrack(Song(), index, u"Voices");
      TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Looped");
      TSample& sample = *instrument->SampleGenerator().Samples().At(0);
      sample.CreateSampleBuffer(4096, 1, 16, 44100);
      float* data = sample.ChannelData(0);
      for (int frame = 0; frame < 4096; ++frame) {
        data[frame] = 9000.0f * static_cast<float>(std::sin(0.037 * frame * (1 + index % 7)));
      }
      sample.mLoopStart = 0u;
      sample.mLoopEnd = 4096u;
      sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
      sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
    }
    PumpUntilIdle();
  }
  // `voices` notes on each of the first `tracks` tracks (the instruments of BuildVoiceSong, one
  // per track): 12 columns, repeated notes stacking on theirs. Track by track, the GUI role
  // refilling the column pool in between, as it would while a musician plays.
  void StartVoices(TPlayerEngine& engine, int tracks, int voices) {
    TPlayerSong& song = engine.PlayerSong();
    const int first = song.InstrumentCount() - mVoiceSongTracks;
    for (int index = 0; index < tracks; ++index) {
      {
        const TScopedThreadRole audio(kThreadRoleAudio);
        for (int voice = 0; voice < voices; ++voice) {
          song.Track(index)->DirectSamplePlayer()->TriggerNote(36 + voice % 12, first + index, 0.5f, 0.5f, false,
                                                               false);
        }
      }
      PumpUntilIdle();
    }
  }

  // The three output pairs of `blocks` blocks of the tone song, one after the other.
  static std::vector<float> RenderThreePairs(TPlayerEngine& engine, int blocks, int frames) {
    TEngineTestChannels inputs(1, frames);
    TEngineTestChannels outputs(3, frames);
    std::vector<float> rendered;
    rendered.reserve(static_cast<std::size_t>(blocks * frames * 6));
    for (int block = 0; block < blocks; ++block) {
      outputs.Fill(0.0f);
      ProcessBlock(engine, inputs, outputs, frames, nullptr);
      for (int pair = 0; pair < 3; ++pair) {
        rendered.insert(rendered.end(), outputs.LeftChannel(pair), outputs.LeftChannel(pair) + frames);
        rendered.insert(rendered.end(), outputs.RightChannel(pair), outputs.RightChannel(pair) + frames);
      }
    }
    return rendered;
  }
  // The tone chains go, then the engine.
  void DestroyToneEngine() {
    mTones.clear();
    mToneRefs.clear();
    mChains.clear();
    mDocuments.clear();
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mSendDocuments.clear();
    mSendMixerDocuments.clear();
  }

  int mVoiceSongTracks = 0;
  std::vector<TToneDspDevice*> mTones;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
  std::vector<TPtr<TSpyDspDocument>> mDocuments;
  std::vector<TPtr<TToneDspDevice>> mToneRefs;
  std::vector<TPtr<TSendDevice>> mSendDocuments;
  std::vector<TPtr<TSendTrackMixerDevice>> mSendMixerDocuments;
};
