/*
 * Checks how the VST3 shell presents its document's parameters, programs and MIDI controllers to a
 * host. Values enter by two paths, the edit controller's calls and the parameter queues of a
 * process call, and the tests follow them to the document, the recording engine and the recording
 * host handler. Work that ends on the GUI role becomes visible after PumpRole, so tests pump
 * before they check it and clear the recorded calls between steps. Several case tables run against
 * one shell and depend on the state that earlier rows leave.
 */
#include "hosting/vst3/Vst3Conversions.h"
#include "tests/shell/Vst3ShellTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string Vst3Text(const String128 text) { return String128ToString(text).ToStdString(TString::kEncodingUtf8); }

std::u16string Vst3Utf16(const char* text) {
  const TString string(text);
  return std::u16string(string.Chars(), static_cast<std::size_t>(string.Length()));
}

// Neither programs nor an instrument: a document that is an effect without a program list.
class TVst3EffectDocument : public TLumboPluginDocument {
public:
  // With these two answers the shell registers neither the preset parameter nor the MIDI ones, and
  // it maps no MIDI controllers.
  bool IsInstrument() const override { return false; }
  int ProgramCount() const override { return 0; }
  static TLumboPluginDocument* Make() { return new TVst3EffectDocument(); }
};

using Vst3ParameterTest = Vst3RecordingShellTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

TEST_F(Vst3ParameterTest, TheRegisteredParametersOfTheProduct) {
  TVst3PluginShell& shell = NewInitializedShell();
  IEditController* controller = Controller(shell);
  // A null mTitle means that the expected title comes from the document, looked up by the
  // parameter's id.
  struct TRow {
    ParamID mId;
    const char* mTitle;
    int32 mFlags;
    int32 mSteps;
    double mDefault;
  };
  // The rows stand in registration order: the preset, eight macros, then five MIDI parameters, 14
  // in all. Flags 0x8008 combine the SDK's program change and list flags, without the automation
  // flag of value 1 that the other rows carry.
  std::vector<TRow> rows = {{0x7FFFFFFD, "Preset", 0x8008, 128, 0.0}};
  for (int macro = 0; macro < 8; ++macro) {
    // The macros' ids equal their document indexes, and their defaults are the values the new
    // document holds.
    rows.push_back({static_cast<ParamID>(macro), nullptr, 1, 0, shell.Document()->ParameterValue(macro)});
  }
  // The defaults are resting positions: 0.5 centres the pitch bend and 1.0 is full volume. Sustain
  // alone among the MIDI parameters has a step count of 1, an on/off switch.
  rows.push_back({0x7FFFFFFB, "MIDI: Pitchbend", 1, 0, 0.5});
  rows.push_back({0x7FFFFFFA, "MIDI: Channel Pressure", 1, 0, 0.0});
  rows.push_back({0x7FFFFFF9, "MIDI: Modulation Wheel", 1, 0, 0.0});
  rows.push_back({0x7FFFFFF8, "MIDI: Volume", 1, 0, 1.0});
  rows.push_back({0x7FFFFFF7, "MIDI: Sustain", 1, 1, 0.0});
  ASSERT_EQ(controller->getParameterCount(), static_cast<int32>(rows.size()));
  for (int32 index = 0; index < controller->getParameterCount(); ++index) {
    const TRow& row = rows[static_cast<std::size_t>(index)];
    ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(index, info), kResultOk);
    EXPECT_EQ(info.id, row.mId) << index;
    const std::string title =
        row.mTitle ? row.mTitle
                   : shell.Document()->ParameterInfo(static_cast<int>(row.mId)).mName.ToStdString(TString::kEncodingUtf8);
    EXPECT_EQ(Vst3Text(info.title), title) << index;
    EXPECT_EQ(Vst3Text(info.shortTitle), "") << index;
    EXPECT_EQ(info.flags, row.mFlags) << index;
    EXPECT_EQ(info.stepCount, row.mSteps) << index;
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, row.mDefault) << index;
    EXPECT_EQ(info.unitId, kRootUnitId) << index;
  }
  ParameterInfo macro{};
  // Index and id differ here: the preset takes index 0, so index 1 is the macro with id 0.
  controller->getParameterInfo(1, macro);
  EXPECT_EQ(Vst3Text(macro.title), "Macro 1 (N/A)");
  EXPECT_EQ(Vst3Text(macro.units), shell.Document()->ParameterInfo(0).mUnit.ToStdString(TString::kEncodingUtf8));
}

