// The song's track operations: default names, every stored track index kept in step through
// insertion, deletion and swaps, groups and moves, solo and mute, the clamp of output routings,
// undo, and the engine receiving one operation's commands together.

#include "model/instrument/InstrumentMidiInputProperties.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternMasterTrack.h"
#include "model/pattern/PatternSendTrack.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/song/RecordManager.h"
#include "model/devices/MultiSendDevice.h"
#include "tests/model/MultiSendTestSupport.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Document classes of these tests live outside the anonymous namespace: their class names
// become element names.

// Records the track broadcasts it receives, labelled, into a journal the test gives.
class TTrackBroadcastSpy : public TEffectDevice {
public:
  TTrackBroadcastSpy() : TEffectDevice(TString(u"TrackBroadcastSpy"), TString(), TString()) { InitTypeName(); }

  // Entries read like "A inserted 2..5 3": the device's label, the range and the number of places
  // the tracks move. After a deletion the shift of the later tracks arrives here too, with a delta
  // of -1.
  void OnTrackInserted(const TRange<int>& range, int delta) override {
    Record("inserted " + std::to_string(range.Min()) + ".." + std::to_string(range.Max()) + " " +
           std::to_string(delta));
  }
  void OnTrackRemoved(int index) override { Record("removed " + std::to_string(index)); }
  void OnTracksSwapped(int first, int second) override {
    Record("swapped " + std::to_string(first) + "," + std::to_string(second));
  }

  // Shared by all spies and set from outside, so a spy needs no link to the test that made it. The
  // fixture sets it in SetUp and clears it in TearDown; while it is null, Record drops what it
  // gets.
  static std::vector<std::string>* sJournal;

private:
  void Record(const std::string& entry) const {
    if (sJournal) {
      sJournal->push_back(SongUtf8(mCustomDeviceName.Value()) + " " + entry);
    }
  }
};
std::vector<std::string>* TTrackBroadcastSpy::sJournal = nullptr;

namespace {

std::string TrackOpsUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Gives a test a fresh song and small builders for it: BuildTracks names sequencer tracks, AddSpy
// and AddSend put devices on a track, and Names, States and EffectiveStates read the whole track
// list in order, so one comparison covers the master and the sends as well. Spies write into
// mJournal, which a test clears to look at one operation alone. Indexes passed to Track are
// positions in the whole list: sequencer tracks, then the master, then sends.
class SongTrackOperationsTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    InitPatternLineMnemonics();
    RegisterDocumentClass<TTrackBroadcastSpy>(TString(u"TTrackBroadcastSpy"));
    RegisterDocumentClass<TTestSendDevice>(TString(u"TTestSendDevice"));
    TTrackBroadcastSpy::sJournal = &mJournal;
    mSong = NewSong();
  }
  void TearDown() override {
    // The pointer is cleared first: the journal belongs to this fixture object, which is gone
    // before the next test, and nothing the song does while it is released should be recorded.
    TTrackBroadcastSpy::sJournal = nullptr;
    mSong = nullptr;
    SongTest::TearDown();
  }

  TKorvaneSong& Song() const { return *mSong; }
  TSequencerTrack& Track(int index) const { return *mSong->Tracks().At(index); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < mSong->Tracks().Count(); ++i) {
      names.push_back(TrackOpsUtf8(Track(i).mName.Value()));
    }
    return names;
  }
  // Sequencer tracks by name, then the master.
  void BuildTracks(const std::vector<const char16_t*>& names) {
    for (const char16_t* name : names) {
      // The sequencer track count is also the index of the master, so each insertion lands just
      // before it and the list keeps the order of `names`.
      const int index = mSong->GetSequencerTrackCount();
      mSong->InsertTrack(index);
      Track(index).mName = TString(name);
    }
  }
  TTrackBroadcastSpy* AddSpy(int track, const char16_t* label) {
    const TPtr<TTrackBroadcastSpy> spy(new TTrackBroadcastSpy());
    spy->mCustomDeviceName = TString(label);
    TTrackFilterDeviceChain& chain = Track(track).FilterDevices();
    // The device goes behind those already in the chain. The chain holds it from here on, so the
    // raw pointer stays good after `spy` goes, as long as the track keeps the device.
    chain.InsertDevice(spy.Get(), chain.DeviceCount(), false);
    return spy.Get();
  }
  TTestSendDevice* AddSend(int track, int receiver, bool active = true) {
    const TPtr<TTestSendDevice> send(new TTestSendDevice());
    // `receiver` counts send tracks from 0 and is no index into the track list: 1 names S02 even
    // when S02 stands at index 6.
    send->Output(0).Receiver().mValue = static_cast<float>(receiver);
    send->IsActiveParameter()->mValue = active ? 1.0f : 0.0f;
    TTrackFilterDeviceChain& chain = Track(track).FilterDevices();
    chain.InsertDevice(send.Get(), chain.DeviceCount(), false);
    return send.Get();
  }
  std::vector<int> States() const {
    std::vector<int> states;
    for (int i = 0; i < mSong->Tracks().Count(); ++i) {
      states.push_back(Track(i).mState.Value());
    }
    return states;
  }
  std::vector<int> EffectiveStates() const {
    std::vector<int> states;
    for (int i = 0; i < mSong->Tracks().Count(); ++i) {
      states.push_back(Track(i).EffectiveState().Value());
    }
    return states;
  }

  TPtr<TKorvaneSong> mSong;
  std::vector<std::string> mJournal;
};

