// The audio-side pattern pool, sequence and pattern tracks: the mirror and how it follows the
// documents, line commands, mutes, event searches, aliases, automation values, and the audio
// cache against the document's after random edits.

#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/PlayerPatternLine.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerPatternTrackAutomationCache.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/model/PatternLineTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Gives access to the same pattern slot on both sides: Slot() is the document's track,
// AudioTrack() its mirror in the engine. Tests edit through the first, pump the queued
// notifications, and then read through the second. AudioTrack() needs an engine, and the mirror
// pattern must already exist when it is called.
class PlayerPatternPoolTest : public PlayerPatternTest {
protected:

  // `tracks` normal tracks before the master and `patterns` patterns.
  void BuildPatterns(int tracks, int patterns) {
    for (int index = 0; index < tracks; ++index) {
      InsertTrack(Song(), index, u"Track");
    }
    // Appends only what is missing, counting the patterns the song already has. Asking for fewer
    // than that removes nothing.
    while (Pool().NumberOfPatterns() < patterns) {
      Pool().AppendPattern();
    }
  }
  TPatternPool& Pool() const { return Song().PatternPool(); }
  TPatternTrack& Slot(int pattern, int track) const { return *Pool().PatternTrackAt(pattern, track); }
  static TPlayerPatternTrack& AudioTrack(TPlayerEngine& engine, int pattern, int track) {
    return *engine.PlayerSong().PatternPool().Pattern(pattern)->Track(track);
  }
  // Copies the entries out, so a snapshot taken before a rebuild can still be compared with the
  // cache afterwards.
  static std::vector<TPatternTrackAutomationCache::TEntry> Entries(const TPatternTrackAutomationCache& cache) {
    std::vector<TPatternTrackAutomationCache::TEntry> entries;
    for (int index = 0; index < cache.EntryCount(); ++index) {
      entries.push_back(cache.EntryAt(index));
    }
    return entries;
  }
};

}  // namespace

TEST_F(PlayerPatternPoolTest, AnAliasWhoseTargetComesLaterGetsItsCacheOnceAllPatternsExist) {
  BuildPatterns(1, 3);
  PutEffect(2, 0, 5, "ZT", 0x90);
  // The alias sits in pattern 0 and points ahead to pattern 2, so a mirror built in index order
  // meets the alias before its target.
  Slot(0, 0).CreateSlotAlias(2);
  // Pumped before the engine is made, so the mirror is built from a document that already holds
  // the alias instead of being told about it later.
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternTrack& alias = AudioTrack(engine, 0, 0);
  EXPECT_TRUE(alias.IsAutomationCacheBuilt());
  EXPECT_EQ(alias.AliasPatternIndex(), 2);
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_EQ(alias.AutomationCache().FindNextEvent(1, MakeCharacterPair('Z', 'T'), -1),
            (TPatternTrackAutomationCache::TEffectEvent{5, 0x90}));
  EXPECT_EQ(alias.Line(5).EffectColumn(0).mValue, 0x90);
}

TEST_F(PlayerPatternPoolTest, UsedPatternsAreTheDistinctIndicesAscending) {
  BuildPatterns(1, 4);
  TPatternSequence& sequence = Song().PatternSequence();
  sequence.SetSongLength(4);
  // Pattern 3 stands twice and ahead of 1, so the used list has to drop the repeat and sort: 0, 3,
  // 3, 1 becomes 0, 1, 3.
  const int patterns[] = {0, 3, 3, 1};
  for (int position = 0; position < 4; ++position) {
    sequence.SetPatternAt(position, patterns[position]);
  }
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternSequence& mirror = engine.PlayerSong().PatternSequence();
  EXPECT_EQ(mirror.PatternIndices(), (std::vector<int>{0, 3, 3, 1}));
  EXPECT_EQ(mirror.UsedPatterns(), (std::vector<int>{0, 1, 3}));

  // A pattern index far beyond the pool costs no memory in the used list.
  sequence.EntryAt(1)->mPattern = 2000000000;
  PumpUntilIdle();
  // Position 1 no longer plays pattern 3, but position 2 still does, so 3 stays in the list and
  // the new index is added at its end.
  EXPECT_EQ(mirror.UsedPatterns(), (std::vector<int>{0, 1, 3, 2000000000}));
  EXPECT_EQ(engine.PlayerSong().PatternPool().NumberOfLines(2000000000), 64);
}

