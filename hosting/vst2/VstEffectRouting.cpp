/*
 * Maps an effect record to its instance through a fixed array of atomic slots scanned in order; a
 * separate thread-local pointer covers the time before the record is registered.
 */
#include "hosting/vst2/VstEffectRouting.h"

#include <atomic>
#include <cstddef>

namespace {

thread_local TVstPlug* tVstHostInstantiating = nullptr;

constexpr std::size_t kVstHostEffectSlots = 1024;
struct TVstHostEffectSlot {
  std::atomic<const AEffect*> mEffect{nullptr};
  std::atomic<TVstPlug*> mPlug{nullptr};
};
TVstHostEffectSlot gVstHostEffects[kVstHostEffectSlots];
std::atomic<int32_t> gVstHostShellId{0};

}  // namespace

void TVstEffectRouting::SetInstantiatingPlug(TVstPlug* plug) { tVstHostInstantiating = plug; }
TVstPlug* TVstEffectRouting::InstantiatingPlug() { return tVstHostInstantiating; }
void TVstEffectRouting::SetCurrentShellId(int32_t id) { gVstHostShellId.store(id, std::memory_order_relaxed); }
int32_t TVstEffectRouting::CurrentShellId() { return gVstHostShellId.load(std::memory_order_relaxed); }

bool TVstEffectRouting::RegisterEffect(AEffect* effect, TVstPlug* plug) {
  if (!effect || !plug) {
    return false;
  }
  for (TVstHostEffectSlot& slot : gVstHostEffects) {
    const AEffect* expected = nullptr;
    // The exchange claims the slot, so two threads can't take the same one. The instance is stored
    // just after it; a lookup in between finds the record with a null instance.
    if (slot.mEffect.compare_exchange_strong(expected, effect, std::memory_order_acq_rel)) {
      slot.mPlug.store(plug, std::memory_order_release);
      return true;
    }
  }
  return false;
}

void TVstEffectRouting::UnregisterEffect(AEffect* effect) {
  if (!effect) {
    return;
  }
  for (TVstHostEffectSlot& slot : gVstHostEffects) {
    if (slot.mEffect.load(std::memory_order_acquire) == effect) {
      // The instance goes first: once mEffect is null another thread may claim the slot, and a
      // later null would erase its instance.
      slot.mPlug.store(nullptr, std::memory_order_release);
      slot.mEffect.store(nullptr, std::memory_order_release);
    }
  }
}

TVstPlug* TVstEffectRouting::FindPlugByEffect(const AEffect* effect) {
  if (!effect) {
    return nullptr;
  }
  for (const TVstHostEffectSlot& slot : gVstHostEffects) {
    if (slot.mEffect.load(std::memory_order_acquire) == effect) {
      return slot.mPlug.load(std::memory_order_acquire);
    }
  }
  return nullptr;
}