constexpr int kActive = TSequencerTrackTypes::kTrackStateActive;
constexpr int kOff = TSequencerTrackTypes::kTrackStateOff;
constexpr int kMute = TSequencerTrackTypes::kTrackStateMute;

}  // namespace

// ---- names

TEST_F(SongTrackOperationsTest, NewTracksGetDefaultNamesThatFollowTheirPositions) {
  EXPECT_EQ(Song().SetNumberOfTracks(1, 1), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Track 01", "Mst"}));
  // The second count includes the master: 3 stands for the master and two sends.
  EXPECT_EQ(Song().SetNumberOfTracks(2, 3), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Track 01", "Track 02", "Mst", "S01", "S02"}));
  EXPECT_EQ(Track(3).TrackKind(), TSequencerTrack::kTrackKindSend);
  EXPECT_EQ(SongUtf8(Track(3).FilterDevices().Devices().At(0)->DeviceName()),
            SongUtf8(TSendTrackMixerDevice().DeviceName()));

  Song().SetNumberOfTracks(2, 1);
  // The old Track 01 and Track 02 move up one place and are renamed for it, as their names are
  // still the default ones.
  Song().InsertTrack(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Track 01", "Track 02", "Track 03", "Mst"}));

  Track(0).mName = TString(u"Bass");
  // Track 7a only looks like a default name. It stays as typed, as Bass does, while the untouched
  // Track 03 behind them becomes Track 04.
  Track(1).mName = TString(u"Track 7a");
  Song().InsertTrack(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Track 01", "Bass", "Track 7a", "Track 04", "Mst"}));
  Song().SetNumberOfTracks(0, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Mst"}));
}

TEST_F(SongTrackOperationsTest, ManyNewTracksComeAsOneInsertionOfEachKind) {
  BuildTracks({u"A", u"B"});
  Song().PatternPool().AppendPattern();
  AddSpy(0, u"A");
  AddSpy(2, u"Mst");
  Track(0).mColorBlend = 0.25f;
  const std::string before = SavedText(*mSong, TDocumentNode::kSaveAllMembers);
  Song().ClearUndoHistory();
  mJournal.clear();
  {
    // The scope gathers what happens inside it into one undo step, closed at the end of the block;
    // the undo name and the step count are therefore read after it.
    const TManeuverScope step(mSong.Get());
    EXPECT_EQ(Song().SetNumberOfTracks(5, 4), 4);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Track 03", "Track 04", "Track 05", "Mst", "S01", "S02",
                                               "S03"}));
  // The three tracks before the master moved its references once, by three; the appended sends
  // moved none.
  EXPECT_EQ(mJournal, (std::vector<std::string>{"A inserted 2..5 3", "Mst inserted 2..5 3"}));
  for (int p = 0; p < Song().PatternPool().NumberOfPatterns(); ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    const TPattern& pattern = *Song().PatternPool().PatternAt(p);
    ASSERT_EQ(pattern.TrackCount(), Song().Tracks().Count());
    for (int t = 0; t < pattern.TrackCount(); ++t) {
      const TPatternTrack& slot = *pattern.Track(t);
      EXPECT_EQ(slot.CachedTrackIndex(), t) << "every slot is numbered";
      EXPECT_EQ(slot.GetSequencerTrack(), &Track(t));
      EXPECT_EQ(dynamic_cast<const TPatternSendTrack*>(&slot) != nullptr, t > 5);
      EXPECT_EQ(dynamic_cast<const TPatternMasterTrack*>(&slot) != nullptr, t == 5);
    }
  }
  for (const int t : {2, 3, 4, 6, 7, 8}) {
    EXPECT_EQ(Track(t).TrackIndex(), t);
    EXPECT_FLOAT_EQ(Track(t).mColorBlend.Value(), 0.25f) << "a new track takes the first track's colour blend";
  }
  // One undo step takes all of it back.
  EXPECT_EQ(TrackOpsUtf8(mSong->UndoChain().UndoName()), "Change Number of Tracks");
  ASSERT_EQ(UndoStepCount(*mSong), 1);
  mSong->Undo();
  EXPECT_EQ(SavedText(*mSong, TDocumentNode::kSaveAllMembers), before);
}

// ---- the references that follow the track list

namespace {

// A stored track index of the song, as the test sets and reads it, and what deleting the track
// it names makes of it.
struct TTrackReferenceKind {
  const char* mName;
  std::function<void(TKorvaneSong&, int)> mSet;
  std::function<int(TKorvaneSong&)> mGet;
  // -1 for most kinds. The spectrum display gets -3 instead, a value apart from the -1 and -2 that
  // a display of no track can already hold.
  int mAfterDeletion;
};

TKorvaneInstrument& FirstInstrument(TKorvaneSong& song) { return *song.Instruments().At(0); }

// The slot of pattern 0 holding the marker line; -1 when none does.
int MarkedSlot(TKorvaneSong& song) {
  for (int track = 0; track < song.PatternPool().NumberOfTracks(); ++track) {
    if (song.PatternPool().PatternTrackAt(0, track)->GetLine(5).NoteColumn(0).mNote == 77) {
      return track;
    }
  }
  return -1;
}

const std::vector<TTrackReferenceKind>& TrackReferenceKinds() {
  // Built once and shared. The lambdas take the song as an argument and keep no pointer into it,
  // so the table outlives the songs that Build replaces.
  static const std::vector<TTrackReferenceKind> kinds = {
      {"MIDI input",
       [](TKorvaneSong& song, int v) { FirstInstrument(song).MidiInputProperties().mAssignedTrack = v; },
       [](TKorvaneSong& song) { return FirstInstrument(song).MidiInputProperties().mAssignedTrack.Value(); }, -1},
      {"plug-in routing",
       [](TKorvaneSong& song, int v) {
         FirstInstrument(song).PluginGenerator().OutputRoutings().At(0)->mAssignedTrack = v;
       },
       [](TKorvaneSong& song) {
         return FirstInstrument(song).PluginGenerator().OutputRoutings().At(0)->mAssignedTrack.Value();
       },
       -1},
      {"FX alias",
       [](TKorvaneSong& song, int v) {
         FirstInstrument(song).PluginGenerator().mAliasFxIndices = TInstrumentPluginFxAlias{v, 1};
       },
       [](TKorvaneSong& song) { return FirstInstrument(song).PluginGenerator().mAliasFxIndices.Value().mTrackIndex; },
       -1},
      {"sample chain",
       [](TKorvaneSong& song, int v) {
         FirstInstrument(song).SampleGenerator().DeviceChains().At(0)->mRoutingIndex = v;
       },
       [](TKorvaneSong& song) {
         return FirstInstrument(song).SampleGenerator().DeviceChains().At(0)->mRoutingIndex.Value();
       },
       -1},
      {"record manager", [](TKorvaneSong& song, int v) { song.RecordManager().mLinkedTrackIndex = v; },
       [](TKorvaneSong& song) { return song.RecordManager().mLinkedTrackIndex.Value(); }, -1},
      {"spectrum display", [](TKorvaneSong& song, int v) { song.mSpectrumTrackDisplayA = v; },
       [](TKorvaneSong& song) { return song.mSpectrumTrackDisplayA.Value(); }, -3},
      {"muted tracks",
       [](TKorvaneSong& song, int v) {
         TObservableList<TObservableBaseType<int>>& muted = song.PatternSequence().EntryAt(0)->mMutedTracks;
         // The list is cleared first so that it holds v alone, which lets the getter take the
         // front entry. An emptied list reads as -1, the value expected after the deletion.
         muted.Clear();
         muted.Append(v);
       },
       [](TKorvaneSong& song) {
         const std::vector<int> muted = song.PatternSequence().MutedTracksAt(0);
         return muted.empty() ? -1 : muted.front();
       },
       -1},
      {"pattern slot",
       [](TKorvaneSong& song, int v) {
         TPatternLine line;
         TPatternLineNoteColumn note;
         note.mNote = 77;
         line.SetNoteColumn(0, note, false);
         song.PatternPool().PatternTrackAt(0, v)->SetLine(5, line, false);
       },
       &MarkedSlot, -1},
  };
  return kinds;
}

// What an operation on the song's four tracks A to D and the master does to a reference.
struct TTrackReferenceCase {
  int mBefore;
  std::function<void(TKorvaneSong&)> mOperation;
  const char* mOperationName;
  int mAfter;  // -100: the reference kind's value after the deletion of its track
};
// A marker that no kind holds: track indexes are 0 or more, and the values in mAfterDeletion are
// -1 and -3. RunCases puts the kind's own value in its place.
constexpr int kDeletedReference = -100;

// Runs one table of operations against every kind in TrackReferenceKinds. RunCases sets a
// reference through mSet, applies the operation and compares what mGet returns, so a new kind
// needs a row in that table and no new test. Build must give the song the objects that the setters
// take at index 0.
class SongTrackReferencesTest : public SongTrackOperationsTest {
protected:
  void SetUp() override {
    SongTrackOperationsTest::SetUp();
    Build();
  }
  // Tracks A to D and the master, a pattern, a sequence entry, an instrument with a plug-in
  // routing and a sample chain.
  void Build() {
    mSong = nullptr;
    mSong = NewSong();
    BuildTracks({u"A", u"B", u"C", u"D"});
    Song().PatternPool().AppendPattern();
    // The muted-tracks kind needs sequence entry 0 and the pattern-slot kind needs pattern 0, so
    // both have to be there before a setter runs.
    Song().PatternSequence().SetSongLength(1);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->PluginGenerator().OutputRoutings().AppendNode(new TInstrumentPluginRouting());
    instrument->SampleGenerator().DeviceChains().AppendNode(new TSampleFilterDeviceChain());
    Song().Instruments().AppendNode(instrument.Get());
  }

  void RunCases(const std::vector<TTrackReferenceCase>& cases) {
    for (const TTrackReferenceKind& kind : TrackReferenceKinds()) {
      for (const TTrackReferenceCase& referenceCase : cases) {
        SCOPED_TRACE(std::string(kind.mName) + ": " + std::to_string(referenceCase.mBefore) + " " +
                     referenceCase.mOperationName);
        // Each pair of kind and case gets a new song, since the operation before has moved tracks:
        // the insertion table with its 6 cases makes 8 * 6 = 48 songs.
        Build();
        kind.mSet(Song(), referenceCase.mBefore);
        ASSERT_EQ(kind.mGet(Song()), referenceCase.mBefore);
        referenceCase.mOperation(Song());
        EXPECT_EQ(kind.mGet(Song()),
                  referenceCase.mAfter == kDeletedReference ? kind.mAfterDeletion : referenceCase.mAfter);
      }
    }
  }
};

}  // namespace

TEST_F(SongTrackReferencesTest, InsertingATrackMovesTheReferencesFromItsIndexOn) {
  // Index 4 is the master. A track inserted at 4 takes its place and moves it to 5, while D at 3
  // stays; a send appended at 5 lies behind all references and moves none. A reference equal to
  // the insertion index moves as well: 1 becomes 2.
  const auto insertAt = [](int index) { return [index](TKorvaneSong& song) { song.InsertTrack(index); }; };
  RunCases({
      {2, insertAt(1), "insert at 1", 3},
      {1, insertAt(1), "insert at 1", 2},
      {0, insertAt(1), "insert at 1", 0},
      {3, insertAt(4), "insert before the master", 3},
      {4, insertAt(4), "insert before the master", 5},
      {4, [](TKorvaneSong& song) { song.InsertSendTrack(5); }, "append a send", 4},
  });
}

TEST_F(SongTrackReferencesTest, DeletingATrackClearsItsReferencesAndMovesTheLaterOnes) {
  // For the deleted track itself kDeletedReference stands for -1 or, with the spectrum display,
  // -3. Later references drop by one, so the master's 4 becomes 3, and earlier ones stay.
  const auto deleteAt = [](int index) { return [index](TKorvaneSong& song) { song.DeleteTrack(index); }; };
  RunCases({
      {2, deleteAt(2), "delete 2", kDeletedReference},
      {3, deleteAt(2), "delete 2", 2},
      {4, deleteAt(2), "delete 2", 3},
      {1, deleteAt(2), "delete 2", 1},
      {2, deleteAt(0), "delete 0", 1},
  });
}

TEST_F(SongTrackReferencesTest, SwappingTracksExchangesTheirReferences) {
  const auto swap = [](TKorvaneSong& song) { song.SwapTracks(2, 0); };
  RunCases({
      {2, swap, "swap 2 and 0", 0},
      {0, swap, "swap 2 and 0", 2},
      {1, swap, "swap 2 and 0", 1},
  });
}

TEST_F(SongTrackReferencesTest, ADeletedRoutingIsAssignedAutomaticallyAgain) {
  TInstrumentPluginRouting& routing = *FirstInstrument(Song()).PluginGenerator().OutputRoutings().At(0);
  routing.mAssignedTrack = 1;
  routing.mAutoAssign = false;
  // Deleting track 2, behind the routed track 1, leaves the routing alone. Deleting track 1 itself
  // clears the index and switches automatic assignment back on.
  Song().DeleteTrack(2);
  EXPECT_FALSE(routing.mAutoAssign.Value()) << "another track's deletion";
  Song().DeleteTrack(1);
  EXPECT_EQ(routing.mAssignedTrack.Value(), -1);
  EXPECT_TRUE(routing.mAutoAssign.Value());
}

TEST_F(SongTrackReferencesTest, SpectrumDisplaysOfNoTrackNeverChange) {
  Song().mSpectrumTrackDisplayA = -1;
  Song().mSpectrumTrackDisplayB = -2;
  // Inserting and deleting at 0 shifts all real track indexes, so a negative value taken for an
  // index would show here.
  Song().InsertTrack(0);
  Song().DeleteTrack(0);
  Song().SwapTracks(0, 1);
  EXPECT_EQ(Song().mSpectrumTrackDisplayA.Value(), -1);
  EXPECT_EQ(Song().mSpectrumTrackDisplayB.Value(), -2);
}

TEST_F(SongTrackReferencesTest, EveryDeviceOfEveryTrackHearsOfTheChange) {
  AddSpy(0, u"A");
  AddSpy(4, u"Mst");
  mJournal.clear();
  Song().InsertTrack(1);
  EXPECT_EQ(mJournal, (std::vector<std::string>{"A inserted 1..5 1", "Mst inserted 1..5 1"}));
  mJournal.clear();
  Song().InsertSendTrack(6);
  EXPECT_TRUE(mJournal.empty()) << "an appended track moves nothing";
  mJournal.clear();
  // The 7 in the range is the number of tracks before the deletion. Both spies get the removal
  // before either gets the shift: a reference to 2 has to be cleared before the one to 3 turns
  // into 2, or the two could not be told apart.
  Song().DeleteTrack(2);
  EXPECT_EQ(mJournal, (std::vector<std::string>{"A removed 2", "Mst removed 2", "A inserted 3..7 -1",
                                                "Mst inserted 3..7 -1"}))
      << "the range counts the tracks before the deletion";
  mJournal.clear();
  Song().SwapTracks(1, 0);
  EXPECT_EQ(mJournal, (std::vector<std::string>{"A swapped 1,0", "Mst swapped 1,0"}));
  mJournal.clear();
  // No track follows the last one, so the removal comes without a shift.
  Song().DeleteTrack(Song().Tracks().Count() - 1);
  EXPECT_EQ(mJournal, (std::vector<std::string>{"A removed 5", "Mst removed 5"})) << "the last track";
}

TEST_F(SongTrackOperationsTest, TheSelectionStaysOrMovesToTheNeighbour) {
  BuildTracks({u"A", u"B", u"C"});
  Song().SetSelectedTrackIndex(1);
  // The selection keeps its index and not its track: B was at 1, and after the insertion A stands
  // there.
  Song().InsertTrack(0);
  EXPECT_EQ(Song().mSelectedTrackIndex.Value(), 1);
  EXPECT_EQ(Song().SelectedTrack(), &Track(1));
  EXPECT_EQ(TrackOpsUtf8(Song().SelectedTrack()->mName.Value()), "A");
  Song().DeleteTrack(0);
  Song().SetSelectedTrackIndex(1);
  // Here the selected track itself goes, and the selection falls to the track before it.
  Song().DeleteTrack(1);
  EXPECT_EQ(Song().mSelectedTrackIndex.Value(), 0);
  EXPECT_EQ(TrackOpsUtf8(Song().SelectedTrack()->mName.Value()), "A");
}

// ---- groups and moves

TEST_F(SongTrackOperationsTest, GroupingTwoTracksMakesAGroupAfterTheTarget) {
  BuildTracks({u"A", u"B"});
  Song().ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    Song().AddTrackToGroup(&Track(0), &Track(1));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Group 03", "Mst"}));
  EXPECT_EQ(Track(2).TrackKind(), TSequencerTrack::kTrackKindGroup);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Track(i).mGroupNestingLevel.Value(), 1);
    EXPECT_EQ(Track(i).mTrackRouting.Value(), -1);
    EXPECT_EQ(Track(i).GetParentGroup(), &Track(2));
  }
  EXPECT_EQ(TrackOpsUtf8(mSong->UndoChain().UndoName()), "Add Track to Group");
  EXPECT_EQ(UndoStepCount(*mSong), 1);
  // Adding a track to its own group changes nothing.
  Song().AddTrackToGroup(&Track(0), &Track(2));
  EXPECT_EQ(UndoStepCount(*mSong), 1);
}

TEST_F(SongTrackOperationsTest, DeletingAGroupLiftsItsMembersAndShowsThem) {
  BuildTracks({u"A", u"B", u"C"});
  Song().AddTrackToGroup(&Track(0), &Track(1));  // A, B, Group 03, C
  Song().AddTrackToGroup(&Track(2), &Track(3));  // A, B, Group, C, Group 05: the first group nests
  ASSERT_EQ(Track(4).TrackKind(), TSequencerTrack::kTrackKindGroup);
  ASSERT_EQ(Track(0).mGroupNestingLevel.Value(), 2);
  // B is hidden so that the deletion of its group has something to show again.
  Track(1).mVisible = false;
  // Only the inner group goes. A and B drop from level 2 to 1 and get the outer group as parent,
  // which itself moves from index 4 to 3 and is renamed Group 04.
  Song().DeleteTrack(2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "Group 04", "Mst"}));
  EXPECT_EQ(Track(0).mGroupNestingLevel.Value(), 1);
  EXPECT_EQ(Track(1).mGroupNestingLevel.Value(), 1);
  EXPECT_EQ(Track(0).GetParentGroup(), &Track(3));
  EXPECT_TRUE(Track(1).mVisible.Value());
  Song().DeleteTrack(3);
  EXPECT_EQ(Track(0).mGroupNestingLevel.Value(), 0);
  EXPECT_EQ(Track(0).GetParentGroup(), nullptr);
}

