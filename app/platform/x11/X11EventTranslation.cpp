// The X event translation: each event of one of the program's windows becomes the program's
// model under the window's instance; events of other windows are ignored.

#include "app/application/Application.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/platform/x11/EvdevScanCodes.h"
#include "app/platform/x11/X11Clipboard.h"
#include "app/platform/x11/X11DropTarget.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/InputEvents.h"
#include "app/windows/KeyMessages.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Turns X events into the program's own queue events, key messages and window calls.
// DispatchOneMessage takes one event, either from those put aside earlier or from the display
// connection, and passes it to Translate, which deals with connection-wide events first, then
// finds the window, enters its instance and calls the handler for the event type. The handlers
// share state between events: the last button press for double clicks, the flag that says whether
// the application is active, and the watched plug-in editors with their earlier event masks. Mouse
// events and notifications go to the event queue, while keys go out through DispatchKeyMessage.
void X11SendToQueue(TApplicationEvent* event) {
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->SendEvent(event);
  } else {
    event->AddReference();
    event->Release();
  }
}

// Only these three bits count. The state also carries the lock keys and the held mouse buttons,
// which are dropped: ShiftMask together with LockMask gives just the shift modifier.
int32_t X11Modifiers(unsigned state) {
  int32_t modifiers = 0;
  if (state & ShiftMask) modifiers |= TKeyboardKey::kShiftModifier;
  if (state & ControlMask) modifiers |= TKeyboardKey::kControlModifier;
  if (state & Mod1Mask) modifiers |= TKeyboardKey::kAltModifier;
  return modifiers;
}

// The depth of the quit requests from close commands of the main window.
int gX11QuitRequestDepth = 0;

// The instances that have a window, each once, in the order of their first windows.
template <class TWindows>
std::vector<int32_t> InstancesWithWindows(const TWindows& windows) {
  std::vector<int32_t> instances;
  for (const auto& [handle, window] : windows) {
    const int32_t index = window->GlobalStorageIndex();
    // The linear search keeps the order of first appearance: windows of instances 2, 1, 2 give the
    // list 2, 1.
    if (std::find(instances.begin(), instances.end(), index) == instances.end()) {
      instances.push_back(index);
    }
  }
  return instances;
}

}  // namespace

