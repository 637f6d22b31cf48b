/*
 * Checks how a device parameter converts, stores and maps its value. A parameter carries two
 * copies of it: the audio value, which playback and MIDI handlers set, and mValue, which belongs
 * to the document and its undo steps. A change made under the Audio role reaches mValue after
 * PumpUntilIdle, while a change made on the GUI side is visible in the other copy at once. A MIDI
 * mapping hangs below its parameter and writes the audio value through handlers that callers may
 * copy and keep. Undo is observed through a TParameterTestRoot that holds the parameter.
 */
#include "base/threads/ThreadManager.h"
#include "document/UndoChain.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "tests/document/XmllintSupport.h"
#include "tests/model/DeviceParameterTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TParameter = TFilterDeviceParameter;

// Adds nothing to DeviceParameterTest; its own name gives these tests their own suite.
class FilterDeviceParameterTest : public DeviceParameterTest {};

// Runs both directions of the conversion between a float value and an unsigned pattern value. The
// two are not exact inverses: with range -12 to 12 and quantum 0.5, the value 1.25 gives 27, and
// 27 gives back 1.5.
TEST_F(FilterDeviceParameterTest, PatternValuesFollowTheParameterType) {
  struct TPatternCase {
    TParameter::TParameterType mType;
    // A quantum of -1 leaves the step to the parameter type: the quantized rows with -1 count in
    // whole numbers, so 2.49 gives 2 and 2.5 gives 3.
    float mMin, mMax, mQuantum;
    float mValue;
    unsigned mPatternValue;
  };
  // Ramped and trigger values are scaled by 255 and cut off, so 0.5 is 127.5 and gives 127, and
  // 0.999 is 254.745 and gives 254. Quantized values count steps from the minimum and round halves
  // up: (1.25 + 12) / 0.5 is 26.5 and gives 27. A switch turns on strictly above the middle, so
  // 0.5 is still 0 and 0.51 is 1.
  const std::vector<TPatternCase> toPattern{
      {TParameter::kRamped, 0, 1, -1, 0.5f, 127},     {TParameter::kRamped, 0, 1, -1, 1.0f, 255},
      {TParameter::kTrigger, 0, 1, -1, 0.999f, 254},  {TParameter::kQuantized, 0, 255, -1, 3.5f, 4},
      {TParameter::kQuantized, 0, 255, -1, 2.5f, 3},  {TParameter::kQuantized, 0, 255, -1, 2.49f, 2},
      {TParameter::kQuantized, -12, 12, 0.5f, 1.25f, 27}, {TParameter::kSwitch, 0, 1, -1, 0.5f, 0},
      {TParameter::kSwitch, 0, 1, -1, 0.51f, 1},
      // Below the range: no wrapped or undefined conversion.
      {TParameter::kRamped, 0, 1, -1, -0.5f, 0},      {TParameter::kQuantized, 0, 255, -1, -3.0f, 0},
  };
  for (const TPatternCase& testCase : toPattern) {
    // Each row gets a fresh parameter, so a quantum set for one row can't reach the next.
    const TPtr<TParameter> parameter = MakeParameter(testCase.mMin, testCase.mMax, 0, testCase.mType);
    parameter->SetValueQuantum(testCase.mQuantum);
    EXPECT_EQ(parameter->ValueToPatternValue(testCase.mValue), testCase.mPatternValue)
        << testCase.mType << " " << testCase.mValue;
  }

  struct TValueCase {
    TParameter::TParameterType mType;
    float mMin, mMax, mQuantum;
    unsigned mPatternValue;
    float mValue;
  };
  // Ramped divides by 255, so 127 gives 0.498039. Quantized multiplies by the step and adds the
  // minimum, 27 * 0.5 - 12 = 1.5, and stops at the maximum, so 300 gives 255. For a switch the
  // pattern value 7 counts as on just as 1 would.
  const std::vector<TValueCase> toValue{
      {TParameter::kRamped, 0, 1, -1, 127, 0.498039f}, {TParameter::kRamped, 0, 1, -1, 255, 1.0f},
      {TParameter::kQuantized, 0, 255, -1, 300, 255},  {TParameter::kQuantized, -12, 12, 0.5f, 27, 1.5f},
      {TParameter::kSwitch, 0, 1, -1, 7, 1.0f},        {TParameter::kSwitch, 0, 1, -1, 0, 0.0f},
  };
  for (const TValueCase& testCase : toValue) {
    const TPtr<TParameter> parameter = MakeParameter(testCase.mMin, testCase.mMax, 0, testCase.mType);
    parameter->SetValueQuantum(testCase.mQuantum);
    // The tolerance is needed because 0.498039 is 127 / 255 rounded to six digits.
    EXPECT_NEAR(parameter->PatternValueToValue(testCase.mPatternValue), testCase.mValue, 1e-6)
        << testCase.mType << " " << testCase.mPatternValue;
  }
}

