/*
 * Turns a window's mouse events into calls on its main frame, and runs drag and drop, tooltips,
 * the cursor shape and button auto-repeat. HandleMouseEvent is the main path: it sends an event to
 * the frame, or to RunDragLoop while a drag is running. The button records feed the modifier bits,
 * and each new frame uses them to post repeated releases. The handler works from mPointer
 * throughout, so that has to be current before an event is handled. Activation and deactivation
 * bring the records, capture and cursor back in line with the device.
 */
#include "gui/core/windows/MouseEventHandler.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Cursor.h"
#include "app/windows/InputEvents.h"
#include "app/windows/Window.h"
#include "app/windows/KeyboardState.h"
#include "base/desktop/StatusMessages.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/TooltipPresenter.h"
#include "gui/skin/GuiGlobalStorageSlots.h"

namespace {
constexpr float kMouseHandlerRepeatDelayMilliseconds = 600.0f;
constexpr int kMouseHandlerKeepInside = 4;
constexpr float kMouseHandlerTooltipRestMilliseconds = 750.0f;
constexpr float kMouseHandlerTooltipAgainMilliseconds = 250.0f;

bool MouseHandlerButtonDown(int button) {
  switch (button) {
    case 0:
      return TCursor::IsPrimaryButtonDown();
    case 1:
      return TCursor::IsSecondaryButtonDown();
    default:
      return TCursor::IsMiddleButtonDown();
  }
}

// Codes 1 to 9 run through the three buttons in turn: 1 gives 0, 5 gives 4 % 3 = 1 and 9 gives 2.
// Code 0 and codes above 9 give -1, which must not index mButtons, so callers test for a press or
// release code first.
int MouseHandlerButtonOf(int code) { return code == 0 ? -1 : code <= 9 ? (code - 1) % 3 : -1; }

// The entries of the drop hint: "%s to copy" and its kin with the modifier names filled in.
TString MouseHandlerFormat(const char16_t* format, const char16_t* first, const char16_t* second = nullptr) {
  // Fills at most two "%s" in order: "%s/%s to clone" with Control and Shift becomes
  // "Control/Shift to clone". A third one would be copied as it stands, and a null second name
  // leaves its place empty.
  TString text;
  int filled = 0;
  for (const char16_t* c = format; *c; ++c) {
    if (c[0] == u'%' && c[1] == u's' && filled < 2) {
      text += filled++ == 0 ? first : (second ? second : u"");
      ++c;
    } else {
      const char16_t single[2] = {*c, 0};
      text += single;
    }
  }
  return text;
}
}  // namespace

TMouseEventHandler::TMouseEventHandler(TMainFrameView* frame, TWindow* window, const TMainFrameHolder* holder)
    : mFrame(frame), mWindow(window), mHolder(holder) {
  // Reads the device, so a button already down when the handler is built counts as held.
  for (int button = 0; button < 3; ++button) {
    mButtons[button].mHeld = MouseHandlerButtonDown(button);
  }
}

int32_t TMouseEventHandler::EventMask() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TApplicationEvent::kApplicationEvents;
}

int32_t TMouseEventHandler::HandleEvent(TApplicationEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (dynamic_cast<TBeginOfNewFrameEvent*>(event) && mFrame && mFrame->FrameWindow()) {
    // The reference keeps this handler alive until the calls below are done.
    const TPtr<TMouseEventHandler> keep = this;
    RunAutoRepeat();
    TWindow* root = mWindow->Root();
    TWindow* modal = TWindow::FindModalDialog(root);
    TWindow* popup = TWindow::FindPopup(root);
    // While a modal dialog or a popup is open under the same root, just that window goes on
    // updating tips.
    if ((!modal || modal == mWindow) && (!popup || popup == mWindow)) {
      UpdateTooltip(false);
    }
  }
  return 1;
}

