/*
 * Builds dialog windows from a caption, a resize border and a background for the content, and
 * converts between content size and window size. Sizes travel outwards when the content or
 * background resizes, through the fit timer or OnChildResized to the native window, and inwards
 * through OnResized and Layout; mLayoutDepth keeps layout changes from travelling back out. Keys
 * that reach the frame are offered to the focused view before the dialog's handler. The dialog
 * stores its placement in bound values, and a locked list keeps dialogs without a modal loop alive
 * until their closing is dealt with.
 */
#include "gui/windows/Dialog.h"

#include "app/application/Application.h"
#include "app/application/TimerDispatcher.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/windows/chrome/WindowChrome.h"

#include <algorithm>
#include <mutex>
#include <cwctype>

namespace {

// The 23 and 24 in the layout sums contain this height: one unit of outline above the caption, 22
// of caption and, in the 24, one of outline below the content.
constexpr int kDialogCaptionHeight = 22;

char16_t DialogLowerCase(char16_t unit) { return char16_t(std::towlower(wint_t(unit))); }

bool DialogContains(const TRectT<int>& area, const TPointT<int>& point) {
  return area.mX <= point.mX && point.mX < area.mX + area.mWidth && area.mY <= point.mY &&
         point.mY < area.mY + area.mHeight;
}

}  // namespace

// ---- TDialogBackgroundView

TDialogBackgroundView::TDialogBackgroundView(TDialogMainFrameView* frame)
    : TBackgroundView(3), mFrame(frame) {}

// A timer still waiting would call into the destroyed view.
TDialogBackgroundView::~TDialogBackgroundView() {
  if (mFitPending) {
    if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
      timers->RemoveTimer(TTimerHandler(this, &TDialogBackgroundView::OnFitTimer));
    }
  }
}

// Several resizes of the content before the timer fires lead to one fit, since mFitPending holds
// back further timers. Without a dispatcher no fit is scheduled and the flag stays clear.
void TDialogBackgroundView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (child != mContentView.Get() || mFitPending) {
    return;
  }
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    mFitPending = true;
    timers->AddFrameTimer(TTimerHandler(this, &TDialogBackgroundView::OnFitTimer), 1);
  }
}

// Removing the timer makes it run once per request. The flag is cleared before the fit, so a
// resize caused by the fit can schedule another. The size is read only here, so the latest one
// counts.
void TDialogBackgroundView::OnFitTimer() {
  const TPtr<TView> keep = this;
  mFitPending = false;
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->RemoveTimer(TTimerHandler(this, &TDialogBackgroundView::OnFitTimer));
  }
  TDialogMainFrameView* frame = mFrame.Get();
  if (frame && mContentView) {
    frame->FitWindowToContent(mContentView->Size());
  }
}

// ---- TDialogMainFrameView

TDialogMainFrameView::TDialogMainFrameView(TDialog* dialog, int captionButtonFlags, bool withCaption)
    : mDialog(dialog), mWithCaption(withCaption) {
  mResizeBorder = new TWindowResizeBorder(dialog);
  mResizeBorder->SetVisible(false);
  mCaption = new TWindowCaption(dialog, captionButtonFlags);
  mCaption->SetVisible(false);
  mBackground = new TDialogBackgroundView(this);
}

// The unit that the layout sums multiply: 1 makes room for a resize border, 0 leaves only the
// outline. mSystemDecorations must be settled before it is used.
int TDialogMainFrameView::BorderUnit() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog* dialog = mDialog.Get();
  TWindowImpl* native = dialog ? dialog->NativeWindow() : nullptr;
  return native && native->IsResizable() && !mSystemDecorations ? 1 : 0;
}

// Content of 300 × 200 with a caption needs 306 × 228 when the window is resizable and 302 × 224
// when not. Layout does the inverse with the same numbers, so a change here has to be made there
// too.
TPointT<int> TDialogMainFrameView::ContentToWindowSize(const TPointT<int>& content) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSystemDecorations) {
    return content;
  }
  const int b = BorderUnit();
  return {content.mX + 4 * b + 2, content.mY + 4 * b + (mWithCaption ? 24 : 2)};
}

int TDialogMainFrameView::TitleWidth(const TString& title) const { return StaticTextWidth(title, 2); }

void TDialogMainFrameView::AppendChild(TView* view) {
  if (view->Parent() != this) {
    InsertChild(view, ChildCount());
  }
}

