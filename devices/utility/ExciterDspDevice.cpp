/*
 * Splits the signal into three bands, saturates and shapes each one, and sums them back into the
 * caller's buffers. OnParameterChanged fills the per-band settings and the crossover ramp targets;
 * SplitBands moves the filters along those ramps and fills the band buffers, which ProcessBand
 * then reads. The shapers and crossovers carry state from block to block until Reset clears it.
 * Buffers must be sized by SetMaxBlockSize before Process runs.
 */
#include "devices/utility/ExciterDspDevice.h"

#include "dsp/audio/BufferArithmetic.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/ExciterDevice.h"

#include <algorithm>
#include <cmath>

namespace {

// Samples of ±32767 become ±1 here. The saturation curve depends on the absolute level, so the
// scaling must come before it and be undone after it.
constexpr float kExciterInputScale = 1.0f / 32767.0f;
constexpr float kExciterOutputScale = 32767.0f;
// An amount of 1.0 becomes 0.4, which leaves 0.6 of the band dry in stereo mode.
constexpr float kExciterAmountScale = 0.4f;

// Odd harmonics 1, 3, 5, 7, 9 at alternating signs, each level divided by its scale.
constexpr float kExciterHarmonicScales[THarmonicShaper::kNumberOfHarmonics] = {
    1.0f / 32.0f,  1.0f / 11072.0f, 1.0f / 96.0f,  1.0f / 10944.0f, 1.0f / 160.0f,
    1.0f / 10816.0f, 1.0f / 224.0f, 1.0f / 10688.0f, 1.0f / 288.0f, 1.0f / 10560.0f};
// Multiplied by the scales, these give 2/n for odd harmonic n with alternating signs: 64/32 = 2,
// -64/96 = -0.667, 64/160 = 0.4. The zeros silence the even harmonics.
constexpr float kExciterHarmonicLevels[THarmonicShaper::kNumberOfHarmonics] = {64.0f, 0.0f, -64.0f, 0.0f, 64.0f,
                                                                               0.0f,  -64.0f, 0.0f, 64.0f, 0.0f};

// A one-pole DC blocker with its corner near 5 Hz.
double ExciterDcCoefficient(double rate) { return 1.0 - 31.41592653589793 / rate; }

// Clears just the DC blocker's memory; the harmonics and the coefficient stay, since the harmonics
// are set nowhere but in the constructor.
void ClearExciterShaper(THarmonicShaper& shaper) {
  shaper.mDcOutputLeft = 0.0;
  shaper.mDcInputLeft = 0.0;
  shaper.mDcOutputRight = 0.0;
  shaper.mDcInputRight = 0.0;
}

// A default-constructed branch replaces each old one, while the filter's sample rate, held outside
// the branches, survives.
void ClearCrossoverState(TCrossoverFilter& filter) {
  for (TCrossoverFilter::TBranch& branch : filter.mBranches) {
    branch = TCrossoverFilter::TBranch();
  }
}

}  // namespace

// Full scale is a fixed point of the curve: at |x| = 1 the gain cancels and leaves z × amount,
// whatever y is. Lower levels are lifted: x = 0.5 with y = 3 gives 4 × 0.5 / 2.5 = 0.8 before z
// and amount. With y = 0 the curve is a straight line. Each output depends on its own input alone,
// so in and out may be the same buffer, as ProcessBand uses it.
void ExciterSaturate(const float* in, float* out, int count, float y, float z, float amount) {
  const float gain = 1.0f + y;
  for (int i = 0; i < count; ++i) {
    const float x = in[i];
    out[i] = gain * x / (std::fabs(x) * y + 1.0f) * z * amount;
  }
}

TExciterDspDevice::TExciterDspDevice(TExciterDevice* document)
    : TDspDevice(document, kSleepAfterTail), mpExciter(document) {
  static constexpr float kDrives[kBandCount] = {0.25f, 0.25f, 0.35f};
  for (int b = 0; b < kBandCount; ++b) {
    TBand& band = mBands[b];
    band.mIndex = b;
    band.mDrive = kDrives[b];
    band.mShaper.mDcCoefficient = ExciterDcCoefficient(44100.0);
    for (int k = 0; k < THarmonicShaper::kNumberOfHarmonics; ++k) {
      band.mShaper.mHarmonics[k] = kExciterHarmonicLevels[k] * kExciterHarmonicScales[k];
    }
    // Comes after the loop, so that the polynomial is built from the complete set of harmonics.
    band.mShaper.UpdatePolynomial();
  }
  mLowRamp.mCoefficient = 1.0f / 256.0f;
  mHighRamp.mCoefficient = 1.0f / 256.0f;
  RegisterRampable(&mLowRamp, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mHighRamp, kSnapOnPlaybackStart | kSnapOnWakeUp);
  // Called inside a constructor, these resolve to this class's own overrides. Sizes and rates are
  // in place before the notifiers below are attached.
  SetMaxBlockSize(MaxBlockSize());
  SetSampleRate(SampleRate());
  Reset();

  AddParameterNotifiers<&TExciterDspDevice::OnParameterChanged>(
      {&document->LowFrequency().AudioValue(), &document->HighFrequency().AudioValue()});
  for (int b = 0; b < kBandCount; ++b) {
    AddParameterNotifier<&TExciterDspDevice::OnParameterChanged>(document->ModeParameter(b).AudioValue());
    for (int m = 0; m < TExciterDevice::kChannelModeCount; ++m) {
      AddParameterNotifiers<&TExciterDspDevice::OnParameterChanged>(
          {&document->SharpnessParameter(b, m).AudioValue(), &document->AmountParameter(b, m).AudioValue()});
    }
  }
  SetTailLength(kTailFrames);
}

