/*
 * Manages a sample's chain of modulation devices, in which slot 0 is left to the mixer and the
 * other devices are grouped by the target they modulate. Moving, selecting and limiting work per
 * target: they scan the chain for devices that share one, and mCurrentTarget says which target is
 * being edited or, inside a TCurrentTargetScope, inserted into. The insert, remove and swap hooks
 * keep the instrument's parameter mappings in step with the slot indices. Filter type and bank
 * version are read as a pair, and a change of either renews the names shown for cutoff and
 * resonance. Presets are loaded and saved through the song's selection, which is put back
 * afterwards.
 */
#include "model/modulation/SampleModulationSet.h"

#include "base/core/WeakPtr.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "model/SongContext.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDevice.h"

#include <algorithm>
#include <vector>

namespace {

// Step names never merge; the interval completes the call.
constexpr float kModulationSetManeuverMergeInterval = 2000.0f;

TString ModulationSetElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

TString ModulationSetsFolderName() { return TString(u"Modulation Sets"); }
// This is the path the factory files the devices under. The compatibility type name below has the
// same text but is compared with device names, so the two are kept apart.
TString ModulationSetDevicePath() { return TString(u"Modulation"); }
TString CompatibilityDeviceTypeName() { return TString(u"Modulation"); }
TString FollowerDeviceTypeName() { return TString(u"Follower"); }

// A null device, or one that is no modulation device, counts as having no target, so callers can
// pass the result of GetDevice() without a check.
int TargetOfModulationDevice(const TFilterDevice* device) {
  const auto* modulation = dynamic_cast<const TSampleModulationDevice*>(device);
  return modulation ? modulation->mTarget.Value() : TInstrumentTypes::kModulationTargetNone;
}

bool IsFilterModulationTarget(int target) {
  return target == TInstrumentTypes::kModulationTargetCutoff || target == TInstrumentTypes::kModulationTargetResonance;
}

// The bank 3 number of a type numbered for banks 1 and 2.
int LegacyFilterTypeToBank3Type(int type) {
  // Several old types share one new number, so the mapping can't be reversed: 1, 2 and 5 all
  // become 2. Types without an entry, 0 among them, become 0.
  switch (type) {
    case 1:
    case 2:
    case 5:
      return 2;
    case 3:
      return 1;
    case 4:
      return 3;
    case 6:
    case 7:
      return 6;
    case 8:
      return 7;
    case 9:
      return 12;
    case 10:
      return 11;
    case 20:
      return 18;
    default:
      break;
  }
  if (type >= 11 && type <= 15) {
    return 8;
  }
  if (type >= 16 && type <= 19) {
    return 15;
  }
  return 0;
}

// Selects the set and its instrument in the song for the duration, and restores both.
class TModulationSetSelectionScope {
public:
  // The previous set index is read in the initializer list, before the body overwrites it. The
  // song and the instrument must outlive the scope, as it keeps references into them.
  TModulationSetSelectionScope(TSongContext& song, TKorvaneInstrument& instrument, int setIndex)
      : mInstrumentSelection(song, instrument.InstrumentIndex()),
        mGenerator(instrument.SampleGenerator()),
        mPreviousSet(mGenerator.mSelectedModulationSetIndex.Value()) {
    mGenerator.mSelectedModulationSetIndex = setIndex;
  }
  // The set index goes back first; the instrument selection follows when the member is destroyed
  // after this body.
  ~TModulationSetSelectionScope() { mGenerator.mSelectedModulationSetIndex = mPreviousSet; }
  TModulationSetSelectionScope(const TModulationSetSelectionScope&) = delete;
  TModulationSetSelectionScope& operator=(const TModulationSetSelectionScope&) = delete;

private:
  const TSongInstrumentSelectionScope mInstrumentSelection;
  TInstrumentSampleGenerator& mGenerator;
  int mPreviousSet;
};

}  // namespace

// ---- the target scope

