#pragma once

// The preset choosers of the instrument editor's tabs, each made for the song and working on
// its selected instrument: phrases, keyzones, samples, modulation sets, effect chains, and the
// whole instrument. GUI thread only.

#include "base/core/Ptr.h"
#include "views/instrument/InstrumentEditorPlaceholderView.h"

class TKorvaneSong;

class TInstrumentPresetChooserBaseView : public TInstrumentEditorPlaceholderView {
public:
  TInstrumentPresetChooserBaseView(TKorvaneSong* song, const TString& name);
  ~TInstrumentPresetChooserBaseView() override;

private:
  TPtr<TKorvaneSong> mpSong;
};

#define LUMBO_INSTRUMENT_PRESET_CHOOSER(ClassName)                    \
  class ClassName : public TInstrumentPresetChooserBaseView {         \
  public:                                                             \
    explicit ClassName(TKorvaneSong* song);                           \
  };

LUMBO_INSTRUMENT_PRESET_CHOOSER(TInstrumentPhrasePresetChooserView)
LUMBO_INSTRUMENT_PRESET_CHOOSER(TSampleSplitMapPresetChooserView)
LUMBO_INSTRUMENT_PRESET_CHOOSER(TSamplePresetChooserView)
LUMBO_INSTRUMENT_PRESET_CHOOSER(TSampleModulationPresetChooserView)
LUMBO_INSTRUMENT_PRESET_CHOOSER(TSampleEffectsPresetChooserView)
LUMBO_INSTRUMENT_PRESET_CHOOSER(TBigInstrumentPresetChooserView)

#undef LUMBO_INSTRUMENT_PRESET_CHOOSER
