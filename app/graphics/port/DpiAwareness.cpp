/*
 * Implements the DPI switches as no-ops: arguments are ignored and guards come back empty.
 */
#include "app/graphics/port/DpiAwareness.h"

TThreadDpiAwarenessGuard SwitchThreadDpiAwareness(EDpiAwareness) { return {}; }

TThreadDpiAwarenessGuard SwitchThreadDpiAwarenessToWindow(uintptr_t) { return {}; }

void RestoreThreadDpiAwareness(const TThreadDpiAwarenessGuard&) {}