void TX11WindowSystem::Translate(XEvent& event) {
  // The clipboard's hidden window and its transfers come first.
  if (DispatchClipboardEvent(event)) {
    return;
  }
  // The key is the destroyed window, which differs from the event's window when the notice comes
  // through a parent. The entry must go because the server can hand out the same id again for a
  // later window.
  if (event.type == DestroyNotify) {
    mWindowFacts.erase(event.xdestroywindow.window);
  }
  // The latest server time is kept from the event types read here; the others leave it unchanged.
  switch (event.type) {
    case KeyPress:
    case KeyRelease: mServerTime = static_cast<uint32_t>(event.xkey.time); break;
    case ButtonPress:
    case ButtonRelease: mServerTime = static_cast<uint32_t>(event.xbutton.time); break;
    case MotionNotify: mServerTime = static_cast<uint32_t>(event.xmotion.time); break;
    case EnterNotify:
    case LeaveNotify: mServerTime = static_cast<uint32_t>(event.xcrossing.time); break;
    case PropertyNotify: mServerTime = static_cast<uint32_t>(event.xproperty.time); break;
    default: break;
  }

  if (!mEventObservers.empty()) {
    // A copy: an observer may remove itself (or another) from within its call.
    const std::vector<TEventObserver*> observers = mEventObservers;
    for (TEventObserver* observer : observers) {
      // The copy may still name an observer that an earlier call has removed and that may no
      // longer exist, so each one is looked up in the live list before it is called.
      if (std::find(mEventObservers.begin(), mEventObservers.end(), observer) != mEventObservers.end()) {
        observer->ObserveEvent(event);
      }
    }
  }

  // The application-wide events.
  if (mXkbEventBase >= 0 && event.type == mXkbEventBase) {
    const XkbEvent& xkb = reinterpret_cast<const XkbEvent&>(event);
    // All XKB events share one event type and differ in xkb_type. A state change counts only when
    // the layout group changed, so pressing Shift or Caps Lock announces nothing.
    if ((xkb.any.xkb_type == XkbStateNotify && (xkb.state.changed & XkbGroupStateMask)) ||
        xkb.any.xkb_type == XkbNewKeyboardNotify || xkb.any.xkb_type == XkbMapNotify) {
      SendKeyboardLanguageChanged();
    }
    return;
  }
  if (event.type == MappingNotify) {
    // Xlib caches the key mapping; without this call later keysym lookups would still use the old
    // one. A change of the modifier mapping is refreshed too but is not announced as a language
    // change.
    XRefreshKeyboardMapping(&event.xmapping);
    if (event.xmapping.request == MappingKeyboard) {
      SendKeyboardLanguageChanged();
    }
    return;
  }
  if (mRandrEventBase >= 0 && event.type == mRandrEventBase + RRScreenChangeNotify) {
    // Xlib keeps its own copy of the screen size and updates it only through this call, so it
    // comes before anything that reacts to the change.
    XRRUpdateConfiguration(&event);
    SendScreenChanged();
    return;
  }

  TX11Window* found = Find(event.xany.window);
  if (!found && event.type == ClientMessage) {
    // A drag onto the host's window that an embedded editor is the drop proxy of.
    found = Find(X11DropProxyTarget(event.xany.window));
  }
  if (!found) {
    TranslateWatchedEditor(event);
    return;
  }
  // A handler can close the window. This reference keeps the object alive until the switch is
  // done.
  const TPtr<TWindowImpl> keep(found);
  TX11Window& window = *found;
  // The handlers reach the queue, the keyboard handler and the preferences through static Instance
  // calls that name no window, so the window's instance must be current before the first of them
  // runs.
  const TGlobalStorageScope instance(window.GlobalStorageIndex());
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease: TranslateButton(window, event.xbutton); break;
    case MotionNotify: TranslateMotion(window, event.xmotion.x, event.xmotion.y); break;
    case EnterNotify:
    // Crossing events count as mouse moves. On a leave the position can lie outside the window,
    // which tells the owner that the pointer has gone.
    case LeaveNotify: TranslateMotion(window, event.xcrossing.x, event.xcrossing.y); break;
    case KeyPress: TranslateKey(window, event.xkey, false); break;
    case KeyRelease: {
      // A held key repeats as a release and a press of the same server time.
      if (XEventsQueued(mDisplay, QueuedAfterReading) > 0) {
        XEvent next;
        XPeekEvent(mDisplay, &next);
        if (next.type == KeyPress && next.xkey.window == event.xkey.window && next.xkey.keycode == event.xkey.keycode &&
            next.xkey.time == event.xkey.time) {
          // The press is taken off the queue so that it is not translated a second time. A release
          // and a press of one key, both at time 5000, thus become a single key-down marked as a
          // repeat, and the key-up is sent only for the final release.
          XNextEvent(mDisplay, &next);
          TranslateKey(window, next.xkey, true);
          break;
        }
      }
      TranslateKey(window, event.xkey, false);
      break;
    }
    case Expose: TranslateExpose(window, event.xexpose); break;
    case ConfigureNotify: TranslateConfigure(window, event.xconfigure); break;
    case MapNotify: window.OnMapped(true); break;
    case UnmapNotify: window.OnMapped(false); break;
    case FocusIn:
    case FocusOut: TranslateFocus(window, event.xfocus); break;
    case DestroyNotify:
      // The notice can also concern a child of this window, which must not count as the loss of
      // the window itself.
      if (event.xdestroywindow.window == window.XWindow()) {
        window.OnDestroyedByOthers();
      }
      break;
    case ClientMessage:
      // Drag and drop gets the first look at a client message. What it does not take is checked
      // for the window manager's close request, and other protocols are ignored.
      if (TranslateX11DropMessage(mDisplay, event.xclient, window.XWindow(), window.Owner())) {
        break;
      }
      if (event.xclient.message_type == mAtoms.mWmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == mAtoms.mWmDeleteWindow) {
        TranslateClose(window);
      }
      break;
    case PropertyNotify: TranslateProperty(window, event.xproperty); break;
    default: break;
  }
}

