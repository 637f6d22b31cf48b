// The song's instrument operations: counts, insertion, deletion and replacement with the
// references they keep, free instrument and sample slots, the MIDI input routing table,
// trigger tracks, program changes and the report of missing plug-ins.

#include "document/DocumentRoot.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/MidiMapping.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/MidiInputRoutingTable.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrack.h"
#include "model/song/MidiMapper.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string InstrumentOpsUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A device layer with a running audio device of some output pairs and one MIDI output,
// recording what is sent to it.
class TInstrumentOpsDevices : public TAudioAndMidiDevicesHook {
public:
  // The object registers itself as the device layer for as long as it lives. A test that declares
  // one as a local variable has the layer until its closing brace.
  TInstrumentOpsDevices() { Register(this); }
  ~TInstrumentOpsDevices() override { Unregister(this); }
  // Open and running share one flag, so this layer has no state in which the device is open but
  // stopped.
  bool IsAudioDeviceOpen() const override { return mRunning; }
  bool IsAudioDeviceRunning() const override { return mRunning; }
  std::vector<TString> OutputPairNames() const override {
    // Only the number of names matters, so they are all alike; four pairs are the default.
    return std::vector<TString>(mPairs, TString(u"Out"));
  }
  // "Synth" is the one output that exists. Its index 7 comes back as the prefix of the recorded
  // messages, and any other name gives -1.
  int MidiOutputDeviceIndex(const TString& name) const override { return name == TString(u"Synth") ? 7 : -1; }
  void SendMidiMessage(int deviceIndex, const uint8_t* bytes, int count, const void* sender, int timingKind,
                       float delayMilliseconds, bool rendering) override {
    // The record holds the device index and the bytes in decimal, such as "7: 178 0 2". Sender,
    // timing, delay and rendering are left out of it.
    std::string message = std::to_string(deviceIndex) + ":";
    for (int i = 0; i < count; ++i) {
      message += " " + std::to_string(bytes[i]);
    }
    mSent.push_back(message);
  }
  bool mRunning = true;
  int mPairs = 4;
  std::vector<std::string> mSent;
};

// Counts the value's change notifications.
class TAliasChangeCounter : public TObserver {
public:
  TAliasChangeCounter() : TObserver(kThreadRoleGui) {}
  void OnChange(TObservable*, int code) {
    // The notices before and after a change both count, so one real assignment adds 2 and an
    // assignment that changes nothing adds 0.
    if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
      ++mCount;
    }
  }
  int mCount = 0;
};

class SongInstrumentOperationsTest : public InstrumentSongTest {
protected:
  // Needs a sample at index 0. The buffer is what makes an instrument count as used, and a sample
  // as taken, in the tests below.
  static void GiveSampleData(TKorvaneInstrument& instrument) {
    instrument.SampleGenerator().Samples().At(0)->CreateSampleBuffer(16, 1, 16, 44100);
  }
  // The local reference ends with the function; the returned pointer stays valid because the
  // instrument's plug-in slot holds the device by then.
  static TAudioPluginDevice* GivePlugin(TKorvaneInstrument& instrument, const char16_t* name) {
    const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
    device->mPluginDisplayName = TString(name);
    instrument.PluginGenerator().PluginDevice().SetNode(device.Get());
    return device.Get();
  }
  // One alias per instrument in list order, with -1 for none. A single comparison thus checks the
  // number of instruments too.
  std::vector<int> Aliases() const {
    std::vector<int> aliases;
    for (int i = 0; i < mSong->Instruments().Count(); ++i) {
      aliases.push_back(Plugin(i).mAliasInstrumentIndex.Value());
    }
    return aliases;
  }
};

