/*
 * Shows a short message in a transient window that closes when its time is up or when it is
 * clicked. ShowNotification either refreshes the current window or creates a new one; both ways
 * build a fresh frame view, place the window by the frame's size and show it. A repeating timer
 * compares the window's stopwatch with the duration, while the frame view runs a stopwatch of its
 * own for the fading flash. Building must come before placing, because placing uses the content
 * size that building records.
 */
#include "gui/windows/NotificationWindow.h"

#include "app/application/TimerDispatcher.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/WindowImpl.h"
#include "base/core/AssignIfChanged.h"
#include "base/files/Directory.h"
#include "base/folders/KnownFolders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/windows/PreviousWindow.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/windows/text/MultilineTextView.h"

#include <algorithm>
#include <cmath>

namespace {
// Also the precision of the closing time: a duration of 250 ms ends at the first tick after it, at
// about 300 ms.
constexpr int32_t kNotificationTimerIntervalMs = 100;
constexpr float kNotificationHighlightOpacity = 0.95f;
constexpr int kNotificationWrapWidth = 400;
constexpr int kNotificationRackMargin = 8;
constexpr float kNotificationFlashMs = 400.0f;
constexpr const char16_t* kNotificationIconFile = u"Icons/Dialog_Standard.png";

// Missing preferences count as effects switched off.
bool NotificationVisualEffectsOn() {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return prefs && prefs->mVisualEffects.Value();
}

// The icon when the skin has it and it loads; null otherwise.
TPtr<TBitmap> NotificationIcon() {
  const TString file(kNotificationIconFile);
  // A missing file, a bitmap without area and a failed load all give null, so an icon problem does
  // not stop the message from showing.
  if (!SkinResourceExists(ResourceBaseDirectory().Path() + u"Skin/" + file)) {
    return {};
  }
  try {
    TPtr<TBitmap> bitmap = new TBitmap(file);
    const TPointT<int> size = bitmap->Size();
    return size.mX > 0 && size.mY > 0 ? bitmap : TPtr<TBitmap>();
  } catch (const TReadableException&) {
    return {};
  }
}

// A column without margins holding a spacer of the width and height above the view.
TView* NotificationSpacedColumn(TView* view, int spacerHeight) {
  // The column is returned as a bare pointer that nothing here holds; the caller has to insert it
  // into a parent.
  TColumnRack* column = new TColumnRack();
  column->SetUniformMargin(0);
  column->SetSpacing(0, 0);
  TView* spacer = new TView();
  spacer->SetSize(view->Width(), spacerHeight);
  column->InsertChild(spacer, 0);
  column->InsertChild(view, 1);
  return column;
}
}  // namespace

// ---- the window

TNotificationWindow::TNotificationWindow(const TString& text, TWindow* parent, const TPointT<int>& position,
                                         int32_t durationMs, bool highlight)
    : TViewWindow(parent, kTransientWindow), mText(text), mHighlight(highlight), mDuration(durationMs) {
  // IsAlive answers false from here until the window is built, placed and shown.
  mBuilding = true;
  DestroyPreviousNativeWindow<TNotificationWindow>();
  SetForwardsKeysToParent(true);
  SetTransient(false);
  if (TWindowImpl* native = NativeWindow()) {
    native->SetOpacity(mHighlight ? kNotificationHighlightOpacity : 1.0f);
  }
  BuildFrame();
  // Without a dispatcher there is no countdown, and the window stays until something else closes
  // it.
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->AddTimer(TTimerHandler(this, &TNotificationWindow::OnCountdownTick), kNotificationTimerIntervalMs);
    mTimerRegistered = true;
  }
  Place(position);
  Show(false, true);
  mBuilding = false;
}

TNotificationWindow::~TNotificationWindow() {
  // The timer's handler points at this object, so it must not outlive it. The flag is already
  // false when the countdown has removed the timer.
  if (mTimerRegistered) {
    if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
      timers->RemoveTimer(TTimerHandler(this, &TNotificationWindow::OnCountdownTick));
    }
  }
}

bool TNotificationWindow::IsAlive() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !mBuilding;
}

