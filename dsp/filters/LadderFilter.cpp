/*
 * Derives the ladder's coefficients from the user inputs and runs stereo blocks in place with
 * them. The mode selects a template instance once per block, so the sample loop holds no mode
 * test. The channels share the coefficients but keep separate states.
 */
#include "dsp/filters/LadderFilter.h"

#include "dsp/filters/va/VAFilterMath.h"

#include <cmath>

namespace {

template <int kMode>
void LadderProcessChannels(TLadderFilter& filter, float* left, float* right, int count) {
  float* const channels[2] = {left, right};
  for (int channel = 0; channel < 2; ++channel) {
    TLadderFilter::TChannel state = filter.mState[channel];
    float* samples = channels[channel];
    for (int i = 0; i < count; ++i) {
      samples[i] = static_cast<float>(filter.Output<kMode>(state, samples[i]));
    }
    // The loop ran on a local copy; without this store the next block would restart from old
    // memory.
    filter.mState[channel] = state;
  }
}

}  // namespace

void TLadderFilter::SetParameters(int32_t mode, double frequency, double sampleRate, double resonance,
                                  double gainDb) {
  if (mode == mMode && frequency == mFrequency && sampleRate == mSampleRate && resonance == mResonance &&
      gainDb == mGain) {
    return;
  }
  mMode = mode;
  mFrequency = frequency;
  mSampleRate = sampleRate;
  mResonance = resonance;
  mGain = gainDb;

  const double top = sampleRate * 0.5 / 1.0025;
  const double f = frequency > top ? top : std::max(20.0, frequency);
  // n is the cutoff over half the sample rate, times 0.92: 11025 Hz at 44100 gives n = 0.46, mP of
  // about 0.659 and mK of about 0.317.
  const double n = (44100.0 / sampleRate) * (f / 22050.0) * 0.92;
  mP = n * 0.800000011920929 * (1.0 - n) + n;
  mK = 2.0 * mP - 1.0;
  // The factor on resonance falls from about 3.5 at low cutoffs to about 1.01 at the top.
  mFeedback = std::exp((1.0 - n) * (1.0 - n) * 1.258) * resonance;
  const float gain = static_cast<float>(gainDb);
  if (gain == 0.0f) {
    mLinearGain = 1.0;
  } else if (gain <= -200.0f) {
    mLinearGain = 0.0;
  } else {
    // The two constants multiply to log2(10) / 20, so 20 dB gives an exponent of about 3.32, a
    // gain near 10.
    mLinearGain = FastPow2(static_cast<float>(gain * 0.1151292546497023 * 1.4426950216293335));
  }
}

void TLadderFilter::ProcessStereo(float* left, float* right, int count) {
  switch (mMode) {
    case 0:
      LadderProcessChannels<0>(*this, left, right, count);
      break;
    case 1:
      LadderProcessChannels<1>(*this, left, right, count);
      break;
    case 2:
      LadderProcessChannels<2>(*this, left, right, count);
      break;
    case 3:
      LadderProcessChannels<3>(*this, left, right, count);
      break;
    case 4:
      LadderProcessChannels<4>(*this, left, right, count);
      break;
    case 5:
      LadderProcessChannels<5>(*this, left, right, count);
      break;
    default:
      break;
  }
}
