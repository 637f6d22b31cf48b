#include "app/platform/WindowingBackend.h"
// The start-up asks the installed back end, never the X11 one by name.
#include "app/platform/x11/X11Cursor.h"