void TMouseEventHandler::UpdateTooltip(bool fromMouseEvent) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The skip is used up by one mouse event; the per-frame call neither obeys nor clears it.
  if (fromMouseEvent && mSkipNextTooltipUpdate) {
    mSkipNextTooltipUpdate = false;
    return;
  }
  TTooltipPresenter* tooltip = InstalledTooltipPresenter();
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  if (!(prefs ? prefs->mShowTooltips.Value() : true) || IsDragAndDropRunning()) {
    if (fromMouseEvent && tooltip && tooltip->IsTooltipShown()) {
      tooltip->CloseTooltip();
    }
    return;
  }
  TWindow* under = TWindow::WindowUnderMouse();
  // A pointer over the tip itself counts as being over the window that the tip belongs to;
  // otherwise the tip would fail the window test below.
  if (under && tooltip && under == tooltip->TooltipWindow()) {
    under = under->Parent();
  }
  // A popup list may lack the keyboard focus itself, so focus in its parent is enough.
  const bool focused = under && (under->HasKeyboardFocus() || (under->Kind() == TWindow::kPopupList && under->Parent() &&
                                                               under->Parent()->HasKeyboardFocus()));
  TMainFrameView* frame = mFrame.Get();
  if (!focused || under != mWindow || !frame || !tooltip) {
    return;
  }
  const TPtr<TView> view = frame->TooltipViewAt(mPointer.mX, mPointer.mY);
  const TString text = view ? view->ResolveTooltipText() : TString();
  const bool wants = view && (!tooltip->IsTooltipShown() || !(text == tooltip->TooltipText()));
  // The per-frame call opens tips, and mouse events close them. A tip opens after the pointer has
  // rested for more than 750 ms, or without that wait if one was showing less than 250 ms ago. So
  // 300 ms after a move nothing opens, unless a tip was still up 100 ms earlier. A pressed view
  // gets no tip.
  if (!fromMouseEvent && wants) {
    const bool rested = mSincePointerMoved.ElapsedMilliseconds() > kMouseHandlerTooltipRestMilliseconds;
    const bool again =
        mTooltipRecentlyShown && mSinceTooltipShowing.ElapsedMilliseconds() < kMouseHandlerTooltipAgainMilliseconds;
    if ((rested || again) && !view->IsPressed()) {
      tooltip->ShowTooltip(view.Get(), text, mPointer);
    }
  } else if ((fromMouseEvent || !view) && tooltip->IsTooltipShown()) {
    TView* target = tooltip->TooltipTarget();
    // A tip stays open while the pointer moves within its own target and closes once the target is
    // gone, differs from the view under the pointer or is pressed.
    if (!target || target != view.Get() || (view && view->IsPressed())) {
      tooltip->CloseTooltip();
    }
  }
  if (tooltip->IsTooltipShown()) {
    // Restarted on each pass that finds a tip showing, so the clock measures the time since a tip
    // was last seen, not since it opened.
    mSinceTooltipShowing.Restart();
    mTooltipRecentlyShown = true;
  }
}

void TMouseEventHandler::UpdateButtonState(const TPointT<int>& position, int code, bool repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsMousePressCode(code)) {
    const int button = MouseHandlerButtonOf(code);
    // A press leaves exactly one button marked held, even if another was down before.
    for (int other = 0; other < 3; ++other) {
      mButtons[other].mHeld = other == button;
    }
    mButtons[button].mSincePress.Restart();
    mButtons[button].mPressPosition = position;
    mRepeatNow = false;
  } else if (IsMouseReleaseCode(code)) {
    const int button = MouseHandlerButtonOf(code);
    for (int other = 0; other < 3; ++other) {
      if (other != button) {
        mButtons[other].mHeld = false;
      }
    }
    // A repeated release is not a real one: the button stays held, and the pending mark makes
    // Modifiers add kMouseAutoRepeat. A real release clears the marks of all three buttons.
    if (repeat) {
      mButtons[button].mRepeatPending = true;
      mButtons[button].mHeld = true;
    } else {
      mButtons[button].mHeld = false;
      for (TButtonRecord& record : mButtons) {
        record.mRepeatPending = false;
      }
      mRepeatNow = false;
    }
  } else if (IsMouseWheelCode(code) && !repeat) {
    for (TButtonRecord& record : mButtons) {
      record.mRepeatPending = false;
    }
    mRepeatNow = false;
  }
}