// A text is taken only if it has exactly two fields that each begin with a number; anything after
// the digits is ignored, so "3ab,4cd" reads as 3 and 4. Otherwise both numbers stay at {1, 2}. A
// third field, even an empty one as in "3,4,", rejects the text.
TEST_F(SongInstrumentOperationsTest, AnEffectAliasReadsTwoNumbersOrStaysAsItWas) {
  struct TCase {
    const char* text;
    int track;
    int device;
    int notifications;
  };
  const std::vector<TCase> cases{
      {"3,4", 3, 4, 2},    {"3,4,", 1, 2, 0},    {"34", 1, 2, 0},  {"3,x", 1, 2, 0},    {"3,", 1, 2, 0},
      {" 3, 4 ", 3, 4, 2}, {"3ab,4cd", 3, 4, 2}, {"1,2", 1, 2, 0}, {"-1,+5", -1, 5, 2},
  };
  for (const TCase& test : cases) {
    // Each case starts from {1, 2}, which is why "1,2" parses but brings no notification: the
    // value doesn't change.
    TObservableBaseType<TInstrumentPluginFxAlias> alias(TInstrumentPluginFxAlias{1, 2});
    TAliasChangeCounter counter;
    alias.AddNotifier(&counter, &TAliasChangeCounter::OnChange);
    alias.FromString(TString(test.text));
    EXPECT_EQ(alias.Value().mTrackIndex, test.track) << test.text;
    EXPECT_EQ(alias.Value().mDeviceIndex, test.device) << test.text;
    EXPECT_EQ(counter.mCount, test.notifications) << test.text;
    // The counter was declared after the alias and so is destroyed before it. Removing it first
    // keeps the alias from holding an observer that is gone.
    alias.RemoveNotifier(&counter, &TAliasChangeCounter::OnChange);
  }
  EXPECT_EQ(InstrumentOpsUtf8(TObservableBaseType<TInstrumentPluginFxAlias>().ToString()), "-1,-1");
}

TEST_F(SongInstrumentOperationsTest, CountsAndInsertionsKeepTheReferencesTheySay) {
  Song().SetNumberOfInstruments(1);
  EXPECT_EQ(Song().Instruments().Count(), 1);
  EXPECT_EQ(InstrumentOpsUtf8(mSong->UndoChain().UndoName()), "Change Number of Instruments");
  Song().SetNumberOfInstruments(2);
  // Instrument 0 now refers to instrument 1, which the next line cuts off. The alias keeps its 1
  // all the same, as setting the count doesn't adjust references the way a deletion does.
  Plugin(0).mAliasInstrumentIndex = 1;
  Song().SetNumberOfInstruments(1);
  EXPECT_EQ(Aliases(), std::vector<int>{1}) << "counts touch no reference";

  Song().SetNumberOfInstruments(2);
  Plugin(0).mAliasInstrumentIndex = 1;
  // Instrument 1 refers to instrument 0 here, while instrument 0 refers to 1. After an insertion
  // at 0 both the owners and the indices they store must have moved up by one.
  Plugin(1).mMidiOutputRoutingIndex = 0;
  Song().SetSelectedInstrumentIndex(1);
  Song().InsertInstrument(0);
  // The old instrument 0 is now at 1 and its alias went from 1 to 2. The new one in front has no
  // alias.
  EXPECT_EQ(Aliases(), (std::vector<int>{-1, 2, -1}));
  EXPECT_EQ(Plugin(2).mMidiOutputRoutingIndex.Value(), 1);
  EXPECT_EQ(Song().mSelectedInstrumentIndex.Value(), 1) << "the selection is not shifted";
  // The index equals the count, so this inserts behind the last instrument, and no stored index is
  // as high as that.
  Song().InsertInstrument(Song().Instruments().Count());
  EXPECT_EQ(Aliases(), (std::vector<int>{-1, 2, -1, -1})) << "an append shifts nothing";
}

