#include "views/phrase/InstrumentPhraseMapView.h"

#include "gui/widgets/statics/StaticViews.h"
#include "model/song/KorvaneSong.h"

TInstrumentPhraseMapView::TInstrumentPhraseMapView(TKorvaneSong* song)
    : mpSong(song), mpBackground(new TBackgroundView(24)) {
  SetSize(400, kHeight);
}

TInstrumentPhraseMapView::~TInstrumentPhraseMapView() = default;

void TInstrumentPhraseMapView::SetCompactLook(bool compact) {
  if (compact == mCompactLook) {
    return;
  }
  mCompactLook = compact;
  SetSize(Width(), ContentHeight());
  Invalidate();
}

void TInstrumentPhraseMapView::Draw(TSurface& port) { mpBackground->DrawIn(port, AbsoluteRect()); }