TSampleModulationSet::TCurrentTargetScope::TCurrentTargetScope(TSampleModulationSet& set, int target)
    : mSet(set), mPreviousTarget(set.mCurrentTarget) {
  // The former target is saved before this line, so scopes can be nested and each one puts back
  // what it found.
  set.mCurrentTarget = target;
}

TSampleModulationSet::TCurrentTargetScope::~TCurrentTargetScope() { mSet.mCurrentTarget = mPreviousTarget; }

// ---- construction

TSampleModulationSet::TSampleModulationSet() {
  // The three members are stored in the document and take part in undo. Their element names are
  // derived from the member names, so renaming one here changes the saved format.
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, ModulationSetElement(u"mName"), kSavedAndUndone);
  AddObservableMember(mFilterType, ModulationSetElement(u"mFilterType"), kSavedAndUndone);
  AddObservableMember(mFilterBankVersion, ModulationSetElement(u"mFilterBankVersion"), kSavedAndUndone);
  InitTypeName();
  // Without a factory the allowed classes stay as the container set them.
  if (const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    std::vector<TString> kinds = factory->GetDeviceTypeNames(ModulationSetDevicePath());
    if (!kinds.empty()) {
      // std::unique drops only neighbouring duplicates, so the names have to be sorted first.
      std::sort(kinds.begin(), kinds.end(), [](const TString& a, const TString& b) { return CompareStrings(a, b) < 0; });
      kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
      Devices().SetAllowedClasses(kinds);
    }
  }
  // Both members feed FilterTargetNames(), so both call the same update. The destructor must
  // remove the same two notifiers, which hold a pointer to this set.
  mFilterType.AddDidChangeNotifier<&TSampleModulationSet::UpdateFilterTargetNames>(this, TObservable::kDeliverDirect);
  mFilterBankVersion.AddDidChangeNotifier<&TSampleModulationSet::UpdateFilterTargetNames>(
      this, TObservable::kDeliverDirect);
}

TSampleModulationSet::~TSampleModulationSet() {
  mFilterType.RemoveDidChangeNotifier<&TSampleModulationSet::UpdateFilterTargetNames>(this);
  mFilterBankVersion.RemoveDidChangeNotifier<&TSampleModulationSet::UpdateFilterTargetNames>(this);
}

// The names are renewed once more after the base has finished, so they fit the loaded filter
// values and devices in whatever order these were read.
void TSampleModulationSet::OnAfterLoading(bool succeeded) {
  TFilterDeviceContainer::OnAfterLoading(succeeded);
  UpdateFilterTargetNames();
}

// ---- presets

TPresetKind TSampleModulationSet::PresetKind() const {
  return {.typeName = TString(u"Modulation Set"), .folder = ModulationSetsFolderName(),
          .fileFilter = TString(u"*.xkvo"), .fileHandlerKind = TFileHandlerHook::kFileKindModulationSet};
}

// Returns the set to the mixer alone, with its parameters initialized, no filter and the current
// bank version. The maneuver is named before the first change so that the whole reset carries that
// name.
void TSampleModulationSet::ResetToDefaults() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Initialize modulation devices")),
                  kModulationSetManeuverMergeInterval);
  RemoveAllDevices();
  // The mixer is looked up after the removal, and the cast lets the reset go on if slot 0 holds
  // something else.
  if (auto* mixer = dynamic_cast<TSampleMixerModulationDevice*>(GetDevice(0))) {
    mixer->InitParameters();
  }
  mFilterType = 0;
  mFilterBankVersion = kCurrentFilterBankVersion;
}

// Fails without touching anything if the set is not inside both a song and an instrument, since
// the file handler is given no set and the selection has to point at this one.
bool TSampleModulationSet::LoadPreset(const TString& path) {
  TSongContext* song = OwningSongContext(*this);
  TKorvaneInstrument* instrument = OwningInstrument();
  if (!song || !instrument) {
    return false;
  }
  // This must live until the handler has returned; its destructor then restores the user's
  // selection on every way out, exceptions included.
  const TModulationSetSelectionScope selection(*song, *instrument, SetIndex());
  return LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path),
                                TFileHandlerHook::kFileKindModulationSet, 0, false, false);
}

