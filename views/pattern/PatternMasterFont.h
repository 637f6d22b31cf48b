#pragma once

// TPatternMasterFont: the four pattern fonts of one phrase editor and their character cells.
// It loads the fonts the pattern font settings name through the graph port (following the UI
// scale), measures one cell per size (the widest advance; the line height less 2), and follows
// the pattern editor preferences: the chosen size and the pixels added to every cell's width
// and height. Every change of metrics or fonts is announced through Changed() (2 before a
// preference change, 3 after every change):
//
//   A = cell width + character spacing        (CharAdvance is A in unscaled view units)
//   H = cell height + line spacing            (LineHeight; TallLineHeight is H + 6)
//
// A size or spacing change re-selects among the fonts already made; only a change of the UI
// scale makes the four anew. A font that cannot be made gives all four sizes the graph port's
// monospaced font and shows the engine's text in a box captioned "Pattern font failed to
// load", so the editor stays usable.
//
// GUI thread only.

#include "app/events/GuiObject.h"
#include "base/core/Ptr.h"
#include "base/values/Decibels.h"
#include "document/Observable.h"
#include "views/pattern/PatternFontSettings.h"

class TFont;

class TPatternMasterFont : public TGuiObject {
public:
  TPatternMasterFont();
  ~TPatternMasterFont() override;

  // In unscaled view units: H, H + 6 and A divided by the font scale.
  float LineHeight() const;
  float TallLineHeight() const;
  float CharAdvance() const;

  // In pixels, of the current size.
  int CharWidth() const { return mCellSizes[mCurrentSize].mX; }
  int CharHeight() const { return mCellSizes[mCurrentSize].mY; }
  int LineSpacing() const { return mLineSpacing; }
  int CharSpacing() const { return mCharSpacing; }
  // A and H in pixels.
  int CellAdvance() const { return CharWidth() + mCharSpacing; }
  int CellHeight() const { return CharHeight() + mLineSpacing; }
  int CurrentSize() const { return mCurrentSize; }
  // The UI scale the fonts were made for.
  TRatio Scale() const { return mScale; }
  const TPtr<TFont>& CurrentFont() const { return mCurrentFont; }
  const TPtr<TFont>& FontOfSize(int size) const { return mFonts[size]; }
  const TPatternFontSettings& Settings() const { return *mpSettings; }

  TObservableBang& Changed() { return mChanged; }

  // Makes the four fonts anew for the current UI scale and measures them.
  void ReloadFonts();
  // Reloads the fonts when the UI scale is no longer the one they were made for, then tells
  // the views (a change of kind 3).
  void FollowUiScale();

private:
  void OnPatternEditorPrefsChanged(TObservable* sender, int code);
  void ReadPreferences();
  void ObservePreferences(bool observe);

  TRatio mScale{1, 1};
  int mLineSpacing = 0;
  int mCharSpacing = 0;
  TPointT<int> mCellSizes[TPatternFontSettings::kSizeCount];
  TPtr<TFont> mFonts[TPatternFontSettings::kSizeCount];
  int mCurrentSize = 1;
  TPtr<TFont> mCurrentFont;
  TPtr<TPatternFontSettings> mpSettings;
  TObservableBang mChanged;
};
