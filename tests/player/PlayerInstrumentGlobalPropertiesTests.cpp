// The instrument's global properties on the audio side: the controller table writes the
// documents (and the mirrors follow), the macros take their values with the delay, a plug-in,
// a MIDI output or a phrase column leaves the controllers alone (a placeholder of a plug-in
// that was not opened does not), the macros-mapped flag follows
// the mappings, the tuning map follows the document's tuning list, and handling a control
// change allocates nothing.

#include "formats/tuning/ScalaScale.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/plugins/AudioPluginPlaceholderDspDevice.h"
#include "player/song/PlayerSong.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Plays a song with one instrument through a real engine, so a test can change the document on one
// side and read the result on the other. Build() has to run first, or the tuning test's own copy
// of its steps, because both pointers are null until then. Properties() looks up index 0 of the
// played song, so the fixture relies on the appended instrument being the first one there.
class PlayerInstrumentGlobalPropertiesTest : public PlayerEngineTest {
protected:
  TPlayerInstrumentGlobalProperties& Build() {
    // The instrument is in the document before the engine is made, and the second pump lets the
    // engine settle before its mirror is looked up.
    mpInstrument = AppendInstrument(Song(), u"Keys");
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    return Properties();
  }
  TPlayerInstrumentGlobalProperties& Properties() const { return mpEngine->PlayerSong().Instrument(0)->GlobalProperties(); }
  TInstrumentGlobalProperties& Document() const { return mpInstrument->GlobalProperties(); }

  // What the controllers can change, read from the audio side.
  struct TSnapshot {
    float mVolume;
    int mGlide, mQuantize, mScaleKey, mScale;
    bool mMonophonic;
    float mModulationWheel;
    float mMacros[TPlayerInstrumentGlobalProperties::kMacroCount];
    // Floats are compared exactly on purpose: the question is whether a control change touched a
    // value at all, so even a rounding difference counts as a change.
    bool operator==(const TSnapshot& other) const {
      for (int index = 0; index < TPlayerInstrumentGlobalProperties::kMacroCount; ++index) {
        if (mMacros[index] != other.mMacros[index]) {
          return false;
        }
      }
      return mVolume == other.mVolume && mGlide == other.mGlide && mQuantize == other.mQuantize &&
             mScaleKey == other.mScaleKey && mScale == other.mScale && mMonophonic == other.mMonophonic &&
             mModulationWheel == other.mModulationWheel;
    }
  };
  TSnapshot Snapshot() const {
    TPlayerInstrumentGlobalProperties& p = Properties();
    // The values are matched to the fields by position, so this order has to follow the
    // declaration order in TSnapshot. The macro array starts out zeroed and is filled by the loop.
    TSnapshot snapshot{p.mVolume, p.mMonophonicGlide, p.mQuantize, p.mScaleKey, p.mScale, p.mMonophonic,
                       p.MacroAt(-2)->NormalizedValue(), {}};
    for (int index = 0; index < TPlayerInstrumentGlobalProperties::kMacroCount; ++index) {
      snapshot.mMacros[index] = p.MacroAt(index)->NormalizedValue();
    }
    return snapshot;
  }

  TKorvaneInstrument* mpInstrument = nullptr;
  TPlayerEngine* mpEngine = nullptr;
};

TEST_F(PlayerInstrumentGlobalPropertiesTest, TheControllerTableWritesTheDocumentsAndTheMacros) {
  TPlayerInstrumentGlobalProperties& properties = Build();
  struct TCase {
    int mController;
    int mValue;
    std::function<bool(TPlayerInstrumentGlobalProperties&, const TInstrumentGlobalProperties&)> mHolds;
  };
  // The rows run in order on the same instrument, so state carries over: 127 switches off what 126
  // has just switched on. Glide is scaled, 64 * 255 / 127 being 128.5 and kept as 128. Quantize,
  // key and scale take the value as it is up to their top: 2 stays 2, while 100 ends at 3, 11 and
  // 35.
  const TCase cases[] = {
      {1, 64,
       [](auto& p, auto&) {
         return p.MacroAt(-2)->NormalizedValue() == 64.0f / 127.0f;
       }},
      {5, 127, [](auto& p, auto& d) { return p.mMonophonicGlide == 255 && d.mMonophonicGlide.Value() == 255; }},
      {5, 64, [](auto& p, auto&) { return p.mMonophonicGlide == 128; }},
      {7, 64, [](auto& p, auto& d) { return p.mVolume == 64.0f / 127.0f && d.mVolume.Value() == 64.0f / 127.0f; }},
      {9, 2, [](auto& p, auto&) { return p.mQuantize == 2; }},
      {9, 100, [](auto& p, auto&) { return p.mQuantize == 3; }},
      {14, 100, [](auto& p, auto& d) { return p.mScaleKey == 11 && d.mScaleKey.Value() == 11; }},
      {15, 20, [](auto& p, auto&) { return p.mScale == 20; }},
      {15, 100, [](auto& p, auto&) { return p.mScale == 35; }},
      {126, 0, [](auto& p, auto& d) { return p.mMonophonic && d.mMonophonic.Value(); }},
      {127, 0, [](auto& p, auto&) { return !p.mMonophonic; }},
      // 70 … 77: macro 0 … 7; 75 is the sixth.
      {75, 127,
       [](auto& p, auto&) {
         // The neighbours are checked as well, so a lookup that is off by one fails here rather
         // than passing by luck.
         return p.MacroAt(5)->NormalizedValue() == 1.0f && p.MacroAt(4)->NormalizedValue() != 1.0f &&
                p.MacroAt(6)->NormalizedValue() != 1.0f;
       }},
      {70, 127, [](auto& p, auto&) { return p.MacroAt(0)->NormalizedValue() == 1.0f; }},
      {77, 127, [](auto& p, auto&) { return p.MacroAt(7)->NormalizedValue() == 1.0f; }},
  };
  // The scope lasts to the end of the test, so the second loop runs in the Audio role too.
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mController) + " " + std::to_string(c.mValue));
    // The second argument is the phrase column, and -1 means the change comes from none. With a
    // column the instrument would leave its controllers alone.
    properties.HandleControlChange(0, -1, c.mController, c.mValue, 12);
    EXPECT_TRUE(c.mHolds(properties, Document()));
  }
  // Not in the table: nothing changes.
  const TSnapshot before = Snapshot();
  // 69 and 78 sit just outside the macro range 70 to 77, and 125 just below 126. The snapshot is
  // taken once before the loop, so a change by one controller also fails the checks after it.
  for (int controller : {0, 2, 6, 64, 69, 78, 120, 122, 125}) {
    properties.HandleControlChange(0, -1, controller, 99, 12);
    EXPECT_TRUE(Snapshot() == before) << controller;
  }
}