TEST_F(SongTrackOperationsTest, MovingTracksAndGroups) {
  BuildTracks({u"A", u"B", u"C"});
  Song().ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    EXPECT_EQ(Song().MoveTrack(2, 0, 2), -2);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "A", "B", "Mst"}));
  EXPECT_EQ(UndoStepCount(*mSong), 1);
  EXPECT_EQ(TrackOpsUtf8(mSong->UndoChain().UndoName()), "Move Track");
  {
    const TManeuverScope step(mSong.Get());
    // The call changes nothing and returns 0, and a scope in which nothing changed leaves no undo
    // step.
    EXPECT_EQ(Song().MoveTrack(0, 1, 2), 0);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "A", "B", "Mst"}));
  EXPECT_EQ(UndoStepCount(*mSong), 1) << "nothing moved, no step";

  // A group in a group: the outer group moves with all members, which keep their levels.
  Song().AddTrackToGroup(&Track(1), &Track(2));  // C, A, B, Group 04
  // The new group is empty and goes in at 4, just before the master. The next call then nests
  // Group 04 in it, which raises the levels of A and B to 2.
  Song().InsertGroupTrack(4, false);             // C, A, B, Group 04, Group 05
  Song().SetTrackGroup(&Track(3), &Track(4), true);
  ASSERT_EQ(Names(), (std::vector<std::string>{"C", "A", "B", "Group 04", "Group 05", "Mst"}));
  const std::vector<int> levels{Track(1).mGroupNestingLevel.Value(), Track(2).mGroupNestingLevel.Value(),
                                Track(3).mGroupNestingLevel.Value(), Track(4).mGroupNestingLevel.Value()};
  ASSERT_EQ(levels, (std::vector<int>{2, 2, 1, 0}));
  // A group is named by its own index, the last of its block, and its members come along. The
  // result -4 is target 0 less source 4, though the group itself ends at 3, behind its three
  // members.
  EXPECT_EQ(Song().MoveTrack(4, 0, 2), -4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Group 03", "Group 04", "C", "Mst"}));
  EXPECT_EQ(Track(0).mGroupNestingLevel.Value(), 2);
  EXPECT_EQ(Track(2).mGroupNestingLevel.Value(), 1);
  EXPECT_EQ(Track(3).mGroupNestingLevel.Value(), 0);
  EXPECT_EQ(Track(0).GetParentGroup(), &Track(2));
  EXPECT_EQ(Track(2).GetParentGroup(), &Track(3));
  EXPECT_EQ(Track(4).GetParentGroup(), nullptr);
  // A group moved into itself does nothing, without a step.
  const int steps = UndoStepCount(*mSong);
  {
    const TManeuverScope step(mSong.Get());
    // Index 2 is the inner group, a member of the group at 3 that is to move, so the call gives 0
    // and leaves the order alone.
    EXPECT_EQ(Song().MoveTrack(3, 2, 2), 0);
  }
  EXPECT_EQ(UndoStepCount(*mSong), steps);
}

