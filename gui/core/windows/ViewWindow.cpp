/*
 * Passes the toolkit's window notifications on to one view tree and its mouse and keyboard
 * handlers, and opens and closes the document's maneuver around them. Input handling opens a
 * maneuver before dispatch if none is open, records in mOrigin which kind of gesture did so, and
 * looks the document root up again after dispatch to decide whether the gesture is over. The root
 * may belong to a parent window, so several windows can meet the same open maneuver. View
 * callbacks can close the window or swap its tree, which is why objects are held in local pointers
 * across such calls.
 */
#include "gui/core/windows/ViewWindow.h"

#include "app/application/Application.h"
#include "app/windows/InputEvents.h"
#include "app/windows/WindowImpl.h"
#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/windows/KeyboardEventHandler.h"
#include "gui/core/windows/MouseEventHandler.h"

#include <algorithm>

namespace {
constexpr int32_t kViewWindowEscapeKey = 91;
// The low eight modifier bits: modifier keys, the auto-repeat flag and other buttons held.
constexpr int kViewWindowLowModifierBits = 0xFF;

// Null when the window is null or of another class, so callers can walk mixed window trees without
// checking the kind first.
TViewWindow* ViewWindowOf(TWindow* window) { return dynamic_cast<TViewWindow*>(window); }

// Goes down through open dialogs, taking the first one in child order at each level. With main > A
// > B, both open dialogs, the result is B; if A is closed, B is not reached, because the search
// does not enter a closed child. Null means there is no open dialog directly below the window.
TWindow* ViewWindowInnermostDialog(TWindow* window) {
  for (const TPtr<TWindow>& child : window->Children()) {
    if (child->IsOpen() && (child->Kind() == TWindow::kDialog || child->Kind() == TWindow::kModalDialog ||
                            child->Kind() == TWindow::kPlainDialog)) {
      TWindow* inner = ViewWindowInnermostDialog(child.Get());
      return inner ? inner : child.Get();
    }
  }
  return nullptr;
}
}  // namespace

TViewWindowClosePendingManeuverCommand::TViewWindowClosePendingManeuverCommand(TDocumentRoot* root) : mRoot(root) {}

// The command runs after the event that posted it, so the root may have died or its maneuver may
// have been ended meanwhile; both are checked here rather than when posting.
void TViewWindowClosePendingManeuverCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TDocumentRoot* root = mRoot.Get(); root && root->IsManeuverOpen()) {
    root->EndManeuver();
  }
}

TViewWindow::TViewWindow(TWindow* parent, TKind kind) : TWindow(parent, kind) {}

TViewWindow::TViewWindow(TWindow* parent, TKind kind, TNativeWindowCreator creator)
    : TWindow(parent, kind, creator) {}

// The frame can outlive this window through other references, so its back pointer is cleared
// first. The handlers, which were built with a raw pointer to this window, go before the frame
// they serve.
TViewWindow::~TViewWindow() {
  if (mFrame) {
    mFrame->SetFrameWindow(nullptr);
  }
  mMouseHandler = nullptr;
  mKeyboardHandler = nullptr;
  mFrame = nullptr;
}

void TViewWindow::SetDocumentRoot(TDocumentRoot* root) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDocumentRoot = root;
}

TDocumentRoot* TViewWindow::DocumentRoot() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TDocumentRoot* own = mDocumentRoot.Get()) {
    return own;
  }
  // Children such as dialogs usually have no root of their own and group their changes with the
  // nearest ancestor that has one. Windows of other classes on the way up are passed over.
  for (TWindow* window = Parent(); window; window = window->Parent()) {
    if (const TViewWindow* view = ViewWindowOf(window); view && view->mDocumentRoot) {
      return view->mDocumentRoot.Get();
    }
  }
  return nullptr;
}

