/*
 * Connects effect device classes to the functions that make their views. BindEffectDeviceViews()
 * goes through a fixed list; for each entry Bind() looks up the class name in the native device
 * table and, if it finds a row, stores a creator for it. No view is made at that point: the stored
 * NewEffectView instantiation runs later, when a view is asked for, and gets the device to show.
 * The table has to know the kinds before this runs, since a name it can't find is passed over.
 */
#include "views/devices/registry/EffectDeviceViewCreators.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceTable.h"
#include "model/devices/delay_reverb/ConvolverDevice.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "model/devices/delay_reverb/MultitapDevice.h"
#include "model/devices/delay_reverb/RepeaterDevice.h"
#include "model/devices/delay_reverb/Reverb2Device.h"
#include "model/devices/delay_reverb/ReverbDevice.h"
#include "model/devices/delay_reverb/StutterDevice.h"
#include "model/devices/distortion/CabinetSimulatorDevice.h"
#include "model/devices/distortion/Distortion2Device.h"
#include "model/devices/distortion/DistortionDevice.h"
#include "model/devices/distortion/Lofi2Device.h"
#include "model/devices/distortion/LofiDevice.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "model/devices/dynamics/Gate2Device.h"
#include "model/devices/dynamics/MaximizerDevice.h"
#include "model/devices/eq/Eq10Device.h"
#include "model/devices/eq/Eq5Device.h"
#include "model/devices/eq/MixerEqDevice.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "model/devices/filters/DigitalFilterDevice.h"
#include "model/devices/filters/Filter1Device.h"
#include "model/devices/filters/Filter2Device.h"
#include "model/devices/filters/Filter3Device.h"
#include "model/devices/filters/FilterDistortionDevice.h"
#include "model/devices/modulation/Chorus2Device.h"
#include "model/devices/modulation/ChorusDevice.h"
#include "model/devices/modulation/Flanger2Device.h"
#include "model/devices/modulation/FlangerDevice.h"
#include "model/devices/modulation/Phaser2Device.h"
#include "model/devices/modulation/PhaserDevice.h"
#include "model/devices/modulation/RingMod2Device.h"
#include "model/devices/modulation/RingModDevice.h"
#include "model/devices/utility/DcOffsetDevice.h"
#include "model/devices/utility/ExciterDevice.h"
#include "model/devices/utility/GainerDevice.h"
#include "model/devices/utility/NotePadDevice.h"
#include "model/devices/utility/StereoExpanderDevice.h"
#include "views/devices/delay_reverb/ConvolverDeviceView.h"
#include "views/devices/delay_reverb/DelayDeviceView.h"
#include "views/devices/delay_reverb/MultitapDeviceView.h"
#include "views/devices/delay_reverb/RepeaterDeviceView.h"
#include "views/devices/delay_reverb/ReverbDeviceViews.h"
#include "views/devices/delay_reverb/StutterDeviceView.h"
#include "views/devices/distortion/CabinetSimulatorDeviceView.h"
#include "views/devices/distortion/Distortion2DeviceView.h"
#include "views/devices/distortion/DistortionDeviceView.h"
#include "views/devices/distortion/Lofi2DeviceView.h"
#include "views/devices/distortion/LofiDeviceView.h"
#include "views/devices/dynamics/BusCompressorDeviceView.h"
#include "views/devices/dynamics/CompressorDeviceView.h"
#include "views/devices/dynamics/Gate2DeviceView.h"
#include "views/devices/dynamics/MaximizerDeviceView.h"
#include "views/devices/eq/EqDeviceViews.h"
#include "views/devices/eq/MixerEqDeviceView.h"
#include "views/devices/filters/AnalogFilterDeviceView.h"
#include "views/devices/filters/DigitalFilterDeviceView.h"
#include "views/devices/filters/Filter1DeviceView.h"
#include "views/devices/filters/Filter2DeviceView.h"
#include "views/devices/filters/Filter3DeviceView.h"
#include "views/devices/filters/FilterDistortionDeviceView.h"
#include "views/devices/modulation/Chorus2DeviceView.h"
#include "views/devices/modulation/ModulationDeviceViews.h"
#include "views/devices/modulation/Phaser2DeviceView.h"
#include "views/devices/modulation/RingMod2DeviceView.h"
#include "views/devices/modulation/RingModDeviceView.h"
#include "views/devices/utility/DcOffsetDeviceView.h"
#include "views/devices/utility/ExciterDeviceView.h"
#include "views/devices/utility/GainerDeviceView.h"
#include "views/devices/utility/NotePadDeviceView.h"
#include "views/devices/utility/StereoExpanderDeviceView.h"

namespace {

// The registry hands the first reference to the factory's caller; a device of another class
// (which the registry never passes) gets no view.
template <class TDevice, class TDeviceView>
TReferenceCountable* NewEffectView(TFilterDevice* device) {
  // The creator gets the base class pointer, while the view's constructor wants the concrete
  // device, so the type is checked at run time. A null device, or one of an unrelated class, gives
  // null here; a class derived from TDevice passes. The cast needs the full definition of TDevice,
  // which is why the model headers are included above.
  auto* own = dynamic_cast<TDevice*>(device);
  // Both results become a TReferenceCountable pointer, so all instantiations share one signature
  // and fit the creator type whatever view they make.
  return own ? new TDeviceView(own) : nullptr;
}

// Takes the document class name as plain text, which the compiler can't compare with the template
// arguments of the creator. A misspelt name finds no row and the kind is left without this
// binding, with no message.
void Bind(const char16_t* className, TNativeDeviceViewCreator creator) {
  const int row = NativeDeviceRowIndexOf(TString(className));
  // Row 0 is a valid find, so the test is for negative values and not for zero.
  if (row >= 0) {
    // The lookup counts rows from 0, but the binding call takes a number one higher: a kind found
    // in row 0 is bound as 1, one in row 7 as 8. Leaving out the + 1 would give the creator to the
    // neighbouring kind.
    BindNativeDeviceView(row + 1, creator);
  }
}

}  // namespace

