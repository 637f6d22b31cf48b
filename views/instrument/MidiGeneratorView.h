#pragma once

// TMidiGeneratorView: the editor of the instrument's external MIDI generator;
// TMidiGeneratorSidepaneView: its side pane, shown in the sample navigator's place. Both edit
// the song's selected instrument. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "views/instrument/InstrumentEditorPlaceholderView.h"

class TKorvaneSong;

class TMidiGeneratorView : public TInstrumentEditorPlaceholderView {
public:
  explicit TMidiGeneratorView(TKorvaneSong* song);
  ~TMidiGeneratorView() override;

private:
  TPtr<TKorvaneSong> mpSong;
};

class TMidiGeneratorSidepaneView : public TInstrumentEditorPlaceholderView {
public:
  TMidiGeneratorSidepaneView(TMidiGeneratorView* generatorView, TKorvaneSong* song);
  ~TMidiGeneratorSidepaneView() override;

private:
  TWeakPtr<TMidiGeneratorView> mpGeneratorView;
  TPtr<TKorvaneSong> mpSong;
};
