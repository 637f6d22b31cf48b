/*
 * Feeds controller values, note-ons and note-offs to a mapping on a device parameter and checks
 * the resulting parameter value, then checks the mapping's change events and defaults. The value
 * test is driven by a table: each row gets a new parameter at a given start value and a configured
 * mapping, and its input goes first through the function that only computes and then through the
 * handler that stores. Both must agree, and their order matters because many results depend on the
 * parameter's current value. The event and default tests use a mapping that was not added to a
 * parameter.
 */
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "tests/model/DeviceParameterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TParameter = TFilterDeviceParameter;

class MidiMappingTest : public DeviceParameterTest {};

enum class EMidiInput { kController, kNoteOn, kNoteOff };

struct TMappingCase {
  const char* mWhat;
  TParameter::TParameterType mType;
  TParameter::TParameterPolarity mPolarity;
  float mRangeMin, mRangeMax;
  // The parameter's value before the input arrives. Relative modes step from it, note triggers
  // toggle or advance it, and the bipolar detent depends on it.
  float mAudioValue;
  TMidiMapping::TControllerMode mControllerMode;
  TMidiMapping::TNoteMode mNoteMode;
  // Fractions of the parameter's range, not values in it: 0 to 1 on a range of 0 to 10 turns
  // controller 64 into 5. mMin may exceed mMax, which reverses the direction.
  float mMin, mMax;
  bool mInverse;
  EMidiInput mInput;
  // The controller value or the note-on velocity; a note-off takes no value, so its rows hold 0.
  int mValue;
  float mExpected;
};

// Short names for the table. kTrigger has none, because TParameter and TMidiMapping each have one:
// a kind of parameter in the first, a note mode in the second.
constexpr auto kRamped = TParameter::kRamped;
constexpr auto kUni = TParameter::kUnipolar;
constexpr auto kBi = TParameter::kBipolar;
constexpr auto kAbs = TMidiMapping::kAbsolute7Bit;
constexpr auto kValueNote = TMidiMapping::kValue;
constexpr auto kCc = EMidiInput::kController;
constexpr auto kOn = EMidiInput::kNoteOn;
constexpr auto kOff = EMidiInput::kNoteOff;

