#include "player/instrument/PlayerInstrument.h"

#include "base/core/AssignIfChanged.h"
#include "model/devices/AudioPlugin.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerSampleDspPdcEngine.h"

TPlayerInstrumentParts::TPlayerInstrumentParts(TPlayerInstrument* instrument, TPlayerInstrumentSongContext* song,
                                               TKorvaneInstrument* document, int index)
    : mpInstrument(instrument),
      mpCountedInstrument(instrument),
      mpSong(song),
      mIndex(index),
      mpDocument(document) {}

TPlayerInstrumentParts::~TPlayerInstrumentParts() = default;

TPlayerInstrument::TPlayerInstrument(TPlayerInstrumentSongContext* song, TKorvaneInstrument* instrument, int index)
    : TPlayerInstrumentParts(this, song, instrument, index), mName(instrument->mName.Value()) {
  // In this order; a failure releases what was built, in reverse order.
  mpGlobalProperties = new TPlayerInstrumentGlobalProperties(song, this, &instrument->GlobalProperties());
  mpPhraseGenerator = new TPlayerInstrumentPhraseGenerator(song, this, &instrument->PhraseGenerator());
  mpSampleGenerator = new TPlayerInstrumentSampleGenerator(this, &instrument->SampleGenerator());
  mpPluginGenerator = new TPlayerInstrumentPluginGenerator(song, this, &instrument->PluginGenerator());
  mpMidiGenerator = new TPlayerInstrumentMidiGenerator(song, this, &instrument->MidiGenerator());
  instrument->mName.AddNotifier(this, &TPlayerInstrument::OnNameChanged);
}

TPlayerInstrument::~TPlayerInstrument() {
  // Something else may hold the generator a while longer: it builds no more for the instrument.
  mpSampleGenerator->ForgetInstrument();
  mpPhraseGenerator->ReleaseDocumentProgramEntry();
  mpDocument = nullptr;
  mName = TString();
}

void TPlayerInstrument::OnNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    mName = static_cast<TObservableBaseType<TString>*>(sender)->Value();
  }
}

int TPlayerInstrument::SampleEffectChainCount() const { return mpSampleGenerator->SampleEffectChainCount(); }

int TPlayerInstrument::SampleEffectChainRouting(int chain) const {
  return mpSampleGenerator->SampleEffectChainRouting(chain);
}

void TPlayerInstrument::Reset() {
  mpGlobalProperties->ResetControllers();
  mpSampleGenerator->Silence();
  mpDocument->mPlayedNotes.Clear();
}

void TPlayerInstrument::SetSampleRate(int rate) {
  mSampleRate = rate;
  TPlayerInstrumentSampleGenerator& samples = *mpSampleGenerator;
  for (int chain = 0; chain < samples.DeviceChainCount(); ++chain) {
    samples.DeviceChain(chain)->SetSampleRate(rate);
  }
  samples.PdcEngine().UpdateLatencies();
  // The plug-in keeps its own rate and skips an unchanged one. Only the own device: an alias
  // shares another instrument's plug-in, whose owner sets it, and the instrument may still be
  // prepared off the Audio role, where the song's lists are not to be read.
  if (TAudioPlugin* plugin = mpPluginGenerator->OwnPluginInstance()) {
    plugin->ChangeSampleRate(rate);
  }
}

void TPlayerInstrument::SetMaxBlockSize(int frames) {
  if (!AssignIfChanged(mMaxBlockSize, frames)) {
    return;
  }
  mpSampleGenerator->SetMaxBlockSize(frames);
  // The own device only, as for the rate.
  if (TAudioPlugin* plugin = mpPluginGenerator->OwnPluginInstance()) {
    plugin->ChangeBlockSize(frames);
  }
}
