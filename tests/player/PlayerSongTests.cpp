// The playing song: what it builds from the document, how its instrument and track lists follow
// the document's (made on the editing thread, linked in on the audio thread), the dependency
// lists it gives the mixer, and the timed MIDI of the track device players.

#include "base/core/WeakPtr.h"
#include "base/memory/AllocaMemoryResource.h"
#include "base/threads/CommandScheduler.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/song/PlayerPhraseScriptProcessorPool.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What spy tracks heard of the instrument list, as "track: from>to", "track: -index" and
// "track: a<>b" entries in arrival order.
std::vector<std::string> gSpyTrackLog;

// Logs an instrument notice and then hands it on to TPlayerTrack, so that a song built from spies
// still updates its tracks as one with plain tracks does.
class TSpyPlayerTrack : public TPlayerTrack {
public:
  using TPlayerTrack::TPlayerTrack;
  void OnInstrumentMoved(int from, int to) override {
    Log(std::to_string(from) + ">" + std::to_string(to));
    TPlayerTrack::OnInstrumentMoved(from, to);
  }
  void OnInstrumentRemoved(int index) override {
    Log("-" + std::to_string(index));
    TPlayerTrack::OnInstrumentRemoved(index);
  }
  void OnInstrumentsSwapped(int first, int second) override {
    Log(std::to_string(first) + "<>" + std::to_string(second));
    TPlayerTrack::OnInstrumentsSwapped(first, second);
  }

private:
  // The number in front is the track's index at the moment of the notice. LogOfTrack searches for
  // the same "index: " form, so the two have to change together.
  void Log(const std::string& what) { gSpyTrackLog.push_back(std::to_string(Index()) + ": " + what); }
};

// Has the signature of the track factory that the TPlayerSong constructor takes as its third
// argument; SpySong passes its address.
TPtr<TPlayerTrack> MakeSpyPlayerTrack(TPlayerSong* song, TSequencerTrack* track, int index) {
  return TPtr<TPlayerTrack>(new TSpyPlayerTrack(song, track, index));
}

// A device that depends on a fixed list of track indices, as a side-chain or meta device does.
class TLinkingTestDevice : public TDspDevice {
public:
  // The links are kept exactly as given, including duplicates, the device's own track and indices
  // that no track has, so that a test can leave the sorting out to the song.
  TLinkingTestDevice(TFilterDevice* document, std::vector<int32_t> links)
      : TDspDevice(document, kSleepAtOnce), mLinks(std::move(links)) {}
  // Appends to whatever the vectors already hold and filters nothing. Growing either one past its
  // reserved room would allocate, which the linked tracks test counts.
  void CollectAffectedTracks(std::pmr::vector<TDspDevice*>& visited, std::pmr::vector<int32_t>& out) override {
    visited.push_back(this);
    out.insert(out.end(), mLinks.begin(), mLinks.end());
  }
  int InnerDeviceCount() const override { return 2; }

private:
  std::vector<int32_t> mLinks;
};

// A command that records the MIDI device player's running offset when it runs.
class TOffsetRecordingCommand : public TCommand {
public:
  // Holds both pointers without owning them: the player and the vector must live until the command
  // has run.
  TOffsetRecordingCommand(const TPlayerTrackMidiDevicePlayer* player, std::vector<int>* offsets)
      : mpPlayer(player), mpOffsets(offsets) {}
  // Runs inside the allocation count of the timed MIDI test, so the vector needs its room reserved
  // beforehand; otherwise push_back itself would spoil the expected zero.
  void Execute() override { mpOffsets->push_back(mpPlayer->mSchedulerOffset); }

private:
  const TPlayerTrackMidiDevicePlayer* mpPlayer;
  std::vector<int>* mpOffsets;
};

class PlayerSongTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    // The log is a global that outlives the fixture, so entries from an earlier test would
    // otherwise turn up in the lists compared here.
    gSpyTrackLog.clear();
  }

  // The first scriptPhrases phrases are switched to script mode and the rest keep the mode they
  // were constructed with: (2, 1) gives two script phrases and then one pattern phrase.
  TKorvaneInstrument* InstrumentWithScriptPhrases(const char16_t* name, int scriptPhrases, int patternPhrases) {
    TKorvaneInstrument* instrument = AppendInstrument(Song(), name);
    for (int index = 0; index < scriptPhrases + patternPhrases; ++index) {
      const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
      if (index < scriptPhrases) {
        phrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
      }
      instrument->PhraseGenerator().Phrases().AppendNode(phrase.Get());
    }
    return instrument;
  }
  // Four normal tracks before the master: five tracks.
  void InsertFourTracks() {
    // Each insertion pushes the master one place on: after the indices 0 to 3 are filled it sits
    // at 4, which the tests below rely on as the master's index.
    for (int index = 0; index < 4; ++index) {
      InsertTrack(Song(), index, u"Track");
    }
  }
  // A second playing song over the engine's document whose tracks are spies.
  TPtr<TPlayerSong> SpySong(TPlayerEngine& engine) {
    // The engine's own playing song follows the same document, so an edit reaches both songs, but
    // only the tracks of this one write to the log.
    return TPtr<TPlayerSong>(new TPlayerSong(&engine, &Song(), &MakeSpyPlayerTrack));
  }
  // rfind with position 0 matches at the start of the entry only. The colon belongs to the prefix,
  // so track 1 takes "1: 2>3" as "2>3" but does not match "11: 2>3".
  static std::vector<std::string> LogOfTrack(int track) {
    std::vector<std::string> entries;
    const std::string prefix = std::to_string(track) + ": ";
    for (const std::string& entry : gSpyTrackLog) {
      if (entry.rfind(prefix, 0) == 0) {
        entries.push_back(entry.substr(prefix.size()));
      }
    }
    return entries;
  }
};

}  // namespace

