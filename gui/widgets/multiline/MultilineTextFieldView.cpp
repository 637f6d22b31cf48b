// The multi-line text field as a view: its children and layout, the visual-line geometry
// (hit tests, moving up and down, scrolling), drawing, the caret, focus and the edit copy.

#include "gui/widgets/multiline/MultilineTextField.h"

#include "app/application/Application.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/CharacterClasses.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/ToolkitMode.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/multiline/FindAndReplacePanel.h"
#include "gui/widgets/LinkedViewValue.h"

#include <algorithm>

namespace {

constexpr int kPlaceholderFontRole = 3;
constexpr int kScrollBarWidth = 16;
// The bar's column: its width and the gap to the edge.
constexpr int kScrollBarRoom = 18;
// Below this width or height the bar would cover the text.
constexpr int kScrollBarMinimumExtent = 32;
// This interval also paces the scrolling while selecting with the mouse, as OnTimerTick scrolls
// once per tick.
constexpr int kTimerMilliseconds = 50;
constexpr float kCaretHalfPeriodMilliseconds = 400.0f;
constexpr int kEditableTextCursor = 10;

// One opener serves all fields. It starts out empty, which OnFocusGained tests before calling it.
TMultilineTextField::TEditWindowOpener& EditWindowOpener() {
  static TMultilineTextField::TEditWindowOpener opener;
  return opener;
}

// A missing font measures as 0, so layout and hit tests can run before a font is there.
int TextWidth(TFont* font, const TString& text) { return font && !text.IsEmpty() ? font->TextWidth(text) : 0; }

}  // namespace

// ---- children and layout

void TMultilineTextField::BuildChildren() {
  // The background first, the text over it.
  SetDrawsItselfFirst(0);
  mBackground = new TBackgroundView(3);
  InsertChild(mBackground.Get(), ChildCount());
  mScrollBar = new TScrollBar(nullptr, nullptr, nullptr, 1, 1);
  using TGetter = TDelegate<int()>;
  using TSetter = TDelegate<void(int)>;
  // The bar reads the top line, the page size and the line count through these getters whenever it
  // needs them, so no copy has to be kept up to date. Its scrolling goes through SetTopVisualLine
  // and is clamped there.
  mScrollBar->BindValues(
      new TLinkedViewValue<int>(mScrollBar.Get(), TGetter(this, &TMultilineTextField::TopVisualLine),
                                TSetter(this, &TMultilineTextField::SetTopVisualLine)),
      new TConstLinkedViewValue<int>(mScrollBar.Get(), TGetter(this, &TMultilineTextField::VisibleLineCount)),
      nullptr, new TConstLinkedViewValue<int>(mScrollBar.Get(), TGetter(this, &TMultilineTextField::VisualLineCount)),
      nullptr);
  mScrollBar->mAutoHide = true;
  mScrollBar->UpdateVisibility();
  // The field holds the bar and the bar holds the listener; a strong pointer in the listener would
  // close that circle and keep the field alive.
  const TWeakPtr<TMultilineTextField> weak(this);
  mScrollBar->AddCollapseListener([weak] {
    if (TMultilineTextField* field = weak.Get()) {
      field->OnResized();
    }
  });
  InsertChild(mScrollBar.Get(), ChildCount());
  SetCursor(-1);
  FetchFont();
}

void TMultilineTextField::FetchFont() {
  // A negative role marks a font given through SetFont, which must not be replaced here.
  if (mFontRole < 0) {
    return;
  }
  TGraphPort* port = TGraphPort::Instance();
  mFont = port ? port->Font(mFontRole) : TPtr<TFont>();
}

int TMultilineTextField::RowHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The added 2 keep the height above zero even without a font; Layout and PositionFromPoint
  // divide by it. A line height of 14 gives rows of 16.
  return (mFont ? mFont->LineHeight() : 0) + 2;
}

void TMultilineTextField::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Layout();
}

