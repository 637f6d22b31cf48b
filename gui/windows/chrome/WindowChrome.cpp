/*
 * Supplies the frame parts a window without system decorations needs: a bar that moves it, a
 * caption with title, icon, buttons and window menu, and a border and a corner that resize it. The
 * parts hold their window weakly and look up its native window again when they act, so they do
 * nothing once it is gone. A drag runs in three steps: WantsMouseCapture allows it,
 * OnCaptureStarted records where it began, and OnMouseDrag works out the new place or size from
 * the pointer's screen position and that record. Drag arithmetic is in screen pixels, while window
 * sizes are handed over in UI units.
 */
#include "gui/windows/chrome/WindowChrome.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Cursor.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>

namespace {

constexpr int kChromeMoveCursor = 15;
// The same cursor number that ZoneCursor gives for the bottom-right zone, so the corner and the
// border look alike there.
constexpr int kChromeDiagonalCursor = 22;

// One null result covers both a window that is gone and one without a native window, so callers
// need a single check.
TWindowImpl* ChromeNative(const TWeakPtr<TWindow>& window) {
  TWindow* owner = window.Get();
  return owner ? owner->NativeWindow() : nullptr;
}

bool ChromeUsesSystemDecorations(const TWindowImpl* native) { return native && native->HasSystemCaption(); }

bool ChromeIsMaximized(const TWindowImpl* native) { return native && native->IsMaximized(); }

// A recolourable skin bitmap, or null when the skin has no such file.
TPtr<TBitmap> ChromeSkinBitmap(const char16_t* name) {
  const TString file(name);
  // Checked first so that callers can tell a missing file by the null pointer and choose their own
  // substitute.
  if (!SkinResourceExists(TBitmap::ResolveSkinFile(file))) {
    return {};
  }
  return TPtr<TBitmap>(new TRecolorableBitmap(file));
}

// The part of a path after its last separator.
TString ChromeFileNamePart(const TString& path) {
  // Scans back from the end and accepts both kinds of separator. "Presets/Lead.bin" gives
  // "Lead.bin", a name without a separator comes back whole, and a path ending in one gives an
  // empty string.
  int start = path.Length();
  while (start > 0 && path[start - 1] != u'/' && path[start - 1] != u'\\') {
    --start;
  }
  return path.SubString(start);
}

TPointT<int> ChromeSubtract(const TPointT<int>& a, const TPointT<int>& b) {
  return {a.mX - b.mX, a.mY - b.mY};
}

// Restores a maximized window, maximizes any other.
void ChromeToggleMaximized(TWindow* window) {
  TWindowImpl* native = window ? window->NativeWindow() : nullptr;
  if (!native) {
    return;
  }
  if (native->IsMaximized()) {
    native->Show(false, true);
  } else {
    window->Maximize();
  }
}

TPtr<TMenuEntry> ChromeMenuEntry(const char16_t* name, std::function<void()> action) {
  TPtr<TMenuEntry> entry = new TMenuEntry(std::move(action));
  entry->mName = TString(name);
  return entry;
}

// The client size in screen pixels.
TPointT<int> ChromePixelSize(const TWindow& window) {
  // GetSize is in UI units. The resize code adds this size to screen positions, so it has to be
  // converted first.
  return UnscaleByRatio(window.GetSize(), window.UIScale());
}

// Where a resize starts from: the window's screen position and pixel size; false without a
// window.
bool ChromeTakeStart(const TWindow* window, TPointT<int>& position, TPointT<int>& size) {
  // On failure the two outputs keep their old values.
  if (!window) {
    return false;
  }
  position = window->GetScreenPosition();
  size = ChromePixelSize(*window);
  return true;
}

}  // namespace

// ---- TWindowDragBar

TWindowDragBar::TWindowDragBar(TWindow* window) : mWindow(window) {}