void TX11WindowSystem::TranslateButton(TX11Window& window, XButtonEvent& event) {
  // This stands before the test for disabled input, so a capture also ends when the window was
  // disabled while the button was held.
  if (event.type == ButtonRelease && event.button >= Button1 && event.button <= Button3) {
    // A button release ends the explicit capture.
    window.ReleaseMouseCapture();
  }
  TWindow* owner = window.Owner();
  if (!owner || window.IsInputDisabled()) {
    return;
  }
  const TPointT<int> position = ScaleByRatio({event.x, event.y}, owner->UIScale());
  // X reports a wheel notch as a press and a release of button 4 (up), 5 (down), 6 (left) or 7
  // (right). Only the press counts, otherwise every notch would be taken twice.
  if (event.button >= 4 && event.button <= 7) {
    if (event.type != ButtonPress) {
      return;
    }
    const bool horizontal = event.button >= 6;
    const int32_t delta = (event.button == 4 || event.button == 7) ? 120 : -120;
    const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
    const bool acceleration = prefs && prefs->mApplyMouseWheelAcceleration.Value();
    const TMouseWheelAccumulator::TSteps steps = mWheel.Add(delta, horizontal, acceleration);
    // One notch can yield no step, one or several, and each step is sent as an event of its own at
    // the same position.
    for (int32_t step = 0; step < steps.mCount; ++step) {
      X11SendToQueue(new TMouseEvent(steps.mType, position, false, owner));
    }
    return;
  }
  // Buttons 1, 2, 3 are left, middle, right.
  int32_t index = -1;
  // The index is added to the left button's event types below, so it must follow the order of
  // those constants: left, right, middle. The right button, Button3, gets 1 and is sent as
  // kMouseLeftDown + 1. Further buttons are dropped.
  switch (event.button) {
    case Button1: index = 0; break;
    case Button3: index = 1; break;
    case Button2: index = 2; break;
    default: return;
  }
  if (event.type == ButtonRelease) {
    X11SendToQueue(new TMouseEvent(kMouseLeftUp + index, position, false, owner));
    return;
  }
  // X reports no double clicks: a second press of the same button, soon enough and near enough.
  const uint32_t time = static_cast<uint32_t>(event.time);
  // The unsigned difference stays right when the server time wraps: a press at 5 after one at
  // 4294967291 is 10 milliseconds later. A press that was itself a double click cannot start
  // another, so four quick clicks arrive as down, double click, down, double click.
  const bool doubleClick = !mLastPress.mWasDoubleClick && mLastPress.mButton == event.button &&
                           mLastPress.mWindow == event.window && time - mLastPress.mTime <= kDoubleClickMilliseconds &&
                           std::abs(event.x - mLastPress.mX) <= kDoubleClickDistance &&
                           std::abs(event.y - mLastPress.mY) <= kDoubleClickDistance;
  mLastPress = {event.button, event.window, time, event.x, event.y, doubleClick};
  const int32_t type = (doubleClick ? kMouseLeftDoubleClick : kMouseLeftDown) + index;
  X11SendToQueue(new TMouseEvent(type, position, false, owner));
}

void TX11WindowSystem::TranslateMotion(TX11Window& window, int x, int y) {
  TWindow* owner = window.Owner();
  if (!owner || window.IsInputDisabled()) {
    return;
  }
  X11SendToQueue(new TMouseEvent(kMouseMove, ScaleByRatio({x, y}, owner->UIScale()), false, owner));
}

