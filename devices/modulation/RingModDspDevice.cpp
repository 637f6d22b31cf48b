/*
 * Ring-modulates both channels with wave-table oscillators whose frequency, amount and right-hand
 * phase glide on ramps. Notifications write the ramps, while Process and AdvanceIdle move them on;
 * Process also converts the frequency ramp, which runs on the 0 .. 1 parameter scale, to Hz
 * through a shared table. That table is built once per process and only read afterwards, so
 * several devices can use it together.
 */
#include "devices/modulation/RingModDspDevice.h"

#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingModDevice.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

double gRingModFrequencies[TRingModDspDevice::kFrequencyTableSize];
std::once_flag gRingModFrequenciesBuilt;

void BuildRingModFrequencyTable() {
  const double log10Range = std::log10(20000.0);
  for (int i = 0; i < TRingModDspDevice::kFrequencyTableSize; ++i) {
    // Spaces the entries exponentially: entry 0 is 0, entry 1024 is (√20000 − 1) / 19999, about
    // 0.00702, and entry 2048 is 1. The clamp then removes rounding errors at the ends.
    const double entry = i == 0 ? 0.0 : std::pow(10.0, log10Range * i / 2048.0) / 19999.0 - 1.0 / 19999.0;
    gRingModFrequencies[i] = std::clamp(entry, 0.0, 1.0);
  }
}

constexpr double kRingModLowestHz = 0.1;

}  // namespace

