// The "*Signal Follower" in an engine: the delay compensation meets its look-ahead on one track
// by delaying the other, while delay compensation is on.

#include "devices/meta/SignalFollowerDspDevice.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/SendDspDeviceTestSupport.h"

#include <gtest/gtest.h>

// Tracks: 0 "A", 1 "B", 2 master, 3 and 4 send tracks; every track routes to the master.
class SignalFollowerCompensationTest : public SendDspDeviceTestBase {};

TEST_F(SignalFollowerCompensationTest, TheLookAheadIsCompensatedWhileDelayCompensationIsOn) {
  TPlayerEngine& engine = *TPlayerEngine::Instance();
  const TPtr<TSignalFollowerDevice> document(new TSignalFollowerDevice());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.SetSampleRate(44100);
    auto* device = new TSignalFollowerDspDevice(document.Get());
    device->ChangeSampleRate(44100);
    mChains[0]->InsertDevice(device, mChains[0]->DeviceCount());
  }
  struct TCase {
    float mLookAhead;
    bool mCompensation;
    int mOtherTrackDelay;
  };
  const TCase cases[] = {{10.0f, true, 441}, {10.0f, false, 0}, {20.0f, true, 882}, {0.0f, true, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mLookAhead);
    SCOPED_TRACE(c.mCompensation);
    document->mLookAhead.SetValue(c.mLookAhead);
    TPlayerPrefs::Instance()->mPluginDelayCompensationIsOn = c.mCompensation;
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.Pdc().UpdateLatencies();
    engine.Pdc().UpdateDelays();
    EXPECT_EQ(engine.PlayerSong().Track(1)->mInputDelayLine.Latency(), c.mOtherTrackDelay);
    EXPECT_EQ(engine.PlayerSong().Track(0)->mInputDelayLine.Latency(), 0);
  }
  TPlayerPrefs::Instance()->mPluginDelayCompensationIsOn = true;
  PumpUntilIdle();
}
