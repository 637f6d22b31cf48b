/*
 * Carries a TWindow on a native X window: calls from the owner become requests to the server and
 * the window manager, and the On... methods take the events back, correct the stored state and
 * tell the owner. Sizes are stored in logical units and turned into pixels by the owner's UI
 * scale; positions are screen pixels of the client's corner, without the window manager's frame.
 * mShown, mVisible, mIconic and mForceVisible together decide IsShown(), on which sizing and the
 * modal loop rest. A window joins the window system's map once created and leaves it before its
 * handle is cleared.
 */
#include "app/platform/x11/X11Window.h"

#include "app/application/FrameStep.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/platform/x11/X11DropTarget.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "base/desktop/StatusMessages.h"
#include "base/globals/GlobalStorage.h"
#include "base/system/Clock.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr const char* kX11WindowClass = "Korvane Lumbo";
// A class of its own for pop-up lists and transient windows, so that window manager rules can tell
// them from the framed windows; ClassName() picks between the two.
constexpr const char* kX11WindowListsClass = "Korvane Lumbo_Lists";

// The Motif hints: which functions and decorations the window manager offers.
struct TX11MotifHints {
  // Says which of the other fields count. UpdateStyle sets the bits for functions and decorations,
  // so mInputMode and mStatus go out as zeros that claim nothing. Each field is a long because
  // Xlib takes 32-bit property data as an array of longs, also where a long has 64 bits.
  unsigned long mFlags;
  unsigned long mFunctions;
  unsigned long mDecorations;
  long mInputMode;
  unsigned long mStatus;
};
constexpr unsigned long kX11MotifFunctions = 1, kX11MotifDecorations = 2;
// Bit 1 is missing here and among the decorations: in the Motif hints it means "all" and turns the
// other bits into exceptions, so setting it would reverse the lists UpdateStyle builds.
constexpr unsigned long kX11MotifFuncResize = 2, kX11MotifFuncMove = 4, kX11MotifFuncMinimize = 8,
                        kX11MotifFuncMaximize = 16, kX11MotifFuncClose = 32;
constexpr unsigned long kX11MotifDecorBorder = 2, kX11MotifDecorResize = 4, kX11MotifDecorTitle = 8,
                        kX11MotifDecorMenu = 16, kX11MotifDecorMinimize = 32, kX11MotifDecorMaximize = 64;

