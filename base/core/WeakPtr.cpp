#include "base/core/WeakPtr.h"

#include "base/core/CriticalSection.h"

#include <atomic>
#include <unordered_map>
#include <unordered_set>

// Gives the registry functions access to the counters and pointers they maintain.
struct TWeakReferenceAccess {
  static void AddWeak(TWeakReferenceable* part, int32_t delta) {
    part->mWeakCount.fetch_add(delta, std::memory_order_relaxed);
  }
  static void Clear(TWeakRefOwner* owner) {
    owner->mReferent.store(nullptr, std::memory_order_relaxed);
    owner->mWeakPart.store(nullptr, std::memory_order_relaxed);
  }
  static void Set(TWeakRefOwner* owner, void* referent, TWeakReferenceable* part) {
    owner->mReferent.store(referent, std::memory_order_relaxed);
    owner->mWeakPart.store(part, std::memory_order_relaxed);
  }
  static TWeakReferenceable* Part(const TWeakRefOwner* owner) {
    return owner->mWeakPart.load(std::memory_order_relaxed);
  }
};

namespace {

using TOwnerSet = std::unordered_set<TWeakRefOwner*>;
using TRegistryMap = std::unordered_map<TWeakReferenceable*, TOwnerSet>;

constexpr float kMaxLoadFactor = 0.8f;

// The lock lives as long as the library; the map only between start-up and shut-down.
TCriticalSection& RegistryLock() {
  static TCriticalSection* lock = new TCriticalSection();  // never destroyed: used at unload
  return *lock;
}

std::atomic<TRegistryMap*> gRegistry{nullptr};

}  // namespace

void CreateWeakReferenceRegistry() {
  TCriticalSection::TScopedLock lock(RegistryLock());
  if (!gRegistry.load()) {
    auto* map = new TRegistryMap();
    map->max_load_factor(kMaxLoadFactor);
    gRegistry.store(map);
  }
}

void DeleteWeakReferenceRegistry() {
  TCriticalSection::TScopedLock lock(RegistryLock());
  delete gRegistry.exchange(nullptr);
}

bool WeakReferenceRegistryExists() { return gRegistry.load(std::memory_order_acquire) != nullptr; }

int WeakReferenceRegistrySize() {
  TCriticalSection::TScopedLock lock(RegistryLock());
  TRegistryMap* map = gRegistry.load();
  return map ? static_cast<int>(map->size()) : 0;
}

void RegisterWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* owner) {
  if (!WeakReferenceRegistryExists()) {
    return;
  }
  TCriticalSection::TScopedLock lock(RegistryLock());
  TRegistryMap* map = gRegistry.load();
  if (!map) {
    return;
  }
  auto [it, created] = map->try_emplace(weakPart);
  if (created) {
    it->second.max_load_factor(kMaxLoadFactor);
  }
  if (it->second.insert(owner).second) {
    TWeakReferenceAccess::AddWeak(weakPart, 1);
  }
}

void UnregisterWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* owner) {
  if (!WeakReferenceRegistryExists()) {
    return;
  }
  TCriticalSection::TScopedLock lock(RegistryLock());
  TRegistryMap* map = gRegistry.load();
  if (!map) {
    return;
  }
  // An owner made while the registry did not exist has no entry: nothing to undo.
  auto it = map->find(weakPart);
  if (it == map->end() || it->second.erase(owner) == 0) {
    return;
  }
  TWeakReferenceAccess::AddWeak(weakPart, -1);
  if (it->second.empty()) {
    map->erase(it);
  }
}

void MoveWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* oldOwner, TWeakRefOwner* newOwner) {
  if (!WeakReferenceRegistryExists()) {
    return;
  }
  TCriticalSection::TScopedLock lock(RegistryLock());
  TRegistryMap* map = gRegistry.load();
  if (!map) {
    return;
  }
  auto it = map->find(weakPart);
  if (it == map->end() || it->second.erase(oldOwner) == 0) {
    return;
  }
  it->second.insert(newOwner);
}

TWeakReferenceable::~TWeakReferenceable() {
  if (!WeakReferenceRegistryExists() || WeakCount() <= 0) {
    return;
  }
  TCriticalSection::TScopedLock lock(RegistryLock());
  TRegistryMap* map = gRegistry.load();
  if (!map) {
    return;
  }
  auto it = map->find(this);
  if (it == map->end()) {
    return;
  }
  // Take the set out first: an owner's callback must not see a half-walked set.
  TOwnerSet owners = std::move(it->second);
  map->erase(it);
  for (TWeakRefOwner* owner : owners) {
    owner->OnReferentDestroyed();
    TWeakReferenceAccess::AddWeak(this, -1);
  }
}

TWeakRefOwner::TWeakRefOwner(void* referent, TWeakReferenceable* weakPart) {
  TWeakReferenceAccess::Set(this, referent, weakPart);
  if (weakPart) {
    RegisterWeakRef(weakPart, this);
  }
}

TWeakRefOwner::~TWeakRefOwner() {
  if (TWeakReferenceable* part = TWeakReferenceAccess::Part(this)) {
    UnregisterWeakRef(part, this);
  }
}

void TWeakRefOwner::OnReferentDestroyed() { TWeakReferenceAccess::Clear(this); }

void TWeakRefOwner::Assign(void* referent, TWeakReferenceable* weakPart) {
  if (TWeakReferenceAccess::Part(this) == weakPart && Referent() == referent) {
    return;
  }
  if (TWeakReferenceable* old = TWeakReferenceAccess::Part(this)) {
    UnregisterWeakRef(old, this);
  }
  TWeakReferenceAccess::Set(this, referent, weakPart);
  if (weakPart) {
    RegisterWeakRef(weakPart, this);
  }
}

void TWeakRefOwner::MoveFrom(TWeakRefOwner& other) {
  void* referent = other.Referent();
  TWeakReferenceable* part = TWeakReferenceAccess::Part(&other);
  TWeakReferenceAccess::Clear(&other);
  TWeakReferenceAccess::Set(this, referent, part);
  if (part) {
    MoveWeakRef(part, &other, this);
  }
}
