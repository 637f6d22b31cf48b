/*
 * Builds the playback side for tests that send values from one device to another. SetUp makes the
 * engine and gives every track a container, a chain and two spies; AddMeta and AddSubChain then
 * insert further devices. Aim writes where a link points, Send pushes a value through it and
 * Amount reads what arrived at a spy. Devices are built on raw document pointers, so the fixture
 * holds the documents and takes the devices out before it releases them. Chain changes and writes
 * to audio values run under the Audio role.
 */
#pragma once

// What the meta device tests share: a one-link meta document (optionally a signal follower,
// whose targets must follow it), the audio device of a test meta kind, and five tracks with a
// chain each holding two spy devices, on which the tests put meta devices and sub-chain
// devices.

#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/routing/MetaDspDevice.h"
#include "player/routing/SubChainDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <vector>

class TMetaTestDocument : public TMetaDevice {
public:
  explicit TMetaTestDocument(bool follower = false)
      : TMetaDevice(TString(u"*LFO"), TString(u"*LFO"), TString(), 1), mFollower(follower) {
    RegisterLinkTrack();
    RegisterLinkEffect();
    RegisterLinkParameter();
    RegisterLinkMin();
    RegisterLinkMax();
    RegisterLinkScaling();
    // Called from the most derived constructor, because while the base constructor runs the
    // object's dynamic type is still the base.
    InitTypeName();
  }
  // Fixed at construction; the follower flag of AddMeta ends up here.
  bool TargetsOnlyFollowingDevices() const override { return mFollower; }

private:
  bool mFollower;
};

// Counts the link notifications of the kinds.
class TMetaTestDspDevice : public TMetaDspDevice {
public:
  explicit TMetaTestDspDevice(TMetaDevice* document) : TMetaDspDevice(document, kControlOnly) {}
  void OnTargetTrackChanged(int link) override { ++mTrackChanges; }
  void OnTargetParameterChanged(int link) override { ++mParameterChanges; }
  // The counters start at 0 and are not reset, so an expected count covers everything since the
  // device was made.
  int mTrackChanges = 0;
  int mParameterChanges = 0;
};

// The container each track's chain is built on; the chain gets a raw pointer, and mContainers
// keeps the object alive.
class TMetaTestContainer : public TFilterDeviceContainer {
public:
  TMetaTestContainer() { InitTypeName(); }
};

class MetaDspDeviceTestBase : public PlayerEngineTest {
protected:
  static constexpr int kTracks = 5;