bool TSampleModulationSet::SavePreset(const TString& path) {
  TSongContext* song = OwningSongContext(*this);
  TKorvaneInstrument* instrument = OwningInstrument();
  if (!song || !instrument) {
    return false;
  }
  // The hook gets only a folder and a file name, so the set to be written is the selected one.
  const TModulationSetSelectionScope selection(*song, *instrument, SetIndex());
  return WriteModulationSetFileThroughHook(ExtractDirectory(path), ExtractFileName(path));
}

// ---- the chain's rules

bool TSampleModulationSet::IsMixerDeviceType(const TFilterDevice* device) const {
  return device && device->DeviceName() == u"Mixer";
}

// Tells whether an earlier device has the same target. The scan starts at 1 because slot 0 never
// trades places, and it finds nothing for a device outside the set, whose index is below 0.
bool TSampleModulationSet::CanMoveDeviceUp(const TFilterDevice* device) const {
  const int index = IndexOfDevice(device);
  const int target = TargetOfModulationDevice(device);
  for (int i = 1; i < index; ++i) {
    if (TargetOfModulationDevice(GetDevice(i)) == target) {
      return true;
    }
  }
  return false;
}

// Moves the device in front of the previous one with the same target, passing devices of other
// targets on the way. With targets A, B, B, A in slots 1 to 4, the device in slot 4 is swapped
// with 3, 2 and 1 and ends in slot 1. Without an earlier match it would travel to slot 1 as well,
// so ask CanMoveDeviceUp() first.
void TSampleModulationSet::MoveDeviceUp(TFilterDevice* device) {
  const int target = TargetOfModulationDevice(device);
  int index = IndexOfDevice(device);
  while (index > 1) {
    TFilterDevice* previous = GetDevice(index - 1);
    // Swapping only neighbours leaves the relative order of the devices it passes unchanged.
    SwapDevices(device, previous);
    --index;
    if (TargetOfModulationDevice(previous) == target) {
      break;
    }
  }
}

bool TSampleModulationSet::CanMoveDeviceDown(const TFilterDevice* device) const {
  const int index = IndexOfDevice(device);
  // This rejects both a device that is not in the set and the one in slot 0.
  if (index < 1) {
    return false;
  }
  const int target = TargetOfModulationDevice(device);
  for (int i = index + 1; i < DeviceCount(); ++i) {
    if (TargetOfModulationDevice(GetDevice(i)) == target) {
      return true;
    }
  }
  return false;
}

// Mirrors MoveDeviceUp(): it stops behind the next device with the same target, or at the end of
// the chain if there is none, which CanMoveDeviceDown() tells beforehand.
void TSampleModulationSet::MoveDeviceDown(TFilterDevice* device) {
  const int target = TargetOfModulationDevice(device);
  int index = IndexOfDevice(device);
  while (index >= 1 && index + 1 < DeviceCount()) {
    TFilterDevice* next = GetDevice(index + 1);
    SwapDevices(device, next);
    ++index;
    if (TargetOfModulationDevice(next) == target) {
      break;
    }
  }
}

// Walks from the selected device in the direction of step, which must be 1 or -1, to the nearest
// device of the current target. It does not wrap around: at the end, or on reaching slot 0, the
// selection stays as it is.
void TSampleModulationSet::SelectNeighbourOfTarget(int step) {
  const int selected = SelectedDeviceIndex();
  for (int i = selected + step; i >= 1 && i < DeviceCount(); i += step) {
    if (TargetOfModulationDevice(GetDevice(i)) == mCurrentTarget) {
      SelectDevice(GetDevice(i));
      return;
    }
  }
}

void TSampleModulationSet::SelectPreviousDevice() {
  const TFilterDevice* selected = GetSelectedDevice();
  // A selection that belongs to another target gives no starting point, so stepping back enters
  // the current target from its end.
  if (!selected || TargetOfModulationDevice(selected) != mCurrentTarget) {
    SelectLastDevice();
    return;
  }
  SelectNeighbourOfTarget(-1);
}