// Prepares the frame for the content and returns the window size it needs; sizing the native
// window is left to the caller. In full screen the frame uses its own decorations even when the
// application uses native captions.
TPointT<int> TDialogMainFrameView::LayoutForContent(const TString& title, const TPointT<int>& content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog* dialog = mDialog.Get();
  TWindowImpl* native = dialog ? dialog->NativeWindow() : nullptr;
  const TApplication* application = GetApplication();
  const TGraphPort* port = TGraphPort::Instance();
  const bool fullScreen = port && port->WindowMode() == TGraphPort::kFullscreen;
  mSystemDecorations = application && application->UsesNativeCaptions() && !fullScreen;
  const int flags = mCaption->ButtonFlags();
  if (dialog) {
    dialog->SetTitle(title);
  }
  if (native) {
    native->SetSystemCaption(mSystemDecorations);
    native->SetClosable((flags & TWindowCaption::kCloseButton) != 0);
    native->UpdateStyle(true);
  }
  TPointT<int> size = ContentToWindowSize(content);
  const int b = BorderUnit();
  // While the depth is above zero OnChildResized ignores the background, so the sizes set here
  // don't reach the native window as if the content had asked for them.
  ++mLayoutDepth;
  if (mSystemDecorations) {
    size.mX = std::max(size.mX, TitleWidth(title) + 80);
    mBackground->SetSize(size.mX, size.mY);
    AppendChild(mBackground.Get());
  } else {
    if (mWithCaption) {
      size.mX = std::max(size.mX, TitleWidth(title) + 60);
      mCaption->SetPosition(2 * b + 1, 2 * b + 1);
      mCaption->SetSize(size.mX - 4 * b - 2, kDialogCaptionHeight);
      mCaption->SetVisible(true);
      AppendChild(mCaption.Get());
    }
    mResizeBorder->SetPosition(0, 0);
    mResizeBorder->SetSize(size.mX, size.mY);
    AppendChild(mResizeBorder.Get());
    AppendChild(mBackground.Get());
  }
  --mLayoutDepth;
  mCaption->RefreshTitle();
  return size;
}

void TDialogMainFrameView::FitWindowToContent(const TPointT<int>& content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog* dialog = mDialog.Get();
  TWindowImpl* native = dialog ? dialog->NativeWindow() : nullptr;
  if (!native) {
    return;
  }
  TPointT<int> size = ContentToWindowSize(content);
  if (!mSystemDecorations && mWithCaption) {
    const int flags = mCaption->ButtonFlags();
    // Each of the three flags that is set reserves 19 units, or 21 with a resize border. A title
    // 100 wide with two buttons and a border needs 100 + 30 + 2 * 21 = 172.
    const int buttons = ((flags & 1) ? 1 : 0) + ((flags & 2) ? 1 : 0) + ((flags & 4) ? 1 : 0);
    const int b = BorderUnit();
    size.mX = std::max(size.mX, TitleWidth(dialog->Title().Value()) + 30 + buttons * (2 * b + 19));
  }
  native->SetSize(size);
}

void TDialogMainFrameView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::OnResized();
  Layout();
}

void TDialogMainFrameView::Layout() {
  ++mLayoutDepth;
  const int width = Width();
  const int height = Height();
  TDialog* dialog = mDialog.Get();
  TWindowImpl* native = dialog ? dialog->NativeWindow() : nullptr;
  mLaidOutResizable = native && native->IsResizable();
  if (mSystemDecorations) {
    mResizeBorder->SetVisible(false);
    mCaption->SetVisible(false);
    mBackground->SetVisible(true);
    mBackground->SetPosition(0, 0);
    mBackground->SetSize(width, height);
  } else {
    const int b = BorderUnit();
    mResizeBorder->SetVisible(b == 1);
    if (b == 1) {
      mResizeBorder->SetPosition(0, 0);
      mResizeBorder->SetSize(width, height);
    }
    const int inner = width - 4 * b - 2;
    if (mWithCaption) {
      mCaption->SetVisible(true);
      mCaption->SetPosition(2 * b + 1, 2 * b + 1);
      mCaption->SetSize(inner, mCaption->Height() > 0 ? mCaption->Height() : kDialogCaptionHeight);
      const int contentHeight = height - 4 * b - 24;
      // Hidden rather than given a zero or negative height: with a caption and a resize border
      // this happens at a window height of 28 or less.
      mBackground->SetVisible(contentHeight >= 1);
      if (contentHeight >= 1) {
        mBackground->SetPosition(2 * b + 1, 2 * b + 23);
        mBackground->SetSize(inner, contentHeight);
      }
    } else {
      mCaption->SetVisible(false);
      const int contentHeight = height - 4 * b - 2;
      mBackground->SetVisible(contentHeight > 0);
      if (contentHeight > 0) {
        mBackground->SetPosition(2 * b + 1, 2 * b + 1);
        mBackground->SetSize(inner, contentHeight);
      }
    }
  }
  --mLayoutDepth;
}

