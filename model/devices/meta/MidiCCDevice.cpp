/*
 * Manages the slots of the control change device: each has a value parameter here, and a
 * controller number and name from the base class. Slot changes lead back to UpdateParameterNames,
 * which relabels the parameters. The two old chunk readers share ReadLegacySlot and finish with
 * the same relabelling, whether or not the read succeeds.
 */
#include "model/devices/meta/MidiCCDevice.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/ValueConverter.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

// Both tables are indexed by slot, not by controller number: 10 stands in slot 1 with value 64 and
// again in slot 9 with value 0.
constexpr int kMidiCCBuiltInNumbers[TMidiCCDevice::kSlotCount] = {7, 10, 1, 64, 11, 91, 93, 2, 9, 10, 11, 12, 13, 14};
constexpr int kMidiCCBuiltInValues[TMidiCCDevice::kSlotCount] = {100, 64, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int kMidiCCLegacyValueSlots = 4;
constexpr int kMidiCCExtrasHeaderBytes = 22;

TValueConverter<float>* NewMidiCCValueConverter() {
  // Display and parameter range are both 0 to 127, so a value is shown as it is, without decimals.
  auto* converter = new TValueConverter<float>(TRange<float>(0.0f, 127.0f), TString(), TString(), TString(u"%.0f"),
                                               TString(u"%f"));
  converter->SetSteps(1.0f, 10.0f);
  return converter;
}

}  // namespace

TString TMidiCCDevice::DisplayName() { return TString(u"*Instr. MIDI-CC"); }

int TMidiCCDevice::BuiltInNumber(int slot) { return kMidiCCBuiltInNumbers[slot]; }

int TMidiCCDevice::BuiltInValue(int slot) { return kMidiCCBuiltInValues[slot]; }

TMidiCCDevice::TMidiCCDevice() : TMidiControllerSlotsDevice(DisplayName(), DisplayName(), TString(), 0) {
  // All value parameters must exist before slots are followed below, since relabelling touches
  // every one of them.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    TPtr<TFilterDeviceParameter>& value = mControllerValues[static_cast<std::size_t>(slot)];
    value = MakeDeviceParameter(TString(u"Param ") + IntToString(slot), 0.0f, 127.0f, 0.0f,
                                TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                TFilterDeviceParameter::kDeviceOnly, NewMidiCCValueConverter());
    value->SetAppliedImmediately(1);
  }
  DisableSlots();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    AddSlotMembers(slot, mControllerValues[static_cast<std::size_t>(slot)].Get());
  }
  AddLinkAndPagesAndFollowSlots();
  ResetPropertiesToDefaults();
  // Comes after the reset, which sets the link to 0 and would otherwise undo the selection.
  LinkSelectedInstrument();
}

void TMidiCCDevice::OnSlotChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    // The sender is not examined, so a change in one slot relabels all of them.
    UpdateParameterNames();
  }
}

void TMidiCCDevice::UpdateParameterNames() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    const bool disabled = mControllerNumbers[at].Value() == -1;
    mControllerValues[at]->DisplayName().SetValue(disabled ? TString(u"Disabled") : ControlChangeSlotName(slot));
  }
}

// ---- document and device hooks

void TMidiCCDevice::ResetPropertiesToDefaults() {
  mLinkedInstrument.SetValue(0);
  DisableSlots();
  // Called explicitly so that the labels are right without relying on a slot notification.
  UpdateParameterNames();
}

// ---- old chunks

void TMidiCCDevice::ReadLegacySlot(TFile& file, int slot, bool withValue) {
  const auto at = static_cast<std::size_t>(slot);
  // The reads follow the order in the file: name, number, then the value where the chunk has one.
  mControllerNames[at].SetValue(ReadLegacyChunkString(file));
  mControllerNumbers[at].SetValue(ReadLegacyChunkInt32(file));
  if (withValue) {
    mControllerValues[at]->AudioValue().SetValue(static_cast<float>(ReadLegacyChunkInt32(file)));
  }
}

void TMidiCCDevice::ReadLegacyChunk(TFile& file) {
  try {
    if (ReadChunkName(TString(u"MidiCCDevice_00"), file)) {
      SetActiveAudioValue(ReadLegacyChunkByte(file) != 0);
    }
    mLinkedInstrument.SetValue(ReadLegacyChunkInt32(file));
    // Only the first four slots are in this chunk; the others keep their settings.
    for (int slot = 0; slot < kMidiCCLegacyValueSlots; ++slot) {
      ReadLegacySlot(file, slot, true);
    }
  } catch (...) {
    // A failed read may already have changed some slots, so the labels are brought up to date
    // before the error is passed on.
    UpdateParameterNames();
    throw;
  }
  UpdateParameterNames();
}

void TMidiCCDevice::ReadLegacyExtrasChunk(TFile& file) {
  try {
    uint8_t header[kMidiCCExtrasHeaderBytes];
    // The header is read only to move the file on to the fields; its bytes are not used.
    file.ReadExactly(header, sizeof header);
    mVisiblePages.SetValue(ReadLegacyChunkInt32(file));
    mLinkedInstrument.SetValue(ReadLegacyChunkInt32(file));
    for (int slot = 0; slot < kSlotCount; ++slot) {
      // This chunk holds no values, so those read from the device chunk remain while names and
      // numbers are replaced.
      ReadLegacySlot(file, slot, false);
    }
  } catch (...) {
    UpdateParameterNames();
    throw;
  }
  UpdateParameterNames();
}
