// Sample effect chains and their devices edited on the GUI thread while an audio thread links
// what the editing thread made, the compensation's line room arrives and removed devices' and
// chains' observers are let go on the GUI role: no data race, and the player ends equal to the
// document.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerSampleDspPdcEngine.h"
#include "player/song/PlayerSong.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

using PlayerSampleChainEditsConcurrencyTest = PlayerEngineTest;

TEST_F(PlayerSampleChainEditsConcurrencyTest,
       ChainsAndDevicesMadeOnTheGuiThreadAreLinkedAndLetGoWithoutARace) {
  TPlayerDspDeviceFactory::Instance()->RegisterCreators(
      {{TString(u"TSpyDspDocument"), &CreateAmountLatentDspDevice}});
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Chains");
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  TInstrumentSampleGenerator& document = instrument->SampleGenerator();
  const TPlayerInstrumentSampleGenerator& played = engine.PlayerSong().Instrument(0)->SampleGenerator();
  constexpr int kRounds = 40;
  {
    const TServingRoleThread audio(kThreadRoleAudio);
    for (int round = 0; round < kRounds; ++round) {
      document.InsertDeviceChain(document.DeviceChains().Count());
      TDocumentList<TFilterDevice>& devices =
          document.DeviceChains().At(round % document.DeviceChains().Count())->Devices();
      TPtr<TSpyDspDocument> spy(new TSpyDspDocument());
      spy->Amount().mValue = static_cast<float>(round % 4) / 4.0f;
      devices.InsertNode(spy.Get(), devices.Count());
      if (round % 3 == 2) {
        spy->Amount().mValue = 1.0f;
        TDocumentList<TFilterDevice>& first = document.DeviceChains().At(0)->Devices();
        first.RemoveAt(first.Count() - 1);
      }
      if (round % 4 == 3) {
        document.DeleteDeviceChain(0);
      }
      PumpRole(kThreadRoleGui);
    }
  }
  PumpUntilIdle();

  ASSERT_EQ(played.DeviceChainCount(), document.DeviceChains().Count());
  for (int chain = 0; chain < played.DeviceChainCount(); ++chain) {
    EXPECT_EQ(played.DeviceChain(chain)->ChainIndex(), chain);
    EXPECT_EQ(played.DeviceChain(chain)->DeviceCount(), document.DeviceChains().At(chain)->DeviceCount());
  }
  EXPECT_EQ(played.DirectPathDelay(), played.PdcEngine().LargestChainLatency());
}

}  // namespace
