/*
 * Keeps the process-wide window lists and implements a window's life, its event routing and its
 * closing. A constructor registers the window and joins it to its parent before it asks for a
 * native window, and a throw there undoes each of these steps. Events enter through HandleEvent,
 * where visibility and the event's target, and for the mouse also modal dialogs and pop-up lists
 * found by walking the tree, decide whether this window takes them. Closing destroys the native
 * window and gives up the serial, while the object lives on until its last reference goes. Code
 * that may drop references therefore works on counted copies or weak pointers.
 */
#include "app/windows/Window.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Cursor.h"
#include "app/windows/InputEvents.h"
#include "app/windows/KeyboardState.h"
#include "app/windows/MainWindowHolder.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <map>

namespace {

// The process-wide registries: every live window in creation order, the windows by serial,
// and the two remembered windows.
struct TWindowRegistries {
  // Plain pointers that hold no reference: a window takes itself out in its destructor, or in
  // Construct when making the native window throws.
  std::vector<TWindow*> mWindows;
  // Loses a window earlier than mWindows does, as soon as DestroyNativeWindow gives the serial
  // back.
  std::map<int32_t, TWindow*> mBySerial;
  // Only ever counts up, so a remembered serial finds no later window: the first window gets 0,
  // the next 1, even if the first has gone.
  int32_t mNextSerial = 0;
  TWeakPtr<TWindow> mMouseWindow;
  TWeakPtr<TWindow> mWindowToRefocus;
};

TWindowRegistries& WindowRegistries() {
  static TWindowRegistries* registries = new TWindowRegistries();  // outlives every window
  return *registries;
}

void WindowListErase(TWindow* window) {
  std::vector<TWindow*>& windows = WindowRegistries().mWindows;
  const auto it = std::find(windows.begin(), windows.end(), window);
  if (it != windows.end()) {
    windows.erase(it);
  }
}

bool WindowAnyMouseButtonHeld() {
  return TCursor::IsPrimaryButtonDown() || TCursor::IsSecondaryButtonDown() || TCursor::IsMiddleButtonDown();
}

}  // namespace

TWindow::TWindow(TWindow* parent, TKind kind) : mParent(parent), mKind(kind) { Construct(nullptr, true); }

TWindow::TWindow(TWindow* parent, TKind kind, TNativeWindowCreator creator) : mParent(parent), mKind(kind) {
  Construct(creator, false);
}

// Runs inside the base constructor, so virtual calls on this window still reach TWindow's own
// versions here. The window has its serial, list entry and parent before the native window is
// made, because the creator is handed the window itself.
void TWindow::Construct(TNativeWindowCreator creator, bool useInstalledSystem) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TGraphPort* port = TGraphPort::Instance()) {
    mUIScale = port->GetUIScaleFactor();
  } else {
    mUIScale = TGraphPort::ScaleRatioForFactor(TGraphPort::kScale100);
  }
  TWindowRegistries& registries = WindowRegistries();
  mSerial = registries.mNextSerial++;
  registries.mBySerial[mSerial] = this;
  mCanBeActivated = mKind != kTransientWindow;
  mKeyBindings = new TKeyboardBindings();
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    // All three preferences lead to one handler. Without a preferences instance at this moment the
    // window is never subscribed.
    prefs->mUIScaleFactor.AddNotifier(this, &TWindow::OnGraphPortPrefsChanged);
    prefs->mSystemDpiChanged.AddNotifier(this, &TWindow::OnGraphPortPrefsChanged);
    prefs->mEnableHiDPIDisplay.AddNotifier(this, &TWindow::OnGraphPortPrefsChanged);
  }
  registries.mWindows.push_back(this);

  TWindow* parent = mParent.Get();
  if (parent) {
    // From here the parent holds a counted reference. OnChildAdded then gets a child whose
    // subclass part is not built yet.
    parent->mChildren.emplace_back(this);
    parent->OnChildAdded(this);
  }
  if (mKind == kModalDialog) {
    TCursor::SetCursor(0, TCursor::kSetUnlessPinned);
  }

  try {
    TNativeWindowSystem* system = useInstalledSystem ? InstalledNativeWindowSystem() : nullptr;
    // With no installed system and no creator the result is null, and the window lives on without
    // a native window.
    TWindowImpl* impl = system ? system->CreateWindowImpl(*this) : (creator ? creator(*this) : nullptr);
    mImpl = impl;
  } catch (...) {
    // The parent's reference is the only one: leaving the children must not delete the
    // window, whose memory the failing new-expression frees. The extra reference is never
    // given back.
    AddReference();
    // The count goes from 1 (the parent's) to 2 with the extra reference and to 3 inside
    // RemoveChild, then falls back to 1, so it never reaches zero during the unwinding.
    if (parent) {
      parent->RemoveChild(this);
      mParent = nullptr;
    }
    ReleaseSerial();
    WindowListErase(this);
    throw;
  }
}

