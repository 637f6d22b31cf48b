#include "views/instrument/SampleNavigatorView.h"

#include "gui/widgets/lists/ListView.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/SampleGeneratorView.h"

TSampleNavigatorView::TSampleNavigatorView(TSampleGeneratorView* generatorView, TKorvaneSong* song)
    : mpGeneratorView(generatorView), mpSong(song), mpList(new TListView()) {
  InsertChild(mpList.Get(), 0);
}

TSampleNavigatorView::~TSampleNavigatorView() = default;

void TSampleNavigatorView::OnResized() {
  mpList->SetPosition(0, 0);
  mpList->SetSize(Width(), Height());
}