// Mode 1 may move regardless of the port, mode 0 only while a port exists and is windowed, and
// other modes never.
bool TWindowDragBar::MayMove() const {
  if (mDragMode == 1) {
    return true;
  }
  TGraphPort* port = TGraphPort::Instance();
  return mDragMode == 0 && port && port->WindowMode() == TGraphPort::kWindowed;
}

bool TWindowDragBar::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A drag must not begin while the right button is held.
  if (modifiers & kMouseRightHeld) {
    return false;
  }
  return MayMove();
}

void TWindowDragBar::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TWindow* window = mWindow.Get()) {
    // The distance from the window's corner to the pointer, kept for the whole drag. A pointer at
    // (500, 300) over a window at (400, 280) gives (100, 20); moving the pointer to (520, 310)
    // then puts the window at (420, 290).
    mGrabOffset = ChromeSubtract(TCursor::ScreenPosition(), window->GetScreenPosition());
  }
}

bool TWindowDragBar::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindowImpl* native = ChromeNative(mWindow);
  if (native && !ChromeUsesSystemDecorations(native) && !native->IsMaximized()) {
    // The position comes from the pointer's absolute place and not from the last step, so skipped
    // or merged mouse moves add no error.
    native->SetPosition(ChromeSubtract(TCursor::ScreenPosition(), mGrabOffset));
  }
  return true;
}

bool TWindowDragBar::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindow* window = mWindow.Get();
  TWindowImpl* native = ChromeNative(mWindow);
  if (!native || ChromeUsesSystemDecorations(native) || !native->IsResizable()) {
    return false;
  }
  // A minimized window is restored as well; only a window in its normal state is maximized.
  if (native->IsMaximized() || native->IsIconic()) {
    native->Show(false, true);
  } else {
    window->Maximize();
  }
  // Ends a drag begun by the same press. Its grab offset was taken before the window changed place
  // and size, so going on with it would make the window jump.
  ReleaseMouseCapture(x, y, modifiers);
  return true;
}

void TWindowDragBar::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindowImpl* native = ChromeNative(mWindow);
  TGuiEventTarget* capture = MouseCaptureView();
  // The move cursor promises a drag, so it repeats the conditions of OnMouseDrag and MayMove, and
  // it stays off while another view has captured the mouse.
  const bool moves = native && !ChromeUsesSystemDecorations(native) && MayMove() && !native->IsMaximized() &&
                     (!capture || capture == this);
  SetCursor(moves ? kChromeMoveCursor : 0);
}

void TWindowDragBar::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCursor(0);
}

// ---- TWindowCaption

