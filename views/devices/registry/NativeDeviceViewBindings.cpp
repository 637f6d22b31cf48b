/*
 * Binds view creators to rows of the native device table in three steps. First the row given by
 * ShaperNativeDeviceRowIndex() gets the default view, then a constant list of class names and
 * creators is worked through, and last the side chain view is bound by its own function. The list
 * holds 38 effects, 12 meta devices and 6 routing devices. Binding only stores the creators; a
 * view comes into being when a creator is called with a device. The table must know a kind before
 * this runs, or the kind is skipped.
 */
#include "views/devices/registry/NativeDeviceViewBindings.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceTable.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/LineInDevice.h"
#include "model/devices/RewireInDevice.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SendDevice.h"
#include "model/devices/SplitterDevice.h"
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
#include "views/devices/DefaultFilterDeviceView.h"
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
#include "views/devices/modulation/Chorus2DeviceView.h"
#include "views/devices/modulation/ModulationDeviceViews.h"
#include "views/devices/modulation/Phaser2DeviceView.h"
#include "views/devices/modulation/RingMod2DeviceView.h"
#include "views/devices/modulation/RingModDeviceView.h"
#include "views/devices/routing/CrossoverDeviceView.h"
#include "views/devices/routing/LineInDeviceViews.h"
#include "views/devices/routing/RodudiDeviceView.h"
#include "views/devices/routing/SendDeviceView.h"
#include "views/devices/routing/SideChainDeviceView.h"
#include "views/devices/routing/SplitterDeviceView.h"
#include "views/devices/utility/DcOffsetDeviceView.h"
#include "views/devices/utility/ExciterDeviceView.h"
#include "views/devices/utility/GainerDeviceView.h"
#include "views/devices/utility/NotePadDeviceView.h"
#include "views/devices/utility/StereoExpanderDeviceView.h"

