/*
 * Supplies what the modulation devices share: target, operator, polarity and tempo sync as saved
 * and undoable members, the display name, preset folders, time conversion and copying. The kinds
 * plug in through virtual calls: SetTempoSynced sets the flag and then calls OnTempoSyncChanged,
 * and ResetPropertiesToDefaults ends in ApplyTargetDefaults. The display name depends on the
 * target and, for two targets, on the filter of the owning set, so it is rebuilt after loading
 * and, for those two, on attaching. The time helpers measure synced times in units of 1/256 beat
 * at the current tempo.
 */
#include "model/modulation/SampleModulationDevice.h"

#include "base/text/ReadableException.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/NamingRules.h"
#include "dsp/converters/ValueConverter.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/devices/PresetLibraries.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/GlobalSongData.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kModulationDeviceErrorSeverity = 2;
// Step names never merge; the interval completes the call.
constexpr float kModulationDeviceManeuverMergeInterval = 2000.0f;

TString ModulationPresetsFolderName() { return TString(u"Modulation Presets"); }

bool IsCharacterBannedFromPresetFolders(char16_t character) {
  if (character >= 1 && character <= 31) {
    return true;
  }
  // The loop also visits the closing zero of the literal, which the test below has to skip;
  // otherwise a zero character would count as banned.
  for (const char16_t banned : u"\"*:<>?|\\/#") {
    if (banned != 0 && character == banned) {
      return true;
    }
  }
  return false;
}

}  // namespace

TSampleModulationDevice::TSampleModulationDevice(const TString& typeName, const TString& shortName)
    : TFilterDevice(typeName, typeName, shortName) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mTarget, LUMBO_MEMBER_ELEMENT_NAME(mTarget), kSavedAndUndone);
  AddObservableMember(mOperator, LUMBO_MEMBER_ELEMENT_NAME(mOperator), kSavedAndUndone);
  AddObservableMember(mBipolar, LUMBO_MEMBER_ELEMENT_NAME(mBipolar), kSavedAndUndone);
  AddObservableMember(mTempoSynced, LUMBO_MEMBER_ELEMENT_NAME(mTempoSynced), kSavedAndUndone);
  // A new target is no edit of the preset.
  WatchForPresetChange(mOperator);
  WatchForPresetChange(mBipolar);
  WatchForPresetChange(mTempoSynced);
  // During this call the object still has the type of the base class, so the derived constructors
  // call InitTypeName again once their own type is in place.
  InitTypeName();
}

// ---- document node

void TSampleModulationDevice::OnAttached() {
  TFilterDevice::OnAttached();
  const int target = mTarget.Value();
  // Only these two names come from the set's filter, and the set can be found only once the device
  // is inside it.
  if (target == TInstrumentTypes::kModulationTargetCutoff || target == TInstrumentTypes::kModulationTargetResonance) {
    UpdateDisplayName();
  }
}

void TSampleModulationDevice::OnAfterLoading(bool succeeded) {
  TFilterDevice::OnAfterLoading(succeeded);
  UpdateDisplayName();
}

// ---- presets

TPresetKind TSampleModulationDevice::PresetKind() const {
  return {.typeName = TString(u"Modulation Device"), .folder = ModulationPresetsFolderName(),
          .subFolder = PresetSubFolderName(), .fileFilter = TString(u"*.xkdp")};
}

// Banned characters are dropped, not replaced: a device called A/B would use the folder AB, while
// the space in "Key Tracking" stays.
TString TSampleModulationDevice::PresetSubFolderName() const {
  const TString& name = DeviceName();
  std::u16string kept;
  for (int i = 0; i < name.Length(); ++i) {
    if (!IsCharacterBannedFromPresetFolders(name[i])) {
      kept.push_back(name[i]);
    }
  }
  return TString(kept.data(), static_cast<int>(kept.size()));
}

void TSampleModulationDevice::ResetPropertiesToDefaults() {
  mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorMultiply);
  mBipolar = false;
  if (HasTempoSync()) {
    SetTempoSynced(false);
  }
  // This must stay last: a kind may overwrite the multiply and unipolar settings made above, as
  // the LFO does with add and bipolar.
  ApplyTargetDefaults(mTarget.Value());
}

// ---- operations

void TSampleModulationDevice::SetTempoSynced(bool synced) {
  // A repeated call has to stop here, because OnTempoSyncChanged would convert values that are
  // already in the new unit.
  if (mTempoSynced.Value() == synced) {
    return;
  }
  mTempoSynced = synced;
  OnTempoSyncChanged();
}

void TSampleModulationDevice::UpdateDisplayName() {
  const int target = mTarget.Value();
  if (target < 0 || target >= TInstrumentTypes::kNumberOfModulationTargets) {
    return;
  }
  TString targetName = mTarget.ToString();
  if (const TSampleModulationSet* set = OwningModulationSet()) {
    const std::pair<TString, TString> filterNames = set->FilterTargetNames();
    if (target == TInstrumentTypes::kModulationTargetCutoff) {
      targetName = filterNames.first;
    } else if (target == TInstrumentTypes::kModulationTargetResonance) {
      targetName = filterNames.second;
    }
  }
  SetDisplayName(targetName + u" " + DeviceName());
}

