#pragma once

// TInstrumentPhraseGridView: the grid of phrase tiles beside the phrase map, here its least
// form: a focusable area of the phrase page with a compact presentation (narrower, without
// keyboard focus) and the resize notification that the page follows. The tiles, their play bars
// and the phrase operations fill it in place.
//
//   TPtr<TInstrumentPhraseGridView> grid = new TInstrumentPhraseGridView(song, 0);
//   grid->SetCompact(true);     // narrower; the owner notifies ResizeObservable (code 3)
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observable.h"
#include "gui/core/FocusRootView.h"

class TBackgroundView;
class TKorvaneSong;

class TInstrumentPhraseGridView : public TFocusRootView {
public:
  static constexpr int kWidth = 168;
  static constexpr int kCompactWidth = 112;
  static constexpr int kHeight = 76;

  TInstrumentPhraseGridView(TKorvaneSong* song, int kind);
  ~TInstrumentPhraseGridView() override;

  int Kind() const { return mKind; }
  bool IsCompact() const { return mCompact; }
  // Resizes the grid to the presentation's content size.
  void SetCompact(bool compact);
  int ContentWidth() const { return mCompact ? kCompactWidth : kWidth; }
  bool TakesKeyboardFocus() const { return !mCompact; }
  // Notified by the grid's owner with code 3 when the content width changed.
  TObservableBang& ResizeObservable() { return mResized; }

  void Draw(TSurface& port) override;

private:
  TWeakPtr<TKorvaneSong> mpSong;
  int mKind;
  TPtr<TBackgroundView> mpBackground;
  bool mCompact = false;
  TObservableBang mResized;
};
