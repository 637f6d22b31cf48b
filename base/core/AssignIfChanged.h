#pragma once

#include <utility>

// Stores a value that differs from the one held and tells whether it did, so that a setter does
// its follow-up work (a layout, a redraw, a notification) only after a real change.
//
//   if (AssignIfChanged(mSpacing, spacing)) {
//     Layout();
//   }

template <class T, class U>
bool AssignIfChanged(T& held, U&& value) {
  if (held == value) {
    return false;
  }
  held = std::forward<U>(value);
  return true;
}