  void SetUp() override {
    PlayerEngineTest::SetUp();
    for (int index = 0; index < kTracks; ++index) {
      InsertTrack(Song(), index, u"Track");
    }
    // Lets the work queued by the track insertions finish before the engine is made, as the loop
    // below needs a player track for every index.
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    SetBlockSize(engine, 256);
    mpSpyDocument = TPtr<TSpyDspDocument>(new TSpyDspDocument());
    // Registered before any sub-chain is built: AddSubChain inserts only spy documents, and their
    // devices come from this creator.
    TPlayerDspDeviceFactory::Instance()->RegisterCreators({{TString(u"TSpyDspDocument"), &CreateSpyDspDevice}});
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = 0; index < kTracks; ++index) {
      mContainers.emplace_back(new TMetaTestContainer());
      TPlayerTrack* track = engine.PlayerSong().Track(index);
      TPtr<TPlayerDspDeviceChain> chain(
          new TPlayerDspDeviceChain(&engine.PlayerSong(), track, nullptr, nullptr, mContainers.back().Get()));
      chain->Build();
      // The spies take indexes 0 and 1, so a device appended to a fresh chain sits at 2. Tests aim
      // at these numbers.
      chain->InsertDevice(NewSpy(), 0);
      chain->InsertDevice(NewSpy(), 1);
      track->SetDeviceChain(chain.Get());
      mChains.push_back(chain);
    }
  }
  void TearDown() override {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
        // Removing index 0 until the count is zero takes out every device, those added by a test
        // included, while their documents still exist.
        while (chain->DeviceCount() > 0) {
          chain->RemoveDevice(0);
        }
      }
      mChains.clear();
    }
    mContainers.clear();
    mSpyDocuments.clear();
    mMetaDocuments.clear();
    mSubChainDocuments.clear();
    mpSpyDocument = nullptr;
    // Comes last, since the chains belong to the engine's song and must be emptied before the base
    // fixture is torn down.
    PlayerEngineTest::TearDown();
  }

  // A spy of its own document, so that each has its own "Amount".
  TSpyDspDevice* NewSpy() {
    mSpyDocuments.emplace_back(new TSpyDspDocument());
    // The raw pointer stays valid when the vector grows, because only the smart pointers move, not
    // the documents.
    return new TSpyDspDevice(mSpyDocuments.back().Get(), TDspDevice::kSleepAtOnce);
  }
  TPlayerDspDeviceChain& Chain(int track) const { return *mChains[track]; }
  TSpyDspDevice& Spy(TPlayerDspDeviceChain& chain, int index) const {
    // An unchecked cast: the index must be that of a spy, not of a meta or sub-chain device in the
    // same chain.
    return static_cast<TSpyDspDevice&>(*chain.Device(index));
  }
  float Amount(TDspDevice& device) const { return device.Parameter(TSpyDspDocument::kAmountIndex)->AudioValue().Value(); }

  // A meta device appended to the chain, with its own document.
  TMetaTestDspDevice& AddMeta(TPlayerDspDeviceChain& chain, bool follower = false, int position = -1) {
    mMetaDocuments.emplace_back(new TMetaTestDocument(follower));
    const TScopedThreadRole audio(kThreadRoleAudio);
    auto* device = new TMetaTestDspDevice(mMetaDocuments.back().Get());
    // A negative position appends. Position 1 on a fresh chain puts the device between the spies
    // and moves the second spy to index 2.
    chain.InsertDevice(device, position < 0 ? chain.DeviceCount() : position);
    return *device;
  }
  // A sub-chain device appended to the track's chain with `chains` inner chains of two spies.
  TSubChainDspDevice& AddSubChain(int track, int chains) {
    mSubChainDocuments.emplace_back(new TSubChainDevice(chains, 0, TString(u"Sub"), TString(u"Sub"), TString()));
    TSubChainDevice& document = *mSubChainDocuments.back();
    for (int index = 0; index < chains; ++index) {
      document.Chain(index).Devices().InsertNode(new TSpyDspDocument(), 0);
      document.Chain(index).Devices().InsertNode(new TSpyDspDocument(), 1);
    }
    // The inner chains must be complete and their notifications handled before the device is built
    // from the document.
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    auto* device = new TSubChainDspDevice(&document);
    Chain(track).InsertDevice(device, Chain(track).DeviceCount());
    return *device;
  }
  // Writes the audio-side value directly, so it holds at once and no pumping is needed before the
  // next send.
  static void SetValue(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  static void Aim(TMetaTestDspDevice& meta, float track, float effect, float parameter) {
    TMetaDeviceLink& link = static_cast<TMetaDevice*>(meta.Document())->Link(0);
    SetValue(link.Track(), track);
    SetValue(link.Effect(), effect);
    SetValue(link.Parameter(), parameter);
  }
  // Takes the Audio role for the one call; a test that already holds the role calls SendValue
  // itself.
  static void Send(TMetaTestDspDevice& meta, float value, int lineDelay = 0) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    meta.SendValue(value, lineDelay, 0);
  }

  // Entry n of the containers and of the chains belongs to track n, as SetUp fills both in track
  // order.
  std::vector<TPtr<TMetaTestContainer>> mContainers;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
  std::vector<TPtr<TSubChainDevice>> mSubChainDocuments;
  std::vector<TPtr<TSpyDspDocument>> mSpyDocuments;
  std::vector<TPtr<TMetaTestDocument>> mMetaDocuments;
  TPtr<TSpyDspDocument> mpSpyDocument;
};