TWindowCaption::TWindowCaption(TWindow* window, int buttonFlags)
    : mWindow(window), mButtonFlags(buttonFlags) {
  // The children are appended in a fixed order: background, title, icon, drag bar, then the
  // buttons that the flags ask for. Their places are set later, in OnResized.
  mBackground = new TBackgroundView(3);
  InsertChild(mBackground.Get(), ChildCount());
  mTitle = new TTextView(2, 0, 2);
  InsertChild(mTitle.Get(), ChildCount());
  mIcon = new TBitmapView();
  if (TPtr<TBitmap> icon = ChromeSkinBitmap(u"Icons/WindowIcon16.png")) {
    mIcon->SetBitmap(icon.Get());
  } else {
    // A one-pixel bitmap stands in when the skin has no icon file, so the view has a bitmap either
    // way.
    mIcon->SetBitmap(new TCustomBitmap({1, 1}));
  }
  mIcon->SetSize(16, 16);
  // While the icon is hidden, OnResized starts the title at 4; once visible, the icon moves it to
  // 16 + 8 = 24.
  mIcon->SetVisible(false);
  // On the release: the release that follows a press would close a menu opened by the press.
  mIcon->mLeftReleaseAction = [this] { OpenWindowMenu(); };
  InsertChild(mIcon.Get(), ChildCount());
  mDragBar = new TWindowDragBar(window);
  InsertChild(mDragBar.Get(), ChildCount());
  // The same bitmap is passed for both of the button's bitmap arguments. It may be null when the
  // skin lacks the file.
  const auto addButton = [this](const char16_t* bitmapName, int width, std::function<void()> click) {
    TPtr<TBitmap> bitmap = ChromeSkinBitmap(bitmapName);
    TButton* button =
        AddBitmapButton({0, 0}, {width, 18}, bitmap.Get(), bitmap.Get(), std::move(click), nullptr);
    return TPtr<TButton>(button);
  };
  // A close button on its own is 22 wide and one beside others 36. OnResized reads the width back,
  // so this choice also moves the neighbours.
  if (buttonFlags & kCloseButton) {
    mCloseButton =
        addButton(u"Icons/Exit.bmp", buttonFlags == kCloseButton ? 22 : 36, [this] { CloseWindow(); });
  }
  if (buttonFlags & kMaximizeButton) {
    mMaximizeButton = addButton(u"Icons/Maximize.bmp", 22, [this] { ToggleMaximized(); });
  }
  if (buttonFlags & kMinimizeButton) {
    mMinimizeButton = addButton(u"Icons/Minimize.bmp", 22, [this] { MinimizeWindow(); });
  }
  // Focus, title and subtitle all report to one handler, which tells them apart by sender. A
  // native window made after this point would not be observed for focus.
  if (window) {
    if (TWindowImpl* native = window->NativeWindow()) {
      native->mFocusNotifier.AddNotifier(this, &TWindowCaption::OnWindowNotification);
    }
    const_cast<TObservableBaseType<TString>&>(window->Title())
        .AddNotifier(this, &TWindowCaption::OnWindowNotification);
    window->Subtitle().AddNotifier(this, &TWindowCaption::OnWindowNotification);
  }
  // Both need the children made above: the first picks the picture of the maximize button, the
  // second fills the title view.
  RefreshMaximizeBitmaps();
  RefreshTitle();
}

void TWindowCaption::OnWindowNotification(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  TWindowImpl* native = ChromeNative(mWindow);
  // A sender that is not the current native window's focus notifier is taken for a text change.
  // Refreshing the title just computes it again, so that is harmless.
  if (native && sender == &native->mFocusNotifier) {
    RefreshFocusLook();
  } else {
    RefreshTitle();
  }
}

void TWindowCaption::RefreshFocusLook() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindow* window = mWindow.Get();
  // Without a window the caption takes the unfocused look.
  const bool focused = window && window->HasKeyboardFocus();
  mBackground->SetStyle(focused ? 16 : 19);
  mTitle->SetColourStyle(focused ? 2 : 3);
}

TString TWindowCaption::TitleText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindow* window = mWindow.Get();
  if (!window) {
    return TString();
  }
  // A subtitle of "Presets/Lead.bin" and a title of "Synth" give "Lead.bin - Synth". If either
  // part is empty the dash is left out.
  const TString& path = window->Subtitle().Value();
  const TString fileName = ChromeFileNamePart(path);
  const TString& title = window->Title().Value();
  TString text = fileName;
  if (!fileName.IsEmpty() && !title.IsEmpty()) {
    text += u" - ";
  }
  text += title;
  return text;
}

void TWindowCaption::RefreshTitle() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTitle->SetText(TitleText());
}

void TWindowCaption::SetDragBarShown(bool shown) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only a real change lays the caption out again; OnResized is what applies the flag to the bar.
  if (AssignIfChanged(mDragBarShown, shown)) {
    OnResized();
  }
}

void TWindowCaption::RefreshMaximizeBitmaps() {
  if (!mMaximizeButton) {
    return;
  }
  const bool maximized = ChromeIsMaximized(ChromeNative(mWindow));
  TPtr<TBitmap> bitmap = ChromeSkinBitmap(maximized ? u"Icons/Restore.bmp" : u"Icons/Maximize.bmp");
  // Comparing file names avoids setting the same picture again, which matters because each layout
  // comes through here.
  if (bitmap.Get() && mMaximizeButton->RaisedBitmap() &&
      mMaximizeButton->RaisedBitmap()->FileName() == bitmap->FileName()) {
    return;
  }
  mMaximizeButton->SetBitmaps(bitmap.Get(), bitmap.Get(), true);
}