// Reuses the timer registered by the constructor, so it is meant for a window whose countdown is
// still running; ShowNotification checks for the native window first. Restarting the stopwatch
// grants the full new duration from now.
void TNotificationWindow::Update(const TString& text, const TPointT<int>& position, int32_t durationMs,
                                 bool highlight) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBuilding = true;
  mText = text;
  mStopwatch.Restart();
  mDuration = durationMs;
  mHighlight = highlight;
  BuildFrame();
  Place(position);
  Show(false, true);
  mBuilding = false;
}

// Replaces the whole frame view instead of changing its text, which also starts the flash anew.
// The local pointer holds the frame until the window has taken it.
void TNotificationWindow::BuildFrame() {
  TPtr<TNotificationMainFrameView> frame = new TNotificationMainFrameView(this);
  mContentSize = frame->Size();
  SetMainFrameView(frame.Get());
}

void TNotificationWindow::OnCountdownTick() {
  if (mStopwatch.ElapsedMilliseconds() < float(mDuration)) {
    return;
  }
  // Destroying the native window may drop the last other reference, so this one keeps the object
  // alive to the end of the tick.
  const TPtr<TNotificationWindow> keep = this;
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->RemoveTimer(TTimerHandler(this, &TNotificationWindow::OnCountdownTick));
  }
  // Cleared before the window is destroyed, so that the destructor does not remove the timer a
  // second time.
  mTimerRegistered = false;
  if (HasNativeWindow()) {
    DestroyNativeWindow();
  }
}

void TNotificationWindow::Place(const TPointT<int>& position) {
  TWindowImpl* native = NativeWindow();
  if (!native) {
    return;
  }
  // The content size is in UI units, while positions are worked out in screen pixels, so both this
  // size and the parent's are converted before they are combined.
  const TPointT<int> own = UnscaleByRatio(mContentSize, UIScale());
  TWindow* parent = Parent();
  TPointT<int> origin;
  TPointT<int> parentPixels;
  if (parent) {
    origin = parent->GetScreenPosition();
    parentPixels = UnscaleByRatio(parent->GetSize(), parent->UIScale());
  }
  TPointT<int> point;
  // The pair (-1, -1) asks for the centre of the parent: a parent at x 100, 800 wide, and a window
  // 200 wide give 100 + (800 - 200) / 2 = 400.
  if (position.mX == -1 && position.mY == -1) {
    point = {origin.mX + (parentPixels.mX - own.mX) / 2, origin.mY + (parentPixels.mY - own.mY) / 2};
  } else {
    // A given position is relative to the parent window if there is one, otherwise it is a screen
    // position.
    point = parent ? parent->WindowToScreen(position) : position;
  }
  if (parent) {
    // Pulls the window back inside the parent's right edge: for the same parent, x 750 would end
    // at 950, past 900, so x becomes 700. The bottom edge is treated alike.
    if (point.mX + own.mX > origin.mX + parentPixels.mX) {
      point.mX = origin.mX + parentPixels.mX - own.mX;
    }
    if (point.mY + own.mY > origin.mY + parentPixels.mY) {
      point.mY = origin.mY + parentPixels.mY - own.mY;
    }
  }
  // Looked up after the parent's correction, so the work area is the one for the corrected point.
  // The screen limits come last and override the parent's.
  const TRectT<int> area = GetScreenWorkArea(point);
  const TRectT<int> frame = native->FrameExtents();
  const int outerHeight = own.mY + frame.mY + frame.mHeight;
  point.mX = std::max(point.mX, area.mX);
  // The frame counts towards the height here: with a work area from 0 to 1000 and an outer height
  // of 80, y 950 becomes 920.
  if (point.mY + outerHeight > area.mY + area.mHeight) {
    point.mY = area.mY + area.mHeight - outerHeight;
  }
  // Takes the position in pixels but the size in UI units.
  native->SetPositionAndSize(point, mContentSize);
  if (TMainFrameView* view = MainFrameView()) {
    view->SetSize(mContentSize.mX, mContentSize.mY);
  }
}

// ---- the content

