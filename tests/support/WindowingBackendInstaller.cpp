// Compiled into every test and benchmark program that links the application framework: the
// X11 back end is installed before main, as the product's start-up installs it before its
// first instance, so that every program starts its instances on the same back end.

#include "app/platform/x11/X11WindowingBackend.h"

namespace {
const bool gWindowingBackendInstalled = [] {
  InstallX11WindowingBackend();
  return true;
}();
}  // namespace
