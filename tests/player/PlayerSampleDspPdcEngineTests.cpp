// The delay compensation of an instrument's sample effect chains: the faster chains' inputs, the
// send paths and the direct output wait for the slowest chain; switched off nothing waits; the
// devices learn the compensated delay in front of them; a changed largest latency marks the
// engine's own compensation; and an unchanged update allocates nothing.

#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentRoot.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "model/devices/SendDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/chains/RoutingDspDevice.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerSampleDspPdcEngine.h"
#include "player/plugins/AudioPluginDspDevice.h"
#include "player/plugins/AudioPluginDspDeviceCreator.h"
#include "player/routing/SendDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A device of a fixed latency that records the latency offsets it is told.
class TLatentDspDevice : public TDspDevice {
public:
  TLatentDspDevice(TFilterDevice* document, int latency) : TDspDevice(document, kSleepAtOnce), mLatency(latency) {
    mOffsets.reserve(64);
  }
  int LatencyInSamples() const override { return mLatency; }
  void OnLatencyOffsetChanged(int latencyOffset) override { mOffsets.push_back(latencyOffset); }

  int mLatency;
  std::vector<int> mOffsets;
};

// An input device: it records the chain compensations it is told.
class TPdcInputDspDevice : public TRoutingDspDevice {
public:
  explicit TPdcInputDspDevice(TFilterDevice* document) : TRoutingDspDevice(document, kSleepAtOnce) {}
  void OnChainCompensationChanged() override { mCompensations.push_back(ChainCompensation()); }

  std::vector<int> mCompensations;
};

class PlayerSampleDspPdcEngineTest : public PlayerEngineTest {
protected:
  // An instrument with `chains` empty sample effect chains in a running engine.
  TPlayerInstrumentSampleGenerator& Build(int chains) {
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Latent");
    for (int index = 0; index < chains; ++index) {
      instrument->SampleGenerator().InsertDeviceChain(index);
    }
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    mpGenerator = &mpEngine->PlayerSong().Instrument(Song().Instruments().Count() - 1)->SampleGenerator();
    return *mpGenerator;
  }
  void TearDown() override {
    if (mpEngine) {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (int chain = 0; chain < mpGenerator->DeviceChainCount(); ++chain) {
        while (mpGenerator->DeviceChain(chain)->DeviceCount() > 0) {
          mpGenerator->DeviceChain(chain)->RemoveDevice(0);
        }
      }
    }
    PlayerEngineTest::TearDown();
  }
  // Appended to the chain (Audio role).
  TLatentDspDevice& AddLatent(int chain, int latency) {
    auto* device = new TLatentDspDevice(mpDocument.Get(), latency);
    TPlayerSampleDspDeviceChain& devices = Chain(chain);
    devices.InsertDevice(device, devices.DeviceCount());
    return *device;
  }
  TSendDspDevice& AddSend(int chain, int receiver) {
    mSendDocuments.emplace_back(new TSendDevice());
    auto* send = static_cast<TSendDspDevice*>(CreateSendDspDevice(mSendDocuments.back().Get(), 0));
    TPlayerSampleDspDeviceChain& devices = Chain(chain);
    devices.InsertDevice(send, devices.DeviceCount());
    mSendDocuments.back()->Output(0).Receiver().AudioValue().SetValue(static_cast<float>(receiver));
    return *send;
  }
  TPlayerSampleDspDeviceChain& Chain(int index) const { return *mpGenerator->DeviceChain(index); }
  int InputDelay(int chain) const { return Chain(chain).InputDelay().Latency(); }
  int OutputDelay(int chain) const { return Chain(chain).OutputDelay().Latency(); }
  void SetCompensation(bool on) { Prefs().mPluginDelayCompensationIsOn = on; }

  TPlayerEngine* mpEngine = nullptr;
  TPlayerInstrumentSampleGenerator* mpGenerator = nullptr;
  TPtr<TSpyDspDocument> mpDocument{new TSpyDspDocument()};
  std::vector<TPtr<TSendDevice>> mSendDocuments;
};

