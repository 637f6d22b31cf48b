#include "app/windows/Window.h"
// Xlib stays behind the back end's interfaces.
#include <X11/Xlib.h>
