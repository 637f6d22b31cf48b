#pragma once

// TPlayerInstrumentParts: an instrument as its generators read it: its song, its document, its
// index in the song's list and its five generators, which reach their siblings through it. The
// instrument (TPlayerInstrument) derives from it and builds the generators into it; a generator
// holds this base, so the files of the generators include only the generators they use and the
// instrument's own file, which builds them all, sits above them.
//
//   TPlayerInstrumentParts* instrument = ...;   // a generator's
//   instrument->PluginGenerator().SendController(...);
//
// Audio thread, as the instrument, except construction and destruction.

#include "base/core/Ptr.h"

class TKorvaneInstrument;
class TPlayerInstrument;
class TPlayerInstrumentGlobalProperties;
class TPlayerInstrumentMidiGenerator;
class TPlayerInstrumentPhraseGenerator;
class TPlayerInstrumentPluginGenerator;
class TPlayerInstrumentSampleGenerator;
class TPlayerInstrumentSongContext;

class TPlayerInstrumentParts {
public:
  // The instrument these are the parts of.
  TPlayerInstrument* Instrument() const { return mpInstrument; }
  // The same as a counted object: a reference to it keeps these parts alive (what a generator
  // hands to the Audio role holds one while on its way).
  TReferenceCountable& CountedInstrument() const { return *mpCountedInstrument; }
  TPlayerInstrumentSongContext& Song() const { return *mpSong; }
  TKorvaneInstrument& Document() const { return *mpDocument; }
  int Index() const { return mIndex; }
  void SetIndex(int index) { mIndex = index; }

  TPlayerInstrumentGlobalProperties& GlobalProperties() const { return *mpGlobalProperties; }
  TPlayerInstrumentPhraseGenerator& PhraseGenerator() const { return *mpPhraseGenerator; }
  TPlayerInstrumentSampleGenerator& SampleGenerator() const { return *mpSampleGenerator; }
  TPlayerInstrumentPluginGenerator& PluginGenerator() const { return *mpPluginGenerator; }
  TPlayerInstrumentMidiGenerator& MidiGenerator() const { return *mpMidiGenerator; }

protected:
  TPlayerInstrumentParts(TPlayerInstrument* instrument, TPlayerInstrumentSongContext* song,
                         TKorvaneInstrument* document, int index);
  TPlayerInstrumentParts(const TPlayerInstrumentParts&) = delete;
  TPlayerInstrumentParts& operator=(const TPlayerInstrumentParts&) = delete;
  // Never deleted through the base. The generators go in the reverse of their building order
  // (the global properties last), after the document.
  ~TPlayerInstrumentParts();

  // The song, index and document come first, since the generators reach them while they are
  // built.
  TPlayerInstrument* mpInstrument;
  TReferenceCountable* mpCountedInstrument;
  TPlayerInstrumentSongContext* mpSong;
  int mIndex;
  TPtr<TKorvaneInstrument> mpDocument;
  TPtr<TPlayerInstrumentGlobalProperties> mpGlobalProperties;
  TPtr<TPlayerInstrumentPhraseGenerator> mpPhraseGenerator;
  TPtr<TPlayerInstrumentSampleGenerator> mpSampleGenerator;
  TPtr<TPlayerInstrumentPluginGenerator> mpPluginGenerator;
  TPtr<TPlayerInstrumentMidiGenerator> mpMidiGenerator;
};