// A client message about the window to the window manager, sent as it asks for them: to the
// root window, for the redirect and notify masks; its data the longs given, in order.
void SendWindowManagerMessage(Display* display, Window window, Atom type, std::initializer_list<long> data) {
  // Zeroed, so the longs a caller leaves out arrive as 0. The event has room for five longs in
  // this format; a longer list would write past its end.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  int index = 0;
  for (const long value : data) {
    event.xclient.data.l[index++] = value;
  }
  // The event goes to the root, where the window manager listens, while xclient.window still names
  // the window concerned. Nothing answers here: the effect, if there is one, shows up later as
  // property changes or events.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

TX11Window::TX11Window(TX11WindowSystem& system, TWindow& owner)
    : TWindowImpl(owner), mSystem(system), mDisplay(system.XDisplay()) {
  const TWindow::TKind kind = owner.Kind();
  const bool lists = kind == TWindow::kPopupList || kind == TWindow::kTransientWindow;

  // The owner: the first ancestor that is not a pop-up list, when it is shown.
  for (TWindow* ancestor = owner.Parent(); ancestor; ancestor = ancestor->Parent()) {
    // Pop-up lists are passed over, so a list opened from a list belongs to the window beneath
    // both. The search ends at the first other ancestor even when that one is not shown, and
    // mTransientFor is then left unset.
    if (ancestor->Kind() == TWindow::kPopupList) {
      continue;
    }
    if (ancestor->NativeWindow() && ancestor->NativeWindow()->IsShown()) {
      mTransientFor = static_cast<Window>(ancestor->NativeWindow()->Handle());
    }
    break;
  }

  XSetWindowAttributes attributes{};
  attributes.event_mask = ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask | KeyPressMask |
                          KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          EnterWindowMask | LeaveWindowMask;
  // Lists and transient windows bypass the window manager: it neither frames, places nor focuses
  // them, and they appear exactly where they are put.
  attributes.override_redirect = lists ? True : False;
  // With no background the server does not clear the window before an expose, and the north-west
  // bit gravity keeps the old pixels at the top left during a resize; both spare a flash before
  // the next paint.
  attributes.background_pixmap = None;
  attributes.bit_gravity = NorthWestGravity;
  TX11WindowSystem::TErrorTrap trap(mDisplay);
  // Made as 1 by 1 pixel, since X refuses a width or height of zero; the real size comes with
  // SetSize or SetPositionAndSize.
  mWindow = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWEventMask | CWOverrideRedirect | CWBackPixmap | CWBitGravity, &attributes);
  // XCreateWindow hands out an id even when the server refuses the window, as the error arrives
  // later. So the trap's result has to be looked at, and the window is registered below only after
  // that check; a refused id never gets into the map.
  if (trap.Finish() != 0 || mWindow == 0) {
    const std::string error = trap.ErrorText();
    mWindow = 0;
    throw TReadableException(FormatWithStrings2(TString(u"RegisterWindowClass '%s' failed with error '%s'!"),
                                                TString(ClassName()), TString(error.c_str(), TString::kEncodingUtf8)));
  }
  mSystem.Register(mWindow, this);

  // Class, type, owner, protocols, input hint.
  XClassHint classHint;
  std::string className = ClassName();
  classHint.res_name = className.data();
  classHint.res_class = className.data();
  XSetClassHint(mDisplay, mWindow, &classHint);
  const TX11WindowSystem::TAtoms& atoms = mSystem.Atoms();
  Atom type = atoms.mNetWmWindowTypeNormal;
  switch (kind) {
    case TWindow::kDialog:
    case TWindow::kModalDialog:
    case TWindow::kPlainDialog: type = atoms.mNetWmWindowTypeDialog; break;
    case TWindow::kPopupList: type = atoms.mNetWmWindowTypePopupMenu; break;
    case TWindow::kTransientWindow: type = atoms.mNetWmWindowTypeTooltip; break;
    default: break;
  }
  XChangeProperty(mDisplay, mWindow, atoms.mNetWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  SetStateAtoms();
  if (mTransientFor) {
    XSetTransientForHint(mDisplay, mWindow, mTransientFor);
  }
  // The desktop's file drags reach the main and the editor window.
  if (kind == TWindow::kMainWindow || kind == TWindow::kEmbeddedWindow) {
    AnnounceX11DropTarget(mDisplay, mWindow);
  }
  // With this protocol announced, the window manager's close button sends a message that can be
  // answered or ignored; without it, closing may cut the program's whole connection to the server.
  Atom protocols[] = {atoms.mWmDeleteWindow};
  XSetWMProtocols(mDisplay, mWindow, protocols, 1);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = kind == TWindow::kTransientWindow ? False : True;
  hints.initial_state = NormalState;
  XSetWMHints(mDisplay, mWindow, &hints);

  // Transient windows never take the keys.
  if (kind != TWindow::kTransientWindow) {
    mFocusTarget = mWindow;
    if (TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance()) {
      // The handler knows the window by its owner and focus target together. The same pair has to
      // be given to RemoveWindow, which is why mFocusTarget is cleared after the removal and not
      // before.
      handler->AddWindow({&owner, static_cast<uint32_t>(mFocusTarget), false});
      mRegisteredWithKeyboard = true;
    }
  }
  UpdateImeState();
  if (kind == TWindow::kPopupList) {
    SetOpacity(0.98f);
  } else if (kind == TWindow::kTransientWindow) {
    SetOpacity(0.9f);
  }
  UpdateStyle(true);
  XFlush(mDisplay);
}

TX11Window::~TX11Window() {
  // SwitchCapsLockOff() does nothing without a native window, so it has to run before TearDown()
  // clears mWindow. After an earlier DestroyHandle() both calls find nothing left to do.
  if (IsMainWindow()) {
    SwitchCapsLockOff();
  }
  TearDown();
}

const char* TX11Window::ClassName() const {
  const TWindow* owner = Owner();
  const bool lists = owner && (owner->Kind() == TWindow::kPopupList || owner->Kind() == TWindow::kTransientWindow);
  return lists ? kX11WindowListsClass : kX11WindowClass;
}

// Undoes the constructor's work in reverse dependence: the input context, which refers to the
// window, goes first, then the keyboard entry, then the window itself. Each step clears what it
// released, so a second call, as from the destructor after DestroyHandle(), has no effect.
void TX11Window::TearDown() {
  ReleaseInputContext();
  if (mRegisteredWithKeyboard) {
    if (TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance()) {
      handler->RemoveWindow({Owner(), static_cast<uint32_t>(mFocusTarget), false});
    }
    mRegisteredWithKeyboard = false;
  }
  mFocusTarget = 0;
  if (mWindow) {
    // Out of the map first: the translation finds nothing of this window any more.
    mSystem.Unregister(mWindow);
    WithdrawX11DropProxy(mDisplay, mWindow);
    if (mReparentedInto != 0) {
      // The host may have destroyed its window, and ours with it, before closing the editor.
      TX11WindowSystem::TErrorTrap trap(mDisplay);
      XDestroyWindow(mDisplay, mWindow);
      trap.Finish();
    } else {
      XDestroyWindow(mDisplay, mWindow);
      XFlush(mDisplay);
    }
    mWindow = 0;
  }
}

void TX11Window::DestroyHandle() {
  if (!mWindow) {
    return;
  }
  // Holds a reference until the method returns, so that this object outlives HandleDestroyed()
  // even if the owner lets go of it there. The other methods with such a keep do it for their own
  // callbacks.
  const TPtr<TWindowImpl> keep(this);
  TearDown();
  HandleDestroyed();
}

// The same end as DestroyHandle(), but for a window the server has already destroyed. It sends no
// XDestroyWindow, which would name a dead id and raise an X error; it just drops the id from the
// map and clears the state that hung on it.
void TX11Window::OnDestroyedByOthers() {
  const TPtr<TWindowImpl> keep(this);
  ReleaseInputContext();
  if (mWindow) {
    mSystem.Unregister(mWindow);
    mWindow = 0;
  }
  if (mRegisteredWithKeyboard) {
    if (TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance()) {
      handler->RemoveWindow({Owner(), static_cast<uint32_t>(mFocusTarget), false});
    }
    mRegisteredWithKeyboard = false;
  }
  mFocusTarget = 0;
  HandleDestroyed();
}

void TX11Window::SetStateAtoms() {
  const TX11WindowSystem::TAtoms& atoms = mSystem.Atoms();
  const TWindow* owner = Owner();
  Atom states[4];
  int count = 0;
  if (owner && owner->Kind() == TWindow::kModalDialog) {
    states[count++] = atoms.mNetWmStateModal;
  }
  if (owner && !IsMainWindow() && owner->Kind() != TWindow::kEmbeddedWindow) {
    states[count++] = atoms.mNetWmStateSkipTaskbar;
  }
  // Replaces the whole property, also with an empty list when no state applies. It is meant for
  // the time before mapping, when the window manager reads the initial states from here; the
  // constructor calls it ahead of any state added by SendNetWmState.
  XChangeProperty(mDisplay, mWindow, atoms.mNetWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states), count);
}

