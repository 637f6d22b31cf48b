#include "devices/meta/XYPadDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/XYPadDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"

TXYPadDspDevice::TXYPadDspDevice(TXYPadDevice* document)
    : TMetaDspDevice(document, kControlOnly), mpPad(document), mPending(2) {
  document->ValueX().AudioValue().AddNotifier(this, &TXYPadDspDevice::OnXChanged);
  document->ValueY().AudioValue().AddNotifier(this, &TXYPadDspDevice::OnYChanged);
}

// The observer part detaches the notifiers.
TXYPadDspDevice::~TXYPadDspDevice() = default;

void TXYPadDspDevice::OnXChanged(TObservable*, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  mX = mpPad->ValueX().AudioValue().Value();
  if (code == TObservable::kDidChange) {
    SendOutput(0);
    SendOutput(1);
  }
}

void TXYPadDspDevice::OnYChanged(TObservable*, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  mY = mpPad->ValueY().AudioValue().Value();
  if (code == TObservable::kDidChange) {
    SendOutput(0);
    SendOutput(1);
  }
}

void TXYPadDspDevice::ResendAllOutputs() {
  if (IsEffectivelyActive()) {
    mPending.SetAll();
  }
}

void TXYPadDspDevice::OnTick() {
  mPending.Serve([this](int output) { SendOutput(output); });
}

void TXYPadDspDevice::SendOutput(int output) {
  if (!IsEffectivelyActive() || output < 0 || output > 1) {
    return;
  }
  const TTarget& target = Target(output);
  const float out = MetaOutputValue(output == 0 ? mX : mY, target.mScaling, target.mMinimum, target.mMaximum);
  const TPlayerDspDeviceChain* chain = ParentChain();
  SendValue(out, chain ? chain->PendingLineDelay() : 0, output);
  MetaDocument().Link(output).mCurrentOutputValue.store(out, std::memory_order_relaxed);
}