// The expected count is the larger of 12 and four times the script instruments: 3 instruments just
// reach the minimum of 12, and the fourth is the first to raise it, to 16.
TEST_F(PlayerSongTest, ThePhraseScriptProcessorPoolHoldsFourEntriesPerScriptInstrumentAndAtLeastTwelve) {
  struct TPoolCase {
    int mScriptInstruments;
    int mEntries;
  };
  const TPoolCase cases[] = {{0, 12}, {3, 12}, {4, 16}};
  for (const TPoolCase& poolCase : cases) {
    SCOPED_TRACE(poolCase.mScriptInstruments);
    // The song outlives the engine of each round, so the instruments of the previous case must go
    // or they would add to this one's count.
    while (Song().Instruments().Count() > 0) {
      Song().Instruments().RemoveAt(0);
    }
    // Instruments with only pattern phrases count for nothing.
    InstrumentWithScriptPhrases(u"Plain", 0, 2);
    for (int index = 0; index < poolCase.mScriptInstruments; ++index) {
      // Alternates one and two script phrases, so that counting phrases instead of instruments
      // would fail: four instruments hold 1 + 2 + 1 + 2 = 6 script phrases, which would give 24
      // entries and not 16.
      InstrumentWithScriptPhrases(u"Script", 1 + index % 2, 1);
    }
    TPlayerEngine& engine = MakeEngine();
    const TPlayerPhraseScriptProcessorPool& pool = engine.PlayerSong().PhraseScriptProcessorPool();
    ASSERT_EQ(pool.EntryCount(), poolCase.mEntries);
    // The room goes well beyond the blocks that exist at the start: one free block per entry, but
    // room for at least 16 per entry, so 192 for 12 entries and 256 for 16.
    EXPECT_GE(pool.BlockRoom(), 16 * poolCase.mEntries);
    EXPECT_EQ(pool.FreeBlockCount(), poolCase.mEntries);
    // The engine has to go before the next round empties the instrument list, since each case
    // checks what a newly made engine builds from the finished song. Pumping then runs the
    // commands still queued.
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

TEST_F(PlayerSongTest, TracksFollowTheDocumentOrderWithTheMasterAtThePlayableCount) {
  InsertTrack(Song(), 0, u"Drums");
  const TPtr<TSequencerTrack> group(new TSequencerGroupTrack());
  Song().Tracks().InsertNode(group.Get(), 1);
  const TPtr<TSequencerTrack> send(new TSequencerSendTrack());
  // Appending puts the send track behind the master, so the order is Drums, group, master, send.
  // The master's index 2 thus equals the number of sequencer tracks, although it is not the last
  // track.
  Song().Tracks().AppendNode(send.Get());
  TPlayerEngine& engine = MakeEngine();
  const TPlayerSong& song = engine.PlayerSong();

  ASSERT_EQ(song.TrackCount(), 4);
  const TSequencerTrack::TTrackKind kinds[] = {TSequencerTrack::kTrackKindNormal, TSequencerTrack::kTrackKindGroup,
                                               TSequencerTrack::kTrackKindMaster, TSequencerTrack::kTrackKindSend};
  for (int index = 0; index < song.TrackCount(); ++index) {
    // Compares addresses: a playing track must refer to the document's own track object at that
    // position, not to an equal one.
    EXPECT_EQ(&song.Track(index)->Document(), Song().Tracks().At(index));
    EXPECT_EQ(song.Track(index)->Index(), index);
    EXPECT_EQ(song.Track(index)->TrackKind(), kinds[index]);
  }
  EXPECT_EQ(song.MasterTrack(), song.Track(2));
  EXPECT_EQ(song.MasterTrackIndex(), Song().GetSequencerTrackCount());
  // Send tracks have no device players.
  EXPECT_NE(song.Track(0)->MidiDevicePlayer(), nullptr);
  EXPECT_EQ(song.Track(3)->MidiDevicePlayer(), nullptr);
  // The two internal instruments carry the negative indices -2 and -1, which keeps them apart from
  // the list's indices from 0 up. The document's GetInstrument takes the same numbers.
  EXPECT_EQ(song.InternalInstrument(0)->Index(), -2);
  EXPECT_EQ(song.InternalInstrument(1)->Index(), -1);
  EXPECT_EQ(&song.InternalInstrument(0)->Document(), Song().GetInstrument(-2));
  EXPECT_EQ(&song.InternalInstrument(1)->Document(), Song().GetInstrument(-1));
}

TEST_F(PlayerSongTest, TheSelectedInstrumentIsClampedIntoTheListAndThePrehearInstrumentWithoutOne) {
  TPlayerEngine& engine = MakeEngine();
  const TPlayerSong& song = engine.PlayerSong();
  // With an empty list there is no index to clamp to, so the selection falls back to the internal
  // instrument with index -1.
  EXPECT_EQ(song.SelectedInstrument(), song.InternalInstrument(1));

  for (const char16_t* name : {u"A", u"B", u"C"}) {
    AppendInstrument(Song(), name);
  }
  struct TSelectionCase {
    int mSelected;
    int mPlayed;
  };
  // With three instruments the valid indices are 0 to 2: 7 is past the end and plays 2, -3 lies
  // before the start and plays 0, while 1 and 0 stay as they are.
  const TSelectionCase cases[] = {{1, 1}, {7, 2}, {-3, 0}, {0, 0}};
  for (const TSelectionCase& selection : cases) {
    Song().mSelectedInstrumentIndex = selection.mSelected;
    // The playing song learns of the document's new selection through queued commands, so it has
    // to be pumped before the comparison. The first round also links in the three instruments
    // appended above.
    PumpUntilIdle();
    EXPECT_EQ(song.SelectedInstrument(), song.Instrument(selection.mPlayed)) << selection.mSelected;
  }
}

// The order matters because a track renames its entries one notice at a time. With 0>1 first, an
// entry for instrument 0 would then be caught by 1>2 and 2>3 as well and end at 3.
TEST_F(PlayerSongTest, InsertingAnInstrumentAnnouncesTheMovesHighestFirstBeforeTakingTheIndex) {
  InsertTrack(Song(), 0, u"Drums");
  for (const char16_t* name : {u"A", u"B", u"C"}) {
    AppendInstrument(Song(), name);
  }
  TPlayerEngine& engine = MakeEngine();
  // Made before the edits, so that the three instruments are already in its list and the log holds
  // nothing but notices of the changes below.
  const TPtr<TPlayerSong> song = SpySong(engine);

  const TPtr<TKorvaneInstrument> inserted(new TKorvaneInstrument());
  Song().Instruments().InsertNode(inserted.Get(), 0);
  PumpUntilIdle();

  // Every track hears the same moves; none of them names the new index 0 as taken.
  for (int track = 0; track < song->TrackCount(); ++track) {
    EXPECT_EQ(LogOfTrack(track), (std::vector<std::string>{"2>3", "1>2", "0>1"})) << track;
  }
  ASSERT_EQ(song->InstrumentCount(), 4);
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(song->Instrument(index)->Index(), index);
    EXPECT_EQ(&song->Instrument(index)->Document(), Song().Instruments().At(index));
  }

  gSpyTrackLog.clear();
  Song().Instruments().RemoveAt(1);
  PumpUntilIdle();
  // Removal runs the other way, lowest first: -1 frees index 1, 2>1 fills it and frees 2 for 3>2.
  // Highest first, the old 3 would become 2 and then be moved on to 1 together with the old 2.
  EXPECT_EQ(LogOfTrack(0), (std::vector<std::string>{"-1", "2>1", "3>2"}));
  gSpyTrackLog.clear();
  Song().Instruments().SwapElements(0, 2);
  PumpUntilIdle();
  // A swap needs a notice of its own. As two moves, 0>2 followed by 2>0 would leave the entries of
  // both instruments at 0.
  EXPECT_EQ(LogOfTrack(0), (std::vector<std::string>{"0<>2"}));
  EXPECT_EQ(&song->Instrument(0)->Document(), Song().Instruments().At(0));
  EXPECT_EQ(song->Instrument(2)->Index(), 2);
}

TEST_F(PlayerSongTest, RemovingATrackMovesTheInstrumentsStoredTrackIndices) {
  InsertFourTracks();
  const int triggers[] = {1, 2, 3, 4, -1};
  for (const int trigger : triggers) {
    AppendInstrument(Song(), u"I")->mTriggerTrack = trigger;
  }
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  {
    // The generators' own track index is set under the audio role, so that the playing side starts
    // with the same values as the document's trigger tracks.
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = 0; index < song.InstrumentCount(); ++index) {
      song.Instrument(index)->PluginGenerator().SetTrackIndexDirectly(triggers[index]);
    }
  }
  // Both flags are cleared after the setup, so that finding them set at the end can only come from
  // the removal.
  engine.Mixer().mNeedsReplan = false;
  engine.Pdc().mNeedsDelayUpdate = false;

  Song().Tracks().RemoveAt(2);
  PumpUntilIdle();

  // With track 2 gone, 1 lies before it and stays, 2 itself becomes -1, 3 and 4 move down to 2 and
  // 3, and the -1 that names no track is left alone.
  const int expected[] = {1, -1, 2, 3, -1};
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    EXPECT_EQ(Song().Instruments().At(index)->mTriggerTrack.Value(), expected[index]) << index;
    EXPECT_EQ(song.Instrument(index)->PluginGenerator().CurrentTrack(), expected[index]) << index;
  }
  ASSERT_EQ(song.TrackCount(), 4);
  EXPECT_EQ(song.MasterTrackIndex(), 3);
  EXPECT_TRUE(engine.Mixer().mNeedsReplan);
  EXPECT_TRUE(engine.Pdc().mNeedsDelayUpdate);
}

