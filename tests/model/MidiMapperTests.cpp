// The song's MIDI mapper: the register of the song's MIDI mappings and its events, the action
// script run through a LuaJIT engine of the test hook (its actions, limits and failure boxes),
// the messages handed to the script, and the action bindings with their invokers.

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/folders/UserSettings.h"
#include "base/text/Placeholders.h"
#include "document/DocumentRoot.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/MidiActionMappings.h"
#include "model/song/MidiMapper.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/model/ActionScriptTestSupport.h"
#include "tests/model/LuaTestScriptingEngine.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Document classes of these tests live outside the anonymous namespace: their class names
// become element names.
class TMapperTestDevice : public TNamedTestDevice {
public:
  // Called here because the object has its final type only in this constructor; during a base
  // constructor its dynamic type is still the base.
  TMapperTestDevice() : TNamedTestDevice(u"Delay", u"Delay") { InitTypeName(); }
};

namespace {

std::string MapperUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The log observer is a plain function without a context argument, so it finds its target through
// this pointer. Null while no test of the fixture is running.
std::vector<std::string>* sMapperLogLines = nullptr;

// Keeps only entries of the "MIDI" category, so indices into the recorded lines do not depend on
// what else gets logged.
void RecordMapperLogEntry(const TString& category, const TString& text) {
  if (sMapperLogLines && MapperUtf8(category) == "MIDI") {
    sMapperLogLines->push_back(MapperUtf8(text));
  }
}

// Records the register's events: change and code.
class TMappingEventRecorder : public TObserver {
public:
  explicit TMappingEventRecorder(EThreadRole role = kThreadRoleGui) : TObserver(role) {}
  void OnEvent(TObservable* sender, int code) {
    const auto* event = dynamic_cast<TMidiMappingAddedRemovedOrChangedObservable*>(sender);
    // An event counts only if its mapping still exists, and only for the two change codes. The
    // text holds the kind and the code, so a new mapping gives "added 2" and then "added 3".
    if (event && event->Mapping() && (code == TObservable::kWillChange || code == TObservable::kDidChange)) {
      mEvents.push_back(std::string(event->Change() == 0   ? "added"
                                    : event->Change() == 1 ? "removed"
                                                           : "changed") +
                        " " + std::to_string(code));
    }
  }
  std::vector<std::string> mEvents;
};

// The script most tests install. Its names are unsorted and include "a" beside "A", so that order
// and case must survive. invoke_action joins every field of the message into one string, with
// name, value and boolean first. It also reads the global song_rename, which strict mode turns
// into an error if it was never set, so a test that fires an action has to call
// RegisterSongRename() first.
const char* const kMapperStandardScript = R"(
MAX_SEQUENCE_MAPPINGS = 16
MAX_TRACK_MAPPINGS = 8
MAX_SEND_TRACK_MAPPINGS = 4
function available_actions() return { "B", "a", "A" } end
invoked = {}
function invoke_action(name, message)
  invoked[#invoked + 1] = name .. ":" .. tostring(message.int_value) .. ":" .. tostring(message.boolean_value)
    .. ":" .. tostring(message:is_trigger()) .. ":" .. tostring(message:is_switch())
    .. ":" .. tostring(message:is_rel_value()) .. ":" .. tostring(message:is_abs_value())
    .. ":" .. tostring(message.value_min_scaling) .. ":" .. tostring(message.value_max_scaling)
  if song_rename then song_rename(name) end
end
)";

class MidiMapperTest : public ActionScriptTest {
protected:
  // Tells the base fixture which mapping switch and which script file name these tests work with.
  MidiMapperTest() : ActionScriptTest(EMapping::kMidi, "GlobalMidiActions.lua") {}
  void SetUp() override {
    ActionScriptTest::SetUp();
    // The target is set before the observer, so no entry arrives without a place to go. TearDown
    // undoes the two in reverse order.
    sMapperLogLines = &mLogLines;
    SetLogEntryObserver(&RecordMapperLogEntry);
  }
  void TearDown() override {
    SetLogEntryObserver(nullptr);
    sMapperLogLines = nullptr;
    ActionScriptTest::TearDown();
  }
  // Goes through the current song, so mSong must be set before this or a helper built on it is
  // used.
  TMidiMapper& Mapper() const { return mSong->MidiMapper(); }
  std::vector<std::string> Actions() const {
    std::vector<std::string> actions;
    for (const TString& action : Mapper().AvailableActions()) {
      actions.push_back(MapperUtf8(action));
    }
    return actions;
  }
  // In the order sequence, track, send track.
  std::vector<int> Limits() const {
    return {Mapper().MaxSequenceMappings(), Mapper().MaxTrackMappings(), Mapper().MaxSendTrackMappings()};
  }
  // An action binding in the song with one controller mapping.
  TMidiActionMappings* AddBinding(const char16_t* action, TMidiMapping::TControllerMode mode) const {
    const TPtr<TMidiActionMappings> binding(new TMidiActionMappings());
    binding->mAction = TString(action);
    Mapper().ActionMappings().AppendNode(binding.Get());
    const TPtr<TMidiMapping> mapping(new TMidiMapping());
    mapping->mControllerMode.SetEnumValue(mode);
    binding->MidiMappings().AppendNode(mapping.Get());
    return binding.Get();
  }
  // Calls the mapping's controller handler the way an incoming message would, with the context
  // stored beside it. There is no null check, so the mapping must still belong to a binding.
  static void Fire(TMidiMapping& mapping, int value) {
    const TMidiMappingHandlers& handlers = mapping.Handlers();
    handlers.mController(handlers.mContext, value);
  }

