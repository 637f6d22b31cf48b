/*
 * Lets the user pick one entry from texts or bitmaps and writes its index to a bound int value,
 * whose change notifier repaints the box. Open builds the list window at the place PlacePopUpList
 * works out; the step buttons go through Step and Choose, the wheel through WheelStep. SetValue
 * resets items, options and buttons, so it must come before the calls that set them. With no
 * entries a placeholder fills the list, and mHasEntries keeps its index from reaching the value.
 */
#include "gui/widgets/menus/PopUpMenu.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/windows/WindowImpl.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/ObservableEnum.h"
#include "document/Serializable.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/WeakValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/menus/PopupListView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"

#include <algorithm>
#include <cmath>

namespace {

// Height in units of the row that holds the search field; it is added to the list's height when
// the field is in use.
constexpr int kPopUpMenuSearchRow = 20;

// Takes a pointer to the colour's member, so callers need no null check of their own: without skin
// colours the result is black.
TColor PopUpMenuColour(TObservableBaseType<TColor> TSkinColors::*member) {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? (colours->*member).Value() : TColor(0, 0, 0);
}

// The rows that fit into a space (units) above or below the menu.
int PopUpMenuHeightForSpace(double space, int searchRow, int entryCount) {
  const int rows = int((space - searchRow) / TPopUpMenu::kRowHeight) - 1;
  return std::min(rows, entryCount) * TPopUpMenu::kRowHeight + searchRow;
}

}  // namespace

// menu and work are in screen pixels, while menuWidth, widestEntry and the resulting size are in
// units; scale converts between them. The position returned is in pixels again.
TPopUpListPlacement PlacePopUpList(const TRectT<int>& menu, const TRectT<int>& work, double scale, int entryCount,
                                   int widestEntry, int menuWidth, bool searchField) {
  const int searchRow = searchField ? kPopUpMenuSearchRow : 0;
  const int fullHeight = entryCount * TPopUpMenu::kRowHeight + searchRow;
  const int workBottom = work.mY + work.mHeight;
  // A menu in the lower half of the work area opens its list upwards, otherwise downwards.
  const bool lowerHalf = menu.mY > work.mY + work.mHeight / 2;
  int height = fullHeight;
  if (lowerHalf) {
    // There is more space above than below here, so a list that would fit below the menu's top
    // also fits above it and keeps its full height. Otherwise the rows are counted from the space
    // above.
    if (menu.mY + fullHeight * scale > workBottom) {
      height = PopUpMenuHeightForSpace((menu.mY - work.mY) / scale, searchRow, entryCount);
    }
  } else {
    const int menuBottom = menu.mY + menu.mHeight;
    if (menuBottom + fullHeight * scale > workBottom) {
      height = PopUpMenuHeightForSpace((workBottom - menuBottom) / scale, searchRow, entryCount);
    }
  }
  // The list is at least as wide as the menu.
  int width = std::max(menuWidth, widestEntry);
  // A list too low for its entries gets 16 more units of width.
  if (height / TPopUpMenu::kRowHeight < entryCount) {
    width += 16;
  }
  // Three quarters of the work area is the limit, converted to units: 1920 pixels at scale 1.5
  // give 1440 / 1.5 = 960 units.
  width = std::min(width, int(work.mWidth * 3 / 4 / scale));
  TPopUpListPlacement placement;
  placement.mWidth = width;
  placement.mHeight = height;
  int x = menu.mX;
  // The list touches the menu: its bottom edge lies on the menu's top when it opens upwards, its
  // top edge on the menu's bottom otherwise.
  const int y = lowerHalf ? menu.mY - int(std::lround(height * scale)) : menu.mY + menu.mHeight;
  const int pixelWidth = int(std::lround(width * scale));
  if (x < work.mX) {
    x = work.mX;
  } else if (x + pixelWidth > work.mX + work.mWidth) {
    // A list reaching past the right edge is moved left, but not beyond the left edge of the work
    // area.
    x = std::max(work.mX, work.mX + work.mWidth - pixelWidth);
  }
  placement.mPosition = {x, y};
  return placement;
}

// ---- construction

TPopUpMenu::TPopUpMenu() : TPopUpMenuBase(false) {}