// Translates a key event on behalf of the window named by owner, with focusHandle as the key
// target in place of the window's own. It does not come through Translate, so it takes its own
// reference and enters the instance itself. False means that owner is none of the program's
// windows and nothing was sent.
bool TX11WindowSystem::TranslateKeyForOwner(Window owner, Window focusHandle, XKeyEvent& event) {
  TX11Window* found = owner != 0 ? Find(owner) : nullptr;
  if (!found) {
    return false;
  }
  const TPtr<TWindowImpl> keep(found);
  const TGlobalStorageScope instance(found->GlobalStorageIndex());
  TranslateKey(*found, event, false, focusHandle);
  return true;
}

// A key takes two routes. The physical change goes into the keyboard handler's records first, and
// key messages follow only if the handler uses window messages for this window. A missing owner,
// handler or target, or disabled input, stops both.
void TX11WindowSystem::TranslateKey(TX11Window& window, XKeyEvent& event, bool repeat, Window focusHandle) {
  TWindow* owner = window.Owner();
  TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance();
  const Window target = focusHandle != 0 ? focusHandle : window.FocusTarget();
  if (!owner || window.IsInputDisabled() || !handler || !target) {
    return;
  }
  const bool press = event.type == KeyPress;
  // A negative scan code means the key has no known position: no record is added, but the key
  // message is still built and carries the negative value.
  const int32_t scan = ScanCodeForX11KeyCode(static_cast<int32_t>(event.keycode));
  // The reader's ring follows every physical change; a repeat changes nothing.
  if (scan >= 0 && !repeat) {
    handler->AddRecord(static_cast<uint32_t>(target),
                       {scan, static_cast<uint8_t>(press ? 0x80 : 0), static_cast<uint32_t>(event.time)});
  }
  const TWinKeyboardHandler::TWindowEntry entry{owner, static_cast<uint32_t>(target), false};
  if (!handler->UsesWindowMessages(entry)) {
    return;
  }
  const unsigned group = XkbGroupForCoreState(event.state);
  // The keysym is read at shift level 0 of the active layout group, so A and Shift+A give the same
  // virtual key. The character that was typed is looked up separately below.
  const KeySym keysym = XkbKeycodeToKeysym(mDisplay, static_cast<KeyCode>(event.keycode), static_cast<int>(group), 0);
  TString text;
  if (press) {
    char buffer[64] = {};
    KeySym typed = 0;
    int length = 0;
    if (XIC context = window.InputContext()) {
      Status status = 0;
      length = Xutf8LookupString(context, &event, buffer, sizeof buffer - 1, &typed, &status);
      // The buffer holds text only with these two results. When the text does not fit, the
      // returned length is the size needed, which can exceed the 64 bytes here, so it must be
      // reset before it is used as an index.
      if (status != XLookupChars && status != XLookupBoth) {
        length = 0;
      }
    } else {
      length = XLookupString(&event, buffer, sizeof buffer - 1, &typed, nullptr);
    }
    if (length > 0) {
      buffer[length] = 0;
      text = TString(buffer, TString::kEncodingUtf8);
    }
  }
  TKeyMessage message;
  message.mKind = press ? TKeyMessage::kKeyDown : TKeyMessage::kKeyUp;
  message.mVirtualKey = VirtualKeyForKeysym(static_cast<uint32_t>(keysym));
  message.mScanCode = scan;
  // The event's state is the one before it; key messages carry the one after it.
  int32_t modifiers = X11Modifiers(event.state);
  int32_t own = 0;
  switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R: own = TKeyboardKey::kShiftModifier; break;
    case XK_Control_L:
    case XK_Control_R: own = TKeyboardKey::kControlModifier; break;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: own = TKeyboardKey::kAltModifier; break;
    default: break;
  }
  // Pressing Shift alone arrives with an empty state and is sent with the shift modifier; its
  // release arrives with ShiftMask set and is sent without it.
  modifiers = press ? (modifiers | own) : (modifiers & ~own);
  message.mModifiers = modifiers;
  message.mRepeat = repeat;
  message.mCharacter = text.IsEmpty() ? 0 : text[0];
  message.mComposing = window.IsComposing();
  DispatchKeyMessage(message);
  // The key-down carries only the first character, and every character then follows in a message
  // of its own. An input method that commits two characters with one key gives one key-down and
  // two character messages. A release has no text and sends none.
  for (int index = 0; index < text.Length(); ++index) {
    TKeyMessage character;
    character.mKind = TKeyMessage::kCharacter;
    character.mCharacter = text[index];
    character.mModifiers = message.mModifiers;
    character.mRepeat = repeat;
    character.mComposing = message.mComposing;
    DispatchKeyMessage(character);
  }
}

