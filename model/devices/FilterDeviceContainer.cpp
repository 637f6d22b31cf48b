/*
 * Carries out the changes to a device chain and keeps selection, numbered names and index
 * references in step with them. InsertDevice, RemoveDevice and SwapDevices each name the undo
 * step, hold the queue flush, and tell the subclass and the devices around one edit of mpDevices.
 * That edit also fires the list's own observables, whose handlers watch or unwatch the device and
 * renumber the names. Moving a device is a swap of neighbours, and the selection lives only in the
 * devices' mIsSelected flags, so it is searched for on each request. The functions at the end find
 * chains by walking up the parent nodes.
 */
#include "model/devices/FilterDeviceContainer.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "model/devices/FilterDeviceParameter.h"

#include <algorithm>
#include <cassert>

namespace {

// Step names never merge; the interval completes the call.
constexpr float kChainManeuverMergeInterval = 2000.0f;

// Both casts are unchecked, so this is valid only for senders that are element events of
// mpDevices, as in the added and removed handlers.
TFilterDevice* DeviceOfEvent(TObservable* sender) {
  return static_cast<TFilterDevice*>(static_cast<TDocumentListElementEvent*>(sender)->Node());
}

}  // namespace

TFilterDeviceContainer::TFilterDeviceContainer() : mpDevices(new TDocumentList<TFilterDevice>()) {
  AddNodeMember(mpDevices.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpDevices), kXmlReadWrite | kUndoable);
  InitTypeName();
  mpDevices->AddedObservable().AddNotifier(this, &TFilterDeviceContainer::OnDeviceAdded,
                                           TObservable::kDeliverInObserverRole);
  mpDevices->RemovedObservable().AddNotifier(this, &TFilterDeviceContainer::OnDeviceRemovedFromList,
                                             TObservable::kDeliverInObserverRole);
  // A swap changes which of two namesakes comes first: after swapping "Delay" and "Delay (2)" the
  // suffix has to pass to the other device.
  mpDevices->SwappedObservable().AddDidChangeNotifier<&TFilterDeviceContainer::RenumberDisplayNames>(
      this, TObservable::kDeliverInObserverRole);
}

void TFilterDeviceContainer::OnAfterLoading(bool succeeded) {
  TFilterDevice* lastSelected = nullptr;
  int selectedCount = 0;
  for (int i = 0; i < DeviceCount(); ++i) {
    if (GetDevice(i)->mIsSelected.Value()) {
      lastSelected = GetDevice(i);
      ++selectedCount;
    }
  }
  // With none or one selected the flags are already consistent, and no selection notification is
  // sent. With devices 1 and 3 flagged, SelectDevice clears both and sets 3 again.
  if (selectedCount > 1) {
    SelectDevice(lastSelected);
  }
}

// ---- the preset side

TPresetKind TFilterDeviceContainer::PresetKind() const {
  return {.typeName = TString(u"Filter Devices"), .fileFilter = TString(u"*.xml")};
}

void TFilterDeviceContainer::ResetToDefaults() { RemoveAllDevices(); }

// ---- queries

TFilterDevice* TFilterDeviceContainer::GetDevice(int index) const { return mpDevices->At(index); }

// With a mixer a count of 0 or 1 is empty, without one only 0.
bool TFilterDeviceContainer::IsEmpty() const { return DeviceCount() < (HasMixerDevice() ? 2 : 1); }

TFilterDevice* TFilterDeviceContainer::GetSelectedDevice() const {
  const int index = SelectedDeviceIndex();
  return index < 0 ? nullptr : GetDevice(index);
}

int TFilterDeviceContainer::SelectedDeviceIndex() const {
  // The first flagged device wins, should several be flagged for a moment, as between reading the
  // members and OnAfterLoading.
  for (int i = 0; i < DeviceCount(); ++i) {
    if (GetDevice(i)->mIsSelected.Value()) {
      return i;
    }
  }
  return -1;
}

// Several devices may share a name; the first in chain order is returned.
TFilterDevice* TFilterDeviceContainer::FindDeviceByName(const TString& deviceName) const {
  for (int i = 0; i < DeviceCount(); ++i) {
    if (GetDevice(i)->DeviceName() == deviceName) {
      return GetDevice(i);
    }
  }
  return nullptr;
}

// Compares the name with its suffix, so "Delay (2)" finds the second "Delay" where the plain name
// finds the first.
TFilterDevice* TFilterDeviceContainer::FindDeviceByDisplayName(const TString& numberedDisplayName) const {
  for (int i = 0; i < DeviceCount(); ++i) {
    if (GetDevice(i)->NumberedDisplayName().Value() == numberedDisplayName) {
      return GetDevice(i);
    }
  }
  return nullptr;
}

// ---- notifying the devices

