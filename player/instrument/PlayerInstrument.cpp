#include "player/instrument/PlayerInstrument.h"

#include "model/instrument/KorvaneInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/voices/PlayerInstrumentSampleGenerator.h"

TPlayerInstrument::TPlayerInstrument(TPlayerSong* song, TKorvaneInstrument* instrument, int index)
    : mpSong(song),
      mpDocument(instrument),
      mIndex(index),
      mpGlobalProperties(std::make_unique<TPlayerInstrumentGlobalProperties>()),
      mpPhraseGenerator(new TPlayerInstrumentPhraseGenerator(song, this, &instrument->PhraseGenerator())),
      mpSampleGenerator(new TPlayerInstrumentSampleGenerator(this, &instrument->SampleGenerator())),
      mpPluginGenerator(std::make_unique<TPlayerInstrumentPluginGenerator>(this, &instrument->PluginGenerator())),
      mpMidiGenerator(new TPlayerInstrumentMidiGenerator(&instrument->MidiGenerator())) {
  mpGlobalProperties->Bind(song, this);
}

TPlayerInstrument::~TPlayerInstrument() = default;

int TPlayerInstrument::SampleEffectChainCount() const { return mpSampleGenerator->SampleEffectChainCount(); }

int TPlayerInstrument::SampleEffectChainRouting(int chain) const {
  return mpSampleGenerator->SampleEffectChainRouting(chain);
}

void TPlayerInstrument::SetMaxBlockSize(int frames) {
  if (frames == mMaxBlockSize) {
    return;
  }
  mMaxBlockSize = frames;
  mpSampleGenerator->SetMaxBlockSize(frames);
}