TWindow::~TWindow() {
  // A parent that still lists the window holds it only because its construction failed after
  // this base was made (a subclass constructor threw): it goes from the list without that
  // reference, which the failing new-expression took with it, so that no walk of the tree
  // (FindModalDialog, ClosePopups) meets a half-built window.
  if (TWindow* parent = mParent.Get()) {
    std::deque<TPtr<TWindow>>& siblings = parent->mChildren;
    const auto listed = std::find_if(siblings.begin(), siblings.end(),
                                     [this](const TPtr<TWindow>& child) { return child.Get() == this; });
    if (listed != siblings.end()) {
      // Balances the release that the erase makes. Without it the count could reach zero and
      // delete an object that is already being destroyed.
      AddReference();
      siblings.erase(listed);
    }
  }
  // Out of the list before they go: a child's end looks into its parent's list (above).
  std::deque<TPtr<TWindow>> children;
  children.swap(mChildren);
  children.clear();
  mImpl = nullptr;  // tears the native window down
  ReleaseSerial();
  WindowListErase(this);
  mKeyBindings = nullptr;
  mSurface = nullptr;
}

// May run twice, first from DestroyNativeWindow and again from the destructor; the -1 mark makes
// the second call do nothing.
void TWindow::ReleaseSerial() {
  if (mSerial != -1) {
    WindowRegistries().mBySerial.erase(mSerial);
    mSerial = -1;
  }
}

TWindow* TWindow::WindowWithSerial(int32_t serial) {
  const std::map<int32_t, TWindow*>& bySerial = WindowRegistries().mBySerial;
  const auto it = bySerial.find(serial);
  return it == bySerial.end() ? nullptr : it->second;
}

const std::vector<TWindow*>& TWindow::AllWindows() { return WindowRegistries().mWindows; }

TWindow* TWindow::MouseWindow() { return WindowRegistries().mMouseWindow.Get(); }
TWindow* TWindow::WindowToRefocus() { return WindowRegistries().mWindowToRefocus.Get(); }
void TWindow::SetWindowToRefocus(TWindow* window) { WindowRegistries().mWindowToRefocus = window; }

void TWindow::RemoveChild(TWindow* child) {
  // The list may hold the last reference, so this one keeps the child alive for OnChildRemoved. A
  // window that is not in the list changes nothing and causes no call.
  const TPtr<TWindow> keep(child);
  for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
    if (it->Get() == child) {
      mChildren.erase(it);
      OnChildRemoved(child);
      return;
    }
  }
}

// ---- native window

bool TWindow::HasNativeWindow() const { return mImpl && mImpl->HasHandle(); }
bool TWindow::IsVisible() const { return mImpl && mImpl->IsShown(); }
bool TWindow::HasKeyboardFocus() const { return mImpl && mImpl->HasFocus(); }
bool TWindow::CaptureMouse() { return mImpl && mImpl->SetMouseCapture(); }
void TWindow::ReleaseMouseCapture() {
  if (mImpl) {
    mImpl->ReleaseMouseCapture();
  }
}
bool TWindow::HasMouseCapture() const { return mImpl && mImpl->HasMouseCapture(); }
bool TWindow::HidesOnClose() const { return mImpl && mImpl->HidesOnClose(); }

void TWindow::Hide() {
  if (mImpl) {
    mImpl->Hide();
  }
}

void TWindow::DestroyNativeWindow() {
  // Destroying the handle can end this window. The weak pointer is asked before any member is
  // touched again, and the local counted pointer keeps the native window object alive through its
  // own call.
  const TWeakPtr<TWindow> self(this);
  if (mImpl && mImpl->HasHandle()) {
    const TPtr<TWindowImpl> impl(mImpl);
    impl->DestroyHandle();
  }
  // Also reached when there was no handle, so the serial goes even for a window that never had a
  // native one.
  if (self && mSerial != -1) {
    ReleaseSerial();
  }
}