TEST_F(Vst3ParameterTest, AnEffectWithoutProgramsRegistersOnlyItsMacros) {
  // The maker has to be set before the shell is made, and it is reset before the first ASSERT,
  // which could otherwise leave the test with the maker still in place for later ones.
  SetPluginDocumentMakerForTesting(&TVst3EffectDocument::Make);
  TVst3PluginShell& shell = NewInitializedShell();
  SetPluginDocumentMakerForTesting(nullptr);
  ASSERT_EQ(Controller(shell)->getParameterCount(), 8);
  ParameterInfo info{};
  Controller(shell)->getParameterInfo(0, info);
  EXPECT_EQ(info.id, 0u);
  EXPECT_EQ(Units(shell)->getProgramListCount(), 0);
  ParamID id = 0;
  // Controller 64, sustain, has a parameter on an instrument; here the lookup finds none.
  EXPECT_EQ(MidiMapping(shell)->getMidiControllerAssignment(0, 0, 64, id), kResultFalse);
}

TEST_F(Vst3ParameterTest, ControllerCallsForEveryKindOfIdentifier) {
  TVst3PluginShell& shell = NewInitializedShell();
  IEditController* controller = Controller(shell);
  TAudioPluginShell::TDocument& document = *shell.Document();
  // Taken from the document at 0.25, so the macro row checks that the controller passes the
  // document's own text through and can parse it back.
  const std::string macroText = document.ParameterValueText(3, 0.25f).ToStdString(TString::kEncodingUtf8);
  struct TCase {
    const char* mName;
    ParamID mId;
    double mSet;
    tresult mSetResult;
    double mRead;  // get normalised afterwards
    double mTextValue;
    const char* mText;  // null: the call fails
    const char* mParse;
    tresult mParseResult;
    double mParsed;
    double mPlain;
    double mPlainNormalised;
  };
  const std::string program64 = document.ProgramName(64).ToStdString(TString::kEncodingUtf8);
  // Row order matters, as all rows share one document. The preset rows return kResultFalse
  // although the program changes: 1.0 would be step 128, is held at the last program 127 and reads
  // back as 127/128. NaN selects program 0 and infinity 127. The bypass snaps to 0 or 1, and its
  // plain value must exceed 0.5 to count as on. The second volume row is refused only because the
  // value is already 0.5.
  const TCase cases[] = {
      {"bypass on", 0x7FFFFFFE, 0.7, kResultOk, 1.0, 0.7, "On", "ON", kResultOk, 1.0, 0.7, 1.0},
      {"bypass off", 0x7FFFFFFE, 0.2, kResultOk, 0.0, 0.2, "Off", "yes", kResultFalse, 0.0, 0.4, 0.0},
      {"bypass text off", 0x7FFFFFFE, 0.0, kResultOk, 0.0, 0.0, "Off", "oFf", kResultOk, 0.0, 0.5, 0.0},
      {"preset top", 0x7FFFFFFD, 1.0, kResultFalse, 127.0 / 128.0, 0.5, program64.c_str(), "1", kResultFalse, 0.0,
       64.0, 0.5},
      {"preset middle", 0x7FFFFFFD, 0.5, kResultFalse, 64.0 / 128.0, 0.5, program64.c_str(), "1", kResultFalse, 0.0,
       32.0, 0.25},
      {"preset below", 0x7FFFFFFD, -0.1, kResultFalse, 0.0, 0.5, program64.c_str(), "1", kResultFalse, 0.0, 0.0, 0.0},
      {"preset NaN", 0x7FFFFFFD, kNaN, kResultFalse, 0.0, 0.5, program64.c_str(), "1", kResultFalse, 0.0, 0.0, 0.0},
      {"preset infinity", 0x7FFFFFFD, kInfinity, kResultFalse, 127.0 / 128.0, 0.5, program64.c_str(), "1",
       kResultFalse, 0.0, 0.0, 0.0},
      {"reserved", 0x7FFFFFFC, 0.8, kResultFalse, 0.0, 0.5, nullptr, "1", kResultFalse, 0.0, 50.0, 0.5},
      {"macro", 3, 0.25, kResultOk, 0.25, 0.25, macroText.c_str(), macroText.c_str(), kResultOk, 0.25, 0.3, 0.3},
      {"midi volume", 0x7FFFFFF8, 0.5, kResultOk, 0.5, 0.5, nullptr, nullptr, kResultOk, 0.0, 0.4, 0.4},
      {"midi volume again", 0x7FFFFFF8, 0.5, kResultFalse, 0.5, 0.5, nullptr, nullptr, kResultOk, 0.0, 0.4, 0.4},
      {"unknown", 12345, 0.5, kResultFalse, 0.0, 0.5, nullptr, "1", kResultFalse, 0.0, 0.3, 0.3},
  };
  for (const TCase& test : cases) {
    // The set comes first because the read after it expects the value as the shell stored it,
    // clamped or snapped.
    EXPECT_EQ(controller->setParamNormalized(test.mId, test.mSet), test.mSetResult) << test.mName;
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(test.mId), test.mRead) << test.mName;
    String128 text{};
    const tresult textResult = controller->getParamStringByValue(test.mId, test.mTextValue, text);
    if (test.mText) {
      EXPECT_EQ(textResult, kResultOk) << test.mName;
      EXPECT_EQ(Vst3Text(text), test.mText) << test.mName;
    } else if (test.mId != 0x7FFFFFF8) {
      EXPECT_EQ(textResult, kResultFalse) << test.mName;
    }
    if (test.mParse) {
      // A mutable copy is needed, since the interface takes a non-const character pointer.
      std::u16string parse = Vst3Utf16(test.mParse);
      // The start value lies outside 0 .. 1, so a call that reports success without writing a
      // result fails the comparison.
      ParamValue parsed = -1.0;
      EXPECT_EQ(controller->getParamValueByString(test.mId, parse.data(), parsed), test.mParseResult) << test.mName;
      if (test.mParseResult == kResultOk) {
        EXPECT_NEAR(parsed, test.mParsed, 1e-6) << test.mName;
      }
    }
    EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(test.mId, test.mPlain), test.mPlainNormalised) << test.mName;
  }
  // Left by the infinity row, the last one that touches the preset.
  EXPECT_EQ(document.CurrentProgram(), 127);
  // The MIDI parameters' texts and conversions are their range's: -1 .. 1 for the pitch bend.
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(0x7FFFFFFB, 0.75), 0.5);
  // The inverse of the line above: (0.5 + 1) / 2 = 0.75.
  EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(0x7FFFFFFB, 0.5), 0.75);
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(3, 0.3), 0.3);
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(12345, 0.3), 0.3);
}

