#include "views/frame/LumboPhraseGeneratorView.h"

#include "model/song/KorvaneSong.h"

TLumboPhraseGeneratorView::TLumboPhraseGeneratorView(TKorvaneSong* song, TRevealParameter revealParameter)
    : TInstrumentEditorPlaceholderView(TString(u"Phrases")), mpSong(song), mRevealParameter(revealParameter) {}

TLumboPhraseGeneratorView::~TLumboPhraseGeneratorView() = default;