int TMouseEventHandler::Modifiers(int code) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int modifiers = 0;
  if (IsModifierKeyDown(TKeyboardKey::kControlModifier)) {
    modifiers |= kMouseControl;
  }
  if (IsModifierKeyDown(TKeyboardKey::kAltModifier)) {
    modifiers |= kMouseAlt;
  }
  if (IsModifierKeyDown(TKeyboardKey::kShiftModifier)) {
    modifiers |= kMouseShift;
  }
  // Both the code and the mark must match: a right release is not flagged because the left button
  // is repeating.
  if ((code == kMouseLeftUp && mButtons[0].mRepeatPending) || (code == kMouseRightUp && mButtons[1].mRepeatPending)) {
    modifiers |= kMouseAutoRepeat;
  }
  modifiers |= mButtons[0].mHeld ? kMouseLeftHeld : 0;
  modifiers |= mButtons[1].mHeld ? kMouseRightHeld : 0;
  modifiers |= mButtons[2].mHeld ? kMouseMiddleHeld : 0;
  return modifiers;
}

bool TMouseEventHandler::IsTracking() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mButtons[0].mHeld || mButtons[1].mHeld || mButtons[2].mHeld || MouseCaptureView() || IsDragAndDropRunning();
}

int TMouseEventHandler::DragOperation() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDragContent* content = CurrentDragContent();
  if (!content) {
    return kDragMove;
  }
  // Control and Shift together clone if the content allows it and otherwise copy. If copying isn't
  // allowed, Control has no effect and Alt is still tried. Move is the fallback and isn't checked
  // against the content.
  if (IsModifierKeyDown(TKeyboardKey::kControlModifier) && content->AllowsCopy()) {
    return IsModifierKeyDown(TKeyboardKey::kShiftModifier) && content->AllowsClone() ? kDragClone : kDragCopy;
  }
  if (IsModifierKeyDown(TKeyboardKey::kAltModifier) && content->AllowsAlias()) {
    return kDragAlias;
  }
  return kDragMove;
}

bool TMouseEventHandler::HandleMouseEvent(int code) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TMainFrameView> frame = mFrame.Get();
  if (!frame) {
    return false;
  }
  const TPtr<TMouseEventHandler> keep = this;
  const bool anyHeld = mButtons[0].mHeld || mButtons[1].mHeld || mButtons[2].mHeld;
  const TManeuverScope maneuver(code != kMouseMove || anyHeld ? mHolder->HeldDocumentRoot() : nullptr);
  const TPointT<int> p = mPointer;
  // A move with no button held means that the release never arrived here, so a leftover capture or
  // drag is ended before the event is dispatched.
  if (code == kMouseMove && !anyHeld) {
    if (MouseCaptureView()) {
      ReleaseMouseCapture(p.mX, p.mY, Modifiers(code));
    }
    CancelDragAndDrop();
  }
  if (IsDragAndDropRunning()) {
    return RunDragLoop(code);
  }
  UpdateCursor();
  const int modifiers = Modifiers(code);
  if (code == kMouseMove) {
    // Hover is brought up to date first, so views already know where the pointer is when the move
    // reaches them.
    frame->UpdateHover(p.mX, p.mY, modifiers);
  }
  const bool result = frame->HandleMouseEvent(p.mX, p.mY, code, modifiers);
  const bool repeatRelease = (modifiers & kMouseAutoRepeat) != 0;
  // Auto-repeat also arrives as a release code; ending the capture on it would cut off a button
  // that is still down.
  if (IsMouseReleaseCode(code) && !repeatRelease && MouseCaptureView()) {
    ReleaseMouseCapture(p.mX, p.mY, modifiers);
  }
  UpdateCursor();
  // The dispatch above may have started a drag. In that case the same event goes on into the drag
  // loop, which sets the first target, cursor and image positions.
  if (!IsDragAndDropRunning()) {
    return result;
  }
  return RunDragLoop(code);
}

void TMouseEventHandler::UpdateCursor() {
  if (IsDragAndDropRunning() || TCursor::IsCursorPinned()) {
    return;
  }
  // Shape 0 is used when the frame isn't visible, no view is found or the view answers -1.
  int shape = 0;
  TMainFrameView* frame = mFrame.Get();
  if (frame && frame->FrameWindow() && frame->FrameWindow()->IsVisible()) {
    if (TView* view = frame->CursorViewAt(mPointer.mX, mPointer.mY); view && view->Cursor() != -1) {
      shape = view->Cursor();
    }
  }
  TCursor::SetCursor(shape, TCursor::kSetUnlessPinned);
}