// ---- solo and mute

TEST_F(SongTrackOperationsTest, SoloWithoutRealSoloMutesWhatTheTrackDoesNotReach) {
  Prefs().mDefaultTrackMuteMode.SetEnumValue(TSequencerTrackTypes::kTrackStateMute);
  BuildTracks({u"A", u"B", u"C"});
  Song().SetNumberOfTracks(3, 3);                // A, B, C, Mst, S01, S02
  Song().AddTrackToGroup(&Track(0), &Track(1));  // A, B, Group 03, C, Mst, S01, S02
  // By now the sends stand at 5 and 6. With one active send and one inactive one the test can tell
  // S02, which A reaches, from S01, which it does not.
  AddSend(0, 1);                                 // A feeds S02
  AddSend(0, 0, false);                          // an inactive send feeds nothing
  Song().ToggleSoloTrack(0);
  // What A feeds stays on: its group, the master and S02. B, C and S01 are muted, and
  // mLastSoloedOutMode keeps the state they were given.
  EXPECT_EQ(States(), (std::vector<int>{kActive, kMute, kActive, kMute, kActive, kMute, kActive}));
  EXPECT_TRUE(Track(0).mSoloed.Value());
  EXPECT_EQ(Song().mLastSoloedOutMode.Value(), kMute);
  Song().ToggleSoloTrack(0);
  EXPECT_EQ(States(), std::vector<int>(7, kActive));
  EXPECT_FALSE(Song().HasSoloedTrack());
  EXPECT_EQ(Song().mLastSoloedOutMode.Value(), kActive);

  // The mute state follows the preference.
  Prefs().mDefaultTrackMuteMode.SetEnumValue(TSequencerTrackTypes::kTrackStateOff);
  // C stands at 3 and reaches the master alone, so even the group goes silent, this time with kOff
  // in place of kMute.
  Song().SetTrackSoloed(3, true);
  EXPECT_EQ(States(), (std::vector<int>{kOff, kOff, kOff, kActive, kActive, kOff, kOff}));
  Song().UnsoloAllTracks();
  EXPECT_EQ(States(), std::vector<int>(7, kActive));
}

