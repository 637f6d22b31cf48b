// The instrument's plug-in generator: its routings per output bus, the alias walks, the
// release operations and their names, index upkeep and the generated instrument names; a
// device kept without its plug-in, which leaves the instrument to its samples.

#include "document/Maneuver.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/model/HostedPluginInstrumentFile.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string GeneratorTestsUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A plug-in with named output buses and programs that records its bus switches.
class TBusPlugin : public TAudioPlugin {
public:
  int PluginType() const override { return mType; }
  bool IsSynth() const override { return true; }
  int OutputBusCount() const override { return static_cast<int>(mBusNames.size()); }
  // Indexes without a check, so bus must be below OutputBusCount().
  TString OutputBusName(int bus) const override { return TString(mBusNames[static_cast<size_t>(bus)]); }
  // Records the call in order, repeats included, so that a test can check how often a bus was
  // switched as well as its final state.
  void SetOutputBusActive(int bus, bool active) override { mBusSwitches.emplace_back(bus, active); }
  bool HasMidiOutput() const override { return mMidiOutput; }
  int ProgramCount() const override { return static_cast<int>(mPrograms.size()); }
  int CurrentProgram() const override { return mProgram; }
  void SetCurrentProgram(int program) override { mProgram = program; }
  TString CurrentProgramName() const override {
    // An empty program list gives an empty name; otherwise mProgram must be a valid index, because
    // SetCurrentProgram stores its argument unchecked.
    return mPrograms.empty() ? TString() : TString(mPrograms[static_cast<size_t>(mProgram)]);
  }

  // The state each bus was switched to last.
  std::map<int, bool> BusStates() const {
    // Later switches overwrite earlier ones: {0, on} followed by {0, off} leaves bus 0 off. A bus
    // that was not switched at all is missing from the map, which differs from being off.
    std::map<int, bool> states;
    for (const auto& [bus, active] : mBusSwitches) {
      states[bus] = active;
    }
    return states;
  }

  int mType = kVST;
  // Plain pointers that own nothing; the tests fill them with string literals, which outlive the
  // plug-in. Changing the list tells nobody, so a test must notify the device's bus layout
  // observable itself.
  std::vector<const char16_t*> mBusNames;
  std::vector<std::pair<int, bool>> mBusSwitches;
  bool mMidiOutput = false;
  std::vector<const char16_t*> mPrograms;
  int mProgram = 0;

protected:
  void Process(float* const*, float* const*, int) override {}
};

class InstrumentPluginGeneratorTest : public InstrumentSongTest {
protected:
  // A device named "Acme: <base>" holding a fresh plug-in.
  static TPtr<TAudioPluginDevice> PluginDevice(TBusPlugin*& plugin, const char16_t* base = u"Pad Machine") {
    const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice(TAudioPlugin::kVST, TString(u"id"),
                                                                 TString(u"Acme: ") + TString(base),
                                                                 TString(base), false));
    // The raw pointer goes back through the reference so that a test can set buses and programs
    // after the device has its instance. It is of use only as long as the device keeps the
    // plug-in.
    plugin = new TBusPlugin();
    device->SetPluginInstance(plugin);
    return device;
  }
  static void GiveFirstSampleData(TKorvaneInstrument& instrument) {
    // Needs an instrument that already has a sample, as the node at 0 is used without a check. The
    // name set below gives the release rules something to fall back on.
    TSample& sample = *instrument.SampleGenerator().Samples().At(0);
    sample.CreateSampleBuffer(16, 1, 16, 44100);
    sample.mName = TString(u"Kick");
  }
  static TString FirstSampleName(const TKorvaneInstrument& instrument) {
    return instrument.SampleGenerator().Samples().At(0)->mName.Value();
  }
  static std::vector<std::string> RoutingNames(const TInstrumentPluginGenerator& generator) {
    // Folds name and switch into one string per routing, so a single comparison covers the count,
    // the order, the names and the enabled states.
    std::vector<std::string> names;
    for (int i = 0; i < generator.OutputRoutings().Count(); ++i) {
      const TInstrumentPluginRouting& routing = *generator.OutputRoutings().At(i);
      names.push_back(GeneratorTestsUtf8(routing.mName.Value()) + (routing.mEnabled.Value() ? " on" : " off"));
    }
    return names;
  }
};

