#pragma once

// TPlayerInstrument: the audio side of one document instrument. The playing song keeps one per
// document instrument, its index member equal to its list position, and one for each of the
// two internal instruments (-1 and -2). It renders nothing itself: it owns the five generator
// objects that do (global properties, phrases, samples, a hosted plug-in, MIDI output), keeps
// its index and a copy of the document's name current, and passes the engine-wide changes
// (sample rate, maximum block size, full stop) down to them.
//
// Audio thread, except construction and destruction (the song may build one on the GUI thread
// and hand it over).

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "dsp/audio/AudioObject.h"
#include "player/instrument/PlayerInstrumentParts.h"

class TKorvaneInstrument;
class TObservable;
class TPlayerInstrumentSongContext;

class TPlayerInstrument : public TAudioObject, public TPlayerInstrumentParts {
public:
  // Builds the global properties, the phrase, sample, plug-in and MIDI generators in this
  // order (a failure releases what was built, in reverse order) and follows the document's
  // name.
  TPlayerInstrument(TPlayerInstrumentSongContext* song, TKorvaneInstrument* instrument, int index);
  ~TPlayerInstrument() override;

  // The document's name as of its last completed change.
  const TString& Name() const { return mName; }

  int SampleEffectChainCount() const;
  // The zero-based output pair the chain plays to; -1 for none.
  int SampleEffectChainRouting(int chain) const;

  // The engine's full stop: the controller macros back at their defaults, every sample effect
  // chain and the direct output's delay and mix buffer silenced, the document's record of
  // sounding notes cleared. Audio role.
  void Reset();
  // The sample effect chains always hear of it and the chains' delay compensation is
  // recomputed; the hosted plug-in only when its own rate differs.
  void SetSampleRate(int rate);
  // The sample generator's chains and mix buffer, and the hosted plug-in, follow the size; an
  // unchanged size does nothing.
  void SetMaxBlockSize(int frames);
  int SampleRate() const { return mSampleRate; }
  int MaxBlockSize() const { return mMaxBlockSize; }

private:
  void OnNameChanged(TObservable* sender, int code);

  // The song, index, document and generators are the parts' (TPlayerInstrumentParts); the
  // destructor releases the document and the name before the generators go.
  TString mName;
  int mSampleRate = 0;
  int mMaxBlockSize = 0;
};
