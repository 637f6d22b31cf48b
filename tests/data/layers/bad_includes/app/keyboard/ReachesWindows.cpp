#include "app/graphics/port/GraphPortPrefs.h"
// Key codes and bindings know no window's keyboard handler.
#include "app/windows/WinKeyboardHandler.h"