TEST_F(InstrumentPluginGeneratorTest, ANewGeneratorHasOneDefaultRoutingThatSurvivesALoad) {
  const TPtr<TInstrumentPluginGenerator> generator(new TInstrumentPluginGenerator());
  ASSERT_EQ(generator->OutputRoutings().Count(), 1);
  const TInstrumentPluginRouting& routing = *generator->OutputRoutings().At(0);
  EXPECT_EQ(GeneratorTestsUtf8(routing.mName.Value()), "Bus #01");
  EXPECT_TRUE(routing.mEnabled.Value());
  EXPECT_TRUE(routing.mAutoAssign.Value());
  EXPECT_EQ(routing.mAssignedTrack.Value(), -1);
  EXPECT_EQ(routing.mMixMode.EnumValue(), TAudioTypes::kChannelMixLeftAndRight);
  // This generator was made on its own, not through an instrument, and -3 is the index expected of
  // it; it differs from the -1 that an unset reference such as mAssignedTrack holds.
  EXPECT_EQ(generator->InstrumentIndex(), -3);

  generator->OutputRoutings().AppendNode(TPtr<TInstrumentPluginRouting>(new TInstrumentPluginRouting()).Get());
  generator->OutputRoutings().At(1)->mName = TString(u"Drums");
  generator->mVolume = 0.5f;
  const TPtr<TInstrumentPluginGenerator> read(new TInstrumentPluginGenerator());
  // The reading generator starts with a default routing of its own. Two names after the load, not
  // three, show that loading replaces the list instead of appending to it.
  LoadText(*read, SavedText(*generator, 0));
  EXPECT_EQ(RoutingNames(*read), (std::vector<std::string>{"Bus #01 on", "Drums on"}));
  EXPECT_FLOAT_EQ(read->mVolume.Value(), 0.5f);
}

TEST_F(InstrumentPluginGeneratorTest, RoutingsFollowTheOutputBusesOfThePlugin) {
  struct TCase {
    const char* name;
    std::vector<const char16_t*> buses;
    std::vector<std::string> routings;
  };
  // A routing's name is its two-digit number, followed by the bus name if there is one, so the
  // unnamed second bus becomes plain "Bus #02". Only the first bus starts enabled. A plug-in
  // without buses still leaves one routing, so the list does not become empty.
  const std::vector<TCase> cases{
      {"no bus", {}, {"Bus #01 on"}},
      {"one bus", {u"Main"}, {"Bus #01 - Main on"}},
      {"three buses", {u"Main", u"", u"Aux"}, {"Bus #01 - Main on", "Bus #02 off", "Bus #03 - Aux off"}},
  };
  for (const TCase& test : cases) {
    BuildInstruments(1);
    // Addresses the last instrument by the count, so the lookup holds however many instruments the
    // song has by this round.
    TInstrumentPluginGenerator& generator = Plugin(mSong->Instruments().Count() - 1);
    TBusPlugin* plugin = nullptr;
    const TPtr<TAudioPluginDevice> device = PluginDevice(plugin);
    plugin->mBusNames = test.buses;
    // The bus names have to be set before this call, since the routings are built from the buses
    // the plug-in reports at this moment.
    generator.AssignPlugin(device.Get());
    EXPECT_EQ(RoutingNames(generator), test.routings) << test.name;
    std::map<int, bool> expected;
    for (size_t bus = 0; bus < test.buses.size(); ++bus) {
      // Bus 0 is expected on and the others off. With no buses the map stays empty, so the default
      // routing must not switch a bus that the plug-in lacks.
      expected[static_cast<int>(bus)] = bus == 0;
    }
    EXPECT_EQ(plugin->BusStates(), expected) << test.name << ": every bus is switched by its routing";
  }
}