TEST_F(SongInstrumentOperationsTest, DeletingAnInstrumentReleasesAndMovesItsReferences) {
  BuildInstruments(3);
  Song().SetSelectedInstrumentIndex(2);
  // The references cover both outcomes of deleting instrument 1: those to 2 have to follow it down
  // to 1, and those to 1 have to become -1. Aliases and MIDI output routings get one of each.
  Plugin(0).mAliasInstrumentIndex = 2;
  Plugin(2).mAliasInstrumentIndex = 1;
  Plugin(0).mMidiOutputRoutingIndex = 1;
  Plugin(2).mMidiOutputRoutingIndex = 2;
  mSong->ClearUndoHistory();
  {
    // The deletion and the changes to the references form one undo step, so the one Undo below
    // restores the instrument and the aliases together.
    const TManeuverScope step(mSong.Get());
    Song().DeleteInstrument(1);
  }
  EXPECT_EQ(Song().mSelectedInstrumentIndex.Value(), 1);
  EXPECT_EQ(Aliases(), (std::vector<int>{1, -1})) << "2 moved down, the alias to 1 released";
  EXPECT_EQ(Plugin(0).mMidiOutputRoutingIndex.Value(), -1);
  // The old instrument 2 was routed to its own index. It is now instrument 1, and its routing says
  // 1, so it still refers to itself.
  EXPECT_EQ(Plugin(1).mMidiOutputRoutingIndex.Value(), 1);
  EXPECT_EQ(InstrumentOpsUtf8(mSong->UndoChain().UndoName()), "Delete Instrument") << "the release keeps it";
  mSong->Undo();
  EXPECT_EQ(Song().Instruments().Count(), 3);
  EXPECT_EQ(Aliases(), (std::vector<int>{2, -1, 1}));
}

TEST_F(SongInstrumentOperationsTest, UnusedInstrumentsAfterTheLastUsedOneGo) {
  BuildInstruments(4);
  // BuildInstruments gives the instruments names, and a name alone makes an instrument count as
  // used, so they are emptied first.
  for (int i = 0; i < 4; ++i) {
    Instrument(i).mName = TString();
  }
  GiveSampleData(Instrument(1));
  Song().DeleteUnusedInstruments();
  // Only the unused ones behind instrument 1 are removed. Instrument 0 is just as empty but stays,
  // since taking it out would shift the index of the used one.
  EXPECT_EQ(Song().Instruments().Count(), 2);

  Song().SetNumberOfInstruments(4);
  // Takes away what made instrument 1 count as used, so in this round only names and output
  // devices decide.
  Instrument(1).SampleGenerator().Samples().RemoveAt(0);
  Instrument(0).mName = TString(u"Midi Out");
  Instrument(2).mName = TString(u"Midi Lead");
  Instrument(2).MidiGenerator().mDeviceName = TString(u"Synth");
  Song().DeleteUnusedInstruments();
  ASSERT_EQ(Song().Instruments().Count(), 3) << "instrument 2 has an output device";
  // "Midi Out" on an instrument without an output device doesn't count as use, and the call
  // empties the name. Instrument 2 keeps its name because it has a device.
  EXPECT_EQ(InstrumentOpsUtf8(Instrument(0).mName.Value()), "");
  EXPECT_EQ(InstrumentOpsUtf8(Instrument(2).mName.Value()), "Midi Lead");
  Instrument(2).MidiGenerator().mDeviceName = TString();
  Instrument(2).mName = TString();
  Song().DeleteUnusedInstruments();
  EXPECT_EQ(Song().Instruments().Count(), 1) << "one instrument stays";
}

