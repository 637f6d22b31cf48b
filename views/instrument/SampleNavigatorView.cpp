#include "views/instrument/SampleNavigatorView.h"

#include "model/song/KorvaneSong.h"
#include "views/instrument/SampleGeneratorView.h"
#include "views/instrument/samples/SampleNavigatorListView.h"

TSampleNavigatorView::TSampleNavigatorView(TSampleGeneratorView* generatorView, TKorvaneSong* song)
    : mpGeneratorView(generatorView), mpSong(song) {
  mpList = new TSampleNavigatorListView(generatorView, this, song);
  InsertChild(mpList.Get(), 0);
}

TSampleNavigatorView::~TSampleNavigatorView() = default;

void TSampleNavigatorView::OnResized() {
  mpList->SetPosition(0, 0);
  mpList->SetSize(Width(), Height());
}

void TSampleNavigatorView::ShowAutoSelectActive() {
  mAutoSelectActive = true;
  ++mAutoSelectFlashes;
  mAutoSelectStopwatch.Restart();
  Invalidate();
}