TEST_F(InstrumentPluginGeneratorTest, AUserNameAndTheEnabledSwitchReachThePlugin) {
  BuildInstruments(1);
  TInstrumentPluginGenerator& generator = Plugin(0);
  TBusPlugin* plugin = nullptr;
  const TPtr<TAudioPluginDevice> device = PluginDevice(plugin);
  plugin->mBusNames = {u"Main", u"Aux"};
  generator.AssignPlugin(device.Get());
  // Both names are now the user's and have to survive the new bus layout, where the plug-in calls
  // the same buses "Left" and "Right".
  generator.OutputRoutings().At(1)->mName = TString(u"Drums");
  generator.OutputRoutings().At(0)->mName = TString(u"Bus #7");
  plugin->mBusNames = {u"Left", u"Right", u"Side"};
  plugin->mBusSwitches.clear();
  // Growing from two buses to three keeps the first two routings with their names and switches and
  // appends one for "Side", which starts disabled because it is not the first bus.
  device->BusLayoutChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(RoutingNames(generator), (std::vector<std::string>{"Bus #7 on", "Drums off", "Bus #03 - Side off"}))
      << "\"Bus #7\" does not look generated (one character after '#')";

  TModelBangRecorder changed(generator.RoutingChangedObservable());
  plugin->mBusSwitches.clear();
  generator.OutputRoutings().At(2)->mEnabled = true;
  EXPECT_EQ(plugin->mBusSwitches, (std::vector<std::pair<int, bool>>{{2, true}}));
  // One edit of a routing arrives as one pair of codes, 2 then 3. The next check sees only its own
  // pair, so TakeCodes also empties the recorder.
  EXPECT_EQ(changed.TakeCodes(), (std::vector<int>{2, 3}));
  generator.OutputRoutings().At(2)->mAutoAssign = false;
  EXPECT_EQ(changed.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(plugin->mBusSwitches.size(), 1u) << "the auto assignment switches no bus";
}

TEST_F(InstrumentPluginGeneratorTest, AssigningAndReleasingAreUndoableSteps) {
  BuildInstruments(2);
  TInstrumentPluginGenerator& generator = Plugin(0);
  generator.mMidiOutputRoutingIndex = 1;
  // Instruments 0 and 1 alias each other at first. Assigning a plug-in to 0 has to drop its own
  // alias, while the alias of 1 then leads to a real plug-in and stays until the release.
  generator.mAliasInstrumentIndex = 1;
  Plugin(1).mAliasInstrumentIndex = 0;
  TBusPlugin* plugin = nullptr;
  const TPtr<TAudioPluginDevice> device = PluginDevice(plugin);
  plugin->mBusNames = {u"A", u"B"};
  // Differs from the value expected to be copied only if the assignment ignores it: the
  // generator's mAutoSuspend must be false afterwards, taken over from the device.
  device->SetAutoSuspendSetting(false);
  // Drops the steps of the setup, so that the undo name read below belongs to the assignment.
  mSong->ClearUndoHistory();
  TModelBangRecorder effective(generator.EffectivePluginChangedObservable());
  {
    // The braces end the scope, and with it the undo step, before the name of that step is read.
    const TManeuverScope step(mSong.Get());
    generator.AssignPlugin(device.Get());
  }
  EXPECT_EQ(GeneratorTestsUtf8(mSong->UndoChain().UndoName()), "Assign Plugin");
  EXPECT_EQ(generator.GetEffectivePluginDevice(), device.Get());
  EXPECT_FALSE(generator.mAutoSuspend.Value());
  EXPECT_EQ(generator.mAliasInstrumentIndex.Value(), -1);
  EXPECT_EQ(generator.mMidiOutputRoutingIndex.Value(), -1) << "the plug-in has no MIDI output";
  EXPECT_FALSE(effective.TakeCodes().empty());
  EXPECT_EQ(plugin->ChannelInfo().mInstrumentIndex, 0) << "the plug-in knows its owner";
  EXPECT_EQ(GeneratorTestsUtf8(plugin->ChannelInfo().mName), "I0");
  Instrument(0).mName = TString(u"Lead");
  EXPECT_EQ(GeneratorTestsUtf8(plugin->ChannelInfo().mName), "Lead") << "and follows the instrument's name";

  GiveFirstSampleData(Instrument(1));
  // Gives instrument 1 a generated alias name and sample data, so that the release has a name to
  // replace and a sample name, "Kick", to replace it with.
  Instrument(1).mName = TString(u"VST alias: Pad Machine (Instr. 00)");
  {
    const TManeuverScope step(mSong.Get());
    // Releasing reaches beyond this generator: it resets the routings to the single default one,
    // clears the aliases that lead here and renames both the owner and the aliasing instrument.
    // The owner loses even the name "Lead", which was not a generated one.
    generator.ReleasePlugin();
  }
  EXPECT_EQ(GeneratorTestsUtf8(mSong->UndoChain().UndoName()), "Release Plugin");
  EXPECT_EQ(generator.GetEffectivePluginDevice(), nullptr);
  EXPECT_EQ(RoutingNames(generator), (std::vector<std::string>{"Bus #01 on"}));
  EXPECT_EQ(Plugin(1).mAliasInstrumentIndex.Value(), -1) << "the alias to the released plug-in goes";
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(1).mName.Value()), GeneratorTestsUtf8(FirstSampleName(Instrument(1))));
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), "") << "no samples, no MIDI: no name";
  // The single step holds the device and the routings together, so one undo restores both, with
  // the bus names still in the routing names.
  mSong->Undo();
  EXPECT_NE(generator.GetEffectivePluginDevice(), nullptr);
  EXPECT_EQ(RoutingNames(generator), (std::vector<std::string>{"Bus #01 - A on", "Bus #02 - B off"}));

  const int steps = UndoStepCount(*mSong);
  const TPtr<TInstrumentPluginGenerator> empty(new TInstrumentPluginGenerator());
  // With no plug-in to release the call has nothing to do, and the song's undo history must not
  // grow.
  empty->ReleasePlugin();
  EXPECT_EQ(UndoStepCount(*mSong), steps);
}

