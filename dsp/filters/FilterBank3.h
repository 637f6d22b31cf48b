#pragma once

// TFilterBank3: the third generation of the multi-model filter, the filter stage of a sample
// voice and of the Chorus 2 and Flanger 2 devices. It holds exactly one virtual-analog model
// (dsp/filters/va/) at a time, chosen by the filter type 0 .. 21, and owns its whole state:
//
//   0 "None"      5 "HP Clean"  10 "BP Moog"   15 "Decimator"   20 "AM Saw"
//   1 "LP Clean"  6 "HP K35"    11 "BandPass"  16 "Dist Shape"  21 "AM Pulse"
//   2 "LP K35"    7 "HP Moog"   12 "BandStop"  17 "Dist Fold"
//   3 "LP Moog"   8 "BP Clean"  13 "Vowel"     18 "AM Sine"
//   4 "LP Diode"  9 "BP K35"    14 "Comb"      19 "AM Triangle"
//
// Types outside 1 .. 21 have no model and behave as 0: they change no audio. The model's class
// follows from the type alone (FilterBank3ModelClass); a change of type within one class keeps
// the model, its memory and cached set-up included (the next processing call passes the new
// mode), and a change to another class ends the old model (a comb gives its lines back) and
// builds the new one from its initial state. The models run at a nominal +-1: the bank hands
// each the full-scale level 32767 as output level and its reciprocal as input level.
//
// Processing takes cutoff, resonance and drive on the scale 0 .. 127 and maps them: r and d are
// resonance / 127 and drive / 127; the cutoff becomes a frequency of 40 .. 18000 Hz through the
// exponential curve (two-pole, Korg-35, Moog, diode, decimator), a position cutoff / 127 (vowel,
// distortion) or a note cutoff * 119 / 127 (comb, modulation). Block operations run with fixed
// inputs; the ramped ones step the caller's smoothed inputs once per sub-block of 4 samples
// while any of them moves and run the settled rest with the targets; the single-sample ones run
// one step of channel 0 or 1 in double precision from input to output. A set-up with the inputs
// of the one before (the same type, rate, cutoff, resonance and drive) is skipped: the model
// would find its own inputs unchanged and keep its set-up.
//
// Threads: one thread at a time, the audio thread (or an audio worker) while processing. Nothing
// allocates, except that a change to "Comb" off the audio side takes heap lines (on the Audio
// role and the audio slaves the comb takes them from the pool). Call order: construct,
// SetSampleRate, SetFilterType, then processing.

#include "base/core/ReferenceCountable.h"

#include <cstddef>
#include <cstdint>

template <class T>
class TRampable;
class TVAMoogLadderFilter;

// The model class of each filter type; kNull for 0 and every type outside 1 .. 21.
enum class EFilterBank3ModelClass {
  kNull,
  k2Pole,
  kKorg35,
  kMoogLadder,
  kDiode,
  kVowel,
  kComb,
  kDecimator,
  kDistortion,
  kModulation,
};

EFilterBank3ModelClass FilterBank3ModelClass(int type);
// Builds the initial state of the type's model in `storage` and gives it the levels fullScale
// and 1 / fullScale; nothing for types without a model. A comb takes its two lines here and may
// throw TOutOfMemoryException.
void FilterBank3InitModel(int type, void* storage, double fullScale);

class TFilterBank3 : public TReferenceCountable {
public:
  static constexpr std::size_t kModelStateSize = 576;
  static constexpr double kFullScale = 32767.0;

  // Type 0, sample rate 0, the model storage all zero bytes.
  TFilterBank3();
  // A copy takes the model's bytes with the rate and type. A bank that holds a comb is never
  // copied (both would own its lines); that is checked in debug builds.
  TFilterBank3(const TFilterBank3& other);
  TFilterBank3& operator=(const TFilterBank3&) = delete;
  ~TFilterBank3() override;

  // Ends the old model and builds the new one only when the model class changes; the type is
  // stored once the new model exists. When a comb cannot get its lines the bank is left at
  // type 0 and TOutOfMemoryException passes on.
  void SetFilterType(int type) {
    if (type != mType) {
      ChangeFilterType(type);
    }
  }
  // Another rate is stored and clears the filter memory; the same rate changes nothing.
  void SetSampleRate(double sampleRate) {
    if (sampleRate != mSampleRate) {
      ChangeSampleRate(sampleRate);
    }
  }
  // Clears the current model's memory on both channels; its set-up stays.
  void Reset();

  void ProcessBlock(float cutoff, float resonance, float drive, float* samples, int count);
  void ProcessStereoBlock(float cutoff, float resonance, float drive, float* left, float* right, int count);
  void ProcessBlockRamped(TRampable<float>& cutoff, TRampable<float>& resonance, TRampable<float>& drive,
                          float* samples, int count);
  void ProcessStereoBlockRamped(TRampable<float>& cutoff, TRampable<float>& resonance, TRampable<float>& drive,
                                float* left, float* right, int count);
  // The ladder model ("LP Moog", "HP Moog", "BP Moog") set up as ProcessStereoBlock sets it up
  // for those inputs, so that several banks' ladders may run their blocks side by side
  // (TVAMoogLadderFilter::ProcessPair, ProcessQuad) with the bits ProcessStereoBlock gives; null
  // for every other model class, with nothing set up.
  TVAMoogLadderFilter* PrepareMoogLadderStereoBlock(float cutoff, float resonance, float drive);
  void ProcessSampleLeft(float cutoff, float resonance, float drive, float* sample);
  void ProcessSampleRight(float cutoff, float resonance, float drive, float* sample);

  int32_t FilterType() const { return mType; }
  double SampleRate() const { return mSampleRate; }
  // The current model (the class its type selects), for inspection.
  template <class TModel>
  TModel& Model() {
    return *reinterpret_cast<TModel*>(mModelState);
  }
  const unsigned char* ModelBytes() const { return mModelState; }

private:
  // The type's and the rate's change, out of line: a voice sets both before every block.
  void ChangeFilterType(int type);
  void ChangeSampleRate(double sampleRate);
  template <class TVisitor>
  void VisitModel(TVisitor&& visitor);
  void SetUpModel(float cutoff, float resonance, float drive);
  template <int kChannels>
  void ProcessRamped(TRampable<float>& cutoff, TRampable<float>& resonance, TRampable<float>& drive, float* left,
                     float* right, int count);
  void ProcessSample(int channel, float cutoff, float resonance, float drive, float* sample);
  void DestroyModel();

  alignas(16) unsigned char mModelState[kModelStateSize];
  double mSampleRate = 0.0;
  double mFullScale = kFullScale;
  int32_t mType = 0;
  // The inputs of the last set-up, while the model holds it (type and rate unchanged since).
  bool mSetUpHeld = false;
  float mSetUpCutoff = 0.0f;
  float mSetUpResonance = 0.0f;
  float mSetUpDrive = 0.0f;
};
