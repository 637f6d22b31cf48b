#pragma once

// TLumboPluginGui: the editor view of one plug-in instance, the main frame that the host shells
// put into the host's editor window. It shows the instrument editor frame (TLumboEditorContent)
// beside the instrument's disk browser (TLumboDiskBrowserView, with the splitter between them),
// a 2-unit separator, the browser's tab bar, and the resize grip in the bottom-right corner
// (TLumboPluginGuiResizeCornerView), inside a 2-unit frame. Each time the window is activated
// the browser rescans its folders and the tab bar its drives.
//
// Two modes follow the preference mEditorIsVisible: the full editor (resizable, at least
// 1080 x 600 UI units; separator, tab bar and grip shown) and the compact editor (fixed to the
// content's compact size). Every size change is negotiated with the host through the shell
// (RequestEditorResize): a refused change leaves the earlier mode with its earlier size and
// minimum. Destroying the view shuts down the instance's file I/O, graph port and preferences.
//
//   TPtr<TLumboPluginGui> gui(new TLumboPluginGui(document));   // after the engine, GUI role
//   gui->SetEditorVisible(false);                                // to the compact editor
//
// Sizes are UI units unless named host units (the window's UI scale converts). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "document/ObservableValue.h"
#include "shell/instance/AudioPluginShell.h"

class TBackgroundView;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TLumboDiskBrowserSplitterView;
class TLumboDiskBrowserTabBar;
class TLumboDiskBrowserView;
class TLumboEditorContent;
class TLumboKeyboardHandler;
class TLumboPrefs;
class TRecolorableBitmapView;

class TLumboPluginGuiResizeCornerView;

class TLumboPluginGui : public TAudioPluginShell::TGui {
public:
  static constexpr int kMinimumWidth = 1080;
  static constexpr int kMinimumHeight = 600;
  static constexpr int kRootMargin = 2;
  static constexpr int kFrameBorder = 2;

  // The instance's preferences and graph port must exist (the application started).
  explicit TLumboPluginGui(TAudioPluginShell::TDocument* document);
  ~TLumboPluginGui() override;

  // ---- the shell's questions (host units where a size is asked)
  bool IsFullEditorShown() const override { return mFullEditorShown.Value(); }
  TObservableBaseType<bool>* FullEditorShownObservable() override { return &mFullEditorShown; }
  bool IsResizable() const override { return true; }
  bool CanResizeTo(TAudioPluginShell::TEditorSize size) const override;

  // ---- main frame and view hooks
  void OnWindowOpened() override;
  void OnWindowClosing(TMainFrameView* next) override;
  TFocusRootView* InitialFocusView() override;
  void FocusCycleViews(std::vector<TFocusRootView*>& views) override;
  void OnWindowDeactivated(TWindow* other) override;
  void OnWindowActivated() override;
  void OnAppActivated() override;
  void OnTimerTick() override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnFontsChanged() override;
  // Every key goes to the keyboard handler; what it does not use goes back to the host.
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;

  // ---- modes
  // The stored windowed size, each side at least the minimum and, once at least the minimum,
  // at most the desktop work area.
  TPointT<int> FullEditorDefaultSize() const;
  // The root layout's margins plus the content's compact size.
  TPointT<int> CompactEditorSize() const;
  // Switches between the full (true) and the compact editor; a refused resize returns to the
  // earlier mode.
  void SetEditorVisible(bool visible);
  // Applies the current mode to the window; false when the host refused the size.
  bool ApplyEditorMode();

  // ---- parts (tests and the editors)
  TLumboEditorContent* EditorFrame() const { return mpEditorFrame.Get(); }
  TBackgroundView* Separator() const { return mpBackgroundView.Get(); }
  TLumboDiskBrowserTabBar* TabBar() const { return mpTabBar.Get(); }
  TLumboDiskBrowserView* DiskBrowser() const { return mpDiskBrowser.Get(); }
  TLumboDiskBrowserSplitterView* Splitter() const { return mpSplitter.Get(); }
  TLumboPluginGuiResizeCornerView* ResizeCorner() const { return mpResizeCorner.Get(); }
  TLumboPrefs* Preferences() const;
  TLumboKeyboardHandler& KeyboardHandler() const { return *mpKeyboardHandler; }

private:
  void OnPreferencesLoaded();
  void ApplyEditorVisibility();
  void ApplyContentMinimumWidth();
  void RunFrameTimerTick();
  void ShowActivatedAgain(bool hadFocus);

  TPtr<TDynamicColumnLayoutView> mpRootLayout;
  TPtr<TLumboEditorContent> mpEditorFrame;
  TPtr<TLumboDiskBrowserView> mpDiskBrowser;
  TPtr<TDynamicRowLayoutView> mpBrowserRow;
  TPtr<TBackgroundView> mpBackgroundView;
  TPtr<TLumboDiskBrowserSplitterView> mpSplitter;
  TPtr<TLumboDiskBrowserTabBar> mpTabBar;
  TPtr<TLumboPluginGuiResizeCornerView> mpResizeCorner;
  TPtr<TLumboKeyboardHandler> mpKeyboardHandler;
  TObservableBaseType<bool> mFullEditorShown{false};
  int mFrameCount = 0;
  TStopwatch mFrameTimer;
  TPtr<TAudioPluginShell::TDocument> mpDocument2;
  // Held until the destructor releases the preferences.
  TLumboPrefs* mpPrefs = nullptr;
  bool mFrameTimerStarted = false;
};

// The grip in the bottom-right corner of the full editor: dragging it resizes the editor's
// window, never below the window's minimum size, and asks the host for each step.
class TLumboPluginGuiResizeCornerView : public TView {
public:
  static constexpr int kCursorShape = 22;
  // The grip's size when the skin has no picture for it.
  static constexpr int kMissingBitmapSize = 12;

  explicit TLumboPluginGuiResizeCornerView(TLumboPluginGui* gui);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void OnSkinChanged() override;

  // Screen pixels.
  TPointT<int> DragReference() const { return mDragReference; }
  TRecolorableBitmapView* BitmapView() const { return mpBitmapView.Get(); }

private:
  // Where the pointer is on the screen for a position relative to the view.
  TPointT<int> ScreenPointOf(int x, int y) const;

  TWeakPtr<TLumboPluginGui> mpGui;
  TPointT<int> mDragReference;
  TPtr<TRecolorableBitmapView> mpBitmapView;
};
