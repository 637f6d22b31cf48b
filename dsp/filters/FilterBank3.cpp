/*
 * Hosts one virtual-analogue filter model at a time in a raw byte array inside the bank. The type
 * number selects a model class and a mode from a table, and a visitor turns that class into a
 * typed reference to the storage, so dispatch needs no virtual calls here. Processing first passes
 * cutoff, resonance and drive through SetUpModel, which skips the work when they are unchanged,
 * then runs the model. Changes of type or rate and resets drop the held inputs, forcing a new
 * set-up before the next samples.
 */
#include "dsp/filters/FilterBank3.h"

#include "dsp/CurveLookups.h"
#include "dsp/audio/Rampable.h"
#include "dsp/filters/VADistortionFilter.h"
#include "dsp/filters/VAModulationFilter.h"
#include "dsp/filters/va/VA2PoleFilter.h"
#include "dsp/filters/va/VACombFilter.h"
#include "dsp/filters/va/VADecimatorFilter.h"
#include "dsp/filters/va/VAKorg35Filter.h"
#include "dsp/filters/va/VAMoogLadderFilter.h"
#include "dsp/filters/va/VARolandDiodeFilter.h"
#include "dsp/filters/va/VAVowelFilter.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

// Models are built by placement new in the byte array, so size and alignment have to be proven at
// compile time. A new model belongs in the assertion's list as well as in the visitor's switch.
template <class... TModels>
constexpr bool FilterBank3ModelsFit() {
  return ((sizeof(TModels) <= TFilterBank3::kModelStateSize && alignof(TModels) <= 16) && ...);
}
static_assert(FilterBank3ModelsFit<TVA2PoleFilter, TVAKorg35Filter, TVAMoogLadderFilter, TVARolandDiodeFilter,
                                   TVAVowelFilter, TVACombFilter, TVADecimatorFilter, TVADistortionFilter,
                                   TVAModulationFilter>(),
              "every model fits the bank's storage");

struct TFilterBank3TypeEntry {
  EFilterBank3ModelClass mClass;
  int32_t mMode;
};

// Indexed by type number, so the order is fixed by the numbers callers use. Several types share a
// class and differ only in mode: types 1, 5, 8, 11 and 12 are k2Pole with modes 0 to 4.
constexpr TFilterBank3TypeEntry kFilterBank3Types[22] = {
    {EFilterBank3ModelClass::kNull, 0},        {EFilterBank3ModelClass::k2Pole, 0},
    {EFilterBank3ModelClass::kKorg35, 0},      {EFilterBank3ModelClass::kMoogLadder, 0},
    {EFilterBank3ModelClass::kDiode, 0},       {EFilterBank3ModelClass::k2Pole, 1},
    {EFilterBank3ModelClass::kKorg35, 2},      {EFilterBank3ModelClass::kMoogLadder, 5},
    {EFilterBank3ModelClass::k2Pole, 2},       {EFilterBank3ModelClass::kKorg35, 1},
    {EFilterBank3ModelClass::kMoogLadder, 8},  {EFilterBank3ModelClass::k2Pole, 3},
    {EFilterBank3ModelClass::k2Pole, 4},       {EFilterBank3ModelClass::kVowel, 0},
    {EFilterBank3ModelClass::kComb, 0},        {EFilterBank3ModelClass::kDecimator, 0},
    {EFilterBank3ModelClass::kDistortion, 0},  {EFilterBank3ModelClass::kDistortion, 1},
    {EFilterBank3ModelClass::kModulation, 0},  {EFilterBank3ModelClass::kModulation, 3},
    {EFilterBank3ModelClass::kModulation, 1},  {EFilterBank3ModelClass::kModulation, 2},
};

// The bounds test keeps an unknown type from indexing past the table; it pairs with the kNull
// class such a type gets.
int32_t FilterBank3Mode(int type) { return type >= 0 && type < 22 ? kFilterBank3Types[type].mMode : 0; }

// Unlike ==, this treats a NaN as equal to the same NaN and tells +0 from -0.
bool FilterBank3SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
// Both tests together reject NaN as well as a change between +0 and -0.
bool FilterBank3SameInput(float a, float b) { return a == b && FilterBank3SameBits(a, b); }

// The cutoff 0 .. 127 as each model class takes it.
double FilterBank3Hertz(float cutoff) { return LookupExponentialCurve(cutoff / 127.0) * 17960.0 + 40.0; }
double FilterBank3Position(float cutoff) { return cutoff / 127.0; }
// Scales 0 .. 127 to 0 .. 119, so 63.5 becomes 59.5.
double FilterBank3Note(float cutoff) { return cutoff * 119.0 / 127.0; }