TEST_F(PlayerSampleDspPdcEngineTest, TheFasterChainAndTheDirectOutputWaitForTheSlowestChain) {
  TPlayerInstrumentSampleGenerator& generator = Build(2);
  const TScopedThreadRole audio(kThreadRoleAudio);
  AddLatent(0, 64);
  generator.PdcEngine().UpdateLatencies();
  EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), 64);
  EXPECT_EQ(InputDelay(0), 0);
  EXPECT_EQ(InputDelay(1), 64);
  EXPECT_EQ(OutputDelay(0), 0);
  EXPECT_EQ(OutputDelay(1), 0);
  EXPECT_EQ(generator.DirectPathDelay(), 64);
}

TEST_F(PlayerSampleDspPdcEngineTest, ASendIntoASlowerChainAddsItsLatencyAndDelaysTheSendPathByTheRest) {
  TPlayerInstrumentSampleGenerator& generator = Build(2);
  const TScopedThreadRole audio(kThreadRoleAudio);
  AddLatent(0, 10);
  TSendDspDevice& send = AddSend(0, 1);
  AddLatent(1, 100);
  ASSERT_EQ(send.ResolveReceiver(0), &Chain(1));
  generator.PdcEngine().UpdateLatencies();
  EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), 110);
  EXPECT_EQ(InputDelay(0), 0);
  EXPECT_EQ(InputDelay(1), 10);
  // 110 - 10 in front of the send - 100 of the receiver - 0 compensation of the sender.
  EXPECT_EQ(send.Slot(0).mSendPathDelay.Latency(), 0);
  EXPECT_EQ(send.Slot(0).mSourcePathDelay.Latency(), 100);
  // The sender's own output leaves after its 10 frames and waits for the other 100.
  EXPECT_EQ(OutputDelay(0), 100);
  EXPECT_EQ(OutputDelay(1), 0);
  EXPECT_EQ(generator.DirectPathDelay(), 110);
}

TEST_F(PlayerSampleDspPdcEngineTest, DevicesLearnTheDelayInFrontOfThemAndSwitchedOffNothingWaits) {
  TPlayerInstrumentSampleGenerator& generator = Build(2);
  const TScopedThreadRole audio(kThreadRoleAudio);
  AddLatent(0, 64);
  TLatentDspDevice& first = AddLatent(1, 10);
  TLatentDspDevice& second = AddLatent(1, 20);
  TLatentDspDevice& third = AddLatent(1, 0);
  TSendDspDevice& send = AddSend(0, 1);
  generator.PdcEngine().SetLatencyOffset(5);
  generator.PdcEngine().UpdateLatencies();
  // Chain 0 takes 64 and sends into chain 1's 30: 94. Chain 1 waits 64 for it, and the offsets
  // of its devices accumulate behind that input delay and the engine's offset.
  ASSERT_EQ(generator.PdcEngine().LargestChainLatency(), 94);
  ASSERT_EQ(InputDelay(1), 64);
  EXPECT_EQ(first.LatencyOffset(), 64 + 5);
  EXPECT_EQ(second.LatencyOffset(), 64 + 5 + 10);
  EXPECT_EQ(third.LatencyOffset(), 64 + 5 + 30);
  EXPECT_EQ(send.Slot(0).mSourcePathDelay.Latency(), 30);

  SetCompensation(false);
  EXPECT_FALSE(generator.PdcEngine().CompensationIsOn());
  EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), 0);
  for (int chain = 0; chain < 2; ++chain) {
    EXPECT_EQ(InputDelay(chain), 0) << chain;
    EXPECT_EQ(OutputDelay(chain), 0) << chain;
  }
  EXPECT_EQ(send.Slot(0).mSendPathDelay.Latency(), 0);
  EXPECT_EQ(send.Slot(0).mSourcePathDelay.Latency(), 0);
  EXPECT_EQ(generator.DirectPathDelay(), 0);
  // Only the engine's offset is left, for every device.
  for (const TLatentDspDevice* device : {&first, &second, &third}) {
    EXPECT_EQ(device->LatencyOffset(), 5);
  }
  SetCompensation(true);
  EXPECT_EQ(generator.DirectPathDelay(), 94);
}