void TX11WindowSystem::TranslateExpose(TX11Window& window, XExposeEvent& event) {
  TWindow* owner = window.Owner();
  if (!owner) {
    return;
  }
  const TRatio scale = owner->UIScale();
  TSurface* surface = owner->Surface();
  const TPointT<int> surfaceSize = surface ? surface->Size() : window.ClientPixelSize();
  TRectT<int> area{event.x, event.y, event.width, event.height};
  // The area is cut while still in pixels, against the surface if there is one and otherwise
  // against the client area. An exposure wholly outside it ends here.
  area.Intersect({0, 0, surfaceSize.mX, surfaceSize.mY});
  if (area.IsEmpty()) {
    return;
  }
  // To UI units (corners times denominator over numerator); above 100 % one more unit on each
  // side, so that the rounding loses no pixel row.
  const TRatio swapped{scale.mDenominator, scale.mNumerator};
  const TPointT<int> topLeft = UnscaleByRatio({area.mX, area.mY}, swapped);
  const TPointT<int> bottomRight = UnscaleByRatio({area.mX + area.mWidth, area.mY + area.mHeight}, swapped);
  TRectT<int> ui{topLeft.mX, topLeft.mY, bottomRight.mX - topLeft.mX, bottomRight.mY - topLeft.mY};
  const TPointT<int> uiSize = UnscaleByRatio(surfaceSize, swapped);
  // At a scale of 3/2, pixels 30 to 60 become units 20 to 40, so x 20 and width 20 grow to x 19
  // and width 22. An area that starts at 0 would then start at -1, hence the second cut against
  // the surface in UI units.
  if (scale.mDenominator != 0 && static_cast<float>(scale.mNumerator) / static_cast<float>(scale.mDenominator) > 1.0f) {
    ui = {ui.mX - 1, ui.mY - 1, ui.mWidth + 2, ui.mHeight + 2};
    ui.Intersect({0, 0, uiSize.mX, uiSize.mY});
  }
  // Painting at once needs the GUI role on this thread, a shown window and a surface. If one is
  // missing, the area is kept with the window instead of being lost.
  if (CurrentThreadRole() != kThreadRoleGui || !window.IsShown() || !surface) {
    // Painted with the next frame's redraw.
    window.AddPendingExposure(ui);
    return;
  }
  // The blit runs with the surface unlocked. A lock that was held is taken again afterwards, so
  // the caller finds the same lock state as before.
  const bool locked = surface->IsLocked();
  if (locked) {
    surface->Unlock();
  }
  if (TGraphPort* port = TGraphPort::Instance()) {
    port->BlitDirtyRects(*owner, {ui});
  }
  if (locked) {
    surface->Lock();
  }
}

// Size and position are both reported on every notice, whichever of them changed. OnMoved is given
// no position, because the event's x and y can be relative to the window manager's frame instead
// of the screen.
void TX11WindowSystem::TranslateConfigure(TX11Window& window, XConfigureEvent& event) {
  window.OnConfigured(event.width, event.height);
  window.OnMoved();
}

