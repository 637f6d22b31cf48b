#include "devices/meta/XYPadDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/XYPadDevice.h"

TXYPadDspDevice::TXYPadDspDevice(TXYPadDevice* document)
    : TPendingOutputsMetaDspDevice(document, 2), mpPad(document) {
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

void TXYPadDspDevice::SendOutput(int output) {
  if (!IsEffectivelyActive() || output < 0 || output > 1) {
    return;
  }
  SendCurvedOutput(output, output == 0 ? mX : mY);
}