  std::vector<std::string> mLogLines;
};

// ---- the script

TEST_F(MidiMapperTest, WithTheSwitchOffNoScriptRunsButTheRegisterWorks) {
  // A good script is installed on purpose: only the switch keeps it from running. The switch is
  // set before NewSong(), because the song's mapper loads the script when the song is made.
  WriteInstalledScript(kMapperStandardScript);
  SetMidiActionScriptSwitch(false);
  mSong = NewSong();
  EXPECT_FALSE(Mapper().HasScriptingEngine());
  // The hook notes a mask for each engine it makes, so an empty list means that none was
  // requested.
  EXPECT_TRUE(mHook.mOptionMasks.empty());
  EXPECT_TRUE(Actions().empty());
  // With no script run the limits stay 0, unlike the guessed 128, 64, 32 of a script that ran but
  // gave none.
  EXPECT_EQ(Limits(), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(mBoxes.empty());

  mSong->InsertTrack(0);
  const TPtr<TFilterDevice> device(new TNamedTestDevice(u"Delay", u"Delay"));
  mSong->Tracks().At(0)->FilterDevices().InsertDevice(device.Get(), 1, false);
  device->ParameterAt(1)->AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  EXPECT_EQ(Mapper().FindMappings(TMidiMapping::kControllers, 0, 7).size(), 1u);
  TMidiActionMappings* binding = AddBinding(u"A", TMidiMapping::kAbsolute7Bit);
  Fire(*binding->MidiMappings().At(0), 100);  // nothing to invoke, nothing breaks
}

TEST_F(MidiMapperTest, TheScriptNamesTheActionsAndLimits) {
  WriteInstalledScript(kMapperStandardScript);
  mSong = NewSong();
  ASSERT_TRUE(Mapper().HasScriptingEngine());
  // One entry means that one engine was made for the song.
  EXPECT_EQ(mHook.mOptionMasks, std::vector<int>{31});
  EXPECT_EQ(Actions(), (std::vector<std::string>{"B", "a", "A"}));
  EXPECT_TRUE(Mapper().IsActionAvailable(TString(u"A")));
  EXPECT_TRUE(Mapper().IsActionAvailable(TString(u"a")));
  EXPECT_TRUE(Mapper().IsActionAvailable(TString(u"B")));
  // Names are compared with their case: the script lists "B" but not "b".
  EXPECT_FALSE(Mapper().IsActionAvailable(TString(u"b")));
  EXPECT_EQ(Limits(), (std::vector<int>{16, 8, 4}));
  EXPECT_TRUE(mBoxes.empty());
  ASSERT_FALSE(mLogLines.empty());
  EXPECT_EQ(mLogLines[0],
            "Loading MIDI actions from file '" + mResourceFolder + "Scripts/GlobalMidiActions.lua'...");
  EXPECT_EQ(Engine().GlobalText("Message ~= nil"), "true") << "the class is a global";
  // Reading an undeclared name raises in strict mode, so pcall returns false and the error.
  // tostring() uses the first of the two.
  EXPECT_EQ(Engine().GlobalText("pcall(function() return undefined_name end)"), "false") << "strict mode";
  // Every call scope entered while loading has been left again.
  EXPECT_EQ(Engine().mCallDepth, 0);
}

TEST_F(MidiMapperTest, ScriptFailuresGiveTheirBoxes) {
  struct TCase {
    const char* name;
    std::string script;
    std::vector<std::string> actions;
    std::vector<int> limits;
    std::string box;  // the start of the one box; empty for none
    bool warning;
  };
  const std::string fullLimits =
      "MAX_SEQUENCE_MAPPINGS = 1 MAX_TRACK_MAPPINGS = 2 MAX_SEND_TRACK_MAPPINGS = 3\n";
  // The rows show how far loading gets. With an invalid entry the names before it stay, so 'x' is
  // kept and 'y' behind the 5 is lost. If one limit is missing, all three are replaced by the
  // guessed 128, 64, 32, even the two that were given, with a logged warning instead of a box. If
  // available_actions() raises, the limits stay 0, because they are not taken over after that. A
  // script that does not run gives the guesses without the warning.
  const std::vector<TCase> cases{
      {"invalid value",
       fullLimits + "function available_actions() return { 'x', 5, 'y' } end",
       {"x"},
       {1, 2, 3},
       "Failed to initialize MIDI actions ('actions' list contains an invalid value). MIDI mapping actions "
       "will "
       "not be available. Please try reinstalling the application.",
       false},
      {"no table",
       fullLimits + "function available_actions() return 'x' end",
       {},
       {1, 2, 3},
       "Failed to initialize MIDI actions (failed to resolve 'actions'). MIDI mapping actions will not be "
       "available. Please try reinstalling the application.",
       false},
      {"two limits",
       "MAX_SEQUENCE_MAPPINGS = 1 MAX_TRACK_MAPPINGS = 2\nfunction available_actions() return {} end",
       {},
       {128, 64, 32},
       "",
       true},
      {"raising",
       fullLimits + "function available_actions() error('broken list') end",
       {},
       {0, 0, 0},
       "Failed to initialize MIDI actions. MIDI mapping actions will not be available. Please try "
       "reinstalling "
       "the application.\n\n",
       false},
      {"not running",
       "this is no lua",
       {},
       {128, 64, 32},
       "Failed to initialize MIDI actions. MIDI mapping actions will not be available. Please try "
       "reinstalling "
       "the application.\n\n",
       false},
  };
  for (const TCase& test : cases) {
    // Boxes and log lines add up over the whole test, so each case starts with empty lists.
    mBoxes.clear();
    mLogLines.clear();
    WriteInstalledScript(test.script);
    mSong = NewSong();
    EXPECT_EQ(Actions(), test.actions) << test.name;
    EXPECT_EQ(Limits(), test.limits) << test.name;
    if (test.box.empty()) {
      EXPECT_TRUE(mBoxes.empty()) << test.name;
    } else {
      ASSERT_EQ(mBoxes.size(), 1u) << test.name;
      // Only the start is compared, because in some cases the engine's own error text follows.
      EXPECT_EQ(mBoxes[0].substr(0, test.box.size()), test.box) << test.name;
      // The caption is the product name, expanded from its placeholder as the mapper does it.
      EXPECT_EQ(mCaptions[0], MapperUtf8(ExpandProductPlaceholders(TString(u"$MProductString"))))
          << test.name;
    }
    const bool warned =
        std::find(mLogLines.begin(), mLogLines.end(),
                  "Warning: global MIDI actions do not export max sequence/track mapping consts. "
                  "Guessing some...") != mLogLines.end();
    EXPECT_EQ(warned, test.warning) << test.name;
    // Lets go of the song, and with it the mapper and its engine, before the next script is
    // written.
    mSong = nullptr;
  }
}

TEST_F(MidiMapperTest, ACustomScriptWinsEvenWhenItFails) {
  WriteInstalledScript(kMapperStandardScript);
  WriteCustomScript("error('custom script broken')");
  mSong = NewSong();
  // The installed script would have given "B", "a" and "A". The empty list shows that a failing
  // custom script is not replaced by the installed one.
  EXPECT_TRUE(Actions().empty());
  EXPECT_EQ(Limits(), (std::vector<int>{128, 64, 32}));
  ASSERT_EQ(mBoxes.size(), 1u);
  // rfind with position 0 can match at the start only, so a result of 0 means the text begins this
  // way.
  EXPECT_EQ(
      mBoxes[0].rfind(
          "Failed to initialize custom MIDI actions from the user preferences: '" + mCustomScript + "'.", 0),
      0u);
  EXPECT_NE(
      mBoxes[0].find("default MIDI mapping script at '" + mResourceFolder + "Scripts/GlobalMidiActions.lua'"),
      std::string::npos);
  EXPECT_NE(mBoxes[0].find("Script Error:\n"), std::string::npos);
  EXPECT_NE(mBoxes[0].find("custom script broken"), std::string::npos);

  mBoxes.clear();
  WriteCustomScript("function available_actions() return { 'Mine' } end");
  // The script is read when a song is made, so the corrected one needs a new song.
  mSong = NewSong();
  EXPECT_EQ(Actions(), std::vector<std::string>{"Mine"});
}

TEST_F(MidiMapperTest, NoScriptGivesTheMissingScriptBox) {
  // No script was written, neither an installed nor a custom one.
  mSong = NewSong();
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0],
            "Could not find the applications default MIDI action script (GlobalMidiActions.lua).\n"
            "MIDI mappings will not be available. Please try reinstalling the application.");
  EXPECT_TRUE(Mapper().HasScriptingEngine()) << "the engine stays";
  EXPECT_EQ(Limits(), (std::vector<int>{128, 64, 32}));
}