// Normalising is linear over the range and depends on it alone, while the quantum depends on the
// parameter type and on SetValueQuantum.
TEST_F(FilterDeviceParameterTest, NormalisedValuesAndQuantaFollowTheRange) {
  const TPtr<TParameter> ramped = MakeParameter(-12, 12, 0, TParameter::kRamped);
  // (6 + 12) / 24 is 0.75, and the way back is 0.25 * 24 - 12 = -6. Callers that need 0 to 1 must
  // clamp for themselves, since 24 gives (24 + 12) / 24 = 1.5.
  EXPECT_FLOAT_EQ(ramped->ValueToNormalized(6), 0.75f);
  EXPECT_FLOAT_EQ(ramped->NormalizedToValue(0.25f), -6);
  EXPECT_FLOAT_EQ(ramped->ValueToNormalized(24), 1.5f);  // not clamped
  // A ramped parameter has no steps and reports this as 0, so code that divides by the quantum has
  // to handle 0 first.
  EXPECT_EQ(ramped->ValueQuantum(), 0.0f);
  EXPECT_EQ(ramped->NormalizedValueQuantum(), 0.0f);
  ramped->SetAudioValueNormalized(0.5f);
  EXPECT_FLOAT_EQ(ramped->AudioValue().Value(), 0);
  EXPECT_FLOAT_EQ(ramped->NormalizedAudioValue(), 0.5f);

  // Without a call to SetValueQuantum a quantized parameter steps by 1, which is 1 / 10 of this
  // range. With 2.5 the normalised step becomes 2.5 / 10 = 0.25.
  const TPtr<TParameter> quantized = MakeParameter(0, 10, 0, TParameter::kQuantized);
  EXPECT_EQ(quantized->ValueQuantum(), 1.0f);
  EXPECT_FLOAT_EQ(quantized->NormalizedValueQuantum(), 0.1f);
  quantized->SetValueQuantum(2.5f);
  EXPECT_FLOAT_EQ(quantized->NormalizedValueQuantum(), 0.25f);
  quantized->AudioValue().SetValue(5);
  // The pattern value is the number of steps and not the value itself: 5 / 2.5 = 2.
  EXPECT_EQ(quantized->AudioValueAsPatternValue(), 2u);
  EXPECT_EQ(MakeParameter(0, 1, 0, TParameter::kSwitch)->ValueQuantum(), 1.0f);
}

// This kind of parameter starts without a value. Its reset differs from that of the base class:
// the mapping goes, but the value stays until ClearValue is called.
TEST_F(FilterDeviceParameterTest, ANonContinuousParameterMayBeUnsetAndSavesOnlyItsMapping) {
  const TPtr<TNonContinuesDeviceParameter> parameter(new TNonContinuesDeviceParameter(TString(u"Note")));
  EXPECT_TRUE(parameter->IsUnset());
  // A negative value is mapped to 0 in both conversions instead of giving a negative fraction or a
  // wrapped unsigned number.
  EXPECT_EQ(parameter->ValueToNormalized(-1.0f), 0.0f);
  EXPECT_EQ(parameter->ValueToPatternValue(-1.0f), 0u);
  EXPECT_EQ(parameter->ValueToPatternValue(3.4f), 3u);
  EXPECT_EQ(parameter->Flags(), 13);
  EXPECT_EQ(parameter->ParameterType(), TParameter::kQuantized);
  EXPECT_EQ(parameter->ValueRange(), TRange<float>(0.0f, 255.0f));

  parameter->AudioValue().SetValue(12.0f);
  parameter->AddMidiMapping(TMidiMapping::kNotes, 1, 60);
  parameter->ResetToDefault();
  // There is no default to return to, so the 12 survives the reset.
  EXPECT_EQ(parameter->AudioValue().Value(), 12.0f);
  EXPECT_EQ(parameter->GetMidiMapping(), nullptr);
  parameter->ClearValue();
  EXPECT_TRUE(parameter->IsUnset());

  // The mapping is added again because the reset above dropped it, and the saved text has to show
  // it next to the missing value.
  parameter->AddMidiMapping(TMidiMapping::kNotes, 1, 60);
  std::vector<uint8_t> bytes;
  parameter->SaveToXmlMemory(bytes, 0);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("<Value>"), std::string::npos) << text;
  EXPECT_EQ(text.find("<Visualization>"), std::string::npos) << text;
  EXPECT_NE(text.find("<CCNumberOrNote>60</CCNumberOrNote>"), std::string::npos) << text;
}

