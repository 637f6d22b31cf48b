#pragma once

// TX11PluginFrameWindow: the plug-in editor window over the program's own X connection (the
// installed TX11WindowSystem's). A top-level window of WM_CLASS "Korvane Lumbo PlugWindow"
// (which the window system tells apart from the program's own windows), of type
// _NET_WM_WINDOW_TYPE_UTILITY and transient for the window it was opened from; inside it the
// child window the plug-in embeds into and, below it, the strip window: S(20) high, it holds
// the toolkit's strip view ("Enable Keyboard" and "Random", PluginFrameStripView.h) in an
// embedded view window of the program's that fills it. The DPI is the desktop's Xft.dpi
// resource, else 96.
//
// The plug-in's windows belong to another client: their events are not ours to hook. Keys are
// routed with the focus: the frame's strip keeps it while keyboard access is off (its keys go
// to the owner's window, so that the application's bindings work over the editor), the
// plug-in's child window gets it while it is on. The strip's view window takes the mouse only:
// it selects no keys, so that the keys typed over it stay the strip's. X errors caused by a
// plug-in's window (focus on a window it destroyed, ...) are trapped and logged.
//
//   InstallX11PluginFrameWindows();   // PluginFrameWindows.h; windows open while a
//                                     // TX11WindowSystem is installed
//
// GUI thread only.

#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/Window.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/windows/ViewWindow.h"
#include "views/plugins/PluginFrameStripView.h"
#include "views/plugins/PluginFrameWindow.h"

#include <X11/Xlib.h>

class TX11PluginFrameWindow : public TPluginFrameWindow, private TX11WindowSystem::TEventObserver {
public:
  TX11PluginFrameWindow() = default;
  ~TX11PluginFrameWindow() override;

  // The Xft.dpi resource of the display's resource database, else 96.
  static int XftDpi(Display* display);

  bool Create(void* parentWindow, int clientWidth, int clientHeight, bool resizable, const TString& title,
              TPluginFrameWindowListener* listener) override;
  void* PluginParentHandle() const override;
  int Dpi() const override { return mDpi; }
  TPointT<int> ClientSize() const override { return mClient; }
  void SetClientSize(int clientWidth, int clientHeight) override;
  TPointT<int> Position() const override;
  void Move(int x, int y) override;
  TPointT<int> WindowSizeForClient(int clientWidth, int clientHeight) const override;
  TRectT<int> WorkArea() const override;
  void Show(int x, int y, int clientWidth, int clientHeight, bool keyboardAccess) override;
  void SetKeyboardAccessShown(bool enabled) override;
  void RouteKeyboardToPlugin(bool toPlugin) override;
  void Invalidate() override;
  void Destroy() override;

  Window FrameWindow() const { return mFrame; }
  Window PluginWindow() const { return mPluginWindow; }
  Window StripWindow() const { return mStrip; }
  int StripHeight() const;
  // The toolkit's side of the strip: the view window in the strip window and its view.
  TViewWindow* StripViewWindow() const { return mStripWindow.Get(); }
  TPluginFrameStripView* StripView() const { return mStripView.Get(); }
  // The strip view window's X window (0 without one).
  Window StripViewXWindow() const;

private:
  void ObserveEvent(const XEvent& event) override;
  void ObserveFocus(const XFocusChangeEvent& event);
  // The focus to the window the keyboard is routed to: the plug-in's while keyboard access is
  // on, else the strip.
  void FocusRoutedWindow();
  bool IsFocusInPluginsWindows() const;
  // Registers the strip with the keyboard handler for the window the editor was opened from
  // (true), or removes it.
  void RegisterKeysWithOwner(bool registered);
  void LayOut();
  // The toolkit window in the strip window, holding the strip view; false when it cannot be made.
  bool CreateStripView();
  void DestroyStripView();
  // Draws what changed in the strip view now (the frames of the program's windows draw it too).
  void RedrawStrip();
  void SetFixedSize(int clientWidth, int clientHeight);
  // Runs the requests under the error trap; an error is logged with what was tried.
  template <class TRequests>
  void Trapped(const char* what, TRequests&& requests);

  TX11WindowSystem* mSystem = nullptr;
  Display* mDisplay = nullptr;
  Window mParent = 0;
  Window mFrame = 0;
  Window mPluginWindow = 0;
  Window mStrip = 0;
  TPtr<TViewWindow> mStripWindow;
  TPtr<TPluginFrameStripView> mStripView;
  Atom mDeleteWindow = 0;
  int mDpi = 96;
  bool mResizable = false;
  bool mKeyboardAccess = false;
  bool mActive = false;
  bool mKeysRegistered = false;
  TWeakPtr<TWindow> mKeyOwner;
  TPointT<int> mClient;
  TPluginFrameWindowListener* mListener = nullptr;
};