// ---- messages

TEST(MidiActionMessageTest, MessagesFollowTheMappingsModes) {
  // One message to build and what it must hold. Where kind is 2, value is not used, since a note
  // off carries none.
  struct TCase {
    const char* name;
    int kind;  // 0 controller, 1 note on, 2 note off
    int mode;  // controller or note mode
    int value;
    int type;
    int expectedValue;
    bool booleanValue;
    bool isTrigger;
  };
  // Relative modes turn 7 bits into a signed step. Two's complement: 127 - 128 = -1. Signed bit:
  // 65 is 64 + 1 and gives +1, while 1 without the 64 gives -1. Signed bit 2 has the signs the
  // other way round, so 70 = 64 + 6 gives -6. Binary offset: 60 - 64 = -4. The boolean is true for
  // a positive step, and for absolute values only above 64. A gate note on gives 127 whatever its
  // velocity, and a trigger carries no value, shown as -1.
  const std::vector<TCase> cases{
      {"two's comp 127", 0, TMidiMapping::kRelativeTwosComplement, 127, 3, -1, false, true},
      {"two's comp 1", 0, TMidiMapping::kRelativeTwosComplement, 1, 3, 1, true, true},
      {"signed bit 65", 0, TMidiMapping::kRelativeSignedBit, 65, 3, 1, true, true},
      {"signed bit 1", 0, TMidiMapping::kRelativeSignedBit, 1, 3, -1, false, true},
      {"signed bit 2, 70", 0, TMidiMapping::kRelativeSignedBit2, 70, 3, -6, false, true},
      {"bin offset 60", 0, TMidiMapping::kRelativeBinOffset, 60, 3, -4, false, true},
      {"absolute 64", 0, TMidiMapping::kAbsolute7Bit, 64, 2, 64, false, false},
      {"absolute 65", 0, TMidiMapping::kAbsolute7Bit, 65, 2, 65, true, true},
      {"trigger on", 1, TMidiMapping::kTrigger, 100, 1, -1, false, true},
      {"gate on", 1, TMidiMapping::kGate, 10, 2, 127, true, true},
      {"value on", 1, TMidiMapping::kValue, 64, 2, 64, false, false},
      {"gate off", 2, TMidiMapping::kGate, 0, 2, 0, false, false},
      {"trigger off", 2, TMidiMapping::kTrigger, 0, 0, -1, false, false},
  };
  for (const TCase& test : cases) {
    const TPtr<TMidiMapping> mapping(new TMidiMapping());
    // The mode that a case is not about gets a fixed value, so the mapping is fully set in each
    // case.
    mapping->mControllerMode.SetEnumValue(
        static_cast<TMidiMapping::TControllerMode>(test.kind == 0 ? test.mode : 0));
    mapping->mNoteMode.SetEnumValue(static_cast<TMidiMapping::TNoteMode>(test.kind == 0 ? 2 : test.mode));
    // Differs from the maximum's untouched 1.0, so mixed up or uncopied scaling values would be
    // noticed.
    mapping->mMin = 0.25f;
    const TMidiActionMessage message = test.kind == 0
                                           ? TMidiActionMessage::FromController(*mapping, test.value)
                                       : test.kind == 1 ? TMidiActionMessage::FromNoteOn(*mapping, test.value)
                                                        : TMidiActionMessage::FromNoteOff(*mapping);
    EXPECT_EQ(message.mType, test.type) << test.name;
    EXPECT_EQ(message.mValue, test.expectedValue) << test.name;
    EXPECT_EQ(message.mBooleanValue, test.booleanValue) << test.name;
    EXPECT_EQ(message.IsTrigger(), test.isTrigger) << test.name;
    EXPECT_EQ(message.mMinScaling, 0.25f) << test.name;
    EXPECT_EQ(message.mMaxScaling, 1.0f) << test.name;
  }
}