TEST_F(PlayerSongTest, SwapsChangeStoredTrackIndicesOnlyBetweenPlayableTracks) {
  InsertFourTracks();
  for (const int trigger : {1, 4}) {
    AppendInstrument(Song(), u"I")->mTriggerTrack = trigger;
  }
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  // Kept across the swap to show that the same player object moves to the new position, rather
  // than a new one being made for it.
  TPlayerTrack* master = song.MasterTrack();
  engine.Mixer().mNeedsReplan = false;

  // The master (4) with a sequencer track (1): indices stay, the engine still hears of it.
  Song().Tracks().SwapElements(1, 4);
  PumpUntilIdle();
  EXPECT_EQ(Song().Instruments().At(0)->mTriggerTrack.Value(), 1);
  EXPECT_EQ(Song().Instruments().At(1)->mTriggerTrack.Value(), 4);
  EXPECT_TRUE(engine.Mixer().mNeedsReplan);
  EXPECT_EQ(song.Track(1), master);
  EXPECT_EQ(master->Index(), 1);
  EXPECT_EQ(&song.Track(4)->Document(), Song().Tracks().At(4));

  // Two sequencer tracks: the indices swap with them.
  Song().Tracks().SwapElements(1, 4);
  // The swap before this one puts the master back at 4. Now 0 and 1 are both sequencer tracks, so
  // the first instrument's trigger track 1 becomes 0.
  Song().Tracks().SwapElements(0, 1);
  PumpUntilIdle();
  EXPECT_EQ(Song().Instruments().At(0)->mTriggerTrack.Value(), 0);
}

