#pragma once

// TDialog: the toolkit's modal window. Its root is a TDialogMainFrameView that puts the own
// chrome (WindowChrome.h) around a content area, the TDialogBackgroundView into which the
// owner builds its views; when the window manager's frame is used (the application's native
// captions on, the graph port windowed) the frame shows only the content.
//
//   TPtr<TDialog> dialog = new TDialog(nullptr, TWindow::kModalDialog, TWindowCaption::kCloseButton, true);
//   dialog->Frame()->Background()->InsertChild(content, 0);
//   const TPointT<int> size = dialog->Frame()->LayoutForContent(TString(u"Title"), content->Size());
//   dialog->ShowCentered(size, false);      // or BindWindowMetrics with stored placement
//   dialog->RunModal();                     // returns when the native window is gone
//
// Geometry, with b = 1 for a resizable window with the own chrome (a 3-wide resize border),
// else 0 (a 1-wide outline): the caption sits at (2b + 1, 2b + 1), 22 high; the content at
// (2b + 1, 2b + 23); the window is content + (4b + 2, 4b + 24).
//
// Keys: Escape runs the escape action (default: close), Return and Space the default action
// (default: nothing), each also with Control, and the two optional mnemonic characters. A
// focused view other than the frame sees every key first.
//
// The placement (screen position of the client area, client size, maximised state) is kept in
// observable values the owner links (BindWindowMetrics); they are written when the window is
// destroyed and before it is minimised or maximised, and a stored position off every screen
// opens the dialog centred. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/statics/StaticViews.h"

#include <functional>
#include <vector>

class TDialog;
class TDialogMainFrameView;
class TKeyboardKey;
class TWindowCaption;
class TWindowResizeBorder;

// The content area of a dialog. When its content view changes size, the window follows at the
// next frame.
class TDialogBackgroundView : public TBackgroundView {
public:
  explicit TDialogBackgroundView(TDialogMainFrameView* frame);
  ~TDialogBackgroundView() override;

  void OnChildResized(TView* child) override;

  TView* ContentView() const { return mContentView.Get(); }
  void SetContentView(TView* view) { mContentView = view; }
  bool IsFitPending() const { return mFitPending; }

private:
  void OnFitTimer();

  TPtr<TView> mContentView;
  TWeakPtr<TDialogMainFrameView> mFrame;
  bool mFitPending = false;
};

class TDialogMainFrameView : public TMainFrameView {
public:
  TDialogMainFrameView(TDialog* dialog, int captionButtonFlags, bool withCaption);

  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnChildResized(TView* child) override;
  void OnUpdate() override;
  TFocusRootView* InitialFocusView() override;
  void FocusCycleViews(std::vector<TFocusRootView*>& views) override;

  // The window size for a content size (Class comment).
  TPointT<int> ContentToWindowSize(const TPointT<int>& content) const;
  // Decides on the window manager's frame, sets the title and the close-allowed flag, places
  // caption, border and background, and answers the window size to show the window with.
  TPointT<int> LayoutForContent(const TString& title, const TPointT<int>& content);
  // Resizes the window to the content, widened to fit the title.
  void FitWindowToContent(const TPointT<int>& content);

  TDialogBackgroundView* Background() const { return mBackground.Get(); }
  TWindowCaption* Caption() const { return mCaption.Get(); }
  TWindowResizeBorder* ResizeBorder() const { return mResizeBorder.Get(); }
  bool UsesSystemDecorations() const { return mSystemDecorations; }
  // 1 while the own resize border is shown around a resizable window, else 0.
  int BorderUnit() const;

private:
  void Layout();
  void AppendChild(TView* view);
  int TitleWidth(const TString& title) const;

  TWeakPtr<TDialog> mDialog;
  TPtr<TWindowResizeBorder> mResizeBorder;
  TPtr<TWindowCaption> mCaption;
  bool mSystemDecorations = false;
  bool mWithCaption;
  int mLayoutDepth = 0;
  TPtr<TDialogBackgroundView> mBackground;
  // The native window's resizable flag as last laid out for.
  bool mLaidOutResizable = false;
};

class TDialog : public TViewWindow {
public:
  using TAction = std::function<void()>;
  // Consulted by the frame for every key: handled or not.
  using TKeyHandler = std::function<bool(const TKeyboardKey& key, int released, int repeat)>;

  // A null parent means DefaultParentWindow. The window starts not resizable.
  TDialog(TWindow* parent, TKind kind, int captionButtonFlags, bool withCaption);

  // ---- window slots
  // OnWindowDestroyed: stores the placement.
  void OnClosed() override;
  void OnBeforeMinimize() override;
  void OnBeforeMaximize() override;
  // The view that takes the focus first: none.
  virtual TFocusRootView* InitialFocusView() { return nullptr; }
  // The focus cycle: empty.
  virtual void FocusCycleViews(std::vector<TFocusRootView*>& views) {}

  TDialogMainFrameView* Frame() const;
  // The dialog's own key handling (the default key handler).
  bool HandleDialogKey(const TKeyboardKey& key, int released, int repeat);
  // Links the stored placement (any may be null) and shows the window there, or centred with
  // the default size when there is none or it lies off every screen.
  void BindWindowMetrics(const TPointT<int>& defaultSize, TObservableBaseType<TPointT<int>>* position,
                         TObservableBaseType<TPointT<int>>* size, TObservableBaseType<bool>* maximized);

  TAction mEscapeAction;
  TAction mDefaultAction;
  // Runs once as the native window goes (a dialog shown without a modal loop answers from it).
  TAction mClosedAction;
  char16_t mEscapeMnemonic = 0;
  char16_t mDefaultMnemonic = 0;
  TKeyHandler mKeyHandler;

protected:
  // For dialogs whose native window is made otherwise (tests).
  TDialog(TWindow* parent, TKind kind, int captionButtonFlags, bool withCaption,
          TNativeWindowCreator creator);

private:
  void Construct(int captionButtonFlags, bool withCaption);
  void StoreNormalPlacement();

  TWeakPtr<TObservableBaseType<TPointT<int>>> mPositionValue;
  TWeakPtr<TObservableBaseType<TPointT<int>>> mSizeValue;
  TWeakPtr<TObservableBaseType<bool>> mMaximizedValue;
};

// Shows a built dialog without a modal loop, for a caller that must return at once (inside a
// host's call): the dialog is kept until its native window goes. Then `answer` reads the
// dialog's result and gives back what continues the caller; that runs on the GUI thread after
// the event that closed the dialog, once the dialog is released. A dialog without a native
// window is answered at once.
using TDialogAnswer = std::function<TDialog::TAction(TDialog& dialog)>;
void ShowDialogWithoutModalLoop(const TPtr<TDialog>& dialog, TDialogAnswer answer);
// The dialogs shown so that are still open, oldest first (tests find them here).
std::vector<TPtr<TDialog>> DialogsWithoutModalLoop();