// The order matters: the find panel takes its height from the bottom, the rest decides the bar and
// the number of visible rows, these decide the wrap width, and only after wrapping can the top
// line be clamped to the new line count.
void TMultilineTextField::Layout() {
  const int width = Width();
  int textHeight = Height();
  mBackground->SetSize(width, Height());
  if (TFindAndReplacePanel* panel = mFindPanel.Get()) {
    const int panelHeight = panel->Height();
    panel->SetPosition(0, Height() - panelHeight);
    panel->SetSize(width, panelHeight);
    textHeight -= panelHeight;
  }
  const bool barShown = width > kScrollBarMinimumExtent && textHeight > kScrollBarMinimumExtent;
  mScrollBar->SetVisible(barShown);
  if (barShown) {
    mScrollBar->SetPosition(width - kScrollBarRoom, 2);
    mScrollBar->SetSize(kScrollBarWidth, textHeight - 4);
  }
  // A text height of 100 with rows of 16 gives (100 - 4) / 16 = 6 whole rows; a cut-off seventh
  // does not count.
  mVisibleLineCount = std::max((textHeight - 4) / RowHeight(), 0);
  // VisualLineCount here still comes from the previous wrap, since the new width depends on this
  // answer. An automatically hidden bar gives up its column when all lines fit.
  const bool barTakesNoRoom =
      mLayoutGuard || !barShown || (mScrollBar->mAutoHide && mVisibleLineCount >= VisualLineCount());
  // A field 200 wide without a gutter wraps at 196 without the bar's column and at 200 - 22 = 178
  // with it.
  const int wrapWidth = width - GutterWidth() - (barTakesNoRoom ? 4 : 4 + kScrollBarRoom);
  // A width of -1 turns wrapping off, and Draw and PositionFromPoint take it as a sign that no
  // text can be shown.
  if (wrapWidth <= 0) {
    SetWrapWidthAndFont(-1, mFont.Get());
    mTopLine = {};
  } else {
    SetWrapWidthAndFont(wrapWidth, mFont.Get());
    // mTopLine is a place in the text, not a line number, so after wrapping it leads to the line
    // that now holds the same text. Setting it again clamps it and moves it to that line's start.
    SetTopVisualLine(TopVisualLine());
  }
  Invalidate();
}

// Sizes the field in up to two passes. The first uses the unwrapped paragraphs. If the widest
// reaches maxWidth, the text has now been wrapped, and the second pass fits the wrapped rows. With
// no gutter, an automatically hidden bar, a paragraph 300 wide and a limit of 200, the field first
// becomes 204 wide; if the widest row then measures 180, it ends at 184.
void TMultilineTextField::SetTextAndFitSize(const TString& text, int maxWidth) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetText(text);
  int widest = 0;
  for (int index = 0; index < ParagraphCount(); ++index) {
    widest = std::max(widest, TextWidth(mFont.Get(), ParagraphText(index)));
  }
  const bool limited = maxWidth != -1 && widest >= maxWidth;
  if (maxWidth != -1) {
    widest = std::min(widest, maxWidth);
  }
  const int room = GutterWidth() + (mScrollBar->mAutoHide ? 4 : 4 + kScrollBarRoom);
  ResizeToFit(widest + room, ParagraphCount() * RowHeight() + 4);
  if (!limited) {
    return;
  }
  int widestRow = 0;
  for (int index = 0; index < ParagraphCount(); ++index) {
    const TParagraph& paragraph = (*mParagraphs)[index];
    for (int line = 0; line < paragraph.LineCount(); ++line) {
      widestRow = std::max(widestRow, TextWidth(mFont.Get(), paragraph.LineText(line)));
    }
  }
  ResizeToFit(widestRow + room, std::max(VisualLineCount() * RowHeight(), RowHeight()) + 4);
}

void TMultilineTextField::ResizeToFit(int width, int height) {
  const bool guard = mScrollBar->mAutoHide;
  // With an automatically hidden bar the width passed in has no room for the bar, so Layout must
  // not subtract any. The flag has to cover SetSize as well as the explicit Layout.
  mLayoutGuard = guard;
  SetSize(width, height);
  // An unchanged size lays nothing out; the text may have changed all the same.
  Layout();
  mLayoutGuard = false;
}

void TMultilineTextField::SetFontRole(int role) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mFontRole, role)) {
    return;
  }
  FetchFont();
  // A field without a size is not laid out here; the font is only stored.
  if (!IsUnsized()) {
    Layout();
  }
}