TEST_F(SongInstrumentOperationsTest, AReplacingInstrumentDropsWhatTheSongCannotKeep) {
  TInstrumentOpsDevices devices;  // four output pairs, running
  // Flags 2 and 4: the new instrument keeps its plug-in and MIDI output as far as they fit.
  mSong = TPtr<TKorvaneSong>(new TKorvaneSong(TKorvaneSong::kSongFlagKeepInstrumentPlugins |
                                              TKorvaneSong::kSongFlagKeepMidiOutputDevices));
  mSong->InsertTrack(0);
  mSong->InsertTrack(1);  // two sequencer tracks, the master at 2
  BuildInstruments(5);
  GivePlugin(Instrument(1), u"Keys");
  // A reference from outside to the instrument that gets replaced. It must be released, because
  // index 3 will hold a different instrument.
  Plugin(0).mAliasInstrumentIndex = 3;
  // Builds an instrument, lets the caller set it up and puts it in the place of instrument 3. The
  // returned reference lets a caller check which object ended up in the song.
  const auto replace = [&](TKorvaneSong& song, const std::function<void(TKorvaneInstrument&)>& prepare) {
    const TPtr<TKorvaneInstrument> loaded(new TKorvaneInstrument());
    loaded->SampleGenerator().InsertSample(0);
    prepare(*loaded);
    song.ReplaceInstrument(3, loaded.Get());
    return loaded;
  };

  const TPtr<TKorvaneInstrument> self = replace(Song(), [](TKorvaneInstrument& loaded) {
    // The values are as the instrument might have been saved in another song: an alias to its own
    // index, a routing to instrument 9 of only five, a device 5 that track 1 doesn't have, and an
    // input track beyond the last one.
    loaded.PluginGenerator().mAliasInstrumentIndex = 3;
    loaded.PluginGenerator().mMidiOutputRoutingIndex = 9;
    loaded.PluginGenerator().mAliasFxIndices = TInstrumentPluginFxAlias{1, 5};
    loaded.MidiGenerator().mDeviceName = TString(u"Synth");
    loaded.MidiInputProperties().mAssignedTrack = 3;
    TSampleFilterDeviceChain* routed = loaded.SampleGenerator().InsertDeviceChain(0);
    // The chains are routed to 6 and to 3 with the same outputs and tracks, so one exceeds what
    // the song offers and the other fits.
    routed->mRoutingIndex = 6;
    loaded.SampleGenerator().InsertDeviceChain(1)->mRoutingIndex = 3;
    // Track 2 is the master here, which exists but can't take a plug-in's output. The assignment
    // falls back to -1, and automatic assignment is off too.
    loaded.PluginGenerator().OutputRoutings().At(0)->mAssignedTrack = 2;
  });
  // The loaded object itself becomes part of the song, not a copy of it, so changes made through
  // the loaded pointer are changes to the song's instrument.
  ASSERT_EQ(&Instrument(3), self.Get());
  EXPECT_EQ(Song().Instruments().Count(), 5);
  EXPECT_EQ(Aliases(), (std::vector<int>{-1, -1, -1, -1, -1}))
      << "aliases to 3 released, one to itself cleared";
  EXPECT_EQ(Plugin(3).mMidiOutputRoutingIndex.Value(), -1);
  EXPECT_EQ(Plugin(3).mAliasFxIndices.Value().mTrackIndex, 1) << "an FX alias only checked without an alias";
  EXPECT_EQ(InstrumentOpsUtf8(Instrument(3).MidiGenerator().mDeviceName.Value()), "Synth")
      << "flag 4 keeps it";
  EXPECT_EQ(Instrument(3).MidiInputProperties().mAssignedTrack.Value(), -1) << "beyond the three tracks";
  EXPECT_EQ(Instrument(3).SampleGenerator().DeviceChains().At(0)->mRoutingIndex.Value(), -1);
  EXPECT_EQ(Instrument(3).SampleGenerator().DeviceChains().At(1)->mRoutingIndex.Value(), 3);
  const TInstrumentPluginRouting& output = *Plugin(3).OutputRoutings().At(0);
  EXPECT_EQ(output.mAssignedTrack.Value(), -1);
  EXPECT_FALSE(output.mAutoAssign.Value());

  // Without an instrument alias the FX alias is checked; an alias to an instrument with a
  // plug-in stays.
  replace(Song(), [](TKorvaneInstrument& loaded) {
    // The same FX alias as before, but with no instrument alias beside it. Now it is checked
    // against the song, and as track 1 has no device 5 it is cleared.
    loaded.PluginGenerator().mAliasFxIndices = TInstrumentPluginFxAlias{1, 5};
  });
  EXPECT_FALSE(Plugin(3).mAliasFxIndices.Value().IsSet());
  // Instrument 1 was given the plug-in "Keys" above, so the alias has something to play and is
  // kept.
  replace(Song(), [](TKorvaneInstrument& loaded) { loaded.PluginGenerator().mAliasInstrumentIndex = 1; });
  EXPECT_EQ(Plugin(3).mAliasInstrumentIndex.Value(), 1);

  // Without a running driver the routings stay.
  devices.mRunning = false;
  replace(Song(), [](TKorvaneInstrument& loaded) {
    loaded.SampleGenerator().InsertDeviceChain(0)->mRoutingIndex = 6;
  });
  EXPECT_EQ(Instrument(3).SampleGenerator().DeviceChains().At(0)->mRoutingIndex.Value(), 6);
}

