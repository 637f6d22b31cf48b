// Sample effect chains and native devices inserted and removed while an instrument plays, each
// edit undone and redone: what they need is made, sized and watched on the editing thread (the
// delay compensation's lines included), so the audio thread's drain of every step allocates
// nothing and waits for no lock.

#include "document/DocumentRoot.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "model/devices/utility/PdcTestDelayDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/devices/CurrentAudioSettings.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerSampleDspPdcEngine.h"
#include "player/song/PlayerSong.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

class SampleChainStructuralEditTest : public NativeDeviceKitTest {};

TEST_F(SampleChainStructuralEditTest, ChainsAndNativeDevicesComeAndGoWithoutCostingTheAudioThread) {
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Chains");
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  TInstrumentSampleGenerator& document = instrument->SampleGenerator();
  TPlayerInstrumentSampleGenerator& played =
      engine.PlayerSong().Instrument(Song().Instruments().Count() - 1)->SampleGenerator();
  const TPtr<TDelayDevice> delay = CreateAs<TDelayDevice>("DelayDevice");
  const TPtr<TPdcTestDelayDevice> latent = CreateAs<TPdcTestDelayDevice>("PdcTestDelayDevice");
  ASSERT_TRUE(delay && latent);
  const auto devicesOf = [&document](int chain) -> TDocumentList<TFilterDevice>& {
    return document.DeviceChains().At(chain)->Devices();
  };
  const int rate = CurrentSampleRate();
  struct TEdit {
    const char* mName;
    std::function<void()> mRun;
    // The compensation's largest chain latency afterwards.
    int mLargest;
    bool mStructural;
  };
  const std::vector<TEdit> edits = {
      {"insert a chain", [&] { document.InsertDeviceChain(0); }, 0, true},
      {"insert a delay into it", [&] { devicesOf(0).InsertNode(delay.Get(), devicesOf(0).Count()); }, 0,
       true},
      {"insert a second chain", [&] { document.InsertDeviceChain(1); }, 0, true},
      {"insert the latency test delay into it",
       [&] {
         latent->DelayInMs().mValue = 10.0f;
         devicesOf(1).InsertNode(latent.Get(), devicesOf(1).Count());
       },
       static_cast<int>(std::lround(rate / 100.0)), true},
      // The document's node: a redone insertion brings back a node read from the undo record.
      {"lengthen the test delay",
       [&] {
         dynamic_cast<TPdcTestDelayDevice&>(*devicesOf(1).At(devicesOf(1).Count() - 1)).DelayInMs().mValue =
             500.0f;
       },
       static_cast<int>(std::lround(rate / 2.0)), false},
      {"remove the delay", [&] { devicesOf(0).RemoveAt(devicesOf(0).Count() - 1); },
       static_cast<int>(std::lround(rate / 2.0)), true},
      {"remove the first chain", [&] { document.DeleteDeviceChain(0); },
       static_cast<int>(std::lround(rate / 2.0)), true},
      {"remove the latent chain", [&] { document.DeleteDeviceChain(0); }, 0, true},
  };
  const int64_t lastResorts = TStereoSampleDelayLine::LastResortGrowths();
  // After each step the audio thread's drain is counted and the player checked against the
  // document and the largest latency the step leaves.
  const auto check = [&](const TEdit& edit, const char* step, int largest) {
    SCOPED_TRACE(step);
    const TAudioRoleCost cost = PumpAudioRoleCountingCost();
    EXPECT_EQ(cost.mAllocations, 0);
    // A parameter's change reaches the compensation through the device's latency
    // notification, which holds that observable's (uncontended) lock while it runs.
    if (edit.mStructural) {
      EXPECT_EQ(cost.mLocks, 0);
    }
    PumpUntilIdle();
    ASSERT_EQ(played.DeviceChainCount(), document.DeviceChains().Count());
    for (int chain = 0; chain < played.DeviceChainCount(); ++chain) {
      EXPECT_EQ(played.DeviceChain(chain)->ChainIndex(), chain);
      EXPECT_EQ(played.DeviceChain(chain)->DeviceCount(), devicesOf(chain).Count());
    }
    EXPECT_EQ(played.PdcEngine().LargestChainLatency(), largest);
    EXPECT_EQ(played.DirectPathDelay(), largest);
  };
  int before = 0;
  for (const TEdit& edit : edits) {
    SCOPED_TRACE(edit.mName);
    {
      const TManeuverScope step(&Song());
      edit.mRun();
    }
    check(edit, "done", edit.mLargest);
    Song().Undo();
    check(edit, "undone", before);
    Song().Redo();
    check(edit, "redone", edit.mLargest);
    before = edit.mLargest;
  }
  EXPECT_EQ(TStereoSampleDelayLine::LastResortGrowths(), lastResorts);
}

}  // namespace