TEST_F(SongTrackOperationsTest, RealSoloKeepsSeveralTracksSoloed) {
  Prefs().mRealSoloEnabled = true;
  Prefs().mDefaultTrackMuteMode.SetEnumValue(TSequencerTrackTypes::kTrackStateMute);
  BuildTracks({u"A", u"B", u"C"});
  Song().ToggleSoloTrack(0);
  // The second solo adds to the first. The stored states stay active, and only EffectiveState
  // follows the solos: with A and B soloed, C reads as muted.
  Song().ToggleSoloTrack(1);
  EXPECT_TRUE(Track(0).mSoloed.Value());
  EXPECT_TRUE(Track(1).mSoloed.Value());
  EXPECT_EQ(EffectiveStates(), (std::vector<int>{kActive, kActive, kMute, kActive}));
  EXPECT_EQ(States(), std::vector<int>(4, kActive)) << "real solo leaves the saved states";
  // A goes silent as soon as its solo ends, because B is still soloed; once the last solo is gone
  // all tracks are active again.
  Song().ToggleSoloTrack(0);
  EXPECT_FALSE(Track(0).mSoloed.Value());
  EXPECT_TRUE(Track(1).mSoloed.Value());
  EXPECT_EQ(EffectiveStates(), (std::vector<int>{kMute, kActive, kMute, kActive}));
  Song().ToggleSoloTrack(1);
  EXPECT_EQ(EffectiveStates(), std::vector<int>(4, kActive));
  // On the master: solo all, then unsolo all.
  Song().ToggleSoloTrack(3);
  EXPECT_TRUE(Track(0).mSoloed.Value() && Track(1).mSoloed.Value() && Track(2).mSoloed.Value());
  Song().ToggleSoloTrack(3);
  EXPECT_FALSE(Song().HasSoloedTrack());
}

