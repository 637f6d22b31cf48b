/*
 * Checks that changes asked for on one thread role take effect on the other, and at which step.
 * Requests are run directly in the Audio role, while song and preference edits travel through the
 * role queues until a test pumps them. Pumping a single role shows a halfway state, such as lookup
 * tables still held or a command waiting for its second hop, and pumping until idle shows the end
 * result. The engine works from its own copies of the song's data, so several tests compare a copy
 * before and after the pump.
 */
#include "dsp/filters/FilterBank1Tables.h"
#include "dsp/filters/FilterBank2Tables.h"
#include "dsp/startup/DspLookupTables.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using PlayerEngineRequestsTest = PlayerEngineTest;

// Every request runs twice, once with the engine in place and once after its instance was
// destroyed. The second run must leave the state untouched, which also shows that a fresh engine
// does not meet the condition by itself.
TEST_F(PlayerEngineRequestsTest, RequestsRunTheEnginesOperationsAndNothingOnceTheEngineIsGone) {
  struct RequestCase {
    const char* mName;
    std::function<TCommand*()> mMake;
    std::function<bool(const TPlayerEngine&)> mApplied;
  };
  const RequestCase cases[] = {
      {"line", [] { return new TSetCurrentLineInPatternRequest(7); },
       [](const TPlayerEngine& engine) { return engine.CurrentLine() == 7; }},
      {"play", [] { return new TPlaySongRequest(0, 0, true, true); },
       [](const TPlayerEngine& engine) { return engine.IsPlaying(); }},
      {"tempo", [] { return new TSetBeatsBerMinRequest(150.0f, 150.0f); },
       [](const TPlayerEngine& engine) { return engine.mTimeInfo.mTempo.Load() == 150.0f; }},
      {"rate", [] { return new TSetSampleRateRequest(96000); },
       [](const TPlayerEngine& engine) { return engine.mTimeInfo.mSampleRate.Load() == 96000; }},
      {"automation", [] { return new TUpdateAutomationStateRequest(); },
       [](const TPlayerEngine& engine) { return engine.IsAutomationStateUpdateRequested(); }},
  };
  for (const RequestCase& request : cases) {
    for (const bool engineAlive : {true, false}) {
      // A fresh engine that takes none of the previous one's settings.
      TPlayerEngine::DestroyInstance();
      PumpUntilIdle();
      // Differs from the 150 that the tempo request sets, so that the request has something to
      // change.
      Song().GlobalSongData().mBeatsPerMin = 100.0f;
      // This reference keeps the object readable after DestroyInstance, so the check below can
      // still ask it for its state.
      const TPtr<TPlayerEngine> engine(&MakeEngine());
      // Made while the engine still exists; in the second run the engine goes away between making
      // and executing the request.
      const TPtr<TCommand> command(request.mMake());
      if (!engineAlive) {
        TPlayerEngine::DestroyInstance();
      }
      {
        const TScopedThreadRole audio(kThreadRoleAudio);
        command->Execute();
      }
      EXPECT_EQ(request.mApplied(*engine), engineAlive) << request.mName;
      PumpUntilIdle();
    }
  }
}

// A rate change while blocks run: its tables were built while a block read the old ones, which
// stay until the GUI role frees them after the Audio role applied the rate.
TEST_F(PlayerEngineRequestsTest, TheRateRequestLetsTheGuiRoleFreeTheTablesOfTheRateBefore) {
  TPlayerEngine& engine = MakeEngine();
  {
    // The open read scope stands for a running block: the set in use has to survive the build,
    // which leaves two sets held.
    const TDspTableReadScope block;
    BuildDspLookupTablesForSampleRate(96000.0);
  }
  ASSERT_EQ(TFilterBank2Tables::HeldSetCount(), 2);
  const TPtr<TCommand> command(new TSetSampleRateRequest(96000));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The rate is applied inside a block too, so the old set must still be held afterwards.
    const TDspTableReadScope block;
    command->Execute();
  }
  EXPECT_EQ(engine.mTimeInfo.mSampleRate.Load(), 96000);
  EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 2);
  // The GUI role alone is pumped, to show that its drain is what frees the old sets. The set left
  // over is the one for 96000.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(TFilterBank1Tables::HeldSetCount(), 1);
  EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 1);
  EXPECT_EQ(TFilterBank2Tables::Current()->mSampleRate, 96000.0f);
}

