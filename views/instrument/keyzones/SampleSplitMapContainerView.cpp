#include "views/instrument/keyzones/SampleSplitMapContainerView.h"

#include "model/song/KorvaneSong.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"

TSampleSplitMapContainerView::TSampleSplitMapContainerView(TSampleSplitMapContentView* content, TKorvaneSong* song)
    : mpContent(content), mpSong(song) {}

TSampleSplitMapContainerView::~TSampleSplitMapContainerView() = default;
