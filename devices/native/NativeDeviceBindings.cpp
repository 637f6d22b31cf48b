/*
 * Keeps one slot of creators per table row, at the kind number minus one. A slot counts as bound
 * when its class-name getter is set, which is what the view binding and the lookup test. No lock
 * guards the array.
 */
#include "devices/native/NativeDeviceBindings.h"

#include "devices/native/NativeDeviceTable.h"

#include <array>

namespace {

// Plain function pointers: nothing to construct or destroy at load and unload.
std::array<TNativeDeviceCreators, kNativeDeviceKindCount> gNativeDeviceBindings{};

// The view creator may follow later (BindNativeDeviceView).
bool HasEveryNativeCreator(const TNativeDeviceCreators& creators) {
  return creators.mClassName && creators.mCreateDevice && creators.mCreateDspDevice && creators.mCreateDocumentNode;
}

}  // namespace

bool BindNativeDevice(int kindNumber, const TNativeDeviceCreators& creators) {
  if (kindNumber < 1 || kindNumber > kNativeDeviceKindCount) {
    return false;
  }
  const TNativeDeviceRow& row = NativeDeviceRows()[kindNumber - 1];
  // The completeness test comes first because the second operand calls the getter.
  if (!HasEveryNativeCreator(creators) || !(creators.mClassName() == row.mClassName)) {
    return false;
  }
  // Overwrites the whole slot, so a view creator bound earlier is lost unless the new set brings
  // one.
  gNativeDeviceBindings[kindNumber - 1] = creators;
  return true;
}

bool BindNativeDeviceView(int kindNumber, TNativeDeviceViewCreator creator) {
  if (kindNumber < 1 || kindNumber > kNativeDeviceKindCount || !creator ||
      !gNativeDeviceBindings[kindNumber - 1].mClassName) {
    return false;
  }
  gNativeDeviceBindings[kindNumber - 1].mCreateView = creator;
  return true;
}

const TNativeDeviceCreators* NativeDeviceBinding(int rowIndex) {
  if (rowIndex < 0 || rowIndex >= kNativeDeviceKindCount || !gNativeDeviceBindings[rowIndex].mClassName) {
    return nullptr;
  }
  return &gNativeDeviceBindings[rowIndex];
}

void UnbindNativeDevices() { gNativeDeviceBindings.fill(TNativeDeviceCreators{}); }