void TX11Window::SendNetWmState(bool add, Atom first, Atom second) {
  if (!mMapped) {
    // Before mapping the window manager reads the property itself.
    if (add) {
      Atom atoms[] = {first, second};
      XChangeProperty(mDisplay, mWindow, mSystem.Atoms().mNetWmState, XA_ATOM, 32, PropModeAppend,
                      reinterpret_cast<unsigned char*>(atoms), second ? 2 : 1);
    }
    return;
  }
  // Once the window is mapped the property belongs to the window manager, and changes go as a
  // request: 1 to add or 0 to remove, up to two states at once, and a last 1 that marks an
  // ordinary application as the sender. A second atom of 0 means there is just one state.
  SendWindowManagerMessage(mDisplay, mWindow, mSystem.Atoms().mNetWmState,
                           {add ? 1 : 0, static_cast<long>(first), static_cast<long>(second), 1});
}

// mShown is what the program asked for, mVisible and mIconic what became of it. mForceVisible
// overrides them while a surface is being made, at a moment when the window counts as shown but
// mVisible may not say so yet.
bool TX11Window::IsShown() const { return mWindow && ((mShown && mVisible && !mIconic) || mForceVisible); }

bool TX11Window::HasFocus() const {
  if (!mWindow) {
    return false;
  }
  Window focus = 0;
  int revert = 0;
  // Asks the server rather than trusting mFocused, which follows the events and may lag behind.
  // Show() and Hide() compare the two to report a change of focus early.
  XGetInputFocus(mDisplay, &focus, &revert);
  if (focus == mWindow || (mFocusTarget && focus == mFocusTarget)) {
    return true;
  }
  if (mEmbedded) {
    // An embedded window counts the focus of the window it belongs to.
    TWindow* owner = Owner();
    TWindow* ancestor = owner ? TWindow::NearestNonPopupAncestor(owner) : nullptr;
    return ancestor && ancestor->NativeWindow() && focus == static_cast<Window>(ancestor->NativeWindow()->Handle());
  }
  // A hosted plug-in editor this window owns keeps the window focused.
  return mSystem.IsFocusInOwnedPluginWindow(static_cast<uint32_t>(mWindow), focus);
}

TSurface* TX11Window::BackBufferSurface() const {
  TWindow* owner = Owner();
  return owner ? owner->Surface() : nullptr;
}

TRatio TX11Window::PresentationScaleRatio() const {
  TWindow* owner = Owner();
  return owner ? owner->UIScale() : TRatio{1, 1};
}