// Replaces the whole tree. The old frame is told and detached and its handlers dropped before the
// new frame is stored; null just detaches. Setting the current frame again does nothing, so its
// handlers and their held-button state survive.
void TViewWindow::SetMainFrameView(TMainFrameView* frame) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (frame == mFrame.Get()) {
    return;
  }
  // Holds the new frame while the old one's closing callback runs, before mFrame takes its
  // reference.
  const TPtr<TMainFrameView> keep = frame;
  if (const TPtr<TMainFrameView> old = mFrame) {
    old->OnWindowClosing(frame);
    old->SetFrameWindow(nullptr);
    mMouseHandler = nullptr;
    mKeyboardHandler = nullptr;
  }
  mFrame = frame;
  if (!frame) {
    return;
  }
  // Handlers belong to one frame and are made anew for each. They exist before OnWindowOpened, so
  // code run from there already finds them.
  mMouseHandler = new TMouseEventHandler(frame, this, this);
  mKeyboardHandler = new TKeyboardEventHandler(frame, this, this);
  frame->SetFrameWindow(this);
  frame->OnWindowOpened();
  // A window already on screen may get no resize notification for the new tree, so the frame is
  // fitted here. Otherwise OnResized does it later.
  if (HasNativeWindow() && IsVisible()) {
    SizeFrameToWindow();
  }
}

void TViewWindow::SizeFrameToWindow() {
  if (!mFrame) {
    return;
  }
  TRedrawLock lock(mFrame.Get());
  TPointT<int> size = GetSize();
  if (TWindowImpl* native = NativeWindow()) {
    const TPointT<int> minimum = native->MinimumSize();
    // Each axis is raised to the native minimum by itself: a 300 x 200 window with a minimum of
    // 400 x 150 gives a 400 x 200 frame.
    size = {std::max(size.mX, minimum.mX), std::max(size.mY, minimum.mY)};
  }
  mFrame->SetSize(size.mX, size.mY);
  mFrame->SetVisible(IsVisible());
}

// Leaves the maneuver alone when mOrigin is kNoManeuver: a shared root may be open because of
// another window's gesture, which this window must not end.
void TViewWindow::PostPendingManeuverClose() {
  TDocumentRoot* root = DocumentRoot();
  if (!root || !root->IsManeuverOpen() || mOrigin == kNoManeuver) {
    return;
  }
  // Reset at once, before the command runs, so that losing the focus and then closing posts one
  // command, not two.
  mOrigin = kNoManeuver;
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TViewWindowClosePendingManeuverCommand(root));
  }
}

void TViewWindow::RequestCloseAfterNotification() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCloseAfterNotificationRequested) {
    return;
  }
  mCloseAfterNotificationRequested = true;
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    // The reference is taken before posting, so the command cannot give back one that was never
    // added. If the post is refused nobody else would release it, so that happens here.
    AddReference();
    if (!communicator->PostCommand(kThreadRoleGui, new TDecRefCommand(this))) {
      Release();
    }
  }
  RequestClose();
}

void TViewWindow::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PostPendingManeuverClose();
}

void TViewWindow::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SizeFrameToWindow();
}

void TViewWindow::Refresh() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  OnVisibilityChanged();
  InvalidateAll();
}

// A modal dialog coming or going redraws the whole window tree from the root, not just this
// window. Other kinds of children change nothing here.
void TViewWindow::OnChildAdded(TWindow* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!child || child->Kind() != kModalDialog) {
    return;
  }
  TWindow* root = Root();
  if (TViewWindow* view = ViewWindowOf(root)) {
    view->InvalidateTree();
  }
  root->Redraw();
}

void TViewWindow::OnChildRemoved(TWindow* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Removal needs the same redraw as adding, with the same test for a modal dialog.
  OnChildAdded(child);
}

void TViewWindow::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    mFrame->SetVisible(IsVisible());
  }
}

// The frame hears of the activation before the two handlers do. The handlers are read from the
// members only after the frame's callback, since that may have replaced the tree and with it the
// handlers.
void TViewWindow::OnFocusGained() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mFrame) {
    return;
  }
  const TPtr<TMainFrameView> frame = mFrame;
  frame->HandleWindowActivated();
  if (mMouseHandler) {
    mMouseHandler->OnWindowActivated();
  }
  if (mKeyboardHandler) {
    mKeyboardHandler->OnWindowActivated();
  }
}