TPopUpMenu::TPopUpMenu(TValue<int>* value) : TPopUpMenuBase(false) { SetValue(value); }

// The value goes first because SetValue puts the placeholder back in place of the entries; the
// names set before it would be lost.
TPopUpMenu::TPopUpMenu(TObservableEnumBase* value) : TPopUpMenuBase(false) {
  SetValue(value);
  if (value) {
    SetItems(value->GetValueNames(), {});
  }
}

// The value can outlive the menu, so its notifier has to go. The list window is closed as well,
// since its frame was built with a pointer to this menu.
TPopUpMenu::~TPopUpMenu() {
  if (TValue<int>* value = mValue.Get()) {
    value->RemoveDidChangeNotifier<&TPopUpMenu::Invalidate>(this);
  }
  CloseList();
}

// Moves the change notifier from the old value to the new one and returns the menu to its starting
// state, even when the same value is passed again. Items, placeholder, separators and the like
// must be set afterwards.
void TPopUpMenu::SetValue(TValue<int>* value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TValue<int>* old = mValue.Get()) {
    old->RemoveDidChangeNotifier<&TPopUpMenu::Invalidate>(this);
  }
  mValue = value;
  if (value) {
    value->AddDidChangeNotifier<&TPopUpMenu::Invalidate>(this);
  }
  mSeparatorAfterFirst = false;
  mSeparatorBeforeLast = false;
  mDrawsValueField = true;
  mArrowAllowed = true;
  mStepButtonsShown = false;
  mSteppingEnabled = true;
  mSearchField = false;
  mPlaceholder = ExpandProductPlaceholders(TString(u"None"));
  mEntries = {mPlaceholder};
  mBoxTexts = {mPlaceholder};
  mBitmapEntries.clear();
  // The placeholder set above occupies a row but is not an entry, so choosing it leaves the value
  // alone.
  mHasEntries = false;

  // The button actions hold the menu weakly: they do not keep it alive, and do nothing once it has
  // gone.
  const TWeakPtr<TPopUpMenu> weak(this);
  const TPtr<TIncDecButtonPair> steps = new TIncDecButtonPair();
  if (TView* row = steps->ChildCount() > 0 ? steps->ChildAt(0) : nullptr) {
    if (TDynamicLayoutView* layout = dynamic_cast<TDynamicLayoutView*>(row)) {
      layout->SetBackgroundStyle(0);
    }
  }
  // Makes the action for one arrow and mouse button. The number, 0 for left and 1 for right, is
  // handed on to the selection action.
  const auto step = [weak](bool next, int button) {
    return [weak, next, button] {
      if (TPopUpMenu* menu = weak.Get()) {
        next ? menu->StepNext(button) : menu->StepPrevious(button);
      }
    };
  };
  steps->IncrementArrow()->mLeftReleaseAction = step(true, 0);
  steps->IncrementArrow()->mRightReleaseAction = step(true, 1);
  steps->DecrementArrow()->mLeftReleaseAction = step(false, 0);
  steps->DecrementArrow()->mRightReleaseAction = step(false, 1);
  // Hidden to match mStepButtonsShown, which was reset above; SetShowIncDecButtons compares
  // against that flag and would otherwise skip a needed change.
  steps->SetVisible(false);
  ReplaceStepButtons(steps.Get());

  ReplaceArrowButton([weak] {
    if (TPopUpMenu* menu = weak.Get()) {
      menu->Open();
    }
  });
  SetSize(60, 18);
  OnResized();
  OnEnabledChanged();
}

void TPopUpMenu::RunSelectionAction(int button) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSelectionAction) {
    // The action may release the menu, so it is held until the call returns.
    const TPtr<TView> keep = this;
    mSelectionAction(button);
  }
}

// Gives -1 when no value is bound; Step, Draw and TooltipText treat that as nothing chosen.
int TPopUpMenu::CurrentValue() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ValueOr(mValue, -1);
}

// The placeholder is counted too, so a menu without entries gives 1. Bitmaps are counted when
// there are no texts.
int TPopUpMenu::EntryCount() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mEntries.empty() ? int(mBitmapEntries.size()) : int(mEntries.size());
}