TEST_F(PlayerSampleDspPdcEngineTest, AnInputDeviceLearnsTheCompensationInFrontOfIt) {
  TPlayerInstrumentSampleGenerator& generator = Build(2);
  const TScopedThreadRole audio(kThreadRoleAudio);
  AddLatent(0, 50);
  AddLatent(1, 8);
  auto* input = new TPdcInputDspDevice(mpDocument.Get());
  Chain(1).InsertDevice(input, Chain(1).DeviceCount());
  generator.PdcEngine().UpdateLatencies();
  // 8 frames of its own chain in front plus the chain's 42 of input delay.
  EXPECT_EQ(input->ChainCompensation(), 50);
  ASSERT_FALSE(input->mCompensations.empty());
  // Unchanged, it is not told again.
  const std::size_t told = input->mCompensations.size();
  generator.PdcEngine().UpdateLatencies();
  EXPECT_EQ(input->mCompensations.size(), told);
  SetCompensation(false);
  EXPECT_EQ(input->ChainCompensation(), 0);
  EXPECT_EQ(input->mCompensations.back(), 0);
  SetCompensation(true);
}

TEST_F(PlayerSampleDspPdcEngineTest, RemovingTheLastLatentChainMarksTheEngineOnce) {
  TPlayerInstrumentSampleGenerator& generator = Build(2);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    AddLatent(1, 32);
    generator.PdcEngine().UpdateLatencies();
    ASSERT_EQ(generator.DirectPathDelay(), 32);
    mpEngine->Pdc().mNeedsLatencyUpdate = false;
  }
  // The document's removal reaches the generator on the audio thread.
  generator.Document().DeleteDeviceChain(1);
  PumpUntilIdle();
  EXPECT_EQ(generator.DeviceChainCount(), 1);
  EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), 0);
  EXPECT_EQ(generator.DirectPathDelay(), 0);
  EXPECT_TRUE(mpEngine->Pdc().mNeedsLatencyUpdate);
  // Nothing changed since: no second mark.
  mpEngine->Pdc().mNeedsLatencyUpdate = false;
  const TScopedThreadRole audio(kThreadRoleAudio);
  generator.PdcEngine().UpdateLatencies();
  EXPECT_FALSE(mpEngine->Pdc().mNeedsLatencyUpdate);
}

// Latent devices inserted into the chains while playing, and their latencies moved by their
// parameter, then one removed: the compensation's lines had their room made where each device
// was, so the Audio role lines the chains up again without allocating, not even as a last
// resort, and without waiting for a lock.
TEST_F(PlayerSampleDspPdcEngineTest, LatenciesThatFollowAParameterChangeTheLinesWithoutAllocating) {
  TPlayerDspDeviceFactory::Instance()->RegisterCreators(
      {{TString(u"TSpyDspDocument"), &CreateAmountLatentDspDevice}});
  TPlayerInstrumentSampleGenerator& generator = Build(2);
  TDocumentList<TSampleFilterDeviceChain>& chains = generator.Document().DeviceChains();
  std::vector<TPtr<TSpyDspDocument>> latent{new TSpyDspDocument(), new TSpyDspDocument()};
  const auto insert = [&](int chain, float amount) {
    latent[static_cast<std::size_t>(chain)]->Amount().mValue = amount;
    TDocumentList<TFilterDevice>& devices = chains.At(chain)->Devices();
    devices.InsertNode(latent[static_cast<std::size_t>(chain)].Get(), devices.Count());
  };
  struct TCase {
    const char* mName;
    std::function<void()> mRun;
    int mLargest;
    int mFirstInput;
    int mSecondInput;
    // A structural edit; a parameter's change reaches the compensation through the device's
    // latency notification, which holds that observable's (uncontended) lock while it runs.
    bool mStructural;
  };
  const std::vector<TCase> cases = {
      {"insert into the first chain", [&] { insert(0, 0.5f); }, 1500, 0, 1500, true},
      {"raise it to its bound", [&] { latent[0]->Amount().mValue = 1.0f; }, 3000, 0, 3000, false},
      {"insert into the second chain", [&] { insert(1, 0.25f); }, 3000, 0, 2250, true},
      {"lower the first", [&] { latent[0]->Amount().mValue = 0.1f; }, 750, 450, 0, false},
      {"raise the second to its bound", [&] { latent[1]->Amount().mValue = 1.0f; }, 3000, 2700, 0, false},
      {"remove the first", [&] { chains.At(0)->Devices().RemoveAt(chains.At(0)->Devices().Count() - 1); },
       3000, 3000, 0, true},
      {"insert it again", [&] { insert(0, 0.1f); }, 3000, 2700, 0, true},
  };
  const int64_t lastResorts = TStereoSampleDelayLine::LastResortGrowths();
  for (const TCase& edit : cases) {
    SCOPED_TRACE(edit.mName);
    edit.mRun();
    const TAudioRoleCost cost = PumpAudioRoleCountingCost();
    EXPECT_EQ(cost.mAllocations, 0);
    if (edit.mStructural) {
      EXPECT_EQ(cost.mLocks, 0);
    }
    PumpUntilIdle();
    EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), edit.mLargest);
    EXPECT_EQ(InputDelay(0), edit.mFirstInput);
    EXPECT_EQ(InputDelay(1), edit.mSecondInput);
    EXPECT_EQ(generator.DirectPathDelay(), edit.mLargest);
  }
  EXPECT_EQ(TStereoSampleDelayLine::LastResortGrowths(), lastResorts);
  // Room for both bounds: the later device brought larger storage for every line; the removed
  // device gave its bound back, so its return needed no more.
  for (const TStereoSampleDelayLine* line : {&generator.DirectPathDelayLine(), &Chain(0).OutputDelay()}) {
    EXPECT_GE(line->StorageSize(), 2 * TAmountLatentDspDevice::kBound + 1);
    EXPECT_LT(line->StorageSize(), 3 * TAmountLatentDspDevice::kBound + 1);
  }
}

