/*
 * Paints skin backgrounds with captions and bitmaps, and texts fitted to their view, and offers
 * free functions that place and measure text. The setters compare first and do nothing when the
 * value is unchanged. In a text view, changes of text, font or orientation run through
 * TextChanged, which resizes an auto-sized view, works out whether the shown text differs from the
 * full one, and repaints. That resize comes back through OnResized, where mInAutoSize tells the
 * view's own sizing from one made outside. A bound value enters the same path through
 * RedrawNewText.
 */
#include "gui/widgets/statics/StaticViews.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "base/core/AssignIfChanged.h"
#include "base/files/Directory.h"
#include "base/threads/ThreadManager.h"
#include "document/Serializable.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

namespace {

// The kind of the text views' kept drawings.
constexpr int kStaticViewsDrawnText = 301;

// The caption settings of a background view. Colour indexes come from documents: one outside
// its group reads as the group's first colour here, before the theme is asked.
TBackgroundCaption StaticViewsCaption(const TBackgroundView& view) {
  TBackgroundCaption caption;
  caption.mAlignment = view.mCaptionAlignment;
  caption.mFontRole = view.mFontRole;
  caption.mEnabled = view.mEnabled;
  caption.mColorGroup =
      view.mColorGroup >= 0 && view.mColorGroup < TSkinColors::kGroupCount ? view.mColorGroup : 0;
  // Tested against the group as corrected above: with a bad group, the index is judged by the size
  // of group 0.
  const bool inside = view.mColorIndex >= 0 && view.mColorIndex < TSkinColors::GroupSize(caption.mColorGroup);
  caption.mColorIndex = inside ? view.mColorIndex : 0;
  return caption;
}

}  // namespace

// ---- TBackgroundView

TBackgroundView::TBackgroundView(TStyle style)
    : mStyle(style), mFontRole(style == kBackgroundStyleValueField ? 4 : 0) {}

void TBackgroundView::SetStyle(TStyle style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mStyle, style)) {
    return;
  }
  Invalidate();
}

void TBackgroundView::SetText(const TString& caption) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mCaption, caption)) {
    return;
  }
  Invalidate();
}

TString TBackgroundView::AbbreviatedText(int width) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AbbreviateTextToWidth(mCaption, width == -1 ? Width() : width, mFontRole);
}

TColor TBackgroundView::TextColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return BackgroundStyleCaptionColor(mStyle, StaticViewsCaption(*this));
}

void TBackgroundView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawIn(port, AbsoluteRect());
}

void TBackgroundView::DrawIn(TSurface& port, const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a skin or its colours the style and caption are left out, but the bitmap below is
  // still drawn.
  if (TSkin* skin = TSkin::Current(); skin && TSkinColors::Instance()) {
    const TBackgroundCaption caption = StaticViewsCaption(*this);
    // Fitted to the rectangle passed in and not to this view's width, as the rectangle may belong
    // to another view.
    const TString text = mCaption.IsEmpty() ? mCaption : AbbreviatedText(rect.mWidth);
    DrawBackgroundStyle(*skin, port, rect, mStyle, text, caption);
  }
  if (!mBitmap) {
    return;
  }
  if (auto* recolorable = dynamic_cast<TRecolorableBitmap*>(mBitmap.Get());
      recolorable && TSkinColors::Instance()) {
    // Set again at each draw, so the bitmap follows the caption colour when the theme, the style
    // or the enabled state changes.
    recolorable->SetRecolor(true, TextColor(), TColor(0, 0, 0));
  }
  const TPointT<int> size = mBitmap->Size();
  // A bitmap 16 wide in a rectangle 100 wide starts at 42. One larger than the rectangle gets a
  // negative offset and sticks out evenly on both sides.
  mBitmap->Draw(port, {rect.mX + (rect.mWidth - size.mX) / 2, rect.mY + (rect.mHeight - size.mY) / 2},
                mBitmapOpacity);
}

bool TBackgroundView::StyleCoversOpaque(const TRectT<int>& rect, const TRectT<int>& probe) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  return skin && BackgroundStyleCoversOpaque(*skin, mStyle, rect, probe);
}

bool TBackgroundView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return StyleCoversOpaque(AbsoluteRect(), rect) || TView::IsCoveredOpaque(rect);
}

// ---- TTextView

TTextView::TTextView(int colourStyle, int alignment, int fontRole)
    : mFontRole(fontRole), mColourStyle(colourStyle), mAlignment(alignment) {
  FetchFont();
}

TTextView::TTextView(const TString& text, int colourStyle, int alignment, int fontRole)
    : mText(text), mFontRole(fontRole), mColourStyle(colourStyle), mAlignment(alignment) {
  FetchFont();
  // Besides sizing the view this switches auto-size on, because OnResized copies mInAutoSize;
  // later text changes then resize the view again. An empty text or a missing font leaves both as
  // they were.
  SizeToText();
}