TEST_F(InstrumentPluginGeneratorTest, AliasWalksEndAtAPluginOrAtNothing) {
  BuildInstruments(4);
  TBusPlugin* plugin = nullptr;
  const TPtr<TAudioPluginDevice> device = PluginDevice(plugin);
  // Puts the device straight into the slot without AssignPlugin, because only the lookup matters
  // here. Instrument 2 is the one place where a walk can find a plug-in.
  Plugin(2).PluginDevice().SetNode(device.Get());
  struct TCase {
    const char* name;
    std::vector<int> aliases;
    TAudioPluginDevice* expected;
  };
  // Every row is walked from instrument 0. In the first, 0 leads to 1 and 1 to 2, which holds the
  // device. In "A -> B -> D -> B" the walk goes 0, 1, 3, 1: the loop does not contain the start,
  // so comparing with the starting index alone would not end it.
  const std::vector<TCase> cases{
      {"A -> B -> C", {1, 2, -1, -1}, device.Get()},
      {"self alias", {0, -1, -1, -1}, nullptr},
      {"A -> B -> A", {1, 0, -1, -1}, nullptr},
      {"A -> B -> D -> B", {1, 3, -1, 1}, nullptr},
      {"past the instruments", {9, -1, -1, -1}, nullptr},
      {"negative", {-2, -1, -1, -1}, nullptr},
  };
  for (const TCase& test : cases) {
    for (int i = 0; i < 4; ++i) {
      // Sets all four aliases in each round, so that no link of the previous row is left to join
      // the chain.
      Plugin(i).mAliasInstrumentIndex = test.aliases[static_cast<size_t>(i)];
    }
    EXPECT_EQ(Plugin(0).GetEffectivePluginDevice(), test.expected) << test.name;
  }
  for (int i = 0; i < 4; ++i) {
    Plugin(i).mAliasInstrumentIndex = -1;
  }
  Plugin(0).mAliasInstrumentIndex = 2;
  Plugin(2).SuspendedFlag() = true;
  EXPECT_TRUE(Plugin(0).GetEffectiveSuspendedFlag().Value()) << "the aliased plug-in's flag counts";
  // Compares addresses, because two flags with the same value would look alike: without an alias
  // the generator must hand out its own flag object.
  EXPECT_EQ(&Plugin(1).GetEffectiveSuspendedFlag(), &Plugin(1).SuspendedFlag());
}

