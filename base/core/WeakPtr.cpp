#include "base/core/WeakPtr.h"

#include <atomic>
#include <mutex>

// The record of one referent's weak pointers: its owners in a doubly linked list (the links
// live in the owners), guarded by the block's lock, and the count of those who hold the block.
struct TWeakBlock {
  std::mutex mLock;
  TWeakRefOwner* mFirstOwner = nullptr;
  std::atomic<int32_t> mHolders{1};  // the referent's
};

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

  static std::atomic<TWeakBlock*>& BlockOf(TWeakReferenceable* part) { return part->mBlock; }
  static TWeakBlock*& BlockOf(TWeakRefOwner* owner) { return owner->mBlock; }

  // Under the block's lock.
  static void Link(TWeakBlock* block, TWeakRefOwner* owner) {
    owner->mPreviousOwner = nullptr;
    owner->mNextOwner = block->mFirstOwner;
    if (block->mFirstOwner) {
      block->mFirstOwner->mPreviousOwner = owner;
    }
    block->mFirstOwner = owner;
    owner->mLinked = true;
  }
  static void Unlink(TWeakBlock* block, TWeakRefOwner* owner) {
    if (owner->mPreviousOwner) {
      owner->mPreviousOwner->mNextOwner = owner->mNextOwner;
    } else {
      block->mFirstOwner = owner->mNextOwner;
    }
    if (owner->mNextOwner) {
      owner->mNextOwner->mPreviousOwner = owner->mPreviousOwner;
    }
    owner->mPreviousOwner = nullptr;
    owner->mNextOwner = nullptr;
    owner->mLinked = false;
  }
  // Puts `to` in the list where `from` was.
  static void Replace(TWeakBlock* block, TWeakRefOwner* from, TWeakRefOwner* to) {
    to->mPreviousOwner = from->mPreviousOwner;
    to->mNextOwner = from->mNextOwner;
    if (to->mPreviousOwner) {
      to->mPreviousOwner->mNextOwner = to;
    } else {
      block->mFirstOwner = to;
    }
    if (to->mNextOwner) {
      to->mNextOwner->mPreviousOwner = to;
    }
    to->mLinked = true;
    from->mPreviousOwner = nullptr;
    from->mNextOwner = nullptr;
    from->mLinked = false;
  }
  static bool IsLinked(const TWeakRefOwner* owner) { return owner->mLinked; }
  static TWeakRefOwner* Next(const TWeakRefOwner* owner) { return owner->mNextOwner; }
};

namespace {

std::atomic<bool> gRegistryExists{false};
// Referents whose weak count is above 0.
std::atomic<int> gWatchedReferents{0};

void ReleaseBlock(TWeakBlock* block) {
  if (block->mHolders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete block;
  }
}

// The referent's block, made when it has none yet (two threads that make the first weak
// pointers to one referent at once agree on one block).
TWeakBlock* BlockForRegistering(TWeakReferenceable* part) {
  std::atomic<TWeakBlock*>& slot = TWeakReferenceAccess::BlockOf(part);
  TWeakBlock* block = slot.load(std::memory_order_acquire);
  if (block) {
    return block;
  }
  auto* made = new TWeakBlock();
  if (slot.compare_exchange_strong(block, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
    return made;
  }
  delete made;
  return block;
}

// Under the block's lock: the weak count of the referent changes by one.
void CountOwner(TWeakReferenceable* part, int32_t delta) {
  const int32_t before = part->WeakCount();
  TWeakReferenceAccess::AddWeak(part, delta);
  if (before == 0 && delta > 0) {
    gWatchedReferents.fetch_add(1, std::memory_order_relaxed);
  } else if (before + delta == 0 && delta < 0) {
    gWatchedReferents.fetch_sub(1, std::memory_order_relaxed);
  }
}

}  // namespace

void CreateWeakReferenceRegistry() { gRegistryExists.store(true, std::memory_order_release); }

void DeleteWeakReferenceRegistry() { gRegistryExists.store(false, std::memory_order_release); }

bool WeakReferenceRegistryExists() { return gRegistryExists.load(std::memory_order_acquire); }

int WeakReferenceRegistrySize() { return gWatchedReferents.load(std::memory_order_relaxed); }

void RegisterWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* owner) {
  if (!WeakReferenceRegistryExists() || TWeakReferenceAccess::BlockOf(owner)) {
    return;
  }
  TWeakBlock* block = BlockForRegistering(weakPart);
  block->mHolders.fetch_add(1, std::memory_order_relaxed);
  TWeakReferenceAccess::BlockOf(owner) = block;
  const std::lock_guard<std::mutex> lock(block->mLock);
  TWeakReferenceAccess::Link(block, owner);
  CountOwner(weakPart, 1);
}

void UnregisterWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* owner) {
  TWeakBlock*& held = TWeakReferenceAccess::BlockOf(owner);
  TWeakBlock* block = held;
  if (!block) {
    return;  // made while the registry did not exist: nothing to undo
  }
  held = nullptr;
  {
    const std::lock_guard<std::mutex> lock(block->mLock);
    // Once the referent died, its death unlinked the owner and the referent is gone.
    if (TWeakReferenceAccess::IsLinked(owner)) {
      TWeakReferenceAccess::Unlink(block, owner);
      CountOwner(weakPart, -1);
    }
  }
  ReleaseBlock(block);
}

void MoveWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* oldOwner, TWeakRefOwner* newOwner) {
  TWeakBlock* block = TWeakReferenceAccess::BlockOf(oldOwner);
  if (!block) {
    return;
  }
  // The old owner's hold on the block passes to the new one; so does its place in the list.
  TWeakReferenceAccess::BlockOf(oldOwner) = nullptr;
  TWeakReferenceAccess::BlockOf(newOwner) = block;
  const std::lock_guard<std::mutex> lock(block->mLock);
  if (TWeakReferenceAccess::IsLinked(oldOwner)) {
    TWeakReferenceAccess::Replace(block, oldOwner, newOwner);
  } else {
    // The referent died meanwhile: the new owner is as empty as the old one became.
    TWeakReferenceAccess::Clear(newOwner);
  }
  (void)weakPart;
}

TWeakReferenceable::~TWeakReferenceable() {
  TWeakBlock* block = mBlock.load(std::memory_order_acquire);
  if (!block) {
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(block->mLock);
    while (TWeakRefOwner* owner = block->mFirstOwner) {
      TWeakReferenceAccess::Unlink(block, owner);
      owner->OnReferentDestroyed();
      CountOwner(this, -1);
    }
  }
  ReleaseBlock(block);
}

TWeakRefOwner::TWeakRefOwner(void* referent, TWeakReferenceable* weakPart) {
  TWeakReferenceAccess::Set(this, referent, weakPart);
  if (weakPart) {
    RegisterWeakRef(weakPart, this);
  }
}

TWeakRefOwner::~TWeakRefOwner() { Detach(); }

void TWeakRefOwner::Detach() { UnregisterWeakRef(TWeakReferenceAccess::Part(this), this); }

void TWeakRefOwner::OnReferentDestroyed() { TWeakReferenceAccess::Clear(this); }

void TWeakRefOwner::Assign(void* referent, TWeakReferenceable* weakPart) {
  // Null always lets go: a pointer whose referent died still holds that referent's block.
  if (weakPart && TWeakReferenceAccess::Part(this) == weakPart && Referent() == referent) {
    return;
  }
  Detach();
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
  MoveWeakRef(part, &other, this);
}
