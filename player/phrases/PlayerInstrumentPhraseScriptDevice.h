#pragma once

// TPlayerInstrumentPhraseScriptDevice: the audio side of a phrase's script device. Each phrase
// mirror builds one for its document's script device and keeps it for its lifetime; the phrase
// script processors will take their compiled pattern from it. For now it holds the phrase and
// the document it was built for and compiles nothing.
//
// Built and destroyed on the GUI role, by the phrase mirror.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

class TInstrumentPhraseScriptDevice;
class TPlayerInstrumentPhrase;
class TPlayerSong;

class TPlayerInstrumentPhraseScriptDevice : public TAudioObject {
public:
  TPlayerInstrumentPhraseScriptDevice(TPlayerSong* song, TPlayerInstrumentPhrase* phrase,
                                      TInstrumentPhraseScriptDevice* device);
  ~TPlayerInstrumentPhraseScriptDevice() override;

  // The phrase the device was built for: set at construction and never cleared.
  TPlayerInstrumentPhrase* Phrase() const { return mpPhrase; }
  TInstrumentPhraseScriptDevice* Document() const { return mpDocument.Get(); }
  TPlayerSong* Song() const { return mpSong; }

private:
  TPlayerInstrumentPhrase* mpPhrase;
  TPtr<TInstrumentPhraseScriptDevice> mpDocument;
  TPlayerSong* mpSong;
};
