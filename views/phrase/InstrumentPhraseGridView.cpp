#include "views/phrase/InstrumentPhraseGridView.h"

#include "gui/widgets/statics/StaticViews.h"
#include "model/song/KorvaneSong.h"

TInstrumentPhraseGridView::TInstrumentPhraseGridView(TKorvaneSong* song, int kind)
    : mpSong(song), mKind(kind), mpBackground(new TBackgroundView(6)) {
  SetSize(kWidth, kHeight);
}

TInstrumentPhraseGridView::~TInstrumentPhraseGridView() = default;

void TInstrumentPhraseGridView::SetCompact(bool compact) {
  if (compact == mCompact) {
    return;
  }
  mCompact = compact;
  SetSize(ContentWidth(), kHeight);
}

void TInstrumentPhraseGridView::Draw(TSurface& port) { mpBackground->DrawIn(port, AbsoluteRect()); }