TEST_F(Vst3ParameterTest, MidiControllersMapOnBusZeroOfAnInstrument) {
  TVst3PluginShell& shell = NewInitializedShell();
  struct TCase {
    int32 mBus;
    int16 mChannel;
    CtrlNumber mController;
    tresult mResult;
    ParamID mId;
  };
  // Channels 0, 9, 15 and 3 get the same ids, so the channel does not take part in the mapping.
  // Numbers 128 and 129 are VST3's additions after the MIDI controllers, for aftertouch and pitch
  // bend. Bus 1, controller 2 and number 130 have no parameter.
  const TCase cases[] = {
      {0, 0, 64, kResultOk, 0x7FFFFFF7},  {0, 9, 64, kResultOk, 0x7FFFFFF7},  {0, 15, 1, kResultOk, 0x7FFFFFF9},
      {0, 3, 7, kResultOk, 0x7FFFFFF8},   {0, 0, 128, kResultOk, 0x7FFFFFFA}, {0, 0, 129, kResultOk, 0x7FFFFFFB},
      {1, 0, 64, kResultFalse, 0},        {0, 0, 2, kResultFalse, 0},         {0, 0, 130, kResultFalse, 0},
  };
  for (const TCase& test : cases) {
    ParamID id = 0;
    EXPECT_EQ(MidiMapping(shell)->getMidiControllerAssignment(test.mBus, test.mChannel, test.mController, id),
              test.mResult)
        << test.mController << " on bus " << test.mBus;
    // On failure the id is not checked, so the zeros in those rows are only fillers.
    if (test.mResult == kResultOk) {
      EXPECT_EQ(id, test.mId) << test.mController;
    }
  }
}