void TViewWindow::OnFocusLost(TWindow* newFocusWindow) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Comes before the frame check, so a window without a tree still closes the maneuver it started.
  PostPendingManeuverClose();
  if (!mFrame) {
    return;
  }
  const TPtr<TMainFrameView> frame = mFrame;
  frame->HandleWindowDeactivated(newFocusWindow);
  if (mMouseHandler) {
    mMouseHandler->OnWindowDeactivated();
  }
  if (mKeyboardHandler) {
    mKeyboardHandler->OnWindowDeactivated();
  }
}

void TViewWindow::OnAppActivated() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    mFrame->OnAppActivated();
  }
  // Iterates over a copy that holds each child, because a callback may open or close windows and
  // change the child list during the walk.
  const std::deque<TPtr<TWindow>> children = Children();
  for (const TPtr<TWindow>& child : children) {
    if (TViewWindow* view = ViewWindowOf(child.Get())) {
      view->OnAppActivated();
    }
  }
}

void TViewWindow::OnAppDeactivated() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Ended before the children are visited: a child that shares this root then finds no open
  // maneuver and just resets its own origin.
  if (TDocumentRoot* root = DocumentRoot(); root && root->IsManeuverOpen()) {
    root->EndManeuver();
  }
  mOrigin = kNoManeuver;
  if (mFrame) {
    const TPtr<TMainFrameView> frame = mFrame;
    frame->HandleAppDeactivated();
  }
  const std::deque<TPtr<TWindow>> children = Children();
  for (const TPtr<TWindow>& child : children) {
    if (TViewWindow* view = ViewWindowOf(child.Get())) {
      view->OnAppDeactivated();
    }
  }
}

// An empty result means nothing was painted. On the early returns PaintDirtyRects is not called,
// so the frame is not asked for its dirty areas until a later call.
std::vector<TRectT<int>> TViewWindow::CollectDirtyRects() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (DocumentRoot() && IsDocumentRootLockedByOtherRole()) {
    return {};
  }
  if (!mFrame || !Surface()) {
    return {};
  }
  const TPtr<TMainFrameView> frame = mFrame;
  if (!frame->IsVisible()) {
    frame->SetVisible(true);
  }
  // Must come before the painting, or this pass would show the values from before the refresh.
  frame->RefreshLinkedValues();
  return frame->PaintDirtyRects(*Surface());
}

void TViewWindow::InvalidateAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    mFrame->Invalidate();
  }
}

void TViewWindow::OnEnterMenuLoop() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    const TPtr<TMainFrameView> frame = mFrame;
    frame->DismissPopups();
  }
}

void TViewWindow::OnUIScaleChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    mFrame->NotifyFontsChanged();
  }
}

void TViewWindow::OnClipboardChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    mFrame->NotifyClipboardChanged();
  }
}

void TViewWindow::OnHardwareDevicesChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    mFrame->OnHardwareDevicesChanged();
  }
}

// Without a frame or a focus view the answer is true, so keys arrive raw unless a field takes
// input-method text.
bool TViewWindow::UsesRawKeys() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFocusRootView* focus = mFrame ? mFrame->FocusView() : nullptr;
  return !(focus && focus->AcceptsInputMethodText());
}

TPointT<int> TViewWindow::TextCaretPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFocusRootView* focus = mFrame ? mFrame->FocusView() : nullptr;
  return focus && focus->AcceptsInputMethodText() ? focus->InputMethodPosition() : TPointT<int>();
}

void TViewWindow::InsertTextIntoFocusedField(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView* focus = mFrame ? mFrame->FocusView() : nullptr;
  if (focus && focus->AcceptsInputMethodText()) {
    const TPtr<TFocusRootView> keep = focus;
    focus->InsertInputMethodText(text);
  }
}

