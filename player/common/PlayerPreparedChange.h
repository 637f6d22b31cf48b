#pragma once

// TPlayerPreparedChange<TPayload>: what an editing thread's notifier prepared for the
// Audio-role notifier of the same notification: new audio-side objects and grown storage,
// keyed by the one-shot event both notifiers receive. The preparing notifier pushes it onto a
// lock-free list; the Audio-role notifier takes the change of its event (Take) and links the
// payload in, so that it allocates nothing. What it gives up goes with the change's payload,
// released through the GUI role. A prepared change is never run.
//
// Storage grows by a rule both sides know without asking each other: a list of n elements has
// room for PlayerListCapacity(n), so the editing thread adds grown storage to a change exactly
// when the count it makes crosses into a larger capacity (PlayerListGrows).

#include "base/core/ReferenceCountable.h"
#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

inline std::size_t PlayerListCapacity(std::size_t count) {
  constexpr std::size_t kSmallestPlayerList = 64;
  return std::max(kSmallestPlayerList, std::bit_ceil(count));
}

// Whether a list that grows to `count` elements needs the storage of PlayerListCapacity(count).
inline bool PlayerListGrows(std::size_t count) {
  return count > 0 && PlayerListCapacity(count) > PlayerListCapacity(count - 1);
}

template <class TPayload>
class TPlayerPreparedChange : public TCommand {
public:
  TPlayerPreparedChange(const void* key, TPayload payload) : mKey(key), mPayload(std::move(payload)) {}

  void Execute() override {}

  // The payload prepared for the key, taken out of the list (other changes stay); a default
  // payload when none was prepared.
  static TPayload Take(TPendingCommandList& list, const void* key) {
    TPayload taken{};
    bool found = false;
    list.RemoveCommandsIf([&](TCommand& command) {
      auto& change = static_cast<TPlayerPreparedChange&>(command);
      if (found || change.mKey != key) {
        return false;
      }
      found = true;
      taken = std::move(change.mPayload);
      return true;
    });
    return taken;
  }

  // Every payload still in the list, taken out and handed to `take` (an owner that goes before
  // the Audio role linked what it prepared undoes what the preparing notifier set up).
  template <class TTake>
  static void TakeEach(TPendingCommandList& list, TTake&& take) {
    list.RemoveCommandsIf([&](TCommand& command) {
      take(std::move(static_cast<TPlayerPreparedChange&>(command).mPayload));
      return true;
    });
  }

private:
  const void* mKey;
  TPayload mPayload;
};

// A vector's storage made with room on the editing thread, counted so that it dies through the
// GUI role.
template <class TElement>
class TPlayerListStorage : public TReferenceCountable {
public:
  explicit TPlayerListStorage(std::size_t capacity) { mElements.reserve(capacity); }
  std::vector<TElement> mElements;
};

// Moves the list into the storage when the storage has more room; the storage then holds the
// old, empty buffer.
template <class TElement>
void AdoptPlayerListStorage(std::vector<TElement>& list, TPlayerListStorage<TElement>* storage) {
  if (!storage || storage->mElements.capacity() <= list.capacity()) {
    return;
  }
  for (TElement& element : list) {
    storage->mElements.push_back(std::move(element));
  }
  list.clear();
  list.swap(storage->mElements);
}
