#include "app/keyboard/KeyboardKey.h"
// The window tree reaches the application only through TMainWindowHolder.
#include "app/application/Application.h"