template <class... THookArguments, class... TArguments>
void TFilterDeviceContainer::NotifyEveryDevice(void (TFilterDevice::*hook)(THookArguments...),
                                               TArguments&&... arguments) {
  // A hook may not change the chain, but hold the devices all the same.
  const std::vector<TPtr<TDocumentNode>> devices = mpDevices->Elements();
  for (const TPtr<TDocumentNode>& device : devices) {
    // The arguments are passed on as lvalues and not forwarded, because every device in the loop
    // needs them intact.
    static_cast<TFilterDevice*>(device.Get())->BroadcastToRunTimePresets(hook, arguments...);
  }
}

// ---- changes

void TFilterDeviceContainer::InsertDevice(TFilterDevice* device, int index, bool notifyChanged) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  assert(index >= 0 && index <= DeviceCount());
  // Keeps the device alive through the hooks that run before the list holds it.
  const TPtr<TFilterDevice> hold(device);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Insert Device")), kChainManeuverMergeInterval);
  const TQueueFlushHold flushHold(kThreadRoleGui);
  OnWillInsertDevice(device, index);
  const int count = DeviceCount();
  // The devices from the index on are told before the list changes, so the range is in the old
  // indices and the new device does not hear of it. Inserting at 1 into 4 devices sends the range
  // 1 to 3 with delta 1; appending moves nothing and sends none.
  if (index != count) {
    const TRange<int> shifted(index, count - 1);
    NotifyEveryDevice(&TFilterDevice::OnDevicesShifted, shifted, 1);
    OnDeviceIndicesShifted(shifted, 1);
  }
  mpDevices->InsertNode(device, index);
  OnDeviceInserted(device, index);
  if (notifyChanged) {
    OnDevicesChanged();
  }
}

void TFilterDeviceContainer::RemoveDevice(TFilterDevice* device, bool notifyChanged) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int index = IndexOfDevice(device);
  assert(index >= 0);
  // Where assertions are compiled out, a device that is not in the chain ends the call here,
  // before an undo step is named or a hook runs.
  if (index < 0) {
    return;
  }
  // OnDeviceRemoved still uses the device after the list has let go of it.
  const TPtr<TFilterDevice> hold(device);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Remove Device")), kChainManeuverMergeInterval);
  const TQueueFlushHold flushHold(kThreadRoleGui);
  OnWillRemoveDevice(device, index);
  // Sent while the device is still in the list, so the device being removed receives it too, and
  // index still refers to it.
  NotifyEveryDevice(&TFilterDevice::OnDeviceRemoved, index);
  OnDeviceIndexRemoved(index);
  mpDevices->RemoveAt(index);
  const int count = DeviceCount();
  // The count is now one lower, so equality means the last device went and nothing moved up.
  // Removing index 1 of 4 leaves 3 and sends the range 2 to 3 with delta -1.
  if (index != count) {
    // In the old indices.
    const TRange<int> shifted(index + 1, count);
    NotifyEveryDevice(&TFilterDevice::OnDevicesShifted, shifted, -1);
    OnDeviceIndicesShifted(shifted, -1);
  }
  OnDeviceRemoved(device, index);
  if (notifyChanged) {
    OnDevicesChanged();
  }
}

void TFilterDeviceContainer::RemoveAllDevices() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Remove All Devices")), kChainManeuverMergeInterval);
  // Taking the last device each time means no other device changes its index, so no shift is
  // announced. With a mixer and 4 devices in all, 3, 2 and 1 go and 0 stays. Passing false means
  // that OnDevicesChanged does not run, not even once at the end.
  while (DeviceCount() > FirstMovableIndex()) {
    RemoveDevice(GetDevice(DeviceCount() - 1), false);
  }
}

void TFilterDeviceContainer::SwapDevices(TFilterDevice* first, TFilterDevice* second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int firstIndex = IndexOfDevice(first);
  const int secondIndex = IndexOfDevice(second);
  assert(firstIndex >= 0 && secondIndex >= 0);
  if (firstIndex < 0 || secondIndex < 0) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Swap Devices")), kChainManeuverMergeInterval);
  const TQueueFlushHold flushHold(kThreadRoleGui);
  OnWillSwapDevices(first, second);
  // Unlike insertion, the index hooks follow the edit: when the devices and the subclass hear of
  // the two indices, the list already has its new order. Both indices were read before the edit
  // and name the two places, whichever device is in them.
  mpDevices->SwapElements(firstIndex, secondIndex);
  OnDevicesSwapped(first, second);
  NotifyEveryDevice(&TFilterDevice::OnDevicesSwapped, firstIndex, secondIndex);
  OnDeviceIndicesSwapped(firstIndex, secondIndex);
  OnDevicesChanged();
}

// ---- moving and selecting