TMainFrameView* TMouseEventHandler::DragFrame() const {
  TMainFrameView* drag = mDragFrame.Get();
  return drag ? drag : mFrame.Get();
}

TPointT<int> TMouseEventHandler::DragPosition() const {
  TMainFrameView* drag = mDragFrame.Get();
  TMainFrameView* own = mFrame.Get();
  if (!drag || drag == own || !drag->FrameWindow() || !own || !own->FrameWindow()) {
    return mPointer;
  }
  // Goes through screen coordinates because the two frames sit in different windows. With window
  // origins at (100,100) and (50,80) on screen, pointer (10,20) is (110,120) on screen and (60,40)
  // in the drag frame.
  return drag->FrameWindow()->ScreenToWindow(own->FrameWindow()->WindowToScreen(mPointer));
}

TView* TMouseEventHandler::DropTargetUnderPointer(TDragContent* content, int operation) const {
  TView* start = nullptr;
  // A local drag searches from its source view, so a source that isn't a view gives a null start;
  // other drags search from the frame being dragged over.
  if (content->IsLocalDrag()) {
    start = dynamic_cast<TView*>(content->Source());
  } else {
    start = DragFrame();
  }
  const TPointT<int> position = DragPosition();
  return FindDropTarget(start, position.mX, position.mY, content, operation);
}

void TMouseEventHandler::TrackDropTarget(TDragContent* content, int operation) {
  if (content->IsLocalDrag()) {
    mDragFrame = mFrame.Get();
  } else if (const auto* holder = dynamic_cast<const TMainFrameHolder*>(TWindow::WindowUnderMouse())) {
    TMainFrameView* under = holder->HeldMainFrameView();
    // When the window under the mouse holds no main frame, the last drag frame stays in use.
    if (under && (!mDragFrame || mDragFrame->FrameWindow() != under->FrameWindow())) {
      mDragFrame = under;
    }
  }
  const TPointT<int> position = DragPosition();
  const TPtr<TView> target = DropTargetUnderPointer(content, operation);
  const TPtr<TGuiEventTarget> current = content->CurrentTarget();
  if (target.Get() != current.Get()) {
    // The new target hears OnDragEnter before the old one hears OnDragLeave, and CurrentTarget
    // still names the old one during both calls. The TPtr copies hold both views while those calls
    // run.
    if (target) {
      target->SetLastMousePosition(position);
      target->OnDragEnter(position.mX, position.mY, content);
    }
    if (current) {
      current->OnDragLeave(position.mX, position.mY, content);
    }
    content->SetCurrentTarget(target.Get());
  } else if (target) {
    target->OnDragMove(position.mX, position.mY, content);
  }
}

void TMouseEventHandler::MoveDragImages(TDragContent* content) {
  TMainFrameView* frame = DragFrame();
  if (!frame) {
    return;
  }
  const TPointT<int> position = DragPosition();
  const auto& images = content->Images();
  for (const TDragContent::TDragImage& image : images) {
    if (!image.mView) {
      continue;
    }
    // When the drag crosses into another frame, the image view is inserted there, behind the
    // existing children in child order.
    if (image.mView->Parent() != frame) {
      frame->InsertChild(image.mView.Get(), frame->ChildCount());
    }
    int x = position.mX - image.mHotSpot.mX;
    int y = position.mY - image.mHotSpot.mY;
    // Several images keep their offsets to one another, so just a single image is held inside the
    // frame.
    if (images.size() == 1 && image.mKeepInside) {
      // In a frame of 200 with an image of 50, coordinate 2 becomes 4, and 160 becomes 200 - 50 -
      // 4 = 146 since 210 passes 196. An image of 198 at 5 would get -2 and is put at 0.
      const auto keepInside = [](int coordinate, int length, int frameLength) {
        if (coordinate <= kMouseHandlerKeepInside - 1) {
          return kMouseHandlerKeepInside;
        }
        if (coordinate + length > frameLength - kMouseHandlerKeepInside) {
          const int limit = frameLength - length - kMouseHandlerKeepInside;
          return limit > 0 ? limit : 0;
        }
        return coordinate;
      };
      x = keepInside(x, image.mView->Width(), frame->Width());
      y = keepInside(y, image.mView->Height(), frame->Height());
    }
    image.mView->SetPosition(x, y);
  }
}

