#include "devices/meta/VivuzDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/VivuzDevice.h"

TVivuzDspDevice::TVivuzDspDevice(TVivuzDevice* document)
    : TPendingOutputsMetaDspDevice(document, TVivuzDevice::kOutputCount), mpVivuz(document) {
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

void TVivuzDspDevice::SendOutput(int output) {
  if (!IsEffectivelyActive()) {
    return;
  }
  SendCurvedOutput(output, mInput);
}