void TViewWindow::OnMouseEvent(TMouseEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!event || !mFrame || !mMouseHandler) {
    return;
  }
  // Dispatching may close this window and drop its last outside reference, yet mOrigin and the
  // root are still used below.
  const TPtr<TViewWindow> keep = this;
  const TPtr<TMouseEventHandler> handler = mMouseHandler;
  const int code = event->mType;
  TDocumentRoot* root = DocumentRoot();
  // Plain hovering opens no maneuver: a move counts only while a button is held, a capture is
  // active or a drag runs. Presses, releases and wheel steps do open one.
  if (root && !root->IsManeuverOpen() && (code != kMouseMove || handler->IsTracking())) {
    root->BeginManeuver(this);
    mOrigin = kMouseManeuver;
  }
  handler->UpdateButtonState(event->mPosition, code, event->mRepeat != 0);
  // A move to the position already known is not dispatched and does not restart the rest time, so
  // a pointer at rest still gets its tooltip.
  if (code != kMouseMove || event->mPosition != handler->PointerPosition()) {
    handler->SetPointerPosition(event->mPosition);
    handler->HandleMouseEvent(code);
    handler->RestartPointerRest();
    // The event may have removed the frame or detached it from its window; the tooltip is then
    // left alone.
    if (mFrame && mFrame->FrameWindow()) {
      handler->UpdateTooltip(true);
    }
  }
  // Looked up again, since the event may have closed the document or given the window another one.
  root = DocumentRoot();
  const bool modal = NativeWindow() && NativeWindow()->IsInModalLoop();
  // A maneuver begun by a key press stays open here; the release of the key ends it in OnKeyEvent.
  if (root && (!modal || HasNativeWindow()) && mOrigin != kKeyManeuver && root->IsManeuverOpen()) {
    // With left and right both held, releasing left leaves the bit of the right button in the low
    // eight, so the maneuver stays open until the right one is released too.
    const bool plainRelease = IsMouseReleaseCode(code) && (handler->Modifiers(code) & kViewWindowLowModifierBits) == 0;
    // A wheel step during a drag belongs to the gesture of the held button and must not end it.
    const bool wheelStep = IsMouseWheelCode(code) && !handler->IsTracking();
    if (plainRelease || wheelStep) {
      mOrigin = kNoManeuver;
      root->EndManeuver();
    }
  }
}

// Keeps the handler's buttons and pointer position current without dispatching the event to the
// views. On the last plain release it also ends the capture and any drag, which would otherwise go
// on with no button down.
void TViewWindow::OnMouseEventClosingPopups(TMouseEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!event || !mMouseHandler) {
    return;
  }
  const TPtr<TMouseEventHandler> handler = mMouseHandler;
  const int code = event->mType;
  handler->UpdateButtonState(event->mPosition, code, event->mRepeat != 0);
  handler->SetPointerPosition(event->mPosition);
  const int modifiers = handler->Modifiers(code);
  if (IsMouseReleaseCode(code) && (modifiers & kViewWindowLowModifierBits) == 0) {
    if (MouseCaptureView()) {
      ::ReleaseMouseCapture(event->mPosition.mX, event->mPosition.mY, modifiers);
    }
    CancelDragAndDrop();
  }
}

// ---- files dragged in from the desktop