// Follows the focus for the single window and for the application as a whole. The application
// becomes active with the first focus-in and inactive once the focus is in none of its windows; a
// move between two of its windows touches only those windows. Changes caused by grabs, by the
// pointer or by a move into a child window are no real change and are skipped.
void TX11WindowSystem::TranslateFocus(TX11Window& window, XFocusChangeEvent& event) {
  if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyPointer ||
      event.detail == NotifyInferior) {
    return;
  }
  if (event.type == FocusIn) {
    TWindow* owner = window.Owner();
    TWindow* handOver = nullptr;
    if (!mApplicationActive) {
      mApplicationActive = true;
      // Coming back from a plug-in server editor that is still there is no activation.
      const Window remembered = mRememberedPluginServerWindow;
      mRememberedPluginServerWindow = 0;
      if (remembered == 0 || !WindowExists(remembered)) {
        if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
          queue->PostEvent(new TAppActivatedEvent());
        }
        // The focus goes to the open modal dialog, else to the window that had it last.
        TWindow* root = owner ? owner->Root() : nullptr;
        TWindow* dialog = root ? TWindow::FindModalDialog(root) : nullptr;
        TWindow* refocus = TWindow::WindowToRefocus();
        if (dialog && dialog->IsVisible()) {
          handOver = dialog;
        } else if (refocus && refocus->IsVisible() && refocus->CanActivate()) {
          handOver = refocus;
        }
      }
    }
    if (!handOver && owner && !owner->CanActivate()) {
      // A window under a modal dialog refuses the focus: the dialog takes it.
      TWindow* dialog = TWindow::FindModalDialog(owner->Root());
      if (dialog && dialog->IsVisible()) {
        handOver = dialog;
      }
    }
    if (handOver && handOver != owner && handOver->NativeWindow()) {
      handOver->NativeWindow()->Activate();
      // A window that can be activated still hears its focus-in although the focus is passed on.
      // One that refuses activation must not, so it leaves here.
      if (!owner || !owner->CanActivate()) {
        return;
      }
    }
    window.OnFocusIn();
    return;
  }
  // One read of where the focus went serves every question below.
  const uint32_t focus = FocusHandle();
  if (IsFocusInOwnedPluginWindow(static_cast<uint32_t>(window.XWindow()), static_cast<Window>(focus))) {
    // The focus went to a plug-in editor this window owns: the window stays focused until the
    // focus leaves the editor.
    WatchEditor(static_cast<Window>(focus), window.XWindow());
    return;
  }
  // Next stays null when nothing has the focus or when a window of another program has it. The
  // window losing the focus is told its successor, or null.
  TX11Window* next = focus ? Find(static_cast<Window>(focus)) : nullptr;
  window.OnFocusOut(next ? next->Owner() : nullptr);
  if (mApplicationActive && !next) {
    // The flag is cleared before the early return below, so that the next focus-in takes the
    // activation branch, where the remembered editor decides whether an activation is announced.
    mApplicationActive = false;
    if (IsForegroundPluginServerWindow()) {
      // A plug-in server editor in front is still the program's: no deactivation.
      mRememberedPluginServerWindow = ForegroundWindow();
      return;
    }
    mRememberedPluginServerWindow = 0;
    TWindow* owner = window.Owner();
    // Kept for the next activation, which asks for it through WindowToRefocus.
    TWindow::SetWindowToRefocus(owner);
    X11SendToQueue(new TAppDeactivatedEvent());
    if (owner) {
      // Closing popups can release windows, so the root is held across both calls.
      const TPtr<TWindow> root(owner->Root());
      root->CloseChildWindowsOfKind(TWindow::kPopupList);
      root->CloseChildWindowsOfKind(TWindow::kTransientWindow);
    }
  }
}