TEST_F(SongInstrumentOperationsTest, TheSongFlagsChooseWhatAReplacementKeeps) {
  struct TCase {
    int flags;
    bool keepsMidiOutput;
    bool keepsPlugin;
    int routingAfter;  // a chain routed to 3 with four pairs and two sequencer tracks
  };
  // The flags can be combined: 2 keeps the plug-in, 4 keeps the MIDI output, and 8 resets the
  // routing of a device chain even when it fits. The last case, 14, is the sum of the three and
  // shows all their effects together.
  const std::vector<TCase> cases{
      {0, false, false, 3},  {2, false, true, 3},  {4, true, false, 3},
      {8, false, false, -1}, {14, true, true, -1},
  };
  const TInstrumentOpsDevices devices;
  for (const TCase& test : cases) {
    // The flags are given to the constructor, so each case needs a song of its own.
    const TPtr<TKorvaneSong> song(new TKorvaneSong(test.flags));
    song->InsertTrack(0);
    song->InsertTrack(1);
    song->SetNumberOfInstruments(1);
    const TPtr<TKorvaneInstrument> loaded(new TKorvaneInstrument());
    loaded->MidiGenerator().mDeviceName = TString(u"Synth");
    GivePlugin(*loaded, u"Keys");
    loaded->SampleGenerator().InsertDeviceChain(0)->mRoutingIndex = 3;
    song->ReplaceInstrument(0, loaded.Get());
    const TKorvaneInstrument& replaced = *song->Instruments().At(0);
    EXPECT_EQ(replaced.MidiGenerator().HasOutputDevice(), test.keepsMidiOutput) << test.flags;
    // Asks for the effective plug-in, which is null when the instrument has neither its own nor an
    // aliased one.
    EXPECT_EQ(replaced.PluginGenerator().GetEffectivePluginDevice() != nullptr, test.keepsPlugin)
        << test.flags;
    EXPECT_EQ(replaced.SampleGenerator().DeviceChains().At(0)->mRoutingIndex.Value(), test.routingAfter)
        << test.flags;
  }
}

TEST_F(SongInstrumentOperationsTest, AReplacementLosesMappingsOfMessagesTheSongMapsAlready) {
  BuildInstruments(1);
  const TPtr<TMidiMapping> mapped(new TMidiMapping());
  // The song already maps controller 20 on channel 1. In the loaded instrument "amount" uses the
  // same message and "time" uses controller 21, so just one of the two collides.
  mapped->mChannel = 1;
  mapped->mCCNumberOrNote = 20;
  Song().MidiMapper().RegisterParameterMapping(mapped.Get());
  const TPtr<TKorvaneInstrument> loaded(new TKorvaneInstrument());
  TSampleModulationSet* set = loaded->SampleGenerator().InsertModulationSet(0);
  const TPtr<TFilterDevice> device(new TNamedTestDevice(u"Modulation", u"Modulation"));
  // The device also stays held by the local pointer, so both parameters can still be inspected
  // after the replacement.
  set->Devices().AppendNode(device.Get());
  TFilterDeviceParameter* amount = device->ParameterAt(1);
  TFilterDeviceParameter* time = device->ParameterAt(2);
  amount->AddMidiMapping(TMidiMapping::kControllers, 1, 20);
  time->AddMidiMapping(TMidiMapping::kControllers, 1, 21);
  Song().ReplaceInstrument(0, loaded.Get());
  EXPECT_EQ(amount->GetMidiMapping(), nullptr);
  EXPECT_NE(time->GetMidiMapping(), nullptr) << "a free message stays mapped";
}