void TMultilineTextField::SetFont(TFont* font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (font == mFont.Get()) {
    return;
  }
  // Cuts the tie to a font role, so that FetchFont and OnFontsChanged leave this font in place.
  mFontRole = -1;
  mFont = font;
  if (!IsUnsized()) {
    Layout();
  }
}

void TMultilineTextField::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFontRole == -1) {
    return;
  }
  FetchFont();
  // The same font object may come back with new measures: wrap from scratch.
  mParagraphs->SetWrapWidthAndFont(-1, nullptr);
  if (!IsUnsized()) {
    Layout();
  }
}

void TMultilineTextField::SetPlaceholderText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mPlaceholder, text)) {
    Invalidate();
  }
}

void TMultilineTextField::SetTextColor(const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCustomTextColour = colour;
  mHasCustomTextColour = true;
  Invalidate();
}

void TMultilineTextField::ClearTextColor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHasCustomTextColour = false;
  Invalidate();
}

TColor TMultilineTextField::TextColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a colour of its own the text follows the background view's text colour.
  return mHasCustomTextColour ? mCustomTextColour : mBackground->TextColor();
}

// ---- visual geometry

TPointT<int> TMultilineTextField::TextOrigin() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The same corner as LineRect(0): past the gutter and the 2-pixel margin, in absolute
  // coordinates.
  return {AbsolutePosition().mX + GutterWidth() + 2, AbsolutePosition().mY + 2};
}

TTextPosition TMultilineTextField::VisualLineStart(int line) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (int index = 0; index < ParagraphCount(); ++index) {
    const TParagraph& paragraph = (*mParagraphs)[index];
    if (line < paragraph.LineCount()) {
      return {index, paragraph.LineStart(std::max(line, 0))};
    }
    line -= paragraph.LineCount();
  }
  return ParagraphCount() == 0 ? TTextPosition{} : EndOfParagraph(ParagraphCount() - 1);
}

int TMultilineTextField::TopVisualLine() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Clamped on a copy, since an edit may have left mTopLine beyond the text and this method
  // changes nothing.
  TTextPosition top = mTopLine;
  ClampPosition(top);
  return VisualLineOfPosition(top);
}

void TMultilineTextField::SetTopVisualLine(int line) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With 30 lines and 10 visible the top runs from 0 to 20; if all lines fit, only 0 remains.
  line = std::clamp(line, 0, std::max(VisualLineCount() - mVisibleLineCount, 0));
  const TTextPosition top = ParagraphCount() == 0 ? TTextPosition{} : VisualLineStart(line);
  if (top != mTopLine) {
    mTopLine = top;
  }
  CopyTopLineToLinkedField();
  Invalidate();
}

void TMultilineTextField::CopyTopLineToLinkedField() {
  TMultilineTextField* linked = mLinkedField.Get();
  // Writes the other field's member directly instead of calling its SetTopVisualLine, which would
  // copy back. What is passed on is a text position, so the two fields may wrap at different
  // widths.
  if (linked && linked->mTopLine != mTopLine) {
    linked->mTopLine = mTopLine;
    linked->Invalidate();
  }
}

void TMultilineTextField::ScrollToCursor(bool quarterFromTop) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    mTopLine = {};
    CopyTopLineToLinkedField();
    return;
  }
  // Counts as one row even when none fits, so the arithmetic below still puts the cursor's line at
  // the top.
  const int visible = std::max(mVisibleLineCount, 1);
  const int cursorLine = CursorVisualLine();
  const int top = TopVisualLine();
  // Placing the line away from the edge is worthwhile only when more than four lines lie outside
  // the view.
  const bool roomToPlace = VisualLineCount() - visible > 4;
  if (cursorLine <= top) {
    SetTopVisualLine(cursorLine);
    if (quarterFromTop && roomToPlace) {
      SetTopVisualLine(cursorLine - visible / 4);
    }
  } else if (cursorLine - top > visible - 1) {
    const int reached = cursorLine - (visible - 1);
    SetTopVisualLine(reached);
    if (quarterFromTop && roomToPlace) {
      // Down by three quarters of a page, so that the line ends a quarter page below the top.
      SetTopVisualLine(reached + (3 * visible) / 4);
    }
  }
  CopyTopLineToLinkedField();
}

