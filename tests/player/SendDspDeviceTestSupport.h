/*
 * Lets a test run send and multiband send devices by hand, without processing whole engine blocks.
 * SetUp builds the song and the engine and gives each player track its own device chain. A test
 * then appends devices with AddSend or AddMultiband, pushes a block through one with Run and reads
 * what reached a send track with Received. The fixture keeps the document objects that the player
 * devices were made from, so TearDown empties the chains before it lets go of the documents.
 */
#pragma once

// What the send device tests share: tracks 0 and 1 sequencer tracks, 2 the master, 3 and 4 send
// tracks (receivers 0 and 1), each with a chain; the send tracks' chains start with their
// mixer. The send devices are appended to the chains.

#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/SendDevice.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/SequencerMasterTrack.h"
#include "model/tracks/SequencerSendTrack.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "dsp/CurveLookups.h"
#include "player/routing/CrossoverDspDevice.h"
#include "player/routing/SendDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <vector>

constexpr int kSendFrames = 256;

class TSendTestContainer : public TFilterDeviceContainer {
public:
  TSendTestContainer() { InitTypeName(); }
};

// Counts the code-3 notifications it is attached to.
class TSendLatencyCounter : public TObserver {
public:
  TSendLatencyCounter() : TObserver(kThreadRoleNone) {}
  void OnBang(TObservable* sender, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};

class SendDspDeviceTestBase : public PlayerEngineTest {
protected:
  static constexpr int kTracks = 5;

  // Read in SetUp and not in a constructor, so that a derived fixture's override takes effect.
  virtual int MixingThreads() const { return 1; }

  void SetUp() override {
    PlayerEngineTest::SetUp();
    InsertTrack(Song(), 0, u"A");
    InsertTrack(Song(), 1, u"B");
    Song().Tracks().InsertNode(new TSequencerMasterTrack(), 2);
    Song().Tracks().InsertNode(new TSequencerSendTrack(), 3);
    Song().Tracks().InsertNode(new TSequencerSendTrack(), 4);
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    SetBlockSize(engine, kSendFrames);
    // The send tracks' mixers keep one input per mixing thread.
    Prefs().mNumberOfConcurrentAudioThreads = MixingThreads();
    // From here to the end of SetUp the chains are built and attached under the audio role; the
    // document edits and the pump are done by then.
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = 0; index < kTracks; ++index) {
      mContainers.emplace_back(new TSendTestContainer());
      TPlayerTrack* track = engine.PlayerSong().Track(index);
      TPtr<TPlayerDspDeviceChain> chain(
          new TPlayerDspDeviceChain(&engine.PlayerSong(), track, nullptr, nullptr, mContainers.back().Get()));
      chain->Build();
      if (track->IsSendTrack()) {
        // The mixer document is stored before the player device is made from its plain pointer,
        // and must stay there as long as the device does.
        mMixerDocuments.emplace_back(new TSendTrackMixerDevice());
        // Inserted at 0, where Receiver looks for it. The number of mixing threads has to be set
        // before this point, since the mixer's inputs follow it.
        chain->InsertDevice(new TPlayerSendTrackMixerDspDevice(mMixerDocuments.back().Get()), 0);
      }
      track->SetDeviceChain(chain.Get());
      // Pushed in track order, so the index into mChains is the track index that AddSend,
      // AddMultiband and Receiver use.
      mChains.push_back(chain);
    }
  }
  void TearDown() override {
    {
      // The role covers only the dismantling of the chains. Its scope ends before the documents
      // are released and the base class tears down.
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
        while (chain->DeviceCount() > 0) {
          chain->RemoveDevice(0);
        }
      }
      mChains.clear();
    }
    mContainers.clear();
    mMixerDocuments.clear();
    mSendDocuments.clear();
    mCrossoverDocuments.clear();
    PlayerEngineTest::TearDown();
  }

  // A send device appended to the track's chain, aiming at the receiver.
  TSendDspDevice& AddSend(int track, float receiver, bool muteSource) {
    mSendDocuments.emplace_back(new TSendDevice());
    TSendDevice& document = *mSendDocuments.back();
    // The mute flag is a document value and goes in before the pump, while the receiver below is
    // written to the audio-side value under the audio role. Both are set before the player device
    // is made.
    document.Output(0).mMuteSource = muteSource;
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    document.Output(0).Receiver().AudioValue().SetValue(receiver);
    auto* device = static_cast<TSendDspDevice*>(CreateSendDspDevice(&document, 0));
    // Inserting at the current count appends, so on a send track the mixer stays at 0. The
    // returned reference is good only while the device remains in the chain.
    mChains[track]->InsertDevice(device, mChains[track]->DeviceCount());
    return *device;
  }
  // A multiband send appended to the track's chain, its three receivers and mute flags given.
  TCrossoverDspDevice& AddMultiband(int track, TCrossoverDevice::TCrossoverType type, std::vector<float> receivers,
                                    bool muteSource) {
    mCrossoverDocuments.emplace_back(new TCrossoverDevice());
    TCrossoverDevice& document = *mCrossoverDocuments.back();
    document.mCrossoverType.SetEnumValue(type);
    for (int index = 0; index < 3; ++index) {
      // One flag goes to all three outputs; only the receivers differ from band to band.
      document.Output(index).mMuteSource = muteSource;
    }
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = 0; index < 3; ++index) {
      // Indexed without a check, so the caller has to pass at least three receivers.
      document.Output(index).Receiver().AudioValue().SetValue(receivers[index]);
    }
    auto* device = new TCrossoverDspDevice(&document);
    mChains[track]->InsertDevice(device, mChains[track]->DeviceCount());
    return *device;
  }
  TPlayerSendTrackMixerDspDevice& Receiver(int track) const {
    // The cast is unchecked and holds only for tracks 3 and 4, whose chains begin with the mixer;
    // on another track the first device is something else or missing.
    return static_cast<TPlayerSendTrackMixerDspDevice&>(*mChains[track]->Device(0));
  }
  // What the send track received in this block (its inputs drained).
  std::vector<float> Received(int track) const {
    std::vector<float> left(kSendFrames, 0.0f), right(kSendFrames, 0.0f);
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Both channels are drained but only the left is returned, so a test that needs the right one
    // has to call DrainInputs itself.
    Receiver(track).DrainInputs(left.data(), right.data(), kSendFrames);
    return left;
  }
  // The block is processed in place: afterwards its buffers hold what the device leaves on the
  // source track.
  static void Run(TDspDevice& device, TDspDeviceTestBlock& block) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    RunDspDeviceChainStep(device, true, block.mLeft.data(), block.mRight.data(), block.Frames());
  }
  static void SetParameter(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Writes the audio-side value directly, so the device can see it in the next Run without a
    // pump.
    parameter.AudioValue().SetValue(value);
  }

  // Containers and chains are indexed by track, mixer documents by receiver (0 for track 3, 1 for
  // track 4), and the send and multiband documents follow the order in which they were added.
  std::vector<TPtr<TSendTestContainer>> mContainers;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
  std::vector<TPtr<TSendTrackMixerDevice>> mMixerDocuments;
  std::vector<TPtr<TSendDevice>> mSendDocuments;
  std::vector<TPtr<TCrossoverDevice>> mCrossoverDocuments;
};