void TSampleModulationSet::SelectNextDevice() {
  const TFilterDevice* selected = GetSelectedDevice();
  if (!selected || TargetOfModulationDevice(selected) != mCurrentTarget) {
    SelectFirstDevice();
    return;
  }
  SelectNeighbourOfTarget(1);
}

void TSampleModulationSet::SelectFirstDevice() {
  // NthDeviceOfTarget() counts slot 0 too, so the index test is what keeps that slot from being
  // selected.
  if (TSampleModulationDevice* device = NthDeviceOfTarget(0, mCurrentTarget); device && IndexOfDevice(device) > 0) {
    SelectDevice(device);
  }
}

void TSampleModulationSet::SelectLastDevice() {
  // With no device of the target the count is 0, and the index of -1 makes NthDeviceOfTarget()
  // return null.
  const int count = CountDevicesOfTarget(mCurrentTarget);
  if (TSampleModulationDevice* device = NthDeviceOfTarget(count - 1, mCurrentTarget);
      device && IndexOfDevice(device) > 0) {
    SelectDevice(device);
  }
}

// A device already in the set is accepted whatever the limits say, since it adds nothing to the
// count. A new one is tested against mCurrentTarget, not against its own target, so callers that
// insert elsewhere must open a TCurrentTargetScope first.
bool TSampleModulationSet::AcceptsDevice(const TFilterDevice* device) const {
  if (!dynamic_cast<const TSampleModulationDevice*>(device)) {
    return false;
  }
  if (IndexOfDevice(device) >= 0) {
    return true;
  }
  return CanInsertDevice(device->DeviceName(), mCurrentTarget);
}

void TSampleModulationSet::DropMidiMappingsKnownToSong(TFilterDevice* device) const {
  if (const TSongContext* song = OwningSongContext(*this)) {
    song->ForgetMidiMappingsOf(*device);
  }
}

// Gives the incoming device the current target, which is why code inserting for another target has
// to change mCurrentTarget beforehand. The mixer is left alone.
void TSampleModulationSet::OnWillInsertDevice(TFilterDevice* device, int index) {
  DropMidiMappingsKnownToSong(device);
  auto* modulation = dynamic_cast<TSampleModulationDevice*>(device);
  if (!modulation || IsMixerDevice(device)) {
    return;
  }
  if (modulation->mTarget.Value() != mCurrentTarget) {
    modulation->mTarget.SetValue(mCurrentTarget);
    // The display name is renewed here because the target has just changed under it.
    modulation->UpdateDisplayName();
  }
}

void TSampleModulationSet::OnDeviceInserted(TFilterDevice* device, int index) {
  const int count = DeviceCount();
  TKorvaneInstrument* instrument = OwningInstrument();
  // Nothing lies behind an appended device, so no mapping has to move. The count already includes
  // the new device.
  if (instrument && index != count - 1) {
    instrument->GlobalProperties().ShiftModulationSetDeviceMappings(SetIndex(), TRange<int>(index, count - 1), 1);
  }
}

// Drops the mappings of this slot while its index is still valid. If they stayed, they would end
// up on the device that moves into the slot.
void TSampleModulationSet::OnWillRemoveDevice(TFilterDevice* device, int index) {
  if (TKorvaneInstrument* instrument = OwningInstrument()) {
    instrument->GlobalProperties().RemoveDeviceMappings(TInstrumentParameterMapping::kTargetChainModulationSet,
                                                        SetIndex(), index);
  }
}

void TSampleModulationSet::OnDeviceRemoved(TFilterDevice* device, int index) {
  if (TKorvaneInstrument* instrument = OwningInstrument()) {
    // DeviceCount() is already reduced here: after removing slot 2 of five devices it is 4, and
    // the range from 2 to 4 moves down by one.
    instrument->GlobalProperties().ShiftModulationSetDeviceMappings(SetIndex(), TRange<int>(index, DeviceCount()),
                                                                    -1);
  }
}