TTextPosition TMultilineTextField::PositionFromPoint(int x, int y, bool clampPastEnd) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0 || mParagraphs->WrapWidth() == -1) {
    return {};
  }
  const int row = std::max((y - 2) / RowHeight(), 0);
  const int line = TopVisualLine() + row;
  if (line >= VisualLineCount()) {
    // A caller that clamps gets the end of the text for a point below it; the other gets {-1, -1},
    // meaning that no text lies there.
    return clampPastEnd ? EndOfParagraph(ParagraphCount() - 1) : TTextPosition{-1, -1};
  }
  const TTextPosition start = VisualLineStart(line);
  const TParagraph& paragraph = (*mParagraphs)[start.Paragraph];
  // CharIndexAtX counts within the wrapped line, so the line's start has to be added to get a
  // position in the paragraph.
  const int k = CharIndexAtX(x, paragraph.LineText(WrapLineOfPosition(start)), clampPastEnd);
  if (k < 0) {
    return {-1, -1};
  }
  return {start.Paragraph, start.Character + k};
}

TTextPosition TMultilineTextField::PositionAtPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The scroll bar and the find panel lie inside the field's bounds, so being within the field is
  // not enough for a point to be on text.
  if (!ContainsPoint(x, y) || IsOnChildControl(x, y)) {
    return {-1, -1};
  }
  const TPointT<int> origin = TextOrigin();
  return PositionFromPoint(x - origin.mX, y - origin.mY, false);
}

// Finds the longest beginning of the line that is no wider than x. With characters 10 pixels wide,
// x = 27 gives 2, the place before the character hit. Past the line's end the result is its
// length, or -1 without clampPastEnd.
int TMultilineTextField::CharIndexAtX(int x, const TString& line, bool clampPastEnd) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFont* font = mFont.Get();
  if (!clampPastEnd && TextWidth(font, line) < x) {
    return -1;
  }
  int count = line.Length();
  while (count > 0 && TextWidth(font, line.SubString(0, count)) > x) {
    --count;
  }
  return count;
}

// The counterpart of CharIndexAtX, measured from the start of the wrapped line. The position must
// lie in an existing paragraph.
int TMultilineTextField::ColumnX(TTextPosition position) const {
  const TParagraph& paragraph = (*mParagraphs)[position.Paragraph];
  const int lineStart = paragraph.LineStart(WrapLineOfPosition(position));
  return TextWidth(mFont.Get(), paragraph.Text().SubString(lineStart, position.Character));
}

TTextPosition TMultilineTextField::MoveDown(TTextPosition position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return MoveLine(position, true);
}

TTextPosition TMultilineTextField::MoveUp(TTextPosition position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return MoveLine(position, false);
}

// To the next or previous wrapped line, in the next or previous paragraph past either end of
// this one, at the same x; down from the last line to the end of the text, up from the first
// to its start.
TTextPosition TMultilineTextField::MoveLine(TTextPosition position, bool down) const {
  if (ParagraphCount() == 0) {
    return {};
  }
  // The lookups below index paragraphs and lines directly and need a position that exists.
  ClampPosition(position);
  const int line = WrapLineOfPosition(position);
  // Taken from the given position on each call, so a step through a short line goes on from that
  // line's end and not from the column before it.
  const int x = ColumnX(position);
  // Clamping is on, so a target line shorter than x gives its end instead of -1.
  const auto atX = [&](int paragraphIndex, int lineIndex) -> TTextPosition {
    const TParagraph& paragraph = (*mParagraphs)[paragraphIndex];
    return {paragraphIndex, paragraph.LineStart(lineIndex) + CharIndexAtX(x, paragraph.LineText(lineIndex), true)};
  };
  if (down ? line + 1 < (*mParagraphs)[position.Paragraph].LineCount() : line > 0) {
    return atX(position.Paragraph, down ? line + 1 : line - 1);
  }
  if (down && position.Paragraph + 1 >= ParagraphCount()) {
    return EndOfParagraph(ParagraphCount() - 1);
  }
  if (!down && position.Paragraph == 0) {
    return {};
  }
  // Moving down enters the next paragraph at its first line, moving up enters the previous one at
  // its last.
  const int next = position.Paragraph + (down ? 1 : -1);
  return atX(next, down ? 0 : (*mParagraphs)[next].LineCount() - 1);
}

