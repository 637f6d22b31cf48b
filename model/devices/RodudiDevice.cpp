/*
 * Sets up a container of one inner chain and its macros, and keeps the link-target text in step
 * with the selected preset. The text is recomputed on a preset change and again after loading.
 * Combining a chain is a separate operation: it notes the meta devices' destinations, moves the
 * devices, then sets the destinations again.
 */
#include "model/devices/RodudiDevice.h"

#include "base/core/WeakPtr.h"
#include "base/text/NumberFormatting.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroParameter.h"

#include <vector>

TRodudiDevice::TRodudiDevice()
    : TSubChainDevice(1, kMacroCount, TString(u"Rodudi"), TString(u"Rodudi"), TString(u"Rodudi")) {
  const int flags = kXmlReadWrite | kUndoable;
  // Macros are registered before the chain because this order is the saved order.
  for (int index = 0; index < MacroCount(); ++index) {
    AddNodeMember(&Macro(index), TString(u"Macros") + IntToString(index), flags);
  }
  AddObservableMember(mNumActiveMacros, TString(u"NumActiveMacros"), flags);
  AddObservableMember(mShowDevices, TString(u"ShowDevices"), flags);
  AddNodeMember(&Chain(0), TString(u"DeviceChain"), flags);
  WatchForPresetChange(mNumActiveMacros);
  WatchForPresetChange(mShowDevices);
  PresetChangedObservable().AddDidChangeNotifier<&TRodudiDevice::UpdateLinkTargetName>(this);
  InitTypeName();
}

void TRodudiDevice::OnAfterLoading(bool succeeded) {
  TSubChainDevice::OnAfterLoading(succeeded);
  // Recomputed after the base class has finished, so the text matches the preset selection that
  // loading left.
  UpdateLinkTargetName();
}

void TRodudiDevice::UpdateLinkTargetName() {
  const TString name = GetSelectedPresetName();
  // An empty name alone is not enough to mean "no preset": with a library set, the text becomes
  // "D:".
  if (name.IsEmpty() && GetSelectedPresetLibrary().IsEmpty()) {
    SetLinkTargetName(TString());
  } else {
    SetLinkTargetName(TString(u"D:") + name);
  }
}

void TRodudiDevice::CombineChainIntoRodudi(TRodudiDevice* rodudi, TFilterDeviceContainer* chain) {
  // 1. The meta devices' destinations, to be found again under the new indices.
  struct TRememberedLink {
    TMetaDeviceLink* mLink;
    TWeakPtr<TFilterDeviceParameter> mDestination;
  };
  // The weak pointer lets a destination that disappears during the moves read as null afterwards.
  std::vector<TRememberedLink> links;
  // These references keep the meta devices alive while they are out of the chain, so the plain
  // link pointers stay valid.
  std::vector<TPtr<TMetaDevice>> metas;
  for (int index = 0; index < chain->DeviceCount(); ++index) {
    if (auto* meta = dynamic_cast<TMetaDevice*>(chain->GetDevice(index))) {
      metas.emplace_back(meta);
      for (int link = 0; link < meta->LinkCount(); ++link) {
        links.push_back({&meta->Link(link), TWeakPtr<TFilterDeviceParameter>(meta->Link(link).GetDestinationParameter())});
      }
    }
  }
  // 2.-3. Every device between the mixer and the Rodudi moves in or aside.
  const int start = chain->HasMixerDevice() ? 1 : 0;
  TSubChainDeviceChain& inner = rodudi->Chain(0);
  std::vector<TPtr<TFilterDevice>> aside;
  // With a mixer, devices A and B and the Rodudi, the count is 4 and index 1 is taken twice; at 2
  // the mixer and the Rodudi remain.
  while (chain->DeviceCount() > start + 1) {
    // This reference keeps the device alive between its removal and its next insertion.
    const TPtr<TFilterDevice> device(chain->GetDevice(start));
    const bool accepted = inner.AcceptsDevice(device.Get());
    chain->RemoveDevice(device.Get(), true);
    if (accepted) {
      inner.InsertDevice(device.Get(), inner.DeviceCount(), true);
    } else {
      aside.push_back(device);
    }
  }
  // 4. Behind the Rodudi, the last put aside first.
  for (auto device = aside.rbegin(); device != aside.rend(); ++device) {
    // If S1 and then S2 were refused, the chain ends as Rodudi, S2, S1.
    chain->InsertDevice(device->Get(), chain->DeviceCount(), true);
  }
  // 5.
  for (const TRememberedLink& remembered : links) {
    if (TFilterDeviceParameter* destination = remembered.mDestination.Get()) {
      remembered.mLink->SetDestination(destination);
    }
  }
}
