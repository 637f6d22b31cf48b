/*
 * Builds the controller slots and keeps each slot's shown name and value display in step with its
 * type, number and user name. The constructor makes and registers the slot members first and
 * attaches OnSlotChanged afterwards; from then on an edit of a number, name or type refreshes all
 * slots. Two converters serve all slots, each slot pointing at one of them. A slot parameter reads
 * its slot's type at every pattern conversion, so a type change needs no further call there.
 */
#include "model/devices/meta/MidiControlDevice.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/ValueConverter.h"

#include <algorithm>
#include <cmath>

namespace {

// The result is a new object that the constructor hands to a TPtr. The range is what the display
// spans over the parameter's 0 .. 127.
TValueConverter<float>* NewMidiControlConverter(float minimum, float maximum, const char16_t* unit, float fine,
                                                float coarse) {
  auto* converter = new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(),
                                               TString(u"%.0f"), TString(u"%f"));
  converter->SetSteps(fine, coarse);
  return converter;
}

// Halves away from zero.
int MidiControlRounded(double value) { return static_cast<int>(std::round(value)); }

}  // namespace

// ---- the slot parameter

TMidiControlDeviceFilterDeviceParameter::TMidiControlDeviceFilterDeviceParameter(
    const TString& name, float defaultValue, TMidiControlDevice::TControllerTypeObservable* type)
    : TFilterDeviceParameter(name, TRange<float>(0.0f, 127.0f), defaultValue, kRamped, kUnipolar, kDeviceOnly),
      mpType(type) {}

// A type observable that is gone counts as not pitch bend, so the conversions then use the plain
// mapping.
bool TMidiControlDeviceFilterDeviceParameter::IsPitchBend() const {
  const TMidiControlDevice::TControllerTypeObservable* type = mpType.Get();
  return type && type->EnumValue() == TMidiControlDevice::TControllerType::kPitchBend;
}

// Pitch bend is split at 63.5 because the lower half spreads over 128 steps and the upper over
// 127: 31.75 gives 64, 63.5 gives 128 and 127 gives 255.
unsigned TMidiControlDeviceFilterDeviceParameter::ValueToPatternValue(float value) const {
  int pattern = 0;
  if (!IsPitchBend()) {
    pattern = MidiControlRounded(value);
  } else if (value >= 63.5f) {
    pattern = 128 + MidiControlRounded((value - 63.5) / 63.5 * 127.0);
  } else {
    pattern = MidiControlRounded(value / 63.5 * 128.0);
  }
  // Clamped while still signed; a negative result would become a huge number in the cast.
  return static_cast<unsigned>(std::clamp(pattern, 0, 255));
}

// The factor is 63.5 / 128, so 64 gives 31.75. Above the centre the count starts at 127, which
// puts 255 exactly on 127.0; the same formula would turn 128 into 63.99609375, hence its own
// branch.
float TMidiControlDeviceFilterDeviceParameter::PatternValueToValue(unsigned patternValue) const {
  if (!IsPitchBend()) {
    return patternValue >= 128 ? 127.0f : static_cast<float>(patternValue);
  }
  if (patternValue == 128) {
    return 63.5f;
  }
  if (patternValue > 128) {
    return static_cast<float>(patternValue - 127) * 0.49609375f + 63.5f;
  }
  return static_cast<float>(patternValue) * 0.49609375f;
}

// ---- the device

TString TMidiControlDevice::DisplayName() { return TString(u"*Instr. MIDI Control"); }

TMidiControlDevice::TControllerType TMidiControlDevice::DefaultType(int slot) {
  return slot == 0 ? TControllerType::kPitchBend
                   : (slot == 1 ? TControllerType::kChannelPressure : TControllerType::kControlChange);
}

float TMidiControlDevice::DefaultValue(int slot) { return slot == 0 ? 63.5f : (slot == 1 ? 127.0f : 0.0f); }

