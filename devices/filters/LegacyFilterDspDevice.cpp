/*
 * Runs one filter bank per channel from a shared pair of ramps. A derived device offers each
 * notification to FollowRampParameter, which sets a ramp's target or both speeds, and handles the
 * senders it refuses itself. Process then reads or advances the ramps while the banks filter in
 * place.
 */
#include "devices/filters/LegacyFilterDspDevice.h"

#include "dsp/filters/legacy/FilterBank1.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/LegacyFilterDeviceValues.h"

template <class TBank>
TLegacyFilterDspDevice<TBank>::TLegacyFilterDspDevice(TFilterDevice* document, TSleepMode sleepMode)
    : TDspDevice(document, sleepMode), mpLeft(new TBank()), mpRight(new TBank()) {
  mCutoff.mCoefficient = 1.0f / 256.0f;
  // Both ramps start at rest on a defined value, so a block processed before any parameter arrives
  // finds no glide.
  mCutoff.SetImmediately(127.0f);
  mResonance.mCoefficient = 1.0f / 256.0f;
  mResonance.SetImmediately(0.0f);
  RegisterRampable(&mCutoff, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mResonance, kSnapOnPlaybackStart | kSnapOnWakeUp);
  mpLeft->Reset();
  mpRight->Reset();
}

// The banks go with their last reference.
template <class TBank>
TLegacyFilterDspDevice<TBank>::~TLegacyFilterDspDevice() = default;

template <class TBank>
void TLegacyFilterDspDevice<TBank>::SetInertia(float coefficient) {
  // Kept inside the parameter's range, so that no automated value makes a ramp run away.
  const float limited =
      LimitedLegacyFilterValue(coefficient, kLegacyFilterInertiaMinimum, kLegacyFilterInertiaMaximum);
  mCutoff.mCoefficient = limited;
  mResonance.mCoefficient = limited;
}

template <class TBank>
bool TLegacyFilterDspDevice<TBank>::FollowRampParameter(TObservable* sender, TFilterDeviceParameter& cutoff,
                                                        TFilterDeviceParameter& resonance,
                                                        TFilterDeviceParameter& inertia) {
  if (sender == &cutoff.AudioValue()) {
    mCutoff.SetTarget(cutoff.AudioValue().Value());
  } else if (sender == &resonance.AudioValue()) {
    mResonance.SetTarget(resonance.AudioValue().Value());
  } else if (sender == &inertia.AudioValue()) {
    SetInertia(inertia.AudioValue().Value());
  } else {
    return false;
  }
  return true;
}

template <class TBank>
void TLegacyFilterDspDevice<TBank>::Process(float* left, float* right, int frames) {
  if (!mCutoff.IsRamping() && !mResonance.IsRamping()) {
    mpLeft->ProcessBlock(mCutoff.mCurrent, mResonance.mCurrent, left, frames);
    mpRight->ProcessBlock(mCutoff.mCurrent, mResonance.mCurrent, right, frames);
    return;
  }
  // The copies are dropped after the block, so the device's ramps advance once per block and not
  // once per channel. Handing the members to both banks would start the right channel where the
  // left one ended.
  TRampable<float> cutoff = mCutoff;
  TRampable<float> resonance = mResonance;
  mpLeft->ProcessBlockRamped(mCutoff, mResonance, left, frames);
  mpRight->ProcessBlockRamped(cutoff, resonance, right, frames);
}

template <class TBank>
void TLegacyFilterDspDevice<TBank>::Reset() {
  mpLeft->Reset();
  mpRight->Reset();
}

// The member definitions live in this source file, so each bank type needs an instantiation here,
// matched by the extern declaration in the header; a further bank type would otherwise fail to
// link.
template class TLegacyFilterDspDevice<TFilterBank1>;
template class TLegacyFilterDspDevice<TFilterBank2>;
