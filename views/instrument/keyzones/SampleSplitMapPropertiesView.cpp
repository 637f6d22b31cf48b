#include "views/instrument/keyzones/SampleSplitMapPropertiesView.h"

#include "model/song/KorvaneSong.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"

TSampleSplitMapPropertiesView::TSampleSplitMapPropertiesView(TSampleSplitMapView* page, TKorvaneSong* song)
    : mpPage(page), mpSong(song) {
  SetSize(kHeight * 20, kHeight);
}

TSampleSplitMapPropertiesView::~TSampleSplitMapPropertiesView() = default;
