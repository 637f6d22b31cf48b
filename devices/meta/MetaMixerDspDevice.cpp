/*
 * Blends three inputs into the value of link 0. OnParameterChanged refreshes local copies of the
 * inputs and weights, and Mix works on those copies alone. MixAndSend reads the link's curve and
 * range afresh each time, so link changes need only the dirty mark.
 */
#include "devices/meta/MetaMixerDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/MetaMixerDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMetaMixerLn16 = 2.772588722239781;
const float kMetaMixerFifteenth = static_cast<float>(1.0 / 15.0);

}  // namespace

TMetaMixerDspDevice::TMetaMixerDspDevice(TMetaMixerDevice* document)
    : TMetaDspDevice(document, kControlOnly), mpMixer(document) {
  for (int index = 0; index < 3; ++index) {
    AddParameterNotifier<&TMetaMixerDspDevice::OnParameterChanged>(
        document->InputParameter(index).AudioValue());
  }
  for (int index = 0; index < 3; ++index) {
    AddParameterNotifier<&TMetaMixerDspDevice::OnParameterChanged>(
        document->WeightParameter(index).AudioValue());
  }
  mDirty = true;
}

void TMetaMixerDspDevice::OnParameterChanged(TObservable*, bool attached) {
  // All six values are read again whichever one changed. The call made on attaching only fills the
  // copies, so construction sends nothing.
  for (int index = 0; index < 3; ++index) {
    mInputs[index] = mpMixer->InputParameter(index).AudioValue().Value();
    mWeights[index] = mpMixer->WeightParameter(index).AudioValue().Value();
  }
  if (!attached) {
    MixAndSend();
  }
}

void TMetaMixerDspDevice::ResendAllOutputs() {
  if (IsEffectivelyActive()) {
    mDirty = true;
  }
}

void TMetaMixerDspDevice::OnTick() {
  if (mDirty) {
    MixAndSend();
    mDirty = false;
  }
}

float TMetaMixerDspDevice::Mix(const float* inputs, const float* weights, float curve) {
  const float total = (weights[0] + weights[1]) + weights[2];
  // Written as a negated test so that a NaN total also gives 0 and nothing is divided by zero.
  if (!(total > 0.0f)) {
    return 0.0f;
  }
  float m = ((weights[0] * inputs[0] + weights[1] * inputs[1]) + weights[2] * inputs[2]) / total;
  if (curve > 0.0f) {
    const float x = curve == 1.0f ? m : std::pow(m, curve);
    // At curve 1 a mean of 0.75 gives 16^0.75 = 8, so 8/15 - 1/15 = 0.467. The float 1/15 lies
    // slightly above the double one, so a mean of 0 comes out just below 0 and relies on the
    // clamp.
    m = static_cast<float>(std::exp(static_cast<double>(x) * kMetaMixerLn16) / 15.0 - kMetaMixerFifteenth);
  }
  return m > 1.0f ? 1.0f : std::max(0.0f, m);
}

void TMetaMixerDspDevice::MixAndSend() {
  if (!IsEffectivelyActive()) {
    return;
  }
  const TTarget& target = Target(0);
  const float d = Mix(mInputs, mWeights, target.mCurve);
  float v = (target.mMaximum - target.mMinimum) * d + target.mMinimum;
  v = v > 1.0f ? 1.0f : std::max(0.0f, v);
  const TPlayerDspDeviceChain* chain = ParentChain();
  SendValue(v, chain ? chain->PendingLineDelay() : 0, 0);
  MetaDocument().Link(0).mCurrentOutputValue.store(v, std::memory_order_relaxed);
}