TEST_F(PlayerInstrumentGlobalPropertiesTest, ControllerResetPutsTheThreeControllerMacrosBack) {
  TPlayerInstrumentGlobalProperties& properties = Build();
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (int index : {-1, -2, -3, 2}) {
    TInstrumentMacroParameter& macro = *Document().GetMacro(index);
    // Picks a value that differs from the default, or the reset could not be seen: a default of 0
    // gives 25, another default gives 0.
    macro.AudioValue().SetValue(macro.DefaultValue() == 0.0f ? 25.0f : 0.0f);
  }
  // Macro 2 is the counter-check. It is read after being moved, so a reset that reached the
  // numbered macros would show up as a difference.
  const float macro2 = Document().GetMacro(2)->AudioValue().Value();
  properties.HandleControlChange(0, -1, 121, 0, 0);
  for (int index : {-1, -2, -3}) {
    const TInstrumentMacroParameter& macro = *Document().GetMacro(index);
    EXPECT_EQ(macro.AudioValue().Value(), macro.DefaultValue()) << index;
    // The mirror holds the normalized value, so the default goes through the parameter's own
    // conversion before the two are compared.
    EXPECT_FLOAT_EQ(properties.MacroAt(index)->NormalizedValue(), macro.ValueToNormalized(macro.DefaultValue())) << index;
  }
  EXPECT_EQ(Document().GetMacro(2)->AudioValue().Value(), macro2);
}

TEST_F(PlayerInstrumentGlobalPropertiesTest, APluginAMidiOutputOrAPhraseColumnLeaveTheControllersAlone) {
  TPlayerInstrumentGlobalProperties& properties = Build();
  // A hosted plug-in synth's device, and the placeholder of a plug-in that was not opened,
  // which renders nothing and so leaves the controllers to the instrument.
  const TPtr<TFakeAudioPlugin> synth(new TFakeAudioPlugin());
  synth->mSynth = true;
  synth->mInputBuses = {};
  const TPtr<TAudioPluginDevice> pluginDocument(new TAudioPluginDevice());
  // The instance is set before the device below is built from this document. The other document
  // gets none, which is what makes it the plug-in that was not opened.
  pluginDocument->SetPluginInstance(synth.Get());
  const TPtr<TAudioPluginDevice> keptDocument(new TAudioPluginDevice());
  // Declared outside the Audio scope so that the devices outlive it; the table below holds plain
  // pointers to them.
  TPtr<TDspDevice> plugin;
  TPtr<TDspDevice> placeholder;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    plugin = new TAudioPluginInstrumentDspDevice(pluginDocument.Get());
    placeholder = new TAudioPluginPlaceholderDspDevice(keptDocument.Get());
  }
  struct TCase {
    const char* mName;
    int mPhraseColumn;
    TDspDevice* mDevice;
    bool mWithMidiOutput;
    bool mLeftAlone;
  };
  Devices().mMidiOutputs = {TString(u"Out A")};
  // The first three rows each bring in one reason to leave the controllers alone, with the other
  // two absent. The placeholder row is the opposite case and expects the snapshot to change.
  for (const TCase& c : {TCase{"phrase column 3", 3, nullptr, false, true}, TCase{"plug-in", -1, plugin.Get(), false, true},
                         TCase{"MIDI output", -1, nullptr, true, true},
                         TCase{"placeholder", -1, placeholder.Get(), false, false}}) {
    SCOPED_TRACE(c.mName);
    mpEngine->PlayerSong().Instrument(0)->PluginGenerator().AttachDevice(c.mDevice);
    // Set in each row, so the output of the third row does not carry over and decide the
    // placeholder's row.
    mpInstrument->MidiGenerator().mDeviceName = c.mWithMidiOutput ? TString(u"Out A") : TString();
    PumpUntilIdle();
    // Entered after the pump, and left at the end of the row, so attaching and pumping in the next
    // row happen outside the Audio role.
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TSnapshot before = Snapshot();
    for (int controller : {1, 5, 7, 9, 14, 15, 70, 75, 126}) {
      properties.HandleControlChange(0, c.mPhraseColumn, controller, 100, 0);
    }
    EXPECT_EQ(Snapshot() == before, c.mLeftAlone);
  }
  // Takes the last row's placeholder off the generator before the local pointers that hold the
  // devices go out of scope.
  mpEngine->PlayerSong().Instrument(0)->PluginGenerator().Detach();
}

