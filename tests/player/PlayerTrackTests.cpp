// The track players: their players by kind, line processing by state, routing targets,
// effect lookups through groups and the master, buffer sizes, instrument renumbering and the
// voice rendering split at the track's timed commands.

#include "base/threads/CommandScheduler.h"
#include "dsp/resampler/Resampler.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "model/tracks/SequencerSendTrack.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// These tests check how a player track follows edits of the document song and how it renders. A
// test builds the nested song, makes the engine, edits the document and pumps until idle so the
// edit can reach the player side, then asks the player track for the result. Calls that belong to
// the audio thread run under a scoped audio role. Track indices in the expectations refer to the
// layout of BuildNestedSong, where track 3, outside the groups, serves as the plain case.
class PlayerTrackTest : public PlayerPatternTest {
protected:
  // Tracks before the master: 0 a track two groups deep, 1 the inner group, 2 the outer group,
  // 3 a plain track; the master; then a send track.
  void BuildNestedSong() {
    // The inserts go from left to right, so each index is final when it is used. The master is
    // pushed from 0 to 4, and the send track lands at 5 because it goes in at the current count.
    InsertTrack(Song(), 0, u"Deep");
    InsertTrackOfKind(1, new TSequencerGroupTrack());
    InsertTrackOfKind(2, new TSequencerGroupTrack());
    InsertTrack(Song(), 3, u"Plain");
    InsertTrackOfKind(Song().Tracks().Count(), new TSequencerSendTrack());
    // A group stands to the right of its members: level 2 on track 0 and level 1 on track 1 make
    // track 1 the parent of track 0, and track 2 the parent of track 1.
    Song().Tracks().At(0)->SetGroupNestingLevel(2);
    Song().Tracks().At(1)->SetGroupNestingLevel(1);
    // Pattern 0 must exist, because the tests put effects into it and AudioTrack dereferences it
    // without a check.
    while (Pool().NumberOfPatterns() < 1) {
      Pool().AppendPattern();
    }
  }
  void InsertTrackOfKind(int index, TSequencerTrack* track) {
    // The local pointer holds a reference across the insert and drops it on return; from then on
    // the song's list has to keep the track alive.
    const TPtr<TSequencerTrack> owned(track);
    Song().Tracks().InsertNode(owned.Get(), index);
  }
  TPatternPool& Pool() const { return Song().PatternPool(); }
  static TPlayerTrack& TrackOf(TPlayerEngine& engine, int index) { return *engine.PlayerSong().Track(index); }
  static TPlayerPatternTrack& AudioTrack(TPlayerEngine& engine, int pattern, int track) {
    return *engine.PlayerSong().PatternPool().Pattern(pattern)->Track(track);
  }
};

// Records the pieces RenderVoices renders.
class TPieceRecordingTrack : public TPlayerTrack {
public:
  using TPlayerTrack::TPlayerTrack;
  // Flat pairs in the order of rendering: a piece's frame offset, then its length.
  std::vector<int> mPieces;

protected:
  // Notes the piece and hands it on to the base class, so the real rendering still runs and its
  // result is returned. The two push_backs allocate unless room was reserved before.
  bool RenderVoicePiece(TResampler& resampler, float* left, float* right, int frames, int frameOffset,
                        float* voiceLeft, float* voiceRight) override {
    mPieces.push_back(frameOffset);
    mPieces.push_back(frames);
    return TPlayerTrack::RenderVoicePiece(resampler, left, right, frames, frameOffset, voiceLeft, voiceRight);
  }
};

class TNothingCommand : public TCommand {
public:
  // Only the time at which the command is due matters to the test, since that is where the
  // rendering is split.
  void Execute() override {}
};

}  // namespace

TEST_F(PlayerTrackTest, SendTracksHaveNoPlayersAndTheOtherKindsHaveAll) {
  BuildNestedSong();
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  // Five inserted tracks and the master. A wrong count ends the test here, before the loop relies
  // on index 5 being the send track.
  ASSERT_EQ(song.TrackCount(), 6);
  for (int index = 0; index < song.TrackCount(); ++index) {
    const TPlayerTrack& track = *song.Track(index);
    SCOPED_TRACE(index);
    const bool send = track.IsSendTrack();
    EXPECT_EQ(send, index == 5);
    EXPECT_EQ(track.NumberOfColumnPlayers(), send ? 0 : 12);
    // Comparing the null test with `send` checks both directions at once: a send track must have
    // no such player, and every other kind must have one.
    EXPECT_EQ(track.ColumnFx(0) == nullptr, send);
    EXPECT_EQ(track.DirectSamplePlayer() == nullptr, send);
    EXPECT_EQ(track.MidiDevicePlayer() == nullptr, send);
    EXPECT_EQ(track.PluginDevicePlayer() == nullptr, send);
  }
}

