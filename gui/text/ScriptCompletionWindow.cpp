/*
 * Runs the list of completion proposals that opens beside the line being edited. The window builds
 * a frame, the frame turns the proposals into row texts and builds the list, and the window then
 * places itself using the frame's size. A row number in the list is also the index into the
 * frame's stored proposals, which is how accepting and drawing find the proposal behind a row. A
 * button release in the list goes through the frame to the accept function and then closes the
 * window. The list holds both window and frame weakly and checks them before use.
 */
#include "gui/text/ScriptCompletionWindow.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/windows/WindowImpl.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/windows/PreviousWindow.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>

namespace {

constexpr int kCodeFontRole = 5;
// Clear of the line above or below which the list opens.
constexpr int kLineGap = 2;
// The monitor is the one nearest this far into the line.
constexpr int kMonitorProbeOffset = 8;
constexpr float kDeprecatedTextAmount = 0.35f;

// The theme's index of a main colour (the list names its colours by index).
int MainColourIndex(TObservableBaseType<TColor> TSkinColors::*member, int fallback) {
  TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return fallback;
  }
  for (int index = 0; index < TSkinColors::GroupSize(0); ++index) {
    // Compares addresses, not values, because two theme colours can hold the same value. A colour
    // outside group 0 is not found and yields the fallback.
    if (&colours->ColorAt(0, index) == &(colours->*member)) {
      return index;
    }
  }
  return fallback;
}

// A missing field, a field without a window and a field in a hidden window all lead to the default
// parent window.
TWindow* CompletionParentWindow(TView* textField) {
  TWindow* window = textField ? textField->Window() : nullptr;
  return window && window->IsVisible() ? window : DefaultParentWindow();
}

}  // namespace

// ---- the window

TScriptCompletionWindow::TScriptCompletionWindow(TView* textField, const std::deque<lsp::CompletionItem>& items,
                                                 const TPointT<int>& anchor, int lineHeight, TAcceptFunction accept)
    : TViewWindow(CompletionParentWindow(textField), kTransientWindow),
      mAnchor(anchor),
      mLineHeight(lineHeight),
      mTextField(textField) {
  DestroyPreviousNativeWindow<TScriptCompletionWindow>();
  mBeingBuilt = true;
  SetForwardsKeysToParent(true);
  TPtr<TScriptCompletionWindowMainFrameView> frame =
      new TScriptCompletionWindowMainFrameView(this, items, std::move(accept));
  SetMainFrameView(frame.Get());
  // The list's selection is drawn in the focused colours; the keys stay the editor's. (Not in
  // the frame's constructor: taking the focus holds the frame counted.)
  frame->List()->TakeFocus();
  // The frame has its final size by now, as its constructor fits it to the rows. Without a native
  // window the pop-up is neither placed nor shown.
  if (TWindowImpl* native = NativeWindow()) {
    TPointT<int> position;
    ComputePosition(position);
    native->SetPositionAndSize(position, frame->Size());
    Show(false, false);
  }
  mBeingBuilt = false;
}

TScriptCompletionWindowMainFrameView* TScriptCompletionWindow::Content() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TScriptCompletionWindowMainFrameView*>(MainFrameView());
}

// Works in screen pixels, so the frame size and line height are converted from UI units first.
// With a work area ending at 1080, a line of 16 and a list of 192, an anchor at y 800 needs 800 +
// 16 + 2 + 192 = 1010 and opens below at 818; an anchor at 1000 would need 1210 and opens above at
// 806.
void TScriptCompletionWindow::ComputePosition(TPointT<int>& position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> probe = WindowToScreen({mAnchor.mX + kMonitorProbeOffset, mAnchor.mY + kMonitorProbeOffset});
  const TRectT<int> area = GetScreenWorkArea(probe);
  const TWindow* parent = Parent();
  const TRatio scale = parent ? parent->UIScale() : UIScale();
  const TMainFrameView* frame = MainFrameView();
  const TPointT<int> size = UnscaleByRatio(frame ? frame->Size() : TPointT<int>(), scale);
  const int lineHeight = UnscaleByRatio({0, mLineHeight}, scale).mY;
  const TPointT<int> anchor = parent ? parent->WindowToScreen(mAnchor) : WindowToScreen(mAnchor);
  const int bottom = area.mY + area.mHeight;
  const int right = area.mX + area.mWidth;
  position.mY = anchor.mY + lineHeight + kLineGap + size.mY > bottom ? anchor.mY - size.mY - kLineGap
                                                                       : anchor.mY + lineHeight + kLineGap;
  if (anchor.mX < area.mX) {
    position.mX = area.mX;
  } else if (anchor.mX + size.mX > right) {
    // Shifts the list left until its right edge meets the area's: a width of 300 anchored at 1700
    // in an area ending at 1920 starts at 1620. The max keeps the left edge visible when the list
    // is wider than the area.
    position.mX = std::max(area.mX, right - size.mX);
  } else {
    position.mX = anchor.mX;
  }
}