// With bitmaps the list gets empty texts that just fix the number of rows; DrawListRow takes
// pictures and texts from the menu itself.
std::vector<TString> TPopUpMenu::RowTexts() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mBitmapEntries.empty()) {
    return std::vector<TString>(mBitmapEntries.size());
  }
  return mEntries;
}

// ---- items

void TPopUpMenu::UpdateArrow(size_t count) {
  if (mArrowButton) {
    // With a single entry or none there is nothing to choose, so the arrow is hidden.
    mArrowButton->SetVisible(mArrowAllowed && count > 1);
  }
}

// The entries are shown in the list, the box texts in the closed menu. Empty box texts mean that
// both show the same.
void TPopUpMenu::SetItems(const std::vector<TString>& entries, const std::vector<TString>& boxTexts) {
  const std::vector<TString>& box = boxTexts.empty() ? entries : boxTexts;
  // The has-entries state takes part: an entry that reads like the placeholder is an entry.
  if (entries == mEntries && box == mBoxTexts && mBitmapEntries.empty() && mHasEntries == !entries.empty()) {
    return;
  }
  mEntries = entries;
  mBoxTexts = box;
  mBitmapEntries.clear();
  ShowItems(entries.size(), !entries.empty());
}

// Bitmaps alone: both text lists are emptied, so EntryCount goes by the bitmaps. An empty vector
// brings the placeholder back through ShowItems.
void TPopUpMenu::SetBitmapItems(const std::vector<TPtr<TBitmap>>& bitmaps) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (bitmaps == mBitmapEntries && mEntries.empty() && mBoxTexts.empty()) {
    return;
  }
  mBitmapEntries = bitmaps;
  mEntries.clear();
  mBoxTexts.clear();
  ShowItems(bitmaps.size(), !bitmaps.empty());
}

void TPopUpMenu::SetItemsWithBitmaps(const std::vector<TPtr<TBitmap>>& bitmaps, const std::vector<TString>& entries,
                                     const std::vector<TString>& boxTexts) {
  const std::vector<TString>& box = boxTexts.empty() ? entries : boxTexts;
  // Unchanged content returns early, which spares an open list from being filled again.
  if (bitmaps == mBitmapEntries && entries == mEntries && box == mBoxTexts && mHasEntries == !entries.empty()) {
    return;
  }
  mBitmapEntries = bitmaps;
  mEntries = entries;
  mBoxTexts = box;
  ShowItems(bitmaps.size(), !entries.empty());
}

// Without entries the list shows the placeholder, which does not count as an entry.
void TPopUpMenu::ShowItems(size_t count, bool hasEntries) {
  UpdateArrow(count);
  mHasEntries = hasEntries;
  if (!hasEntries) {
    mEntries.push_back(mPlaceholder);
    mBoxTexts.push_back(mPlaceholder);
  }
  RefreshOpenList();
  Invalidate();
}

void TPopUpMenu::SetPlaceholderText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mPlaceholder, text)) {
    return;
  }
  // With real entries in place the new text is just kept for values out of range, where Draw falls
  // back to it.
  if (!mHasEntries && mBitmapEntries.empty()) {
    // The placeholder entry shows the new text.
    mEntries = {mPlaceholder};
    mBoxTexts = {mPlaceholder};
  }
  Invalidate();
}

void TPopUpMenu::SetShowIncDecButtons(bool show) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mStepButtonsShown, show)) {
    return;
  }
  if (mStepButtons) {
    mStepButtons->SetVisible(show);
  }
  Invalidate();
}

void TPopUpMenu::RefreshOpenList() {
  if (!IsListOpen()) {
    return;
  }
  TPopupMainFrameView* frame = dynamic_cast<TPopupMainFrameView*>(mListWindow.Get()->MainFrameView());
  if (!frame) {
    return;
  }
  // An open list holds its own copy of the row texts, so it is given the new ones together with
  // the has-entries state before it is repainted.
  frame->List()->SetItems(RowTexts());
  frame->SetHasEntries(mHasEntries);
  frame->List()->Invalidate();
}

// ---- stepping and choosing