TEST_F(PlayerInstrumentGlobalPropertiesTest, MacroIndicesAndTheMappedFlag) {
  TPlayerInstrumentGlobalProperties& properties = Build();
  // Indices -3 to -1 are the controller macros and 0 to 7 the numbered ones. Comparing addresses
  // proves that each mirror belongs to the document macro of the same index.
  for (int index = -3; index < TPlayerInstrumentGlobalProperties::kMacroCount; ++index) {
    EXPECT_EQ(&properties.MacroAt(index)->Document(), Document().GetMacro(index)) << index;
  }
  // -4 and 8 lie just past either end. 11 is the number of macros of both kinds together, so a
  // bound taken from the total would let it through.
  for (int index : {-4, -100, 8, 11}) {
    EXPECT_EQ(properties.MacroAt(index), nullptr) << index;
  }
  EXPECT_FALSE(properties.MacrosMapped());
  const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
  // A controller macro is used, so the flag has to cover the negative indices as well. It changes
  // on the audio side, hence the pump before each check.
  Document().GetMacro(-2)->AddMapping(mapping.Get());
  PumpUntilIdle();
  EXPECT_TRUE(properties.MacrosMapped());
  Document().GetMacro(-2)->Mappings().RemoveAt(0);
  PumpUntilIdle();
  EXPECT_FALSE(properties.MacrosMapped());
}

TEST_F(PlayerInstrumentGlobalPropertiesTest, TheTuningMapFollowsTheTuningList) {
  // A list in the document before the audio side exists is taken at once.
  mpInstrument = AppendInstrument(Song(), u"Tuned");
  for (double ratio : {1.2, 1.5, 2.0}) {
    mpInstrument->GlobalProperties().mTuning.Append(ratio);
  }
  // Appending fills the list and this call publishes it. It comes before the engine exists, so the
  // map has to be built from the document rather than from a change notice.
  mpInstrument->GlobalProperties().UpdateTuning();
  PumpUntilIdle();
  mpEngine = &MakeEngine();
  PumpUntilIdle();
  TPlayerInstrumentGlobalProperties& properties = Properties();
  EXPECT_FALSE(properties.mTuningMap.IsDefaultScale());
  EXPECT_EQ(properties.mTuningMap.Scale(), (TScaleRatios{1.2, 1.5, 2.0}));
  EXPECT_NE(properties.FractionalRetuning(60, 1.0), 0.0);
  // Cleared: the default equal temperament, which retunes nothing.
  Document().ClearTuning();
  PumpUntilIdle();
  EXPECT_TRUE(properties.mTuningMap.IsDefaultScale());
  // Exactly zero is expected here, unlike in the loop below, where going through a custom list of
  // ratios leaves rounding in the result.
  EXPECT_EQ(properties.FractionalRetuning(60, 1.0), 0.0);
  // A twelve-tone equal-tempered list as custom tuning retunes by rounding only.
  for (double ratio : EqualTemperedScale()) {
    Document().mTuning.Append(ratio);
  }
  Document().UpdateTuning();
  PumpUntilIdle();
  // Notes 0 and 127 are the ends of the MIDI range, where an error that adds up per octave would
  // be largest.
  for (int note : {0, 40, 69, 127}) {
    EXPECT_NEAR(properties.FractionalRetuning(note, 0.0), 0.0, 1e-9) << note;
  }
}

TEST_F(PlayerInstrumentGlobalPropertiesTest, HandlingAControlChangeAllocatesNothing) {
  TPlayerInstrumentGlobalProperties& properties = Build();
  const int64_t allocations = AudioRoleAllocations([&] {
    // 78 is outside the table and 121 is the reset, so the path that ignores a controller and the
    // one that restores defaults are counted too.
    for (int controller : {1, 5, 7, 9, 14, 15, 70, 75, 78, 121, 126, 127}) {
      properties.HandleControlChange(0, -1, controller, 90, 4);
    }
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
