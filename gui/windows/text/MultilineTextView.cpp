#include "gui/windows/text/MultilineTextView.h"

#include "app/clipboard/Clipboards.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>

namespace {

constexpr int kMultilineTextInset = 2;

}  // namespace

TMultilineTextView::TMultilineTextView(const TStringDeque& lines, int backgroundStyle)
    : mBackground(new TBackgroundView(backgroundStyle)) {
  FetchFont();
  AssignParagraphs(lines);
  SetSize(120, 108);
}

TMultilineTextView::~TMultilineTextView() = default;

// ---- text

void TMultilineTextView::AssignParagraphs(const TStringDeque& lines) {
  mLines.clear();
  for (const TString& line : lines) {
    if (line.IsEmpty()) {
      mLines.push_back(line);
      continue;
    }
    for (TString piece : line.SplitLines()) {
      piece.ExpandTabs(2);
      mLines.push_back(piece);
    }
  }
  mSelected = false;
}

void TMultilineTextView::SetLines(const TStringDeque& lines) {
  AssignParagraphs(lines);
  RewrapAtViewWidth();
  Invalidate();
}

void TMultilineTextView::SetText(const TString& text, int maxWidth) {
  AssignParagraphs(text.SplitLines());
  const int rowHeight = RowHeight();
  int widest = WidestParagraphWidth();
  const bool limited = maxWidth != -1 && widest >= maxWidth;
  if (limited) {
    widest = maxWidth;
  }
  Rewrap(-1);
  Invalidate();
  SetSize(widest + 2 * kMultilineTextInset, int(mLines.size()) * rowHeight + 2 * kMultilineTextInset);
  RewrapAtViewWidth();
  if (limited) {
    const int rows = std::max(int(mRows.size()) * rowHeight, rowHeight);
    SetSize(WidestRowWidth() + 2 * kMultilineTextInset, rows + 2 * kMultilineTextInset);
    RewrapAtViewWidth();
  }
  Invalidate();
}

TString TMultilineTextView::Text() const { return TString::Join(mLines, TString(u"\n")); }

TString TMultilineTextView::VisualLineText(int row) const {
  if (row < 0 || row >= VisualLineCount()) {
    return TString();
  }
  const TRow& entry = mRows[size_t(row)];
  return mLines[size_t(entry.mParagraph)].SubString(entry.mStart, entry.mEnd);
}

int TMultilineTextView::RowHeight() const { return mFont ? mFont->LineHeight() + 2 : 0; }

int TMultilineTextView::WidestParagraphWidth() const {
  int widest = 0;
  if (mFont) {
    for (const TString& line : mLines) {
      widest = std::max(widest, mFont->TextWidth(line));
    }
  }
  return widest;
}

int TMultilineTextView::WidestRowWidth() const {
  int widest = 0;
  if (mFont) {
    for (int row = 0; row < VisualLineCount(); ++row) {
      widest = std::max(widest, mFont->TextWidth(VisualLineText(row)));
    }
  }
  return widest;
}

void TMultilineTextView::Rewrap(int wrapWidth) {
  mWrapWidth = wrapWidth;
  mRows.clear();
  for (int paragraph = 0; paragraph < int(mLines.size()); ++paragraph) {
    const TString& text = mLines[size_t(paragraph)];
    std::deque<int> starts{0};
    if (mFont) {
      TMultilineTextField::TParagraph::WrapLineStarts(text, wrapWidth, *mFont, starts);
    }
    for (size_t i = 0; i < starts.size(); ++i) {
      const int end = i + 1 < starts.size() ? starts[i + 1] : text.Length();
      mRows.push_back({paragraph, starts[i], end});
    }
  }
}

void TMultilineTextView::RewrapAtViewWidth() {
  const int width = Width() - 2 * kMultilineTextInset;
  Rewrap(width > 0 ? width : -1);
}

void TMultilineTextView::OnResized() { RewrapAtViewWidth(); }

// ---- look