TEST_F(PlayerPatternPoolTest, PatternsOutsideThePoolAndAnEmptyPoolHaveSixtyFourLines) {
  BuildPatterns(1, 2);
  // A length other than 64, so that an answer for pattern 0 can be told from the default.
  Pool().SetNumberOfLinesInPattern(0, 16);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternPool& pool = engine.PlayerSong().PatternPool();
  EXPECT_EQ(pool.NumberOfLines(0), 16);
  // One index below the range, the first one past the two patterns, and one far past it.
  for (const int index : {-1, 2, 99}) {
    EXPECT_EQ(pool.NumberOfLines(index), 64) << index;
  }
  while (Pool().NumberOfPatterns() > 0) {
    // The first removal already takes away the 16-line pattern, so index 0 must fall back to 64
    // once the pool is empty.
    Pool().Patterns().RemoveAt(0);
  }
  PumpUntilIdle();
  EXPECT_EQ(pool.PatternCount(), 0);
  EXPECT_EQ(pool.NumberOfLines(0), 64);
}

TEST_F(PlayerPatternPoolTest, SwappingPatternsRenumbersBothAndTheirTracksButNotTheSequence) {
  BuildPatterns(2, 3);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternPool& pool = engine.PlayerSong().PatternPool();
  // Addresses are kept from before the swap, to show that the mirror moves its existing pattern
  // objects and does not build new ones.
  TPlayerPattern* first = pool.Pattern(0);
  TPlayerPattern* third = pool.Pattern(2);
  // A copy, not a reference, since it has to keep the state before the swap. The sequence stores
  // indices, so a position that played pattern 0 afterwards plays what used to be pattern 2.
  const std::vector<int> sequenceBefore = engine.PlayerSong().PatternSequence().PatternIndices();

  Pool().Patterns().SwapElements(0, 2);
  PumpUntilIdle();
  EXPECT_EQ(pool.Pattern(0), third);
  EXPECT_EQ(pool.Pattern(2), first);
  for (const int index : {0, 2}) {
    EXPECT_EQ(pool.Pattern(index)->Index(), index);
    for (int track = 0; track < pool.Pattern(index)->TrackCount(); ++track) {
      // The tracks carry their pattern's index themselves, so renumbering the pattern alone would
      // leave them with the old one.
      EXPECT_EQ(pool.Pattern(index)->Track(track)->PatternIndex(), index);
      EXPECT_EQ(pool.Pattern(index)->Track(track)->TrackIndex(), track);
    }
  }
  EXPECT_EQ(engine.PlayerSong().PatternSequence().PatternIndices(), sequenceBefore);
}

TEST_F(PlayerPatternPoolTest, ALineEditReachesTheAudioTrackWhenTheAudioRoleDrainsWithEmptyColumnsAfterIt) {
  BuildPatterns(1, 1);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternTrack& track = AudioTrack(engine, 0, 0);

  TPatternLine line;
  for (int column = 0; column < 3; ++column) {
    line.SetNoteColumn(column, NoteColumnOf(static_cast<uint8_t>(48 + column)), false);
  }
  line.SetEffectColumn(0, EffectColumnOf("0A", 0x12), false);
  Slot(0, 0).SetLine(7, line, true);
  // Only the GUI role runs here, so the edit is still on its way and the mirror has to show the
  // old, empty line.
  PumpRole(kThreadRoleGui);
  EXPECT_TRUE(track.Line(7).IsEmpty());

  // Draining applies the edit under the allocation trap: storing a line in the mirror must not
  // need memory obtained on the Audio role.
  EXPECT_EQ(AudioRoleAllocations([] { Communicator().ProcessCommands(); }), 0);
  const TPlayerPatternLine& stored = track.Line(7);
  EXPECT_FALSE(stored.IsEmpty());
  // The notes are 48, 49 and 50, a different one for each column, so columns stored in the wrong
  // order would show.
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(stored.NoteColumn(column).mNote, 48 + column);
  }
  // Columns the edit left unset must read as empty, not as leftovers in the storage used for the
  // line.
  for (int column = 3; column < TPlayerPatternLine::kNoteColumns; ++column) {
    EXPECT_TRUE(IsNoteColumnEmpty(stored.NoteColumn(column))) << column;
  }
  EXPECT_EQ(stored.EffectColumn(0).mNumber, MakeCharacterPair('0', 'A'));
  for (int column = 1; column < TPlayerPatternLine::kEffectColumns; ++column) {
    EXPECT_TRUE(stored.EffectColumn(column).IsEmpty()) << column;
  }

  // Clearing it drops the stored line again.
  Slot(0, 0).SetLine(7, TPatternLine(), true);
  PumpUntilIdle();
  EXPECT_TRUE(track.Line(7).IsEmpty());
  // Addresses are compared, not contents: a cleared line and a line far beyond the pattern both
  // answer with the one shared empty line, so readers get a valid reference in either case.
  EXPECT_EQ(&track.Line(7), &TPlayerPatternLine::SharedEmptyLine());
  EXPECT_EQ(&track.Line(600), &TPlayerPatternLine::SharedEmptyLine());
}

