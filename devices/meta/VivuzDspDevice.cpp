/*
 * Hands changes of the document's input to the base's TakeInput, together with the member that
 * OutputInput returns for whichever output asks.
 */
#include "devices/meta/VivuzDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/VivuzDevice.h"

TVivuzDspDevice::TVivuzDspDevice(TVivuzDevice* document)
    : TMetaOutputDspDevice(document, TVivuzDevice::kOutputCount), mpVivuz(document) {
  document->Input().AudioValue().AddNotifier(this, &TVivuzDspDevice::OnInputChanged);
}

void TVivuzDspDevice::OnInputChanged(TObservable*, int code) { TakeInput(code, mpVivuz->Input(), mInput); }
