#include "views/instrument/MidiGeneratorView.h"

#include "model/song/KorvaneSong.h"

TMidiGeneratorView::TMidiGeneratorView(TKorvaneSong* song)
    : TInstrumentEditorPlaceholderView(TString(u"MIDI")), mpSong(song) {}

TMidiGeneratorView::~TMidiGeneratorView() = default;

TMidiGeneratorSidepaneView::TMidiGeneratorSidepaneView(TMidiGeneratorView* generatorView, TKorvaneSong* song)
    : TInstrumentEditorPlaceholderView(TString(u"MIDI Output")), mpGeneratorView(generatorView), mpSong(song) {}

TMidiGeneratorSidepaneView::~TMidiGeneratorSidepaneView() = default;