bool TViewWindow::OnFileDragOver(const TPointT<int>& position, const TStringDeque& paths) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mFrame) {
    return false;
  }
  const std::vector<TString> list(paths.begin(), paths.end());
  // The cast holds because mFileDrag is set in one place, just below, and always to a
  // TFileDragContent.
  const auto* current = static_cast<const TFileDragContent*>(mFileDrag.Get());
  // A different list counts as a new drag, and so does the same list in another order. The old
  // content's target gets its leave before the content is replaced.
  if (!current || current->Paths() != list) {
    OnFileDragLeave();
    mFileDrag = new TFileDragContent(nullptr, {}, list);
  }
  // Content, target and previous target are held because the enter and leave callbacks run view
  // code that may end the drag or remove views.
  const TPtr<TDragContent> content = mFileDrag;
  const TPtr<TView> target = FindDropTarget(mFrame.Get(), position.mX, position.mY, content.Get(), kDragCopy);
  const TPtr<TGuiEventTarget> previous = content->CurrentTarget();
  if (target) {
    // Remembered for OnFileDragLeave, which is given no position and uses this one instead.
    target->SetLastMousePosition(position);
  }
  if (target.Get() != previous.Get()) {
    if (target) {
      target->OnDragEnter(position.mX, position.mY, content.Get());
    }
    if (previous) {
      previous->OnDragLeave(position.mX, position.mY, content.Get());
    }
    content->SetCurrentTarget(target.Get());
  } else if (target) {
    target->OnDragMove(position.mX, position.mY, content.Get());
  }
  return target != nullptr;
}

void TViewWindow::OnFileDragLeave() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The member is cleared before the view is told, so a nested call from OnDragLeave finds no drag
  // and does not send a second leave.
  const TPtr<TDragContent> content = mFileDrag;
  mFileDrag = nullptr;
  if (!content) {
    return;
  }
  if (const TPtr<TGuiEventTarget> previous = content->CurrentTarget()) {
    const TPointT<int>& position = previous->LastMousePosition();
    previous->OnDragLeave(position.mX, position.mY, content.Get());
  }
}

bool TViewWindow::OnFilesDropped(const TPointT<int>& position, const TStringDeque& paths) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TViewWindow> keep = this;
  // Repeats the tracking at the drop point, so the target is current and has had its OnDragEnter
  // even if no drag-over came for that point.
  if (!OnFileDragOver(position, paths)) {
    return false;
  }
  const TPtr<TDragContent> content = mFileDrag;
  // Cleared before the drop, so a later OnFileDragLeave does not send a leave to a view that has
  // taken the files.
  mFileDrag = nullptr;
  const TPtr<TGuiEventTarget> target = content->CurrentTarget();
  // A refusal still needs OnDragLeave, to match the enter the target has received.
  if (!target || !target->AcceptsDrop(position.mX, position.mY, content.Get(), kDragCopy)) {
    if (target) {
      target->OnDragLeave(position.mX, position.mY, content.Get());
    }
    return false;
  }
  // The drop is one gesture of the user's, grouped as one undo step like a mouse gesture.
  TDocumentRoot* root = DocumentRoot();
  // When a maneuver is already open the drop joins it, and neither ends it nor touches mOrigin
  // below.
  const bool opened = root && !root->IsManeuverOpen();
  if (opened) {
    root->BeginManeuver(this);
    mOrigin = kMouseManeuver;
  }
  target->OnDrop(position.mX, position.mY, content.Get(), kDragCopy);
  root = DocumentRoot();
  if (opened && root && root->IsManeuverOpen()) {
    root->EndManeuver();
  }
  if (opened) {
    mOrigin = kNoManeuver;
  }
  return true;
}