TEST_F(MidiMappingTest, ControllerAndNoteValuesFollowTheMappingsRules) {
  // Absolute values scale by 1/127, so 64 gives 0.503937. On a bipolar parameter that snaps to the
  // middle, 0.5, unless the parameter already sits there. Relative modes differ in how they code
  // the sign: one step down is 1 in kRelativeSignedBit but 127 in kRelativeTwosComplement. A
  // quantized parameter moves one quantum whatever the step count, so bin offset 100 takes 4 to 5.
  // A note trigger advances a quantized parameter and wraps from 3 to 0, while a ramped one flips
  // at half: 0.49 goes to 1 and 0.5 to 0.
  const std::vector<TMappingCase> cases{
      {"cc 64", kRamped, kUni, 0, 1, 0, kAbs, kValueNote, 0, 1, false, kCc, 64, 0.503937f},
      {"inverse 127", kRamped, kUni, 0, 1, 0, kAbs, kValueNote, 0, 1, true, kCc, 127, 0.0f},
      {"bipolar detent", kRamped, kBi, 0, 1, 0, kAbs, kValueNote, 0, 1, false, kCc, 64, 0.5f},
      {"no detent at the detent", kRamped, kBi, 0, 1, 0.5f, kAbs, kValueNote, 0, 1, false, kCc, 64, 0.503937f},
      {"detent at half the width", kRamped, kBi, -1, 1, 0, kAbs, kValueNote, 0, 1, false, kCc, 64, 0.007874f},
      {"quantized cc", TParameter::kQuantized, kUni, 0, 10, 0, kAbs, kValueNote, 0, 1, false, kCc, 64, 5.0f},
      {"trigger cc high", TParameter::kTrigger, kUni, 0, 1, 0, kAbs, kValueNote, 0, 1, false, kCc, 64, 1.0f},
      {"trigger cc low", TParameter::kTrigger, kUni, 0, 1, 0, kAbs, kValueNote, 0, 1, false, kCc, 63, 0.0f},
      {"downwards 0", kRamped, kUni, 0, 1, 0, kAbs, kValueNote, 0.8f, 0.2f, false, kCc, 0, 0.8f},
      {"downwards 127", kRamped, kUni, 0, 1, 0, kAbs, kValueNote, 0.8f, 0.2f, false, kCc, 127, 0.2f},
      // Relative modes: one step is d / 127.
      {"signed bit 65", kRamped, kUni, 0, 1, 0.5f, TMidiMapping::kRelativeSignedBit, kValueNote, 0, 1, false, kCc, 65, 0.5f + 1 / 127.0f},
      {"signed bit 1", kRamped, kUni, 0, 1, 0.5f, TMidiMapping::kRelativeSignedBit, kValueNote, 0, 1, false, kCc, 1, 0.5f - 1 / 127.0f},
      {"signed bit 64", kRamped, kUni, 0, 1, 0.75f, TMidiMapping::kRelativeSignedBit, kValueNote, 0, 1, false, kCc, 64, 0.75f - 64 / 127.0f},
      {"signed bit 2 5", kRamped, kUni, 0, 1, 0.5f, TMidiMapping::kRelativeSignedBit2, kValueNote, 0, 1, false, kCc, 5, 0.5f + 5 / 127.0f},
      {"signed bit 2 66", kRamped, kUni, 0, 1, 0.5f, TMidiMapping::kRelativeSignedBit2, kValueNote, 0, 1, false, kCc, 66, 0.5f - 2 / 127.0f},
      {"bin offset 65", kRamped, kUni, 0, 1, 0.5f, TMidiMapping::kRelativeBinOffset, kValueNote, 0, 1, false, kCc, 65, 0.507874f},
      {"bin offset clamped", kRamped, kUni, 0, 1, 1.0f, TMidiMapping::kRelativeBinOffset, kValueNote, 0, 1, false, kCc, 127, 1.0f},
      {"two's comp 127", kRamped, kUni, 0, 1, 0.5f, TMidiMapping::kRelativeTwosComplement, kValueNote, 0, 1, false, kCc, 127, 0.5f - 1 / 127.0f},
      {"two's comp 3", kRamped, kUni, 0, 1, 0.5f, TMidiMapping::kRelativeTwosComplement, kValueNote, 0, 1, false, kCc, 3, 0.5f + 3 / 127.0f},
      {"relative quantum up", TParameter::kQuantized, kUni, 0, 10, 4, TMidiMapping::kRelativeBinOffset, kValueNote, 0, 1, false, kCc, 100, 5.0f},
      {"relative quantum zero is up", TParameter::kQuantized, kUni, 0, 10, 4, TMidiMapping::kRelativeBinOffset, kValueNote, 0, 1, false, kCc, 64, 5.0f},
      {"relative quantum clamped", TParameter::kQuantized, kUni, 0, 10, 0, TMidiMapping::kRelativeBinOffset, kValueNote, 0, 1, false, kCc, 0, 0.0f},
      {"relative trigger", TParameter::kTrigger, kUni, 0, 1, 0, TMidiMapping::kRelativeBinOffset, kValueNote, 0, 1, false, kCc, 65, 1.0f},
      {"relative bipolar detent", kRamped, kBi, 0, 1, 0.49f, TMidiMapping::kRelativeBinOffset, kValueNote, 0, 1, false, kCc, 65, 0.5f},
      // Notes.
      {"trigger wraps", TParameter::kQuantized, kUni, 0, 3, 3, kAbs, TMidiMapping::kTrigger, 0, 1, false, kOn, 100, 0.0f},
      {"trigger steps", TParameter::kQuantized, kUni, 0, 3, 1, kAbs, TMidiMapping::kTrigger, 0, 1, false, kOn, 100, 2.0f},
      {"trigger downwards", TParameter::kQuantized, kUni, 0, 3, 2, kAbs, TMidiMapping::kTrigger, 1, 0, false, kOn, 100, 1.0f},
      {"switch toggles on", TParameter::kSwitch, kUni, 0, 1, 0, kAbs, TMidiMapping::kTrigger, 0, 1, false, kOn, 1, 1.0f},
      {"switch toggles off", TParameter::kSwitch, kUni, 0, 1, 1, kAbs, TMidiMapping::kTrigger, 0, 1, false, kOn, 1, 0.0f},
      {"ramped toggles up", kRamped, kUni, 0, 1, 0.49f, kAbs, TMidiMapping::kTrigger, 0, 1, false, kOn, 1, 1.0f},
      {"ramped toggles down", kRamped, kUni, 0, 1, 0.5f, kAbs, TMidiMapping::kTrigger, 0, 1, false, kOn, 1, 0.0f},
      {"gate on", kRamped, kUni, 0, 1, 0.3f, kAbs, TMidiMapping::kGate, 0.25f, 0.75f, false, kOn, 1, 0.75f},
      {"gate off", kRamped, kUni, 0, 1, 0.3f, kAbs, TMidiMapping::kGate, 0.25f, 0.75f, false, kOff, 0, 0.25f},
      {"value on", kRamped, kUni, 0, 1, 0, kAbs, kValueNote, 0, 1, false, kOn, 127, 1.0f},
      {"value on inverse", kRamped, kUni, 0, 1, 0, kAbs, kValueNote, 0, 1, true, kOn, 127, 0.0f},
      {"value off keeps", kRamped, kUni, 0, 1, 0.3f, kAbs, kValueNote, 0, 1, false, kOff, 0, 0.3f},
      {"value off of a trigger", TParameter::kTrigger, kUni, 0.1f, 1, 0.3f, kAbs, kValueNote, 0, 1, false, kOff, 0, 0.1f},
      {"trigger off keeps", kRamped, kUni, 0, 1, 0.3f, kAbs, TMidiMapping::kTrigger, 0, 1, false, kOff, 0, 0.3f},
  };
  // A new parameter and mapping for each row keep the stored result of one row from becoming the
  // start value of the next.
  for (const TMappingCase& testCase : cases) {
    const TPtr<TParameter> parameter =
        MakeParameter(testCase.mRangeMin, testCase.mRangeMax, 0, testCase.mType, testCase.mPolarity);
    parameter->AudioValue().SetValue(testCase.mAudioValue);
    // Note rows also get a controller mapping. The switch below calls the note functions directly,
    // so no message has to match the mapping's binding.
    parameter->AddMidiMapping(TMidiMapping::kControllers, 0, 1);
    TMidiMapping& mapping = *parameter->GetMidiMapping();
    mapping.mControllerMode.SetEnumValue(testCase.mControllerMode);
    mapping.mNoteMode.SetEnumValue(testCase.mNoteMode);
    mapping.mMin = testCase.mMin;
    mapping.mMax = testCase.mMax;
    mapping.mInverse = testCase.mInverse;
    // The value is computed before the handler runs, since the handler changes the audio value
    // that the computation reads. In the other order, signed bit 65 from 0.5 would store 0.507874
    // and then compute 0.515748.
    float computed = 0;
    // The handlers are plain function pointers that find their mapping through mContext, so it
    // must be passed to each call.
    const TMidiMappingHandlers handlers = mapping.Handlers();
    switch (testCase.mInput) {
      case EMidiInput::kController:
        computed = mapping.ControllerValue(*parameter, testCase.mValue);
        handlers.mController(handlers.mContext, testCase.mValue);
        break;
      case EMidiInput::kNoteOn:
        // Here too the order counts: a switch at 0 computes 1, but after the handler had set it to
        // 1 it would compute 0.
        computed = mapping.NoteOnValue(*parameter, testCase.mValue);
        handlers.mNoteOn(handlers.mContext, testCase.mValue);
        break;
      case EMidiInput::kNoteOff:
        computed = mapping.NoteOffValue(*parameter);
        handlers.mNoteOff(handlers.mContext);
        break;
    }
    // The tolerance covers the expected values written with six decimals. A failed row is named by
    // mWhat and the loop goes on with the rest.
    EXPECT_NEAR(computed, testCase.mExpected, 1e-6) << testCase.mWhat;
    // The handler stores the same value as the audio value.
    EXPECT_NEAR(parameter->AudioValue().Value(), testCase.mExpected, 1e-6) << testCase.mWhat;
  }
}