TEST_F(PlayerPatternPoolTest, ShorteningAPatternKeepsTheStoredLinesPastTheNewEnd) {
  BuildPatterns(1, 1);
  PutEffect(0, 0, 40, "ZT", 0x80);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternTrack& track = AudioTrack(engine, 0, 0);
  engine.mSamplesDoneInBlock = 0;

  Pool().SetNumberOfLinesInPattern(0, 32);
  PumpUntilIdle();
  EXPECT_EQ(track.NumberOfLines(), 32);
  EXPECT_EQ(engine.PlayerSong().PatternPool().NumberOfLines(0), 32);
  EXPECT_FALSE(track.Line(40).IsEmpty());
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The cache answers only inside the pattern.
  EXPECT_FALSE(track.AutomationCache().FindNextEvent(1, MakeCharacterPair('Z', 'T'), -1).IsEvent());
}

TEST_F(PlayerPatternPoolTest, AMutedGroupMutesItsNestedTracksAtThatPositionOnly) {
  InsertTrack(Song(), 0, u"Kick");
  InsertTrack(Song(), 1, u"Snare");
  const TPtr<TSequencerTrack> group(new TSequencerGroupTrack());
  // The group goes in at index 2, right after tracks 0 and 1, and the nesting level of 1 set below
  // makes those two its members. The later track at index 3 stays outside.
  Song().Tracks().InsertNode(group.Get(), 2);
  Song().Tracks().At(0)->mGroupNestingLevel = 1;
  Song().Tracks().At(1)->mGroupNestingLevel = 1;
  InsertTrack(Song(), 3, u"Bass");
  Pool().AppendPattern();
  TPatternSequence& sequence = Song().PatternSequence();
  sequence.SetSongLength(2);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternSequence& mirror = engine.PlayerSong().PatternSequence();

  // Only the group's own index is written to the document. That tracks 0 and 1 are silent too has
  // to be worked out from the nesting.
  sequence.EntryAt(1)->mMutedTracks.Append(2);
  PumpUntilIdle();
  struct TMuteCase {
    int mTrack;
    int mPosition;
    bool mMuted;
  };
  // The last two cases ask for position 7 in a sequence of two and for a track that does not
  // exist. Both answer false.
  const TMuteCase cases[] = {{0, 1, true}, {1, 1, true}, {2, 1, true}, {3, 1, false},
                             {0, 0, false}, {2, 0, false}, {0, 7, false}, {9, 1, false}};
  for (const TMuteCase& mute : cases) {
    EXPECT_EQ(mirror.IsTrackMutedAt(mute.mTrack, mute.mPosition), mute.mMuted)
        << mute.mTrack << " at " << mute.mPosition;
  }
}

TEST_F(PlayerPatternPoolTest, TheSameMutedSetInAnotherOrderTellsTheEngineNothing) {
  BuildPatterns(6, 1);
  TPatternSequenceEntry& entry = *Song().PatternSequence().EntryAt(0);
  // Appended in descending order, while the mirror is expected to hold the set sorted, as 2, 5.
  entry.mMutedTracks.Append(5);
  entry.mMutedTracks.Append(2);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternSequence& mirror = engine.PlayerSong().PatternSequence();
  EXPECT_EQ(mirror.MutedTracks(0), (std::vector<int>{2, 5}));
  // Building the mirror may have counted changes already, so the checks below are relative to this
  // value.
  const int before = engine.TrackMuteChangeCount();

  // The document's list does change here, from 5, 2 to 2, 5, but the sorted set in the mirror
  // stays equal, so the count must not move.
  entry.mMutedTracks.SwapElements(0, 1);
  PumpUntilIdle();
  EXPECT_EQ(engine.TrackMuteChangeCount(), before);
  entry.mMutedTracks.Append(1);
  PumpUntilIdle();
  // Appending 1 really changes the set, and the engine is told exactly once for it.
  EXPECT_EQ(engine.TrackMuteChangeCount(), before + 1);
  EXPECT_EQ(mirror.MutedTracks(0), (std::vector<int>{1, 2, 5}));
}