TEST_F(SongInstrumentOperationsTest, FreeSlotsAreFoundOrMade) {
  // The three instruments are named and so in use. With none free, an instrument is appended, and
  // the result is its index, 3.
  BuildInstruments(3);
  Song().SetSelectedInstrumentIndex(1);
  EXPECT_EQ(Song().FindOrInsertEmptyInstrument(), 3) << "the named ones are in use";
  Instrument(2).mName = TString();
  // The selected instrument is itself free now and is returned, ahead of the empty one appended at
  // 3 by the first call.
  Song().SetSelectedInstrumentIndex(2);
  EXPECT_EQ(Song().FindOrInsertEmptyInstrument(), 2);

  Song().SetNumberOfInstruments(0);
  BuildInstruments(1);
  // The names keep the instruments from counting as free, so each search has to run to the end of
  // the list before it can make a new one.
  while (Song().Instruments().Count() < 200) {
    Song().Instruments().AppendNode(TPtr<TKorvaneInstrument>(new TKorvaneInstrument()).Get());
    Instrument(Song().Instruments().Count() - 1).mName = TString(u"Used");
  }
  Song().SetSelectedInstrumentIndex(0);
  EXPECT_EQ(Song().FindOrInsertEmptyInstrument(), 200);
  EXPECT_EQ(Song().Instruments().Count(), 201);
  Instrument(200).mName = TString(u"Used");
  while (Song().Instruments().Count() < TKorvaneSong::kMaxInstrumentCount) {
    Song().Instruments().AppendNode(TPtr<TKorvaneInstrument>(new TKorvaneInstrument()).Get());
    Instrument(Song().Instruments().Count() - 1).mName = TString(u"Used");
  }
  // At the maximum count nothing can be inserted. The result is then -1 and the list keeps its 255
  // instruments, so a caller has to check the index before using it.
  EXPECT_EQ(Song().FindOrInsertEmptyInstrument(), -1);
  EXPECT_EQ(Song().Instruments().Count(), 255);

  // Samples: the first without data from the selected one on.
  Song().SetSelectedInstrumentIndex(0);
  TInstrumentSampleGenerator& samples = Instrument(0).SampleGenerator();
  samples.InsertSample(1);
  samples.InsertSample(2);
  // Samples 0 and 2 get data and sample 1 stays empty, so the result shows where the search
  // begins.
  GiveSampleData(Instrument(0));
  samples.Samples().At(2)->CreateSampleBuffer(16, 1, 16, 44100);
  samples.SelectSample(0);
  EXPECT_EQ(Song().FindOrInsertEmptySample(), 1);
  samples.SelectSample(2);
  // The search doesn't wrap round: sample 1 is still empty but lies before the selected one, so a
  // new sample is appended at index 3.
  EXPECT_EQ(Song().FindOrInsertEmptySample(), 3);
  EXPECT_EQ(samples.Samples().Count(), 4);
}