TEST_F(InstrumentPluginGeneratorTest, AnFxAliasPlaysAPluginDeviceOfATrackChain) {
  for (int i = 0; i < 3; ++i) {
    mSong->InsertTrack(i);
  }
  BuildInstruments(1);
  TTrackFilterDeviceChain& chain = mSong->Tracks().At(2)->FilterDevices();
  TBusPlugin* plugin = nullptr;
  const TPtr<TAudioPluginDevice> device = PluginDevice(plugin);
  chain.InsertDevice(device.Get(), chain.DeviceCount(), true);
  // The device was inserted at the end, so its index is the count less one. The chain already held
  // another device at 0, which the "not a plug-in" row relies on.
  const int pluginIndex = chain.DeviceCount() - 1;
  struct TCase {
    const char* name;
    TInstrumentPluginFxAlias alias;
    TAudioPluginDevice* expected;
  };
  // The second index is checked against the chain and the first against the tracks. The row past
  // the chain uses exactly the count, the first index that is no longer valid, and the row past
  // the tracks does the same.
  const std::vector<TCase> cases{
      {"the plug-in", {2, pluginIndex}, device.Get()},
      {"past the chain", {2, chain.DeviceCount()}, nullptr},
      {"not a plug-in", {2, 0}, nullptr},
      {"past the tracks", {mSong->Tracks().Count(), 0}, nullptr},
      {"negative track", {-3, 0}, nullptr},
  };
  for (const TCase& test : cases) {
    Plugin(0).mAliasFxIndices = test.alias;
    EXPECT_EQ(Plugin(0).GetEffectivePluginDevice(), test.expected) << test.name;
  }
}

TEST_F(InstrumentPluginGeneratorTest, ATrackInsertionMovesTheFxAliasAndItsName) {
  for (int i = 0; i < 3; ++i) {
    mSong->InsertTrack(i);
  }
  BuildInstruments(1);
  // Track 3 lies behind the insertion point 1, so the alias moves to 4. The name repeats the index
  // as it is, without adding one, and must move along with it.
  Plugin(0).mAliasFxIndices = TInstrumentPluginFxAlias{3, 1};
  Instrument(0).mName = TString(u"VST FX alias: Pad Machine (Track:03 Device:01)");
  mSong->InsertTrack(1);
  EXPECT_EQ(Plugin(0).mAliasFxIndices.Value().mTrackIndex, 4);
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), "VST FX alias: Pad Machine (Track:04 Device:01)");

  // Devices 0 to 5 of track 4 move by one, which takes the alias from device 1 to 2. The next call
  // names track 3 and must leave the alias alone even though its device range matches.
  Plugin(0).OnTrackDevicesShifted(4, {0, 5}, 1);
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), "VST FX alias: Pad Machine (Track:04 Device:02)");
  Plugin(0).OnTrackDevicesShifted(3, {0, 5}, 1);
  EXPECT_EQ(Plugin(0).mAliasFxIndices.Value().mDeviceIndex, 2) << "another track's devices";
}

TEST_F(InstrumentPluginGeneratorTest, InstrumentShiftsMoveTheAliasAndItsName) {
  BuildInstruments(1);
  Plugin(0).mAliasInstrumentIndex = 0x0A;
  Plugin(0).mMidiOutputRoutingIndex = 12;
  Instrument(0).mName = TString(u"vst3 ALIAS: Pad (Instr. 0A) (Instr. 0A)");
  // Both indices lie in 5 to 20 and move by 6: 10 becomes 16 and 12 becomes 18. The name writes
  // the index in hexadecimal, so "0A" turns into "10", in both brackets, and the prefix is matched
  // regardless of case. The aliased instrument need not exist: the song has just one.
  Plugin(0).OnInstrumentsShifted({5, 20}, 6);
  EXPECT_EQ(Plugin(0).mAliasInstrumentIndex.Value(), 0x10);
  EXPECT_EQ(Plugin(0).mMidiOutputRoutingIndex.Value(), 18);
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), "vst3 ALIAS: Pad (Instr. 10) (Instr. 10)");
  Instrument(0).mName = TString(u"VST alias: Pad (Instr. zz)");
  // The index still moves, from 16 to 15, although the name cannot follow. The last shift covers
  // 30 to 40, so 15 stays, which the final check reads as 0x0F.
  Plugin(0).OnInstrumentsShifted({0, 20}, -1);
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), "VST alias: Pad (Instr. zz)") << "no number inside";
  Plugin(0).OnInstrumentsShifted({30, 40}, 1);
  EXPECT_EQ(Plugin(0).mAliasInstrumentIndex.Value(), 0x0F) << "outside the range";
}