TString TMouseEventHandler::DropHintFor(TDragContent* content, TView* target, int operation) {
  // Acceptance is tested at the target's last mouse position, so that must be set before the call,
  // as RunDragLoop does.
  if (!content || !target || !target->AcceptsDrop(target->LastMousePosition().mX, target->LastMousePosition().mY,
                                                  content, operation)) {
    return TString();
  }
  const TString own = target->DropHintText(content, operation);
  if (!own.IsEmpty()) {
    return ExpandProductPlaceholders(TString(u"Hold down modifiers: ")) + own;
  }
  std::vector<TString> entries;
  if (content->AllowsCopy()) {
    entries.push_back(MouseHandlerFormat(u"%s to copy", u"Control"));
  }
  if (content->AllowsClone()) {
    entries.push_back(MouseHandlerFormat(u"%s/%s to clone", u"Control", u"Shift"));
  }
  if (content->AllowsAlias()) {
    entries.push_back(MouseHandlerFormat(u"%s to create aliases", u"Alt"));
  }
  if (entries.empty()) {
    return TString();
  }
  // Content that allows copy and alias but not clone gives "Hold down modifiers: Control to copy,
  // Alt to create aliases, instead of moving."
  TString text = ExpandProductPlaceholders(TString(u"Hold down modifiers: "));
  for (size_t i = 0; i < entries.size(); ++i) {
    text = text + (i ? TString(u", ") : TString()) + entries[i];
  }
  return text + TString(u", instead of moving.");
}

bool TMouseEventHandler::RunDragLoop(int code) {
  const TPtr<TDragContent> content = CurrentDragContent();
  if (!content) {
    return true;
  }
  // The wheel still reaches the frame under the drag, so its views can react to it mid-drag; the
  // target and cursor aren't updated on this path.
  if (IsMouseWheelCode(code)) {
    if (const TPtr<TMainFrameView> drag = DragFrame()) {
      const TPointT<int> position = DragPosition();
      drag->HandleMouseEvent(position.mX, position.mY, code, Modifiers(code));
    }
    MoveDragImages(content.Get());
    return true;
  }
  const int operation = DragOperation();
  TrackDropTarget(content.Get(), operation);
  const TPtr<TView> target = DropTargetUnderPointer(content.Get(), operation);
  static constexpr int kDragCursors[4] = {3, 4, 5, 6};
  const TPointT<int> position = DragPosition();
  const bool accepted = target && target->AcceptsDrop(position.mX, position.mY, content.Get(), operation);
  // The range test guards the index into the four cursors. The cursor is pinned so that
  // UpdateCursor leaves it alone during the drag.
  if (operation >= 0 && operation <= 3) {
    TCursor::SetCursor(accepted ? kDragCursors[operation] : 7, TCursor::kSetAndPin);
  }
  MoveDragImages(content.Get());
  if (target) {
    target->SetLastMousePosition(position);
  }
  ShowStatusMessage(DropHintFor(content.Get(), target.Get(), operation), 0);
  const bool repeat = (Modifiers(code) & kMouseAutoRepeat) != 0;
  // Anything but a real release keeps the drag going, auto-repeat included.
  if (!IsMouseReleaseCode(code) || repeat) {
    return true;
  }
  if (accepted) {
    target->SetLastMousePosition(position);
    target->OnDrop(position.mX, position.mY, content.Get(), operation);
    // The current content is cleared before the source hears of the completion, so a source that
    // looks finds no current drag. The local TPtr keeps the content alive for that call.
    SetCurrentDragContent(nullptr);
    if (const TPtr<TGuiEventTarget> source = content->Source()) {
      source->OnDragCompleted(content.Get(), operation);
    }
    TCursor::SetCursor(0, TCursor::kSetAndUnpin);
  } else {
    CancelDragAndDrop();
  }
  // Without this the next drag would begin in the frame where this one ended.
  mDragFrame = nullptr;
  return true;
}

