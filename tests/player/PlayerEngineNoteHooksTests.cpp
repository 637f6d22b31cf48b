// The notes the editors play through the engine's hook: the browser's prehear and the sample
// editor's preview reach the playing song's note columns, what they ask of the playing song,
// and nothing they name outside the song plays or crashes.

#include "model/AudioTypes.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "player/common/TickTimeCounter.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <gtest/gtest.h>

namespace {

class PlayerEngineNoteHooksTest : public PlayerSongRoutingTest {
protected:
  // Instruments: 0 one sample of 100 frames, 1 a looped, beat-synced, retuned stereo sample at
  // 96 kHz, 2 no sample data. Tracks 0 and 1, the master (2), then a send track (3).
  TPlayerEngine& BuildSong() {
    TKorvaneInstrument* plain = AppendInstrument(Song(), u"Plain");
    EXPECT_TRUE(plain->SampleGenerator().Samples().At(0)->CreateSampleBuffer(100, 1, 16, 44100));
    TSample* looped = AppendInstrument(Song(), u"Looped")->SampleGenerator().Samples().At(0);
    EXPECT_TRUE(looped->CreateSampleBuffer(300, 2, 24, 96000));
    looped->mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
    looped->mFinetune = -64;
    looped->mTranspose = 12;
    looped->mBeatSyncIsActive = true;
    looped->mBeatSyncLines = 32;
    AppendInstrument(Song(), u"Empty");
    return MakeEngineWithRoutingTracks();
  }
};

TEST_F(PlayerEngineNoteHooksTest, ThePlayingSongsTracksAndSamplesAnswerWhatTheEditorsAsk) {
  TPlayerEngine& engine = BuildSong();
  TEnginePreviewNotes& hook = engine;
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Tracks 0 and 1 stand before the master (2); a send track follows it.
  EXPECT_EQ(hook.PlayingSequencerTrackCount(), 2);
  EXPECT_EQ(hook.PlayingTrackCount(), 4);
  EXPECT_EQ(hook.PlayingSelectedTrackIndex(), engine.PlayerSong().SelectedTrackIndex());
  EXPECT_EQ(hook.PlayingSamplesPerLine(), engine.TickTimeCounter().mSamplesPerLine);

  TEnginePreviewNotes::TPlayingSampleInfo info;
  ASSERT_TRUE(hook.PlayingSampleInfo(0, 0, info));
  EXPECT_EQ(info.mFrames, 100);
  EXPECT_FALSE(info.mLooped);
  EXPECT_FALSE(info.mBeatSynced);
  EXPECT_EQ(info.mSampleRate, 44100.0);
  TEnginePreviewNotes::TPlayingSampleInfo loopedInfo;
  ASSERT_TRUE(hook.PlayingSampleInfo(1, 0, loopedInfo));
  EXPECT_EQ(loopedInfo.mFrames, 300);
  EXPECT_TRUE(loopedInfo.mLooped);
  EXPECT_TRUE(loopedInfo.mBeatSynced);
  EXPECT_EQ(loopedInfo.mBeatSyncLines, 32);
  EXPECT_EQ(loopedInfo.mFinetune, -64);
  EXPECT_EQ(loopedInfo.mTranspose, 12);
  EXPECT_EQ(loopedInfo.mSampleRate, 96000.0);
  // The internal instruments, instruments and samples outside the song are no one's.
  for (const auto& [instrument, sample] : {std::pair{-1, 0}, {-2, 0}, {99, 0}, {0, 7}, {0, -1}}) {
    EXPECT_FALSE(hook.PlayingSampleInfo(instrument, sample, info)) << instrument << " " << sample;
  }
}

TEST_F(PlayerEngineNoteHooksTest, APreviewPlaysOneSampleOnTheColumnAndACutOrAKillEndsIt) {
  TPlayerEngine& engine = BuildSong();
  TEnginePreviewNotes& hook = engine;
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerNoteColumn& column = VoiceSet(engine, 1, 7);
  hook.TriggerSamplePreview(0, 0, 1, 7, 48, 1.0f, 0.5f, 10, true, true);
  EXPECT_TRUE(column.IsSampleSounding(0, 0));
  hook.CutNotes(1, 7);
  EXPECT_FALSE(column.IsSampleSounding(0, 0));
  EXPECT_EQ(column.Voice(column.CurrentVoice()).State(), TPlayerSampleChannel::kFading);
  hook.TriggerSamplePreview(0, 0, 1, 7, 48, 1.0f, 0.5f, 0, false, false);
  const int killed = column.CurrentVoice();
  hook.KillNotes(1, 7);
  EXPECT_EQ(column.Voice(killed).State(), TPlayerSampleChannel::kStopped);
  // Names outside the song play nothing.
  hook.TriggerSamplePreview(0, 0, 9, 7, 48, 1.0f, 0.5f, 0, false, false);
  hook.TriggerSamplePreview(0, 0, -1, 7, 48, 1.0f, 0.5f, 0, false, false);
  hook.TriggerSamplePreview(-1, 0, 1, 7, 48, 1.0f, 0.5f, 0, false, false);
  hook.TriggerSamplePreview(0, 9, 1, 7, 48, 1.0f, 0.5f, 0, false, false);
  hook.CutNotes(9, 7);
  hook.KillNotes(-3, 7);
  EXPECT_FALSE(column.IsSampleSounding(0, 0));
  EXPECT_FALSE(VoiceSet(engine, 0, 7).IsSampleSounding(0, 0));
}

TEST_F(PlayerEngineNoteHooksTest, APrehearNoteSoundsUntilItsStopAndOnlySamplesOfTheSongPlay) {
  TPlayerEngine& engine = BuildSong();
  TEnginePreviewNotes& hook = engine;
  const TScopedThreadRole audio(kThreadRoleAudio);
  // One sample of the instrument, then the whole instrument through its keyzones.
  hook.TriggerSampleNote(0, 0, 0, 2, 48, 1.0f, 0.5f);
  EXPECT_TRUE(hook.IsNotePlaying(0, 2));
  EXPECT_TRUE(VoiceSet(engine, 0, 2).IsSampleSounding(0, 0));
  hook.StopNote(0, 2);
  EXPECT_FALSE(VoiceSet(engine, 0, 2).IsNoteHeld());
  hook.TriggerSampleNote(0, -1, 1, 3, 48, 0.5f, 0.5f);
  EXPECT_TRUE(hook.IsNotePlaying(1, 3));
  // A sample the instrument lacks, an instrument without data, a track outside the song.
  hook.TriggerSampleNote(0, 5, 0, 4, 48, 1.0f, 0.5f);
  hook.TriggerSampleNote(2, 0, 0, 5, 48, 1.0f, 0.5f);
  hook.TriggerSampleNote(0, 0, 12, 0, 48, 1.0f, 0.5f);
  EXPECT_FALSE(hook.IsNotePlaying(0, 4));
  EXPECT_FALSE(hook.IsNotePlaying(0, 5));
  EXPECT_FALSE(hook.IsNotePlaying(12, 0));
  hook.StopNote(12, 0);
}

TEST_F(PlayerEngineNoteHooksTest, TheNoteHooksAllocateNothingOnTheAudioRole) {
  TPlayerEngine& engine = BuildSong();
  TEnginePreviewNotes& hook = engine;
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int round = 0; round < 4; ++round) {
      TEnginePreviewNotes::TPlayingSampleInfo info;
      hook.PlayingSampleInfo(1, 0, info);
      const int column = hook.LiveInputNoteColumn(hook.PlayingSelectedTrackIndex());
      hook.TriggerSampleNote(0, round % 2 ? 0 : -1, 0, column, 48, 1.0f, 0.5f);
      hook.IsNotePlaying(0, column);
      hook.StopNote(0, column);
      hook.TriggerSamplePreview(1, 0, hook.PlayingSequencerTrackCount(), 11, 48, 1.0f, 0.0f, 20, true, true);
      hook.CutNotes(hook.PlayingSequencerTrackCount(), 11);
      hook.KillNotes(hook.PlayingSequencerTrackCount(), 11);
    }
  });
  EXPECT_EQ(allocations, 0);
}