TEST_F(Vst3ParameterTest, QueuesInsideProcess) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  TAudioPluginShell::TDocument& document = *shell.Document();
  TVst3TestParameterChanges changes;
  // Full scale is 16383, sent as the data bytes 7F 7F, low seven bits first.
  changes.mQueues.emplace_back(0x7FFFFFFB, std::vector<TVst3TestParameterQueue::TPoint>{{0, 1.0}, {4, 0.5}});
  // 0.5 * 127 is 63.5 and is cut to 63; the value is not snapped to on or off despite the
  // parameter's single step.
  changes.mQueues.emplace_back(0x7FFFFFF7, std::vector<TVst3TestParameterQueue::TPoint>{{8, 0.5}});
  // NaN becomes 0 and 2.0 is clamped to 127, so bad numbers still give valid data bytes.
  changes.mQueues.emplace_back(0x7FFFFFF8, std::vector<TVst3TestParameterQueue::TPoint>{{9, kNaN}, {10, 2.0}});
  changes.mQueues.emplace_back(0x7FFFFFF9, std::vector<TVst3TestParameterQueue::TPoint>{{11, kInfinity}});
  changes.mQueues.emplace_back(0x7FFFFFFA, std::vector<TVst3TestParameterQueue::TPoint>{{12, 1.0}, {13, 0.3}});
  // The second pressure point cannot be read: it gives no event at offset 13, while the first
  // point and the later queues still take effect.
  changes.mQueues.back().mUnreadable = 1;
  // This reserved id must leave no trace in the MIDI or in the engine's commands.
  changes.mQueues.emplace_back(0x7FFFFFFC, std::vector<TVst3TestParameterQueue::TPoint>{{0, 1.0}});
  // Macros 1 and 2 differ in offset: 0 is applied ahead of the block, 100 travels as an engine
  // command.
  changes.mQueues.emplace_back(1, std::vector<TVst3TestParameterQueue::TPoint>{{0, 0.125}});
  changes.mQueues.emplace_back(2, std::vector<TVst3TestParameterQueue::TPoint>{{100, 0.375}});
  changes.mQueues.emplace_back(0x7FFFFFFD, std::vector<TVst3TestParameterQueue::TPoint>{{50, 0.5}});
  TVst3TestBuffers buffers(256);
  buffers.mData.inputParameterChanges = &changes;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  TVst3RecordingEngine& engine = Recording(shell);
  // The controller MIDI in one list, in the queues' order.
  EXPECT_EQ(engine.mMidiChunks, (std::vector<int>{7}));
  struct TMidi {
    uint8_t mStatus, mData1, mData2;
    int32_t mOffset;
    bool operator==(const TMidi&) const = default;
  };
  std::vector<TMidi> midi;
  // All three bytes are copied, so the two-byte pressure message must have 0 in its unused third
  // byte.
  for (const THostMidiEvent& event : engine.mMidiEvents) {
    midi.push_back({event.mMessage[0], event.mMessage[1], event.mMessage[2], event.mFrameOffset});
  }
  // The pitch bend's 0.5 is the centre, 8192.
  const std::vector<TMidi> expected = {{0xE0, 0x7F, 0x7F, 0}, {0xE0, 0x00, 0x40, 4}, {0xB0, 64, 63, 8},
                                       {0xB0, 7, 0, 9},       {0xB0, 7, 127, 10},    {0xB0, 1, 127, 11},
                                       {0xD0, 127, 0, 12}};
  EXPECT_TRUE(midi == expected);
  // Offset 0 before the block, later offsets as the engine's commands at their offsets (run
  // inside the block).
  EXPECT_FLOAT_EQ(document.ParameterValue(1), 0.125f);
  // The commands keep the order of the queues, not of time: macro 2 at 100 was queued before the
  // program change at 50.
  EXPECT_EQ(engine.mCommandOffsets, (std::vector<int>{100, 50}));
  EXPECT_FLOAT_EQ(document.ParameterValue(2), 0.375f);
  // The document applies a program change of the audio thread on the GUI role; the host does
  // not hear of its own change.
  mHandler.mCalls.clear();
  // Program 64 comes from 0.5 * 128, and it is checked only after the GUI role has run.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(document.CurrentProgram(), 64);
  EXPECT_TRUE(mHandler.mCalls.empty());
}