TTextPosition TMultilineTextField::StartOfParagraph(int paragraph) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (paragraph < 0 || ParagraphCount() == 0) {
    return {};
  }
  // An index past the last paragraph gives the end of the text, not the start of the last
  // paragraph.
  return paragraph >= ParagraphCount() ? EndOfParagraph(ParagraphCount() - 1) : TTextPosition{paragraph, 0};
}

TTextPosition TMultilineTextField::EndOfParagraph(int paragraph) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (paragraph < 0 || ParagraphCount() == 0) {
    return {};
  }
  const int index = std::min(paragraph, ParagraphCount() - 1);
  return {index, (*mParagraphs)[index].Length()};
}

TPointT<int> TMultilineTextField::CursorPixelPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ParagraphCount() == 0) {
    return {0, 0};
  }
  const int row = CursorVisualLine() - TopVisualLine();
  // A cursor scrolled out of view gives {0, 0}. Otherwise the result is relative to the field: row
  // 3 with rows of 16 lies at y = 50.
  if (row < 0 || row >= mVisibleLineCount) {
    return {0, 0};
  }
  return {GutterWidth() + 2 + ColumnX(mCursor), row * RowHeight() + 2};
}

// ---- drawing

void TMultilineTextField::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool editing = IsEditing();
  // A wrap width of -1 counts as empty too, since the field is then too narrow for a row. While
  // editing, a single empty paragraph goes on to the rows below, which draw the caret.
  const bool empty = ParagraphCount() == 0 || mParagraphs->WrapWidth() == -1 ||
                     (ParagraphCount() == 1 && ParagraphText(0).IsEmpty());
  if (empty && !editing) {
    TGraphPort* graphPort = TGraphPort::Instance();
    TPtr<TFont> placeholderFont = graphPort ? graphPort->Font(kPlaceholderFontRole) : TPtr<TFont>();
    TSkin* skin = TSkin::Current();
    const TSkinColors* colours = TSkinColors::Instance();
    if (!mPlaceholder.IsEmpty() && placeholderFont && skin && colours) {
      const TRectT<int> rect = AbsoluteRect();
      const int lines = static_cast<int>(mPlaceholder.SplitLines().size());
      TColor colour = TextColor();
      // Half way between text and main background colour, so that the placeholder looks fainter
      // than real text.
      colour.Blend(colours->mMain_Back.Value(), 0.5f);
      skin->DrawText(port, {rect.mX + 4, rect.mY + 4, rect.mWidth - 8, placeholderFont->LineHeight() * lines},
                     AbbreviateTextToWidth(mPlaceholder, rect.mWidth - 2, *placeholderFont), 0, colour,
                     *placeholderFont);
    }
    return;
  }
  if (ParagraphCount() == 0) {
    return;
  }
  const TTextPosition start = SelectionStart();
  const TTextPosition end = SelectionEnd();
  TTextPosition top = mTopLine;
  ClampPosition(top);
  if (mVisibleLineCount > 0) {
    BeforeDrawParagraphs(top.Paragraph);
  }
  int paragraphIndex = top.Paragraph;
  // Drawing may begin in the middle of a paragraph: the top position decides both the paragraph
  // and its wrapped line.
  int line = WrapLineOfPosition(top);
  for (int row = 0; row < mVisibleLineCount && paragraphIndex < ParagraphCount(); ++row) {
    const TParagraph& paragraph = (*mParagraphs)[paragraphIndex];
    const int g = paragraph.LineStart(line);
    const bool lastLine = line + 1 >= paragraph.LineCount();
    const int o = lastLine ? paragraph.Length() : paragraph.LineStart(line + 1);
    const TString text = paragraph.Text().SubString(g, o);
    const TTextPosition rowStart{paragraphIndex, g};
    const TTextPosition rowEnd{paragraphIndex, o};
    int selectionStart = -1;
    int selectionEnd = -1;
    const bool holdsCursor = mCursor.Paragraph == paragraphIndex && mCursor.Character >= g &&
                             (mCursor.Character < o || (lastLine && mCursor.Character == o));
    if (paragraph.Length() == 0) {
      if (rowStart > start && rowStart <= end && !holdsCursor) {
        // An empty paragraph has no characters to highlight; -2 asks DrawLineText for a narrow
        // mark in their place.
        selectionStart = selectionEnd = -2;
      }
    } else if (start < end && start < rowEnd && end > rowStart) {
      // Cuts the selection to this row and makes it relative to the row's start. For a row from 5
      // to 9 and a selection from 3 to 7 in the same paragraph, it runs from 0 to 2.
      selectionStart = start < rowStart ? 0 : start.Character - g;
      selectionEnd = end > rowEnd ? o - g : std::min(end.Character - g, text.Length());
    }
    // The value -1 tells DrawLine that this row has no caret.
    const int cursorColumn = editing && holdsCursor ? mCursor.Character - g : -1;
    DrawLine(port, row, paragraphIndex, text, selectionStart, selectionEnd, cursorColumn, mCaretShown);
    if (lastLine) {
      ++paragraphIndex;
      line = 0;
    } else {
      ++line;
    }
  }
}

