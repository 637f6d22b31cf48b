#pragma once

// Weak references. A TWeakPtr<T> watches an object that derives TWeakReferenceable and turns
// null when that object dies, on whatever thread it dies. Weak pointers are recorded while the
// process-wide registry exists (between the process-wide start-up and shut-down); weak
// pointers made while it does not exist are not recorded and are not nulled.
//
// The records live with each referent, not in one table: a referent that gets its first weak
// pointer gets a small block of its own (its owners in a list, under a lock of the block), so
// that making and dropping weak pointers to different objects never waits for one process-wide
// lock. The block is counted: the referent and every weak pointer that registered with it hold
// it, so that a weak pointer that lets go after its referent died (on another thread) still
// finds it. The registry itself is a flag and the number of referents with weak pointers.
//
// A weak pointer is read on the thread that owns its referent (normally the GUI thread);
// reading is not synchronised with the referent's death on another thread.

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

class TWeakRefOwner;
struct TWeakBlock;

class TWeakReferenceable {
public:
  TWeakReferenceable() = default;
  // A copy is a new referent: no weak pointer watches it yet.
  TWeakReferenceable(const TWeakReferenceable&) {}
  TWeakReferenceable& operator=(const TWeakReferenceable&) { return *this; }
  // Nulls every weak pointer that watches this object.
  virtual ~TWeakReferenceable();

  // The number of weak pointers registered for this object.
  int32_t WeakCount() const { return mWeakCount.load(std::memory_order_relaxed); }

private:
  friend struct TWeakReferenceAccess;
  std::atomic<int32_t> mWeakCount{0};
  // Made with the first weak pointer; held by this object until it dies.
  std::atomic<TWeakBlock*> mBlock{nullptr};
};

// Base of every weak pointer: the referent (its full object, untyped here) and its weak part.
class TWeakRefOwner {
public:
  TWeakRefOwner() = default;
  virtual ~TWeakRefOwner();

  // Called under the lock of the referent's block, on the thread that destroys the referent.
  virtual void OnReferentDestroyed();

protected:
  TWeakRefOwner(void* referent, TWeakReferenceable* weakPart);
  // Watches a new referent (or none).
  void Assign(void* referent, TWeakReferenceable* weakPart);
  // Takes over the referent of another owner, which is left empty.
  void MoveFrom(TWeakRefOwner& other);

  void* Referent() const { return mReferent.load(std::memory_order_relaxed); }
  // Lets go of the block this owner registered with, if any. The most derived destructor
  // calls it first: a referent that dies on another thread meanwhile calls
  // OnReferentDestroyed on the owners it still finds, and must not find one whose destruction
  // has already reached a base class.
  void Detach();

private:
  friend struct TWeakReferenceAccess;

  std::atomic<void*> mReferent{nullptr};
  std::atomic<TWeakReferenceable*> mWeakPart{nullptr};
  // The block of the referent this owner registered with (kept after the referent died, until
  // the owner lets go) and this owner's place in its list, guarded by the block's lock.
  TWeakBlock* mBlock = nullptr;
  TWeakRefOwner* mPreviousOwner = nullptr;
  TWeakRefOwner* mNextOwner = nullptr;
  bool mLinked = false;
};

template <class T>
class TWeakPtr : public TWeakRefOwner {
public:
  TWeakPtr() = default;
  TWeakPtr(T* object) : TWeakRefOwner(object, WeakPart(object)) {}
  TWeakPtr(const TWeakPtr& other) : TWeakPtr(other.Get()) {}
  TWeakPtr(TWeakPtr&& other) noexcept { MoveFrom(other); }
  ~TWeakPtr() override { Detach(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TWeakPtr(const TWeakPtr<U>& other) : TWeakPtr(static_cast<T*>(other.Get())) {}

  TWeakPtr& operator=(T* object) {
    Assign(object, WeakPart(object));
    return *this;
  }
  TWeakPtr& operator=(const TWeakPtr& other) { return *this = other.Get(); }
  TWeakPtr& operator=(TWeakPtr&& other) noexcept {
    if (this != &other) {
      Assign(nullptr, nullptr);
      MoveFrom(other);
    }
    return *this;
  }

  // The referent, or null once it died.
  T* Get() const { return static_cast<T*>(Referent()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  bool operator==(const T* object) const { return Get() == object; }
  template <class U>
  bool operator==(const TWeakPtr<U>& other) const { return Get() == other.Get(); }

private:
  static TWeakReferenceable* WeakPart(T* object) {
    return object ? static_cast<TWeakReferenceable*>(object) : nullptr;
  }
};

// The process-wide registry. Created by the process-wide start-up, deleted by the shut-down.
// Registering does nothing while it does not exist; a pointer registered before lets go of
// its record whenever it goes.
void CreateWeakReferenceRegistry();
void DeleteWeakReferenceRegistry();
bool WeakReferenceRegistryExists();
// The number of referents that have weak pointers (for tests and diagnostics).
int WeakReferenceRegistrySize();

void RegisterWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* owner);
void UnregisterWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* owner);
void MoveWeakRef(TWeakReferenceable* weakPart, TWeakRefOwner* oldOwner, TWeakRefOwner* newOwner);
