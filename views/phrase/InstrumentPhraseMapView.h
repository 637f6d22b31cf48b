#pragma once

// TInstrumentPhraseMapView: the key map strip of the phrase map, which shows over the piano
// which keys trigger which phrase, here its least form: a focusable strip with its compact
// look (lower, used while the editor is hidden). The mapping boxes, their editing and the
// "Phrase Map" key bindings fill it in place.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/FocusRootView.h"

class TBackgroundView;
class TKorvaneSong;

class TInstrumentPhraseMapView : public TFocusRootView {
public:
  static constexpr int kHeight = 40;
  static constexpr int kCompactHeight = 24;

  explicit TInstrumentPhraseMapView(TKorvaneSong* song);
  ~TInstrumentPhraseMapView() override;

  bool IsCompactLook() const { return mCompactLook; }
  // A change of the look changes the strip's height (its parent re-lays out) and redraws it.
  void SetCompactLook(bool compact);
  int ContentHeight() const { return mCompactLook ? kCompactHeight : kHeight; }

  void Draw(TSurface& port) override;

private:
  TWeakPtr<TKorvaneSong> mpSong;
  TPtr<TBackgroundView> mpBackground;
  bool mCompactLook = false;
};