void TMouseEventHandler::OnWindowActivated() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView* frame = mFrame.Get();
  TWindow* window = frame ? frame->FrameWindow() : nullptr;
  if (!window || !window->IsVisible()) {
    if (TCursor::IsCursorPinned()) {
      TCursor::SetCursor(0, TCursor::kSetAndUnpin);
    }
    return;
  }
  UpdateCursor();
  bool anyHeld = false;
  for (int button = 0; button < 3; ++button) {
    TButtonRecord& record = mButtons[button];
    // Buttons may have changed while another window was active, so the records are read from the
    // device and the 600 ms repeat delay starts afresh.
    record.mHeld = MouseHandlerButtonDown(button);
    if (record.mHeld) {
      anyHeld = true;
      record.mSincePress.Restart();
      record.mPressPosition = mPointer;
    }
    record.mSinceRepeat.Restart();
  }
  // A button held during activation begins a capture if the focus root under the pointer accepts
  // the click, but not if this window is itself the modal dialog.
  if (anyHeld && TWindow::FindModalDialog(window->Root()) != window) {
    TFocusRootView* root = frame->FocusRootAt(mPointer.mX, mPointer.mY);
    if (root && TFocusRootView::AcceptsFocusClickAt(root, mPointer.mX, mPointer.mY, Modifiers(0))) {
      StartMouseCapture(frame, mPointer.mX, mPointer.mY, Modifiers(0));
    }
  }
}

void TMouseEventHandler::OnWindowDeactivated() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The old position is kept because the capture is released with it after mPointer has become
  // (-1,-1). The held marks are cleared first, so that release carries no held-button bits.
  const TPointT<int> old = mPointer;
  mPointer = {-1, -1};
  for (TButtonRecord& record : mButtons) {
    record.mHeld = false;
  }
  CancelDragAndDrop();
  mDragFrame = nullptr;
  if (MouseCaptureView()) {
    ReleaseMouseCapture(old.mX, old.mY, Modifiers(0));
  }
  if (TCursor::IsCursorPinned()) {
    TCursor::SetCursor(0, TCursor::kSetAndUnpin);
  }
}

void TMouseEventHandler::RunAutoRepeat() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  const float rates[2] = {float(prefs ? prefs->mLeftMouseButtonRepeatRate.Value() : 20),
                          float(prefs ? prefs->mRightMouseButtonRepeatRate.Value() : 60)};
  static constexpr int kReleaseCodes[2] = {kMouseLeftUp, kMouseRightUp};
  // Just the left and right buttons repeat. With the fallback rates, the left one starts after 600
  // ms and then posts a release whenever more than 20 ms have passed, the right one after 60.
  for (int button = 0; button < 2; ++button) {
    TButtonRecord& record = mButtons[button];
    if (!record.mHeld || !(record.mSincePress.ElapsedMilliseconds() > kMouseHandlerRepeatDelayMilliseconds || mRepeatNow)) {
      continue;
    }
    // The record may be out of date if a release went elsewhere, so the device decides: if the
    // button is up, the record is corrected and nothing is posted.
    if (MouseHandlerButtonDown(button)) {
      if (record.mSinceRepeat.ElapsedMilliseconds() > rates[button] || mRepeatNow) {
        if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
          queue->PostEvent(new TMouseEvent(kReleaseCodes[button], mPointer, true, mWindow));
        }
        record.mSinceRepeat.Restart();
      }
    } else {
      record.mHeld = false;
      const int other = 1 - button;
      if (MouseHandlerButtonDown(other)) {
        mButtons[other].mHeld = true;
      }
    }
  }
}

void InstallTooltipPresenter(TTooltipPresenter* presenter) {
  // The getter casts the slot back with static_cast, so nothing but a TTooltipPresenter pointer
  // may be stored in it. With a null presenter UpdateTooltip shows no tips.
  SetGlobalStorageSlot(kGlobalStorageSlotTooltipPresenter, presenter);
}

TTooltipPresenter* InstalledTooltipPresenter() {
  return static_cast<TTooltipPresenter*>(GetGlobalStorageSlot(kGlobalStorageSlotTooltipPresenter));
}