// ---- bindings and invocation

TEST_F(MidiMapperTest, AFiredBindingCallsTheScriptAsOneUndoStep) {
  WriteInstalledScript(kMapperStandardScript);
  mSong = NewSong();
  mSong->InsertTrack(0);
  // Kept to redefine the script's function later in this same state.
  lua_State* state = Engine().LuaState();
  // Must come before the first firing, as the script reads song_rename under strict mode.
  RegisterSongRename();

  TMidiActionMappings* binding = AddBinding(u"A", TMidiMapping::kRelativeTwosComplement);
  TMidiMapping& mapping = *binding->MidiMappings().At(0);
  EXPECT_EQ(mapping.BindingKind(), TMidiMapping::kBoundToAction);
  // Drops the steps from inserting the track and adding the binding, so the count below covers the
  // firing alone.
  mSong->ClearUndoHistory();
  Fire(mapping, 127);
  // 127 in two's complement is -1, so the boolean is false. The four flags after it are trigger,
  // switch, relative and absolute, and the last two numbers are the scaling range 0 to 1.
  EXPECT_EQ(Engine().GlobalText("invoked[1]"), "A:-1:false:true:true:true:false:0:1");
  EXPECT_EQ(MapperUtf8(mSong->Tracks().At(0)->mName.Value()), "A");
  EXPECT_EQ(UndoStepCount(*mSong), 1) << "both changes in one step";
  mSong->Undo();
  EXPECT_NE(MapperUtf8(mSong->Tracks().At(0)->mName.Value()), "A");

  // A renamed action is used at the next firing; an unknown one invokes nothing.
  binding->mAction = TString(u"B");
  Fire(mapping, 1);
  EXPECT_EQ(Engine().GlobalText("invoked[2]"), "B:1:true:true:true:true:false:0:1");
  binding->mAction = TString(u"b");
  Fire(mapping, 1);
  // Still 2: the name is checked against the script's list, with its case, before the script is
  // called.
  EXPECT_EQ(Engine().GlobalText("#invoked"), "2");

  // A script error is reported, not thrown.
  binding->mAction = TString(u"a");
  // Strict mode catches only reads of missing names, so a global can be replaced from outside. The
  // listed name "a" is used so that the call really reaches the function.
  luaL_dostring(state, "function invoke_action() error('action failed') end");
  Fire(mapping, 1);
  // An error while an action runs goes to the engine's error report. Message boxes are for
  // failures while loading.
  ASSERT_EQ(Engine().mReported.size(), 1u);
  EXPECT_NE(Engine().mReported[0].find("action failed"), std::string::npos);
  EXPECT_TRUE(mBoxes.empty());
  // The call scope has to be left on the error path too, or the depth would stay at 1.
  EXPECT_EQ(Engine().mCallDepth, 0);
}

