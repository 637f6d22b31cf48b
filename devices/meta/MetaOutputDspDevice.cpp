/*
 * Sends each output's curved input to its link. Derived classes route input notifications through
 * TakeInput, which sends immediately, while flagged outputs wait for OnTick. Both paths end in
 * SendOutput, which asks OutputInput for the value.
 */
#include "devices/meta/MetaOutputDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "player/chains/PlayerDspDeviceChain.h"

TMetaOutputDspDevice::TMetaOutputDspDevice(TMetaDevice* document, int outputs)
    : TMetaDspDevice(document, kControlOnly), mPending(outputs) {}

void TMetaOutputDspDevice::TakeInput(int code, TFilterDeviceParameter& parameter, float& input) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  // Stored before the sends, because OutputInput must already see the new value. Attaching stores
  // it without sending; the flags set at construction cover the first send.
  input = parameter.AudioValue().Value();
  if (code == TObservable::kDidChange) {
    for (int output = 0; output < mPending.Count(); ++output) {
      SendOutput(output);
    }
  }
}

void TMetaOutputDspDevice::ResendAllOutputs() {
  if (IsEffectivelyActive()) {
    mPending.SetAll();
  }
}

void TMetaOutputDspDevice::OnTick() {
  // Serve clears a flag before calling SendOutput, so an early return there still uses up the
  // flag.
  mPending.Serve([this](int output) { SendOutput(output); });
}

void TMetaOutputDspDevice::SendOutput(int output) {
  if (!IsEffectivelyActive() || output < 0 || output >= mPending.Count()) {
    return;
  }
  const TTarget& target = Target(output);
  const float out = MetaOutputValue(OutputInput(output), target.mScaling, target.mMinimum, target.mMaximum);
  const TPlayerDspDeviceChain* chain = ParentChain();
  SendValue(out, chain ? chain->PendingLineDelay() : 0, output);
  MetaDocument().Link(output).mCurrentOutputValue.store(out, std::memory_order_relaxed);
}
