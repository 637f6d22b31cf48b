#include "gui/core/ToolkitStartup.h"

#include "base/core/GlobalStorage.h"
#include "gui/skin/Skin.h"

#include <atomic>

namespace {

std::atomic<TSkinFactory> gToolkitSkinFactory{nullptr};

// The skin the factory makes now (a plain one without a factory); the constructor already
// stored it in the slot, so a throwing one must not stay there.
TSkin* ToolkitMakeSkin() {
  try {
    const TSkinFactory factory = gToolkitSkinFactory.load(std::memory_order_acquire);
    return factory ? factory() : new TSkin();
  } catch (...) {
    SetGlobalStorageSlot(TSkin::kGlobalStorageSlot, nullptr);
    throw;
  }
}

void* ToolkitSkinForStorage() { return static_cast<TSingleton<TSkin>*>(ToolkitMakeSkin()); }

void ToolkitDestroySkin(void* object) { delete static_cast<TSingleton<TSkin>*>(object); }

}  // namespace

void SetSkinFactory(TSkinFactory factory) { gToolkitSkinFactory.store(factory, std::memory_order_release); }

TSkinFactory SkinFactory() { return gToolkitSkinFactory.load(std::memory_order_acquire); }

TSkin* CreateToolkitSkin() {
  TSingleton<TSkin>::DestroyInstance();
  TSkin* skin = ToolkitMakeSkin();
  SetGlobalStorageSlot(TSkin::kGlobalStorageSlot, static_cast<TSingleton<TSkin>*>(skin));
  // Every instance created later makes its skin the same way.
  RegisterGlobalStorageCreator(TSkin::kGlobalStorageSlot, &ToolkitSkinForStorage);
  RegisterGlobalStorageDestroyer(TSkin::kGlobalStorageSlot, &ToolkitDestroySkin);
  skin->OnCreated();
  return skin;
}