TPointT<int> TX11Window::ClientPixelSize() const {
  if (!mWindow) {
    return {};
  }
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(mDisplay, mWindow, &root, &x, &y, &width, &height, &border, &depth)) {
    return {};
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

TPointT<int> TX11Window::ClientScreenOrigin() const {
  if (!mWindow) {
    return mPosition;
  }
  int x = 0, y = 0;
  Window child = 0;
  // The window manager usually puts the window inside a frame, which makes the window's own x and
  // y relative to that frame. Translating the corner (0, 0) to the root gives the true place on
  // the screen.
  XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
  return {x, y};
}

TRectT<int> TX11Window::FrameExtents() const {
  if (!mWindow) {
    return {};
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  TRectT<int> frame;
  // The property holds left, right, top, bottom, whereas the result is used as a rectangle whose
  // mX is the left edge, mY the top, mWidth the right and mHeight the bottom. Extents of 4, 4, 28,
  // 4 thus become {4, 28, 4, 4}. The server's buffer is freed below even when its format or count
  // is not the expected one.
  if (XGetWindowProperty(mDisplay, mWindow, mSystem.Atoms().mNetFrameExtents, 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &remaining, &data) == Success &&
      data && format == 32 && count == 4) {
    const long* extents = reinterpret_cast<const long*>(data);  // left, right, top, bottom
    frame = {static_cast<int>(extents[0]), static_cast<int>(extents[2]), static_cast<int>(extents[1]),
             static_cast<int>(extents[3])};
  }
  if (data) {
    XFree(data);
  }
  return frame;
}

TPointT<int> TX11Window::GetSize() const {
  if (!IsShown()) {
    return mSize;
  }
  const TRatio scale = Owner() ? Owner()->UIScale() : TRatio{8, 8};
  const TPointT<int> pixels = ClientPixelSize();
  // The stored size while the client still has exactly its pixels: no drift at 1.25.
  return pixels == UnscaleByRatio(mSize, scale) ? mSize : ScaleByRatio(pixels, scale);
}

// UnscaleByRatio turns logical units into pixels and ScaleByRatio turns them back; 8 to 8 is one
// to one, for a window without an owner. The logical size is stored as given, so that when the
// server reports just these pixels, OnConfigured leaves mSize alone instead of rounding it anew.
void TX11Window::SetSize(const TPointT<int>& size) {
  const TRatio scale = Owner() ? Owner()->UIScale() : TRatio{8, 8};
  const TPointT<int> pixels = UnscaleByRatio(size, scale);
  mSize = size;
  if (mWindow) {
    // At least one pixel each way, since the server answers a zero size with an error.
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(std::max(1, pixels.mX)),
                  static_cast<unsigned>(std::max(1, pixels.mY)));
    UpdateSizeHints();
    XFlush(mDisplay);
  }
}

void TX11Window::SetPositionAndSize(const TPointT<int>& position, const TPointT<int>& size) {
  const TRatio scale = Owner() ? Owner()->UIScale() : TRatio{8, 8};
  const TPointT<int> pixels = UnscaleByRatio(size, scale);
  const TRectT<int> frame = FrameExtents();
  mPosition = position;
  mSize = size;
  if (mWindow) {
    // Moves and resizes in one request, so the window is not seen at the new place with the old
    // size. The frame is taken off as in SetPosition.
    XMoveResizeWindow(mDisplay, mWindow, position.mX - frame.mX, position.mY - frame.mY,
                      static_cast<unsigned>(std::max(1, pixels.mX)), static_cast<unsigned>(std::max(1, pixels.mY)));
    UpdateSizeHints();
    XFlush(mDisplay);
  }
}

void TX11Window::SetPosition(const TPointT<int>& position) {
  const TRectT<int> frame = FrameExtents();
  mPosition = position;
  if (mWindow) {
    // With north-west gravity the window manager puts the frame's corner where the client's
    // corner is asked to be.
    XMoveWindow(mDisplay, mWindow, position.mX - frame.mX, position.mY - frame.mY);
    XFlush(mDisplay);
  }
}

TPointT<int> TX11Window::GetOuterPosition() const {
  const TRectT<int> frame = FrameExtents();
  const TPointT<int> origin = IsShown() ? ClientScreenOrigin() : mPosition;
  // The opposite of what SetPosition takes: the frame's corner, not the client's. A client at
  // (100, 128) inside a frame of 4 at the left and 28 at the top gives (96, 100).
  return {origin.mX - frame.mX, origin.mY - frame.mY};
}

void TX11Window::CentreOnScreen() {
  TWindow* owner = Owner();
  TRectT<int> area;
  TWindow* parent = owner ? owner->Parent() : nullptr;
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  // The monitor is chosen by the parent's position, else by the remembered full-screen position; a
  // stored (0, 0) counts as none and gives the same work area as asking for the origin.
  if (parent && parent->HasNativeWindow()) {
    area = GetScreenWorkArea(parent->GetScreenPosition());
  } else if (!prefs || prefs->mFullScreenMonitorMatchPos.Value() == TPointT<int>{0, 0}) {
    area = GetScreenWorkArea({0, 0});
  } else {
    area = GetScreenWorkArea(prefs->mFullScreenMonitorMatchPos.Value());
  }
  const TPointT<int> size = owner ? UnscaleByRatio(owner->GetFrameSize(), owner->UIScale()) : TPointT<int>{};
  const int x = std::max(area.mX, area.mX + (area.mWidth - size.mX) / 2);
  // Centres within the upper three quarters, so the window sits a little above the middle. In a
  // 1920 by 1080 area at the origin, a window of 800 by 600 gets x = (1920 - 800) / 2 = 560 and y
  // = (810 - 450) / 2 = 180, where the true middle would be 240. A window larger than the area
  // starts at the area's corner, so its caption stays reachable.
  const int y = std::max(area.mY, area.mY + ((area.mHeight * 3) / 4 - (size.mY * 3) / 4) / 2);
  const TRectT<int> frame = FrameExtents();
  // The outer corner goes there; the client's origin is what that move gives.
  SetPosition({x + frame.mX, y + frame.mY});
}

void TX11Window::SetOpacity(float opacity) {
  if (opacity == mOpacity) {
    return;
  }
  mOpacity = opacity;
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (!mWindow || !prefs || !prefs->mVisualEffects.Value()) {
    return;
  }
  // Worked out in double: a float cannot hold 0xFFFFFFFF and would round it up to one more, which
  // no longer fits the 32 bits of the property at full opacity.
  unsigned long value = static_cast<unsigned long>(static_cast<double>(std::clamp(opacity, 0.0f, 1.0f)) * 0xFFFFFFFFu);
  XChangeProperty(mDisplay, mWindow, mSystem.Atoms().mNetWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&value), 1);
  XFlush(mDisplay);
}

