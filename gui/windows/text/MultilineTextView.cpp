/*
 * Shows a list of paragraphs through a read-only text field and forwards most text, font and
 * selection calls to it. On top of that it runs the copy control: entering the view shows the
 * button, a click copies the text and swaps the button for the label, and the timer's tick hides
 * the label and drops the highlight. Button and label share one corner, which is laid out again
 * when the view is resized or the scroll bar collapses or expands.
 */
#include "gui/windows/text/MultilineTextView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/core/WeakPtr.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"

namespace {

constexpr int kCopyButtonSize = 22;
constexpr int kCopiedLabelWidth = 64;
constexpr int kCopiedLabelStyle = 28;
constexpr int kCornerMargin = 4;
// The scroll bar's column, which the corner controls keep clear of.
constexpr int kScrollBarOffset = 18;
constexpr int kCaptionCentred = 2;
constexpr const char16_t* kCopyBitmapFile = u"Icons/Copy.bmp";

// A skin without the icon gives a button without a bitmap rather than no view.
TPtr<TBitmap> CopyBitmap() {
  const TString file(kCopyBitmapFile);
  if (!SkinResourceExists(TBitmap::ResolveSkinFile(file))) {
    return {};
  }
  return TPtr<TBitmap>(new TRecolorableBitmap(file));
}

}  // namespace

// Delegates to the factory constructor with a factory that makes the plain field. The field is
// built on the view's own mText, so the list has to live as long as the field does.
TMultilineTextView::TMultilineTextView(const TStringDeque& lines, int backgroundStyle)
    : TMultilineTextView(lines, backgroundStyle, [](TObservableList<TObservableBaseType<TString>>& text) {
        return TPtr<TMultilineTextField>(new TMultilineTextField(text));
      }) {}

TMultilineTextView::TMultilineTextView(const TStringDeque& lines, int backgroundStyle, const TFieldFactory& makeField) {
  mTextField = makeField(mText);
  mTextField->mReadOnly = true;
  mTextField->SetCursor(-1);
  mTextField->HideFindPanel();
  mTextField->Background()->SetStyle(backgroundStyle);
  mTextField->SetLines(lines);
  InsertChild(mTextField.Get(), 0);
  // The bar shows or hides as the text grows or shrinks, after the view was sized.
  const TWeakPtr<TMultilineTextView> weak(this);
  mTextField->ScrollBar()->AddCollapseListener([weak] {
    // The bar holds this listener and may call it when the view is already gone; the weak pointer
    // then gives null and nothing is placed.
    if (TMultilineTextView* view = weak.Get()) {
      view->PlaceCornerControls();
    }
  });

  mCopyButton = new TButton();
  mCopyButton->mLeftClickAction = [this] { CopyAll(); };
  mCopyButton->SetSize(kCopyButtonSize, kCopyButtonSize);
  const TPtr<TBitmap> bitmap = CopyBitmap();
  mCopyButton->SetBitmaps(bitmap.Get(), bitmap.Get(), true);
  mCopyButton->SetVisible(false);
  InsertChild(mCopyButton.Get(), ChildCount());

  mCopiedLabel = new TBackgroundView(kCopiedLabelStyle);
  mCopiedLabel->SetText(TString(u"Copied..."));
  mCopiedLabel->mCaptionAlignment = kCaptionCentred;
  mCopiedLabel->SetSize(kCopiedLabelWidth, kCopyButtonSize);
  mCopiedLabel->SetVisible(false);
  InsertChild(mCopiedLabel.Get(), ChildCount());

  // Comes last because OnResized uses the field, the button and the label without null checks.
  SetSize(120, 108);
}

TMultilineTextView::~TMultilineTextView() {
  StopTimer();
  // The field mirrors the list: it goes before the list it watches.
  mText.Clear();
  // Only the references are dropped here, the field's as the last. The list itself is a member and
  // is destroyed after this body, so it is still there while the field goes.
  mCopiedLabel = nullptr;
  mCopyButton = nullptr;
  mTextField = nullptr;
}

// ---- layout and the corner controls

void TMultilineTextView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField->SetPosition(0, 0);
  mTextField->SetSize(Width(), Height());
  PlaceCornerControls();
}

void TMultilineTextView::PlaceCornerControls() {
  const TScrollBar* bar = mTextField->ScrollBar();
  // Both controls end at the same right edge, whatever their widths. In a view 120 wide without a
  // bar the button starts at 120 - 22 - 4 = 94 and the label at 120 - 64 - 4 = 52; with the bar
  // showing, both move 18 left, to 76 and 34.
  const int offset = bar && bar->IsVisible() && !bar->IsCollapsed() ? kScrollBarOffset : 0;
  mCopyButton->SetPosition(Width() - mCopyButton->Width() - offset - kCornerMargin, kCornerMargin);
  mCopiedLabel->SetPosition(Width() - mCopiedLabel->Width() - offset - kCornerMargin, kCornerMargin);
}