void TMultilineTextView::FetchFont() {
  if (mFontRole == -1) {
    return;
  }
  TGraphPort* port = TGraphPort::Instance();
  mFont = port ? port->Font(mFontRole) : TPtr<TFont>();
}

void TMultilineTextView::OnFontsChanged() {
  FetchFont();
  RewrapAtViewWidth();
}

void TMultilineTextView::SetFontRole(int role) {
  if (role == mFontRole) {
    return;
  }
  mFontRole = role;
  FetchFont();
  RewrapAtViewWidth();
  Invalidate();
}

void TMultilineTextView::SetFont(TFont* font) {
  mFontRole = -1;
  if (font == mFont.Get()) {
    return;
  }
  mFont = font;
  RewrapAtViewWidth();
  Invalidate();
}

int TMultilineTextView::BackgroundStyle() const { return mBackground->Style(); }

void TMultilineTextView::SetBackgroundStyle(int style) {
  if (style == mBackground->Style()) {
    return;
  }
  mBackground->SetStyle(style);
  Invalidate();
}

void TMultilineTextView::SetTextColor(const TColor& colour) {
  if (mHasCustomColour && colour == mCustomColour) {
    return;
  }
  mCustomColour = colour;
  mHasCustomColour = true;
  Invalidate();
}

void TMultilineTextView::ClearTextColor() {
  if (mHasCustomColour) {
    mHasCustomColour = false;
    Invalidate();
  }
}

TColor TMultilineTextView::TextColor() const {
  return mHasCustomColour ? mCustomColour : mBackground->TextColor();
}

// ---- selection

bool TMultilineTextView::HasSelection() const {
  return mSelected &&
         std::any_of(mLines.begin(), mLines.end(), [](const TString& line) { return !line.IsEmpty(); });
}

void TMultilineTextView::SelectAll() {
  if (mLines.empty() || mSelected) {
    return;
  }
  mSelected = true;
  Invalidate();
}

void TMultilineTextView::ClearSelection() {
  if (mSelected) {
    mSelected = false;
    Invalidate();
  }
}

TString TMultilineTextView::SelectedText() const { return HasSelection() ? Text() : TString(); }

void TMultilineTextView::CopySelection() const {
  if (!HasSelection()) {
    return;
  }
  TClipboardGlobals* clipboards = TClipboardGlobals::Instance();
  if (TClipboard* clipboard = clipboards ? clipboards->TextClipboard() : nullptr) {
    clipboard->SetText(SelectedText());
  }
}

// ---- drawing

bool TMultilineTextView::IsCoveredOpaque(const TRectT<int>& rect) const {
  return mBackground->StyleCoversOpaque(AbsoluteRect(), rect) || TView::IsCoveredOpaque(rect);
}

void TMultilineTextView::Draw(TSurface& port) {
  const TRectT<int> area = AbsoluteRect();
  mBackground->DrawIn(port, area);
  if (!mFont) {
    return;
  }
  const int rowHeight = RowHeight();
  const TRectT<int> previousClip = port.ClipRect();
  port.IntersectClipRect(area);
  const TSkinColors* colours = TSkinColors::Instance();
  const bool selected = HasSelection() && colours;
  const TColor textColour = selected ? colours->mSelection_Font.Value() : TextColor();
  for (int row = 0; row < VisualLineCount(); ++row) {
    const int y = area.mY + kMultilineTextInset + row * rowHeight;
    if (y >= area.mY + area.mHeight) {
      break;
    }
    const int x = area.mX + kMultilineTextInset;
    const TString text = VisualLineText(row);
    if (selected) {
      const int width = text.IsEmpty() ? 4 : mFont->TextWidth(text);
      port.FillRect(TRectT<int>(x, y, width, rowHeight), colours->mSelection_Back.Value(), 1.0f);
    }
    if (!text.IsEmpty()) {
      mFont->DrawText(port, {x, y + 1}, text, textColour);
    }
  }
  port.SetClipRect(previousClip);
}