TEST_F(FilterDeviceParameterTest, ResettingGoesBackToTheDefaultAndDropsTheMapping) {
  const TPtr<TParameter> parameter = MakeParameter(0, 1, 0.25f, TParameter::kRamped);
  // The value is moved away from the default on the document side, so the checks below show that
  // the reset writes both copies.
  parameter->mValue = 0.9f;
  parameter->AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  parameter->ResetToDefault();
  EXPECT_EQ(parameter->AudioValue().Value(), 0.25f);
  EXPECT_EQ(parameter->mValue.Value(), 0.25f);
  EXPECT_EQ(parameter->GetMidiMapping(), nullptr);
  // Removing when there is no mapping is allowed and leaves the list empty.
  parameter->RemoveMidiMapping();
  EXPECT_EQ(parameter->MidiMappings().Count(), 0);

  const TPtr<TFilterDeviceIsActiveParameter> onOff(new TFilterDeviceIsActiveParameter(
      TString(u"Active"), TRange<float>(0, 1), 1, TParameter::kSwitch, TParameter::kUnipolar, TParameter::kDontShow));
  EXPECT_EQ(PresetUtf8(DynamicTypeNameOf(onOff.Get())), "TFilterDeviceIsActiveParameter");
}

// The text form is minimum, colon, maximum. Text that does not fit leaves the range as it was
// instead of setting one half of it.
TEST_F(FilterDeviceParameterTest, TheValueRangeIsReadOnlyFromTwoNumbers) {
  TObservableBaseType<TRange<float>> range(TRange<float>(0.0f, 1.0f));
  EXPECT_EQ(PresetUtf8(range.ToString()), "0.0:1.0");
  struct TRangeTextCase {
    const char* mText;
    TRange<float> mRange;
  };
  // Three parts, a part that is not a number and a single number all keep 0 to 1. The last row
  // shows that a minus sign and a whole number are accepted.
  const std::vector<TRangeTextCase> cases{
      {"0:1:2", TRange<float>(0.0f, 1.0f)},   {"x:1", TRange<float>(0.0f, 1.0f)},
      {"0.25", TRange<float>(0.0f, 1.0f)},    {"-2.5:4", TRange<float>(-2.5f, 4.0f)},
  };
  for (const TRangeTextCase& testCase : cases) {
    // Restored before each row, so that a rejected text is compared with a known range and not
    // with the result of the row before.
    range.SetValue(TRange<float>(0.0f, 1.0f));
    range.FromString(PresetText(testCase.mText));
    EXPECT_EQ(range.Value(), testCase.mRange) << testCase.mText;
  }
}

// ---- the two values