void TMultilineTextField::DrawLine(TSurface& port, int row, int, const TString& text, int selectionStart,
                                   int selectionEnd, int cursorColumn, bool caretShown) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The text comes first, so that the caret lies over the glyphs and the selection.
  DrawLineText(port, row, text, selectionStart, selectionEnd, TextColor());
  TFont* font = mFont.Get();
  if (!font || cursorColumn < 0 || !caretShown) {
    return;
  }
  if (TSkin* skin = TSkin::Current()) {
    const TRectT<int> rect = LineRect(row);
    const TRectT<int> previousClip = port.ClipRect();
    port.IntersectClipRect(rect);
    const int x = rect.mX + TextWidth(font, text.SubString(0, std::min(cursorColumn, text.Length())));
    skin->DrawCaret(port, {x, rect.mY}, RowHeight());
    port.SetClipRect(previousClip);
  }
}

TRectT<int> TMultilineTextField::LineRect(int row) const {
  return {AbsolutePosition().mX + GutterWidth() + 2, AbsolutePosition().mY + row * RowHeight() + 2,
          Width() - GutterWidth() - 4, RowHeight()};
}

// Draws the row in up to three pieces, each starting where the previous DrawText ended. Selection
// bounds of -1 mean none, two of -2 mean the mark for an empty paragraph. The clip is set back at
// the end, as the port is shared with the other rows.
void TMultilineTextField::DrawLineText(TSurface& port, int row, const TString& text, int selectionStart,
                                       int selectionEnd, const TColor& textColour) {
  TFont* font = mFont.Get();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!font || !colours) {
    return;
  }
  const int rowHeight = RowHeight();
  const TRectT<int> rect = LineRect(row);
  const TRectT<int> previousClip = port.ClipRect();
  port.IntersectClipRect(rect);
  const TPointT<int> pen{rect.mX, rect.mY + 1};
  if (selectionStart >= 0 && selectionStart < selectionEnd) {
    const TString before = text.SubString(0, selectionStart);
    const TString selected = text.SubString(selectionStart, selectionEnd);
    const TString after = text.SubString(selectionEnd);
    int x = pen.mX;
    if (!before.IsEmpty()) {
      x += font->DrawText(port, {x, pen.mY}, before, textColour).mX;
    }
    // The fill has to come before the selected text, or it would cover the glyphs.
    port.FillRect({x, rect.mY, font->TextWidth(selected), rowHeight}, colours->mSelection_Back.Value(), 1.0f);
    x += font->DrawText(port, {x, pen.mY}, selected, colours->mSelection_Font.Value()).mX;
    if (!after.IsEmpty()) {
      font->DrawText(port, {x, pen.mY}, after, textColour);
    }
  } else if (!text.IsEmpty()) {
    font->DrawText(port, pen, text, textColour);
  }
  if (selectionStart == -2 && selectionEnd == -2) {
    port.FillRect({rect.mX, rect.mY, 4, rowHeight}, colours->mSelection_Back.Value(), 1.0f);
  }
  port.SetClipRect(previousClip);
}

// ---- timer and caret