void TX11Window::Show(bool maximized, bool activate) {
  if (!mWindow) {
    return;
  }
  const TPtr<TWindowImpl> keep(this);
  TWindow* owner = Owner();
  const bool wasShown = mShown;
  mShown = true;
  const bool activation = activate && owner && owner->CanActivate();
  if (maximized) {
    // Has to come before the map request: while mMapped is false this adds the states to the
    // property, which the window manager reads on mapping, so the window opens maximized instead
    // of jumping there.
    SendNetWmState(true, mSystem.Atoms().mNetWmStateMaximizedVert, mSystem.Atoms().mNetWmStateMaximizedHorz);
    mMaximized = true;
    XMapRaised(mDisplay, mWindow);
  } else if (wasShown) {
    XMapWindow(mDisplay, mWindow);
    if (activation) {
      XRaiseWindow(mDisplay, mWindow);
    }
  } else {
    // A first showing makes the owner's surface before the window is mapped, so there is something
    // to paint at the first expose. The flag makes IsShown() true meanwhile, and so GetSize()
    // reads the window's real pixels.
    mForceVisible = true;
    if (owner) {
      owner->CreateSurface();
    }
    XMapWindow(mDisplay, mWindow);
    mForceVisible = false;
  }
  mMapped = true;
  XFlush(mDisplay);
  if (!mVisible) {
    ChangeVisible(true);
  }
  if (activation) {
    Activate();
    // If the server granted the focus at once, the change is reported now instead of waiting for
    // the focus event to come through the queue.
    if (!mFocused && HasFocus()) {
      ChangeFocused(true, nullptr);
    }
  }
  UpdateImeState();
}

void TX11Window::Hide() {
  if (!mWindow) {
    return;
  }
  const TPtr<TWindowImpl> keep(this);
  if (mHideOnClose) {
    // The closing is announced while the window is still up, so the listeners find it in its last
    // shown state.
    mClosedNotifier.Notify(TObservable::kDidChange);
    if (TWindow* owner = Owner()) {
      owner->OnClosed();
    }
  }
  XWithdrawWindow(mDisplay, mWindow, DefaultScreen(mDisplay));
  // Waits until the server has carried out the withdrawal, so that HasFocus() below sees where the
  // focus went. The events stay in the queue; the unmap event among them then finds mShown false,
  // and OnMapped has nothing more to change.
  XSync(mDisplay, False);
  mMapped = false;
  if (mFocused && !HasFocus()) {
    ChangeFocused(false, nullptr);
  }
  ChangeVisible(false);
  mShown = false;
}

void TX11Window::ShowMinimized() {
  if (mWindow) {
    XIconifyWindow(mDisplay, mWindow, DefaultScreen(mDisplay));
    XFlush(mDisplay);
  }
}

void TX11Window::ShowMaximized() {
  if (!mWindow) {
    return;
  }
  SendNetWmState(true, mSystem.Atoms().mNetWmStateMaximizedVert, mSystem.Atoms().mNetWmStateMaximizedHorz);
  mMaximized = true;
  mShown = true;
  XMapRaised(mDisplay, mWindow);
  mMapped = true;
  XFlush(mDisplay);
  ChangeVisible(true);
}

bool TX11Window::SetMouseCapture() {
  if (!mWindow) {
    return false;
  }
  if (mSystem.CaptureWindow() == this) {
    return true;
  }
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
  // The grab sends the pointer's events to this window even when the pointer is over others, and
  // asynchronous mode keeps the server from freezing them. It fails when another client holds the
  // pointer or the window is not viewable, so the capture is recorded after success alone.
  if (XGrabPointer(mDisplay, mWindow, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) !=
      GrabSuccess) {
    return false;
  }
  mSystem.SetCaptureWindow(this);
  return true;
}

void TX11Window::ReleaseMouseCapture() {
  // Without a native window there is no capture (its end cleared the system's), and the system
  // it came from may be gone.
  if (!mWindow || mSystem.CaptureWindow() != this) {
    return;
  }
  // The record is cleared together with the grab, and just by the window that holds it; a release
  // from another window must not end this one's capture.
  mSystem.SetCaptureWindow(nullptr);
  XUngrabPointer(mDisplay, CurrentTime);
  XFlush(mDisplay);
}

bool TX11Window::HasMouseCapture() const { return mWindow && mSystem.CaptureWindow() == this; }

