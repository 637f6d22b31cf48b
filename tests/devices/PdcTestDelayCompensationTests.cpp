// The "PDC Test Delay" in an engine: the delay compensation meets the latency it reports on
// one track by delaying the other, and leaves the tracks apart when it reports nothing.

#include "devices/utility/PdcTestDelayDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/PdcTestDelayDevice.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/SendDspDeviceTestSupport.h"

#include <gtest/gtest.h>

// Tracks: 0 "A", 1 "B", 2 master, 3 and 4 send tracks; every track routes to the master.
class PdcTestDelayCompensationTest : public SendDspDeviceTestBase {};

TEST_F(PdcTestDelayCompensationTest, AReportedDelayIsCompensatedAndAnUnreportedOneIsNot) {
  TPlayerEngine& engine = *TPlayerEngine::Instance();
  const TPtr<TPdcTestDelayDevice> document(new TPdcTestDelayDevice());
  TPdcTestDelayDspDevice* device = nullptr;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.SetSampleRate(44100);
    device = new TPdcTestDelayDspDevice(document.Get());
    device->ChangeSampleRate(44100);
    mChains[0]->InsertDevice(device, mChains[0]->DeviceCount());
  }
  struct TReportCase {
    float mReport;
    int mOtherTrackDelay;
  };
  for (const TReportCase c : {TReportCase{1.0f, 8820}, TReportCase{0.0f, 0}, TReportCase{1.0f, 8820}}) {
    SCOPED_TRACE(c.mReport);
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->ApplyParameterValue(2, c.mReport);
    engine.Pdc().UpdateLatencies();
    engine.Pdc().UpdateDelays();
    EXPECT_EQ(device->DelaySamples(), 8820);
    EXPECT_EQ(engine.Pdc().PathLatency(0), c.mOtherTrackDelay);
    // The track without the device waits for the delayed one, so both meet at the master;
    // without the report, the delayed track arrives 8820 samples after the other.
    EXPECT_EQ(engine.PlayerSong().Track(1)->mInputDelayLine.Latency(), c.mOtherTrackDelay);
    EXPECT_EQ(engine.PlayerSong().Track(0)->mInputDelayLine.Latency(), 0);
  }
}