// Calls the visitor with std::type_identity of the class's model; nothing for kNull.
template <class TVisitor>
void VisitFilterBank3ModelClass(EFilterBank3ModelClass modelClass, TVisitor&& visitor) {
  // Each case hands over a different type, so a generic visitor is compiled for every model and
  // may only call what all of them provide.
  switch (modelClass) {
    case EFilterBank3ModelClass::k2Pole:
      return visitor(std::type_identity<TVA2PoleFilter>());
    case EFilterBank3ModelClass::kKorg35:
      return visitor(std::type_identity<TVAKorg35Filter>());
    case EFilterBank3ModelClass::kMoogLadder:
      return visitor(std::type_identity<TVAMoogLadderFilter>());
    case EFilterBank3ModelClass::kDiode:
      return visitor(std::type_identity<TVARolandDiodeFilter>());
    case EFilterBank3ModelClass::kVowel:
      return visitor(std::type_identity<TVAVowelFilter>());
    case EFilterBank3ModelClass::kComb:
      return visitor(std::type_identity<TVACombFilter>());
    case EFilterBank3ModelClass::kDecimator:
      return visitor(std::type_identity<TVADecimatorFilter>());
    case EFilterBank3ModelClass::kDistortion:
      return visitor(std::type_identity<TVADistortionFilter>());
    case EFilterBank3ModelClass::kModulation:
      return visitor(std::type_identity<TVAModulationFilter>());
    case EFilterBank3ModelClass::kNull:
      return;
  }
}

// The mapped inputs of one set-up: the type's mode, the cutoff 0 .. 127, the rate, r and d.
struct TFilterBank3Inputs {
  int32_t mMode;
  float mCutoff;
  double mSampleRate;
  double mResonance;
  double mDrive;
};

