/*
 * Keeps the one installed window system, null until something is installed, and tells whether a
 * native window serves the main window.
 */
#include "app/windows/WindowImpl.h"

#include "app/windows/MainWindowHolder.h"

namespace {
TNativeWindowSystem* gWindowImplSystem = nullptr;
}  // namespace

void InstallNativeWindowSystem(TNativeWindowSystem* system) { gWindowImplSystem = system; }
TNativeWindowSystem* InstalledNativeWindowSystem() { return gWindowImplSystem; }

TWindowImpl::~TWindowImpl() = default;

// An empty holder is ruled out first, since a null owner would otherwise equal it.
bool TWindowImpl::IsMainWindow() const {
  const TMainWindowHolder* holder = TMainWindowHolder::Current();
  return holder && holder->HeldMainWindow() && holder->HeldMainWindow() == Owner();
}