TEST_F(PlayerTrackTest, MutedTracksPlayTheirLinesAndSwitchedOffTracksDoNot) {
  BuildNestedSong();
  TPlayerEngine& engine = MakeEngine();
  TPlayerTrack& track = TrackOf(engine, 3);
  struct TStateCase {
    int mState;
    bool mMuted;
  };
  const TStateCase cases[] = {{TSequencerTrackTypes::kTrackStateActive, false},
                              {TSequencerTrackTypes::kTrackStateMute, false},
                              {TSequencerTrackTypes::kTrackStateOff, true}};
  for (const TStateCase& stateCase : cases) {
    Song().Tracks().At(3)->SetState(stateCase.mState);
    // The state was set on the document track, so pending notifications have to run before the
    // player track is asked.
    PumpUntilIdle();
    EXPECT_EQ(track.IsMutedAt(0), stateCase.mMuted) << stateCase.mState;
  }
  // A switched-off note column is a muted column.
  Song().Tracks().At(3)->mNoteColumnStates.At(2)->SetEnumValue(TSequencerTrackTypes::kTrackStateOff);
  PumpUntilIdle();
  EXPECT_TRUE(track.IsColumnMuted(2));
  // The loop left the whole track switched off, yet column 1 is not reported as muted: a column's
  // flag tells of the column alone, not of its track.
  EXPECT_FALSE(track.IsColumnMuted(1));
}

TEST_F(PlayerTrackTest, RoutingsReachGroupsTheMasterOrNoTrack) {
  BuildNestedSong();
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  TPlayerTrack& deep = TrackOf(engine, 0);
  struct TRoutingCase {
    int mRouting;
    int mTarget;
  };
  // Negative routings climb the parents: from track 0, -1 gives the inner group at 1 and -2 the
  // outer group at 2. Routing 0 gives the master at 4, and 3 gives no target, which the check
  // below writes as -1.
  const TRoutingCase cases[] = {{-2, 2}, {-1, 1}, {0, 4}, {3, -1}};
  for (const TRoutingCase& routing : cases) {
    Song().Tracks().At(0)->mTrackRouting = routing.mRouting;
    PumpUntilIdle();
    SCOPED_TRACE(routing.mRouting);
    const TPlayerTrack* target = deep.OutputTarget();
    EXPECT_EQ(target ? target->Index() : -1, routing.mTarget);
  }
  EXPECT_EQ(deep.ParentGroup(), song.Track(1));
  EXPECT_EQ(song.Track(1)->ParentGroup(), song.Track(2));
  // The master ends the path, so code that follows output targets has to expect null here.
  EXPECT_EQ(song.Track(4)->OutputTarget(), nullptr);
  // -1, then the inner group's own -1: the deep track reaches both groups.
  Song().Tracks().At(0)->mTrackRouting = -1;
  Song().Tracks().At(1)->mTrackRouting = -1;
  PumpUntilIdle();
  // IsRoutedInto follows the whole path and not just the first step: 0 goes to 1, and 1 goes to 2.
  EXPECT_TRUE(deep.IsRoutedInto(song.Track(1)));
  EXPECT_TRUE(deep.IsRoutedInto(song.Track(2)));
  EXPECT_FALSE(deep.IsRoutedInto(song.Track(3)));
  char buffer[256];
  // The buffer and the resource are declared before the vector that draws on them, so they outlive
  // it.
  std::pmr::monotonic_buffer_resource memory(buffer, sizeof buffer);
  std::pmr::vector<int32_t> members(&memory);
  song.Track(2)->CollectGroupMembers(members);
  // Members come nearest to the group first: the inner group at 1, then its own member at 0. The
  // outer group itself is not listed.
  EXPECT_EQ(std::vector<int32_t>(members.begin(), members.end()), (std::vector<int32_t>{1, 0}));
}

TEST_F(PlayerTrackTest, TheMastersEffectColumnsOverrideTheTracksOwnAndGroupsAreAsked) {
  BuildNestedSong();
  PutEffect(0, 0, 4, "0S", 0x10);
  PutEffect(0, 4, 4, "0S", 0x20);
  PutEffect(0, 1, 5, "0B", 0x00);
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  // The role lasts until the end of the test, so the pattern edits and the pump have to come
  // before it.
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerTrack& deep = TrackOf(engine, 0);
  const TPlayerPatternTrack& source = AudioTrack(engine, 0, 0);
  // Starts at a value neither effect carries, so a lookup that reports success without writing
  // would show.
  int value = -1;
  EXPECT_TRUE(deep.FindEffect(source, 4, 0, MakeCharacterPair('0', 'S'), &value));
  EXPECT_EQ(value, 0x20);
  // The inner group's line 5 counts for its member; the plain track sees only the master.
  EXPECT_TRUE(deep.HasEffectColumnContent(source, 5));
  EXPECT_TRUE(deep.IsColumnBackwards(source, 5, 0));
  EXPECT_FALSE(TrackOf(engine, 3).HasEffectColumnContent(AudioTrack(engine, 0, 3), 5));
  EXPECT_TRUE(TrackOf(engine, 3).HasEffectColumnContent(AudioTrack(engine, 0, 3), 4));
  EXPECT_FALSE(deep.HasEffectColumnContent(source, 6));
}

