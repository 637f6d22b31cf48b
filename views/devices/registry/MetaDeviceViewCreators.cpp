/*
 * Connects the meta device classes to the functions that make their views, by the same path as the
 * effects: class name, row in the native device table, stored creator. The creators run later,
 * once a device needs its view, so binding builds nothing.
 */
#include "views/devices/registry/MetaDeviceViewCreators.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceTable.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "model/devices/meta/InstrumentAutomationDevice.h"
#include "model/devices/meta/InstrumentMacroDevice.h"
#include "model/devices/meta/KeyTrackingDevice.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/devices/meta/MetaMixerDevice.h"
#include "model/devices/meta/MidiCCDevice.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/devices/meta/VelocityDevice.h"
#include "model/devices/meta/VivuzDevice.h"
#include "model/devices/meta/XYPadDevice.h"
#include "views/devices/meta/FormulaMetaDeviceView.h"
#include "views/devices/meta/InstrumentAutomationDeviceView.h"
#include "views/devices/meta/InstrumentMacroDeviceView.h"
#include "views/devices/meta/LfoDeviceView.h"
#include "views/devices/meta/MetaMixerDeviceView.h"
#include "views/devices/meta/MidiCCDeviceView.h"
#include "views/devices/meta/MidiControlDeviceView.h"
#include "views/devices/meta/SignalFollowerDeviceView.h"
#include "views/devices/meta/TrackingDeviceViews.h"
#include "views/devices/meta/VivuzDeviceView.h"
#include "views/devices/meta/XYPadDeviceView.h"

namespace {

// The registry hands the first reference to the factory's caller; a device of another class
// gets no view.
template <class TDevice, class TDeviceView>
TReferenceCountable* NewMetaView(TFilterDevice* device) {
  // Null for a null device or one of an unrelated class, and then no view is made. Both headers of
  // a kind are needed here, for the cast and for the constructor call.
  auto* own = dynamic_cast<TDevice*>(device);
  return own ? new TDeviceView(own) : nullptr;
}

// An unknown name gives a negative row and is skipped without a message, so one kind that is
// absent doesn't keep the others from being bound.
void BindMeta(const char16_t* className, TNativeDeviceViewCreator creator) {
  const int row = NativeDeviceRowIndexOf(TString(className));
  if (row >= 0) {
    // The binding call counts from 1 and the lookup from 0, so row 4 is bound as 5.
    BindNativeDeviceView(row + 1, creator);
  }
}

}  // namespace

// In each line the text and the first template argument must name the same class, or the cast in
// NewMetaView finds a foreign device and returns null.
void BindMetaDeviceViews() {
  BindMeta(u"TLfoDevice", &NewMetaView<TLfoDevice, TLfoDeviceView>);
  BindMeta(u"TKeyTrackingDevice", &NewMetaView<TKeyTrackingDevice, TKeyTrackingDeviceView>);
  BindMeta(u"TVelocityDevice", &NewMetaView<TVelocityDevice, TVelocityDeviceView>);
  BindMeta(u"TFormulaMetaDevice", &NewMetaView<TFormulaMetaDevice, TFormulaMetaDeviceView>);
  BindMeta(u"TMetaMixerDevice", &NewMetaView<TMetaMixerDevice, TMetaMixerDeviceView>);
  BindMeta(u"TSignalFollowerDevice", &NewMetaView<TSignalFollowerDevice, TSignalFollowerDeviceView>);
  BindMeta(u"TInstrumentMacroDevice", &NewMetaView<TInstrumentMacroDevice, TInstrumentMacroDeviceView>);
  // Every name here is listed in kNativeViewCreators as well, with the same view class.
  BindMeta(u"TInstrumentAutomationDevice",
           &NewMetaView<TInstrumentAutomationDevice, TInstrumentAutomationDeviceView>);
  BindMeta(u"TMidiControlDevice", &NewMetaView<TMidiControlDevice, TMidiControlDeviceView>);
  BindMeta(u"TMidiCCDevice", &NewMetaView<TMidiCCDevice, TMidiCCDeviceView>);
  BindMeta(u"TVivuzDevice", &NewMetaView<TVivuzDevice, TVivuzDeviceView>);
  BindMeta(u"TXYPadDevice", &NewMetaView<TXYPadDevice, TXYPadDeviceView>);
}