void TSampleModulationSet::OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) {
  if (TKorvaneInstrument* instrument = OwningInstrument()) {
    // Both indices name the same pair of slots before and after the swap, so it does not matter
    // which device now has which.
    instrument->GlobalProperties().SwapDeviceMappings(TInstrumentParameterMapping::kTargetChainModulationSet,
                                                      SetIndex(), IndexOfDevice(first), IndexOfDevice(second));
  }
}

void TSampleModulationSet::PrepareDeviceFromClipboard(TFilterDevice* clipboardDevice, TFilterDevice* target) {
  DropMidiMappingsKnownToSong(clipboardDevice);
}

// Copies the devices of another container to the end of this one, each keeping its own target.
// Copies that break a limit are left out without a message, and the rest still follow.
void TSampleModulationSet::AppendDevicesFrom(TFilterDeviceContainer* source) {
  for (int i = 0; i < source->DeviceCount(); ++i) {
    TFilterDevice* device = source->GetDevice(i);
    // This set has its own mixer, so the source's is not added as a second one.
    if (IsMixerDeviceType(device)) {
      continue;
    }
    const TPtr<TFilterDevice> copy = CloneDevice(device, kCloneOrdinary);
    // A failed clone ends the whole operation; copies already inserted stay.
    if (!copy) {
      return;
    }
    // The limits are those of the target the copy joins, not of the one the editor shows.
    const TCurrentTargetScope targetScope(*this, TargetOfModulationDevice(copy.Get()));
    // OnWillInsertDevice() writes mCurrentTarget into the copy, so without the scope above the
    // copy would also lose its target.
    if (AcceptsDevice(copy.Get())) {
      InsertDevice(copy.Get(), DeviceCount(), true);
    }
  }
}

// The base handles the device list; filter type, bank version and mixer values are taken over only
// if the source is another modulation set.
void TSampleModulationSet::ReplaceDevicesWith(TFilterDeviceContainer* source) {
  TFilterDeviceContainer::ReplaceDevicesWith(source);
  auto* other = dynamic_cast<TSampleModulationSet*>(source);
  if (!other || other == this) {
    return;
  }
  // Each of these assignments can trigger UpdateFilterTargetNames(). After the first one the new
  // type may be paired with the old version for a moment; the second settles the names.
  mFilterType = other->mFilterType.Value();
  mFilterBankVersion = other->mFilterBankVersion.Value();
  TSampleMixerModulationDevice* mixer = GetMixerDevice();
  TSampleMixerModulationDevice* otherMixer = other->GetMixerDevice();
  if (mixer && otherMixer) {
    CopyModulationDevice(mixer, otherMixer);
  }
}

// ---- queries

int TSampleModulationSet::CountDevicesOfTarget(int target) const {
  int count = 0;
  for (int i = 0; i < DeviceCount(); ++i) {
    if (TargetOfModulationDevice(GetDevice(i)) == target) {
      ++count;
    }
  }
  return count;
}

// Returns the device number n, counted from 0, among those with this target, in chain order, or
// null if there are not that many.
TSampleModulationDevice* TSampleModulationSet::NthDeviceOfTarget(int n, int target) const {
  if (n < 0) {
    return nullptr;
  }
  for (int i = 0; i < DeviceCount(); ++i) {
    // The target is tested first, so n is counted down only on a match.
    if (TargetOfModulationDevice(GetDevice(i)) == target && n-- == 0) {
      return dynamic_cast<TSampleModulationDevice*>(GetDevice(i));
    }
  }
  return nullptr;
}

TSampleModulationDevice* TSampleModulationSet::FindDevice(const TString& typeName, int target) const {
  for (int i = 0; i < DeviceCount(); ++i) {
    TFilterDevice* device = GetDevice(i);
    if (TargetOfModulationDevice(device) == target && device->DeviceName() == typeName) {
      return dynamic_cast<TSampleModulationDevice*>(device);
    }
  }
  return nullptr;
}

TSampleMixerModulationDevice* TSampleModulationSet::GetMixerDevice() const {
  for (int i = 0; i < DeviceCount(); ++i) {
    if (IsMixerDeviceType(GetDevice(i))) {
      return dynamic_cast<TSampleMixerModulationDevice*>(GetDevice(i));
    }
  }
  return nullptr;
}