// A hosted device in a sample chain, inserted and removed through the document while playing:
// made over its plug-in and given line room for its latency on the editing thread, linked and
// unlinked by the Audio role without allocating or waiting for a lock.
TEST_F(PlayerSampleDspPdcEngineTest, AHostedDeviceComesAndGoesWithoutCostingTheAudioThread) {
  RegisterAudioPluginDspDeviceCreator(*TPlayerDspDeviceFactory::Instance());
  TPlayerInstrumentSampleGenerator& generator = Build(2);
  const TPtr<TFakeAudioPlugin> plugin(new TFakeAudioPlugin());
  plugin->SetReportedLatency(512);
  plugin->Open();
  const TPtr<TAudioPluginDevice> hosted(new TAudioPluginDevice());
  hosted->SetPluginInstance(plugin.Get());
  TDocumentList<TFilterDevice>& devices = generator.Document().DeviceChains().At(0)->Devices();
  const int64_t lastResorts = TStereoSampleDelayLine::LastResortGrowths();

  devices.InsertNode(hosted.Get(), devices.Count());
  EXPECT_EQ(PumpAudioRoleCountingCost(), TAudioRoleCost{});
  PumpUntilIdle();
  ASSERT_EQ(Chain(0).DeviceCount(), devices.Count());
  EXPECT_NE(dynamic_cast<TAudioPluginDspDevice*>(Chain(0).Device(Chain(0).DeviceCount() - 1)), nullptr);
  EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), 512);
  EXPECT_EQ(InputDelay(1), 512);

  devices.RemoveAt(devices.Count() - 1);
  EXPECT_EQ(PumpAudioRoleCountingCost(), TAudioRoleCost{});
  PumpUntilIdle();
  EXPECT_EQ(Chain(0).DeviceCount(), devices.Count());
  EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), 0);
  EXPECT_EQ(TStereoSampleDelayLine::LastResortGrowths(), lastResorts);
}