void TWindowCaption::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int width = Width();
  const int height = Height();
  const int buttonY = (height - 18) / 2;
  // Buttons are laid out from the right, with neighbours overlapping by 2. For a width of 300 and
  // a close button of 36, close sits at 262, maximize at 242 and minimize at 222, and x ends at
  // 224. With the icon hidden, 224 - 4 - 4 = 216 remains for the title.
  int x = width - 2;
  if (mCloseButton) {
    mCloseButton->SetPosition(x - mCloseButton->Width(), buttonY);
    x = width - mCloseButton->Width();
  }
  if (mMaximizeButton) {
    mMaximizeButton->SetPosition(x - 22, buttonY);
    x = x - 22 + 2;
  }
  if (mMinimizeButton) {
    mMinimizeButton->SetPosition(x - 22, buttonY);
    x = x - 22 + 2;
  }
  mIcon->SetPosition(4, 2);
  const int left = mIcon->IsVisible() ? mIcon->Width() + 8 : 4;
  const int textWidth = x - left - 4;
  // Without room for text, title and drag bar are both hidden, so neither gets a zero or negative
  // width. With room, they share one rectangle.
  if (textWidth > 0) {
    mDragBar->SetVisible(mDragBarShown);
    mDragBar->SetPosition(left, 0);
    mDragBar->SetSize(textWidth, height);
    mTitle->SetVisible(true);
    mTitle->SetPosition(left, 0);
    mTitle->SetSize(textWidth, height);
  } else {
    mDragBar->SetVisible(false);
    mTitle->SetVisible(false);
  }
  mBackground->SetPosition(0, 0);
  mBackground->SetSize(width, height);
  RefreshMaximizeBitmaps();
}

void TWindowCaption::ToggleMaximized() {
  ChromeToggleMaximized(mWindow.Get());
  // The state has just changed, so the button must switch between its maximize and restore
  // pictures.
  RefreshMaximizeBitmaps();
}

void TWindowCaption::OpenWindowMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindow* window = mWindow.Get();
  if (!window || !window->NativeWindow()) {
    return;
  }
  if (TContextMenu* open = mWindowMenu.Get()) {
    // Holds the old menu while its native window is closed, before a new one is made.
    const TPtr<TContextMenu> keep = open;
    open->DestroyNativeWindow();
  }
  // The entries may run after the caption or the window is gone, so they capture weak references
  // and test them when chosen.
  const TWeakPtr<TWindow> weakWindow(window);
  const TWeakPtr<TWindowCaption> weakCaption(this);
  const auto isMaximized = [weakWindow] { return ChromeIsMaximized(ChromeNative(weakWindow)); };
  TPtr<TMenuEntry> restore = ChromeMenuEntry(u"Restore", [weakWindow, weakCaption] {
    // Going through the caption also updates its button picture; without a caption the window is
    // still toggled directly.
    if (TWindowCaption* caption = weakCaption.Get()) {
      caption->ToggleMaximized();
    } else {
      ChromeToggleMaximized(weakWindow.Get());
    }
  });
  // The query is a function and not a stored value, so it reads the window's state when asked.
  // Restore and Maximize use opposite answers, which leaves one of the two enabled.
  restore->SetEnabledQuery(isMaximized);
  TPtr<TMenuEntry> minimize = ChromeMenuEntry(u"Minimize", [weakWindow] {
    if (TWindow* target = weakWindow.Get()) {
      target->Minimize();
    }
  });
  TPtr<TMenuEntry> maximize = ChromeMenuEntry(u"Maximize", [weakWindow, weakCaption] {
    if (TWindow* target = weakWindow.Get()) {
      target->Maximize();
    }
    if (TWindowCaption* caption = weakCaption.Get()) {
      caption->RefreshMaximizeBitmaps();
    }
  });
  maximize->SetEnabledQuery([isMaximized] { return !isMaximized(); });
  TPtr<TMenuEntry> close = ChromeMenuEntry(u"Close", [weakWindow] {
    if (TWindow* target = weakWindow.Get()) {
      target->RequestClose();
    }
  });
  close->mBeginsGroup = true;
  const TContextMenuEntries entries = {restore, minimize, maximize, close};
  const TPointT<int> corner = mIcon->AbsolutePosition();
  TPtr<TContextMenu> menu =
      new TContextMenu(mIcon.Get(), TString(u"Window Menu"), entries, {corner.mX, corner.mY + mIcon->Height()}, false);
  mWindowMenu = menu.Get();
}

