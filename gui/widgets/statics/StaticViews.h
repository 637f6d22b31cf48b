#pragma once

// The static views: TBackgroundView paints one background style of the skin over its
// rectangle; TTextView shows one line of text in a font role with an alignment (0 left, 1
// right, 2 centred). Neither takes mouse input. GUI thread only.

#include "base/text/String.h"
#include "gui/core/View.h"

class TBackgroundView : public TView {
public:
  explicit TBackgroundView(int style = 0) : mStyle(style) {}

  int Style() const { return mStyle; }
  // Invalidates on change.
  void SetStyle(int style);

  void Draw(TSurface& port) override;
  // The style over another view's absolute rectangle (racks draw their background so).
  void DrawIn(TSurface& port, const TRectT<int>& rect) const;

private:
  int mStyle;
};

class TTextView : public TView {
public:
  // colourStyle 1: the body text colour.
  TTextView(int colourStyle = 1, int alignment = 0, int fontRole = 0)
      : mColourStyle(colourStyle), mAlignment(alignment), mFontRole(fontRole) {}

  const TString& Text() const { return mText; }
  // Invalidates on change; an unsized view takes the text's width + 4 and the height 18.
  void SetText(const TString& text);
  int Alignment() const { return mAlignment; }
  void SetAlignment(int alignment);
  int FontRole() const { return mFontRole; }
  void SetFontRole(int role);

  void Draw(TSurface& port) override;

private:
  TString mText;
  int mColourStyle;
  int mAlignment;
  int mFontRole;
};

// The width of the text in the font role at the default size; 0 without graph port.
int StaticTextWidth(const TString& text, int fontRole);