TEST_F(PlayerSampleDspPdcEngineTest, AnUnchangedUpdateANewOffsetAndTheRoutingQueriesAllocateNothing) {
  TPlayerInstrumentSampleGenerator& generator = Build(3);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    AddLatent(0, 12);
    AddSend(0, 2);
    AddLatent(1, 40);
    AddLatent(2, 7);
    generator.PdcEngine().UpdateLatencies();
  }
  int routing = 0;
  const TPlayerTrack* output = nullptr;
  const int64_t allocations = AudioRoleAllocations([&] {
    generator.PdcEngine().UpdateLatencies();
    generator.PdcEngine().SetLatencyOffset(17);
    routing = generator.GetOutputRouting();
    output = generator.GetOutputTrack();
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(routing, -1);
  EXPECT_EQ(output, mpEngine->PlayerSong().MasterTrack());
  EXPECT_EQ(generator.PdcEngine().LatencyOffset(), 17);
}

// Chain layouts, each device a latency, a send into another chain or an input device, and
// what the compensation makes of them (worked out by hand below each layout).
struct TPdcLayout {
  struct TDevice {
    enum EKind { kLatent, kSend, kInput } mKind;
    // The latency of a latent device, the receiving chain of a send.
    int mValue;
  };
  const char* mName;
  std::vector<std::vector<TDevice>> mChains;
  int mLargest;
  std::vector<int> mInputDelays;
  std::vector<int> mOutputDelays;
  // Per send, in chain and device order: its send path's and its source path's delay.
  std::vector<std::pair<int, int>> mSendDelays;
  // Per input device, in chain and device order: the compensation in front of it.
  std::vector<int> mInputCompensations;
};

constexpr TPdcLayout::TDevice Latent(int samples) { return {TPdcLayout::TDevice::kLatent, samples}; }
constexpr TPdcLayout::TDevice SendTo(int chain) { return {TPdcLayout::TDevice::kSend, chain}; }
constexpr TPdcLayout::TDevice Input() { return {TPdcLayout::TDevice::kInput, 0}; }

const std::vector<TPdcLayout>& PdcLayouts() {
  static const std::vector<TPdcLayout> layouts = {
      // 10, 40 and 0: the others wait for the middle one.
      {"the middle chain is the slowest",
       {{Latent(10)}, {Latent(40)}, {}},
       40,
       {30, 0, 40},
       {0, 0, 0},
       {},
       {}},
      // Chain 0 takes 25 itself, 5 + 30 through its send; chain 1 takes 50.
      {"a send from behind a device into a faster chain",
       {{Latent(5), SendTo(2), Latent(20)}, {Latent(50)}, {Latent(30)}},
       50,
       {15, 0, 20},
       {10, 0, 0},
       {{0, 30}},
       {}},
      // The send comes first: 0 + 10 does not reach chain 0's own 50, and the send path waits the 40
      // that chain 1's input waits too.
      {"a send into a faster chain waits on its path",
       {{SendTo(1), Latent(50)}, {Latent(10)}},
       50,
       {0, 40},
       {0, 0},
       {{40, 10}},
       {}},
      // Chain 1 reaches 4 + 100 through its send, chain 0 the same through its send into chain 1.
      {"sends chained forward",
       {{SendTo(1), Latent(8)}, {Latent(4), SendTo(2)}, {Latent(100)}, {Latent(16)}},
       104,
       {0, 0, 4, 88},
       {96, 100, 0, 0},
       {{0, 104}, {0, 100}},
       {}},
      // 12 in front of the input device plus the chain's 48 of input delay.
      {"an input device behind a device of a faster chain",
       {{Latent(60)}, {Latent(12), Input()}},
       60,
       {0, 48},
       {0, 0},
       {},
       {60}},
      // Sends only go forward: the one back into chain 0 adds nothing and delays nothing.
      {"a send back into an earlier chain",
       {{Latent(7)}, {SendTo(0), Latent(3)}},
       7,
       {0, 4},
       {0, 0},
       {{0, 0}},
       {}},
  };
  return layouts;
}

// The compensation of every layout: unchanged by how often or in which order the update runs.
TEST_F(PlayerSampleDspPdcEngineTest, EveryLayoutGetsItsDelays) {
  for (const TPdcLayout& layout : PdcLayouts()) {
    SCOPED_TRACE(layout.mName);
    TPlayerInstrumentSampleGenerator& generator = Build(static_cast<int>(layout.mChains.size()));
    const TScopedThreadRole audio(kThreadRoleAudio);
    std::vector<TSendDspDevice*> sends;
    std::vector<TPdcInputDspDevice*> inputs;
    for (int chain = 0; chain < static_cast<int>(layout.mChains.size()); ++chain) {
      for (const TPdcLayout::TDevice& device : layout.mChains[static_cast<std::size_t>(chain)]) {
        if (device.mKind == TPdcLayout::TDevice::kLatent) {
          AddLatent(chain, device.mValue);
        } else if (device.mKind == TPdcLayout::TDevice::kSend) {
          sends.push_back(&AddSend(chain, device.mValue));
        } else {
          inputs.push_back(new TPdcInputDspDevice(mpDocument.Get()));
          Chain(chain).InsertDevice(inputs.back(), Chain(chain).DeviceCount());
        }
      }
    }
    generator.PdcEngine().UpdateLatencies();
    EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), layout.mLargest);
    EXPECT_EQ(generator.DirectPathDelay(), layout.mLargest);
    for (int chain = 0; chain < static_cast<int>(layout.mChains.size()); ++chain) {
      EXPECT_EQ(InputDelay(chain), layout.mInputDelays[static_cast<std::size_t>(chain)]) << "chain " << chain;
      EXPECT_EQ(OutputDelay(chain), layout.mOutputDelays[static_cast<std::size_t>(chain)])
          << "chain " << chain;
    }
    ASSERT_EQ(sends.size(), layout.mSendDelays.size());
    for (std::size_t send = 0; send < sends.size(); ++send) {
      EXPECT_EQ(sends[send]->Slot(0).mSendPathDelay.Latency(), layout.mSendDelays[send].first)
          << "send " << send;
      EXPECT_EQ(sends[send]->Slot(0).mSourcePathDelay.Latency(), layout.mSendDelays[send].second)
          << "send " << send;
    }
    ASSERT_EQ(inputs.size(), layout.mInputCompensations.size());
    for (std::size_t input = 0; input < inputs.size(); ++input) {
      EXPECT_EQ(inputs[input]->ChainCompensation(), layout.mInputCompensations[input]) << "input " << input;
    }
    // The devices go before the next layout's instrument comes.
    for (int chain = 0; chain < generator.DeviceChainCount(); ++chain) {
      while (Chain(chain).DeviceCount() > 0) {
        Chain(chain).RemoveDevice(0);
      }
    }
  }
}