// Watches a plug-in editor for the moment it loses the focus, on behalf of the owning window. The
// mask is saved only when the watch starts; saving it again would record a mask that already holds
// the added bits. A repeated call just replaces the owner.
void TX11WindowSystem::WatchEditor(Window editor, Window owner) {
  if (mWatchedEditors.count(editor) == 0) {
    // Our own interest in the editor's focus changes, added to what this connection selected
    // there already (the plug-in frames are windows of ours); the editor's client sees nothing.
    TErrorTrap trap(mDisplay);
    XWindowAttributes attributes{};
    const long previous = XGetWindowAttributes(mDisplay, editor, &attributes) ? attributes.your_event_mask : 0;
    // XSelectInput replaces this connection's whole mask for the window, so the earlier bits must
    // be passed along or their events would stop.
    XSelectInput(mDisplay, editor, previous | FocusChangeMask | StructureNotifyMask);
    // The editor can vanish at any moment. If the server reports an error, no watch is recorded.
    if (trap.Finish() != 0) {
      return;
    }
    mWatchedEditorMasks[editor] = previous;
  }
  mWatchedEditors[editor] = owner;
}

// Receives the events of windows that are not in the window table. A watch serves one real focus
// loss: it is removed, the editor's earlier mask is restored, and the loss is passed on to the
// owner.
void TX11WindowSystem::TranslateWatchedEditor(XEvent& event) {
  const auto watched = mWatchedEditors.find(event.xany.window);
  if (watched == mWatchedEditors.end()) {
    return;
  }
  if (event.type == DestroyNotify) {
    // The mask goes first because its key is read through the iterator that the next line makes
    // invalid.
    mWatchedEditorMasks.erase(watched->first);
    mWatchedEditors.erase(watched);
    return;
  }
  if (event.type != FocusOut || event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
      event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) {
    return;
  }
  // Both values are read out before the erase, after which the iterator must not be used.
  const Window editor = watched->first;
  TX11Window* owner = Find(watched->second);
  mWatchedEditors.erase(watched);
  const auto mask = mWatchedEditorMasks.find(editor);
  const long previous = mask != mWatchedEditorMasks.end() ? mask->second : 0;
  if (mask != mWatchedEditorMasks.end()) {
    mWatchedEditorMasks.erase(mask);
  }
  {
    TErrorTrap trap(mDisplay);
    XSelectInput(mDisplay, editor, previous);
  }
  // If the focus went back to the owner itself, that window never heard of a loss and needs no
  // notice now.
  if (!owner || static_cast<Window>(FocusHandle()) == owner->XWindow()) {
    return;
  }
  // The focus left the owned editor: for the owner it leaves now.
  const TPtr<TWindowImpl> keep(owner);
  const TGlobalStorageScope instance(owner->GlobalStorageIndex());
  // The event is the editor's, but TranslateFocus reads only its type, mode and detail. If the
  // focus moved on to another editor of the same owner, a new watch starts there.
  TranslateFocus(*owner, event.xfocus);
}

// A close request hides the window, asks the application to quit or asks the window to close, in
// that order of choice. The owner is held because any of these can release it.
void TX11WindowSystem::TranslateClose(TX11Window& window) {
  const TPtr<TWindow> owner(window.Owner());
  if (!owner) {
    return;
  }
  if (window.HidesOnClose()) {
    window.Hide();
    return;
  }
  TApplication* application = GetApplication();
  if (application && application->IsRunning() && application->MainWindow() == owner.Get()) {
    // The request can run a nested event loop, for example for a question to the user. Another
    // close of the main window arriving in that time finds the depth at 1 and is ignored.
    if (gX11QuitRequestDepth == 0) {
      ++gX11QuitRequestDepth;
      application->RequestQuit(true);
      --gX11QuitRequestDepth;
    }
    return;
  }
  // A second close while the first one still asks closes nothing.
  int32_t& nesting = window.CloseNesting();
  ++nesting;
  if (nesting == 1 && window.IsClosable()) {
    owner->RequestClose();
  }
  // The counter lives in the window object, which the reference held in Translate keeps alive even
  // if the owner has closed it by now.
  --nesting;
}

