// The list's rows as drawn: background, selection bars, texts and the drop indicator.

#include "gui/widgets/lists/ListView.h"

#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

namespace {

// Paints the list back to front: the background, then selection bars and row texts clipped to the
// rows, then the drop mark and whatever a subclass adds in DrawOverRows. RowRect counts from the
// first visible row, so absolute row numbers have mFirstRow taken off before the call. Draw paints
// nothing without a skin and its colours, and IsCoveredOpaque tests for the same two, so it
// vouches for the area itself only when Draw will fill it. The colour lookup for lists without
// stripes gives black while there is no colour table.
TColor ListMainColour(int index) {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->ColorAt(0, index).Value() : TColor(0, 0, 0);
}

}  // namespace

// ---- drawing

void TListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (row < 0 || row >= ItemCount()) {
    return;
  }
  // Two pixels stay free on either side: an area 200 wide leaves 196 for the text, starting at 2.
  // The text is shortened to the same width it is drawn in.
  const int width = RowAreaWidth() - 4;
  const TString text = AbbreviateTextToWidth(Items()[size_t(row)], width, mFontRole);
  DrawTextInRect(port, {AbsolutePosition().mX + 2, rowTop, width, mRowHeight}, text, 0, textColour, mFontRole);
}

bool TListView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mAlternatingRows && TSkinColors::Instance() && TSkin::Current()) {
    const TPointT<int> origin = AbsolutePosition();
    const int top = RowsTop();
    // This rectangle has to match the one Draw fills without stripes: the full view width, from
    // the top of the rows to the bottom of the view.
    if (TRectT<int>(origin.mX, top, Width(), origin.mY + Height() - top).Contains(rect)) {
      return true;
    }
  }
  return TFocusRootView::IsCoveredOpaque(rect);
}

void TListView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colours = TSkinColors::Instance();
  TSkin* skin = TSkin::Current();
  if (!colours || !skin) {
    return;
  }
  const TPointT<int> origin = AbsolutePosition();
  const int visible = VisibleRowCount();
  const int areaWidth = RowAreaWidth();
  const int top = RowsTop();
  const int bottom = origin.mY + Height();
  // 1. Background.
  if (mAlternatingRows) {
    TColor line = colours->mMain_Back.Value();
    line.Blend(colours->mBody_Font.Value(), 0.075f);
    int end = top;
    for (int r = 0; r < visible; ++r) {
      const TRectT<int> rect = RowRect(r);
      // Stripes follow the absolute row, not the place on screen, so a row keeps its colour while
      // scrolling. With mFirstRow at 3 the topmost row is odd and gets the main colour.
      const int item = mFirstRow + r;
      port.FillRect(rect, item % 2 ? colours->mMain_Back.Value() : colours->mAlternate_Main_Back.Value(), 1.0f);
      port.DrawHorizontalLine({rect.mX, rect.mY}, areaWidth, line, 1.0f);
      end = rect.mY + rect.mHeight;
    }
    if (end < bottom) {
      port.FillRect({origin.mX, end, Width(), bottom - end}, colours->mMain_Back.Value(), 1.0f);
    }
  } else {
    port.FillRect({origin.mX, top, Width(), bottom - top}, ListMainColour(mBackgroundColorIndex), 1.0f);
  }
  // 2. The rows' clip.
  const TRectT<int> savedClip = port.ClipRect();
  // The loop below also draws bars for selected rows that are scrolled out of view, so this clip
  // is what keeps them off the search field.
  port.IntersectClipRect(RowsRect());
  // 3. Selection bars, one per run of consecutive rows.
  const bool focused = IsInFocusChain();
  const int barExtra = mRowHeight % 2 ? 1 : 0;
  for (size_t i = 0; i < mSelection.size();) {
    size_t j = i;
    // Finding runs by comparing neighbours relies on the selection being sorted and free of
    // duplicates: {2, 3, 4, 7} gives one bar for 2 to 4 and another for 7.
    while (j + 1 < mSelection.size() && mSelection[j + 1] == mSelection[j] + 1) {
      ++j;
    }
    const TRectT<int> first = RowRect(mSelection[i] - mFirstRow);
    const TRectT<int> last = RowRect(mSelection[j] - mFirstRow);
    const TRectT<int> bar{first.mX, first.mY, TextColumnWidth(), last.mY + last.mHeight - first.mY + barExtra};
    if (focused) {
      skin->DrawSelectionBox(port, bar, TString(), 0, 1.0f);
    } else {
      skin->DrawStandBySelectionBox(port, bar, TString(), 0, 1.0f);
    }
    i = j + 1;
  }
  // 4. Rows.
  for (int drawn = 0, row = mFirstRow; drawn < visible && row < ItemCount(); ++drawn, ++row) {
    TColor text, back;
    if (IsRowSelected(row)) {
      text = focused ? colours->mSelection_Font.Value() : colours->mStandBy_Selection_Font.Value();
      back = focused ? colours->mSelection_Back.Value() : colours->mStandBy_Selection_Back.Value();
    } else if (mAlternatingRows) {
      text = row % 2 ? colours->mMain_Font.Value() : colours->mAlternate_Main_Font.Value();
      back = row % 2 ? colours->mMain_Back.Value() : colours->mAlternate_Main_Back.Value();
    } else {
      text = ListMainColour(mTextColorIndex);
      back = ListMainColour(mBackgroundColorIndex);
    }
    DrawRowText(port, RowRect(row - mFirstRow).mY, row, text, back);
  }
  // The clip is restored before the drop mark, which starts one pixel above its row and would lose
  // that pixel at the top row.
  port.SetClipRect(savedClip);
  // 5. Drop indicator.
  TDragContent* content = CurrentDragContent();
  if (content && IsDragAndDropRunning() && MainFrame() && content->CurrentTarget() == this &&
      (content->Source() != this || OwnSourceDropAllowed(content))) {
    const TPointT<int> mouse = MouseWindowPosition();
    if (AcceptsDrop(mouse.mX, mouse.mY, content, kDragMove)) {
      const int row = DropRowAt(mouse.mY);
      const int y = RowRect(row - mFirstRow).mY;
      skin->DrawSelectionBox(port, {origin.mX + 2, y - 1, areaWidth, 4}, TString(), 0, 1.0f);
    }
  }
  // 6.
  DrawOverRows(port);
}