void TWindowCaption::MinimizeWindow() {
  TWindow* window = mWindow.Get();
  if (!window) {
    return;
  }
  TWindowImpl* native = window->NativeWindow();
  // A modal dialog, or a window inside a modal loop, passes the request to its root window, so the
  // whole group is minimized and not just the dialog.
  if (window->Kind() == TWindow::kModalDialog || (native && native->IsInModalLoop())) {
    window = window->Root();
  }
  window->Minimize();
}

void TWindowCaption::CloseWindow() {
  if (TWindow* window = mWindow.Get()) {
    window->RequestClose();
  }
}

// ---- TWindowResizeBorder

TWindowResizeBorder::TWindowResizeBorder(TWindow* window) : mWindow(window) {}

// Zones run clockwise from the top edge: 0 top, 1 top right, 2 right, 3 bottom right, 4 bottom, 5
// bottom left, 6 left, 7 top left. The result is -1 outside the view and in its interior. Cursor
// choice and edge movement both depend on these numbers.
int TWindowResizeBorder::ZoneAt(int x, int y, int width, int height) {
  if (x < 0 || y < 0 || x >= width || y >= height) {
    return -1;
  }
  // Corners reach 20 along the edges, or half the side in a small view, so that opposite corners
  // don't overlap: a width of 30 gives 15. In a view of 200 by 100 the point (190, 85) gives 3
  // whatever the strip thickness, because it lies in the grip square.
  const int cx = std::min(width / 2, 20);
  const int cy = std::min(height / 2, 20);
  const int t = kThickness;
  const bool top = y < t;
  const bool bottom = y >= height - t;
  const bool left = x < t;
  const bool right = x >= width - t;
  // Bottom-right: the grip square, the right strip's lower end and the bottom strip's right end.
  if ((x >= width - cx && y >= height - cx && y < height - cx + cy) || (right && y >= height - cy) ||
      (bottom && x >= width - cx)) {
    return 3;
  }
  if ((top && x < cx) || (left && y < cy)) {
    return 7;
  }
  if (top && x >= cx && x < width - cx) {
    return 0;
  }
  if ((top && x >= width - cx) || (right && y < cy)) {
    return 1;
  }
  if ((left && y >= height - cy) || (bottom && x < cx)) {
    return 5;
  }
  if (bottom && x >= cx && x < width - cx) {
    return 4;
  }
  if (left && y >= cy && y < height - cy) {
    return 6;
  }
  if (right && y >= cy && y < height - cy) {
    return 2;
  }
  return -1;
}

// Opposite zones share a cursor, since they resize along the same axis or diagonal. No zone gives
// -1.
int TWindowResizeBorder::ZoneCursor(int zone) {
  switch (zone) {
    case 0:
    case 4:
      return 20;
    case 2:
    case 6:
      return 21;
    case 3:
    case 7:
      return 22;
    case 1:
    case 5:
      return 23;
    default:
      return -1;
  }
}

bool TWindowResizeBorder::MayResize() const {
  TWindowImpl* native = ChromeNative(mWindow);
  return native && native->IsResizable() && !native->IsMaximized();
}

int TWindowResizeBorder::ZoneAtWindowPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!MayResize()) {
    return -1;
  }
  // The point arrives in window coordinates, while ZoneAt expects it relative to this view.
  const TPointT<int>& origin = AbsolutePosition();
  return ZoneAt(x - origin.mX, y - origin.mY, Width(), Height());
}