// Relies on the order of the enum: values 0 to 3 pass, while embedded windows (4), pop-up lists
// (5) and transient windows (6) do not.
bool TWindow::FollowsUIScale() const { return mKind >= kMainWindow && mKind <= kPlainDialog; }

// ---- event routing

int32_t TWindow::EventMask() const {
  return TApplicationEvent::kKeyboardEvents | TApplicationEvent::kMouseEvents | TApplicationEvent::kApplicationEvents;
}

// Answers 0 for an event this window took and 1 for one it leaves to others. Application events
// answer 1 even after their handler ran.
int32_t TWindow::HandleEvent(TApplicationEvent* event) {
  switch (event->Category()) {
    case TApplicationEvent::kKeyboardEvents:
      return RouteKeyboardEvent(static_cast<TKeyboardEvent&>(*event)) ? 0 : 1;
    case TApplicationEvent::kMouseEvents:
      return RouteMouseEvent(static_cast<TMouseEvent&>(*event)) ? 0 : 1;
    case TApplicationEvent::kApplicationEvents:
      if (dynamic_cast<TClipboardContentChangedEvent*>(event)) {
        OnClipboardChanged();
      } else if (dynamic_cast<THardwareDevicesConnectedOrRemovedEvent*>(event)) {
        OnHardwareDevicesChanged();
      } else if (dynamic_cast<TAppActivatedEvent*>(event)) {
        OnAppActivated();
      } else if (dynamic_cast<TAppDeactivatedEvent*>(event)) {
        OnAppDeactivated();
      }
      return 1;
    default:
      return 1;
  }
}

bool TWindow::RouteKeyboardEvent(TKeyboardEvent& event) {
  TWindow* target = event.mWindow.Get();
  if (!IsVisible() || !target) {
    return false;
  }
  if (target == this && mForwardsKeysToParent) {
    return false;
  }
  // Forwarding goes one step only. If a list forwards to a dialog that itself forwards to the main
  // window, a key for the list is taken by the dialog. A forwarding window without a parent has
  // its keys taken by nobody.
  const bool mine = target->mForwardsKeysToParent ? target->Parent() == this : target == this;
  if (!mine) {
    return false;
  }
  OnKeyEvent(&event);
  return true;
}

bool TWindow::RouteMouseEvent(TMouseEvent& event) {
  if (!IsVisible()) {
    return false;
  }
  // Closing lists and the handlers below can release the window, so it is held until routing is
  // done.
  const TPtr<TWindow> keep(this);
  const bool buttonUp = event.mType == kMouseLeftUp || event.mType == kMouseRightUp ||
                        event.mType == kMouseMiddleUp;
  if (mReceivesMouse && event.mWindow.Get() == this && buttonUp && !event.mRepeat) {
    // A release on a list closes only the lists found below it and leaves the list itself open; a
    // release on another window searches the whole tree. When nothing closes, the release goes on
    // as an ordinary event.
    const bool closed = ClosePopups(mKind == kPopupList ? this : Root());
    if (closed) {
      OnMouseEventClosingPopups(&event);
      return true;
    }
  }
  if (!AcceptsMouseEvent(event)) {
    return false;
  }
  TWindowRegistries& registries = WindowRegistries();
  // While a button is held the mouse window stays as it was, so a drag across windows sends no
  // leaving move.
  if (event.mType == kMouseMove && !WindowAnyMouseButtonHeld() && registries.mMouseWindow.Get() != this) {
    const TPtr<TWindow> left(registries.mMouseWindow.Get());
    if (left && left->IsVisible()) {
      if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
        queue->SendEvent(new TMouseEvent(kMouseMove, {-1, -1}, false, left.Get()));
      }
    }
    // Set after the leaving move is sent. If that move is routed during SendEvent, the registry
    // still names the window being left, which then does not count it as an entry and send a
    // leaving move back.
    registries.mMouseWindow = this;
  }
  OnMouseEvent(&event);
  return true;
}

TWindow* TWindow::Root() {
  TWindow* window = this;
  while (TWindow* parent = window->Parent()) {
    window = parent;
  }
  return window;
}

