#pragma once

// The X11 back end behind the windowing interfaces: InstallX11WindowingBackend installs its
// TWindowingBackend (the X11 clipboard exchange, the Xcursor cursors, the surfaces in the
// screen visual's format with their registry, TGraphPortImpl) and the xkbcommon keymap
// compiler that makes the stand-in US keyboard layout. The product's start-up and the test and
// benchmark programs call it once before the first instance starts; calling it again changes
// nothing.

void InstallX11WindowingBackend();
