#pragma once

// Installs the X11 plug-in editor windows (X11PluginFrameWindow.h) and the views' native
// plug-in editors for plug-ins made from now on. Declared apart so that callers see no Xlib
// header.

void InstallX11PluginFrameWindows();