TEST_F(InstrumentPluginGeneratorTest, DeletingAnAliasedInstrumentReleasesItsAliasesByTheNameRule) {
  BuildInstruments(4);
  TBusPlugin* plugin = nullptr;
  const TPtr<TAudioPluginDevice> device = PluginDevice(plugin);
  Plugin(1).PluginDevice().SetNode(device.Get());
  GiveFirstSampleData(Instrument(0));
  // Leaves one aliasing instrument for each outcome: 0 has sample data, 3 has a MIDI device name
  // and 2 has neither.
  Instrument(3).MidiGenerator().mDeviceName = TString(u"Synth");
  for (int i : {0, 2, 3}) {
    Plugin(i).mAliasInstrumentIndex = 1;
    Instrument(i).mName = TString(u"VST alias: Pad Machine (Instr. 01)");
  }
  // Instruments 2 and 3 move down to 1 and 2, so the checks below address them by their new
  // indices. The aliases must end at -1 instead of pointing at whichever instrument now sits at 1.
  mSong->DeleteInstrument(1);
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), GeneratorTestsUtf8(FirstSampleName(Instrument(0))))
      << "sample data: the first sample's name";
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(1).mName.Value()), "") << "nothing: no name";
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(2).mName.Value()), "VST alias: Pad Machine (Instr. 01)")
      << "a MIDI output keeps the name";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Plugin(i).mAliasInstrumentIndex.Value(), -1) << i;
  }
}

TEST_F(InstrumentPluginGeneratorTest, OnlyGeneratedLookingNamesFollowThePlugin) {
  struct TCase {
    const char16_t* name;
    const char* after;
  };
  // A type prefix followed by a bracketed part counts as generated, in any case and with ":", "_"
  // or an alias form, even when it names another plug-in type. A prefix without brackets is kept,
  // except for the row with two spaces before "Pad Machine", which is rewritten. The new name uses
  // the short device name, without the "Acme: " of the display name.
  const std::vector<TCase> cases{
      {u"VST: Pad Machine (Init)", "VST: Pad Machine (Strings)"},
      {u"vst: anything (x) more", "VST: Pad Machine (Strings)"},
      {u"VST_Pad (Bank)", "VST: Pad Machine (Strings)"},
      {u"VST alias_x (y)", "VST: Pad Machine (Strings)"},
      {u"DSSI FX alias: x (y)", "VST: Pad Machine (Strings)"},
      {u"AU: Other (1)", "VST: Pad Machine (Strings)"},
      {u"VST:  Pad Machine", "VST: Pad Machine (Strings)"},
      {u"VST: Pad Machine", "VST: Pad Machine"},
      {u"My lead", "My lead"},
      {u"VST: no brackets", "VST: no brackets"},
  };
  BuildInstruments(1);
  TBusPlugin* plugin = nullptr;
  const TPtr<TAudioPluginDevice> device = PluginDevice(plugin);
  plugin->mPrograms = {u"Init", u"Strings", u""};
  Plugin(0).AssignPlugin(device.Get());
  for (const TCase& test : cases) {
    Instrument(0).mName = TString(test.name);
    // From the second row on the device already stands at program 1, so going through 0 first
    // makes the next line a real change in each round. A generated name passes through "(Init)" on
    // its way to "(Strings)".
    device->mActiveProgram = 0;
    device->mActiveProgram = 1;
    EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), test.after)
        << GeneratorTestsUtf8(TString(test.name));
  }
  Instrument(0).mName = TString(u"VST: Pad Machine (Strings)");
  // The third program has an empty name, so the brackets are dropped altogether instead of being
  // left empty.
  device->mActiveProgram = 2;
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), "VST: Pad Machine") << "an empty program name";

  Plugin(0).mAliasInstrumentIndex = 0;
  Instrument(0).mName = TString(u"VST: x (y)");
  // With an alias to itself the instrument has no effective device, so there is nothing to build a
  // name from and the old one stays, although it looks generated.
  Plugin(0).UpdateInstrumentName();
  EXPECT_EQ(GeneratorTestsUtf8(Instrument(0).mName.Value()), "VST: x (y)") << "a self alias plays nothing";
}