bool TWindowResizeBorder::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The view counts as hit only on its strips and grip square, so its interior does not take the
  // mouse from what lies there. When resizing is not allowed, no point hits at all.
  return TView::ContainsPoint(x, y) && ZoneAtWindowPoint(x, y) != -1;
}

void TWindowResizeBorder::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> area = AbsoluteRect();
  const TColor colour = skin->DarkBodyColor();
  const int t = kThickness;
  // The four strips overlap at the corners, which doesn't show because they are painted fully
  // opaque in one colour.
  port.FillRect({area.mX, area.mY, area.mWidth, t}, colour, 1.0f);
  port.FillRect({area.mX, area.mY + area.mHeight - t, area.mWidth, t}, colour, 1.0f);
  port.FillRect({area.mX, area.mY, t, area.mHeight}, colour, 1.0f);
  port.FillRect({area.mX + area.mWidth - t, area.mY, t, area.mHeight}, colour, 1.0f);
}

void TWindowResizeBorder::UpdateCursor(int x, int y) { SetCursor(ZoneCursor(ZoneAtWindowPoint(x, y))); }

bool TWindowResizeBorder::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateCursor(x, y);
  return false;
}

void TWindowResizeBorder::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateCursor(x, y);
}

void TWindowResizeBorder::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateCursor(x, y);
}

bool TWindowResizeBorder::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ZoneAtWindowPoint(x, y) != -1;
}

void TWindowResizeBorder::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // If the window is gone the old zone stays, but OnMouseDrag then finds no window either and
  // changes nothing.
  if (!ChromeTakeStart(mWindow.Get(), mStartPosition, mStartSize)) {
    return;
  }
  // The zone is fixed for the whole drag, so the moving edges stay the same even when the pointer
  // wanders into another zone.
  mZone = ZoneAtWindowPoint(x, y);
  const TPointT<int> pointer = TCursor::ScreenPosition();
  const bool movesTop = mZone == 0 || mZone == 1 || mZone == 7;
  const bool movesBottom = mZone == 3 || mZone == 4 || mZone == 5;
  const bool movesLeft = mZone == 5 || mZone == 6 || mZone == 7;
  const bool movesRight = mZone == 1 || mZone == 2 || mZone == 3;
  // The gap between the moving edge and the pointer, so the edge doesn't jump on the first move.
  // With the right edge at 100 + 400 = 500 and the pointer at 497 it is 3; a pointer at 547 then
  // puts the edge at 550. An axis that doesn't move keeps 0.
  mGrabOffset = {0, 0};
  if (movesTop) {
    mGrabOffset.mY = mStartPosition.mY - pointer.mY;
  } else if (movesBottom) {
    mGrabOffset.mY = mStartPosition.mY + mStartSize.mY - pointer.mY;
  }
  if (movesLeft) {
    mGrabOffset.mX = mStartPosition.mX - pointer.mX;
  } else if (movesRight) {
    mGrabOffset.mX = mStartPosition.mX + mStartSize.mX - pointer.mX;
  }
}