TEST_F(Vst3ParameterTest, AHostWritingBackTheValuesItReadMakesNoMidi) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  IEditController* controller = Controller(shell);
  TAudioPluginShell::TDocument& document = *shell.Document();
  // 0.127 has no exact binary form, so this macro would show any loss on the way from float to the
  // host's double and back.
  document.SetParameterValue(0, 0.127f);
  std::vector<float> macros;
  for (int index = 0; index < document.ParameterCount(); ++index) {
    macros.push_back(document.ParameterValue(index));
  }
  // As a host restores a state: every parameter written back with the value read from it, to
  // the controller and into the next block.
  TVst3TestParameterChanges changes = test_host::WriteEveryParameterBack(*controller);
  // One queue for each registered parameter: the preset, eight macros and five MIDI parameters.
  ASSERT_EQ(changes.mQueues.size(), 14u);
  TVst3TestBuffers buffers(256);
  buffers.mData.inputParameterChanges = &changes;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  TVst3RecordingEngine& engine = Recording(shell);
  EXPECT_TRUE(engine.mMidiEvents.empty()) << engine.mMidiEvents.size() << " events";
  for (int index = 0; index < document.ParameterCount(); ++index) {
    // Exact equality is intended: a float survives widening to double and narrowing again
    // unchanged.
    EXPECT_EQ(document.ParameterValue(index), macros[static_cast<std::size_t>(index)]) << index;
  }
  // A changed value is MIDI; the same value again is not, a change back is.
  struct TStep {
    ParamID mId;
    ParamValue mValue;
    std::vector<uint8_t> mMessage;  // empty: no event
  };
  // Each step is judged against the value the one before it left. Pressure goes from 0 to 63,
  // stays, then returns to 0; the bend leaves its centre and comes back. Volume 1.0 is silent
  // because that is already its value, so only the step to 0.0 sends a message.
  const TStep steps[] = {
      {0x7FFFFFFA, 0.5, {0xD0, 63}},  {0x7FFFFFFA, 0.5, {}},          {0x7FFFFFFA, 0.0, {0xD0, 0}},
      {0x7FFFFFFB, 1.0, {0xE0, 0x7F, 0x7F}}, {0x7FFFFFFB, 0.5, {0xE0, 0x00, 0x40}}, {0x7FFFFFFB, 0.5, {}},
      {0x7FFFFFF8, 1.0, {}},          {0x7FFFFFF8, 0.0, {0xB0, 7, 0}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(std::to_string(step.mId) + " " + std::to_string(step.mValue));
    // The engine keeps collecting across blocks, so it is emptied to leave just this step's
    // events.
    engine.mMidiEvents.clear();
    TVst3TestParameterChanges change;
    change.mQueues.emplace_back(step.mId, std::vector<TVst3TestParameterQueue::TPoint>{{0, step.mValue}});
    // The buffers hold a pointer to this pass's local object, so it must be set again before each
    // process call.
    buffers.mData.inputParameterChanges = &change;
    ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
    if (step.mMessage.empty()) {
      EXPECT_TRUE(engine.mMidiEvents.empty());
      continue;
    }
    ASSERT_EQ(engine.mMidiEvents.size(), 1u);
    // Only the listed bytes are compared, which leaves the third byte of pressure messages
    // unchecked.
    for (std::size_t at = 0; at < step.mMessage.size(); ++at) {
      EXPECT_EQ(engine.mMidiEvents[0].mMessage[at], step.mMessage[at]) << at;
    }
  }
}

