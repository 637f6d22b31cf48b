#pragma once

// The player's mirrors of a document list follow the list's swaps. Every one of them reads the
// two indexes from the list's did-change swap event and swaps its own elements only when both
// still name one: a swap posted to the audio role may meet a list that shrank meanwhile.

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "document/DocumentListEvents.h"

// Two indexes of a list, as a swap passed them.
struct TPlayerListSwap {
  int first = -1;
  int second = -1;

  // Both name an element of a list of `count` elements.
  bool Within(int count) const { return first >= 0 && second >= 0 && first < count && second < count; }
};

// The swap a list's swap event tells once done (did-change); nothing for any other notification.
inline std::optional<TPlayerListSwap> PlayerListSwapDone(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentListElementsSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return std::nullopt;
  }
  return TPlayerListSwap{event->FirstIndex(), event->SecondIndex()};
}

// Swaps the two elements when both exist; tells whether it did.
template <class TElements>
bool SwapPlayerListElements(TElements& elements, TPlayerListSwap indexes) {
  if (!indexes.Within(static_cast<int>(elements.size()))) {
    return false;
  }
  std::swap(elements[static_cast<std::size_t>(indexes.first)],
            elements[static_cast<std::size_t>(indexes.second)]);
  return true;
}

// Swaps the two elements when both exist and tells each its new index through `setIndex` (a
// member function taking the index); tells whether it swapped.
template <class TElements, class TSetIndex>
bool SwapIndexedPlayerListElements(TElements& elements, TPlayerListSwap indexes, TSetIndex setIndex) {
  if (!SwapPlayerListElements(elements, indexes)) {
    return false;
  }
  std::invoke(setIndex, *elements[static_cast<std::size_t>(indexes.first)], indexes.first);
  std::invoke(setIndex, *elements[static_cast<std::size_t>(indexes.second)], indexes.second);
  return true;
}
