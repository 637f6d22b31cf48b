/*
 * Keeps one process-wide function pointer in an atomic: a release store installs it and an acquire
 * load reads it, null until then.
 */
#include "devices/native/NativeDeviceViewCreatorsHook.h"

#include <atomic>

namespace {

std::atomic<TNativeDeviceViewCreatorsHook> gNativeDeviceViewCreatorsHook{nullptr};

}  // namespace

void SetNativeDeviceViewCreatorsHook(TNativeDeviceViewCreatorsHook hook) {
  gNativeDeviceViewCreatorsHook.store(hook, std::memory_order_release);
}

TNativeDeviceViewCreatorsHook NativeDeviceViewCreatorsHook() {
  return gNativeDeviceViewCreatorsHook.load(std::memory_order_acquire);
}