void TDialogMainFrameView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::OnUpdate();
  TDialog* dialog = mDialog.Get();
  TWindowImpl* native = dialog ? dialog->NativeWindow() : nullptr;
  const bool resizable = native && native->IsResizable();
  // The resizable state can change without a change of window size, so OnResized alone would miss
  // it; the comparison is with the state noted by the last Layout.
  if (resizable != mLaidOutResizable) {
    Layout();
  }
}

void TDialogMainFrameView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::OnChildResized(child);
  // A background resize made outside a layout asks for a new window size. One made by the layout
  // itself must be ignored, or the window would be resized while its views are being placed.
  if (child != mBackground.Get() || mLayoutDepth > 0) {
    return;
  }
  TDialog* dialog = mDialog.Get();
  if (TWindowImpl* native = dialog ? dialog->NativeWindow() : nullptr) {
    native->SetSize(ContentToWindowSize(mBackground->Size()));
  }
}

void TDialogMainFrameView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::Draw(port);
  TSkin* skin = TSkin::Current();
  if (mSystemDecorations || !skin) {
    return;
  }
  // The outline is the border's thickness, 1 or 3 units.
  const TRectT<int> area = AbsoluteRect();
  const TColor colour = skin->LineColor();
  const int thickness = 2 * BorderUnit() + 1;
  port.FillRect({area.mX, area.mY, area.mWidth, thickness}, colour, 1.0f);
  port.FillRect({area.mX, area.mY + area.mHeight - thickness, area.mWidth, thickness}, colour, 1.0f);
  port.FillRect({area.mX, area.mY, thickness, area.mHeight}, colour, 1.0f);
  port.FillRect({area.mX + area.mWidth - thickness, area.mY, thickness, area.mHeight}, colour, 1.0f);
}

// Offers the key to the main window's switch binding, then the focused view, then the dialog's
// handler. A focused view can therefore use Return or Escape before they confirm or close the
// dialog.
bool TDialogMainFrameView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  // The global window switch works while a dialog is open.
  if (TApplication* application = GetApplication()) {
    TWindow* main = application->MainWindow();
    TKeyboardBindings* bindings = main ? main->KeyBindings() : nullptr;
    if (bindings && bindings->HasCategories() && released == 0) {
      const TKeyboardKey bound = bindings->KeyOf(TString(u"Global"), TString(u"Application"),
                                                 TString(u"Switch to other Application"));
      // A bound key code of -1 never matches. On a match the key counts as handled even when there
      // is no main frame to run it.
      if (bound.KeyCode() != -1 && bound.KeyCode() == key.KeyCode() && bound.Modifiers() == key.Modifiers()) {
        auto* holder = dynamic_cast<TMainFrameHolder*>(main);
        TMainFrameView* mainFrame = holder ? holder->HeldMainFrameView() : nullptr;
        if (mainFrame) {
          bindings->InvokeBindings(mainFrame->FocusTypeId(), key, 0, repeat != 0);
        }
        return true;
      }
    }
  }
  TFocusRootView* focus = FocusView();
  if (focus && focus != this && focus->HandleRawKey(key, released, repeat)) {
    return true;
  }
  // Looked up only now, since the focused view's handler may have closed the dialog and let it go.
  TDialog* dialog = mDialog.Get();
  if (!dialog) {
    return false;
  }
  if (dialog->mKeyHandler) {
    // Runs a copy, because the handler may replace mKeyHandler or destroy the dialog that holds
    // it. The fixed keys below are reached only when no handler is set.
    const TDialog::TKeyHandler handler = dialog->mKeyHandler;
    return handler(key, released, repeat);
  }
  if (released != 0 || repeat != 0 || key.Modifiers() != 0) {
    return false;
  }
  if (key.KeyCode() == key_code::kEscape) {
    if (dialog->mEscapeAction) {
      const TDialog::TAction action = dialog->mEscapeAction;
      action();
    }
    return true;
  }
  if (key.KeyCode() == key_code::kReturn || key.KeyCode() == key_code::kSpace) {
    if (dialog->mDefaultAction) {
      const TDialog::TAction action = dialog->mDefaultAction;
      action();
    }
    return true;
  }
  return false;
}

