/*
 * Turns stored indices into live devices and parameters, and back. Resolving climbs from the
 * mapping to its macro and on to the holding device, then descends by chain, device and parameter
 * index. Setting a destination makes the same trip in reverse. No pointer to the destination is
 * kept, so the indices must be corrected when devices move.
 */
#include "model/devices/SubChainDeviceMacroMapping.h"

#include "document/NamingRules.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SubChainDeviceParts.h"

TSubChainDeviceMacroMapping::TSubChainDeviceMacroMapping() {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mDestChainIndex, LUMBO_MEMBER_ELEMENT_NAME(mDestChainIndex), flags);
  AddObservableMember(mDestDeviceIndex, LUMBO_MEMBER_ELEMENT_NAME(mDestDeviceIndex), flags);
  AddObservableMember(mDestParameterIndex, LUMBO_MEMBER_ELEMENT_NAME(mDestParameterIndex), flags);
  AddObservableMember(mMin, LUMBO_MEMBER_ELEMENT_NAME(mMin), flags);
  AddObservableMember(mMax, LUMBO_MEMBER_ELEMENT_NAME(mMax), flags);
  AddObservableMember(mScaling, LUMBO_MEMBER_ELEMENT_NAME(mScaling), flags);
  InitTypeName();
}

TFilterDevice* TSubChainDeviceMacroMapping::GetDestinationDevice() const {
  const TDocumentNode* macro = GetParentNode();
  // A mapping that belongs to no macro has no holding device to resolve against.
  if (!macro) {
    return nullptr;
  }
  TFilterDevice* holder = TFilterDeviceParameter::GetOwningFilterDevice(macro);
  // The device index alone decides this case; the chain index is not looked at.
  if (mDestDeviceIndex.Value() == kHoldingDevice) {
    return holder;
  }
  const int chainIndex = mDestChainIndex.Value();
  const auto* subChainDevice = dynamic_cast<const TSubChainDeviceParts*>(holder);
  if (chainIndex == kHoldingDevice || !subChainDevice || chainIndex < 0 || chainIndex >= subChainDevice->ChainCount()) {
    return nullptr;
  }
  // Null outside the chain.
  return subChainDevice->InnerChain(chainIndex).GetDevice(mDestDeviceIndex.Value());
}

TFilterDeviceParameter* TSubChainDeviceMacroMapping::GetDestinationParameter() const {
  const TFilterDevice* device = GetDestinationDevice();
  const int index = mDestParameterIndex.Value();
  // Null outside the list.
  return device ? device->ParameterAt(index) : nullptr;
}

void TSubChainDeviceMacroMapping::SetDestination(const TFilterDeviceParameter* macro,
                                                 const TFilterDeviceParameter* parameter) {
  // Cleared first and written last, so that an observer of the chain or device index cannot
  // resolve a mix of the old parameter index and the new device.
  mDestParameterIndex = -1;
  const TFilterDevice* device = TFilterDeviceParameter::GetOwningFilterDevice(parameter);
  const TFilterDevice* holder = TFilterDeviceParameter::GetOwningFilterDevice(macro);
  if (device && device == holder) {
    mDestChainIndex = kHoldingDevice;
    mDestDeviceIndex = kHoldingDevice;
  } else {
    const auto* subChainDevice = dynamic_cast<const TSubChainDeviceParts*>(holder);
    const TFilterDeviceContainer* container = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
    const int chainIndex = subChainDevice ? subChainDevice->IndexOfChain(container) : -1;
    mDestChainIndex = chainIndex;
    // An index of 0 or more means the container is one of the holder's chains, so it can be asked
    // for the device's position.
    mDestDeviceIndex = chainIndex >= 0 ? container->IndexOfDevice(device) : -1;
  }
  // The parameter must not be null. For a parameter elsewhere the chain index of -1 already keeps
  // the mapping from resolving.
  mDestParameterIndex = parameter->IndexInDevice();
}