TEST_F(PlayerPatternPoolTest, GlobalCommandValuesFollowTheEngineVersion) {
  struct TCommandCase {
    const char* mNumber;
    uint8_t mValue;
    int mEngineVersion;
    bool mEvent;
  };
  // Whether a cell counts as an event depends on number, value and engine version together. ZT
  // needs at least 20 in version 3, where 19 is rejected; ZK accepts 17 in version 2 but of 16 and
  // 17 only 16 in version 3; ZL accepts 32 only in version 3 and 0 in neither. 0A with value 0
  // shows that a zero value is not rejected for every number.
  const TCommandCase cases[] = {
      {"ZT", 19, 3, false}, {"ZT", 20, 3, true},  {"ZK", 17, 2, true},  {"ZK", 17, 3, false},
      {"ZK", 16, 3, true},  {"ZL", 32, 2, false}, {"ZL", 32, 3, true},  {"ZL", 0, 2, false},
      {"ZL", 0, 3, false},  {"0A", 0, 3, true},
  };
  BuildPatterns(1, 1);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternTrack& track = AudioTrack(engine, 0, 0);
  for (const TCommandCase& command : cases) {
    Song().GlobalSongData().mPlaybackEngineVersion = command.mEngineVersion;
    PutEffect(0, 0, 3, command.mNumber, command.mValue);
    PumpUntilIdle();
    const TPlayerPatternTrack::TEvent found =
        track.FindEvent(MakeCharacterPair(command.mNumber[0], command.mNumber[1]), 0, 64, false);
    // A search without a hit returns a negative line, which is what this comparison relies on.
    EXPECT_EQ(found.mLine >= 0, command.mEvent) << command.mNumber << " " << int(command.mValue) << " v"
                                                 << command.mEngineVersion;
  }
}