void TPopUpMenu::Step(int button, bool next) {
  const TPtr<TView> keep = this;
  if (mSelectionAction) {
    mSelectionAction(button);
  }
  const int count = EntryCount();
  if (count <= 0) {
    return;
  }
  const int value = CurrentValue();
  int stepped = 0;
  if (next) {
    // Wraps round at the ends: with 5 entries, next from 4 gives 5 % 5 = 0 and previous from 0
    // gives 4 % 5 = 4. With nothing chosen (-1), next starts at the first entry and previous at
    // the last.
    stepped = value == -1 ? 0 : (value + 1) % count;
  } else {
    stepped = value == -1 ? count - 1 : (value + count - 1) % count;
  }
  // A remainder in C++ can be negative. A value of -3 with 5 entries gives -2 for next, which
  // becomes (-2 + 5) % 5 = 3.
  stepped = ((stepped % count) + count) % count;
  Choose(stepped, button);
}

void TPopUpMenu::StepNext(int button) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Step(button, true);
}
void TPopUpMenu::StepPrevious(int button) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Step(button, false);
}

// The value is set before the action runs, so the action sees the new choice. Without real entries
// the value stays as it is and just the action runs.
void TPopUpMenu::Choose(int index, int button) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  if (mHasEntries) {
    if (TValue<int>* value = mValue.Get()) {
      value->SetValue(index);
    }
  }
  if (mSelectionAction) {
    mSelectionAction(button);
  }
}

// The wheel steps through the entries while the list is closed, stopping at either end.
bool TPopUpMenu::WheelStep(bool down) {
  const int count = EntryCount();
  if (IsListOpen() || count <= 1) {
    return false;
  }
  if (mHasEntries) {
    if (TValue<int>* value = mValue.Get()) {
      // With 4 entries, down from 3 gives min(4, 3) = 3. From -1 both directions land on 0.
      value->SetValue(down ? std::min(value->Value() + 1, count - 1) : std::max(value->Value() - 1, 0));
    }
  }
  return true;
}

// ---- the list window

bool TPopUpMenu::IsListOpen() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TViewWindow* window = mListWindow.Get();
  return window && window->IsOpen();
}

void TPopUpMenu::CloseList() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TViewWindow* window = mListWindow.Get()) {
    // Holds the window while its native part is destroyed, in case that releases the last other
    // reference.
    const TPtr<TViewWindow> keep = window;
    window->DestroyNativeWindow();
  }
}

// The widest picture and the widest text are added even if they belong to different entries, so
// the result can exceed what a single row needs: 16 and 80 give 20 + 86 = 106.
int TPopUpMenu::WidestEntryWidth() const {
  int bitmaps = 0;
  for (const TPtr<TBitmap>& bitmap : mBitmapEntries) {
    if (bitmap) {
      bitmaps = std::max(bitmaps, bitmap->Size().mX);
    }
  }
  int texts = 0;
  for (const TString& entry : mEntries) {
    texts = std::max(texts, StaticTextWidth(entry, 0));
  }
  return (bitmaps + 4) + (texts + 6);
}

// Does nothing when disabled or already open, so there is one list at a time. The window gets its
// main frame first, then its place, and the focus goes in last, once the window is shown.
void TPopUpMenu::Open() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEnabled() || IsListOpen()) {
    return;
  }
  const TPtr<TView> keep = this;
  // Runs before the entries are read, so the action can still fill or change them. The parent
  // window is looked up after it for the same reason.
  if (mBeforeOpenAction) {
    mBeforeOpenAction();
  }
  TMainFrameView* mainFrame = MainFrame();
  TWindow* parent = mainFrame ? mainFrame->FrameWindow() : nullptr;
  // A pop-up belongs to the window the menu is shown in; a menu outside one has nothing to
  // open from.
  if (!parent) {
    return;
  }
  TPtr<TViewWindow> window = new TViewWindow(parent, TWindow::kPopupList);
  mListWindow = window.Get();
  TPtr<TPopupMainFrameView> frame = new TPopupMainFrameView(this, mValue.Get(), RowTexts(), mHasEntries);
  window->SetMainFrameView(frame.Get());
  // A scale of zero or less would spoil the divisions in PlacePopUpList, so 1.0 is used instead.
  const double scale = parent->UIScale().Quotient() > 0.0 ? parent->UIScale().Quotient() : 1.0;
  const TPointT<int> origin = parent->WindowToScreen(AbsolutePosition());
  const TRectT<int> menuOnScreen{origin.mX, origin.mY, int(std::lround(Width() * scale)),
                                 int(std::lround(Height() * scale))};
  // The work area is asked for at a point 8 units inside the menu, which selects the screen that
  // shows the menu's top left corner.
  const TRectT<int> work = GetScreenWorkArea(parent->WindowToScreen({AbsolutePosition().mX + 8, AbsolutePosition().mY + 8}));
  const TPopUpListPlacement placement =
      PlacePopUpList(menuOnScreen, work, scale, EntryCount(), WidestEntryWidth(), Width(), mSearchField);
  if (TWindowImpl* native = window->NativeWindow()) {
    native->SetPositionAndSize(placement.mPosition, {placement.mWidth - 2, placement.mHeight});
    native->Show(false, true);
  }
  TPopupListView* list = frame->List();
  if (mSearchField) {
    list->ShowSearchField();
    list->SearchField()->TakeFocus();
  } else {
    list->TakeFocus();
  }
}