TTextView::TTextView(TConstValue<TString>* value, int colourStyle, int alignment)
    : mStringValue(value), mFontRole(0), mColourStyle(colourStyle), mAlignment(alignment) {
  FetchFont();
  // A fixed size with auto-size off: a long value is abbreviated to 60 and does not widen the
  // view.
  SetSize(60, 18);
  if (value) {
    value->AddDidChangeNotifier<&TTextView::RedrawNewText>(this);
  }
}

TTextView::TTextView(TConstValue<TDirectory>* value)
    : mPathValue(value), mFontRole(0), mColourStyle(2), mAlignment(0) {
  FetchFont();
  SetSize(60, 18);
  if (value) {
    value->AddDidChangeNotifier<&TTextView::RedrawNewText>(this);
  }
}

TTextView::~TTextView() {
  // The weak pointers give null for a value that has died, so only living ones are unregistered.
  // Without this step a value that outlives the view would notify a destroyed object.
  if (TConstValue<TString>* value = mStringValue.Get()) {
    value->RemoveDidChangeNotifier<&TTextView::RedrawNewText>(this);
  }
  if (TConstValue<TDirectory>* value = mPathValue.Get()) {
    value->RemoveDidChangeNotifier<&TTextView::RedrawNewText>(this);
  }
}

void TTextView::FetchFont() {
  if (mFontRole == -1) {
    return;
  }
  TGraphPort* port = TGraphPort::Instance();
  // Without a graph port the font becomes empty. The text is then neither measured nor drawn until
  // a font is fetched or set.
  mFont = port ? port->Font(mFontRole) : TPtr<TFont>();
}

TString TTextView::CurrentText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TConstValue<TString>* value = mStringValue.Get()) {
    return value->Value();
  }
  if (TConstValue<TDirectory>* value = mPathValue.Get()) {
    return value->Value().Path();
  }
  return mText;
}

TString TTextView::LineText() const {
  TString text = CurrentText();
  // Sizing and display both take their text from here, so a single-line view is measured with the
  // same spaces it shows.
  if (mSingleLine) {
    text.ReplaceLineBreaksWithSpaces();
  }
  return text;
}

TString TTextView::DisplayText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TString text = LineText();
  if (IsUnsized() || !mFont) {
    return text;
  }
  // Vertical text runs along the height, so that is the room it has.
  const int room = IsVertical() ? Height() : Width();
  // In mode 0 the style follows the living binding: once the path value has died, the own text is
  // shortened at its end.
  const bool pathStyle = mAbbreviationMode == 1 || (mAbbreviationMode == 0 && mPathValue.Get() != nullptr);
  return pathStyle ? AbbreviatePathToWidth(text, room, *mFont) : AbbreviateTextToWidth(text, room, *mFont);
}

// Compared with the current text, not the line text: a single-line view whose line breaks became
// spaces counts as abbreviated even if it fits, and its tooltip shows the text with the breaks.
void TTextView::UpdateAbbreviated() { mAbbreviated = !IsUnsized() && DisplayText() != CurrentText(); }

void TTextView::TextChanged(bool invalidate) {
  // Sizing comes first because the abbreviation is measured against the new size. The update below
  // is still needed when SizeToText returns early or auto-size is off.
  if (mAutoSize) {
    SizeToText();
  }
  UpdateAbbreviated();
  if (invalidate) {
    Invalidate();
  }
}

void TTextView::SetText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While a value is bound the new text is not even stored, so the own text that shows after the
  // value's death is the earlier one.
  if (mStringValue.Get() || mPathValue.Get() || text == mText) {
    return;
  }
  mText = text;
  TextChanged(true);
}

void TTextView::RedrawNewText() { TextChanged(true); }

void TTextView::SetFontRole(int role) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mFontRole, role)) {
    return;
  }
  FetchFont();
  TextChanged(true);
}

void TTextView::SetFont(TFont* font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Set even when the font is already in use, so that FetchFont does not replace it at the next
  // font change.
  mFontRole = -1;
  if (font == mFont.Get()) {
    return;
  }
  mFont = font;
  TextChanged(true);
}

void TTextView::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  FetchFont();
  // Sizes and abbreviates anew for the fetched font, but requests no repaint itself.
  TextChanged(false);
}

void TTextView::SetColor(const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mCustomColour, colour)) {
    return;
  }
  Invalidate();
}

void TTextView::SetColourStyle(int colourStyle) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mColourStyle, colourStyle)) {
    Invalidate();
  }
}

void TTextView::SetAlignment(int alignment) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mAlignment, alignment)) {
    Invalidate();
  }
}