TEST_F(PlayerPatternPoolTest, AMidiCommandHidesEffectColumnZeroAndTheHigherOfTwoColumnsWins) {
  BuildPatterns(1, 1);
  TSequencerTrack& songTrack = *Song().Tracks().At(0);
  songTrack.mNumberOfVisibleEffectColumns = 2;
  songTrack.mPanningColumnIsVisible = true;
  // Line 2: "M2" with an instrument in the last visible note column, "ZT" in column 0.
  TPatternLine midi;
  TPatternLineNoteColumn note = NoteColumnOf(48);
  note.mInstrument = 0;
  // The panning field carries the command characters, which is why the panning column was made
  // visible above.
  note.mPanning = MakeCharacterPair('M', '2');
  midi.SetNoteColumn(0, note, false);
  midi.SetEffectColumn(0, EffectColumnOf("ZT", 0x80), false);
  Slot(0, 0).SetLine(2, midi, true);
  // Line 6: "ZT" in both visible columns.
  PutEffect(0, 0, 6, "ZT", 0x70, 0);
  PutEffect(0, 0, 6, "ZT", 0x90, 1);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternTrack& track = AudioTrack(engine, 0, 0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TCharacterPair tempo = MakeCharacterPair('Z', 'T');

  EXPECT_TRUE(track.IsMidiCommandLine(track.Line(2), 0));
  // Only effect column 0 is taken up by the command; column 1 of the same line is not.
  EXPECT_FALSE(track.IsMidiCommandLine(track.Line(2), 1));
  EXPECT_EQ(track.FindEvent(tempo, 0, 64, false), (TPlayerPatternTrack::TEvent{6, 0x90}));
  // Limited to column 0, the search cannot see the winning 0x90 next to it and returns 0x70.
  EXPECT_EQ(track.FindEventInColumn(tempo, 0, 0, 64, false), (TPlayerPatternTrack::TEvent{6, 0x70}));
  // The backward search runs from 63 down to 0 and has to apply the same choice between the two
  // columns.
  EXPECT_EQ(track.FindEvent(tempo, 63, 0, true), (TPlayerPatternTrack::TEvent{6, 0x90}));
  // The cache skips the MIDI line too, and answers as the document's cache does.
  EXPECT_EQ(track.AutomationCache().FindNextEvent(2, tempo, -1).mLine, 6);
  EXPECT_EQ(track.AutomationCache().FindNextEvent(2, tempo, -1), Slot(0, 0).AutomationCache().FindNextEvent(2, tempo, -1));
}

TEST_F(PlayerPatternPoolTest, AnAliasReadsAndWritesItsTargetAndAliasesDoNotDiffer) {
  BuildPatterns(1, 3);
  PutEffect(1, 0, 4, "0A", 0x40);
  Slot(0, 0).CreateSlotAlias(1);
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  TPlayerPatternTrack& alias = AudioTrack(engine, 0, 0);
  const TPlayerPatternTrack& target = AudioTrack(engine, 1, 0);
  const TPlayerPatternTrack& other = AudioTrack(engine, 2, 0);
  const TScopedThreadRole audio(kThreadRoleAudio);

  // The alias resolves to the mirror's own track object for pattern 1, so reads, writes and the
  // cache all go through that one.
  EXPECT_EQ(alias.AliasTarget(), &target);
  EXPECT_EQ(alias.Line(4).EffectColumn(0).mValue, 0x40);
  EXPECT_EQ(alias.EffectNumberRange(), target.EffectNumberRange());
  TPlayerPatternLine written;
  written.SetEffectColumn(0, EffectColumnOf("0B", 0x11));
  alias.SetLine(9, written, true);
  EXPECT_EQ(target.Line(9).EffectColumn(0).mNumber, MakeCharacterPair('0', 'B'));
  EXPECT_TRUE(alias.AutomationCache().ContainsEffectNumber(MakeCharacterPair('0', 'B')));

  EXPECT_FALSE(alias.DiffersFrom(target));
  EXPECT_FALSE(target.DiffersFrom(target));
  EXPECT_TRUE(target.DiffersFrom(other));
  // Both sides are the same object here, and a track does not differ from itself.
  EXPECT_FALSE(other.DiffersFrom(AudioTrack(engine, 2, 0)));
}

TEST_F(PlayerPatternPoolTest, EnvelopeValuesOfPointsAndLinesEnvelopes) {
  BuildPatterns(1, 1);
  // An automation envelope of parameter 1 of the master's mixer device.
  const int master = Song().GetSequencerTrackCount();
  struct TEnvelopeCase {
    TEnvelope::TPlayMode mPlayMode;
    int mTime;
    float mValue;
    int mLine;
  };
  const std::vector<TEnvelopePoint> points = {{256, 0.25f}, {768, 0.75f}};
  const TEnvelopeCase cases[] = {
      {TEnvelope::kPoints, 0, 0.25f, 1}, {TEnvelope::kPoints, 512, 0.25f, 1}, {TEnvelope::kPoints, 800, 0.75f, 3},
      {TEnvelope::kLines, 512, 0.5f, 2}, {TEnvelope::kLines, 256, 0.25f, 1},  {TEnvelope::kLines, 100, 0.25f, 0},
  };
  for (const TEnvelopeCase& envelopeCase : cases) {
    SCOPED_TRACE(testing::Message() << envelopeCase.mPlayMode << " at " << envelopeCase.mTime);
    TPatternTrackAutomation& automation = Slot(0, master).Automation();
    // Clears the envelope of the previous case, so that each case has a single one.
    automation.RemoveAllEnvelopes();
    TPatternTrackEnvelope* envelope = automation.CreateEnvelope(0, 1, TEnvelope::kUnipolar, 0.0f, 1, points);
    envelope->Envelope().mPlayMode.SetEnumValue(envelopeCase.mPlayMode);
    PumpUntilIdle();
    // The mirror takes the envelopes the slot has when it is made.
    TPlayerEngine& engine = MakeEngine();
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // The master's chain, made as its owner makes it.
      TPlayerTrack& masterTrack = *engine.PlayerSong().Track(master);
      // The envelope is named by device and parameter index, but the cache is asked with a
      // parameter pointer. That pointer comes from this chain, so the chain must be built and set
      // on the track before the cache is queried.
      const TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(
          &engine.PlayerSong(), &masterTrack, nullptr, nullptr, &Song().Tracks().At(master)->FilterDevices()));
      chain->Build();
      masterTrack.SetDeviceChain(chain.Get());
      const TPlayerPatternTrackAutomationCache& cache = AudioTrack(engine, 0, master).AutomationCache();
      const TFilterDeviceParameter* driven = chain->Device(0)->Parameter(1);
      EXPECT_TRUE(cache.HasEnvelopeData(driven));
      const TPatternTrackAutomationCache::TEnvelopeValue value = cache.EnvelopeValueAt(envelopeCase.mTime, driven);
      EXPECT_EQ(value.mPlayMode, envelopeCase.mPlayMode);
      EXPECT_FLOAT_EQ(value.mValue, envelopeCase.mValue);
      EXPECT_EQ(value.mLine, envelopeCase.mLine);
      // Another parameter of the same device, which shows that the parameter index counts and not
      // only the device.
      const TFilterDeviceParameter* other = chain->Device(0)->Parameter(0);
      EXPECT_FALSE(cache.HasEnvelopeData(other));
      EXPECT_FALSE(cache.EnvelopeValueAt(envelopeCase.mTime, other).IsValue());
    }
    // Each case needs a new mirror. The Audio role has ended with the block above, and the chain
    // has been let go before the engine is destroyed.
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

TEST_F(PlayerPatternPoolTest, AfterRandomEditsTheAudioCacheEqualsARebuildAndTheDocumentsCache) {
  BuildPatterns(1, 1);
  Song().Tracks().At(0)->mNumberOfVisibleEffectColumns = 4;
  TPlayerEngine& engine = MakeEngine();
  TPlayerPatternTrack& track = AudioTrack(engine, 0, 0);
  // The seed is fixed, so a failing sequence of edits comes back on every run.
  std::mt19937 random(1234);
  const char* numbers[] = {"ZT", "ZL", "0A", "0B", "1F", "ZB"};
  for (int edit = 0; edit < 500; ++edit) {
    const int line = static_cast<int>(random() % 64);
    const int column = static_cast<int>(random() % 4);
    if (random() % 5 == 0) {
      // The stored line is read back first, so that clearing one column keeps what the other three
      // hold.
      TPatternLine stored = Slot(0, 0).GetLine(line);
      stored.SetLineIndex(line);
      stored.SetEffectColumn(column, TPatternLineEffectColumn(), false);
      Slot(0, 0).SetLine(line, stored, true);
    } else {
      PutEffect(0, 0, line, numbers[random() % 6], static_cast<uint8_t>(random() % 256), column);
    }
    // Up to 50 edits pile up between pumps, often several to the same line, so the cache is
    // updated both from short and from overlapping batches.
    if (edit % 50 == 0) {
      PumpUntilIdle();
    }
  }
  PumpUntilIdle();

  const TScopedThreadRole audio(kThreadRoleAudio);
  const std::vector<TPatternTrackAutomationCache::TEntry> updated = Entries(track.AutomationCache());
  // Without entries the equalities below would hold trivially.
  EXPECT_FALSE(updated.empty());
  // Rebuilds from the stored lines. The snapshot was updated edit by edit, so any stale or missing
  // entry in it shows as a difference.
  track.RebuildAutomationCache();
  EXPECT_EQ(Entries(track.AutomationCache()), updated);
  EXPECT_EQ(updated, Entries(Slot(0, 0).AutomationCache()));
  for (const char* number : numbers) {
    const TCharacterPair pair = MakeCharacterPair(number[0], number[1]);
    // Start lines are -1, 6, 13 and so on up to 62, which covers starts before, on and between
    // events.
    for (int line = -1; line < 64; line += 7) {
      EXPECT_EQ(track.AutomationCache().FindNextEvent(4, pair, line),
                Slot(0, 0).AutomationCache().FindNextEvent(4, pair, line))
          << number << " " << line;
      EXPECT_EQ(track.AutomationCache().FindPreviousEvent(4, pair, line),
                Slot(0, 0).AutomationCache().FindPreviousEvent(4, pair, line))
          << number << " " << line;
    }
  }
}

TEST_F(PlayerPatternPoolTest, StructuralChangesAndLineCommandsAllocateNothingOnTheAudioRole) {
  BuildPatterns(2, 2);
  TPlayerEngine& engine = MakeEngine();
  const TPlayerPatternPool& pool = engine.PlayerSong().PatternPool();
  // A pattern, a track (a slot in every pattern), a sequence position, muted tracks and lines
  // with commands, all edited on this thread.
  Pool().AppendPattern();
  // Goes in between the existing tracks, so the former track 1 moves up to index 2 in each
  // pattern.
  InsertTrack(Song(), 1, u"New");
  Song().PatternSequence().SetSongLength(3);
  Song().PatternSequence().EntryAt(2)->mMutedTracks.Append(1);
  // Addresses the new pattern and the new track at once, so it lands correctly only if both
  // insertions reach the mirror before it.
  PutEffect(2, 1, 3, "ZT", 0x90);
  PutEffect(0, 0, 9, "0A", 0x20);
  PumpRole(kThreadRoleGui);

  EXPECT_EQ(AudioRoleAllocations([] {
              // The GUI role does not run between the passes, so they can only work with what it
              // has prepared before.
              for (int pass = 0; pass < 4; ++pass) {
                Communicator().ProcessCommands();
              }
            }),
            0);
  PumpUntilIdle();
  // Ends the test before pattern 2 is looked up in a mirror that might not have it.
  ASSERT_EQ(pool.PatternCount(), 3);
  EXPECT_EQ(pool.Pattern(0)->TrackCount(), Pool().PatternAt(0)->TrackCount());
  EXPECT_EQ(AudioTrack(engine, 2, 1).Line(3).EffectColumn(0).mValue, 0x90);
  EXPECT_TRUE(engine.PlayerSong().PatternSequence().IsTrackMutedAt(1, 2));
  EXPECT_EQ(engine.PlayerSong().PatternSequence().PositionCount(), 3);
}

TEST_F(PlayerPatternPoolTest, EnvelopesAddedAndRemovedLaterAreFollowedWithoutAllocatingOnTheAudioRole) {
  BuildPatterns(1, 1);
  const int master = Song().GetSequencerTrackCount();
  TPlayerEngine& engine = MakeEngine();
  TPlayerTrack& masterTrack = *engine.PlayerSong().Track(master);
  // Declared outside the block, because the parameter pointer taken from the chain is used until
  // the end of the test.
  TPtr<TPlayerDspDeviceChain> chain;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    chain = new TPlayerDspDeviceChain(&engine.PlayerSong(), &masterTrack, nullptr, nullptr,
                                      &Song().Tracks().At(master)->FilterDevices());
    chain->Build();
    masterTrack.SetDeviceChain(chain.Get());
  }
  const TPlayerPatternTrackAutomationCache& cache = AudioTrack(engine, 0, master).AutomationCache();
  const TFilterDeviceParameter* driven = chain->Device(0)->Parameter(1);

  TPatternTrackAutomation& automation = Slot(0, master).Automation();
  // Created after the mirror exists, so it has to arrive by notification instead of being picked
  // up when the mirror is built.
  automation.CreateEnvelope(0, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}, {512, 1.0f}});
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(AudioRoleAllocations([] { Communicator().ProcessCommands(); }), 0);
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_TRUE(cache.HasEnvelopeData(driven));
    // A "Points" envelope: the point in force.
    EXPECT_FLOAT_EQ(cache.EnvelopeValueAt(256, driven).mValue, 0.5f);
    // Time 600 is past the second point at 512, so that point's 1.0 applies. Interpolation would
    // have shown at time 256 as 0.75 in place of 0.5.
    EXPECT_FLOAT_EQ(cache.EnvelopeValueAt(600, driven).mValue, 1.0f);
    // A device inserted before it moves the envelope on to the next device.
    engine.PlayerSong().MoveTrackAutomationDeviceIndices(&masterTrack, 0, 1);
    // The envelope now belongs to device index 1, so the parameter of device 0 has lost it.
    EXPECT_FALSE(cache.HasEnvelopeData(driven));
    // Moves the envelopes from index 1 back by one, which undoes the step above.
    engine.PlayerSong().MoveTrackAutomationDeviceIndices(&masterTrack, 1, -1);
    EXPECT_TRUE(cache.HasEnvelopeData(driven));
  }

  automation.RemoveAllEnvelopes();
  PumpUntilIdle();
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_FALSE(cache.HasEnvelopeData(driven));
  EXPECT_FALSE(cache.EnvelopeValueAt(256, driven).IsValue());
}