namespace {

// The registry hands the first reference to the factory's caller; a device of another class
// (which the registry never passes) gets no view.
template <class TDevice, class TDeviceView>
TReferenceCountable* NewNativeView(TFilterDevice* device) {
  // The registry's creator type knows only TFilterDevice, so the concrete class is recovered at
  // run time. A null pointer or an unrelated class gives null; a class derived from TDevice is
  // accepted. Each pair of template arguments yields a function of its own, so the device and view
  // classes are fixed when the list below is compiled, and a view whose constructor can't take the
  // device class is a compile error.
  auto* own = dynamic_cast<TDevice*>(device);
  // The view is returned as its TReferenceCountable base, which gives all instantiations the same
  // signature. That conversion and the constructor call need the full view class, so each view
  // header has to be included and a forward declaration would not do.
  return own ? new TDeviceView(own) : nullptr;
}

// One entry of the list: the text that finds the table row, and the function that makes the view
// for devices of that row. Nothing checks that the two belong together. With the name of one
// device and the creator of an unrelated one, the row would be bound, but the cast in the creator
// would fail and the device would show no view.
struct TNativeViewCreator {
  // The document class name, matched as text. It points to a string literal, which lives as long
  // as the program, so the entry owns nothing and needs no clean-up.
  const char16_t* mClassName;
  // An instantiation of NewNativeView whose first template argument is the class named in
  // mClassName.
  TNativeDeviceViewCreator mCreator;
};

// Every native kind with a view of its own, under its document class name: the effects, the
// meta devices, then the routing devices.
const TNativeViewCreator kNativeViewCreators[] = {
    {u"TReverb2Device", &NewNativeView<TReverb2Device, TReverb2DeviceView>},
    {u"TReverbDevice", &NewNativeView<TReverbDevice, TReverbDeviceView>},
    {u"TFilter1Device", &NewNativeView<TFilter1Device, TFilter1DeviceView>},
    {u"TFilter2Device", &NewNativeView<TFilter2Device, TFilter2DeviceView>},
    {u"TFilter3Device", &NewNativeView<TFilter3Device, TFilter3DeviceView>},
    {u"TAnalogFilterDevice", &NewNativeView<TAnalogFilterDevice, TAnalogFilterDeviceView>},
    {u"TDigitalFilterDevice", &NewNativeView<TDigitalFilterDevice, TDigitalFilterDeviceView>},
    {u"TMixerEqDevice", &NewNativeView<TMixerEqDevice, TMixerEqDeviceView>},
    {u"TBusCompressorDevice", &NewNativeView<TBusCompressorDevice, TBusCompressorDeviceView>},
    {u"TCompressorDevice", &NewNativeView<TCompressorDevice, TCompressorDeviceView>},
    {u"TMaximizerDevice", &NewNativeView<TMaximizerDevice, TMaximizerDeviceView>},
    {u"TGate2Device", &NewNativeView<TGate2Device, TGate2DeviceView>},
    {u"TFilterDistortionDevice", &NewNativeView<TFilterDistortionDevice, TFilterDistortionDeviceView>},
    {u"TRingModDevice", &NewNativeView<TRingModDevice, TRingModDeviceView>},
    {u"TRingMod2Device", &NewNativeView<TRingMod2Device, TRingMod2DeviceView>},
    {u"TChorusDevice", &NewNativeView<TChorusDevice, TChorusDeviceView>},
    {u"TFlangerDevice", &NewNativeView<TFlangerDevice, TFlangerDeviceView>},
    {u"TChorus2Device", &NewNativeView<TChorus2Device, TChorus2DeviceView>},
    {u"TFlanger2Device", &NewNativeView<TFlanger2Device, TFlanger2DeviceView>},
    {u"TPhaserDevice", &NewNativeView<TPhaserDevice, TPhaserDeviceView>},
    {u"TPhaser2Device", &NewNativeView<TPhaser2Device, TPhaser2DeviceView>},
    {u"TStutterDevice", &NewNativeView<TStutterDevice, TStutterDeviceView>},
    {u"TRepeaterDevice", &NewNativeView<TRepeaterDevice, TRepeaterDeviceView>},
    {u"TExciterDevice", &NewNativeView<TExciterDevice, TExciterDeviceView>},
    // The second-generation distortions and the small utility devices.
    {u"TLofi2Device", &NewNativeView<TLofi2Device, TLofi2DeviceView>},
    {u"TDistortion2Device", &NewNativeView<TDistortion2Device, TDistortion2DeviceView>},
    {u"TStereoExpanderDevice", &NewNativeView<TStereoExpanderDevice, TStereoExpanderDeviceView>},
    {u"TDcOffsetDevice", &NewNativeView<TDcOffsetDevice, TDcOffsetDeviceView>},
    {u"TGainerDevice", &NewNativeView<TGainerDevice, TGainerDeviceView>},
    {u"TCabinetSimulatorDevice", &NewNativeView<TCabinetSimulatorDevice, TCabinetSimulatorDeviceView>},
    {u"TNotePadDevice", &NewNativeView<TNotePadDevice, TNotePadDeviceView>},
    {u"TDistortionDevice", &NewNativeView<TDistortionDevice, TDistortionDeviceView>},
    {u"TLofiDevice", &NewNativeView<TLofiDevice, TLofiDeviceView>},
    {u"TDelayDevice", &NewNativeView<TDelayDevice, TDelayDeviceView>},
    {u"TConvolverDevice", &NewNativeView<TConvolverDevice, TConvolverDeviceView>},
    {u"TEq5Device", &NewNativeView<TEq5Device, TEq5DeviceView>},
    {u"TEq10Device", &NewNativeView<TEq10Device, TEq10DeviceView>},
    {u"TMultitapDevice", &NewNativeView<TMultitapDevice, TMultitapDeviceView>},
    {u"TLfoDevice", &NewNativeView<TLfoDevice, TLfoDeviceView>},
    {u"TKeyTrackingDevice", &NewNativeView<TKeyTrackingDevice, TKeyTrackingDeviceView>},
    {u"TVelocityDevice", &NewNativeView<TVelocityDevice, TVelocityDeviceView>},
    {u"TFormulaMetaDevice", &NewNativeView<TFormulaMetaDevice, TFormulaMetaDeviceView>},
    {u"TMetaMixerDevice", &NewNativeView<TMetaMixerDevice, TMetaMixerDeviceView>},
    {u"TSignalFollowerDevice", &NewNativeView<TSignalFollowerDevice, TSignalFollowerDeviceView>},
    {u"TInstrumentMacroDevice", &NewNativeView<TInstrumentMacroDevice, TInstrumentMacroDeviceView>},
    {u"TInstrumentAutomationDevice", &NewNativeView<TInstrumentAutomationDevice, TInstrumentAutomationDeviceView>},
    {u"TMidiControlDevice", &NewNativeView<TMidiControlDevice, TMidiControlDeviceView>},
    {u"TMidiCCDevice", &NewNativeView<TMidiCCDevice, TMidiCCDeviceView>},
    {u"TVivuzDevice", &NewNativeView<TVivuzDevice, TVivuzDeviceView>},
    {u"TXYPadDevice", &NewNativeView<TXYPadDevice, TXYPadDeviceView>},
    {u"TRodudiDevice", &NewNativeView<TRodudiDevice, TRodudiDeviceView>},
    {u"TSplitterDevice", &NewNativeView<TSplitterDevice, TSplitterDeviceView>},
    {u"TSendDevice", &NewNativeView<TSendDevice, TSendDeviceView>},
    {u"TCrossoverDevice", &NewNativeView<TCrossoverDevice, TCrossoverDeviceView>},
    {u"TLineInDevice", &NewNativeView<TLineInDevice, TLineInDeviceView>},
    {u"TRewireInDevice", &NewNativeView<TRewireInDevice, TRewireInDeviceView>},
};

}  // namespace

