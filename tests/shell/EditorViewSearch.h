#pragma once

// What the tests of the open editor look for in it: a tree's first view of a class and the first
// open window of a class, of any instance.

#include "app/windows/Window.h"
#include "gui/core/View.h"

// A tree's first view of the class, depth first; null for none.
template <typename TClass>
TClass* FindViewOf(TView* view) {
  if (!view) {
    return nullptr;
  }
  if (auto* found = dynamic_cast<TClass*>(view)) {
    return found;
  }
  for (const TPtr<TView>& child : view->Children()) {
    if (TClass* found = FindViewOf<TClass>(child.Get())) {
      return found;
    }
  }
  return nullptr;
}

// The first window of the class that is open; null for none.
template <typename TClass>
TClass* FindOpenWindowOf() {
  for (TWindow* window : TWindow::AllWindows()) {
    if (auto* found = dynamic_cast<TClass*>(window); found && found->IsOpen()) {
      return found;
    }
  }
  return nullptr;
}