// Steps that change many chains at once (the init preset's, which puts a fresh instrument's
// chain in place of them all, and the removal of all but one in one step): the Audio role takes
// every removal and insertion in one drain and measures the chains once at its end, not once per
// chain; the result is the remaining chains'. The removals allocate nothing there.
TEST_F(PlayerSampleDspPdcEngineTest, AStepThatReplacesManyChainsMeasuresThemOnce) {
  constexpr int kChains = 12;
  struct TStep {
    const char* mName;
    std::function<void(TKorvaneInstrument&)> mRun;
    bool mChainsOnly;
  };
  const std::vector<TStep> steps = {
      {"the init preset", [](TKorvaneInstrument& instrument) { instrument.ResetToDefaults(); }, false},
      {"all but the first removed",
       [this](TKorvaneInstrument& instrument) {
         const TManeuverScope step(&Song());
         while (instrument.SampleGenerator().DeviceChains().Count() > 1) {
           instrument.SampleGenerator().DeleteDeviceChain(1);
         }
       },
       true},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.mName);
    TPlayerInstrumentSampleGenerator& generator = Build(kChains);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      AddLatent(kChains - 1, 64);
      generator.PdcEngine().UpdateLatencies();
      ASSERT_EQ(generator.DirectPathDelay(), 64);
      mpEngine->Pdc().mNeedsLatencyUpdate = false;
    }
    const int updates = generator.PdcEngine().UpdateCount();
    TKorvaneInstrument& instrument = *Song().Instruments().At(Song().Instruments().Count() - 1);
    {
      // A host's audio thread takes what the step posted at its next block; without one, the
      // queue waits for the pump below as it would for that block.
      const TQueueFlushHold block(kThreadRoleGui);
      step.mRun(instrument);
    }
    const TAudioRoleCost cost = PumpAudioRoleCountingCost();
    PumpUntilIdle();
    if (step.mChainsOnly) {
      EXPECT_EQ(cost.mAllocations, 0);
    }
    EXPECT_EQ(generator.DeviceChainCount(), instrument.SampleGenerator().DeviceChains().Count());
    EXPECT_LT(generator.DeviceChainCount(), kChains);
    EXPECT_EQ(generator.PdcEngine().UpdateCount() - updates, 1);
    EXPECT_EQ(generator.PdcEngine().LargestChainLatency(), 0);
    EXPECT_EQ(generator.DirectPathDelay(), 0);
    EXPECT_TRUE(mpEngine->Pdc().mNeedsLatencyUpdate);
  }
}

}  // namespace