TEST_F(SongTrackOperationsTest, MuteTogglesAndTheMastersMuteAll) {
  Prefs().mDefaultTrackMuteMode.SetEnumValue(TSequencerTrackTypes::kTrackStateMute);
  BuildTracks({u"A", u"B"});
  Song().SetNumberOfTracks(2, 2);  // A, B, Mst, S01
  AddSend(0, 0);
  Song().ToggleMuteTrack(4);  // beyond the list
  Song().ToggleMuteTrack(3);  // the send
  Song().ToggleMuteTrack(0);
  EXPECT_EQ(States(), (std::vector<int>{kMute, kActive, kActive, kMute}));
  Song().ToggleMuteTrack(0);
  EXPECT_EQ(States(), (std::vector<int>{kActive, kActive, kActive, kActive})) << "the send it feeds comes back";
  // The master's toggle mutes all tracks but itself, or unmutes all when any was silenced.
  Song().ToggleMuteTrack(2);
  EXPECT_EQ(States(), (std::vector<int>{kMute, kMute, kActive, kMute}));
  Song().ToggleMuteTrack(2);
  EXPECT_EQ(States(), std::vector<int>(4, kActive));
  // One muted track is enough to turn the master's next toggle into an unmute of all.
  Song().ToggleMuteTrack(1);
  Song().ToggleMuteTrack(2);
  EXPECT_EQ(States(), std::vector<int>(4, kActive));
  // Without real solo the master's solo toggle mutes all.
  Song().ToggleSoloTrack(2);
  EXPECT_EQ(States(), (std::vector<int>{kMute, kMute, kActive, kMute}));
}