TFocusRootView* TDialogMainFrameView::InitialFocusView() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog* dialog = mDialog.Get();
  return dialog ? dialog->InitialFocusView() : nullptr;
}

void TDialogMainFrameView::FocusCycleViews(std::vector<TFocusRootView*>& views) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TDialog* dialog = mDialog.Get()) {
    dialog->FocusCycleViews(views);
  }
}

// ---- TDialog

TDialog::TDialog(TWindow* parent, TKind kind, int captionButtonFlags, bool withCaption)
    : TViewWindow(parent ? parent : DefaultParentWindow(), kind) {
  Construct(captionButtonFlags, withCaption);
}

TDialog::TDialog(TWindow* parent, TKind kind, int captionButtonFlags, bool withCaption,
                 TNativeWindowCreator creator)
    : TViewWindow(parent ? parent : DefaultParentWindow(), kind, creator) {
  Construct(captionButtonFlags, withCaption);
}

// Gives both constructors the same start: Escape asks to close, keys go to HandleDialogKey, and
// the window isn't resizable, so BorderUnit is 0 until that changes.
void TDialog::Construct(int captionButtonFlags, bool withCaption) {
  mEscapeAction = [this] { RequestClose(); };
  mKeyHandler = [this](const TKeyboardKey& key, int released, int repeat) {
    return HandleDialogKey(key, released, repeat);
  };
  TPtr<TDialogMainFrameView> frame = new TDialogMainFrameView(this, captionButtonFlags, withCaption);
  SetMainFrameView(frame.Get());
  if (TWindowImpl* native = NativeWindow()) {
    native->SetResizable(false);
    native->UpdateStyle(true);
  }
}

// The cast relies on Construct having installed a TDialogMainFrameView; setting a main frame of
// another type would break it.
TDialogMainFrameView* TDialog::Frame() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TDialogMainFrameView*>(MainFrameView());
}

// Releases and repeats of a matching key are consumed too, but only a first press acts, so holding
// Return confirms once. Mnemonics ignore case and modifiers, while Escape, Return and Space accept
// no modifier or Control alone. The escape side is tested first and wins if both mnemonics are the
// same letter.
bool TDialog::HandleDialogKey(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool realPress = released == 0 && repeat == 0;
  const int modifiers = key.Modifiers();
  const bool plainOrControl = modifiers == 0 || modifiers == TKeyboardKey::kControlModifier;
  const char16_t character = DialogLowerCase(key.GetCharacter());
  const bool escapeMnemonic = mEscapeMnemonic != 0 && character == DialogLowerCase(mEscapeMnemonic);
  if ((key.KeyCode() == key_code::kEscape && plainOrControl) || escapeMnemonic) {
    if (realPress && mEscapeAction) {
      const TAction action = mEscapeAction;
      action();
    }
    return true;
  }
  const bool defaultMnemonic = mDefaultMnemonic != 0 && character == DialogLowerCase(mDefaultMnemonic);
  if (((key.KeyCode() == key_code::kReturn || key.KeyCode() == key_code::kSpace) && plainOrControl) ||
      defaultMnemonic) {
    if (realPress && mDefaultAction) {
      const TAction action = mDefaultAction;
      action();
    }
    return true;
  }
  return false;
}

void TDialog::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TViewWindow::OnClosed();
  TWindowImpl* native = NativeWindow();
  if (native) {
    if (TObservableBaseType<bool>* maximized = mMaximizedValue.Get()) {
      maximized->SetValue(native->IsMaximized());
    }
    // The bounds of a minimised or maximised window aren't the ones to restore; OnBeforeMinimize
    // and OnBeforeMaximize store the normal ones ahead of the change.
    if (!native->IsIconic() && !native->IsMaximized()) {
      StoreNormalPlacement();
    }
  }
  if (mClosedAction) {
    // Taken out of the member first: a second OnClosed finds nothing to run, and the action can
    // release the dialog while its own function object lives on in this local. No member may be
    // used after the call.
    const TAction closed = std::move(mClosedAction);
    mClosedAction = nullptr;
    closed();
  }
}

void TDialog::StoreNormalPlacement() {
  TWindowImpl* native = NativeWindow();
  if (!native) {
    return;
  }
  if (TObservableBaseType<TPointT<int>>* position = mPositionValue.Get()) {
    position->SetValue(GetScreenPosition());
  }
  if (TObservableBaseType<TPointT<int>>* size = mSizeValue.Get()) {
    size->SetValue(native->GetSize());
  }
}

void TDialog::OnBeforeMinimize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StoreNormalPlacement();
}