// Notes the mapping each one-shot event names, while the event still lives.
class TMappingChangeRecorder : public TObserver {
public:
  TMappingChangeRecorder() : TObserver(kThreadRoleGui) {}
  void OnChange(TObservable* sender, int code) {
    // Other codes are dropped, such as the 0 an observer receives when it is added.
    if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
      // The cast is unchecked, so this observer may only be added to a mapping's
      // ChangedObservable.
      mCalls.emplace_back(static_cast<TMidiMappingChangedObservable*>(sender)->Mapping(), code);
    }
  }
  // Pairs of mapping and code in order of arrival. The pointers are only compared and do not own
  // the mapping.
  std::vector<std::pair<TMidiMapping*, int>> mCalls;
};

TEST_F(MidiMappingTest, EachMemberChangeTellsWhichMappingChanged) {
  const TPtr<TMidiMapping> mapping(new TMidiMapping());
  TMappingChangeRecorder recorder;
  mapping->ChangedObservable().AddNotifier(&recorder, &TMappingChangeRecorder::OnChange);
  // Plain assignment to a member sends the events. The new values differ from the defaults, -1 and
  // false, so both assignments count as changes.
  mapping->mChannel = 4;
  mapping->mInverse = true;
  mapping->mChannel = 4;  // unchanged: nothing
  TMidiMapping* const changed = mapping.Get();
  // Code 2 is kWillChange and 3 is kDidChange. Two real changes give two pairs, and the repeated
  // channel adds none.
  EXPECT_EQ(recorder.mCalls, (std::vector<std::pair<TMidiMapping*, int>>{{changed, 2}, {changed, 3}, {changed, 2}, {changed, 3}}));
  // The recorder is destroyed before the mapping, so it has to be detached while both exist.
  mapping->ChangedObservable().RemoveNotifier(&recorder, &TMappingChangeRecorder::OnChange);
}