TEST_F(FilterDeviceParameterTest, PlaybackMovesTheDocumentValueWithoutAnUndoStep) {
  // The root supplies the undo chain that CanUndo asks.
  const TPtr<TParameterTestRoot> root(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  TFilterDeviceParameter& parameter = *root->mpDelay;
  TRecordingObserver audioSide(kThreadRoleAudio);
  parameter.AudioValue().AddNotifier(&audioSide, &TRecordingObserver::OnNotify);
  // Drops whatever was recorded while the observer was being added, so that the codes below come
  // from the change alone.
  audioSide.Clear();
  {
    // A maneuver is open during both halves, the audio change and its arrival in the document.
    // Without one, a missing undo step would prove nothing.
    const TManeuverScope step(root.Get());
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(0.7f);
  }
  // The document value must not move under the Audio role; it waits for the commands to be
  // processed.
  EXPECT_EQ(parameter.mValue.Value(), 0.0f);
  {
    const TManeuverScope step(root.Get());
    PumpUntilIdle();
  }
  EXPECT_EQ(parameter.mValue.Value(), 0.7f);
  // The new document value arrived inside a maneuver and still left nothing to undo, so playback
  // can't fill the undo history.
  EXPECT_FALSE(root->CanUndo());
  // No echo: the document change did not set the audio value again.
  EXPECT_EQ(audioSide.Codes(), (std::vector<int>{2, 3}));
  // The observer is declared after the root and is destroyed before it, so it has to be taken off
  // while it still exists.
  parameter.AudioValue().RemoveNotifier(&audioSide, &TRecordingObserver::OnNotify);
}

// Far more changes than the Audio role's command memory holds notifications for: the
// document value still ends at the last one, taken over in one change.
TEST_F(FilterDeviceParameterTest, ABurstOfPlaybackChangesReachesTheDocumentValueAsItsLastValue) {
  const TPtr<TParameterTestRoot> root(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  TFilterDeviceParameter& parameter = *root->mpDelay;
  TRecordingObserver documentSide(kThreadRoleGui);
  parameter.mValue.AddNotifier(&documentSide, &TRecordingObserver::OnNotify);
  // Repeating the burst shows that the path still works after it has been overrun: a notification
  // left marked as pending would leave the second round without any change.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    documentSide.Clear();
    // Gives 0.25, 0.5 and 0.75. The value differs from the round before, so every round has a real
    // change to report.
    const float last = 0.25f * static_cast<float>(round + 1);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      const AllocationTrap::TScopedRealtimeThread realtime;
      // Read inside the realtime scope and compared before it ends, so the count covers the 40001
      // calls to SetValue.
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      for (int i = 0; i < 40000; ++i) {
        parameter.AudioValue().SetValue(static_cast<float>(i % 1000) / 1000.0f);
      }
      // The loop ends at 0.999, so finding this value in the document shows that the newest value
      // won and not one that happened to fit into the memory.
      parameter.AudioValue().SetValue(last);
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
    }
    PumpUntilIdle();
    EXPECT_EQ(parameter.mValue.Value(), last);
    // One pair of codes means one change, although the audio value was set 40001 times.
    EXPECT_EQ(documentSide.Codes(), (std::vector<int>{2, 3}));
  }
  EXPECT_FALSE(root->CanUndo());
  parameter.mValue.RemoveNotifier(&documentSide, &TRecordingObserver::OnNotify);
}