TEST_F(InstrumentPluginGeneratorTest, TheAssignedAndRemovedEventsCarryTheDevice) {
  const TPtr<TInstrumentPluginGenerator> generator(new TInstrumentPluginGenerator());
  std::vector<std::string> events;
  class TDeviceEventRecorder : public TObserver {
  public:
    explicit TDeviceEventRecorder(std::vector<std::string>& events) : TObserver(kThreadRoleGui), mEvents(events) {}
    void OnEvent(TObservable* sender, int code) {
      // The cast also succeeds for the removed event, whose device appears in the expected
      // strings, so that observable is a kind of assigned observable. For this reason the removed
      // type is tested separately to tell the two apart.
      auto* event = dynamic_cast<TInstrumentPluginAssignedObservable*>(sender);
      const bool removed = dynamic_cast<TInstrumentPluginRemovedObservable*>(sender) != nullptr;
      mEvents.push_back(std::string(removed ? "removed " : "assigned ") + std::to_string(code) + " " +
                        (event && event->Device() ? GeneratorTestsUtf8(event->Device()->mPluginDisplayName.Value())
                                                  : std::string("none")));
    }
    // A reference to the test's own vector, so the recorder must be detached before that vector
    // goes.
    std::vector<std::string>& mEvents;
  };
  const TPtr<TDeviceEventRecorder> recorder(new TDeviceEventRecorder(events));
  generator->AssignedObservable().AddNotifier(recorder.Get(), &TDeviceEventRecorder::OnEvent);
  generator->RemovedObservable().AddNotifier(recorder.Get(), &TDeviceEventRecorder::OnEvent);
  events.clear();
  TBusPlugin* first = nullptr;
  TBusPlugin* second = nullptr;
  const TPtr<TAudioPluginDevice> one = PluginDevice(first, u"One");
  const TPtr<TAudioPluginDevice> two = PluginDevice(second, u"Two");
  generator->PluginDevice().SetNode(one.Get());
  generator->PluginDevice().SetNode(two.Get());
  // One change gives the codes 2 and 3 in that order. Replacing a device completes the removal of
  // the old one before the new one is announced, and the removal still carries the old device.
  EXPECT_EQ(events, (std::vector<std::string>{"assigned 2 Acme: One", "assigned 3 Acme: One", "removed 2 Acme: One",
                                              "removed 3 Acme: One", "assigned 2 Acme: Two", "assigned 3 Acme: Two"}));
  generator->RemovedObservable().RemoveNotifier(recorder.Get(), &TDeviceEventRecorder::OnEvent);
  generator->AssignedObservable().RemoveNotifier(recorder.Get(), &TDeviceEventRecorder::OnEvent);

  // A device that left the slot no longer drives the generator.
  first->mBusNames = {u"A", u"B", u"C"};
  // Had the generator kept listening to the first device, its three buses would have given three
  // routings.
  one->BusLayoutChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(generator->OutputRoutings().Count(), 1);
}

