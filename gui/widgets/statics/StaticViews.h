#pragma once

// The static views, the plain building blocks of every editor. Neither takes mouse input.
//
// TBackgroundView paints one background style of the skin (0 to 29, BackgroundStyles.h) over
// its rectangle, with an optional caption abbreviated to its width and an optional bitmap
// centred on top. Layouts, racks and dialogs put one behind their children.
//
// TTextView shows one text: its own, or the text of a bound observable string or path value
// (watched for its whole life; when the value dies the own text shows again). A text that
// does not fit is abbreviated (at its end, or in its middle for paths) and the full text
// becomes the tooltip. An auto-sized view sizes itself to its text after every text or font
// change; a resize from outside switches auto-size off.
//
//   TTextView* label = parent->AddTextView({4, 4}, {80, 18}, TString(u"Volume"), 1, 0, 0);
//   TBackgroundView* back = parent->AddBackgroundView({0, 0}, {200, 100}, kBackgroundStyleBody);
//
// Alignment codes: 0 left (2 px inset), 1 right (2 px inset), 2 centred. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "gui/core/View.h"

class TBitmap;
class TDirectory;
class TFont;
class TObservable;
template <class T>
class TConstValue;

class TBackgroundView : public TView {
public:
  using TStyle = int;

  explicit TBackgroundView(TStyle style = 0);

  bool IsCoveredOpaque(const TRectT<int>& rect) const override;
  void Draw(TSurface& port) override;

  int Style() const { return mStyle; }
  // Invalidates on change.
  void SetStyle(TStyle style);
  // Nothing when equal; else stores and invalidates.
  void SetText(const TString& caption);
  const TString& Text() const { return mCaption; }
  // The caption shortened to the width (-1: the view's width) in the font role.
  TString AbbreviatedText(int width = -1) const;
  // The caption's colour for the style and the enabled state.
  TColor TextColor() const;
  // The style, caption and bitmap over another view's absolute rectangle (racks draw their
  // background so).
  void DrawIn(TSurface& port, const TRectT<int>& rect) const;
  // The hit test of the style's skin box over another absolute rectangle; false for styles
  // without one.
  bool StyleCoversOpaque(const TRectT<int>& rect, const TRectT<int>& probe) const;

  // Set by assignment, then Invalidate.
  bool mEnabled = true;
  TStyle mStyle;
  int mUnused1 = 4;
  int mUnused2 = 4;
  TPtr<TBitmap> mBitmap;
  float mBitmapOpacity = 1.0f;
  TString mCaption;
  int mCaptionAlignment = 0;
  int mFontRole;
  // Style 29: the theme colour of the caption (TSkinColors::ColorAt).
  int mColorGroup = 0;
  int mColorIndex = 1;
};

class TTextView : public TView {
public:
  // Colour styles: 0 Main_Font, 1 Body_Font, 2 Strong_Body_Font, 3 Body_Font halfway to
  // Body_Back, 4 the custom colour, any other black.
  // An empty view; it takes no size until sized or given a text while auto-sized.
  explicit TTextView(int colourStyle = 1, int alignment = 0, int fontRole = 0);
  // Sized to its text at once.
  TTextView(const TString& text, int colourStyle, int alignment, int fontRole);
  // Bound to the value; font role 0, size 60 × 18.
  TTextView(TConstValue<TString>* value, int colourStyle, int alignment);
  // Bound to the path value; colour style 2, alignment 0, font role 0, size 60 × 18. Paths are
  // abbreviated in their middle.
  explicit TTextView(TConstValue<TDirectory>* value);
  ~TTextView() override;

  void Draw(TSurface& port) override;
  void OnResized() override;
  TString TooltipText() const override;
  void OnFontsChanged() override;

  // The bound string's, else the bound path's, else the own text.
  TString CurrentText() const;
  // The current text fitted to the view (unchanged for an unsized view).
  TString DisplayText() const;
  const TString& Text() const { return mText; }
  // Ignored while a value is bound.
  void SetText(const TString& text);
  int FontRole() const { return mFontRole; }
  // Role -1 keeps the font set directly (SetFont) when fonts change.
  void SetFontRole(int role);
  void SetFont(TFont* font);
  TFont* Font() const { return mFont.Get(); }
  // The custom colour of colour style 4; invalidates on change.
  void SetColor(const TColor& colour);
  const TColor& CustomColor() const { return mCustomColour; }
  int ColourStyle() const { return mColourStyle; }
  void SetColourStyle(int colourStyle);
  TColor TextColor() const;
  int Alignment() const { return mAlignment; }
  void SetAlignment(int alignment);
  // Quarter turns; 1 and 3 are vertical.
  int Orientation() const { return mOrientation; }
  void SetOrientation(int orientation);
  // 0 automatic (path style for a bound path, else end style), 1 path style, 2 end style.
  void SetAbbreviationMode(int mode);
  // Line breaks shown as spaces.
  void SetSingleLine(bool singleLine);
  // Nothing for an empty text.
  void SizeToText();
  bool IsAutoSized() const { return mAutoSize; }
  void SetAutoSize(bool autoSize) { mAutoSize = autoSize; }
  bool IsAbbreviated() const { return mAbbreviated; }

private:
  void RedrawNewText();
  // The steps after a change of text or font.
  void TextChanged(bool invalidate);
  void UpdateAbbreviated();
  TString LineText() const;
  void FetchFont();
  bool IsVertical() const { return mOrientation == 1 || mOrientation == 3; }

  bool mAutoSize = false;
  bool mInAutoSize = false;
  bool mAbbreviated = false;
  TWeakPtr<TConstValue<TString>> mStringValue;
  TWeakPtr<TConstValue<TDirectory>> mPathValue;
  TString mText;
  int mFontRole;
  TPtr<TFont> mFont;
  int mOrientation = 0;
  int mColourStyle;
  int mAlignment;
  TColor mCustomColour{255, 255, 255};
  int mAbbreviationMode = 0;
  bool mSingleLine = false;
};

// The x offset of a text in a box of the width: alignment 1 gives width − text width − 2,
// 2 gives (width − text width) / 2, any other 2.
int AlignedTextX(const TString& text, int alignment, int width, int fontRole);
int AlignedTextX(const TString& text, int alignment, int width, TFont& font);
// (height − text height) / 2.
int CenteredTextY(const TString& text, int height, int fontRole);

// The width of the text in the font role at the default size; 0 without graph port.
int StaticTextWidth(const TString& text, int fontRole);
