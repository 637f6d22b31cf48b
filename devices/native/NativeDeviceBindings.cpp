#include "devices/native/NativeDeviceBindings.h"

#include "devices/native/NativeDeviceTable.h"

#include <array>

namespace {

// Plain function pointers: nothing to construct or destroy at load and unload.
std::array<TNativeDeviceCreators, kNativeDeviceKindCount> gNativeDeviceBindings{};

bool HasEveryNativeCreator(const TNativeDeviceCreators& creators, const TNativeDeviceRow& row) {
  const bool needsOwnView = row.mView == kNativeViewOwn;
  return creators.mClassName && creators.mCreateDevice && creators.mCreateDspDevice &&
         creators.mCreateDocumentNode && (!needsOwnView || creators.mCreateView);
}

}  // namespace

bool BindNativeDevice(int kindNumber, const TNativeDeviceCreators& creators) {
  if (kindNumber < 1 || kindNumber > kNativeDeviceKindCount) {
    return false;
  }
  const TNativeDeviceRow& row = NativeDeviceRows()[kindNumber - 1];
  if (!HasEveryNativeCreator(creators, row) || !(creators.mClassName() == row.mClassName)) {
    return false;
  }
  gNativeDeviceBindings[kindNumber - 1] = creators;
  return true;
}

const TNativeDeviceCreators* NativeDeviceBinding(int rowIndex) {
  if (rowIndex < 0 || rowIndex >= kNativeDeviceKindCount || !gNativeDeviceBindings[rowIndex].mClassName) {
    return nullptr;
  }
  return &gNativeDeviceBindings[rowIndex];
}

void UnbindNativeDevices() { gNativeDeviceBindings.fill(TNativeDeviceCreators{}); }