bool TSampleModulationSet::HasCompatibilityDevices() const {
  for (int i = 0; i < DeviceCount(); ++i) {
    if (dynamic_cast<const TSampleCompatibilityModulationDevice*>(GetDevice(i))) {
      return true;
    }
  }
  return false;
}

// True if the set leaves the sound alone as far as it looks: no device besides the mixer, no
// filter, volume exactly 1, panning and pitch exactly 0. The mixer's cutoff and resonance are not
// looked at.
bool TSampleModulationSet::IsNeutral() const {
  const auto* mixer = dynamic_cast<const TSampleMixerModulationDevice*>(GetDevice(0));
  if (!mixer || !IsEmpty() || mFilterType.Value() != 0) {
    return false;
  }
  return mixer->Volume().mValue.Value() == 1.0f && mixer->Panning().mValue.Value() == 0.0f &&
         mixer->Pitch().mValue.Value() == 0.0f;
}

// The same type number has different names depending on the bank version: bank 1 has fixed names,
// bank 2 derives them from the type, and later versions use the converter tables.
std::pair<TString, TString> TSampleModulationSet::FilterTargetNames() const {
  const int type = mFilterType.Value();
  switch (mFilterBankVersion.Value()) {
    case 1:
      return {TString(u"Cutoff"), TString(u"Resonance")};
    case 2:
      return {FirstParameterName(type), SecondParameterName(type)};
    default:
      return {GetFilterCutoffName(static_cast<uint32_t>(type)), GetFilterResonanceName(static_cast<uint32_t>(type))};
  }
}

// Applies the limits for one more device of this type at the target and, on refusal, puts the
// reason into errorText if the caller passed one.
bool TSampleModulationSet::CanInsertDevice(const TString& typeName, int target, TString* errorText) const {
  const auto refuse = [errorText](const TString& text) {
    if (errorText) {
      *errorText = ExpandProductPlaceholders(text);
    }
    return false;
  };
  // Both sides must agree: a compatibility device may only join a set that already has one, and
  // any other type only a set that has none. An empty set therefore accepts new types and refuses
  // the old one.
  if ((typeName == CompatibilityDeviceTypeName()) != HasCompatibilityDevices()) {
    return refuse(TString(u"Can not mix old compatibility devices with new ones."));
  }
  if (CountDevicesOfTarget(target) >= kMaxDevicesPerTarget) {
    return refuse(FormatWithString(TString(u"Can only have %s devices per target."), IntToString(kMaxDevicesPerTarget)));
  }
  const bool isFollower = typeName == FollowerDeviceTypeName();
  // Targets outside the known range, such as none, are not refused here.
  if (isFollower && target >= 0 && target < TInstrumentTypes::kNumberOfModulationTargets &&
      !IsFilterModulationTarget(target)) {
    return refuse(TString(u"Follower devices can only be assigned to filter cutoff or resonance."));
  }
  if (isFollower && IsFilterModulationTarget(target) && FindDevice(FollowerDeviceTypeName(), target)) {
    return refuse(TString(u"Can only have one follower device per filter cutoff or resonance."));
  }
  // Clearing the text on success keeps a message from an earlier refusal from being shown.
  if (errorText) {
    *errorText = TString();
  }
  return true;
}

// ---- changes

TSampleModulationDevice* TSampleModulationSet::CreateAndInsertDevice(const TString& typeName, int target) {
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return nullptr;
  }
  const TPtr<TFilterDevice> created = factory->CreateDevice(ModulationSetDevicePath(), typeName, false);
  auto* device = dynamic_cast<TSampleModulationDevice*>(created.Get());
  if (!device) {
    return nullptr;
  }
  InsertDeviceAtTarget(device, target);
  return device;
}

