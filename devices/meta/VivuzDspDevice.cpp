#include "devices/meta/VivuzDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/VivuzDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"

TVivuzDspDevice::TVivuzDspDevice(TVivuzDevice* document)
    : TMetaDspDevice(document, kControlOnly), mpVivuz(document), mPending(TVivuzDevice::kOutputCount) {
  document->Input().AudioValue().AddNotifier(this, &TVivuzDspDevice::OnInputChanged);
}

// The observer part detaches the notifier.
TVivuzDspDevice::~TVivuzDspDevice() = default;

void TVivuzDspDevice::OnInputChanged(TObservable*, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  mInput = mpVivuz->Input().AudioValue().Value();
  if (code == TObservable::kDidChange) {
    for (int output = 0; output < TVivuzDevice::kOutputCount; ++output) {
      SendOutput(output);
    }
  }
}

void TVivuzDspDevice::ResendAllOutputs() {
  if (IsEffectivelyActive()) {
    mPending.SetAll();
  }
}

void TVivuzDspDevice::OnTick() {
  mPending.Serve([this](int output) { SendOutput(output); });
}

void TVivuzDspDevice::SendOutput(int output) {
  if (!IsEffectivelyActive()) {
    return;
  }
  const TTarget& target = Target(output);
  const float out = MetaOutputValue(mInput, target.mScaling, target.mMinimum, target.mMaximum);
  const TPlayerDspDeviceChain* chain = ParentChain();
  SendValue(out, chain ? chain->PendingLineDelay() : 0, output);
  MetaDocument().Link(output).mCurrentOutputValue.store(out, std::memory_order_relaxed);
}