TEST_F(MidiMapperTest, ABindingOutsideTheSongInvokesNothing) {
  WriteInstalledScript(kMapperStandardScript);
  mSong = NewSong();
  // References of their own, since binding and mapping are both taken out of their lists and used
  // afterwards.
  const TPtr<TMidiActionMappings> binding(AddBinding(u"A", TMidiMapping::kAbsolute7Bit));
  const TPtr<TMidiMapping> mapping(binding->MidiMappings().At(0));
  Mapper().ActionMappings().RemoveAt(0);
  // The mapping still has its handler here, because it is still in the binding. What stops the
  // call is that the binding is no longer in a song.
  Fire(*mapping, 100);
  EXPECT_EQ(Engine().GlobalText("#invoked"), "0");
  binding->MidiMappings().RemoveAt(0);
  EXPECT_EQ(mapping->BindingKind(), TMidiMapping::kUnbound) << "the invoker went with the mapping";
  EXPECT_EQ(binding->InvokerCount(), 0);
}

// ---- the register

TEST_F(MidiMapperTest, TheRegisterFollowsTheSongsMappingsAndAnnouncesThem) {
  mSong = NewSong();
  // Lives on the stack and dies before the fixture's song, so it must be taken off the observable
  // at the end of the test.
  TMappingEventRecorder recorder;
  Mapper().MappingChangeObservable().AddNotifier(&recorder, &TMappingEventRecorder::OnEvent);
  mSong->InsertTrack(0);
  const TPtr<TFilterDevice> device(new TNamedTestDevice(u"Delay", u"Delay"));
  mSong->Tracks().At(0)->FilterDevices().InsertDevice(device.Get(), 1, false);
  device->ParameterAt(1)->AddMidiMapping(TMidiMapping::kControllers, 0, 1);
  device->ParameterAt(2)->AddMidiMapping(TMidiMapping::kControllers, 0, 2);
  // Each new mapping gives one pair of events, will-change before did-change, and inserting the
  // track and the device gives none.
  EXPECT_EQ(recorder.mEvents, (std::vector<std::string>{"added 2", "added 3", "added 2", "added 3"}));
  recorder.mEvents.clear();
  device->ParameterAt(1)->RemoveMidiMapping();
  EXPECT_EQ(recorder.mEvents, (std::vector<std::string>{"removed 2", "removed 3"}));
  recorder.mEvents.clear();
  // Writing a member of a registered mapping is announced by the register itself, without any
  // further call.
  device->ParameterAt(2)->GetMidiMapping()->mChannel = 5;
  EXPECT_EQ(recorder.mEvents, (std::vector<std::string>{"changed 2", "changed 3"}));

  // Macros, modulation sets, sample chains and phrase script devices of instruments; action
  // bindings apart.
  AppendInstrument(*mSong, u"Keys");
  TKorvaneInstrument& instrument = *mSong->Instruments().At(0);
  // From here on one mapping is put into each kind of place an instrument can hold one.
  instrument.GlobalProperties().GetMacro(3)->AddMidiMapping(TMidiMapping::kNotes, 1, 60);
  TSampleModulationSet* set = instrument.SampleGenerator().InsertModulationSet(0);
  const TPtr<TFilterDevice> modulation(new TNamedTestDevice(u"Modulation", u"Modulation"));
  set->Devices().AppendNode(modulation.Get());
  modulation->ParameterAt(1)->AddMidiMapping(TMidiMapping::kControllers, 2, 3);
  TSampleFilterDeviceChain* chain = instrument.SampleGenerator().InsertDeviceChain(0);
  const TPtr<TFilterDevice> effect(new TNamedTestDevice(u"Delay", u"Delay"));
  chain->Devices().AppendNode(effect.Get());
  effect->ParameterAt(2)->AddMidiMapping(TMidiMapping::kControllers, 2, 4);
  TInstrumentPhrase* phrase = instrument.PhraseGenerator().InsertPhrase(0);
  // A phrase without script parameters would make the next line use one that does not exist.
  ASSERT_GT(phrase->ScriptDevice().ParameterCount(), 0);
  phrase->ScriptDevice().ParameterAt(0)->AddMidiMapping(TMidiMapping::kControllers, 2, 5);
  AddBinding(u"A", TMidiMapping::kAbsolute7Bit);
  // Five are the device's second parameter, whose neighbour was removed above, and the macro,
  // modulation, effect and phrase ones. The binding's mapping is not among them and is counted
  // apart.
  EXPECT_EQ(Mapper().ParameterMappings().size(), 5u);
  EXPECT_EQ(Mapper().ActionMappingMappings().size(), 1u);
  const std::vector<TWeakPtr<TMidiMapping>> found = Mapper().FindMappings(TMidiMapping::kControllers, 2, 4);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Get(), effect->ParameterAt(2)->GetMidiMapping());

  // Whole parts leaving take their mappings with them.
  mSong->Instruments().RemoveAt(0);
  // The four mappings inside the instrument are gone, leaving the one of the track's device.
  EXPECT_EQ(Mapper().ParameterMappings().size(), 1u);
  mSong->Tracks().At(0)->FilterDevices().RemoveDevice(device.Get(), false);
  EXPECT_TRUE(Mapper().ParameterMappings().empty());
  Mapper().MappingChangeObservable().RemoveNotifier(&recorder, &TMappingEventRecorder::OnEvent);
}