// ---- mouse, layout, drawing

bool TPopUpMenu::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without the mouse capture the release is not handled here.
  if (!HasMouseCapture()) {
    return false;
  }
  // While the button is held, repeats after the list has opened are consumed and leave the capture
  // in place.
  if ((modifiers & kMouseAutoRepeat) && IsListOpen()) {
    return true;
  }
  // Open runs a callback that may release the menu, and the capture still has to be given back
  // afterwards.
  const TPtr<TView> keep = this;
  Open();
  ReleaseMouseCapture(x, y, modifiers);
  return true;
}

void TPopUpMenu::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!mDrawsValueField || !skin) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  skin->DrawCompactValueField(port, rect, rect, TString(), 0, true);
  TRectT<int> area = TextArea(mStepButtonsShown);
  // Four units go to the text's margins, so with no more than that there is nothing to draw into.
  if (area.mWidth <= 4) {
    return;
  }
  TColor text = PopUpMenuColour(&TSkinColors::mValueBox_Font);
  const TColor back = PopUpMenuColour(&TSkinColors::mValueBox_Back);
  if (!IsEnabled()) {
    text.Blend(back, 0.35f);
  }
  const int count = EntryCount();
  const int value = CurrentValue();
  // The picture comes first and takes its width from the area. From 60 units, a picture 16 wide
  // leaves 60 - 2 - 16 = 42, and the text gets 38 of them, starting 20 units from the area's left
  // edge.
  if (!mBitmapEntries.empty() && value >= 0 && value < count && value < int(mBitmapEntries.size()) &&
      mBitmapEntries[size_t(value)]) {
    TBitmap* bitmap = mBitmapEntries[size_t(value)].Get();
    if (TRecolorableBitmap* recolourable = dynamic_cast<TRecolorableBitmap*>(bitmap)) {
      // The list rows use the same bitmap object with other colours, so the colours have to be set
      // again before each drawing.
      recolourable->SetRecolor(true, text, back);
    }
    bitmap->SetColorKey(true, TColor(0, 0, 0));
    area.mX += 2;
    area.mWidth -= 2;
    const TPointT<int> size = bitmap->Size();
    bitmap->Draw(port, {area.mX + 1, rect.mY + (rect.mHeight - size.mY) / 2}, 1.0f);
    const int used = std::min(area.mWidth - 1, size.mX);
    area.mX += used;
    area.mWidth -= used;
  }
  if (!mEntries.empty()) {
    const TRectT<int> textRect{area.mX + 2, area.mY + 2, area.mWidth - 4, area.mHeight - 4};
    // A value out of range, including -1, shows the placeholder.
    const TString& shown = value >= 0 && value < int(mBoxTexts.size()) ? mBoxTexts[size_t(value)] : mPlaceholder;
    const TString fitted = AbbreviateTextToWidth(shown, textRect.mWidth < 3 ? 0 : textRect.mWidth - 2, 0);
    DrawTextInRect(port, textRect, fitted, 0, text, 0);
  }
}