TEST_F(PlayerTrackTest, EffectTargetsOfGroupsAndTheMaster) {
  BuildNestedSong();
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Returns the track indices of the collected targets in their order, and checks that each player
  // track is paired with the pattern track of the same index. The indices are copied out because
  // the targets live in a stack buffer that ends with the call.
  const auto targetsOf = [&](int index) {
    char buffer[512];
    std::pmr::monotonic_buffer_resource memory(buffer, sizeof buffer);
    TPlayerPatternLineProcessor::TEffectTargets targets(&memory);
    song.Track(index)->CollectEffectTargets(AudioTrack(engine, 0, index), targets);
    std::vector<int> indices;
    for (const TPlayerPatternLineProcessor::TEffectTarget& target : targets) {
      indices.push_back(static_cast<TPlayerTrack*>(target.first)->Index());
      EXPECT_EQ(target.second, &AudioTrack(engine, 0, indices.back()));
    }
    return indices;
  };
  EXPECT_EQ(targetsOf(3), (std::vector<int>{3}));
  // A group passes its effects to its members, nested ones included, and not to itself.
  EXPECT_EQ(targetsOf(2), (std::vector<int>{1, 0}));
  // The master reaches the tracks before it in ascending order, groups included, but neither
  // itself nor the send track at 5.
  EXPECT_EQ(targetsOf(4), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(PlayerTrackTest, TheScratchBufferFollowsTheSampleRate) {
  // The size moves in steps and not in proportion to the rate: 44100 and 48000 share 32768 frames,
  // and 96000 takes twice as many.
  EXPECT_EQ(TPlayerTrack::VoiceScratchFrames(44100), 32768);
  EXPECT_EQ(TPlayerTrack::VoiceScratchFrames(48000), 32768);
  EXPECT_EQ(TPlayerTrack::VoiceScratchFrames(96000), 65536);
  BuildNestedSong();
  TPlayerEngine& engine = MakeEngine();
  TPlayerTrack& track = TrackOf(engine, 3);
  track.SetSampleRate(96000);
  EXPECT_EQ(track.VoiceScratchBuffer().NumFrames(), 65536);
  track.SetMaxBlockSize(300);
  EXPECT_EQ(track.MixBuffer().NumFrames(), 300);
  // Voice buffers hold four times the block, 4 * 300 = 1200 frames, the room an oversampled voice
  // needs; the mix buffer holds just one block.
  EXPECT_EQ(track.VoiceBuffer().NumFrames(), 1200);
}

TEST_F(PlayerTrackTest, SwappingInstrumentsSwapsThemInEveryPlayer) {
  BuildNestedSong();
  // Eight instruments whose samples sound.
  while (Song().Instruments().Count() < 8) {
    AppendInstrument(Song(), u"I");
  }
  for (int instrument = 0; instrument < 8; ++instrument) {
    ASSERT_TRUE(Song().Instruments().At(instrument)->SampleGenerator().Samples().At(0)->CreateSampleBuffer(
        1000, 1, 16, 44100));
  }
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  TPlayerTrack& track = TrackOf(engine, 3);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const int instruments[] = {2, 5, 3};
  for (int column = 0; column < 3; ++column) {
    // The direct player is given no column. Three different keys take columns 0, 1 and 2 in turn,
    // which the checks below rely on; the column players are addressed by column and can share one
    // key.
    track.DirectSamplePlayer()->TriggerNote(48 + column, instruments[column], 1.0f, 0.5f, false, false);
    track.ColumnPlayer(column)->TriggerNoteOn(48, instruments[column], 1.0f, 0x4646, 0.5f, 0x4646, -1, -1, false,
                                              false, 0, false);
  }
  // Columns holding 2, 5, 3 become 5, 2, 3: both ends of the swap are renumbered and the
  // uninvolved instrument 3 stays.
  track.OnInstrumentsSwapped(2, 5);
  const int expected[] = {5, 2, 3};
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(track.DirectSamplePlayer()->ColumnInstrument(column), expected[column]);
    EXPECT_EQ(track.ColumnPlayer(column)->CurrentInstrument(), expected[column]);
  }
  track.OnInstrumentMoved(3, 7);
  EXPECT_EQ(track.DirectSamplePlayer()->ColumnInstrument(2), 7);
  EXPECT_EQ(track.ColumnPlayer(2)->CurrentInstrument(), 7);
  track.OnInstrumentRemoved(5);
  // Column 0 has held 5 since the swap, so it loses its instrument and reads -1. Column 1 holds 2,
  // which lies below the removed index and keeps its number.
  EXPECT_EQ(track.DirectSamplePlayer()->ColumnInstrument(0), -1);
  EXPECT_EQ(track.DirectSamplePlayer()->ColumnInstrument(1), 2);
}

TEST_F(PlayerTrackTest, RenderVoicesSplitsAtTheSchedulersDueCommandsWithoutAllocating) {
  BuildNestedSong();
  TPlayerEngine& engine = MakeEngine();
  // Made by hand in place of the engine's own track 3, so that the recording override is the one
  // called; its block size therefore has to be set here before rendering.
  const TPtr<TPieceRecordingTrack> track(new TPieceRecordingTrack(&engine.PlayerSong(), Song().Tracks().At(3), 3));
  track->SetMaxBlockSize(512);
  const TPtr<TResampler> resampler(new TResampler());
  std::vector<float> left(512, 0.0f);
  std::vector<float> right(512, 0.0f);
  const TPtr<TCommand> first(new TNothingCommand());
  const TPtr<TCommand> second(new TNothingCommand());
  // Three pieces push six numbers. Without the reserve these push_backs would allocate inside the
  // measured call and spoil the count of 0.
  track->mPieces.reserve(16);
  track->Scheduler().Schedule(first.Get(), 100);
  track->Scheduler().Schedule(second.Get(), 300);
  // No note was triggered: the waiting commands alone make the track count as playing, and once
  // both have run it no longer does.
  EXPECT_TRUE(track->IsPlayingNotes());
  // Starts as true, so the expected false can only come from RenderVoices.
  bool sound = true;
  EXPECT_EQ(AudioRoleAllocations([&] { sound = track->RenderVoices(*resampler, left.data(), right.data(), 512); }), 0);
  EXPECT_FALSE(sound);
  // The pairs are 0 with 100 frames, 100 with 200 and 300 with 212. Each piece ends where a
  // command is due, and together they fill the block of 512.
  EXPECT_EQ(track->mPieces, (std::vector<int>{0, 100, 100, 200, 300, 212}));
  EXPECT_FALSE(track->IsPlayingNotes());
}

// An oversampled voice reads four times the block into each voice buffer: the two channels
// keep apart, each in its own buffer, for a whole block of the largest size.
TEST_F(PlayerTrackTest, AnOversampledStereoVoiceKeepsItsChannelsApartOverAFullBlock) {
  BuildNestedSong();
  TSample* sample = AppendInstrument(Song(), u"Stereo")->SampleGenerator().Samples().At(0);
  constexpr int kFrames = 44100;
  ASSERT_TRUE(sample->CreateSampleBuffer(kFrames, 2, 16, 44100));
  std::fill(sample->ChannelData(0), sample->ChannelData(0) + kFrames, 16000.0f);
  // Opposite signs make a mix-up visible: samples that land in the other channel's buffer would
  // flip the sign or cancel out.
  std::fill(sample->ChannelData(1), sample->ChannelData(1) + kFrames, -16000.0f);
  sample->mOversample = true;
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  TPlayerTrack& track = TrackOf(engine, 3);
  // With oversampling a block of 512 reads 4 * 512 = 2048 frames into each voice buffer, which
  // uses it to its very end.
  track.SetMaxBlockSize(512);
  const TPtr<TResampler> resampler(new TResampler());
  std::vector<float> left(512, 0.0f);
  std::vector<float> right(512, 0.0f);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The instrument appended above is the last one in the song.
  track.DirectSamplePlayer()->TriggerNote(48, Song().Instruments().Count() - 1, 1.0f, 0.5f, false, false);
  // The output is cleared before each block, so only the second is checked, and the way the note
  // starts in the first has no say in the result.
  for (int block = 0; block < 2; ++block) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    EXPECT_TRUE(track.RenderVoices(*resampler, left.data(), right.data(), 512));
  }
  for (int frame = 0; frame < 512; ++frame) {
    // Every frame is checked up to the last, because one channel running over into the other would
    // show only at an end of the block.
    ASSERT_GT(left[frame], 0.0f) << frame;
    ASSERT_LT(right[frame], 0.0f) << frame;
  }
}