TEST_F(MidiMapperTest, ALoadedSongRegistersTheMappingsItReads) {
  // The loading song has to make the device from the class name in the text, so the class must be
  // registered under that name.
  RegisterDocumentClass<TMapperTestDevice>(TString(u"TMapperTestDevice"));
  // The device model's start-up registers the mappings.
  RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
  mSong = NewSong();
  mSong->InsertTrack(0);
  const TPtr<TFilterDevice> device(new TMapperTestDevice());
  mSong->Tracks().At(0)->FilterDevices().InsertDevice(device.Get(), 1, false);
  device->ParameterAt(2)->AddMidiMapping(TMidiMapping::kNotes, 3, 64);
  AddBinding(u"A", TMidiMapping::kAbsolute7Bit);
  const std::string text = SavedText(*mSong, TDocumentNode::kSaveAllMembers);

  const TPtr<TKorvaneSong> loaded = NewSong();
  LoadText(*loaded, text);
  // Asked of the loaded song's register, not of mSong's. Both songs exist at this point and each
  // has a mapper of its own.
  ASSERT_EQ(loaded->MidiMapper().FindMappings(TMidiMapping::kNotes, 3, 64).size(), 1u);
  ASSERT_EQ(loaded->MidiMapper().ActionMappings().Count(), 1);
  TMidiActionMappings& binding = *loaded->MidiMapper().ActionMappings().At(0);
  EXPECT_EQ(MapperUtf8(binding.mAction.Value()), "A");
  EXPECT_EQ(binding.InvokerCount(), 1) << "the read mapping has its invoker";
}

