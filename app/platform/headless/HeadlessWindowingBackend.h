#pragma once

// The headless back end behind the windowing interfaces (app/platform/WindowingBackend.h):
// InstallHeadlessWindowingBackend installs a TWindowingBackend whose graph port draws into
// memory (HeadlessGraphPort.h) and presents nothing, whose cursor is the plain TCursor (no
// pointer, no buttons) and which has no system clipboard and no surface registry, and as the
// native window system THeadlessWindowSystem (HeadlessWindowImpl.h). View tests
// that draw nothing to a window run on it without an X server; the stand-in keyboard layout is
// whatever compiler is installed (none of its own).
//
// Process-wide; installed before the instance starts, replacing the back end installed before.

void InstallHeadlessWindowingBackend();