void TDialog::OnBeforeMaximize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StoreNormalPlacement();
}

// Binds the stored placement and shows the dialog from it. A position or size of {-1, -1} means
// that nothing is stored, and each of the three values may be null.
void TDialog::BindWindowMetrics(const TPointT<int>& defaultSize, TObservableBaseType<TPointT<int>>* position,
                                TObservableBaseType<TPointT<int>>* size,
                                TObservableBaseType<bool>* maximized) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPositionValue = position;
  mSizeValue = size;
  mMaximizedValue = maximized;
  const TPointT<int> none{-1, -1};
  TPointT<int> storedPosition = position ? position->Value() : none;
  // Checked against a known screen only: an assumed one would throw away a placement saved on
  // a real one.
  if (storedPosition != none && IsScreenKnown() &&
      !DialogContains(GetScreenWorkArea(storedPosition), storedPosition)) {
    // A saved corner outside the work area, say x = 2500 where the area ends at 1920, is forgotten
    // together with the maximised state, so the dialog opens centred.
    storedPosition = none;
    if (position) {
      position->SetValue(none);
    }
    if (maximized) {
      maximized->SetValue(false);
    }
  }
  TWindowImpl* native = NativeWindow();
  const TPointT<int> minimum = native ? native->MinimumSize() : TPointT<int>{};
  TPointT<int> storedSize = size ? size->Value() : none;
  // One axis below the native minimum is enough to replace the whole size by the default, which is
  // also written back.
  if (storedSize == none || storedSize.mX < minimum.mX || storedSize.mY < minimum.mY) {
    storedSize = defaultSize;
    if (size) {
      size->SetValue(defaultSize);
    }
  }
  // Read after the position check, which may just have cleared it.
  const bool showMaximized = maximized && maximized->Value();
  if (storedPosition == none) {
    // Without a usable position the default size is used even when a size was stored.
    ShowCentered(defaultSize, showMaximized);
    return;
  }
  if (native) {
    native->SetPositionAndSize(storedPosition, storedSize);
  }
  Show(showMaximized, true);
}

// ---- without a modal loop

namespace {

// Per process: the GUI threads of several instances may each have such dialogs open.
std::mutex gOpenWithoutLoopLock;
std::vector<TPtr<TDialog>> gOpenWithoutLoop;

void ReleaseDialogWithoutLoop(TDialog* dialog) {
  // Released after the lock, so that no destructor runs under it.
  TPtr<TDialog> released;
  {
    const std::lock_guard<std::mutex> lock(gOpenWithoutLoopLock);
    const auto found = std::find_if(gOpenWithoutLoop.begin(), gOpenWithoutLoop.end(),
                                    [dialog](const TPtr<TDialog>& open) { return open.Get() == dialog; });
    if (found != gOpenWithoutLoop.end()) {
      released = *found;
      gOpenWithoutLoop.erase(found);
    }
  }
}

}  // namespace

// Without a native window there is no closing to wait for, so the answer is taken at once.
// Otherwise the dialog is listed and its closed action set, replacing an earlier one; making the
// window visible is not done here.
void ShowDialogWithoutModalLoop(const TPtr<TDialog>& dialog, TDialogAnswer answer) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!dialog->NativeWindow()) {
    if (const TDialog::TAction next = answer(*dialog)) {
      next();
    }
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(gOpenWithoutLoopLock);
    gOpenWithoutLoop.push_back(dialog);
  }
  TDialog* raw = dialog.Get();
  // The dialog is captured as a raw pointer because a counted one inside its own member would be a
  // reference cycle; the list's reference keeps the pointer valid until finish runs.
  dialog->mClosedAction = [raw, answer = std::move(answer)] {
    const TDialog::TAction next = answer(*raw);
    // After the closing event: whoever closed the dialog is done with it by then.
    auto finish = [raw, next] {
      ReleaseDialogWithoutLoop(raw);
      if (next) {
        next();
      }
    };
    // If the function can't be posted it runs here, inside OnClosed. Either way the dialog leaves
    // the list before next runs, so a follow-up doesn't find it still listed.
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    if (!communicator || !communicator->PostFunction(kThreadRoleGui, finish)) {
      finish();
    }
  };
}

// Returns counted copies, so the caller can walk them without the lock while the dialogs stay
// alive.
std::vector<TPtr<TDialog>> DialogsWithoutModalLoop() {
  const std::lock_guard<std::mutex> lock(gOpenWithoutLoopLock);
  return gOpenWithoutLoop;
}