TEST_F(PlayerSongTest, InsertedTracksMoveStoredIndicesAndGetTheEnginesRateAndBlockSize) {
  InsertTrack(Song(), 0, u"A");
  AppendInstrument(Song(), u"I")->mTriggerTrack = 0;
  AppendInstrument(Song(), u"J")->mTriggerTrack = 1;
  TPlayerEngine& engine = MakeEngine();
  // Set before the insertion, so that the new track has to take the engine's current block size
  // and cannot pass with the one from the engine's start.
  SetBlockSize(engine, 512);
  const TPlayerSong& song = engine.PlayerSong();

  InsertTrack(Song(), 0, u"B");
  PumpUntilIdle();
  ASSERT_EQ(song.TrackCount(), 3);
  // Inserting at 0 moves every stored index up by one, also the one that names the master: 0
  // becomes 1, and 1 becomes 2, where the master now sits.
  EXPECT_EQ(Song().Instruments().At(0)->mTriggerTrack.Value(), 1);
  EXPECT_EQ(Song().Instruments().At(1)->mTriggerTrack.Value(), 2);
  EXPECT_EQ(song.Track(0)->MaxBlockSize(), 512);
  EXPECT_EQ(song.Track(0)->SampleRate(), engine.PlayerSampleRate());
  EXPECT_EQ(song.MasterTrack(), song.Track(2));
}

TEST_F(PlayerSongTest, PlayersMadeOnTheEditingThreadAreLinkedInOnTheAudioRoleWithoutAllocating) {
  TPlayerEngine& engine = MakeEngine();
  const TPlayerSong& song = engine.PlayerSong();
  // More instruments than the list has room for, so that hand-offs carry grown storage too.
  constexpr int kInstruments = 70;
  for (int index = 0; index < kInstruments; ++index) {
    AppendInstrument(Song(), u"I");
  }
  InsertTrack(Song(), 0, u"Drums");
  // Pumps the GUI role alone, so the work for the audio role is still queued. The count of 0 that
  // follows shows that the editing thread does not touch the live list itself.
  PumpRole(kThreadRoleGui);
  ASSERT_EQ(song.InstrumentCount(), 0);

  // Runs the queued hand-offs under the audio role and counts what they allocate; any storage they
  // need must therefore have been made on the GUI role before.
  EXPECT_EQ(AudioRoleAllocations([] { Communicator().ProcessCommands(); }), 0);
  PumpUntilIdle();
  ASSERT_EQ(song.InstrumentCount(), kInstruments);
  for (int index = 0; index < kInstruments; ++index) {
    EXPECT_EQ(&song.Instrument(index)->Document(), Song().Instruments().At(index));
    EXPECT_EQ(song.Instrument(index)->Index(), index);
  }
  ASSERT_EQ(song.TrackCount(), 2);
  EXPECT_EQ(&song.Track(0)->Document(), Song().Tracks().At(0));
  EXPECT_EQ(song.MasterTrackIndex(), 1);
}

TEST_F(PlayerSongTest, EntryRebuildsAfterMoreInstrumentsThanTheDevicePlayersHadRoomForAllocateNothing) {
  InsertTrack(Song(), 0, u"A");
  InsertTrack(Song(), 1, u"B");
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  const TPlayerSong& song = engine.PlayerSong();
  // The room is read from a live player instead of being assumed, so the test keeps exceeding it
  // if the starting size changes: a room of 16 would give 16 * 3 + 5 = 53 instruments.
  const std::size_t room = song.Track(0)->MidiDevicePlayer()->EntryCapacity();
  // Every instrument plays to a MIDI output, so that each rebuild gives every track before
  // the master one entry more, well past the room the players were made with.
  const int instruments = static_cast<int>(room) * 3 + 5;
  for (int index = 0; index < instruments; ++index) {
    AppendInstrument(Song(), u"Synth")->MidiGenerator().mDeviceName = TString(u"Out 1");
  }
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(AudioRoleAllocations([] { Communicator().ProcessCommands(); }), 0);
  PumpUntilIdle();
  ASSERT_EQ(song.InstrumentCount(), instruments);
  for (int track = 0; track < 2; ++track) {
    const TPlayerTrackMidiDevicePlayer& midi = *song.Track(track)->MidiDevicePlayer();
    EXPECT_EQ(midi.EntryCount(), instruments) << track;
    EXPECT_GE(midi.EntryCapacity(), static_cast<std::size_t>(instruments)) << track;
    // Here the room is checked and not the entry count: the plugin player's storage has to grow
    // with the number of instruments too, although the test only gives them MIDI outputs.
    EXPECT_GE(song.Track(track)->PluginDevicePlayer()->EntryCapacity(), static_cast<std::size_t>(instruments));
  }
}