TEST_F(SongInstrumentOperationsTest, TheRoutingTableHasARowPerChannelOfEveryInputInstrument) {
  BuildInstruments(3);
  TInstrumentMidiInputProperties& all = Instrument(0).MidiInputProperties();
  all.mDeviceName = TString(u"Keys");
  // The range is given the wrong way round on purpose; the routes have to come out ordered, as 48
  // to 60.
  all.mNoteRangeStart = 60;
  all.mNoteRangeEnd = 48;
  all.mAssignedTrack = 2;
  TInstrumentMidiInputProperties& one = Instrument(2).MidiInputProperties();
  // A set channel gives a single row. The first instrument leaves its channel as it was and so
  // gets a row for each of the 16.
  one.mChannel = 5;
  one.mDeviceName = TString(u"Pads");  // the change rebuilds the table
  const std::vector<TMidiInputRoutingTable::TRoute> routes = Song().MidiInputRouting().Routes();
  // 16 rows for instrument 0 and one for instrument 2. Instrument 1 has no input device and adds
  // none.
  ASSERT_EQ(routes.size(), 17u);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(InstrumentOpsUtf8(routes[c].mDeviceName), "Keys");
    EXPECT_EQ(routes[c].mChannel, c);
    EXPECT_EQ(routes[c].mInstrumentIndex, 0);
    EXPECT_EQ(routes[c].mNoteRangeLow, 48);
    EXPECT_EQ(routes[c].mNoteRangeHigh, 60);
    EXPECT_EQ(routes[c].mAssignedTrack, 2);
  }
  EXPECT_EQ(routes[16].mChannel, 5);
  EXPECT_EQ(routes[16].mInstrumentIndex, 2);
  EXPECT_EQ(routes[16].mNoteRangeLow, 0);
  EXPECT_EQ(routes[16].mNoteRangeHigh, 119);

  // The 16 rows of instrument 0 go with it, and the old instrument 2 moves down to index 1, which
  // its remaining row must name.
  Song().DeleteInstrument(0);
  const std::vector<TMidiInputRoutingTable::TRoute> after = Song().MidiInputRouting().Routes();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].mInstrumentIndex, 1) << "rebuilt with the instruments' new indices";
}

TEST_F(SongInstrumentOperationsTest, TriggerTracksComeFromTheFirstPlayOfEachPattern) {
  for (int t = 0; t < 4; ++t) {
    mSong->InsertTrack(t);
  }
  BuildInstruments(6);
  for (int p = 0; p < 3; ++p) {
    Song().PatternPool().AppendPattern();
  }
  Song().PatternSequence().SetSongLength(2);
  // The sequence plays pattern 2 before pattern 0, so the order of play differs from the order in
  // the pool.
  Song().PatternSequence().EntryAt(0)->mPattern = 2;
  Song().PatternSequence().EntryAt(1)->mPattern = 0;
  // Writes one note with the given instrument into the first note column; the rest of the line is
  // kept.
  const auto play = [&](int pattern, int track, int row, uint8_t instrument) {
    TPatternTrack& slot = *Song().PatternPool().PatternTrackAt(pattern, track);
    TPatternLine line = slot.GetLine(row);
    TPatternLineNoteColumn note;
    note.mNote = 48;
    note.mInstrument = instrument;
    line.SetNoteColumn(0, note, false);
    slot.SetLine(row, line, false);
  };
  // Instrument 5 plays on track 1 in pattern 0 and on track 3 in pattern 2. Pattern 2 comes first
  // in the sequence, so 3 is expected, although the note in pattern 0 has the lower pattern number
  // and row.
  play(0, 1, 0, 5);
  play(2, 3, 10, 5);
  play(0, 2, 0, 4);
  play(1, 0, 0, 3);  // pattern 1 is not played
  play(0, 0, 0, 9);  // no such instrument
  // Set beforehand to something other than track 0, where pattern 1 has its note. Reading the
  // unplayed pattern would show up as a 0.
  Instrument(3).mTriggerTrack = 1;
  Song().AssignInstrumentTriggerTracks();
  EXPECT_EQ(Instrument(5).mTriggerTrack.Value(), 3);
  EXPECT_EQ(Instrument(4).mTriggerTrack.Value(), 2);
  EXPECT_EQ(Instrument(3).mTriggerTrack.Value(), 1) << "kept by an instrument no pattern plays";
}