bool TFilterDeviceContainer::CanMoveDeviceUp(const TFilterDevice* device) const {
  // The device needs a movable neighbour above it: with a mixer the index must be at least 2,
  // otherwise at least 1. A device outside the chain has a negative index and fails as well.
  return IndexOfDevice(device) >= FirstMovableIndex() + 1;
}

void TFilterDeviceContainer::MoveDeviceUp(TFilterDevice* device) {
  const int index = IndexOfDevice(device);
  // Checks only that a neighbour exists, not that it is no mixer; callers ask CanMoveDeviceUp
  // first, as MoveSelectedDeviceUp does.
  assert(index >= 1);
  SwapDevices(GetDevice(index), GetDevice(index - 1));
}

bool TFilterDeviceContainer::CanMoveDeviceDown(const TFilterDevice* device) const {
  const int index = IndexOfDevice(device);
  if (index < 0 || (HasMixerDevice() && index == 0)) {
    return false;
  }
  return index != DeviceCount() - 1;
}

void TFilterDeviceContainer::MoveDeviceDown(TFilterDevice* device) {
  const int index = IndexOfDevice(device);
  assert(index >= 0 && index + 1 < DeviceCount());
  SwapDevices(GetDevice(index), GetDevice(index + 1));
}

void TFilterDeviceContainer::SelectDevice(TFilterDevice* device) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Sent before any flag changes, so that an observer can still read the old selection.
  mSelection.Notify(TObservable::kWillChange);
  for (int i = 0; i < DeviceCount(); ++i) {
    GetDevice(i)->mIsSelected = false;
  }
  // Null leaves every flag cleared, which is how the chain gets no selection.
  if (device) {
    device->mIsSelected = true;
  }
  mSelection.Notify(TObservable::kDidChange);
}

void TFilterDeviceContainer::SelectPreviousDevice() {
  const int index = SelectedDeviceIndex();
  if (index < 0) {
    SelectLastDevice();
    return;
  }
  // At index 0 the clamp gives 0 again and the same device is selected anew. The upper bound
  // cannot fall below 0, since a selected device was found.
  SelectDevice(GetDevice(std::clamp(index - 1, 0, DeviceCount() - 1)));
}

void TFilterDeviceContainer::SelectNextDevice() {
  const int index = SelectedDeviceIndex();
  if (index < 0) {
    SelectFirstDevice();
    return;
  }
  SelectDevice(GetDevice(std::clamp(index + 1, 0, DeviceCount() - 1)));
}

void TFilterDeviceContainer::SelectFirstDevice() {
  if (DeviceCount() > 0) {
    SelectDevice(GetDevice(0));
  }
}

void TFilterDeviceContainer::SelectLastDevice() {
  if (DeviceCount() > 0) {
    SelectDevice(GetDevice(DeviceCount() - 1));
  }
}

void TFilterDeviceContainer::MoveSelectedDeviceUp() {
  TFilterDevice* device = GetSelectedDevice();
  if (device && CanMoveDeviceUp(device)) {
    MoveDeviceUp(device);
    // The swap leaves the flags alone, so the device is still selected; selecting it again tells
    // the selection's observers, for whom its index has changed.
    SelectDevice(device);
  }
}

void TFilterDeviceContainer::MoveSelectedDeviceDown() {
  TFilterDevice* device = GetSelectedDevice();
  if (device && CanMoveDeviceDown(device)) {
    MoveDeviceDown(device);
    SelectDevice(device);
  }
}

// ---- other operations

void TFilterDeviceContainer::RemoveParameterMidiMappings() {
  for (int i = 0; i < DeviceCount(); ++i) {
    GetDevice(i)->RemoveAllMidiMappings();
  }
}

void TFilterDeviceContainer::BroadcastChainDevicesShifted(int chainIndex, const TRange<int>& range,
                                                          int delta) {
  NotifyEveryDevice(&TFilterDevice::OnChainDevicesShifted, chainIndex, range, delta);
}

void TFilterDeviceContainer::BroadcastChainDeviceRemoved(int chainIndex, int index) {
  NotifyEveryDevice(&TFilterDevice::OnChainDeviceRemoved, chainIndex, index);
}

void TFilterDeviceContainer::BroadcastChainDevicesSwapped(int chainIndex, int first, int second) {
  NotifyEveryDevice(&TFilterDevice::OnChainDevicesSwapped, chainIndex, first, second);
}

void TFilterDeviceContainer::RenumberDisplayNames() {
  for (int i = 0; i < DeviceCount(); ++i) {
    TFilterDevice* device = GetDevice(i);
    int earlier = 0;
    // Counts the plain display names, not the numbered ones, so running this again gives the same
    // result. For "Delay", "Reverb", "Delay" the third device finds one earlier namesake and
    // becomes "Delay (2)".
    for (int k = 0; k < i; ++k) {
      if (GetDevice(k)->DisplayName() == device->DisplayName()) {
        ++earlier;
      }
    }
    if (earlier == 0) {
      device->NumberedDisplayName() = device->DisplayName();
      device->NumberedShortName() = device->ShortName();
    } else {
      const TString suffix = TString(u" (") + IntToString(earlier + 1) + u")";
      device->NumberedDisplayName() = device->DisplayName() + suffix;
      // The short name takes its number from the display name. Devices with equal short names but
      // different display names therefore get no suffix.
      device->NumberedShortName() = device->ShortName() + suffix;
    }
  }
}

