#pragma once

// TPluginFrameWindow: the native window that holds a hosted plug-in's own editor: a top-level
// utility window owned by the window the editor was opened from, with a bottom strip of S(20)
// (the "Enable Keyboard" check box and the "Random" button) and, above it, the child window
// the plug-in embeds its editor into. The window system's back end makes them (the X11 one in
// the shell) and installs its factory; without one no plug-in editor window opens.
//
// Lengths given here are the window's own pixels. The window tells its listener what the user
// did; it calls into no plug-in code itself. GUI thread only.

#include "base/text/String.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <memory>

class TPluginFrameWindowListener {
public:
  virtual ~TPluginFrameWindowListener() = default;
  // The close box was clicked.
  virtual void OnFrameCloseRequested() = 0;
  // The client area got a new size (by the user or the window manager).
  virtual void OnFrameResized(int clientWidth, int clientHeight) = 0;
  // "Enable Keyboard" was ticked (true) or cleared.
  virtual void OnKeyboardAccessToggled(bool enabled) = 0;
  // "Random" was clicked.
  virtual void OnRandomClicked() = 0;
  // A mouse button went down in the plug-in's window.
  virtual void OnPluginWindowClicked() = 0;
  // The frame became the active window (true) or stopped being it.
  virtual void OnFrameActivated(bool active) {}
  // The mouse wheel turned over the frame by distance (120 a notch, positive away from the
  // user), where the plug-in's own windows left it unhandled.
  virtual void OnFrameWheel(int distance) {}
};

class TPluginFrameWindow {
public:
  virtual ~TPluginFrameWindow() = default;

  // Creates the window hidden with the client size (strip included); false when it cannot be
  // made. parentWindow is the native handle of the window it is opened from (may be null).
  virtual bool Create(void* parentWindow, int clientWidth, int clientHeight, bool resizable, const TString& title,
                      TPluginFrameWindowListener* listener) = 0;
  // The handle the plug-in gets as its parent window (an X11 window id).
  virtual void* PluginParentHandle() const = 0;
  // The DPI of the window's screen (96 when unknown).
  virtual int Dpi() const = 0;
  virtual TPointT<int> ClientSize() const = 0;
  // Resizes without moving.
  virtual void SetClientSize(int clientWidth, int clientHeight) = 0;
  // The top-left corner of the window's normal rectangle, in screen coordinates.
  virtual TPointT<int> Position() const = 0;
  // Moves without resizing or activating.
  virtual void Move(int x, int y) = 0;
  // The outer size of the window for a client size (its decorations added).
  virtual TPointT<int> WindowSizeForClient(int clientWidth, int clientHeight) const = 0;
  // The work area of the monitor under the parent window's centre.
  virtual TRectT<int> WorkArea() const = 0;
  // Places and shows without activating it; the strip shows the check box ticked or not.
  virtual void Show(int x, int y, int clientWidth, int clientHeight, bool keyboardAccess) = 0;
  // Ticks or clears the check box without telling the listener.
  virtual void SetKeyboardAccessShown(bool enabled) = 0;
  // The keyboard focus goes to the plug-in's window (true) or stays with the frame.
  virtual void RouteKeyboardToPlugin(bool toPlugin) = 0;
  virtual void Invalidate() = 0;
  // Destroys the window and hands the focus back to the window it was opened from.
  virtual void Destroy() = 0;
};

using TPluginFrameWindowFactory = std::unique_ptr<TPluginFrameWindow> (*)();

// Process-wide; null removes the factory.
void InstallPluginFrameWindowFactory(TPluginFrameWindowFactory factory);
TPluginFrameWindowFactory InstalledPluginFrameWindowFactory();