// The cast gives null for a container that is not a modulation set; UpdateDisplayName then uses
// the target's own name without asking a filter.
TSampleModulationSet* TSampleModulationDevice::OwningModulationSet() const {
  return dynamic_cast<TSampleModulationSet*>(GetOwningDeviceContainer(this));
}

float TSampleModulationDevice::CurrentTempo() {
  if (const TGlobalSongData* song = TGlobalSongData::OfCurrentSong()) {
    return song->mBeatsPerMin.Value();
  }
  // Without a current song, a temporary song data object supplies its initial tempo, so no second
  // default has to be kept here.
  const TPtr<TGlobalSongData> fresh(new TGlobalSongData());
  return fresh->mBeatsPerMin.Value();
}

float TSampleModulationDevice::BeatUnitsToMs(float units) {
  // 256 units at 120 beats per minute give 256 * 60000 / (120 * 256) = 500 ms. MsToBeatUnits is
  // the inverse at the same tempo.
  return units * 60000.0f / (CurrentTempo() * kBeatUnitsPerBeat);
}

float TSampleModulationDevice::MsToBeatUnits(float milliseconds) {
  return milliseconds * kBeatUnitsPerBeat * CurrentTempo() / 60000.0f;
}

void TSampleModulationDevice::ApplyPanningOrPitchDefaults(int target) {
  if (target == TInstrumentTypes::kModulationTargetPanning || target == TInstrumentTypes::kModulationTargetPitch) {
    mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorAdd);
    mBipolar = true;
  }
}

// ---- the kinds' parameters

TPtr<TValueConverter<float>> TSampleModulationDevice::NewDisplayConverter(float displayMinimum, float displayMaximum,
                                                                        const char16_t* unit,
                                                                        const char16_t* displayFormat) {
  return TPtr<TValueConverter<float>>(new TValueConverter<float>(TRange<float>(displayMinimum, displayMaximum),
                                                                 TString(unit), TString(), TString(displayFormat),
                                                                 TString(u"%g")));
}

TPtr<TSampleModulationDeviceParameter> TSampleModulationDevice::AddModulationParameter(
    const char16_t* memberName, const char16_t* name, float minimum, float maximum, float defaultValue,
    float displayMinimum, float displayMaximum) {
  TPtr<TSampleModulationDeviceParameter> parameter(
      new TSampleModulationDeviceParameter(TString(name), TRange<float>(minimum, maximum), defaultValue));
  parameter->SetValueConverter(NewDisplayConverter(displayMinimum, displayMaximum));
  AddParameterMember(parameter.Get(), TString(memberName));
  return parameter;
}

void TSampleModulationDevice::ShowPolarity(std::initializer_list<TFilterDeviceParameter*> parameters,
                                           float unipolarMinimum, float unipolarMaximum) {
  const bool bipolar = mBipolar.Value();
  for (TFilterDeviceParameter* parameter : parameters) {
    // Each parameter gets a new converter of its own; only the shown range changes, and mValue is
    // not written.
    parameter->SetValueConverter(bipolar ? NewDisplayConverter(-1.0f, 1.0f)
                                         : NewDisplayConverter(unipolarMinimum, unipolarMaximum));
  }
}

float TSampleModulationDevice::AudioDisplayValue(const TFilterDeviceParameter& parameter,
                                                 const TValueConverter<float>& unsynced,
                                                 const TValueConverter<float>& synced, bool isSynced) {
  const TValueConverter<float>& active = isSynced ? synced : unsynced;
  return active.ToDisplayValue(parameter.AudioValue().Value(), parameter.ValueRange());
}

// The converter "from" must belong to the sync state just left and "to" to the new one. For
// example, 500 ms at 120 beats per minute become 256 units, which "to" turns into a stored value.
float TSampleModulationDevice::ConvertedTimeValue(const TFilterDeviceParameter& parameter,
                                                  const TValueConverter<float>& from, const TValueConverter<float>& to,
                                                  bool nowSynced) {
  const TRange<float> range = parameter.ValueRange();
  const float shown = from.ToDisplayValue(parameter.mValue.Value(), range);
  const float converted = nowSynced ? MsToBeatUnits(shown) : BeatUnitsToMs(shown);
  // An LFO delay of 8000 ms at 240 beats per minute would be 8192 units, past the 4096 its synced
  // scale reaches, so the result is held within the parameter's range.
  return std::clamp(to.FromDisplayValue(converted, range), range.Min(), range.Max());
}

// ---- copies

void CopyModulationDevice(TSampleModulationDevice* destination, TSampleModulationDevice* source) {
  if (destination == source) {
    return;
  }
  // The hold lasts until the function returns, so it spans both the save and the load.
  const TQueueFlushHold hold(kThreadRoleGui);
  destination->SetManeuverName(ExpandProductPlaceholders(TString(u"Copy modulation device")),
                               kModulationDeviceManeuverMergeInterval);
  try {
    std::vector<uint8_t> bytes;
    // The copy travels as XML in memory, so it carries what the source writes when saved. Loading
    // starts only after the save has succeeded; a failed save leaves the destination's values as
    // they were.
    source->SaveToXmlMemory(bytes, 1);
    destination->LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    ShowStatusMessage(ExpandProductPlaceholders(FormatWithString(
                          TString(u"Failed to copy a modulation device (%s)."), exception.Message())),
                      kModulationDeviceErrorSeverity);
  }
}