void TPopUpMenu::DrawListRow(TSurface& port, const TRectT<int>& rect, int index, bool isCurrent, bool selected,
                             bool focused) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TColor valueFont = PopUpMenuColour(&TSkinColors::mValueBox_Font);
  // The entry matching the current value is painted brighter than the others. A selected row
  // replaces both shades with the selection colours, in their stand-by form when the list lacks
  // the focus.
  TColor text = isCurrent ? valueFont * 1.2f : valueFont / 1.2f;
  TColor second = PopUpMenuColour(&TSkinColors::mValueBox_Back);
  if (selected) {
    text = PopUpMenuColour(focused ? &TSkinColors::mSelection_Font : &TSkinColors::mStandBy_Selection_Font);
    second = PopUpMenuColour(focused ? &TSkinColors::mSelection_Back : &TSkinColors::mStandBy_Selection_Back);
  }
  int textX = rect.mX;
  if (index >= 0 && index < int(mBitmapEntries.size()) && mBitmapEntries[size_t(index)]) {
    TBitmap* bitmap = mBitmapEntries[size_t(index)].Get();
    bitmap->SetColorKey(true, TColor(0, 0, 0));
    if (TRecolorableBitmap* recolourable = dynamic_cast<TRecolorableBitmap*>(bitmap)) {
      recolourable->SetRecolor(true, text, second);
    }
    const TPointT<int> size = bitmap->Size();
    bitmap->Draw(port, {rect.mX + 2, rect.mY + (rect.mHeight - size.mY) / 2}, 1.0f);
    // The text starts after the picture. The limit keeps the start inside the row even for a
    // picture wider than the row.
    textX = rect.mX + std::min(rect.mWidth - 3, size.mX) + 2;
  }
  if (mHasEntries && index >= 0 && index < int(mEntries.size())) {
    const TString fitted = AbbreviateTextToWidth(mEntries[size_t(index)], rect.mWidth - 2, 0);
    DrawTextInRect(port, {textX + 2, rect.mY + 2, rect.mWidth - (textX - rect.mX) - 2, rect.mHeight - 4}, fitted, 0,
                   text, 0);
  } else if (!mHasEntries && index == 0) {
    DrawTextInRect(port, {textX + 2, rect.mY + 2, rect.mWidth - 2, rect.mHeight - 4}, mPlaceholder, 0, text, 0);
  }
  const int count = EntryCount();
  TColor line = valueFont;
  line.Blend(PopUpMenuColour(&TSkinColors::mValueBox_Back), 0.5f);
  // The line lies on the row's bottom edge, so the separator before the last entry belongs to the
  // row above it: with 5 entries these are rows 0 and 3.
  if ((mSeparatorAfterFirst && count > 1 && index == 0) || (mSeparatorBeforeLast && count >= 2 && index == count - 2)) {
    port.DrawHorizontalLine({rect.mX + 1, rect.mY + rect.mHeight - 1}, rect.mWidth - 2, line, 1.0f);
  }
}

// Gives the full text when it has to be shortened to fit and an empty one otherwise, so a tooltip
// appears where it adds something. The room is worked out from the menu's width less buttons,
// picture and margins: 100 wide with a 16 wide arrow leaves 100 - 16 - 4 = 80.
TString TPopUpMenu::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mHasEntries) {
    return TString();
  }
  const int value = CurrentValue();
  const TString& text = value >= 0 && value < int(mEntries.size()) ? mEntries[size_t(value)] : mPlaceholder;
  int width = Width();
  if (mStepButtonsShown && mStepButtons) {
    width -= mStepButtons->Width();
  }
  if (!mBitmapEntries.empty() && value >= 0 && value < int(mBitmapEntries.size()) && mBitmapEntries[size_t(value)]) {
    width -= 2 + std::min(width - 1, mBitmapEntries[size_t(value)]->Size().mX);
  }
  if (mArrowButton && mArrowButton->IsVisible()) {
    width -= mArrowButton->Width();
  }
  width -= 4;
  // A narrow menu can bring the width below zero, so it is limited to 0 before the text is fitted.
  const TString fitted = AbbreviateTextToWidth(text, std::max(width, 0), 0);
  return fitted.Length() < text.Length() ? text : TString();
}
