#pragma once

// TPlayerVoiceInstrument: what the voices and note columns read of an instrument while they
// play it: its samples, split map and modulation sets, its global volume, transpose and
// tuning, and where a voice's output goes (the sample effect chains, the direct path). The
// instrument's sample generator implements it (TPlayerInstrumentSampleGenerator derives from
// it), and the voice context resolves an instrument index to it, so voice code holds no
// instrument or chain header.
//
//   if (TPlayerVoiceInstrument* instrument = mpContext->ResolveVoiceInstrument(index)) {
//     TPlayerSample* sample = instrument->Sample(sampleIndex);       // null outside the list
//     instrument->TellChainsOfNoteOn(sampleIndex, note, velocity, delay);
//   }
//
// Threads and real time as the voice context (kVoiceThreadRole): no call allocates, blocks
// beyond the direct buffer's spin lock or does I/O. The implementer owns itself; the view is
// never deleted through this interface.

class TKorvaneInstrument;
class TPlayerSample;
class TPlayerSampleModulationSet;
class TPlayerSampleSplitMap;

class TPlayerVoiceInstrument {
public:
  // ---- the instrument
  // The instrument's index in the song (-1 and -2 for the internal ones).
  virtual int VoiceInstrumentIndex() const = 0;
  virtual TKorvaneInstrument& InstrumentDocument() const = 0;
  // The global properties' volume (linear), transpose (semitones) and the tuning's fractional
  // retuning of a note played `steps` semitones off its base.
  virtual float InstrumentVolume() const = 0;
  virtual int InstrumentTranspose() const = 0;
  virtual double FractionalRetuning(int note, double steps) const = 0;

  // ---- samples, keyzones and modulation
  virtual int SampleCount() const = 0;
  // Null outside the list.
  virtual TPlayerSample* Sample(int index) const = 0;
  virtual TPlayerSampleSplitMap& SplitMap() const = 0;
  // A value that lookups read from the instrument's ready-made layout changed (a keyzone's base
  // note or mapping flags, a sample's auto seek), directly on the editing thread: the voices
  // take it with the next layout.
  virtual void LayoutValuesChanged() = 0;
  // Null outside the list.
  virtual TPlayerSampleModulationSet* ModulationSet(int index) const = 0;

  // ---- the sample effect chains
  virtual int DeviceChainCount() const = 0;
  // Every device of every chain, in chain and device order, hears of the sample's note.
  virtual void TellChainsOfNoteOn(int sample, int note, int velocity, int delay) const = 0;
  virtual void TellChainsOfNoteOff(int sample, int releaseVelocity, int delay) const = 0;
  virtual void TellChainsOfAftertouch(int sample, int pressure, int delay) const = 0;
  // Adds a voice's output into the input of the chain of that index from frame `offset` on;
  // false (and nothing added) when there is no such chain.
  virtual bool MixIntoChainInput(int chain, const float* left, const float* right, int frames, int offset) = 0;
  // The chains' delay compensation offset of a note, in samples.
  virtual int LatencyOffset() const = 0;

  // ---- the voices' direct output (samples without an effect chain)
  // The direct path's delay in frames (the largest chain latency).
  virtual int DirectPathDelay() const = 0;
  virtual void MixIntoDirectBuffer(const float* left, const float* right, int frames, int offset) = 0;
  // The note column names the track that starts a note of the instrument (fromNote set).
  virtual void SetOutputRouting(int index, bool fromNote) = 0;

protected:
  TPlayerVoiceInstrument() = default;
  TPlayerVoiceInstrument(const TPlayerVoiceInstrument&) = default;
  TPlayerVoiceInstrument& operator=(const TPlayerVoiceInstrument&) = default;
  ~TPlayerVoiceInstrument() = default;
};
