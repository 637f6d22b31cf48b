#include "app/platform/Screen.h"
// The graph port opens no window of the tree.
#include "app/windows/Window.h"
