#include "app/platform/Screen.h"

namespace {

// Process-wide: one window system serves every instance, on the host's GUI thread.
TScreen* gInstalledScreen = nullptr;

}  // namespace

TScreen* InstalledScreen() { return gInstalledScreen; }

void InstallScreen(TScreen* screen) { gInstalledScreen = screen; }
