/*
 * Translates changes in one inner chain into messages for its sibling chains and into corrected
 * macro mappings. The insert, remove and swap hooks find this chain's index through the holding
 * device and broadcast it to the siblings together with the device positions concerned. The index
 * hooks work on the other side: they walk the holding device's macros and rewrite or remove the
 * mappings that address this chain. Both paths depend on the parent node being a
 * TSubChainDeviceParts; without one they do nothing.
 */
#include "model/devices/SubChainDeviceChain.h"

#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/MultiSendDevice.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "model/devices/SubChainDeviceParts.h"

TSubChainDeviceChain::TSubChainDeviceChain() {
  const std::vector<TString> typeNames = SortedDeviceTypeNames(TString(u"Audio/Effects"));
  // With no effect types registered, the allowed classes stay as the container set them up.
  if (!typeNames.empty()) {
    Devices().SetAllowedClasses(typeNames);
  }
  InitTypeName();
}

TSubChainDeviceParts* TSubChainDeviceChain::Parts() const {
  // Null without a parent, and also when the parent is some other kind of node.
  return dynamic_cast<TSubChainDeviceParts*>(GetParentNode());
}

int TSubChainDeviceChain::GetChainIndex() const {
  const TSubChainDeviceParts* device = Parts();
  return device ? device->IndexOfChain(this) : -1;
}

bool TSubChainDeviceChain::AcceptsDevice(const TFilterDevice* device) const {
  // The walk begins at the parent, so it covers the nodes around this chain. Meeting the device
  // itself among them means it would end up inside its own inner chain, a cycle in the tree.
  for (const TDocumentNode* ancestor = GetParentNode(); ancestor; ancestor = ancestor->GetParentNode()) {
    if (ancestor == device) {
      return false;
    }
    if (const auto* chain = dynamic_cast<const TFilterDeviceContainer*>(ancestor)) {
      if (!chain->AcceptsDevice(device)) {
        return false;
      }
    }
  }
  return !dynamic_cast<const TSideChainDevice*>(device) && !dynamic_cast<const TMultiSendDevice*>(device);
}

void TSubChainDeviceChain::OnWillInsertDevice(TFilterDevice* device, int index) {
  device->BroadcastToRunTimePresets(&TFilterDevice::OnMovedToOtherChain);
}

void TSubChainDeviceChain::PrepareDeviceFromClipboard(TFilterDevice* clipboardDevice, TFilterDevice* target) {
  clipboardDevice->BroadcastToRunTimePresets(&TFilterDevice::OnMovedToOtherChain);
  clipboardDevice->BroadcastToRunTimePresets(&TFilterDevice::OnMovedToOtherInstrument);
}

template <class TFunction>
void TSubChainDeviceChain::ForEachSiblingChain(TFunction&& function) const {
  const TSubChainDeviceParts* device = Parts();
  // A lone chain has no siblings to tell.
  if (!device || device->ChainCount() < 2) {
    return;
  }
  for (int i = 0; i < device->ChainCount(); ++i) {
    TFilterDeviceContainer& chain = device->InnerChain(i);
    if (&chain != this) {
      function(chain);
    }
  }
}

void TSubChainDeviceChain::OnDeviceInserted(TFilterDevice* device, int index) {
  const int count = DeviceCount();
  // The new device is already counted, so count - 1 is the last slot, and an insert there moves
  // nobody. Inserting at 1 to make four devices sends the range 1 to 3 with delta 1: old 1 becomes
  // 2 and old 2 becomes 3.
  if (index == count - 1) {
    return;
  }
  const int chainIndex = GetChainIndex();
  ForEachSiblingChain([&](TFilterDeviceContainer& sibling) {
    sibling.BroadcastChainDevicesShifted(chainIndex, TRange<int>(index, count - 1), 1);
  });
}

void TSubChainDeviceChain::OnWillRemoveDevice(TFilterDevice* device, int index) {
  // Sent before the removal, while the index still names the device that goes.
  const int chainIndex = GetChainIndex();
  ForEachSiblingChain(
      [&](TFilterDeviceContainer& sibling) { sibling.BroadcastChainDeviceRemoved(chainIndex, index); });
}

void TSubChainDeviceChain::OnDeviceRemoved(TFilterDevice* device, int index) {
  // The count has already dropped, so it equals the old last index. Removing 1 of four devices
  // leaves three and sends 1 to 3 with delta -1, in old positions.
  const int count = DeviceCount();
  const int chainIndex = GetChainIndex();
  ForEachSiblingChain([&](TFilterDeviceContainer& sibling) {
    sibling.BroadcastChainDevicesShifted(chainIndex, TRange<int>(index, count), -1);
  });
}

void TSubChainDeviceChain::OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) {
  // Told after the swap: each device now stands where the other stood, and the pair is named
  // in the order the swap named it, as the chain's own devices hear it.
  const int firstIndex = IndexOfDevice(second);
  // With A at 0 and B at 2 swapped as (A, B), B now stands at 0 and A at 2, so the siblings hear
  // 0, then 2.
  const int secondIndex = IndexOfDevice(first);
  const int chainIndex = GetChainIndex();
  ForEachSiblingChain([&](TFilterDeviceContainer& sibling) {
    sibling.BroadcastChainDevicesSwapped(chainIndex, firstIndex, secondIndex);
  });
}

template <class TFunction>
void TSubChainDeviceChain::ForEachOwnMacroMapping(TFunction&& function) const {
  TSubChainDeviceParts* device = Parts();
  const int chainIndex = GetChainIndex();
  // An index of -1 must stop here: it would otherwise match the mappings whose chain index is -1,
  // which means none.
  if (!device || chainIndex < 0) {
    return;
  }
  for (int m = 0; m < device->MacroCount(); ++m) {
    TSubChainDeviceMacroParameter& macro = device->Macro(m);
    // A copy of the list: the function may remove the mapping it is given.
    for (const TPtr<TSubChainDeviceMacroMapping>& mapping : macro.GetMappings()) {
      if (mapping->mDestChainIndex.Value() == chainIndex) {
        function(macro, *mapping);
      }
    }
  }
}

void TSubChainDeviceChain::OnDeviceIndicesShifted(const TRange<int>& range, int delta) {
  ForEachOwnMacroMapping([&](TSubChainDeviceMacroParameter&, TSubChainDeviceMacroMapping& mapping) {
    const int deviceIndex = mapping.mDestDeviceIndex.Value();
    // Both ends of the range are included.
    if (deviceIndex >= range.Min() && deviceIndex <= range.Max()) {
      mapping.mDestDeviceIndex = deviceIndex + delta;
    }
  });
}

void TSubChainDeviceChain::OnDeviceIndexRemoved(int index) {
  ForEachOwnMacroMapping([&](TSubChainDeviceMacroParameter& macro, TSubChainDeviceMacroMapping& mapping) {
    if (mapping.mDestDeviceIndex.Value() == index) {
      // Going through the macro runs its removal handler, which also looks after the destination's
      // mapped flag.
      macro.RemoveMapping(&mapping);
    }
  });
}

void TSubChainDeviceChain::OnDeviceIndicesSwapped(int first, int second) {
  ForEachOwnMacroMapping([&](TSubChainDeviceMacroParameter&, TSubChainDeviceMacroMapping& mapping) {
    if (mapping.mDestDeviceIndex.Value() == first) {
      // The else matters: when 0 and 2 are swapped, a mapping just moved from 0 to 2 must not be
      // tested again and sent back to 0.
      mapping.mDestDeviceIndex = second;
    } else if (mapping.mDestDeviceIndex.Value() == second) {
      mapping.mDestDeviceIndex = first;
    }
  });
}