bool TWindow::AcceptsMouseEvent(const TMouseEvent& event) {
  if (event.mWindow.Get() != this) {
    return false;
  }
  // A window with a list below it still gets moves, even where the rules below would refuse it
  // clicks.
  if (event.mType == kMouseMove && FindPopup(this)) {
    return true;
  }
  if (mKind == kPopupList) {
    TWindow* ancestor = this;
    // Climbs out of nested lists but stops short of the root. A list on a dialog under the main
    // window yields the dialog, which may be the modal one; a list directly on the main window
    // yields itself, so any modal dialog shuts it out.
    while (ancestor->mKind == kPopupList && ancestor->Parent() && ancestor->Parent()->Parent()) {
      ancestor = ancestor->Parent();
    }
    TWindow* modal = FindModalDialog(Root());
    return !modal || ancestor == modal;
  }
  TWindow* root = Root();
  TWindow* modal = FindModalDialog(root);
  TWindow* popup = FindPopup(root);
  if (!modal && !popup) {
    return true;
  }
  // A modal dialog outranks lists: when both are in the tree, only the dialog is compared.
  return modal ? modal == this : popup == this;
}

// ---- tree queries

namespace {

// The deepest window of the kind on the first path of the subtree that leads to one.
TWindow* WindowFindInnermost(TWindow* window, TWindow::TKind kind) {
  TWindow* found = nullptr;
  // The starting window is never tested itself. With main window > plain dialog > modal A > modal
  // B, the walk steps to the plain dialog without recording it, records A, then B, and returns B.
  // Among siblings the first that matches or leads to a match is followed, and later ones are not
  // looked at.
  for (TWindow* current = window; current;) {
    TWindow* next = nullptr;
    for (const TPtr<TWindow>& child : current->Children()) {
      if (child->Kind() == kind || WindowFindInnermost(child.Get(), kind)) {
        next = child.Get();
        break;
      }
    }
    if (next && next->Kind() == kind) {
      found = next;
    }
    current = next;
  }
  return found;
}

}  // namespace

TWindow* TWindow::FindModalDialog(TWindow* window) { return WindowFindInnermost(window, kModalDialog); }
TWindow* TWindow::FindPopup(TWindow* window) { return WindowFindInnermost(window, kPopupList); }

TWindow* TWindow::NearestNonPopupAncestor(TWindow* window) {
  // A list or transient window without a parent is returned as it is. The argument must not be
  // null.
  while ((window->mKind == kPopupList || window->mKind == kTransientWindow) && window->Parent()) {
    window = window->Parent();
  }
  return window;
}

bool TWindow::CanActivate() const {
  if (!HasNativeWindow()) {
    return false;
  }
  TWindow* self = const_cast<TWindow*>(this);
  TWindow* active = self;
  while (active->mKind == kPopupList && active->Parent() && active->Parent()->Parent()) {
    active = active->Parent();
  }
  TWindow* root = self->Root();
  TWindow* modal = FindModalDialog(root);
  // With a modal dialog both tests below look at that dialog, so while it is visible only the
  // dialog itself passes. A list on it passes the first test through its ancestor but fails the
  // second.
  TWindow* popup = modal ? modal : FindPopup(root);
  const bool modalAllows = !modal || !modal->IsVisible() || active == modal;
  const bool popupAllows = !popup || popup == this || !popup->IsVisible();
  return modalAllows && popupAllows && mCanBeActivated;
}

float TWindow::DimFactor() {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (!prefs || !prefs->mVisualEffects.Value()) {
    return 1.0f;
  }
  TWindow* window = this;
  while ((window->mKind == kPopupList || window->mKind == kTransientWindow) && window->Parent()) {
    window = window->Parent();
  }
  TWindow* modal = FindModalDialog(window->Root());
  // A list on the modal dialog has climbed to the dialog and stays at 1; the main window behind it
  // gets 0.6.
  return modal && modal != window ? 0.6f : 1.0f;
}

TWindow* TWindow::WindowUnderMouse() {
  TNativeWindowSystem* system = InstalledNativeWindowSystem();
  TWindowImpl* impl = system ? system->WindowImplUnderPointer() : nullptr;
  if (!impl || !impl->HasHandle()) {
    return nullptr;
  }
  return impl->Owner();
}

// ---- closing

bool TWindow::RequestClose() {
  if (!HasNativeWindow()) {
    return false;
  }
  // Answers false although the request was served, because the native window still exists.
  if (HidesOnClose()) {
    Hide();
    return false;
  }
  TMainWindowHolder* holder = TMainWindowHolder::Current();
  // The held main window goes through the holder's quit request; AcceptsCloseRequest and CanClose
  // are not asked here.
  if (holder && holder->HeldMainWindow() == this) {
    return holder->RequestQuitFromMainWindow();
  }
  if (!IsOpen() || !AcceptsCloseRequest() || !CanClose(false)) {
    return false;
  }
  DestroyNativeWindow();
  return true;
}

