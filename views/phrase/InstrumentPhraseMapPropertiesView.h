#pragma once

// TInstrumentPhraseMapPropertiesView: the bar below the phrase editor with the properties of
// the current phrase and its mapping, here its least form: a bar of its own height that the
// phrase page places. The tempo, LPB, shuffle, loop and key tracking controls fill it in place.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TBackgroundView;
class TInstrumentPhraseMapView;
class TKorvaneSong;

class TInstrumentPhraseMapPropertiesView : public TView {
public:
  static constexpr int kHeight = 24;

  TInstrumentPhraseMapPropertiesView(TKorvaneSong* song, TInstrumentPhraseMapView* mapView, int kind, int option);
  ~TInstrumentPhraseMapPropertiesView() override;

  void Draw(TSurface& port) override;

private:
  TWeakPtr<TKorvaneSong> mpSong;
  TWeakPtr<TInstrumentPhraseMapView> mpMapView;
  TPtr<TBackgroundView> mpBackground;
};