// Handles the shaper row apart from the list, because it is found by a function of its own and not
// by a class name. The effect and meta entries of the list repeat the pairs in
// BindEffectDeviceViews() and BindMetaDeviceViews(), so a view class exchanged in one place has to
// be exchanged in the other for both to bind the same view.
void BindGenericNativeDeviceViews() {
  // Negative when there is no such row; 0 is a valid row, hence the test for >= 0.
  const int row = ShaperNativeDeviceRowIndex();
  if (row >= 0) {
    // Row numbers start at 0 but the binding call takes them from 1, so row 11 is bound as 12. The
    // return type is spelled out because the lambda would otherwise return a
    // TDefaultFilterDeviceView pointer, and its signature would differ from that of the other
    // creators.
    BindNativeDeviceView(row + 1, [](TFilterDevice* device) -> TReferenceCountable* {
      // The default view takes any TFilterDevice, so unlike NewNativeView this creator needs no
      // cast to a concrete class and never returns null.
      return new TDefaultFilterDeviceView(device);
    });
  }
  // A kind that is not bound is skipped.
  for (const TNativeViewCreator& entry : kNativeViewCreators) {
    // A fresh lookup for each entry, so the list needn't follow the order of the table's rows. A
    // name that isn't found, through a typing error for instance, comes back negative and leaves
    // no trace, so a new entry is best checked by opening its view.
    const int kindRow = NativeDeviceRowIndexOf(TString(entry.mClassName));
    if (kindRow >= 0) {
      // The same shift as for the shaper row: an entry found in row 0 is bound as 1. Without it
      // the creator would land on a neighbouring kind, whose devices it would then turn down in
      // its cast.
      BindNativeDeviceView(kindRow + 1, entry.mCreator);
    }
  }
  // Not part of the list: the side chain view brings its own binding function, and it runs even if
  // no entry above found a row.
  BindSideChainDeviceView();
}