bool TWindowResizeBorder::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindow* window = mWindow.Get();
  TWindowImpl* native = ChromeNative(mWindow);
  if (!window || !native || mZone == -1) {
    return true;
  }
  const TPointT<int> pointer = TCursor::ScreenPosition();
  // The minimum is held in UI units and has to be compared with pixel sizes below.
  const TPointT<int> minimum = UnscaleByRatio(native->MinimumSize(), window->UIScale());
  // Starts again from the recorded edges on every move, so a size clamped earlier recovers as soon
  // as the pointer comes back.
  int left = mStartPosition.mX;
  int top = mStartPosition.mY;
  int right = mStartPosition.mX + mStartSize.mX;
  int bottom = mStartPosition.mY + mStartSize.mY;
  const bool movesTop = mZone == 0 || mZone == 1 || mZone == 7;
  const bool movesBottom = mZone == 3 || mZone == 4 || mZone == 5;
  const bool movesLeft = mZone == 5 || mZone == 6 || mZone == 7;
  const bool movesRight = mZone == 1 || mZone == 2 || mZone == 3;
  if (movesTop) {
    top = pointer.mY + mGrabOffset.mY;
  } else if (movesBottom) {
    bottom = pointer.mY + mGrabOffset.mY;
  }
  if (movesLeft) {
    left = pointer.mX + mGrabOffset.mX;
  } else if (movesRight) {
    right = pointer.mX + mGrabOffset.mX;
  }
  const int width = std::max(right - left, minimum.mX);
  const int height = std::max(bottom - top, minimum.mY);
  // A moving left or top edge is placed from the fixed right or bottom edge, so that a clamped
  // size keeps that edge where it was.
  if (movesLeft) {
    // With the right edge at 500, a minimum width of 300 and the pointer asking for a left edge of
    // 300, the width 200 is raised to 300 and the left edge becomes 200.
    left = right - width;
  }
  if (movesTop) {
    top = bottom - height;
  }
  // Position and size go in one call, so a drag of the left or top edge needs no separate move.
  // The position stays in pixels and the size goes back to UI units.
  native->SetPositionAndSize({left, top}, ScaleByRatio({width, height}, window->UIScale()));
  return true;
}

// ---- TWindowResizeCorner

TWindowResizeCorner::TWindowResizeCorner(TWindow* window) : mWindow(window) {
  TPtr<TBitmap> grip = ChromeSkinBitmap(u"Icons/ResizeCorner.bmp");
  mGrip = new TRecolorableBitmapView(grip.Get());
  InsertChild(mGrip.Get(), ChildCount());
  // Without a grip bitmap the corner has size zero and offers nothing to grab.
  const TPointT<int> size = grip ? grip->Size() : TPointT<int>{};
  mGrip->SetSize(size.mX, size.mY);
  SetSize(size.mX, size.mY);
  SetCursor(kChromeDiagonalCursor);
  // Called here because the grip needs its colours before the first change of skin; mGrip must
  // exist by then.
  OnSkinChanged();
}

bool TWindowResizeCorner::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindowImpl* native = ChromeNative(mWindow);
  return mEnabled && native && native->IsResizable() && !native->IsMaximized();
}

void TWindowResizeCorner::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!ChromeTakeStart(mWindow.Get(), mStartPosition, mStartSize)) {
    return;
  }
  const TPointT<int> pointer = TCursor::ScreenPosition();
  // The gap from the pointer to the window's bottom-right corner, kept for the whole drag.
  mGrabOffset = {mStartPosition.mX + mStartSize.mX - pointer.mX,
                 mStartPosition.mY + mStartSize.mY - pointer.mY};
}

bool TWindowResizeCorner::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindow* window = mWindow.Get();
  TWindowImpl* native = ChromeNative(mWindow);
  if (!window || !native) {
    return true;
  }
  const TPointT<int> pointer = TCursor::ScreenPosition();
  const TPointT<int> minimum = UnscaleByRatio(native->MinimumSize(), window->UIScale());
  // The top-left corner stays fixed, so only a size is set. Starting at x 100 with a width of 400
  // and the pointer at 495, the gap is 5; a pointer at 545 gives 545 + 5 - 100 = 450.
  const int width = std::max(pointer.mX + mGrabOffset.mX - mStartPosition.mX, minimum.mX);
  const int height = std::max(pointer.mY + mGrabOffset.mY - mStartPosition.mY, minimum.mY);
  native->SetSize(ScaleByRatio({width, height}, window->UIScale()));
  return true;
}

void TWindowResizeCorner::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || !mGrip) {
    return;
  }
  const TColor back = colours->mBody_Back.Value();
  // Both grip shades derive from the body colour, one at half and one at one and a half times its
  // value, so the grip follows the theme.
  mGrip->SetColors(back / 2.0f, back * 1.5f);
}