void TX11Window::Activate() {
  if (!mWindow) {
    return;
  }
  // Ask the window manager (nothing happens without one), then take the focus ourselves when
  // the server lets us (the window must be viewable).
  SendWindowManagerMessage(mDisplay, mWindow, mSystem.Atoms().mNetActiveWindow, {1, CurrentTime});
  if (mFocusTarget) {
    TX11WindowSystem::TErrorTrap trap(mDisplay);
    XSetInputFocus(mDisplay, mFocusTarget, RevertToParent, CurrentTime);
    trap.Finish();
  }
}

void TX11Window::UpdateStyle(bool keepMinimizeAndMaximize) {
  if (!mWindow) {
    return;
  }
  const TWindow* owner = Owner();
  const bool main = IsMainWindow();
  TX11MotifHints hints{};
  hints.mFlags = kX11MotifFunctions | kX11MotifDecorations;
  hints.mFunctions = kX11MotifFuncMove;
  if (mClosable) hints.mFunctions |= kX11MotifFuncClose;
  if (mResizable) hints.mFunctions |= kX11MotifFuncResize | kX11MotifFuncMaximize;
  if (main) hints.mFunctions |= kX11MotifFuncMinimize;
  // Leans on the order of TKind: the kinds up to kPlainDialog can have a frame, later ones cannot.
  // Without a frame mDecorations stays 0 while its flag is still set, which asks for no
  // decorations at all rather than for the default ones.
  const bool framed = owner && owner->Kind() <= TWindow::kPlainDialog && !mFullScreen;
  if (framed && mSystemCaption) {
    hints.mDecorations = kX11MotifDecorBorder | kX11MotifDecorTitle | kX11MotifDecorMenu;
    if (mResizable) hints.mDecorations |= kX11MotifDecorResize | kX11MotifDecorMaximize;
    if (main) hints.mDecorations |= kX11MotifDecorMinimize;
  }
  // Five longs, the whole struct. A closable, resizable main window with a system caption sends
  // the functions 4 + 32 + 2 + 16 + 8 = 62 and the decorations 2 + 8 + 16 + 4 + 64 + 32 = 126.
  XChangeProperty(mDisplay, mWindow, mSystem.Atoms().mMotifWmHints, mSystem.Atoms().mMotifWmHints, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
  UpdateSizeHints();
  if (mEmbedded && mHostParent != 0 && mReparentedInto != mHostParent) {
    // The host's window may be gone already: the error is caught, and the window stays where it is.
    TX11WindowSystem::TErrorTrap trap(mDisplay);
    XReparentWindow(mDisplay, mWindow, mHostParent, 0, 0);
    if (trap.Finish() == 0) {
      // Recorded after success alone: a failed attempt is made again at the next UpdateStyle, and
      // TearDown() uses the value to decide whether the host may have taken the window down
      // already.
      mReparentedInto = mHostParent;
      OfferX11DropProxy(mDisplay, mHostParent, mWindow);
    }
  }
  XFlush(mDisplay);
}

void TX11Window::UpdateSizeHints() {
  if (!mWindow) {
    return;
  }
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) {
    return;
  }
  hints->flags = PWinGravity;
  hints->win_gravity = NorthWestGravity;
  if (!(mMinimumSize == TPointT<int>{0, 0})) {
    const TRatio scale = Owner() ? Owner()->UIScale() : TRatio{8, 8};
    const TPointT<int> pixels = UnscaleByRatio(mMinimumSize, scale);
    hints->flags |= PMinSize;
    hints->min_width = pixels.mX;
    hints->min_height = pixels.mY;
    // X has no flag for a fixed size; a maximum equal to the minimum tells the window manager that
    // the window cannot be resized.
    if (!mResizable) {
      hints->flags |= PMaxSize;
      hints->max_width = pixels.mX;
      hints->max_height = pixels.mY;
    }
  }
  XSetWMNormalHints(mDisplay, mWindow, hints);
  XFree(hints);
}

void TX11Window::UpdateCaption() {
  const TWindow* owner = Owner();
  if (!mWindow || !owner) {
    return;
  }
  // Subtitle first, then the title, with the dash when both have text: "Take 3" and "Mixer" give
  // "Take 3 - Mixer", while one alone stands by itself.
  TString caption = owner->Subtitle().Value();
  const TString& title = owner->Title().Value();
  if (!caption.IsEmpty() && !title.IsEmpty()) {
    caption += TString(u" - ");
  }
  caption += title;
  const std::string utf8 = caption.ToStdString(TString::kEncodingUtf8);
  // The length is in bytes of UTF-8, not in characters. XStoreName below sets the older name
  // property for window managers that do not read this one.
  XChangeProperty(mDisplay, mWindow, mSystem.Atoms().mNetWmName, mSystem.Atoms().mUtf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.c_str()), static_cast<int>(utf8.size()));
  XStoreName(mDisplay, mWindow, utf8.c_str());
  XFlush(mDisplay);
}

void TX11Window::ReleaseInputContext() {
  if (mInputContext) {
    XDestroyIC(mInputContext);
    mInputContext = nullptr;
  }
  mComposing = false;
}

