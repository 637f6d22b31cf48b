#include "views/phrase/InstrumentPhraseMapPropertiesView.h"

#include "gui/widgets/statics/StaticViews.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/InstrumentPhraseMapView.h"

TInstrumentPhraseMapPropertiesView::TInstrumentPhraseMapPropertiesView(TKorvaneSong* song,
                                                                       TInstrumentPhraseMapView* mapView, int, int)
    : mpSong(song), mpMapView(mapView), mpBackground(new TBackgroundView(16)) {
  SetSize(400, kHeight);
}

TInstrumentPhraseMapPropertiesView::~TInstrumentPhraseMapPropertiesView() = default;

void TInstrumentPhraseMapPropertiesView::Draw(TSurface& port) { mpBackground->DrawIn(port, AbsoluteRect()); }