TEST_F(PlayerSongTest, AnInstrumentWithAMidiOutputGetsEntriesOnTheTracksBeforeTheMaster) {
  InsertTrack(Song(), 0, u"A");
  InsertTrack(Song(), 1, u"B");
  TPlayerEngine& engine = MakeEngine();
  const TPlayerSong& song = engine.PlayerSong();

  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Synth");
  instrument->MidiGenerator().mDeviceName = TString(u"Out 1");
  // Has no MIDI output. Its insertion triggers a rebuild but adds no entry of its own, which is
  // why the count below is 1 with two instruments in the song.
  TKorvaneInstrument* plain = AppendInstrument(Song(), u"Plain");
  (void)plain;
  PumpUntilIdle();
  // The second insertion rebuilt the entries with the output set.
  for (int track = 0; track < 2; ++track) {
    ASSERT_EQ(song.Track(track)->MidiDevicePlayer()->EntryCount(), 1) << track;
    EXPECT_EQ(song.Track(track)->MidiDevicePlayer()->EntryInstrument(0), 0);
  }
  // The master's player waits for its next full rebuild.
  EXPECT_EQ(song.MasterTrack()->MidiDevicePlayer()->EntryCount(), 0);

  // Moving the instrument: the entries follow its index.
  const TPtr<TKorvaneInstrument> first(new TKorvaneInstrument());
  // Synth moves from index 0 to 1, and its entry must name 1 afterwards; an entry left at 0 would
  // point to the new instrument, which has no output.
  Song().Instruments().InsertNode(first.Get(), 0);
  PumpUntilIdle();
  EXPECT_EQ(song.Track(0)->MidiDevicePlayer()->EntryInstrument(0), 1);
}

