#pragma once

// TPlayerInstrument: the audio side of one document instrument, with its generators and its
// sample effect chains. The playing song keeps one per document instrument, its index member
// equal to its list position, and one for each of the two internal instruments (-1 and -2).
//
// This form holds the generators' least forms and the rate and block size the engine told it
// last. Audio thread, except construction and destruction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <memory>

class TKorvaneInstrument;
class TPlayerInstrumentGlobalProperties;
class TPlayerInstrumentMidiGenerator;
class TPlayerInstrumentPhraseGenerator;
class TPlayerInstrumentPluginGenerator;
class TPlayerInstrumentSampleGenerator;
class TPlayerSong;

class TPlayerInstrument : public TAudioObject {
public:
  TPlayerInstrument(TPlayerSong* song, TKorvaneInstrument* instrument, int index);
  ~TPlayerInstrument() override;

  TPlayerSong& Song() const { return *mpSong; }
  TKorvaneInstrument& Document() const { return *mpDocument; }
  int Index() const { return mIndex; }
  void SetIndex(int index) { mIndex = index; }

  TPlayerInstrumentGlobalProperties& GlobalProperties() const { return *mpGlobalProperties; }
  TPlayerInstrumentPhraseGenerator& PhraseGenerator() const { return *mpPhraseGenerator; }
  TPlayerInstrumentSampleGenerator& SampleGenerator() const { return *mpSampleGenerator; }
  TPlayerInstrumentPluginGenerator& PluginGenerator() const { return *mpPluginGenerator; }
  TPlayerInstrumentMidiGenerator& MidiGenerator() const { return *mpMidiGenerator; }

  int SampleEffectChainCount() const;
  // The zero-based output pair the chain plays to; -1 for none.
  int SampleEffectChainRouting(int chain) const;

  // An unchanged value does nothing.
  void SetSampleRate(int rate) { mSampleRate = rate; }
  // The sample generator's mix buffer follows the block size.
  void SetMaxBlockSize(int frames);
  int SampleRate() const { return mSampleRate; }
  int MaxBlockSize() const { return mMaxBlockSize; }

private:
  TPlayerSong* mpSong;
  TPtr<TKorvaneInstrument> mpDocument;
  int mIndex;
  std::unique_ptr<TPlayerInstrumentGlobalProperties> mpGlobalProperties;
  std::unique_ptr<TPlayerInstrumentPhraseGenerator> mpPhraseGenerator;
  TPtr<TPlayerInstrumentSampleGenerator> mpSampleGenerator;
  std::unique_ptr<TPlayerInstrumentPluginGenerator> mpPluginGenerator;
  TPtr<TPlayerInstrumentMidiGenerator> mpMidiGenerator;
  int mSampleRate = 0;
  int mMaxBlockSize = 0;
};