TEST_F(InstrumentPluginGeneratorTest, TheQueryHooksAnswerUntilTheyAreCleared) {
  const TPtr<TInstrumentPluginGenerator> generator(new TInstrumentPluginGenerator());
  // Without an audio side: no level and no track.
  EXPECT_EQ(generator->QueryLevel(), -1.0f);
  EXPECT_EQ(generator->QueryTrack(), -1);
  TInstrumentPluginQuery<float> level;
  // The three words arrive in the order they are stored: (1 + 2 + 4) / 2 gives 3.5, and the track
  // query below gives 3 * 10 + 5 = 35. Distinct values and weights would expose swapped words.
  level.mFunction = [](uintptr_t a, uintptr_t b, uintptr_t c) { return static_cast<float>(a + b + c) / 2.0f; };
  level.mWords[0] = 1;
  level.mWords[1] = 2;
  level.mWords[2] = 4;
  TInstrumentPluginQuery<int> track;
  track.mFunction = [](uintptr_t a, uintptr_t, uintptr_t c) { return static_cast<int>(a * 10 + c); };
  track.mWords[0] = 3;
  track.mWords[2] = 5;
  // Only the addresses of these two matter: they identify who installed the hooks, and their
  // values are not read.
  int first = 0;
  int second = 0;
  generator->SetQueryHooks(&first, level, track);
  EXPECT_EQ(generator->QueryLevel(), 3.5f);
  EXPECT_EQ(generator->QueryTrack(), 35);
  // A newer audio side took over: the older one's clearing leaves the newer hooks.
  track.mWords[2] = 6;
  generator->SetQueryHooks(&second, level, track);
  // The owner does not match the current hooks, so the call changes nothing, and the track answers
  // 3 * 10 + 6 = 36.
  generator->ClearQueryHooks(&first);
  EXPECT_EQ(generator->QueryTrack(), 36);
  generator->ClearQueryHooks(&second);
  EXPECT_EQ(generator->QueryLevel(), -1.0f);
  EXPECT_EQ(generator->QueryTrack(), -1);
}

}  // namespace

// An instrument file saved where plug-in hosting was on, read where no plug-in opens (as the
// instrument file's load reads its document): the device stays in the plug-in slot without an
// instance and goes back as it came, while the keys that sound and the preview are the
// samples'. The same device with its plug-in opened plays every key and holds the preview.
TEST_F(InstrumentPluginGeneratorTest, AKeptDeviceWithoutItsPluginLeavesTheKeysAndThePreviewToTheSamples) {
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  // The flag encloses the load and has to be taken back afterwards, so that the checks run on an
  // instrument in its normal state.
  instrument->SetLoadingFromFile(true);
  instrument->LoadFromXmlMemory(kHostedPluginInstrumentXml.data(), kHostedPluginInstrumentXml.size());
  instrument->SetLoadingFromFile(false);
  TAudioPluginDevice* device = instrument->PluginGenerator().PluginDevice().Node();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->HasPluginInstance());
  EXPECT_EQ(GeneratorTestsUtf8(device->mPluginIdentifier.Value()), "5A6B7C8D");
  EXPECT_EQ(instrument->PluginGenerator().GetEffectivePluginDevice(), device);
  // Comparing the whole text shows that a load and a save lose nothing of the device, even though
  // it has no instance.
  EXPECT_EQ(SavedText(*instrument, 0), std::string(kHostedPluginInstrumentXml));
  // The order matters: the plug-in is opened in the second round and not closed again, so the
  // round without it has to come first.
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "plug-in opened" : "no plug-in");
    if (opened) {
      device->SetPluginInstance(TPtr<TBusPlugin>(new TBusPlugin()).Get());
    }
    TKorvaneInstrument::TSoundingKeys keys{};
    instrument->GetSoundingKeys(keys);
    std::string sounding;
    for (int key = 0; key < static_cast<int>(keys.size()); ++key) {
      const bool sampled = key >= kHostedPluginInstrumentFirstKey && key <= kHostedPluginInstrumentLastKey;
      // Collects the numbers of keys that differ from what is expected, so a failure lists them
      // all in one message. Without the plug-in only the keys from the first to the last sampled
      // one may hold 1; with it, each key must.
      sounding += keys[static_cast<std::size_t>(key)] == ((opened || sampled) ? 1 : 0) ? "" : std::to_string(key) + " ";
    }
    EXPECT_EQ(sounding, "") << "keys that sound wrongly or not at all";
    EXPECT_EQ(instrument->PreviewEndsByItself(), !opened);
  }
}