// ---- output routings

TEST_F(SongTrackOperationsTest, RoutingsFollowTheAudioDeviceAndStayWithoutOne) {
  TFakeAudioAndMidiDevices devices;
  // The song follows the device layer that exists when it is made.
  mSong = nullptr;
  mSong = NewSong();
  BuildTracks({u"A", u"B"});
  Track(0).mTrackRouting = 3;
  Track(2).mTrackRouting = 2;
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  instrument->SampleGenerator().DeviceChains().AppendNode(new TSampleFilterDeviceChain());
  instrument->SampleGenerator().DeviceChains().At(0)->mRoutingIndex = 4;
  Song().Instruments().AppendNode(instrument.Get());
  TSampleFilterDeviceChain& chain = *instrument->SampleGenerator().DeviceChains().At(0);

  // No engine, no running device: nothing is known about the outputs.
  devices.mAudioDeviceOpen = true;
  devices.mOutputPairNames = {TString(u"Out 1/2")};
  devices.AudioDeviceChangedObservable().Notify(TObservable::kDidChange);
  Song().ClampTrackOutputRoutings();
  EXPECT_EQ(Track(0).mTrackRouting.Value(), 3);
  EXPECT_EQ(Track(2).mTrackRouting.Value(), 2);
  EXPECT_EQ(chain.mRoutingIndex.Value(), 4);

  devices.mAudioDeviceRunning = true;
  devices.AudioDeviceChangedObservable().Notify(TObservable::kDidChange);
  // One pair gives three results: a sequencer track goes down to 1, the master to 0, and the
  // sample chain, with its 4 out of range, back to -1. The notification alone did this, without a
  // call to ClampTrackOutputRoutings.
  EXPECT_EQ(Track(0).mTrackRouting.Value(), 1);
  EXPECT_EQ(Track(1).mTrackRouting.Value(), 0);
  EXPECT_EQ(Track(2).mTrackRouting.Value(), 0) << "the master on the one pair";
  EXPECT_EQ(chain.mRoutingIndex.Value(), -1);

  // The engine's pairs come first; none changes nothing.
  TFakePlayerEngine engine;
  engine.mOutputPairCount = 0;
  Track(0).mTrackRouting = 5;
  Song().ClampTrackOutputRoutings();
  EXPECT_EQ(Track(0).mTrackRouting.Value(), 5);
  engine.mOutputPairCount = 2;
  Song().ClampTrackOutputRoutings();
  EXPECT_EQ(Track(0).mTrackRouting.Value(), 2);
}

// ---- undo and the engine's view

