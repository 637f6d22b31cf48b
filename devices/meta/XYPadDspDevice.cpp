/*
 * Each axis handler gives the base's TakeInput its own parameter and its own member, so a change
 * of X leaves the stored Y as it was for the output that reads it.
 */
#include "devices/meta/XYPadDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/XYPadDevice.h"

TXYPadDspDevice::TXYPadDspDevice(TXYPadDevice* document) : TMetaOutputDspDevice(document, 2), mpPad(document) {
  document->ValueX().AudioValue().AddNotifier(this, &TXYPadDspDevice::OnXChanged);
  document->ValueY().AudioValue().AddNotifier(this, &TXYPadDspDevice::OnYChanged);
}

void TXYPadDspDevice::OnXChanged(TObservable*, int code) { TakeInput(code, mpPad->ValueX(), mX); }

void TXYPadDspDevice::OnYChanged(TObservable*, int code) { TakeInput(code, mpPad->ValueY(), mY); }