// Brings the input context and the keyboard handler in line with the owner's wish for raw keys:
// raw keys need no context, text entry needs one. It is cheap to call again, as from every focus
// change, because each half acts on a difference alone; a context that could not be made is tried
// again next time.
void TX11Window::UpdateImeState() {
  TWindow* owner = Owner();
  if (!owner || !mWindow || !mFocusTarget) {
    return;
  }
  const bool raw = owner->UsesRawKeys();
  if (raw && mInputContext) {
    XUnsetICFocus(mInputContext);
    ReleaseInputContext();
  } else if (!raw && !mInputContext) {
    // Without an input-method server the lookup of the plain keyboard serves.
    if (XIM method = mSystem.InputMethod()) {
      // This style leaves the display of unfinished text to the input method, so the window has no
      // drawing callbacks to supply.
      mInputContext = XCreateIC(method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, mWindow,
                                XNFocusWindow, mWindow, nullptr);
      if (mInputContext) {
        XSetICFocus(mInputContext);
      }
    }
  }
  TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance();
  if (!handler) {
    return;
  }
  const TWinKeyboardHandler::TWindowEntry entry{owner, static_cast<uint32_t>(mFocusTarget), false};
  if (handler->UsesWindowMessages(entry) != !raw) {
    handler->SetUsesWindowMessages(entry, !raw);
    if (raw) {
      mComposing = false;
    } else {
      SwitchCapsLockOff();
    }
  }
}

void TX11Window::SwitchCapsLockOff() {
  const TWindow* owner = Owner();
  // Caps Lock belongs to the whole desktop, so it is touched only while this program has the focus
  // and the owner's bindings play notes from the keys.
  if (!mWindow || !owner || !owner->KeyBindings() || !owner->KeyBindings()->UsesNoteKeys() ||
      !mSystem.ProgramHasFocus()) {
    return;
  }
  XkbStateRec state{};
  if (XkbGetState(mDisplay, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask)) {
    // The mask limits the change to the Caps Lock bit; other locks, such as Num Lock, keep their
    // state.
    XkbLockModifiers(mDisplay, XkbUseCoreKbd, LockMask, 0);
    XFlush(mDisplay);
  }
}

void TX11Window::RunModal() {
  const TPtr<TWindow> owner(Owner());
  if (!owner || !mWindow) {
    return;
  }
  // The window the dialog belongs to takes no input meanwhile; the routing of the windows
  // keeps the mouse from the rest of the tree.
  TX11Window* blocked = mTransientFor ? mSystem.Find(mTransientFor) : nullptr;
  const TPtr<TWindowImpl> blockedKeep(blocked);
  struct TModalRestore {
    TX11Window& mWindow;
    TX11Window* mBlocked;
    bool mWasInModalLoop;
    bool mWasDisabled;
    // Runs on every way out: the loop's end, the return inside it, or an exception. It puts back
    // the earlier values instead of plain false, so a dialog opened from another leaves the outer
    // one's loop and its blocked window as they were. Declared after blockedKeep, it is destroyed
    // before it, and mBlocked is still alive here.
    ~TModalRestore() {
      mWindow.mInModalLoop = mWasInModalLoop;
      if (mBlocked) {
        mBlocked->SetInputDisabled(mWasDisabled);
      }
    }
  } restore{*this, blocked, mInModalLoop, blocked && blocked->IsInputDisabled()};
  mInModalLoop = true;
  if (blocked) {
    blocked->SetInputDisabled(true);
  }

  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  const int frameRate = prefs ? prefs->mMaxFrameRate.Value() : 0;
  // Milliseconds per frame step: a rate of 60 gives about 16.7, and no rate or no preferences
  // gives 50, which is 20 steps a second.
  const float period = frameRate > 0 ? 1000.0f / static_cast<float>(frameRate) : 50.0f;
  TStopwatch timer;
  while (IsShown()) {
    while (mSystem.DispatchOneMessage()) {
      // Any message may close the dialog or end its window, so this is looked at after each one,
      // before another is dispatched.
      if (!IsShown()) {
        return;
      }
    }
    const float remaining = period - timer.ElapsedMilliseconds();
    if (remaining > 0.0f) {
      // Rounded up so that the wait does not end just short of the period and spin: with 6.7 ms
      // left it waits 7. Input ends the wait earlier, and the loop then goes back to dispatching.
      mSystem.WaitForInputOrPaint(static_cast<int>(remaining) + 1);
      continue;
    }
    timer.Restart();
    try {
      RunFrameStep(owner->Root());
      if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
        communicator->ProcessCommands();
      }
    } catch (const TOutOfMemoryException& exception) {
      // Lack of memory in one step is reported and the dialog goes on; other exceptions leave the
      // loop, with the state restored on the way.
      ShowStatusMessage(exception.Message(), 2);
    }
  }
}

// ---- kept up to date by the event translation

void TX11Window::OnMapped(bool mapped) {
  mMapped = mapped;
  if (!mapped && mVisible && mShown) {
    ChangeVisible(false);
  } else if (mapped && mShown && !mVisible) {
    ChangeVisible(true);
  }
}