TEST_F(SongTrackOperationsTest, UndoingADeletionRestoresTheSong) {
  BuildTracks({u"A", u"B", u"C"});
  Song().PatternPool().AppendPattern();
  Song().PatternSequence().SetSongLength(1);
  // The muted entry and the record link name C, at 2 for now. The group made below goes in at 2
  // and moves them to 3 before the text is saved, so both deletions and both undo steps have
  // references to move.
  Song().PatternSequence().EntryAt(0)->mMutedTracks.Append(2);
  AddSpy(1, u"B");
  Song().mSpectrumTrackDisplayA = 1;
  Song().RecordManager().mLinkedTrackIndex = 2;
  Song().AddTrackToGroup(&Track(0), &Track(1));
  const std::string before = SavedText(*mSong, TDocumentNode::kSaveAllMembers);
  Song().ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    Song().DeleteTrack(2);  // the group
  }
  {
    const TManeuverScope step(mSong.Get());
    Song().DeleteTrack(0);
  }
  EXPECT_EQ(TrackOpsUtf8(mSong->UndoChain().UndoName()), "Delete Track");
  ASSERT_EQ(UndoStepCount(*mSong), 2);
  // Shows that the deletions did change the saved text; without it the comparison after the undo
  // could hold for no reason.
  EXPECT_NE(SavedText(*mSong, TDocumentNode::kSaveAllMembers), before);
  mSong->Undo();
  mSong->Undo();
  EXPECT_EQ(SavedText(*mSong, TDocumentNode::kSaveAllMembers), before);
  EXPECT_EQ(Track(0).GetParentGroup(), &Track(2));
}

namespace {

// Counts the track-list notifications that reach the Audio role.
class TAudioTrackListCounter : public TObserver {
public:
  // As an observer of the Audio role it gets its callback when that role is pumped, not inside the
  // song's call.
  TAudioTrackListCounter() : TObserver(kThreadRoleAudio) {}
  void OnTrackList(TObservable*, int code) {
    if (code == TObservable::kDidChange) {
      ++mReceived;
    }
  }
  int mReceived = 0;
};

// A GUI observer that, in the middle of the operation, lets the Audio role run what reached it.
class TMidOperationPump : public TObserver {
public:
  TMidOperationPump(const TAudioTrackListCounter& counter, std::function<void()> pumpAudio)
      : TObserver(kThreadRoleGui), mCounter(counter), mPumpAudio(std::move(pumpAudio)) {}
  // Runs on the GUI role, inside the song's operation. It pumps the Audio role right there and
  // notes how much had arrived: a 0 means that the operation's notifications were still held back.
  void OnSlotAdded(TObservable*, int code) {
    if (code == TObservable::kDidChange) {
      mPumpAudio();
      mReceivedMidway.push_back(mCounter.mReceived);
    }
  }
  // Kept by reference, so the counter has to live longer than the pump; the test gets this by
  // declaring the counter first.
  const TAudioTrackListCounter& mCounter;
  std::function<void()> mPumpAudio;
  std::vector<int> mReceivedMidway;
};

}  // namespace

TEST_F(SongTrackOperationsTest, TheAudioSideGetsAnOperationOnlyWhenItHasEnded) {
  BuildTracks({u"A", u"B"});
  Song().PatternPool().AppendPattern();
  // Clears out what building the song posted, so that the Audio role later receives the operation
  // under test alone.
  PumpUntilIdle();
  const TPtr<TAudioTrackListCounter> counter(new TAudioTrackListCounter());
  const TPtr<TMidOperationPump> pump(new TMidOperationPump(*counter, [] { PumpRole(kThreadRoleAudio); }));
  Song().Tracks().AddedObservable().AddNotifier(counter.Get(), &TAudioTrackListCounter::OnTrackList);
  Song().Tracks().SwappedObservable().AddNotifier(counter.Get(), &TAudioTrackListCounter::OnTrackList);
  // The pump listens to the pattern slots and not to the track list, since a slot is added while
  // the group insertion is still under way.
  Song().PatternPool().PatternTrackAddedObservable().AddNotifier(pump.Get(), &TMidOperationPump::OnSlotAdded);
  // The group insertion adds a track, its slot, and moves nothing; the move swaps twice.
  Song().AddTrackToGroup(&Track(0), &Track(1));
  EXPECT_EQ(pump->mReceivedMidway, std::vector<int>{0}) << "held while the operation runs";
  PumpUntilIdle();
  EXPECT_EQ(counter->mReceived, 1);
  counter->mReceived = 0;
  Song().MoveTrack(3, 0, 2);
  // MoveTrack has returned, but the Audio role has not been pumped since, so nothing has arrived
  // yet.
  EXPECT_EQ(counter->mReceived, 0);
  PumpUntilIdle();
  EXPECT_EQ(counter->mReceived, 3) << "three swaps";
  // The counter and the pump are locals, while the song lives until TearDown, so they are taken
  // off its observables before they go.
  Song().Tracks().AddedObservable().RemoveNotifier(counter.Get(), &TAudioTrackListCounter::OnTrackList);
  Song().Tracks().SwappedObservable().RemoveNotifier(counter.Get(), &TAudioTrackListCounter::OnTrackList);
  Song().PatternPool().PatternTrackAddedObservable().RemoveNotifier(pump.Get(), &TMidOperationPump::OnSlotAdded);
}