void TMultilineTextView::OnMouseEnter(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCopyButton->SetVisible(mCopyButtonEnabled);
  // Coming back during a confirmation hides the label at once, but the timer keeps running, so the
  // highlight stays until its tick.
  mCopiedLabel->SetVisible(false);
}

void TMultilineTextView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A running confirmation stays until its timer ends.
  mCopyButton->SetVisible(false);
}

void TMultilineTextView::OnClipRectChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mCopyButtonEnabled) {
    return;
  }
  // The view can move under a mouse that stands still, for example when a parent scrolls, without
  // an enter or leave call. The button's state is therefore worked out from the last known mouse
  // position: the parent's, or the view's own when it has no parent.
  const TView* reference = Parent() ? Parent() : this;
  const TPointT<int> mouse = reference->LastMousePosition();
  const bool over = ContainsPoint(mouse.mX, mouse.mY);
  if (mCopyButton->IsVisible() != over) {
    mCopyButton->SetVisible(over);
  }
}

void TMultilineTextView::CopyAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The field copies its selection, so the whole text is selected first. This replaces a selection
  // the user had made, and it is what highlights the text until OnTimerTick clears it.
  mTextField->SelectAll();
  mTextField->CopySelection();
  mCopyButton->SetVisible(false);
  mCopiedLabel->SetVisible(true);
  // A second copy during the confirmation keeps the first one's end.
  StartTimer(kCopiedMilliseconds);
}

void TMultilineTextView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCopiedLabel->SetVisible(false);
  mTextField->ClearSelection();
  // The tick stops its own timer, which makes the confirmation a single event instead of a
  // repeating one.
  StopTimer();
}

// ---- text

void TMultilineTextView::SetText(const TString& text, int maxWidth) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The field wraps and measures the text first, then the view takes the field's size. The other
  // order would size the view to the old text.
  mTextField->SetTextAndFitSize(text, maxWidth);
  SetSize(mTextField->Width(), mTextField->Height());
  FollowTextWithScrollBar();
}

void TMultilineTextView::SetLines(const TStringDeque& lines) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField->SetLines(lines);
  FollowTextWithScrollBar();
}

void TMultilineTextView::FollowTextWithScrollBar() {
  // Views of a new text are often drawn before the next update pass: the bar must not show a
  // thumb of the old text's sizes until then.
  mTextField->ScrollBar()->RefreshLinkedValues();
}

TString TMultilineTextView::Text() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->Text();
}

TStringDeque TMultilineTextView::Lines() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TStringDeque lines;
  // One entry per paragraph, not per row on screen: a paragraph wrapped into three rows is still
  // one line here.
  for (int index = 0; index < mTextField->ParagraphCount(); ++index) {
    lines.push_back(mTextField->ParagraphText(index));
  }
  return lines;
}

TString TMultilineTextView::VisualLineText(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int first = 0;
  for (int index = 0; index < mTextField->ParagraphCount() && row >= first; ++index) {
    const TMultilineTextField::TParagraph& paragraph = mTextField->Paragraphs()[index];
    if (row < first + paragraph.LineCount()) {
      return paragraph.LineText(row - first);
    }
    first += paragraph.LineCount();
  }
  return TString();
}

int TMultilineTextView::VisualLineCount() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->VisualLineCount();
}
int TMultilineTextView::RowHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->RowHeight();
}

// ---- look

int TMultilineTextView::FontRole() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->FontRole();
}
void TMultilineTextView::SetFontRole(int role) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField->SetFontRole(role);
}
void TMultilineTextView::SetFont(TFont* font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField->SetFont(font);
}
TFont* TMultilineTextView::Font() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->Font();
}
void TMultilineTextView::SetTextColor(const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField->SetTextColor(colour);
}
void TMultilineTextView::ClearTextColor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField->ClearTextColor();
}
bool TMultilineTextView::HasCustomTextColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->HasCustomTextColor();
}
TColor TMultilineTextView::TextColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->TextColor();
}
bool TMultilineTextView::IsReadOnly() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Reads the field's flag, which the constructor sets and no other method of this class changes.
  return mTextField->mReadOnly;
}

int TMultilineTextView::BackgroundStyle() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->Background()->Style();
}

void TMultilineTextView::SetBackgroundStyle(int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TBackgroundView* background = mTextField->Background();
  if (style == background->Style()) {
    return;
  }
  background->SetStyle(style);
  // The style belongs to the background, but the whole field is invalidated so that the text is
  // redrawn with it.
  mTextField->Invalidate();
}

// ---- selection

bool TMultilineTextView::HasSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->HasSelection();
}
void TMultilineTextView::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField->SelectAll();
}
void TMultilineTextView::ClearSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField->ClearSelection();
}
TString TMultilineTextView::SelectedText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->SelectedText();
}

void TMultilineTextView::CopySelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mTextField->HasSelection()) {
    mTextField->CopySelection();
  }
}