TEST_F(MidiMappingTest, ANewMappingHasItsDefaultsAndIsUnbound) {
  const TPtr<TMidiMapping> mapping(new TMidiMapping());
  const TMidiMappingValues values = mapping->Values();
  EXPECT_EQ(values.mMappingMode, TMidiMapping::kControllers);
  EXPECT_EQ(values.mControllerMode, TMidiMapping::kAbsolute7Bit);
  EXPECT_EQ(values.mNoteMode, TMidiMapping::kValue);
  // -1 stands for no channel, and likewise for no controller or note number, as 0 could be a real
  // one.
  EXPECT_EQ(values.mChannel, -1);
  EXPECT_EQ(values.mCCNumberOrNote, -1);
  EXPECT_EQ(values.mMin, 0.0f);
  EXPECT_EQ(values.mMax, 1.0f);
  EXPECT_FALSE(values.mInverse);
  // The mapping mode alone does not bind: it is already kControllers here, yet the mapping counts
  // as unbound.
  EXPECT_EQ(mapping->BindingKind(), TMidiMapping::kUnbound);
  EXPECT_EQ(PresetUtf8(mapping->mControllerMode.ToString()), "Absolute 7 bit");
  // The text form works both ways, so a mode can be set by its name as well as read as one.
  mapping->mControllerMode.FromString(TString(u"relative two's comp"));
  EXPECT_EQ(mapping->mControllerMode.EnumValue(), TMidiMapping::kRelativeTwosComplement);
}

}  // namespace
