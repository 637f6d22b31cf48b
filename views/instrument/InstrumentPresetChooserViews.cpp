/*
 * Defines the preset choosers as thin classes over one base, which keeps the song and passes the
 * caption on to the placeholder view; they differ only in that caption.
 */
#include "views/instrument/InstrumentPresetChooserViews.h"

#include "model/song/KorvaneSong.h"

TInstrumentPresetChooserBaseView::TInstrumentPresetChooserBaseView(TKorvaneSong* song, const TString& name)
    : TInstrumentEditorPlaceholderView(name), mpSong(song) {}

TInstrumentPresetChooserBaseView::~TInstrumentPresetChooserBaseView() = default;

// The header's macro only declares each constructor. A new chooser therefore needs a macro line
// there and a definition here with its caption; without the definition, code that creates it fails
// to link.
TInstrumentPhrasePresetChooserView::TInstrumentPhrasePresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Phrase Presets")) {}
TSampleSplitMapPresetChooserView::TSampleSplitMapPresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Keyzone Presets")) {}
TSamplePresetChooserView::TSamplePresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Sample Presets")) {}
TSampleModulationPresetChooserView::TSampleModulationPresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Modulation Presets")) {}
TSampleEffectsPresetChooserView::TSampleEffectsPresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Effect Presets")) {}
TBigInstrumentPresetChooserView::TBigInstrumentPresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Instrument Presets")) {}