void TTextView::SetOrientation(int orientation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mOrientation, orientation)) {
    TextChanged(true);
  }
}

void TTextView::SetAbbreviationMode(int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mAbbreviationMode, mode)) {
    // The mode changes how the text is shortened, not its full length, so no new sizing is needed.
    UpdateAbbreviated();
    Invalidate();
  }
}

void TTextView::SetSingleLine(bool singleLine) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mSingleLine, singleLine)) {
    TextChanged(true);
  }
}

void TTextView::SizeToText() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString text = LineText();
  if (text.IsEmpty() || !mFont) {
    return;
  }
  // Marks the SetSize below as the view's own; without it OnResized would switch auto-size off at
  // the first sizing.
  mInAutoSize = true;
  const int length = mFont->TextWidth(text) + 4;
  // One line is always 18 thick, whatever the font; two lines with a text height of 30 give 34.
  const int thickness = text.CountLines() > 1 ? mFont->TextHeight(text) + 4 : 18;
  if (IsVertical()) {
    SetSize(thickness, length);
  } else {
    SetSize(length, thickness);
  }
  mInAutoSize = false;
}

void TTextView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Turns auto-size off for a resize from outside and on for one from SizeToText, so calling
  // SizeToText directly also makes the view auto-sized.
  mAutoSize = mInAutoSize;
  UpdateAbbreviated();
}

TString TTextView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mAbbreviated ? CurrentText() : TString();
}

TColor TTextView::TextColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* theme = TSkinColors::Instance();
  if (!theme) {
    return TColor(0, 0, 0);
  }
  switch (mColourStyle) {
    case 0:
      return theme->mMain_Font.Value();
    case 1:
      return theme->mBody_Font.Value();
    case 2:
      return theme->mStrong_Body_Font.Value();
    case 3: {
      // A copy, so the blend leaves the theme's own colour untouched.
      TColor half = theme->mBody_Font.Value();
      half.Blend(theme->mBody_Back.Value(), 0.5f);
      return half;
    }
    case 4:
      return mCustomColour;
    default:
      return TColor(0, 0, 0);
  }
}

void TTextView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin || !mFont) {
    return;
  }
  const TString text = DisplayText();
  if (text.IsEmpty()) {
    return;
  }
  // Labels stay as they are from one paint to the next: the same text over the same pixels is
  // copied from the kept drawing.
  const TRectT<int> rect = AbsoluteRect();
  const TColor colour = TextColor();
  // The key must hold everything the drawing depends on. An input added to DrawRotatedText but not
  // here would let an outdated drawing be copied.
  TDrawnPixelsKey key;
  key.Add(kStaticViewsDrawnText);
  AddLookState(key);
  AddFontState(key, *mFont);
  key.Add(rect);
  key.Add(text);
  key.Add(mAlignment);
  key.Add(colour);
  key.Add(mOrientation);
  DrawKept(port, rect, key,
           [&] { skin->DrawRotatedText(port, rect, text, mAlignment, colour, mOrientation, *mFont); });
}

// ---- text placement

int AlignedTextX(const TString& text, int alignment, int width, TFont& font) {
  // For width 100 and a text 40 wide the results are 2 (left), 58 (right) and 30 (centred). A text
  // 120 wide gives -22 and -10 for the last two, so it starts left of the box.
  const int textWidth = font.TextWidth(text);
  if (alignment == 1) {
    return width - textWidth - 2;
  }
  if (alignment == 2) {
    return (width - textWidth) / 2;
  }
  return 2;
}

int AlignedTextX(const TString& text, int alignment, int width, int fontRole) {
  TGraphPort* port = TGraphPort::Instance();
  TPtr<TFont> font = port ? port->Font(fontRole) : TPtr<TFont>();
  if (!font) {
    // Without a font the text counts as 0 wide; a width of 100 gives 98 for right and 50 for
    // centred.
    return alignment == 1 ? width - 2 : alignment == 2 ? width / 2 : 2;
  }
  return AlignedTextX(text, alignment, width, *font);
}

int CenteredTextY(const TString& text, int height, int fontRole) {
  TGraphPort* port = TGraphPort::Instance();
  TPtr<TFont> font = port ? port->Font(fontRole) : TPtr<TFont>();
  // A text 14 high in a box of 18 starts at 2; without a font its height counts as 0 and the
  // result is 9.
  return (height - (font ? font->TextHeight(text) : 0)) / 2;
}

int StaticTextWidth(const TString& text, int fontRole) {
  TGraphPort* port = TGraphPort::Instance();
  if (!port || text.IsEmpty()) {
    return 0;
  }
  TPtr<TFont> font = port->Font(fontRole);
  return font ? font->TextWidth(text) : 0;
}