void TX11WindowSystem::TranslateProperty(TX11Window& window, XPropertyEvent& event) {
  if (event.atom != mAtoms.mNetWmState) {
    return;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  bool vertical = false, horizontal = false, hidden = false;
  // At most 64 atoms are read. Xlib delivers 32-bit items as longs, which is the size of Atom, so
  // the cast below fits on 64-bit systems too.
  if (XGetWindowProperty(mDisplay, window.XWindow(), mAtoms.mNetWmState, 0, 64, False, XA_ATOM, &type, &format,
                         &count, &remaining, &data) == Success &&
      data && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long index = 0; index < count; ++index) {
      vertical = vertical || atoms[index] == mAtoms.mNetWmStateMaximizedVert;
      horizontal = horizontal || atoms[index] == mAtoms.mNetWmStateMaximizedHorz;
      hidden = hidden || atoms[index] == mAtoms.mNetWmStateHidden;
    }
  }
  if (data) {
    XFree(data);
  }
  // Maximized means both directions at once; a window stretched only vertically is not. If the
  // property is absent, all three flags are false and the window is told it is neither maximized
  // nor hidden.
  window.OnWindowManagerState(vertical && horizontal, hidden);
}

// The instances are collected before the first event is sent, so a listener can open or close
// windows without disturbing the loop.
void TX11WindowSystem::SendKeyboardLanguageChanged() {
  // Every instance with a window hears it once, under its own instance.
  for (const int32_t index : InstancesWithWindows(mWindows)) {
    const TGlobalStorageScope instance(index);
    X11SendToQueue(new TKeyboardLanguageChangedEvent());
  }
}

void TX11WindowSystem::SendScreenChanged() {
  for (const int32_t index : InstancesWithWindows(mWindows)) {
    const TGlobalStorageScope instance(index);
    // The cached value is dropped and the graphics port is told before the event goes out, so that
    // listeners do not work with the old display's data.
    TUiScale::ForgetCachedSystemDpi();
    if (TGraphPort* port = TGraphPort::Instance()) {
      port->OnDisplayChanged();
    }
    X11SendToQueue(new TScreenResolutionChangedEvent());
  }
}

// The pump: an event of a window whose instance the caller does not act for waits until it does.

bool TX11WindowSystem::MustDefer(const TX11Window& window) const {
  // Tells whether an event must wait: it does when its window belongs to another instance for
  // which this thread does not have the GUI role.
  const int32_t instance = window.GlobalStorageIndex();
  if (instance == CurrentGlobalStorageIndex()) {
    return false;
  }
  // The role is asked from within the other instance, since one thread can be the GUI thread of
  // several. In that case their events need not wait.
  const TGlobalStorageScope other(instance);
  return CurrentThreadRole() != kThreadRoleGui;
}

// Handles at most one event and returns false only when there was none. An event that was filtered
// or put aside also counts as handled, so a caller can loop until false.
bool TX11WindowSystem::DispatchOneMessage() {
  // An event put aside for an instance that the caller now acts for goes first.
  for (auto deferred = mDeferred.begin(); deferred != mDeferred.end(); ++deferred) {
    TX11Window* window = Find(deferred->xany.window);
    // An event whose window has gone meanwhile no longer has an instance to wait for and goes to
    // Translate at once.
    if (!window || !MustDefer(*window)) {
      // Copied and erased before it is translated, because a handler that pumps events itself
      // would change the list under the iterator.
      XEvent event = *deferred;
      mDeferred.erase(deferred);
      Translate(event);
      return true;
    }
  }
  if (XPending(mDisplay) == 0) {
    return false;
  }
  XEvent event;
  XNextEvent(mDisplay, &event);
  // The input method sees each event first, and what it takes for composing must not also arrive
  // as a key. This happens before the event can be put aside, so an event taken from the list
  // later is not filtered twice.
  if (XFilterEvent(&event, None)) {
    return true;
  }
  if (TX11Window* window = Find(event.xany.window); window && MustDefer(*window)) {
    // Bounded: an instance that never pumps again loses its oldest events.
    constexpr std::size_t kMaxDeferredEvents = 4096;
    if (mDeferred.size() >= kMaxDeferredEvents) {
      mDeferred.erase(mDeferred.begin());
    }
    mDeferred.push_back(event);
    return true;
  }
  Translate(event);
  return true;
}