void TExciterDspDevice::OnParameterChanged(TObservable* sender, bool attached) {
  TExciterDevice& document = *mpExciter;
  // Returns whether the sender was this crossover's parameter, so the chain below stops at the
  // first match. A live change just moves the ramp's target and leaves the filter to SplitBands.
  // With attached set, ramp, filter and position take the value together, so SplitBands finds
  // nothing to catch up on.
  const auto crossover = [&](TFilterDeviceParameter& parameter, TRampable<float>& ramp, TCrossoverFilter& filter,
                             float& position) {
    if (sender != &parameter.AudioValue()) {
      return false;
    }
    const float value = parameter.AudioValue().Value();
    if (!attached) {
      ramp.SetTarget(value);
    } else {
      ramp.SetImmediately(value);
      filter.SetFrequency(value);
      position = value;
    }
    return true;
  };
  if (crossover(document.LowFrequency(), mLowRamp, mLowCrossover, mLowPosition) ||
      crossover(document.HighFrequency(), mHighRamp, mHighCrossover, mHighPosition)) {
    return;
  }
  for (int b = 0; b < kBandCount; ++b) {
    TBand& band = mBands[b];
    if (sender == &document.ModeParameter(b).AudioValue()) {
      // The mode is a float parameter, rounded to the nearest index: 0.6 becomes 1, Mid/Side.
      // ProcessBand treats values other than 1 as stereo.
      band.mChannelMode = static_cast<int>(std::round(document.ModeParameter(b).AudioValue().Value()));
      return;
    }
    for (int m = 0; m < TExciterDevice::kChannelModeCount; ++m) {
      if (sender == &document.SharpnessParameter(b, m).AudioValue()) {
        band.mSharpness[m] = document.SharpnessParameter(b, m).AudioValue().Value();
        return;
      }
      if (sender == &document.AmountParameter(b, m).AudioValue()) {
        band.mAmount[m] = document.AmountParameter(b, m).AudioValue().Value() * kExciterAmountScale;
        return;
      }
    }
  }
}

// This is the upper limit for the frames of one Process call, since the band and wet buffers are
// filled frame for frame.
void TExciterDspDevice::SetMaxBlockSize(int frames) {
  for (TBand& band : mBands) {
    band.mWetBuffer.SetNumFrames(frames);
    band.mWetBuffer.Clear();
    band.mBandBuffer.SetNumFrames(frames);
    band.mBandBuffer.Clear();
  }
}

void TExciterDspDevice::SetSampleRate(int rate) {
  // A float holds whole numbers exactly up to 2^24, so a rate such as 44100 passes unchanged.
  const double converted = static_cast<double>(static_cast<float>(rate));
  for (TCrossoverFilter* filter : {&mLowCrossover, &mHighCrossover}) {
    filter->mSampleRate = converted;
    filter->UpdateCoefficients();
  }
  for (TBand& band : mBands) {
    band.mSampleRate = rate;
    // The pole follows the rate to keep its corner in place: about 0.99929 at 44100 and 0.99967 at
    // 96000.
    band.mShaper.mDcCoefficient = ExciterDcCoefficient(rate);
  }
}

// The ramps, positions and parameter settings are left alone; just the audio memory goes.
void TExciterDspDevice::Reset() {
  ClearCrossoverState(mLowCrossover);
  ClearCrossoverState(mHighCrossover);
  for (TBand& band : mBands) {
    ClearExciterShaper(band.mShaper);
    band.mBandBuffer.Clear();
    band.mWetBuffer.Clear();
  }
}