// Puts the device behind the first unbroken run of devices with the same target, or at the end if
// there is none. With the mixer in slot 0, target A in 1 and 2 and target B in 3, a new A goes to
// slot 3 and B moves to 4.
void TSampleModulationSet::InsertDeviceAtTarget(TSampleModulationDevice* device, int target) {
  // The device may have no other owner yet, so this reference keeps it alive until it is inserted.
  const TPtr<TSampleModulationDevice> hold(device);
  int index = DeviceCount();
  for (int i = 0; i < DeviceCount(); ++i) {
    if (TargetOfModulationDevice(GetDevice(i)) == target) {
      int end = i + 1;
      while (end < DeviceCount() && TargetOfModulationDevice(GetDevice(end)) == target) {
        ++end;
      }
      index = end;
      break;
    }
  }
  // Must precede the insertion, during which OnWillInsertDevice() reads the current target.
  const TCurrentTargetScope targetScope(*this, target);
  device->ApplyTargetDefaults(target);
  InsertDevice(device, index, true);
}

void TSampleModulationSet::UpgradeDevices() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Upgrade modulation devices")),
                  kModulationSetManeuverMergeInterval);
  // Each upgrade changes the list: walk what was there, as long as it still exists.
  std::vector<TWeakPtr<TSampleCompatibilityModulationDevice>> compatibility;
  for (int i = 0; i < DeviceCount(); ++i) {
    if (auto* device = dynamic_cast<TSampleCompatibilityModulationDevice*>(GetDevice(i))) {
      compatibility.emplace_back(device);
    }
  }
  for (const TWeakPtr<TSampleCompatibilityModulationDevice>& device : compatibility) {
    if (TSampleCompatibilityModulationDevice* alive = device.Get()) {
      alive->UpgradeToDevices();
    }
  }
}

// Translates the filter type of an older bank into the current numbering and raises the version.
// From bank 1, type 12 becomes 8.
void TSampleModulationSet::UpgradeFilters() {
  // This also keeps the table from being applied twice: a type already turned from 12 into 8 would
  // become 7.
  if (mFilterBankVersion.Value() >= kCurrentFilterBankVersion) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Upgrade modulation filters")),
                  kModulationSetManeuverMergeInterval);
  if (mFilterBankVersion.Value() <= 1) {
    const int type = mFilterType.Value();
    if (type < 1 || type > 20) {
      mFilterType = 0;
    }
  }
  mFilterType = LegacyFilterTypeToBank3Type(mFilterType.Value());
  // Setting the version last lets its notifier rebuild the names from the final pair.
  mFilterBankVersion = kCurrentFilterBankVersion;
}

// ---- place in the instrument

TKorvaneInstrument* TSampleModulationSet::OwningInstrument() const { return FindOwningInstrument(this); }

// Gives -1 outside an instrument; otherwise the index under which the instrument's mappings refer
// to this set.
int TSampleModulationSet::SetIndex() const {
  const TKorvaneInstrument* instrument = OwningInstrument();
  return instrument ? instrument->SampleGenerator().ModulationSets().IndexOf(this) : -1;
}

// ---- the filter's names

void TSampleModulationSet::UpdateFilterTargetNames() {
  if (DeviceCount() == 0) {
    return;
  }
  const std::pair<TString, TString> names = FilterTargetNames();
  for (int i = 0; i < DeviceCount(); ++i) {
    if (IsFilterModulationTarget(TargetOfModulationDevice(GetDevice(i)))) {
      // The static cast holds because only a modulation device can report a filter target;
      // anything else reports none.
      static_cast<TSampleModulationDevice*>(GetDevice(i))->UpdateDisplayName();
    }
  }
  if (TSampleMixerModulationDevice* mixer = GetMixerDevice()) {
    mixer->Cutoff().DisplayName() = names.first;
    mixer->Resonance().DisplayName() = names.second;
  }
}

TString UpgradeWarningText() {
  return ExpandProductPlaceholders(
      TString(u"Upgrading will convert an instrument's deprecated modulation devices into a set of non-deprecated "
              u"ones, but the new devices may not always sound exactly the same as the old ones did. So please check "
              u"all settings carefully and tweak them manually if necessary."));
}