// Each line names a kind three times: as text for the lookup, as the device class for the cast and
// through its view class. The text and the device class must agree. If they named unrelated
// classes, the code would still compile, but the cast in NewEffectView would fail and the device
// would get no view.
void BindEffectDeviceViews() {
  // Each class name stands once in this list, so no line here binds a name that another line has
  // bound.
  Bind(u"TReverb2Device", &NewEffectView<TReverb2Device, TReverb2DeviceView>);
  Bind(u"TReverbDevice", &NewEffectView<TReverbDevice, TReverbDeviceView>);
  Bind(u"TFilter1Device", &NewEffectView<TFilter1Device, TFilter1DeviceView>);
  Bind(u"TFilter2Device", &NewEffectView<TFilter2Device, TFilter2DeviceView>);
  Bind(u"TFilter3Device", &NewEffectView<TFilter3Device, TFilter3DeviceView>);
  Bind(u"TAnalogFilterDevice", &NewEffectView<TAnalogFilterDevice, TAnalogFilterDeviceView>);
  Bind(u"TDigitalFilterDevice", &NewEffectView<TDigitalFilterDevice, TDigitalFilterDeviceView>);
  Bind(u"TMixerEqDevice", &NewEffectView<TMixerEqDevice, TMixerEqDeviceView>);
  Bind(u"TBusCompressorDevice", &NewEffectView<TBusCompressorDevice, TBusCompressorDeviceView>);
  Bind(u"TCompressorDevice", &NewEffectView<TCompressorDevice, TCompressorDeviceView>);
  Bind(u"TMaximizerDevice", &NewEffectView<TMaximizerDevice, TMaximizerDeviceView>);
  Bind(u"TGate2Device", &NewEffectView<TGate2Device, TGate2DeviceView>);
  Bind(u"TFilterDistortionDevice", &NewEffectView<TFilterDistortionDevice, TFilterDistortionDeviceView>);
  // The two generations are separate kinds with separate device classes. Their views share the
  // base TRingModFamilyDeviceView, yet each needs its own line, as the lookup goes by the exact
  // name.
  Bind(u"TRingModDevice", &NewEffectView<TRingModDevice, TRingModDeviceView>);
  Bind(u"TRingMod2Device", &NewEffectView<TRingMod2Device, TRingMod2DeviceView>);
  Bind(u"TChorusDevice", &NewEffectView<TChorusDevice, TChorusDeviceView>);
  Bind(u"TFlangerDevice", &NewEffectView<TFlangerDevice, TFlangerDeviceView>);
  Bind(u"TChorus2Device", &NewEffectView<TChorus2Device, TChorus2DeviceView>);
  Bind(u"TFlanger2Device", &NewEffectView<TFlanger2Device, TFlanger2DeviceView>);
  Bind(u"TPhaserDevice", &NewEffectView<TPhaserDevice, TPhaserDeviceView>);
  Bind(u"TPhaser2Device", &NewEffectView<TPhaser2Device, TPhaser2DeviceView>);
  Bind(u"TStutterDevice", &NewEffectView<TStutterDevice, TStutterDeviceView>);
  Bind(u"TRepeaterDevice", &NewEffectView<TRepeaterDevice, TRepeaterDeviceView>);
  Bind(u"TExciterDevice", &NewEffectView<TExciterDevice, TExciterDeviceView>);
  // The second-generation distortions and the small utility devices.
  Bind(u"TLofi2Device", &NewEffectView<TLofi2Device, TLofi2DeviceView>);
  // The 2 belongs to the class name: this line does nothing for TDistortionDevice, which has its
  // own line further down.
  Bind(u"TDistortion2Device", &NewEffectView<TDistortion2Device, TDistortion2DeviceView>);
  Bind(u"TStereoExpanderDevice", &NewEffectView<TStereoExpanderDevice, TStereoExpanderDeviceView>);
  Bind(u"TDcOffsetDevice", &NewEffectView<TDcOffsetDevice, TDcOffsetDeviceView>);
  Bind(u"TGainerDevice", &NewEffectView<TGainerDevice, TGainerDeviceView>);
  Bind(u"TCabinetSimulatorDevice", &NewEffectView<TCabinetSimulatorDevice, TCabinetSimulatorDeviceView>);
  Bind(u"TNotePadDevice", &NewEffectView<TNotePadDevice, TNotePadDeviceView>);
  Bind(u"TDistortionDevice", &NewEffectView<TDistortionDevice, TDistortionDeviceView>);
  Bind(u"TLofiDevice", &NewEffectView<TLofiDevice, TLofiDeviceView>);
  Bind(u"TDelayDevice", &NewEffectView<TDelayDevice, TDelayDeviceView>);
  Bind(u"TConvolverDevice", &NewEffectView<TConvolverDevice, TConvolverDeviceView>);
  // The two equalizers are bound one by one too, as one creator makes just one view class.
  Bind(u"TEq5Device", &NewEffectView<TEq5Device, TEq5DeviceView>);
  Bind(u"TEq10Device", &NewEffectView<TEq10Device, TEq10DeviceView>);
  // A new effect kind needs a line like these and the headers of its device and its view. The same
  // pairs also stand in kNativeViewCreators in NativeDeviceViewBindings.cpp.
  Bind(u"TMultitapDevice", &NewEffectView<TMultitapDevice, TMultitapDeviceView>);
}