TEST_F(PlayerEngineNoteHooksTest, ACommandSubmittedAtAnOffsetRunsOnceTheEngineReachesIt) {
  TPlayerEngine& engine = BuildSong();
  SetPairs(engine, 0, 1);
  SetBlockSize(engine, kRoutingTestFrames);
  TEngineTestChannels inputs(0, kRoutingTestFrames);
  TEngineTestChannels outputs(1, kRoutingTestFrames);
  int runs = 0;
  const TPtr<TCountingEngineCommand> command(new TCountingEngineCommand(&runs));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TEnginePreviewNotes& hook = engine;
    // Beats and bars only; any other kind has no point to wait for.
    EXPECT_EQ(hook.QuantisedStartOffset(1), 0);
    EXPECT_EQ(hook.QuantisedStartOffset(2), engine.SamplesUntilNext(TPlayerEngine::kUntilNextBeat));
    EXPECT_EQ(hook.QuantisedStartOffset(3), engine.SamplesUntilNext(TPlayerEngine::kUntilNextBar));
    hook.SubmitCommandAtOffset(command.Get(), kRoutingTestFrames + kRoutingTestFrames / 2);
  }
  ProcessBlock(engine, inputs, outputs, kRoutingTestFrames, nullptr);
  EXPECT_EQ(runs, 0);
  ProcessBlock(engine, inputs, outputs, kRoutingTestFrames, nullptr);
  EXPECT_EQ(runs, 1);
  ProcessBlock(engine, inputs, outputs, kRoutingTestFrames, nullptr);
  EXPECT_EQ(runs, 1);
}

}  // namespace