TNotificationMainFrameView::TNotificationMainFrameView(TNotificationWindow* window) : mWindow(window) {
  mStopwatch.Restart();
  TPtr<TBitmap> icon = NotificationIcon();

  TPtr<TRowRack> row = new TRowRack();
  row->SetBackgroundStyle(kBackgroundStyleControlBar);
  row->SetUniformMargin(kNotificationRackMargin);
  row->SetSpacing(kNotificationRackMargin, kNotificationRackMargin);

  TPtr<TMultilineTextView> text = new TMultilineTextView({}, kBackgroundStyleStrongText);
  text->SetText(window->Text(), kNotificationWrapWidth);
  const TRectT<int> area = GetScreenWorkArea({0, 0});
  // Two thirds of the work area's height, in UI units; a taller text is cut to it and widened by
  // 20.
  const int tallest = ScaleByRatio({area.mWidth, area.mHeight}, window->UIScale()).mY * 2 / 3;
  if (text->Height() > tallest) {
    text->SetSize(text->Width() + 20, tallest);
  }
  mText = text.Get();

  TView* textEntry = text.Get();
  // A text of one line gets no icon, even if the skin has one.
  if (icon && window->Text().CountLines() > 1) {
    TPtr<TBitmapView> iconView = new TBitmapView(icon.Get());
    mIcon = iconView.Get();
    TView* iconEntry = iconView.Get();
    const int iconHeight = iconView->Height();
    // The lower of the two gets a spacer above it to centre it on the other: an icon 48 high
    // beside a text 20 high puts 14 above the text. Equal heights need none.
    if (text->Height() < iconHeight) {
      textEntry = NotificationSpacedColumn(text.Get(), (iconHeight - text->Height()) / 2);
    } else if (iconHeight < text->Height()) {
      iconEntry = NotificationSpacedColumn(iconView.Get(), (text->Height() - iconHeight) / 2);
    }
    row->InsertChild(iconEntry, row->ChildCount());
  }
  row->InsertChild(textEntry, row->ChildCount());
  InsertChild(row.Get(), 0);
  SetSize(row->Width(), row->Height());

  if (NotificationVisualEffectsOn()) {
    mFlashOpacity = 1.0f;
    // Restarted so that the time spent building the content does not shorten the flash.
    mStopwatch.Restart();
  }
}

bool TNotificationMainFrameView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TNotificationWindow* window = mWindow.Get(); window && window->HasNativeWindow()) {
    // Closing may release the window while this handler is still running, so a reference is held.
    // The click counts as handled even when no window is left.
    const TPtr<TNotificationWindow> keep = window;
    window->DestroyNativeWindow();
  }
  return true;
}

void TNotificationMainFrameView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  float target = 0.0f;
  const TNotificationWindow* window = mWindow.Get();
  const float elapsed = mStopwatch.ElapsedMilliseconds();
  if (window && window->IsHighlighted() && NotificationVisualEffectsOn() && elapsed <= kNotificationFlashMs) {
    // Fades in a straight line from a fifth: 0.2 at the start, 0.15 after 100 ms, 0.1 after 200
    // ms. Past the flash time the target is 0.
    target = (1.0f - std::fmod(elapsed, kNotificationFlashMs) / kNotificationFlashMs) / 5.0f;
  }
  // Repaints only on a change, so a finished flash causes no further drawing.
  if (AssignIfChanged(mFlashOpacity, target)) {
    Invalidate();
  }
}

void TNotificationMainFrameView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  const TRectT<int> rect = AbsoluteRect();
  if (skin) {
    port.DrawRect(rect, skin->DarkBodyColor(), 1.0f);
  }
  const TSkinColors* theme = TSkinColors::Instance();
  if (mFlashOpacity > 0.0f && theme) {
    // Inset by one on each side to keep the outline visible: a view of 200 by 60 is filled over
    // 198 by 58.
    port.FillRect({rect.mX + 1, rect.mY + 1, rect.mWidth - 2, rect.mHeight - 2}, theme->mMain_Font.Value(),
                  mFlashOpacity);
  }
}

// ---- showing

TPtr<TNotificationWindow> ShowNotification(const TString& text, TWindow* parent, const TPointT<int>& position,
                                           int32_t durationMs, bool highlight) {
  // The parent must match because Update cannot change it; a window already closed is not revived
  // but replaced.
  if (TNotificationWindow* current = TNotificationWindow::Current();
      current && current->HasNativeWindow() && current->Parent() == parent) {
    current->Update(text, position, durationMs, highlight);
    return current;
  }
  // The constructor has already shown the window by the time it is returned.
  return new TNotificationWindow(text, parent, position, durationMs, highlight);
}