TEST_F(MidiMapperTest, APastedDeviceLosesMappingsOfMessagesTheSongMapsAlready) {
  mSong = NewSong();
  mSong->InsertTrack(0);
  TTrackFilterDeviceChain& chain = mSong->Tracks().At(0)->FilterDevices();
  const TPtr<TFilterDevice> first(new TNamedTestDevice(u"Delay", u"Delay"));
  chain.InsertDevice(first.Get(), 1, false);
  first->ParameterAt(1)->AddMidiMapping(TMidiMapping::kControllers, 0, 10);
  const TPtr<TFilterDevice> pasted(new TNamedTestDevice(u"Delay", u"Delay"));
  // Both mappings are made while the device is in no song, so the clash with the first device
  // cannot show before the insert.
  pasted->ParameterAt(1)->AddMidiMapping(TMidiMapping::kControllers, 0, 10);
  pasted->ParameterAt(2)->AddMidiMapping(TMidiMapping::kControllers, 0, 11);
  // Inserting compares the device's mappings with those of the song: the message ending in 10 is
  // taken by the first device and is dropped, the one ending in 11 is free and stays.
  chain.InsertDevice(pasted.Get(), 2, false);
  EXPECT_EQ(pasted->ParameterAt(1)->GetMidiMapping(), nullptr);
  EXPECT_NE(pasted->ParameterAt(2)->GetMidiMapping(), nullptr);
  // One mapping from the first device and one from the pasted device.
  EXPECT_EQ(Mapper().ParameterMappings().size(), 2u);
}

}  // namespace