TEST_F(Vst3ParameterTest, TheRootUnitAndTheProgramList) {
  TVst3PluginShell& shell = NewInitializedShell();
  IUnitInfo* units = Units(shell);
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo unit{};
  ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(Vst3Text(unit.name), "Root Unit");
  // The list's id equals the preset parameter's id, which is how a host connects the two.
  EXPECT_EQ(unit.programListId, 0x7FFFFFFD);
  EXPECT_EQ(units->getUnitInfo(1, unit), kResultFalse);
  ASSERT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, 0x7FFFFFFD);
  EXPECT_EQ(Vst3Text(list.name), "Factory Presets");
  EXPECT_EQ(list.programCount, 128);
  EXPECT_EQ(units->getProgramListInfo(1, list), kResultFalse);
  String128 name{};
  ASSERT_EQ(units->getProgramName(0x7FFFFFFD, 0, name), kResultOk);
  EXPECT_EQ(Vst3Text(name), "No Phrase");
  // Valid indexes run from 0 to 127; 128 and -1 are the nearest values outside, and 5 below is no
  // list's id.
  EXPECT_EQ(units->getProgramName(0x7FFFFFFD, 128, name), kResultFalse);
  EXPECT_EQ(units->getProgramName(0x7FFFFFFD, -1, name), kResultFalse);
  EXPECT_EQ(units->getProgramName(5, 0, name), kResultFalse);
  EXPECT_EQ(units->getSelectedUnit(), 0);
  char8 attribute[] = "name";
  // The calls from here on answer kNotImplemented even for valid arguments, unlike the
  // kResultFalse given above for a bad index or list.
  EXPECT_EQ(units->getProgramInfo(0x7FFFFFFD, 0, attribute, name), kNotImplemented);
  EXPECT_EQ(units->hasProgramPitchNames(0x7FFFFFFD, 0), kNotImplemented);
  EXPECT_EQ(units->getProgramPitchName(0x7FFFFFFD, 0, 60, name), kNotImplemented);
  EXPECT_EQ(units->selectUnit(0), kNotImplemented);
  UnitID byBus = 0;
  EXPECT_EQ(units->getUnitByBus(kAudio, kOutput, 0, 0, byBus), kNotImplemented);
  EXPECT_EQ(units->setUnitProgramData(0, 0, nullptr), kNotImplemented);
}