void TExciterDspDevice::SplitBands(const float* left, const float* right, int frames) {
  TStereoBuffer& low = mBands[0].mBandBuffer;
  TStereoBuffer& mid = mBands[1].mBandBuffer;
  TStereoBuffer& high = mBands[2].mBandBuffer;
  const bool lowMoves = mLowRamp.IsRamping();
  const bool highMoves = mHighRamp.IsRamping();
  // The position is a plain copy of the ramp value, so an exact comparison detects a jump
  // reliably.
  if (!lowMoves && mLowPosition != mLowRamp.mCurrent) {
    mLowPosition = mLowRamp.mCurrent;
    mLowCrossover.SetFrequency(mLowPosition);
  }
  if (!highMoves && mHighPosition != mHighRamp.mCurrent) {
    mHighPosition = mHighRamp.mCurrent;
    mHighCrossover.SetFrequency(mHighPosition);
  }
  if (!lowMoves && !highMoves) {
    mLowCrossover.Process(left, right, low.Left(), low.Right(), mid.Left(), mid.Right(), frames);
    // The mid buffer first holds everything above the low crossover; this call splits it in place,
    // keeping the lower part and sending the rest to high.
    mHighCrossover.Process(mid.Left(), mid.Right(), mid.Left(), mid.Right(), high.Left(), high.Right(), frames);
    return;
  }
  const float factor = RampRateFactor();
  for (int i = 0; i < frames; ++i) {
    // A crossover whose ramp rests keeps its coefficients while the other one glides.
    if (lowMoves) {
      mLowRamp.AdvanceWithFactor(factor);
      mLowPosition = mLowRamp.mCurrent;
      mLowCrossover.SetFrequency(mLowPosition);
    }
    if (highMoves) {
      mHighRamp.AdvanceWithFactor(factor);
      mHighPosition = mHighRamp.mCurrent;
      mHighCrossover.SetFrequency(mHighPosition);
    }
    // Blocks of one frame let the new coefficients apply to exactly this frame. The low split must
    // run first, because the high split reads its mid output.
    mLowCrossover.Process(left + i, right + i, low.Left() + i, low.Right() + i, mid.Left() + i, mid.Right() + i, 1);
    mHighCrossover.Process(mid.Left() + i, mid.Right() + i, mid.Left() + i, mid.Right() + i, high.Left() + i,
                           high.Right() + i, 1);
  }
}

void TExciterDspDevice::ProcessBand(TBand& band, float* left, float* right, int frames) {
  // Values below 0 reach here only from automation or files; the power functions need S >= 0.
  const auto shape = [&](int mode, const float* in, float* out) {
    const float sharpness = std::max(band.mSharpness[mode], 0.0f);
    // Sharpness 0.4 at drive 0.25 gives y = 1 and z = 1 - 0.1^0.2, about 0.37. So z lowers the
    // level as y steepens the curve; at sharpness 0, y is 0 and z is 1.
    const float y = std::pow(sharpness * band.mDrive * 10.0f, 2.5f);
    const float z = 1.0f - std::pow(sharpness * 0.25f, 0.2f);
    ExciterSaturate(in, out, frames, y, z, band.mAmount[mode]);
  };
  const float* bandLeft = band.mBandBuffer.Left();
  const float* bandRight = band.mBandBuffer.Right();
  float* wetLeft = band.mWetBuffer.Left();
  float* wetRight = band.mWetBuffer.Right();
  float dry = 0.0f;
  if (band.mChannelMode == 1) {
    for (int i = 0; i < frames; ++i) {
      // Halving here makes the plain sum and difference below restore the channels: left 0.6 and
      // right 0.2 give mid 0.4 and side 0.2, then 0.6 and 0.2 again.
      wetLeft[i] = (bandLeft[i] + bandRight[i]) * 0.5f;
      wetRight[i] = (bandLeft[i] - bandRight[i]) * 0.5f;
    }
    shape(1, wetLeft, wetLeft);
    shape(2, wetRight, wetRight);
    for (int i = 0; i < frames; ++i) {
      // Both values are read before either is overwritten, since decoding happens in place.
      const float m = wetLeft[i];
      const float s = wetRight[i];
      wetLeft[i] = m + s;
      wetRight[i] = m - s;
    }
    // One dry factor serves both channels, so it uses the mean of the two amounts: 0.4 and 0.2
    // leave 0.7.
    dry = 1.0f - (band.mAmount[1] + band.mAmount[2]) * 0.5f;
  } else {
    shape(0, bandLeft, wetLeft);
    shape(0, bandRight, wetRight);
    dry = 1.0f - band.mAmount[0];
  }
  band.mShaper.Process(wetLeft, wetRight, wetLeft, wetRight, frames);
  for (int i = 0; i < frames; ++i) {
    // Adds to what earlier bands left, which is why Process zeroes the output first.
    left[i] = left[i] + dry * bandLeft[i] + wetLeft[i];
    right[i] = right[i] + dry * bandRight[i] + wetRight[i];
  }
}

void TExciterDspDevice::Process(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  ScaleStereoBuffers(left, right, frames, kExciterInputScale);
  SplitBands(left, right, frames);
  // The input now lives in the band buffers, so the caller's buffers can become the accumulators.
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
  for (TBand& band : mBands) {
    ProcessBand(band, left, right, frames);
  }
  ScaleStereoBuffers(left, right, frames, kExciterOutputScale);
}