// The roles are pumped one by one because pumping until idle would run through both hops and hide
// the order: GUI to GUI first, then GUI to Audio.
TEST_F(PlayerEngineRequestsTest, TheMidiReenabledRequestTravelsThroughTheGuiToTheAudioRole) {
  TPlayerEngine& engine = MakeEngine();
  engine.RequestMidiIOReenabled();
  EXPECT_TRUE(Communicator().Queue(kThreadRoleGui, kThreadRoleGui).IsPending());
  PumpRole(kThreadRoleGui);
  EXPECT_TRUE(Communicator().Queue(kThreadRoleGui, kThreadRoleAudio).IsPending());
  PumpRole(kThreadRoleAudio);
  EXPECT_FALSE(Communicator().Queue(kThreadRoleGui, kThreadRoleAudio).IsPending());
}

TEST_F(PlayerEngineRequestsTest, ShuffleAmountsReachTheAudioCopiesAndTheTickCounterAtItsNextLine) {
  TGlobalSongData& data = Song().GlobalSongData();
  data.mShuffleIsActive = true;
  TPlayerEngine& engine = MakeEngine();
  TPlayerGlobalSongData& copies = engine.PlayerSong().GlobalSongData();
  TTickTimeCounter& counter = engine.TickTimeCounter();
  // The counter points into the engine's copies and holds no amounts of its own, so a delivered
  // edit is visible to it without another call.
  EXPECT_EQ(counter.mpShuffleAmounts, copies.ShuffleAmounts());
  EXPECT_EQ(counter.mpShuffleIsActive, &copies.mShuffleIsActive);

  data.mShuffleAmounts.At(0)->SetValue(60);
  data.mShuffleAmounts.At(3)->SetValue(-20);
  // The edit has not been pumped yet, so the audio side still sees the old amount.
  EXPECT_EQ(copies.ShuffleAmounts()[0], 0);
  PumpUntilIdle();
  EXPECT_EQ(copies.ShuffleAmounts()[0], 60);
  EXPECT_EQ(copies.ShuffleAmounts()[3], -20);
  EXPECT_TRUE(copies.mShuffleIsActive.Value());

  const TScopedThreadRole audio(kThreadRoleAudio);
  counter.SetLine(0);
  EXPECT_DOUBLE_EQ(counter.ShuffleFactor(), 1.0 + 60.0 / 150.0);
  counter.SetLine(7);
  EXPECT_DOUBLE_EQ(counter.ShuffleFactor(), 1.0 - -20.0 / 150.0);
}

TEST_F(PlayerEngineRequestsTest, NoteEntryFollowsPlaybackOutsideEditModeOrWhilePlaying) {
  struct FollowCase {
    bool mFollowPlayer;
    bool mEditMode;
    bool mPlaying;
    bool mFollows;
  };
  // Entry follows when the preference is on and either edit mode is off or the song plays. With
  // the preference on, edit mode while stopped is the one case that does not follow.
  const FollowCase cases[] = {
      {false, false, false, false}, {false, true, true, false}, {true, false, false, true},
      {true, false, true, true},    {true, true, false, false}, {true, true, true, true},
  };
  for (const FollowCase& follow : cases) {
    Prefs().mFollowPlayer = follow.mFollowPlayer;
    Song().GlobalSongData().GetEditMode() = follow.mEditMode;
    TPlayerEngine& engine = MakeEngine();
    TEngineTestChannels none(0, 0);
    const THostTimeInfo host = PlayState(follow.mPlaying);
    // A block without frames or channels is enough to hand the engine the host's play state.
    ProcessBlock(engine, none, none, 0, &host);
    PumpUntilIdle();
    EXPECT_EQ(engine.PlayerSong().GlobalSongData().EntryFollowsPlayback(), follow.mFollows)
        << follow.mFollowPlayer << follow.mEditMode << follow.mPlaying;
    // The preference reaches the copy through its notification.
    Prefs().mFollowPlayer = !follow.mFollowPlayer;
    PumpUntilIdle();
    // Outside edit mode the answer is the preference itself, so flipping one flips the other.
    if (!follow.mEditMode) {
      EXPECT_EQ(engine.PlayerSong().GlobalSongData().EntryFollowsPlayback(), !follow.mFollowPlayer);
    }
    TPlayerEngine::DestroyInstance();
    // The song outlives the engine of this case, so edit mode is switched off again before the
    // next one.
    Song().GlobalSongData().GetEditMode() = false;
    PumpUntilIdle();
  }
}