// Opens a maneuver on the first key event and ends it on the first release that is no repeat. With
// two keys down, releasing one ends it; the release of the other then opens a maneuver and ends it
// within the same call.
void TViewWindow::OnKeyEvent(TKeyboardEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!event || !mFrame || !mKeyboardHandler) {
    return;
  }
  const TPtr<TViewWindow> keep = this;
  const TPtr<TKeyboardEventHandler> handler = mKeyboardHandler;
  const TKeyboardKey key = event->Key();
  const int released = event->mKeyUp ? 1 : 0;
  const int repeat = event->mRepeat ? 1 : 0;
  TDocumentRoot* root = DocumentRoot();
  if (root && !root->IsManeuverOpen()) {
    root->BeginManeuver(this);
    mOrigin = kKeyManeuver;
  }
  // Recorded before the dispatch, so code run by HandleKey already sees the key's new state.
  handler->RecordKeyState(key, released);
  // During a drag both the press and the release of a plain Escape are kept from the views; the
  // release cancels the drag.
  if (IsDragAndDropRunning() && key.KeyCode() == kViewWindowEscapeKey && key.Modifiers() == 0) {
    if (released) {
      CancelDragAndDrop();
    }
  } else {
    handler->HandleKey(key, released, repeat);
  }
  handler->RecordKeyState(key, released);
  if (IsDragAndDropRunning() && key.IsModifierKey() && mMouseHandler) {
    // Modifiers choose between move, copy, alias and clone, so a move is dispatched at the
    // unchanged pointer position to bring the drag up to date without waiting for the mouse.
    mMouseHandler->HandleMouseEvent(kMouseMove);
  }
  root = DocumentRoot();
  const bool modal = NativeWindow() && NativeWindow()->IsInModalLoop();
  if (root && (!modal || HasNativeWindow()) && released && !repeat && mOrigin != kMouseManeuver &&
      root->IsManeuverOpen()) {
    mOrigin = kNoManeuver;
    root->EndManeuver();
  }
}

void TViewWindow::RunModal() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Saved because events handled during the modal loop can reset mOrigin. If the maneuver was
  // ended meanwhile, a new one is opened with this origin, so the release that follows is matched
  // to the right kind of gesture.
  const TManeuverOrigin origin = mOrigin;
  const TPtr<TViewWindow> keep = this;
  if (TWindowImpl* native = NativeWindow()) {
    native->RunModal();
  }
  if (TDocumentRoot* root = DocumentRoot(); root && !root->IsManeuverOpen()) {
    root->BeginManeuver(this);
    mOrigin = origin;
  }
}

// Reaches view windows through view windows only: below a child of another class nothing is
// invalidated.
void TViewWindow::InvalidateTree() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  InvalidateAll();
  const std::deque<TPtr<TWindow>> children = Children();
  for (const TPtr<TWindow>& child : children) {
    if (TViewWindow* view = ViewWindowOf(child.Get())) {
      view->InvalidateTree();
    }
  }
}

void TViewWindow::NotifySkinChangedTree() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    mFrame->NotifySkinChanged();
  }
  const std::deque<TPtr<TWindow>> children = Children();
  for (const TPtr<TWindow>& child : children) {
    if (TViewWindow* view = ViewWindowOf(child.Get())) {
      view->NotifySkinChangedTree();
    }
  }
}

TWindow* TopmostDialog() {
  // Every instance's windows share the one GUI thread, which makes this walk safe.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (TWindow* window : TWindow::AllWindows()) {
    // The walk crosses plug-in instances, so the window's own global storage is made current
    // before it is queried, and the previous one returns at the end of each turn.
    const TGlobalStorageScope instance(window->GlobalStorageIndex());
    if (window->HasNativeWindow() && window->HasKeyboardFocus()) {
      return window;
    }
  }
  return nullptr;
}

TWindow* DefaultParentWindow() {
  TApplication* application = GetApplication();
  TWindow* main = application ? application->MainWindow() : nullptr;
  if (!main) {
    return nullptr;
  }
  TWindow* dialog = ViewWindowInnermostDialog(main);
  return dialog ? dialog : main;
}

// Starts at the window showing the view's tree and skips transient windows on the way up. A null
// view, or one whose root is no main frame, goes straight to DefaultParentWindow.
TWindow* OwnerWindowOf(TView* view) {
  TView* root = view ? view->RootView() : nullptr;
  if (root && root->IsMainFrame()) {
    for (TWindow* window = static_cast<TMainFrameView*>(root)->FrameWindow(); window; window = window->Parent()) {
      if (!window->IsTransient()) {
        if (window->IsVisible()) {
          return window;
        }
        // The search stops at the first non-transient window even when that one is hidden: its
        // parent is not tried, and DefaultParentWindow decides.
        break;
      }
    }
  }
  return DefaultParentWindow();
}