TMidiControlDevice::TMidiControlDevice()
    : TMidiControllerSlotsDevice(DisplayName(), DisplayName(), TString(u"*MIDI"), 0),
      mpValueConverter(NewMidiControlConverter(0.0f, 127.0f, u"", 1.0f, 16.0f)),
      mpPitchBendConverter(NewMidiControlConverter(-100.0f, 100.0f, u"%", 1.0f, 10.0f)) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    mControllerTypes[at].SetEnumValue(DefaultType(slot));
    // The parameter keeps a weak pointer to this element of mControllerTypes, so it follows the
    // slot's type for as long as the device lives.
    mControllerValues[at] = TPtr<TMidiControlDeviceFilterDeviceParameter>(new TMidiControlDeviceFilterDeviceParameter(
        TString(u"Param ") + IntToString(slot), DefaultValue(slot), &mControllerTypes[at]));
    mControllerValues[at]->SetAppliedImmediately(1);
  }
  // Done before the notifiers are attached, so it does not reach OnSlotChanged.
  DisableSlots();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    AddSlotMembers(slot, mControllerValues[at].Get());
    // The type is registered in the same pass as the slot's other members; a separate loop would
    // move all types behind the last slot in the saved order.
    AddObservableMember(mControllerTypes[at], SlotElementName(u"mControllerTypes", slot),
                        kXmlReadWrite | kUndoable);
  }
  AddLinkAndPagesAndFollowSlots();
  for (TControllerTypeObservable& type : mControllerTypes) {
    WatchForPresetChange(type);
    type.AddNotifier(this, &TMidiControlDevice::OnSlotChanged);
  }
  ResetPropertiesToDefaults();
  UpdateValueConverters();
  // Comes after the reset, which sets mLinkedInstrument to 0.
  LinkSelectedInstrument();
}

TFilterDeviceParameter& TMidiControlDevice::ControllerValue(int slot) const {
  return *mControllerValues[static_cast<std::size_t>(slot)];
}

// The sender is ignored: any change of a number, name or type recomputes all slots.
void TMidiControlDevice::OnSlotChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    UpdateParameterNames();
    UpdateValueConverters();
  }
}

void TMidiControlDevice::UpdateParameterNames() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    const int number = mControllerNumbers[at].Value();
    TString name(u"Untitled");
    // Number -1 wins over the type, so a pitch bend slot also needs another number to count as
    // enabled. A control change slot with number 7 and name "Volume" shows "CC 7 (Volume)".
    if (number == -1) {
      name = TString(u"Disabled");
    } else {
      switch (mControllerTypes[at].EnumValue()) {
        case TControllerType::kControlChange:
          name = ControlChangeSlotName(slot);
          break;
        case TControllerType::kPitchBend:
          name = TString(u"Pitchbend");
          break;
        case TControllerType::kChannelPressure:
          name = TString(u"Cha. Pressure");
          break;
        case TControllerType::kProgramChange:
          name = TString(u"Prg Change");
          break;
      }
    }
    mControllerValues[at]->DisplayName().SetValue(name);
  }
}

void TMidiControlDevice::UpdateValueConverters() {
  bool changed = false;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    const TPtr<TValueConverter<float>>& wanted =
        mControllerTypes[at].EnumValue() == TControllerType::kPitchBend ? mpPitchBendConverter : mpValueConverter;
    if (mControllerValues[at]->ValueConverter() != wanted) {
      mControllerValues[at]->SetValueConverter(wanted);
      changed = true;
    }
  }
  // One notification covers all swapped slots, and none is sent when each slot already had the
  // right converter.
  if (changed) {
    mDisplayChanged.Notify(TObservable::kDidChange);
  }
}

// ---- document and device hooks

void TMidiControlDevice::ResetPropertiesToDefaults() {
  mLinkedInstrument.SetValue(0);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    mControllerNumbers[at].SetValue(-1);
    mControllerNames[at].SetValue(TString(u"Untitled"));
    mControllerTypes[at].SetEnumValue(DefaultType(slot));
  }
  // Called directly, so the names are right even if no value above changed.
  UpdateParameterNames();
}