// ---- the content

std::vector<TString> TScriptCompletionWindowMainFrameView::RowsOf(const std::deque<lsp::CompletionItem>& items) {
  // Yields one row per proposal in the same order; selection, accepting and drawing rely on the
  // matching indexes.
  std::vector<TString> rows;
  rows.reserve(items.size());
  for (const lsp::CompletionItem& item : items) {
    const char16_t prefix[] = {lsp::CompletionItemKindToGlyph(item.kind), u' ', 0};
    TString row(prefix);
    row += TString(item.label.c_str(), TString::kEncodingUtf8);
    rows.push_back(row);
  }
  return rows;
}

TScriptCompletionWindowMainFrameView::TScriptCompletionWindowMainFrameView(
    TScriptCompletionWindow* window, const std::deque<lsp::CompletionItem>& items,
    TScriptCompletionWindow::TAcceptFunction accept)
    : mWindow(window), mItems(items), mAccept(std::move(accept)) {
  const std::vector<TString> rows = RowsOf(mItems);
  // The first proposal marked as preselected wins over later ones; with none marked row 0 is
  // selected, and an empty list stays without a selection.
  int initial = mItems.empty() ? -1 : 0;
  for (size_t index = 0; index < mItems.size(); ++index) {
    if (mItems[index].preselect) {
      initial = static_cast<int>(index);
      break;
    }
  }
  mList = new TScriptCompletionWindowListView(window, this);
  mList->mFontRole = kCodeFontRole;
  mList->SetRowHeight(kRowHeight);
  // The list's present index serves as the fallback, so its colour stays as it is when the theme
  // has no match.
  mList->mBackgroundColorIndex = MainColourIndex(&TSkinColors::mValueBox_Back, mList->mBackgroundColorIndex);
  mList->mTextColorIndex = MainColourIndex(&TSkinColors::mValueBox_Font, mList->mTextColorIndex);
  mList->SetItems(rows);
  if (initial >= 0) {
    mList->SetSelectedIndex(initial);
    mList->ScrollToSelection();
  }
  InsertChild(mList.Get(), 0);
  // Must come after the list is created, since OnResized uses mList without a null check.
  FitToRows();
}

void TScriptCompletionWindowMainFrameView::FitToRows() {
  // Five proposals give a height of 80, forty are held to 12 rows and 192, and none gives a height
  // of 0.
  const int rows = std::min(static_cast<int>(mItems.size()), kMaximumVisibleRows);
  SetSize(kWidth, kRowHeight * rows);
}

void TScriptCompletionWindowMainFrameView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::OnResized();
  mList->SetPosition(0, 0);
  mList->SetSize(Width(), Height());
}

void TScriptCompletionWindowMainFrameView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::Draw(port);
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    port.FillRect(AbsoluteRect(), colours->mMain_Back.Value(), 1.0f);
  }
}

void TScriptCompletionWindowMainFrameView::UpdateItems(const std::deque<lsp::CompletionItem>& items) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const std::vector<TString> rows = RowsOf(items);
  if (rows == mList->AllItems()) {
    return;
  }
  mList->SetItems(rows);
  mItems = items;
  // A selection that survived SetItems is kept, so the user's place in the list is not reset by
  // each update.
  if (!mItems.empty() && mList->SelectedIndex() < 0) {
    mList->SetSelectedIndex(0);
  }
  FitToRows();
}

void TScriptCompletionWindowMainFrameView::AcceptSelected() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int selected = mList->SelectedIndex();
  if (selected < 0 || selected >= static_cast<int>(mItems.size()) || !mAccept) {
    return;
  }
  // Passes a copy, because the accept function may replace the stored proposals or close the
  // pop-up while it still reads its argument.
  const lsp::CompletionItem item = mItems[static_cast<size_t>(selected)];
  mAccept(item);
}

// ---- the list

TScriptCompletionWindowListView::TScriptCompletionWindowListView(TScriptCompletionWindow* window,
                                                                 TScriptCompletionWindowMainFrameView* frame)
    : mWindow(window), mMainFrame(frame) {}