// Each model class with the cutoff argument it takes.
void SetUpFilterBank3Model(TVA2PoleFilter& m, const TFilterBank3Inputs& in) {
  m.SetParameters(in.mMode, FilterBank3Hertz(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}
void SetUpFilterBank3Model(TVAKorg35Filter& m, const TFilterBank3Inputs& in) {
  m.SetParameters(in.mMode, FilterBank3Hertz(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}
void SetUpFilterBank3Model(TVAMoogLadderFilter& m, const TFilterBank3Inputs& in) {
  m.SetParameters(in.mMode, FilterBank3Hertz(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}
void SetUpFilterBank3Model(TVARolandDiodeFilter& m, const TFilterBank3Inputs& in) {
  // This model takes no mode, so the table's mode value is not passed on.
  m.SetParameters(FilterBank3Hertz(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}
void SetUpFilterBank3Model(TVAVowelFilter& m, const TFilterBank3Inputs& in) {
  m.SetParameters(FilterBank3Position(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}
void SetUpFilterBank3Model(TVACombFilter& m, const TFilterBank3Inputs& in) {
  m.SetParameters(FilterBank3Note(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}
void SetUpFilterBank3Model(TVADecimatorFilter& m, const TFilterBank3Inputs& in) {
  m.SetParameters(FilterBank3Hertz(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}
void SetUpFilterBank3Model(TVADistortionFilter& m, const TFilterBank3Inputs& in) {
  m.SetParameters(in.mMode, FilterBank3Position(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}
void SetUpFilterBank3Model(TVAModulationFilter& m, const TFilterBank3Inputs& in) {
  m.SetParameters(in.mMode, FilterBank3Note(in.mCutoff), in.mSampleRate, in.mResonance, in.mDrive);
}

}  // namespace

EFilterBank3ModelClass FilterBank3ModelClass(int type) {
  return type >= 0 && type < 22 ? kFilterBank3Types[type].mClass : EFilterBank3ModelClass::kNull;
}

// Constructs the model for the type in the given storage and gives it the full-scale level and its
// reciprocal, so fullScale must not be zero. A model already there is overwritten without being
// destroyed; the caller has to do that first. For kNull the storage is left untouched.
void FilterBank3InitModel(int type, void* storage, double fullScale) {
  VisitFilterBank3ModelClass(FilterBank3ModelClass(type), [storage, fullScale](auto tag) {
    using TModel = typename decltype(tag)::type;
    TModel* model = new (storage) TModel();
    model->SetLevels(fullScale, 1.0 / fullScale);
  });
}

// Zeroing gives the copy constructor, which copies the whole array, defined bytes even where no
// model was built.
TFilterBank3::TFilterBank3() { std::memset(mModelState, 0, sizeof(mModelState)); }

// Copies the model as raw bytes, running state included. A comb is ruled out because DestroyModel
// runs its destructor, and two banks would then destroy the same contents. The held set-up inputs
// are not among the members copied.
TFilterBank3::TFilterBank3(const TFilterBank3& other)
    : TReferenceCountable(other), mSampleRate(other.mSampleRate), mFullScale(other.mFullScale), mType(other.mType) {
  assert(FilterBank3ModelClass(other.mType) != EFilterBank3ModelClass::kComb && "a bank holding a comb is not copied");
  std::memcpy(mModelState, other.mModelState, sizeof(mModelState));
}

TFilterBank3::~TFilterBank3() { DestroyModel(); }

void TFilterBank3::DestroyModel() {
  // Only the comb has its destructor run; the other models are simply abandoned. A new model that
  // owns resources must be added here and excluded from copying.
  if (FilterBank3ModelClass(mType) == EFilterBank3ModelClass::kComb) {
    Model<TVACombFilter>().~TVACombFilter();
  }
}

// Calls the visitor with the live model as its real type, and does nothing when the class is
// kNull. It relies on mType matching what was built in the storage.
template <class TVisitor>
void TFilterBank3::VisitModel(TVisitor&& visitor) {
  VisitFilterBank3ModelClass(FilterBank3ModelClass(mType), [this, &visitor](auto tag) {
    visitor(this->template Model<typename decltype(tag)::type>());
  });
}

void TFilterBank3::ChangeFilterType(int type) {
  // Another type sets up another mode.
  mSetUpHeld = false;
  // Within one class the model and its running state stay, and the new mode arrives with the next
  // set-up: going from type 1 to 5 only changes the mode from 0 to 1.
  if (FilterBank3ModelClass(type) == FilterBank3ModelClass(mType)) {
    mType = type;
    return;
  }
  DestroyModel();
  // No model lives in the storage until the new one is built.
  mType = 0;
  // The new model knows its levels but no rate or cutoff yet; the cleared mSetUpHeld makes the
  // next processing call supply them.
  FilterBank3InitModel(type, mModelState, mFullScale);
  mType = type;
}

void TFilterBank3::ChangeSampleRate(double sampleRate) {
  mSampleRate = sampleRate;
  // The rate is not among the inputs SetUpModel compares, so without this the model would go on
  // with the old rate while the controls stand still.
  mSetUpHeld = false;
  Reset();
}

void TFilterBank3::Reset() {
  mSetUpHeld = false;
  VisitModel([](auto& model) { model.Reset(); });
}

void TFilterBank3::SetUpModel(float cutoff, float resonance, float drive) {
  // Inputs of the same bits map to the same model inputs, which the model's own test would find
  // unchanged; it compares them as values, so a NaN is never taken as unchanged here either.
  if (mSetUpHeld && FilterBank3SameInput(cutoff, mSetUpCutoff) && FilterBank3SameInput(resonance, mSetUpResonance) &&
      FilterBank3SameInput(drive, mSetUpDrive)) {
    return;
  }
  mSetUpHeld = true;
  mSetUpCutoff = cutoff;
  mSetUpResonance = resonance;
  mSetUpDrive = drive;
  // Resonance and drive become fractions (63.5 gives 0.5), while cutoff stays 0 .. 127 because
  // each set-up overload maps it to hertz, position or note itself.
  const TFilterBank3Inputs inputs{FilterBank3Mode(mType), cutoff, mSampleRate, resonance / 127.0, drive / 127.0};
  VisitModel([&inputs](auto& model) { SetUpFilterBank3Model(model, inputs); });
}

void TFilterBank3::ProcessBlock(float cutoff, float resonance, float drive, float* samples, int count) {
  // With no model the samples stay as they are, so the signal passes unchanged.
  if (FilterBank3ModelClass(mType) == EFilterBank3ModelClass::kNull) {
    return;
  }
  SetUpModel(cutoff, resonance, drive);
  VisitModel([samples, count](auto& model) { model.Process(samples, count); });
}

void TFilterBank3::ProcessStereoBlock(float cutoff, float resonance, float drive, float* left, float* right,
                                      int count) {
  if (FilterBank3ModelClass(mType) == EFilterBank3ModelClass::kNull) {
    return;
  }
  SetUpModel(cutoff, resonance, drive);
  VisitModel([left, right, count](auto& model) { model.ProcessStereo(left, right, count); });
}

// Sets the ladder up for a block but leaves the processing to the caller. Other classes return
// null without being set up. The pointer refers to the bank's own storage, so it holds only until
// the type changes to another class or the bank goes away.
TVAMoogLadderFilter* TFilterBank3::PrepareMoogLadderStereoBlock(float cutoff, float resonance, float drive) {
  if (FilterBank3ModelClass(mType) != EFilterBank3ModelClass::kMoogLadder) {
    return nullptr;
  }
  SetUpModel(cutoff, resonance, drive);
  return &Model<TVAMoogLadderFilter>();
}

// Processes a block while the three controls glide. Each ramp step covers up to four samples, with
// a set-up in between; once all three have settled, the rest runs as one block. With ramps still
// moving, 10 samples are split into 4, 4 and 2.
template <int kChannels>
void TFilterBank3::ProcessRamped(TRampable<float>& cutoff, TRampable<float>& resonance, TRampable<float>& drive,
                                 float* left, float* right, int count) {
  // Type 0 filters nothing, but the ramps jump to their targets so that a filter switched on later
  // does not start with a stale glide.
  if (mType == 0) {
    cutoff.mCurrent = cutoff.mTarget;
    resonance.mCurrent = resonance.mTarget;
    drive.mCurrent = drive.mTarget;
    return;
  }
  if (FilterBank3ModelClass(mType) == EFilterBank3ModelClass::kNull) {
    return;
  }
  int done = 0;
  while (done < count) {
    // One smoothing step each, reading the ramp-rate factor anew.
    const float nextCutoff = cutoff.NextValue();
    const float nextResonance = resonance.NextValue();
    const float nextDrive = drive.NextValue();
    // The ramps count as settled only when a step changes none of the three. Comparing bits lets a
    // NaN that repeats itself count as settled too.
    if (FilterBank3SameBits(nextCutoff, cutoff.mCurrent) && FilterBank3SameBits(nextResonance, resonance.mCurrent) &&
        FilterBank3SameBits(nextDrive, drive.mCurrent)) {
      break;
    }
    cutoff.mCurrent = nextCutoff;
    resonance.mCurrent = nextResonance;
    drive.mCurrent = nextDrive;
    // A short last chunk still uses up a whole ramp step, so the glide's speed depends on how
    // callers divide their blocks.
    const int n = std::min(count - done, 4);
    SetUpModel(cutoff.mCurrent, resonance.mCurrent, drive.mCurrent);
    if constexpr (kChannels == 1) {
      VisitModel([left, done, n](auto& model) { model.Process(left + done, n); });
    } else {
      VisitModel([left, right, done, n](auto& model) { model.ProcessStereo(left + done, right + done, n); });
    }
    done += n;
  }
  if (done < count) {
    if constexpr (kChannels == 1) {
      // The remainder uses the targets rather than the current values. If nothing was moving, done
      // is 0 and the whole block goes through here.
      ProcessBlock(cutoff.mTarget, resonance.mTarget, drive.mTarget, left + done, count - done);
    } else {
      ProcessStereoBlock(cutoff.mTarget, resonance.mTarget, drive.mTarget, left + done, right + done, count - done);
    }
  }
}

void TFilterBank3::ProcessBlockRamped(TRampable<float>& cutoff, TRampable<float>& resonance,
                                      TRampable<float>& drive, float* samples, int count) {
  // The right pointer can be null because the single-channel instance compiles out each branch
  // that uses it.
  ProcessRamped<1>(cutoff, resonance, drive, samples, nullptr, count);
}

void TFilterBank3::ProcessStereoBlockRamped(TRampable<float>& cutoff, TRampable<float>& resonance,
                                            TRampable<float>& drive, float* left, float* right, int count) {
  ProcessRamped<2>(cutoff, resonance, drive, left, right, count);
}

// Filters one sample in place through the given channel of the model. Both channels share one
// set-up, so calling left and then right with equal controls sets the model up at most once;
// different controls per channel would repeat the set-up on every call.
void TFilterBank3::ProcessSample(int channel, float cutoff, float resonance, float drive, float* sample) {
  if (FilterBank3ModelClass(mType) == EFilterBank3ModelClass::kNull) {
    return;
  }
  SetUpModel(cutoff, resonance, drive);
  VisitModel([channel, sample](auto& model) { *sample = static_cast<float>(model.StepChannel(channel, *sample)); });
}

void TFilterBank3::ProcessSampleLeft(float cutoff, float resonance, float drive, float* sample) {
  ProcessSample(0, cutoff, resonance, drive, sample);
}

void TFilterBank3::ProcessSampleRight(float cutoff, float resonance, float drive, float* sample) {
  ProcessSample(1, cutoff, resonance, drive, sample);
}