void TMultilineTextField::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsVisibleInTree()) {
    return;
  }
  // Holds a reference to the field until the tick is done.
  const TPtr<TMultilineTextField> keep = this;
  // While the mouse is held outside the field, no further movement is needed to go on scrolling;
  // the timer does it.
  if (IsEditing() && HasMouseCapture() && VisualLineCount() > mVisibleLineCount) {
    const int y = LastMousePosition().mY;
    const int top = AbsolutePosition().mY;
    const int bottom = top + Height();
    const int step = 2 * RowHeight();
    if (y < top) {
      // Faster with distance: with rows of 16 the step is 32, so 100 pixels above the field scroll
      // 3 lines per tick, and 10 pixels still scroll one.
      SetTopVisualLine(TopVisualLine() - std::max(1, (top - y) / step));
    } else if (y > bottom) {
      SetTopVisualLine(TopVisualLine() + std::max(1, (y - bottom) / step));
    }
  }
  // Checked by elapsed time, so the caret changes on the first tick after the half period and a
  // late tick does no harm to the state.
  if (IsEditing() && mCaretStopwatch.ElapsedMilliseconds() > kCaretHalfPeriodMilliseconds) {
    mCaretStopwatch.Restart();
    mCaretShown = !mCaretShown;
    Invalidate();
  }
}

void TMultilineTextField::ResetCaretBlink() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The restart gives the caret a full half period of being shown, counted from this call.
  mCaretStopwatch.Restart();
  if (!mCaretShown) {
    mCaretShown = true;
    Invalidate();
  }
}

// ---- focus

bool TMultilineTextField::IsEditing() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TWindow* window = mEditWindow.Get();
  // While a separate window does the editing, this field counts as being edited even without the
  // focus.
  return HasFocus() || (window && window->HasNativeWindow());
}

bool TMultilineTextField::EditsInSeparateWindow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!RunsAsPlugin() || !MainFrame()) {
    return false;
  }
  const TApplication* application = GetApplication();
  const TWindow* window = MainFrame()->FrameWindow();
  // Applies only to fields in the application's main window; a field in another window edits in
  // place and so opens no further window.
  return window && application && window == application->MainWindow();
}

void TMultilineTextField::SetEditWindowOpener(TEditWindowOpener opener) { EditWindowOpener() = std::move(opener); }

void TMultilineTextField::OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base class is told first, before the gain and loss handlers below run.
  TFocusRootView::OnFocusChanged(previous, next, inFocusChain);
  // A click into another focus root hands the focus over directly: this field is then told
  // with itself as the next one (the frame's saved view), though the focus has gone.
  if (previous == this && (next != this || !HasFocus())) {
    OnFocusLost();
  } else if (next == this && previous != this) {
    OnFocusGained(previous);
  }
}

// Either hands the editing to a separate window or starts it in place. The opener and
// OnFocusStateChanged may run code that ends the field, so alive is tested after each before a
// member is used again.
void TMultilineTextField::OnFocusGained(TFocusRootView*) {
  const TPtr<TMultilineTextField> keep = this;
  const TWeakPtr<TMultilineTextField> alive(this);
  if (EditsInSeparateWindow() && MainFrame()->FrameWindow() && EditWindowOpener()) {
    TWindow* window = EditWindowOpener()(*this);
    if (!alive) {
      return;
    }
    if (window) {
      // From here the window does the editing, so this field starts no timer; IsEditing reports
      // true through the window.
      mEditWindow = window;
      mFocusObservable.Notify(TObservable::kDidChange);
      return;
    }
  }
  // The cursor needs a paragraph to stand in. This also adds an empty element to the text list, as
  // InsertParagraph changes both.
  if (ParagraphCount() == 0) {
    mParagraphs->InsertParagraph(TString(), 0);
  }
  ResetCaretBlink();
  StartTimer(kTimerMilliseconds);
  OnFocusStateChanged();
  if (!alive) {
    return;
  }
  mFocusObservable.Notify(TObservable::kDidChange);
  Invalidate();
}

void TMultilineTextField::OnFocusLost() {
  const TPtr<TMultilineTextField> keep = this;
  CloseKeyStep();
  // The field started no timer when it handed the editing to a window, so this branch can return
  // without stopping one.
  if (TWindow* window = mEditWindow.Get(); window && window->HasNativeWindow()) {
    // Forgotten first, so that the window's closing reports to nobody.
    const TPtr<TWindow> keepWindow = window;
    mEditWindow = nullptr;
    window->RequestClose();
    return;
  }
  StopTimer();
  OnFocusStateChanged();
  mFocusObservable.Notify(TObservable::kDidChange);
  Invalidate();
}

