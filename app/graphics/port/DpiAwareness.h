#pragma once

// Switching the calling thread's DPI awareness around code that creates windows of hosted
// plug-ins. X11 has no per-thread DPI awareness (every client sees the screen's pixels and its
// Xft.dpi), so the switches change nothing: the guard they return holds no previous context,
// and restoring it does nothing. Callers use them as on any platform:
//
//   const TThreadDpiAwarenessGuard guard = SwitchThreadDpiAwarenessToWindow(window);
//   ... create the plug-in's editor ...
//   RestoreThreadDpiAwareness(guard);

#include <cstdint>

enum class EDpiAwareness : int32_t { kUnaware = 0, kSystemAware = 1, kPerMonitorAware = 2 };

struct TThreadDpiAwarenessGuard {
  // The thread's previous context, null when nothing was changed.
  void* mPreviousContext = nullptr;
};

TThreadDpiAwarenessGuard SwitchThreadDpiAwareness(EDpiAwareness awareness);
TThreadDpiAwarenessGuard SwitchThreadDpiAwarenessToWindow(uintptr_t window);
void RestoreThreadDpiAwareness(const TThreadDpiAwarenessGuard& guard);