TEST_F(PlayerSongTest, LinkedTracksLeaveOutTheTrackItselfAndVanishedIndicesWithoutAllocating) {
  InsertFourTracks();
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TPtr<TPlayerDspDeviceChain> chain(
        new TPlayerDspDeviceChain(&song, song.Track(1), nullptr, nullptr, &Song().Tracks().At(1)->FilterDevices()));
    chain->Build();
    song.Track(1)->SetDeviceChain(chain.Get());
    // The master's first device merely serves as the document that the device constructor asks
    // for. The links come from the lists passed in below, not from this device.
    TFilterDevice* mixer = Song().Tracks().At(4)->FilterDevices().GetDevice(0);
    // For track 1 of five, the first list loses 1 (the track itself), 7 (past the end) and -1,
    // leaving 0 and 2. The second adds 3 and names 1 once more, so 0, 2 and 3 remain.
    chain->InsertDevice(new TLinkingTestDevice(mixer, {1, 0, 7, 2, -1}), chain->DeviceCount());
    chain->InsertDevice(new TLinkingTestDevice(mixer, {3, 1}), chain->DeviceCount());
  }
  // Memory, resource and vector are declared in this order because each uses the one before it and
  // they are destroyed in reverse.
  alignas(8) std::byte outMemory[256];
  TAllocaMemoryResource<8> outResource(outMemory, sizeof(outMemory));
  std::pmr::vector<int32_t> linked(&outResource);
  // Sixteen indices take 64 of the 256 bytes. Reserved here, the room covers the seven links of
  // both devices without growing during the counted call.
  linked.reserve(16);

  EXPECT_EQ(AudioRoleAllocations([&] { song.CollectLinkedTracks(1, linked); }), 0);
  EXPECT_EQ(std::vector<int32_t>(linked.begin(), linked.end()), (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(PlayerSongTest, TimedMidiRunsEachCommandAtItsOwnOffsetInThePiece) {
  InsertTrack(Song(), 0, u"Synth");
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  TPlayerTrackMidiDevicePlayer& player = *song.Track(0)->MidiDevicePlayer();
  // Nothing is scheduled on the master's player, so that it can show what a run does to a player
  // without pending commands.
  TPlayerTrackMidiDevicePlayer& idle = *song.MasterTrack()->MidiDevicePlayer();
  std::vector<int> offsets;
  offsets.reserve(8);
  // The commands are made and scheduled outside the counted call, and out of time order: 250 is
  // added before 100 but must run after it.
  player.Scheduler().Schedule(new TOffsetRecordingCommand(&player, &offsets), 250);
  player.Scheduler().Schedule(new TOffsetRecordingCommand(&player, &offsets), 100);
  player.Scheduler().Schedule(new TOffsetRecordingCommand(&player, &offsets), 300);

  // A piece of 300 frames covers the offsets 0 to 299, so 100 and 250 run and 300 stays pending.
  // Afterwards the running offset is back at 0 and the scheduler's clock stands at 300.
  EXPECT_EQ(AudioRoleAllocations([&] { song.RunTrackDevicePlayers(300); }), 0);
  EXPECT_EQ(offsets, (std::vector<int>{100, 250}));
  EXPECT_EQ(player.mSchedulerOffset, 0);
  EXPECT_EQ(player.Scheduler().Now(), 300);
  // A player with nothing pending keeps its clock.
  EXPECT_EQ(idle.Scheduler().Now(), 0);

  // The command due at the piece's end runs at the start of the next.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // This piece starts at time 300, so the command due at 300 has the offset 300 - 300 = 0 in it.
    song.RunTrackDevicePlayers(64);
  }
  EXPECT_EQ(offsets, (std::vector<int>{100, 250, 0}));
}

TEST_F(PlayerSongTest, EachLineMovesThePlayedNotesHistoryOnWithTheHeldKeys) {
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Keys");
  TPlayerEngine& engine = MakeEngine();
  TKorvaneInstrument::TPlayedNotes& notes = instrument->mPlayedNotes;
  // Starts at the last slot of the history, so that the first line has to wrap round to slot 0.
  notes.mWriteIndex = TKorvaneInstrument::TPlayedNotes::kHistoryLength - 1;
  notes.SetHeld(60, true);
  // The held keys are bits in 64-bit words: note 67 is bit 3 of word 1, since 67 = 64 + 3, while
  // note 60 is bit 60 of word 0.
  notes.SetHeld(64 + 3, true);

  const TScopedThreadRole audio(kThreadRoleAudio);
  // A line first moves the write index on and then stores the held keys at the new place: the
  // index goes from the last slot to 0, and slot 0 receives both notes.
  engine.PlayerSong().OnLine();
  EXPECT_EQ(notes.mWriteIndex.load(), 0u);
  EXPECT_EQ(notes.mHistory[0][0].load(), 1ull << 60);
  EXPECT_EQ(notes.mHistory[0][1].load(), 1ull << 3);
  notes.SetHeld(60, false);
  engine.PlayerSong().OnLine();
  EXPECT_EQ(notes.mWriteIndex.load(), 1u);
  // Slot 1 is written in full even when a word is empty, so nothing from an earlier pass remains
  // there. Slot 0 keeps note 60, as the release counts from the next line on.
  EXPECT_EQ(notes.mHistory[1][0].load(), 0u);
  EXPECT_EQ(notes.mHistory[0][0].load(), 1ull << 60);
}

// The audio side of an instrument may hold the last reference to its document (the document
// dropped the instrument, and the detach that releases the audio side runs later): its parts
// leave the document's values before the document goes.
TEST_F(PlayerSongTest, AnAudioInstrumentHoldingTheLastReferenceToItsDocumentLeavesItsPartsFirst) {
  TPlayerEngine& engine = MakeEngine();
  TPtr<TKorvaneInstrument> document(new TKorvaneInstrument());
  // The generator is a part of the document, so this weak pointer tells whether the document is
  // still alive without keeping it so.
  const TWeakPtr<TInstrumentMidiGenerator> generator(&document->MidiGenerator());
  TPtr<TPlayerInstrument> instrument(new TPlayerInstrument(&engine.PlayerSong(), document.Get(), 0));
  // From here the playing instrument holds the only reference; the check that follows makes sure
  // that the document is really still there because of it.
  document = nullptr;
  ASSERT_TRUE(generator);
  // Destroys the playing instrument and, through its last reference, the document too. Parts still
  // attached to the document's values at that point would be left with dangling references.
  instrument = nullptr;
  EXPECT_FALSE(generator);
  PumpUntilIdle();
}