TEST_F(SongInstrumentOperationsTest, ProgramChangesGoToTheOutputDevice) {
  TInstrumentOpsDevices devices;
  BuildInstruments(3);
  TInstrumentMidiGenerator& bankFirst = Instrument(0).MidiGenerator();
  bankFirst.mDeviceName = TString(u"Synth");
  bankFirst.mChannel = 2;
  bankFirst.mProgram = 5;
  // A bank number is sent as two values of seven bits: 300 = 2 * 128 + 44. Controller 0 carries
  // the 2 and controller 32 the 44.
  bankFirst.mBank = 300;
  TInstrumentMidiGenerator& lsbFirst = Instrument(1).MidiGenerator();
  lsbFirst.mDeviceName = TString(u"Synth");
  lsbFirst.mBank = 1;
  // The reversed order: controller 32 goes out before controller 0. No program is set here, so
  // only the two bank messages follow.
  lsbFirst.mBankOrder.SetEnumValue(TInstrumentTypes::kMidiBankOrderLsbMsb);
  // No output device has this name, so its index is -1 and nothing is sent, although a program is
  // set.
  Instrument(2).MidiGenerator().mDeviceName = TString(u"Elsewhere");
  Instrument(2).MidiGenerator().mProgram = 1;
  Song().SendMidiGeneratorProgramChanges(false);
  // The first byte is the kind of message plus the channel: 176 + 2 = 178 for the controllers and
  // 192 + 2 = 194 for the program change. The program message is sent with a third byte of 0.
  EXPECT_EQ(devices.mSent, (std::vector<std::string>{"7: 178 0 2", "7: 178 32 44", "7: 194 5 0", "7: 176 32 1",
                                                     "7: 176 0 0"}));
  devices.mSent.clear();
  // With true the call returns before anything is sent; the messages go out once the pending work
  // is pumped, and there are five of them again.
  Song().SendMidiGeneratorProgramChanges(true);
  EXPECT_TRUE(devices.mSent.empty()) << "sent later";
  PumpUntilIdle();
  EXPECT_EQ(devices.mSent.size(), 5u);
}

TEST_F(SongInstrumentOperationsTest, TheReportListsMissingPluginsByTrackAndInstrument) {
  // Starting from -1 shows that the call writes both counters even when there is nothing to
  // report.
  int missing = -1;
  int loaded = -1;
  EXPECT_EQ(InstrumentOpsUtf8(Song().ReportMissingPlugins(missing, loaded)), "");
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(loaded, 0);

  for (int t = 0; t < 3; ++t) {
    mSong->InsertTrack(t);
  }
  mSong->Tracks().At(2)->mName = TString(u"Lead");
  // This name says no more than the track's number does, so the report doesn't repeat it in
  // brackets, as it does with "Lead".
  mSong->Tracks().At(0)->mName = TString(u"Track 01");
  const auto addPlugin = [&](int track, const char16_t* name) {
    const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
    device->mPluginDisplayName = TString(name);
    TTrackFilterDeviceChain& chain = mSong->Tracks().At(track)->FilterDevices();
    chain.InsertDevice(device.Get(), chain.DeviceCount(), false);
  };
  // Track 2 gets its plug-in before track 0, so the order of the report can only come from the
  // tracks themselves.
  addPlugin(2, u"X");
  addPlugin(0, u"A");
  addPlugin(0, u"B");
  BuildInstruments(11);
  // The report writes the instrument's index in hexadecimal, so 10 appears as "0A", while tracks
  // are counted from 1 in decimal.
  GivePlugin(Instrument(10), u"Y");
  Instrument(10).mName = TString(u"Strings");
  GivePlugin(Instrument(4), u"Aliased");
  Plugin(4).mAliasInstrumentIndex = 10;  // plays 10's plug-in: not its own
  EXPECT_EQ(InstrumentOpsUtf8(Song().ReportMissingPlugins(missing, loaded)),
            "The following plugins could not be found or failed to open:\n\n"
            "Track 01: 'A', 'B'\n"
            "Track 03 (Lead): 'X'\n"
            "\n"
            "Instrument 0A (Strings): 'Y'\n");
  // The sum of X, A, B and Y. The plug-in of instrument 4 is neither listed nor counted.
  EXPECT_EQ(missing, 4);
  EXPECT_EQ(loaded, 0);
}

}  // namespace