bool TScriptCompletionWindowListView::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int hover = -1;
  const int visible = VisibleRowCount();
  if (visible > 0 && RowHeight() > 0) {
    // Whole rows below the top of the list, held to the visible ones. With rows 16 high starting
    // at 0 and row 5 scrolled to the top, y 40 gives 40 / 16 = 2 and so item 7.
    const int relative = std::clamp((y - RowsTop()) / RowHeight(), 0, visible - 1);
    const int item = relative + FirstRow();
    // The visible area can reach past the last item; there no row is hovered.
    hover = item < ItemCount() ? item : -1;
  }
  if (AssignIfChanged(mHoverRow, hover)) {
    Invalidate();
  }
  return true;
}

void TScriptCompletionWindowListView::OnItemsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TListView::OnItemsChanged();
  // The old index could point at a different proposal or past the end of the new list; the next
  // mouse move sets it again.
  mHoverRow = -1;
}

bool TScriptCompletionWindowListView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AcceptAtRelease(x, y, modifiers);
}

bool TScriptCompletionWindowListView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AcceptAtRelease(x, y, modifiers);
}

// Shared by both buttons, so a right click accepts just as a left click does. Outside a drag the
// pop-up closes even when nothing was accepted, for example when the button is released outside
// the list.
bool TScriptCompletionWindowListView::AcceptAtRelease(int x, int y, int modifiers) {
  // The release that ends a drag is the drag's.
  if (IsDragAndDropRunning()) {
    return false;
  }
  // The base class handles the release first, and the selection is read only afterwards. The right
  // button takes this left-button path too.
  TListView::OnLeftButtonUp(x, y, modifiers);
  // Holds the window across the accept call, which may itself close the pop-up; the native window
  // is therefore checked again before it is destroyed.
  const TPtr<TScriptCompletionWindow> window = mWindow.Get();
  if (ContainsPoint(x, y) && SelectedIndex() >= 0) {
    if (TScriptCompletionWindowMainFrameView* frame = mMainFrame.Get()) {
      frame->AcceptSelected();
    }
  }
  if (window && window->HasNativeWindow()) {
    window->DestroyNativeWindow();
  }
  return true;
}

void TScriptCompletionWindowListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour,
                                                  const TColor& backColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (row < 0 || row >= ItemCount()) {
    return;
  }
  const TScriptCompletionWindowMainFrameView* frame = mMainFrame.Get();
  // The size check matters because UpdateItems gives the list its new rows before it stores the
  // new proposals, so the two can differ in length for a moment.
  const bool deprecated = frame && row < static_cast<int>(frame->Items().size()) &&
                          frame->Items()[static_cast<size_t>(row)].deprecated;
  const TRectT<int> rect{AbsolutePosition().mX, rowTop, RowAreaWidth(), RowHeight()};
  TColor colour = textColour;
  TColor back = backColour;
  const TSkinColors* colours = TSkinColors::Instance();
  // The selected row keeps its selection look under the mouse. For a hovered row the background
  // colour changes along with the text colour, as the fading below mixes in whatever lies behind
  // the text.
  if (row == mHoverRow && !IsRowSelected(row) && colours) {
    if (TSkin* skin = TSkin::Current()) {
      skin->DrawStandBySelectionBox(port, rect, TString(), 0, 1.0f);
    }
    colour = colours->mAlternate_Main_Font.Value();
    back = colours->mStandBy_Selection_Back.Value();
  }
  TGraphPort* graphPort = TGraphPort::Instance();
  const TPtr<TFont> font = graphPort ? graphPort->Font(mFontRole) : TPtr<TFont>();
  if (!font) {
    return;
  }
  // Of the 6 units taken off, 2 are the pen's offset on the left and 4 stay free on the right.
  const TString text = AbbreviateTextToWidth(Items()[static_cast<size_t>(row)], rect.mWidth - 6, *font);
  const TPointT<int> pen{rect.mX + 2, rect.mY + 2};
  if (deprecated) {
    colour.Blend(back, kDeprecatedTextAmount);
    font->DrawText(port, pen, text, colour);
    // The strike runs half a row below the pen, so 10 units below the top of a 16-unit row, and is
    // as long as the abbreviated text.
    port.DrawHorizontalLine({pen.mX, pen.mY + RowHeight() / 2}, font->TextWidth(text), colour, 1.0f);
  } else {
    font->DrawText(port, pen, text, colour);
  }
}