void TX11Window::OnConfigured(int width, int height) {
  if (!mShown) {
    return;
  }
  const bool visible = !(width == 0 && height == 0) && !mIconic;
  if (visible != mVisible) {
    ChangeVisible(visible);
  }
  if (!mVisible) {
    return;
  }
  TWindow* owner = Owner();
  const TRatio scale = owner ? owner->UIScale() : TRatio{8, 8};
  // The stored logical size is replaced when its pixels differ from the reported ones, that is,
  // when somebody else resized the window. An echo of our own SetSize changes nothing.
  if (!(UnscaleByRatio(mSize, scale) == TPointT<int>{width, height})) {
    mSize = ScaleByRatio({width, height}, scale);
  }
  // A configure event also comes for a mere move; with the surface already at this size there is
  // nothing to rebuild.
  if (owner && owner->Surface() && owner->Surface()->Size() == TPointT<int>{width, height}) {
    return;
  }
  if (owner) {
    mForceVisible = true;
    owner->CreateSurface();
    mForceVisible = false;
  }
}

void TX11Window::OnMoved() {
  if (!mShown) {
    return;
  }
  // While the window is not visible the last known position is kept, so an iconified window does
  // not lose its place; the owner and the listeners are told either way.
  if (mVisible) {
    mPosition = ClientScreenOrigin();
  }
  if (TWindow* owner = Owner()) {
    owner->OnMoved();
  }
  mMovedNotifier.Notify(TObservable::kDidChange);
}

void TX11Window::OnFocusIn() {
  if (!mVisible && mShown) {
    ChangeVisible(true);
  }
  ChangeFocused(true, nullptr);
  UpdateImeState();
}

void TX11Window::OnFocusOut(TWindow* newFocusWindow) {
  if (mFocused) {
    ChangeFocused(false, newFocusWindow);
  }
  UpdateImeState();
}

void TX11Window::OnWindowManagerState(bool maximized, bool hidden) {
  mMaximized = maximized;
  // Acts on the change alone, since the state may be reported again for other reasons. Minimizing
  // tells the owner and hides the window but keeps mShown, so the later report with hidden false
  // makes it visible again.
  if (hidden != mIconic) {
    mIconic = hidden;
    if (hidden) {
      if (TWindow* owner = Owner()) {
        owner->OnMinimized();
      }
    }
    const bool visible = mShown && !hidden;
    if (visible != mVisible) {
      ChangeVisible(visible);
    }
  }
}

// The window system's members that make its windows, end them and read their state live beside
// the window, so that the system itself knows its windows only by name.

void TX11WindowSystem::DestroyAllWindows() {
  // One at a time from the map as it is then: a window's end may end others (its pop-ups).
  while (!mWindows.empty()) {
    // The reference keeps the window alive past its own end, so the comparison with the map's
    // first entry below is made with a valid pointer.
    const TPtr<TWindowImpl> window(mWindows.begin()->second);
    const TGlobalStorageScope instance(window->GlobalStorageIndex());
    window->DestroyHandle();
    // A window whose teardown left it registered would be met again: it goes from the map.
    if (!mWindows.empty() && mWindows.begin()->second == window.Get()) {
      mWindows.erase(mWindows.begin());
    }
  }
  // Cleared last, so that it cannot point to a window that has just ended.
  mCaptureWindow = nullptr;
}

TWindowImpl* TX11WindowSystem::CreateWindowImpl(TWindow& owner) { return new TX11Window(*this, owner); }

TWindowImpl* TX11WindowSystem::WindowImplUnderPointer() {
  const Window root = DefaultRootWindow(mDisplay);
  Window rootReturn = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(mDisplay, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask)) {
    return nullptr;
  }
  TX11Window* found = nullptr;
  Window current = root;
  // Walks from the root down through the windows under the pointer and remembers the deepest one
  // of ours. Foreign windows on the way are passed through: root, window manager's frame, our
  // window, a child unknown to the map gives our window. If another program's window lies on top,
  // the walk goes down that one and returns null.
  while (child != None) {
    int childX = 0, childY = 0;
    Window next = None;
    XTranslateCoordinates(mDisplay, root, child, rootX, rootY, &childX, &childY, &next);
    current = child;
    if (TX11Window* window = Find(current)) {
      found = window;
    }
    child = next;
  }
  return found;
}

bool TX11WindowSystem::IsHandleEnabledAndVisible(uint32_t handle) const {
  const TX11Window* window = Find(static_cast<Window>(handle));
  if (!window && handle != 0) {
    // A plug-in editor window of this process that reads its keys for its owner: as usable as
    // the owner.
    const TWindowFacts* facts = FactsOf(static_cast<Window>(handle));
    // Follows one step to the owner, and just for the plug-in window class; any other unknown
    // handle leaves the pointer null and the answer false.
    window =
        facts && facts->mClass == PluginWindowClass() && facts->mOwner != 0 ? Find(facts->mOwner) : nullptr;
  }
  return window && window->IsShown() && !window->IsInputDisabled();
}

bool TX11WindowSystem::BindsInBackground(uint32_t handle) const {
  const TX11Window* window = Find(static_cast<Window>(handle));
  return window && window->IsEmbedded();
}