// The counterpart to playback: under the GUI role both copies follow each other directly,
// whichever of them is written, and the change is recorded.
TEST_F(FilterDeviceParameterTest, AValueTypedOnTheGuiIsOneUndoStepAndReachesTheAudioValue) {
  const TPtr<TParameterTestRoot> root(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  TFilterDeviceParameter& parameter = *root->mpDelay;
  TRecordingObserver audioSide(kThreadRoleAudio);
  parameter.AudioValue().AddNotifier(&audioSide, &TRecordingObserver::OnNotify);
  audioSide.Clear();
  {
    const TManeuverScope step(root.Get());
    // Here the audio value is written first. The document value is checked below without pumping,
    // so it has to be set within this call.
    parameter.AudioValue().SetValue(0.4f);
  }
  EXPECT_EQ(parameter.mValue.Value(), 0.4f);
  EXPECT_TRUE(root->CanUndo());
  {
    // A second scope makes this a second step; the chain then counts 2, and one undo goes back to
    // 0.4 and not to the start value 0.
    const TManeuverScope step(root.Get());
    parameter.mValue = 0.6f;
  }
  EXPECT_EQ(parameter.AudioValue().Value(), 0.6f);
  EXPECT_EQ(root->UndoChain().Count(), 2);
  root->Undo();
  EXPECT_EQ(parameter.mValue.Value(), 0.4f);
  EXPECT_EQ(parameter.AudioValue().Value(), 0.4f);
  // Pumped before the codes are read, so that an echo still waiting in a queue would show up as an
  // extra pair.
  PumpUntilIdle();
  // Each change reached the audio side once: set, edited, undone.
  EXPECT_EQ(audioSide.Codes(), (std::vector<int>{2, 3, 2, 3, 2, 3}));
  parameter.AudioValue().RemoveNotifier(&audioSide, &TRecordingObserver::OnNotify);
}

// Covers the calls an audio callback makes: setting, converting and running a MIDI handler. None
// of them may allocate, even while the change has to be passed on to the document.
TEST_F(FilterDeviceParameterTest, AudioPathsAllocateNothing) {
  const TPtr<TParameterTestRoot> root(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  TFilterDeviceParameter& parameter = *root->mpDelay;
  parameter.AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  // The mapping, its handlers and the second parameter are prepared before the realtime scope
  // opens, since building them is not part of what is counted.
  const TMidiMappingHandlers handlers = parameter.GetMidiMapping()->Handlers();
  const TPtr<TFilterDeviceParameter> quantized = MakeParameter(-12, 12, 0, TParameter::kQuantized);
  quantized->SetValueQuantum(0.5f);
  // Collects the results so that the calls have a use and can't be dropped as dead code.
  unsigned sum = 0;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (int i = 0; i < 64; ++i) {
      parameter.AudioValue().SetValue(static_cast<float>(i) / 64.0f);
      parameter.SetAudioValueNormalized(0.5f);
      sum += quantized->ValueToPatternValue(static_cast<float>(i) / 8.0f);
      // The value can be negative, -12 for i = 0. Converting a negative float straight to unsigned
      // is undefined, while going through int is well defined and wraps.
      sum += static_cast<unsigned>(static_cast<int>(quantized->PatternValueToValue(static_cast<unsigned>(i))));
      sum += parameter.AudioValueAsPatternValue();
      handlers.mController(handlers.mContext, i * 2);
    }
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
  EXPECT_GT(sum, 0u);
  PumpUntilIdle();
  // The handler is the last writer in each pass, and for i = 63 it sends controller value 126,
  // which on a range of 0 to 1 is 126 / 127.
  EXPECT_FLOAT_EQ(parameter.mValue.Value(), 126.0f / 127.0f);
}

// ---- the document

TEST_F(FilterDeviceParameterTest, AParameterWithAMappingSavesAndReadsBackEqual) {
  // The fields are given values that can be told apart in the text. 0.375, 0.25 and 0.75 are exact
  // in binary, so the values read back can be compared without a tolerance.
  const TPtr<TParameterTestRoot> root(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  root->mpDelay->mValue = 0.375f;
  root->mpDelay->mVisualization.SetEnumValue(TParameter::kDeviceOnly);
  root->mpDelay->AddMidiMapping(TMidiMapping::kNotes, 3, 61);
  TMidiMapping& mapping = *root->mpDelay->GetMidiMapping();
  mapping.mControllerMode.SetEnumValue(TMidiMapping::kRelativeBinOffset);
  mapping.mNoteMode.SetEnumValue(TMidiMapping::kGate);
  mapping.mMin = 0.25f;
  mapping.mMax = 0.75f;
  // Set on purpose although it is not saved: the text must not mention it, and the loaded mapping
  // must read false.
  mapping.mInverse = true;
  const std::string path = SandboxPath("Parameter.xml");
  root->SaveToXmlFile(PresetText(path), 0);
  ExpectXmllintAccepts(path);
  const std::string text = ReadFile("Parameter.xml");
  for (const char* element : {"<Value>0.375</Value>", "<Visualization>Device only</Visualization>",
                              "<MappingMode>Notes</MappingMode>", "<ControllerMode>Relative bin offset</ControllerMode>",
                              "<NoteMode>Gate</NoteMode>", "<Channel>3</Channel>", "<CCNumberOrNote>61</CCNumberOrNote>",
                              "<Min>0.25</Min>", "<Max>0.75</Max>"}) {
    EXPECT_NE(text.find(element), std::string::npos) << element << "\n" << text;
  }
  EXPECT_EQ(text.find("Inverse"), std::string::npos) << text;

  // The new root starts without a mapping and with the value 0, so what is found after loading
  // comes from the file.
  const TPtr<TParameterTestRoot> loaded(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  loaded->LoadFromXmlFile(PresetText(path));
  EXPECT_EQ(loaded->mpDelay->mValue.Value(), 0.375f);
  // Loading fills the audio value too, without pumping.
  EXPECT_EQ(loaded->mpDelay->AudioValue().Value(), 0.375f);
  EXPECT_EQ(loaded->mpDelay->mVisualization.EnumValue(), TParameter::kDeviceOnly);
  ASSERT_EQ(loaded->mpDelay->MidiMappings().Count(), 1);
  const TMidiMappingValues read = loaded->mpDelay->GetMidiMapping()->Values();
  const TMidiMappingValues written = mapping.Values();
  EXPECT_EQ(std::vector<int>({read.mMappingMode, read.mControllerMode, read.mNoteMode, read.mChannel, read.mCCNumberOrNote}),
            std::vector<int>({written.mMappingMode, written.mControllerMode, written.mNoteMode, written.mChannel,
                              written.mCCNumberOrNote}));
  EXPECT_EQ(read.mMin, written.mMin);
  EXPECT_EQ(read.mMax, written.mMax);
  EXPECT_FALSE(read.mInverse);
  // The loaded mapping is bound and drives its parameter.
  EXPECT_EQ(loaded->mpDelay->GetMidiMapping()->TargetParameter(), loaded->mpDelay.Get());
}

// Reading and writing are not symmetrical for this member: the element is accepted when present,
// but the next save drops it.
TEST_F(FilterDeviceParameterTest, AnInverseReadFromADocumentIsLoadedButNeverWritten) {
  const TPtr<TParameterTestRoot> root(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  root->mpDelay->AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  std::vector<uint8_t> bytes;
  root->SaveToXmlMemory(bytes, 0);
  std::string text(bytes.begin(), bytes.end());
  const std::size_t at = text.find("<Max>1.0</Max>");
  // insert would throw for a position of npos, so the test stops here if the mapping was not
  // written as expected.
  ASSERT_NE(at, std::string::npos) << text;
  text.insert(at, "<Inverse>true</Inverse>");
  const TPtr<TParameterTestRoot> loaded(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  loaded->LoadFromXmlMemory(text.data(), text.size());
  EXPECT_TRUE(loaded->mpDelay->GetMidiMapping()->mInverse.Value());
  // Emptied so that the search below sees the second save and nothing from the first.
  bytes.clear();
  loaded->SaveToXmlMemory(bytes, 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("Inverse"), std::string::npos);
}

// A mapping node has one owner and one target. Adding a second mapping is ignored and not treated
// as a replacement, so controller 7 stays and note 60 is dropped.
TEST_F(FilterDeviceParameterTest, OneMappingAtMostAndAnAttachedNodeIsCloned) {
  const TPtr<TParameter> parameter = MakeParameter(0, 1, 0, TParameter::kRamped);
  parameter->AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  parameter->AddMidiMapping(TMidiMapping::kNotes, 1, 60);
  ASSERT_EQ(parameter->MidiMappings().Count(), 1);
  EXPECT_EQ(parameter->GetMidiMapping()->mCCNumberOrNote.Value(), 7);

  const TPtr<TParameter> other = MakeParameter(0, 1, 0, TParameter::kRamped);
  TMidiMapping* attached = parameter->GetMidiMapping();
  other->AddMidiMappingNode(attached);
  ASSERT_EQ(other->MidiMappings().Count(), 1);
  // The clone copies the settings but is bound to its new owner, while the original keeps driving
  // the first parameter.
  EXPECT_NE(other->GetMidiMapping(), attached);
  EXPECT_EQ(other->GetMidiMapping()->mCCNumberOrNote.Value(), 7);
  EXPECT_EQ(other->GetMidiMapping()->TargetParameter(), other.Get());
  EXPECT_EQ(attached->TargetParameter(), parameter.Get());

  const TPtr<TMidiMapping> loose(new TMidiMapping());
  const TPtr<TParameter> third = MakeParameter(0, 1, 0, TParameter::kRamped);
  third->AddMidiMappingNode(loose.Get());
  // A node without an owner is taken over as it is, so the caller's pointer and the parameter's
  // mapping are the same object.
  EXPECT_EQ(third->GetMidiMapping(), loose.Get());
}

TEST_F(FilterDeviceParameterTest, ARemovedMappingsHandlersDoNothing) {
  const TPtr<TParameter> parameter = MakeParameter(0, 1, 0.5f, TParameter::kRamped);
  parameter->AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  // This reference keeps the mapping alive after its removal, so its binding can still be asked
  // for.
  const TPtr<TMidiMapping> mapping(parameter->GetMidiMapping());
  const TMidiMappingHandlers copied = mapping->Handlers();
  EXPECT_EQ(mapping->BindingKind(), TMidiMapping::kBoundToDeviceParameter);
  copied.mController(copied.mContext, 127);
  EXPECT_EQ(parameter->AudioValue().Value(), 1.0f);

  parameter->RemoveMidiMapping();
  EXPECT_EQ(mapping->BindingKind(), TMidiMapping::kUnbound);
  EXPECT_EQ(mapping->TargetParameter(), nullptr);
  // An active binding would turn each 0 into the audio value 0. The value stays at 1, both for the
  // handlers copied earlier and for those fetched after the removal.
  copied.mController(copied.mContext, 0);
  copied.mNoteOn(copied.mContext, 0);
  copied.mNoteOff(copied.mContext);
  mapping->Handlers().mController(mapping->Handlers().mContext, 0);
  EXPECT_EQ(parameter->AudioValue().Value(), 1.0f);
}

// The handlers hold no copy of the limits: the same set, fetched once, follows later edits and
// undo.
TEST_F(FilterDeviceParameterTest, HandlersComputeFromTheMappingAsTheGuiLastChangedIt) {
  const TPtr<TParameterTestRoot> root(new TParameterTestRoot(MakeParameter(0, 1, 0, TParameter::kRamped).Get()));
  TFilterDeviceParameter& parameter = *root->mpDelay;
  parameter.AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  TMidiMapping& mapping = *parameter.GetMidiMapping();
  const TMidiMappingHandlers handlers = mapping.Handlers();
  // A minimum above the maximum is legal and turns the direction round: controller 0 gives 0.8 and
  // 127 gives 0.2.
  mapping.mMin = 0.8f;
  mapping.mMax = 0.2f;
  handlers.mController(handlers.mContext, 0);
  EXPECT_FLOAT_EQ(parameter.AudioValue().Value(), 0.8f);
  {
    const TManeuverScope step(root.Get());
    mapping.mMax = 0.6f;
  }
  // Takes the maximum from 0.6 back to 0.2; the handler must see the undone limit and not the
  // edited one.
  root->Undo();
  handlers.mController(handlers.mContext, 127);
  EXPECT_FLOAT_EQ(parameter.AudioValue().Value(), 0.2f);
  // Undoing the removal brings the mapping back bound.
  {
    const TManeuverScope step(root.Get());
    parameter.RemoveMidiMapping();
  }
  root->Undo();
  ASSERT_NE(parameter.GetMidiMapping(), nullptr);
  // Fetched again from the restored mapping. The audio value stands at 0.2 here, so reaching 0.8
  // proves that the mapping drives the parameter.
  const TMidiMappingHandlers restored = parameter.GetMidiMapping()->Handlers();
  restored.mController(restored.mContext, 0);
  EXPECT_FLOAT_EQ(parameter.AudioValue().Value(), 0.8f);
}

// Repeating a state is silent. Of the four automation calls, the second pattern call and the
// envelope call with false change nothing, which leaves two notifications.
TEST_F(FilterDeviceParameterTest, MacroMappingAndAutomationStateAreToldOnce) {
  const TPtr<TParameter> parameter = MakeParameter(0, 1, 0, TParameter::kRamped);
  TPresetBangCounter mapping;
  TPresetBangCounter automation;
  parameter->MappingStateChangedObservable().AddNotifier(&mapping, &TPresetBangCounter::OnBang);
  parameter->AutomationStateObservable().AddNotifier(&automation, &TPresetBangCounter::OnBang);
  parameter->SetMacroMapping(true, 2);
  parameter->SetMacroMapping(true, 2);
  parameter->SetAutomatedByPattern(true);
  parameter->SetAutomatedByPattern(true);
  parameter->SetAutomatedByEnvelope(false);
  parameter->SetAutomatedByEnvelope(true);
  EXPECT_EQ(mapping.mCount, 1);
  EXPECT_EQ(automation.mCount, 2) << "only real flag changes are told";
  EXPECT_EQ(parameter->MacroIndex(), 2);
  // Both counters are destroyed before the parameter, so they are removed first.
  parameter->MappingStateChangedObservable().RemoveNotifier(&mapping, &TPresetBangCounter::OnBang);
  parameter->AutomationStateObservable().RemoveNotifier(&automation, &TPresetBangCounter::OnBang);
}

}  // namespace
