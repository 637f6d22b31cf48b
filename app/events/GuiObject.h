#pragma once

// TGuiObject: the base of the objects of the editor side (the application, event listeners,
// windows, and the views of the toolkit). It observes in the GUI role, so that whatever it
// watches notifies it on the GUI thread, and it can be watched by weak pointers, so that
// windows and listeners may die while others still know them.
//
// Like every observer it is counted: made with new, held by TPtr, dead with its last reference.

#include "base/core/WeakPtr.h"
#include "base/threads/ThreadManager.h"
#include "document/Observer.h"

class TGuiObject : public TObserver, public TWeakReferenceable {
public:
  TGuiObject() : TObserver(kThreadRoleGui) {}
  ~TGuiObject() override = default;
};