// ---- the list observers

void TFilterDeviceContainer::WatchDevice(TFilterDevice* device, bool watch) {
  // The removal branch must name the same observables and handlers as the adding one, or a device
  // that has left the chain would still trigger this chain's handlers.
  TObservable& active = device->IsActiveParameter()->mValue;
  TObservable& displayName = device->DisplayNameObservable();
  TObservable& shortName = device->ShortNameObservable();
  if (watch) {
    active.AddNotifier(this, &TFilterDeviceContainer::OnDeviceActiveStateChange,
                       TObservable::kDeliverInObserverRole);
    displayName.AddDidChangeNotifier<&TFilterDeviceContainer::RenumberDisplayNames>(
        this, TObservable::kDeliverInObserverRole);
    shortName.AddDidChangeNotifier<&TFilterDeviceContainer::RenumberDisplayNames>(
        this, TObservable::kDeliverInObserverRole);
  } else {
    active.RemoveNotifier(this, &TFilterDeviceContainer::OnDeviceActiveStateChange);
    displayName.RemoveDidChangeNotifier<&TFilterDeviceContainer::RenumberDisplayNames>(this);
    shortName.RemoveDidChangeNotifier<&TFilterDeviceContainer::RenumberDisplayNames>(this);
  }
}

void TFilterDeviceContainer::OnDeviceAdded(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  TFilterDevice* device = DeviceOfEvent(sender);
  WatchDevice(device, true);
  // A device can arrive with its flag already set; selecting it clears the flags of the others, so
  // that one selection remains.
  if (device->mIsSelected.Value()) {
    SelectDevice(device);
  }
  RenumberDisplayNames();
}

void TFilterDeviceContainer::OnDeviceRemovedFromList(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The removed device keeps its selected flag, and no other device is selected here in its place.
  // Renumbering then closes the gap: once the first "Delay" is gone, "Delay (2)" becomes "Delay".
  WatchDevice(DeviceOfEvent(sender), false);
  RenumberDisplayNames();
}

void TFilterDeviceContainer::OnDeviceActiveStateChange(TObservable*, int code) {
  // Other codes are dropped. The sender is not passed on, so observers learn that some device's
  // state changed but not which.
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mActiveState.Notify(code);
  }
}

// ---- free functions

bool IsInsideDeviceChain(const TDocumentNode* node) {
  // The walk begins at the parent, so a chain does not count as being inside itself. The node must
  // not be null.
  for (const TDocumentNode* ancestor = node->GetParentNode(); ancestor;
       ancestor = ancestor->GetParentNode()) {
    if (dynamic_cast<const TFilterDeviceContainer*>(ancestor)) {
      return true;
    }
  }
  return false;
}

const TDocumentNode* GetOutermostDeviceChain(const TDocumentNode* node) {
  const TDocumentNode* outermost = node;
  for (const TDocumentNode* ancestor = node->GetParentNode(); ancestor;
       ancestor = ancestor->GetParentNode()) {
    if (dynamic_cast<const TFilterDeviceContainer*>(ancestor)) {
      // Keeps overwriting up to the root, so the last match is the outermost. For a device in a
      // sub-chain of a device on a track this gives the track's chain.
      outermost = ancestor;
    }
  }
  return outermost;
}

// The device's accessor of the chain that holds it, built beside the chain so that the device
// does not include it.
TFilterDeviceContainer* TFilterDevice::GetOwningDeviceContainer(const TDocumentNode* device) {
  const TDocumentNode* member = device;
  const auto* filterDevice = dynamic_cast<const TFilterDevice*>(device);
  // A device inside a preset does not sit in the chain directly. The nearest device above it
  // stands in for it, and that device's parent is taken as the chain; with no device above there
  // is no owner.
  if (filterDevice && filterDevice->IsInsidePreset()) {
    member = nullptr;
    for (const TDocumentNode* ancestor = device->GetParentNode(); ancestor;
         ancestor = ancestor->GetParentNode()) {
      if (dynamic_cast<const TFilterDevice*>(ancestor)) {
        member = ancestor;
        break;
      }
    }
    if (!member) {
      return nullptr;
    }
  }
  // Only the direct parent is considered, so a device held by something other than a chain, such
  // as a clipboard, gives null.
  return dynamic_cast<TFilterDeviceContainer*>(member->GetParentNode());
}