TRingModDspDevice::TRingModDspDevice(TRingModDevice* document)
    : TDspDevice(document, kSleepAfterTail),
      mpRingMod(document),
      mLeftOscillator(static_cast<double>(SampleRate())),
      mRightOscillator(static_cast<double>(SampleRate())) {
  // No tail of its own: the device sleeps soon after its input falls silent.
  SetTailLength(128);
  // Building the table here keeps its power calculations out of Process, whose call to
  // FrequencyTable then finds the work done.
  std::call_once(gRingModFrequenciesBuilt, &BuildRingModFrequencyTable);
  for (TRampable<float>* ramp : {&mFrequency, &mAmount, &mPhase}) {
    RegisterRampable(ramp, kSnapOnPlaybackStart);
  }
  for (TFilterDeviceParameter* parameter : {&document->OscillatorType(), &document->Frequency(), &document->Amount(),
                                            &document->Phase(), &document->Inertia()}) {
    AddParameterNotifier<&TRingModDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

const double* TRingModDspDevice::FrequencyTable() {
  // A static call may come before any device exists, so the table is built here too when needed.
  std::call_once(gRingModFrequenciesBuilt, &BuildRingModFrequencyTable);
  return gRingModFrequencies;
}

double TRingModDspDevice::FrequencyOfValue(float value) {
  // The index stays inside the table whatever the value (files and automation may hold any).
  const int index = std::clamp(RoundToInt(static_cast<float>(static_cast<double>(value) * 2048.0)), 0, 2048);
  // A value of 0.5 picks entry 1024, about 154.8 Hz; 0 picks an entry of 0, which the lower limit
  // raises to 0.1 Hz, and 1 gives 22050 Hz at any sample rate.
  return std::max(FrequencyTable()[index] * 22050.0, kRingModLowestHz);
}

float TRingModDspDevice::InertiaCoefficient(float inertia) {
  const float scaled = 64.0f * inertia;
  // An inertia of 0.015625 scales to 1 and gives 0.015625 plus the minimum; doubling it to 0.03125
  // multiplies the first term by 16, to 0.25.
  const float coefficient = scaled * scaled * scaled * scaled * 0.015625f + TRingModDevice::kMinimumInertia;
  return std::min(coefficient, TRingModDevice::kMaximumInertia);
}

void TRingModDspDevice::OnParameterChanged(TObservable* sender, bool attached) {
  TRingModDevice& document = *mpRingMod;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  // The notification made on attachment sets a ramp at once; later ones only move its target, so
  // the change glides in Process or AdvanceIdle.
  const auto follow = [attached, value](TRampable<float>& ramp) {
    attached ? ramp.SetImmediately(value) : ramp.SetTarget(value);
  };
  if (sender == &document.OscillatorType().AudioValue()) {
    const int32_t index = std::clamp(RoundToInt(value), 0, kWaveTableCount - 1);
    for (auto [oscillator, waveform] : {std::pair{&mLeftOscillator, &mLeftWaveform}, std::pair{&mRightOscillator, &mRightWaveform}}) {
      if (*waveform != index) {
        *waveform = index;
        // The tables lie one after another, so waveform n starts n table lengths in. The read
        // position stays, and the new waveform goes on from the same point of the cycle.
        oscillator->mTable = WaveTables() + index * kWaveTableLength;
      }
    }
  } else if (sender == &document.Frequency().AudioValue()) {
    follow(mFrequency);
  } else if (sender == &document.Amount().AudioValue()) {
    follow(mAmount);
  } else if (sender == &document.Phase().AudioValue()) {
    follow(mPhase);
  } else if (sender == &document.Inertia().AudioValue()) {
    mInertia = value;
    const float coefficient = InertiaCoefficient(value);
    mFrequency.mCoefficient = coefficient;
    mAmount.mCoefficient = coefficient;
    mPhase.mCoefficient = 2.0f * coefficient;
  }
}

double TRingModDspDevice::NextOscillatorSample(TWavetableOscillator& oscillator) {
  const double read = oscillator.mPosition + oscillator.mPhaseOffset;
  oscillator.mPosition = std::fmod(oscillator.mPosition + oscillator.mIncrement, static_cast<double>(kWaveTableLength));
  const double whole = std::floor(read);
  const double fraction = read - whole;
  int index = static_cast<int>(std::fmod(whole, static_cast<double>(kWaveTableLength)));
  // The phase offset is added after the position's wrap, so the read point can lie outside the
  // table. A read at −0.25 has floor −1 and fraction 0.75; the index becomes the last entry,
  // blended three quarters of the way towards entry 0.
  if (index < 0) {
    index += kWaveTableLength;
  }
  const double* table = oscillator.mTable;
  const double current = table[index];
  return current + fraction * (table[(index + 1) % kWaveTableLength] - current);
}

void TRingModDspDevice::SetOscillators(double hz, double phase) {
  mLeftOscillator.SetFrequency(hz);
  mRightOscillator.SetFrequency(hz);
  mRightOscillator.SetPhase(phase);
}

void TRingModDspDevice::Modulate(float& left, float& right, double amount) {
  // Each call steps both oscillators once, so it must run exactly once per frame.
  const double modLeft = NextOscillatorSample(mLeftOscillator);
  const double modRight = NextOscillatorSample(mRightOscillator);
  left = static_cast<float>(left * modLeft * amount + left * (1.0 - amount));
  right = static_cast<float>(right * modRight * amount + right * (1.0 - amount));
}

bool TRingModDspDevice::IsRamping() const {
  return mFrequency.IsRamping() || mAmount.IsRamping() || mPhase.IsRamping();
}

void TRingModDspDevice::Process(float* left, float* right, int frames) {
  const float factor = RampRateFactor();
  int i = 0;
  for (; i < frames && IsRamping(); ++i) {
    mFrequency.AdvanceWithFactor(factor);
    mAmount.AdvanceWithFactor(factor);
    mPhase.AdvanceWithFactor(factor);
    SetOscillators(FrequencyOfValue(mFrequency.mCurrent), mPhase.mCurrent);
    Modulate(left[i], right[i], mAmount.mCurrent);
  }
  if (i >= frames) {
    return;
  }
  SetOscillators(FrequencyOfValue(mFrequency.mTarget), mPhase.mTarget);
  const double amount = mAmount.mTarget;
  for (; i < frames; ++i) {
    Modulate(left[i], right[i], amount);
  }
}

void TRingModDspDevice::AdvanceIdle(float* /*left*/, float* /*right*/, int frames) {
  const float factor = RampRateFactor();
  for (int i = 0; i < frames && IsRamping(); ++i) {
    mFrequency.AdvanceWithFactor(factor);
    mAmount.AdvanceWithFactor(factor);
    mPhase.AdvanceWithFactor(factor);
  }
}

void TRingModDspDevice::SetSampleRate(int rate) {
  for (TWavetableOscillator* oscillator : {&mLeftOscillator, &mRightOscillator}) {
    if (oscillator->mSampleRate != static_cast<double>(rate)) {
      oscillator->mSampleRate = static_cast<double>(rate);
      // The step is in table entries per frame: 441 Hz at 44100 covers a hundredth of the table,
      // at 88200 half of that. Position and frequency stay, so the wave carries on at the same
      // pitch.
      oscillator->mIncrement = oscillator->mFrequency / oscillator->mSampleRate * kWaveTableLength;
    }
  }
}