void TMultilineTextField::ReleaseFocus() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEditing()) {
    return;
  }
  if (HasFocus()) {
    // Losing the focus closes an open edit window too.
    TFocusRootView::ReleaseFocus();
  } else {
    // With only the edit window open there is no focus to give up, so the loss is handled directly
    // and closes the window.
    OnFocusLost();
  }
}

void TMultilineTextField::ReturnFocus() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEditing() || mReadOnly) {
    return;
  }
  if (EditsInSeparateWindow()) {
    // The field does not take the focus itself here; OnFocusGained opens the edit window directly.
    OnFocusGained(MainFrame()->FocusView());
  } else {
    TakeFocus();
  }
}

void TMultilineTextField::OnRemovedFromParent() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnRemovedFromParent();
  // Otherwise the timer or an open edit window would go on for a field that is no longer in the
  // view tree.
  ReleaseFocus();
}

void TMultilineTextField::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnVisibilityChanged();
  if (!IsVisibleInTree()) {
    ReleaseFocus();
  }
}

// ---- edit copy

TMultilineTextField* TMultilineTextField::CreateEditCopy() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TTextList* list = List();
  // The copy works on the same text list, and its paragraph list observes it too, so an edit in
  // one field reaches the other through the list's notifications. Without a list there is nothing
  // to edit and the result is null.
  return list ? new TMultilineTextField(*list) : nullptr;
}

void TMultilineTextField::InitEditCopy(TMultilineTextField& copy) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The link goes from the copy to this field, so scrolling the copy carries this one along.
  copy.mLinkedField = this;
  // The copy can be edited whatever this field's own setting is.
  copy.mReadOnly = false;
  copy.SetCursor(kEditableTextCursor);
  copy.mTextDirection = mTextDirection;
  copy.mKeyCallback = mKeyCallback;
  copy.mKeyCallbackUserData = mKeyCallbackUserData;
  // SetFont also clears the copy's font role, so OnFontsChanged leaves the copy's font alone.
  copy.SetFont(mFont.Get());
  copy.SetPlaceholderText(mPlaceholder);
}

void TMultilineTextField::TakeOverFromEditCopy(const TMultilineTextField& copy) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TMultilineTextField> keep = this;
  // Cleared before the focus is given up, so that OnFocusLost finds no window to close and takes
  // its ordinary path.
  mEditWindow = nullptr;
  mTopLine = copy.mTopLine;
  // The copy's positions come from another view, so the top line is fitted to this field's
  // paragraphs before it is used.
  ClampPosition(mTopLine);
  SetSelection(copy.mCursor, copy.mAnchor);
  // The edit ends with its window.
  if (HasFocus()) {
    TFocusRootView::ReleaseFocus();
  } else {
    // Giving up the focus notifies through OnFocusLost; without the focus the observers have to be
    // told here.
    mFocusObservable.Notify(TObservable::kDidChange);
  }
  Invalidate();
}

// ---- find panel

void TMultilineTextField::ShowFindPanel() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFindPanel) {
    return;
  }
  mFindPanel = new TFindAndReplacePanel(this);
  InsertChild(mFindPanel.Get(), ChildCount());
  // The panel takes its height from the text, so the visible rows and the bar have to be worked
  // out again.
  Layout();
}

void TMultilineTextField::HideFindPanel() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mFindPanel) {
    return;
  }
  // The local pointer keeps the panel alive while it is removed, and the member is already empty,
  // so Layout gives its height back to the text.
  const TPtr<TFindAndReplacePanel> panel = std::move(mFindPanel);
  mFindPanel = nullptr;
  RemoveChild(panel.Get());
  Layout();
  // The focus goes back to the text only where it can be edited.
  if (!mReadOnly) {
    ReturnFocus();
  }
}

bool TMultilineTextField::IsFindPanelFocused() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFindAndReplacePanel* panel = mFindPanel.Get();
  return panel && panel->IsEditing();
}