TEST_F(Vst3ParameterTest, TheInstancesOwnChangesAreReportedAndTheHostsAreNot) {
  TVst3PluginShell& shell = NewInitializedShell();
  TAudioPluginShell::TDocument& document = *shell.Document();
  // Runs whatever initialising left for the GUI role, so that it cannot appear among the calls
  // recorded below.
  PumpRole(kThreadRoleGui);
  mHandler.mCalls.clear();
  // A change set of the instance on the GUI role.
  document.BeginParameterChanges();
  document.SetParameterValue(2, 0.25f);
  document.SetParameterValue(2, 0.75f);
  document.EndParameterChanges();
  // Both values are performed in order, not merged to the last, inside one begin and end pair for
  // the parameter.
  EXPECT_EQ(mHandler.mCalls, (std::vector<std::string>{"begin 2", "perform 2 0.25", "perform 2 0.75", "end 2"}));
  // What the host sets is not performed back, even inside a change set.
  mHandler.mCalls.clear();
  document.BeginParameterChanges();
  // Not even a begin or end reaches the handler, although the change set is open.
  Controller(shell)->setParamNormalized(2, 0.125);
  document.EndParameterChanges();
  EXPECT_TRUE(mHandler.mCalls.empty());
  EXPECT_FLOAT_EQ(document.ParameterValue(2), 0.125f);
  // Outside a change set nothing is reported.
  document.SetParameterValue(4, 0.5f);
  EXPECT_TRUE(mHandler.mCalls.empty());
  // The host's program change is not told back; the instance's own one is.
  Controller(shell)->setParamNormalized(TVst3PluginShell::kPresetId, 0.5);
  // The pump comes before the check, as a report could be made only when the GUI role runs.
  PumpRole(kThreadRoleGui);
  EXPECT_TRUE(mHandler.mCalls.empty());
  document.SetCurrentProgram(5);
  PumpRole(kThreadRoleGui);
  // Restart 20 is 16 + 4, the SDK's flags for changed titles and changed values. The list id
  // 2147483645 is 0x7FFFFFFD, and 5 is the new program.
  EXPECT_EQ(mHandler.mCalls, (std::vector<std::string>{"restart 20", "programs 2147483645 5"}));
  // New parameter names: the titles are read again and the host told.
  mHandler.mCalls.clear();
  document.ParameterInfosObservable().Bang();
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mHandler.mCalls, std::vector<std::string>{"restart 20"});
  mHandler.mCalls.clear();
  // Replaced parameters lead to the same restart as new names, with no program notice because the
  // program stays.
  document.ParametersReplacedObservable().Bang();
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(mHandler.mCalls, std::vector<std::string>{"restart 20"});
}

TEST_F(Vst3ParameterTest, SixtyFourQueuesOfSixteenPointsAllocateNothing) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 256);
  // Eight macros, five MIDI parameters and the reserved id; the preset is left out.
  const ParamID ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 0x7FFFFFF7, 0x7FFFFFF8, 0x7FFFFFF9, 0x7FFFFFFA, 0x7FFFFFFB, 0x7FFFFFFC};
  TVst3TestParameterChanges changes;
  for (int queue = 0; queue < 64; ++queue) {
    std::vector<TVst3TestParameterQueue::TPoint> points;
    for (int point = 0; point < 16; ++point) {
      // Offsets run from 0 to 240, inside the 256-frame block, and values from 0 to 15/16.
      points.push_back({point * 16, static_cast<double>(point) / 16.0});
    }
    // 64 queues over 14 ids repeat each id: the macros occur five times, the others four. The load
    // is 1024 points.
    changes.mQueues.emplace_back(ids[queue % 14], std::move(points));
  }
  TVst3TestBuffers buffers(256);
  buffers.mData.inputParameterChanges = &changes;
  // A first, uncounted block with the same load, followed by a GUI pump, so that one-time
  // allocations are over before counting starts.
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  PumpRole(kThreadRoleGui);
  // Has to follow the warm-up: from here to the end of the scope this thread is treated as a
  // realtime thread.
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  // The counter belongs to this thread, so the difference covers exactly what the second process
  // call allocated here.
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}