bool TWindow::ClosePopups(TWindow* window) {
  bool closed = false;
  // Counted copies, since destroying a list can change the children and drop the last reference to
  // one.
  const std::vector<TPtr<TWindow>> children(window->mChildren.begin(), window->mChildren.end());
  for (const TPtr<TWindow>& child : children) {
    if (!child->HasNativeWindow()) {
      continue;
    }
    if (child->mKind != kPopupList) {
      // The recursive call stands first so that an earlier success cannot short-circuit it and
      // leave later branches unsearched.
      closed = ClosePopups(child.Get()) || closed;
    } else if (child->IsOpen()) {
      child->DestroyNativeWindow();
      closed = true;
    }
  }
  return closed;
}

bool TWindow::CloseChildDialogs() {
  // A copy: closing takes children out of the list.
  const std::vector<TPtr<TWindow>> children(mChildren.begin(), mChildren.end());
  // Stops at the first refusal; children already closed or hidden before it stay so. Children that
  // hide are not asked CanClose.
  for (const TPtr<TWindow>& child : children) {
    if (!child->HasNativeWindow()) {
      continue;
    }
    if (child->HidesOnClose()) {
      child->Hide();
    } else if (!child->IsOpen() || !child->CanClose(true)) {
      return false;
    } else {
      child->DestroyNativeWindow();
    }
  }
  return true;
}

void TWindow::CloseAllChildWindows() {
  const std::vector<TPtr<TWindow>> children(mChildren.begin(), mChildren.end());
  for (const TPtr<TWindow>& child : children) {
    // Asks for no consent and also destroys children that would otherwise hide. The test is made
    // at each turn because closing one child may have closed another.
    if (child->IsOpen()) {
      const TWeakPtr<TWindow> watched(child.Get());
      child->DestroyNativeWindow();
    }
  }
}

void TWindow::CloseChildWindowsOfKind(TKind kind) {
  const std::vector<TPtr<TWindow>> children(mChildren.begin(), mChildren.end());
  for (const TPtr<TWindow>& child : children) {
    // Looks at direct children only; windows of the kind deeper in the tree are not searched for.
    if (child->mKind == kind && child->IsOpen()) {
      const TWeakPtr<TWindow> watched(child.Get());
      child->DestroyNativeWindow();
    }
  }
}

// ---- titles and keys

void TWindow::SetTitle(const TString& title) {
  if (mTitle.Value() == title) {
    return;
  }
  // Stored before the caption is updated, as UpdateCaption is given no text.
  mTitle.SetValue(title);
  if (mImpl) {
    mImpl->UpdateCaption();
  }
}

void TWindow::SetSubtitle(const TString& subtitle) {
  if (mSubtitle.Value() == subtitle) {
    return;
  }
  mSubtitle.SetValue(subtitle);
  if (mImpl) {
    mImpl->UpdateCaption();
  }
}

void TWindow::ResetKeyBindings() {
  TPtr<TKeyboardBindings> fresh(new TKeyboardBindings());
  // Reads the flag from the old set, so it must come before the replacement; without an old set
  // the flag is false.
  fresh->SetUsesNoteKeys(mKeyBindings && mKeyBindings->UsesNoteKeys());
  mKeyBindings = fresh;
}

// 91: the Escape key's code.
bool TWindow::IsEscapeKeyDown() { return IsKeyDown(91); }

// The input events hold their window weakly, which takes the window's type: they are made here.

TKeyboardEvent::TKeyboardEvent(const TKeyboardKey& key, int32_t keyUp, bool repeat, TWindow* window)
    : TApplicationEvent(kKeyboardEvents), mKey(key), mKeyUp(keyUp), mRepeat(repeat ? 1 : 0), mWindow(window) {}

TKeyboardEvent::~TKeyboardEvent() = default;

TMouseEvent::TMouseEvent(int32_t type, const TPointT<int>& position, bool repeat, TWindow* window)
    : TApplicationEvent(kMouseEvents), mType(type), mPosition(position), mRepeat(repeat ? 1 : 0), mWindow(window) {}

TMouseEvent::~TMouseEvent() = default;
