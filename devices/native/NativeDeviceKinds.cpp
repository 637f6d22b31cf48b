/*
 * Pairs each document class with its audio class and writes the pair's creators into the
 * process-wide bindings. The table row is found by the document's stored class name, so no kind
 * number is written here and the order of the list does not decide which slot is filled. Views are
 * left out on purpose, since this layer does not know the view classes. The device table must
 * therefore already hold a row for a kind before its line here can succeed, and view creators can
 * be added only after this has run.
 */
#include "devices/native/NativeDeviceKinds.h"

#include "devices/delay_reverb/DelayDspDevice.h"
#include "devices/delay_reverb/ReverbDspDevice.h"
#include "devices/dynamics/BusCompressorDspDevice.h"
#include "devices/dynamics/CompressorDspDevice.h"
#include "devices/dynamics/Gate2DspDevice.h"
#include "devices/dynamics/GateDspDevice.h"
#include "devices/dynamics/MaximizerDspDevice.h"
#include "devices/dynamics/ShaperDspDevice.h"
#include "devices/eq/Eq10DspDevice.h"
#include "devices/eq/Eq5DspDevice.h"
#include "devices/eq/MixerEqDspDevice.h"
#include "devices/filters/AnalogFilterDspDevice.h"
#include "devices/filters/DigitalFilterDspDevice.h"
#include "devices/filters/Filter1DspDevice.h"
#include "devices/filters/Filter2DspDevice.h"
#include "devices/filters/Comb2DspDevice.h"
#include "devices/filters/CombDspDevice.h"
#include "devices/filters/Filter3DspDevice.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceCreators.h"
#include "devices/modulation/Chorus2DspDevice.h"
#include "devices/modulation/ChorusDspDevice.h"
#include "devices/modulation/Flanger2DspDevice.h"
#include "devices/modulation/FlangerDspDevice.h"
#include "devices/modulation/Phaser2DspDevice.h"
#include "devices/modulation/PhaserDspDevice.h"
#include "devices/modulation/RingMod2DspDevice.h"
#include "devices/modulation/RingModDspDevice.h"
#include "devices/native/NativeDeviceTable.h"
#include "devices/utility/DcOffsetDspDevice.h"
#include "devices/utility/GainerDspDevice.h"
#include "devices/utility/NotePadDspDevice.h"
#include "devices/utility/PdcTestDelayDspDevice.h"
#include "devices/utility/StereoExpanderDspDevice.h"
#include "devices/meta/InstrumentMacroDspDevice.h"
#include "devices/meta/LfoDspDevice.h"
#include "devices/meta/FormulaMetaDspDevice.h"
#include "devices/utility/ExciterDspDevice.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/LineInDevice.h"
#include "model/devices/RewireInDevice.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SendDevice.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "model/devices/delay_reverb/ReverbDevice.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "model/devices/dynamics/Gate2Device.h"
#include "model/devices/dynamics/GateDevice.h"
#include "model/devices/dynamics/MaximizerDevice.h"
#include "model/devices/dynamics/ShaperDevice.h"
#include "model/devices/eq/Eq10Device.h"
#include "model/devices/modulation/Chorus2Device.h"
#include "model/devices/modulation/ChorusDevice.h"
#include "model/devices/modulation/Flanger2Device.h"
#include "model/devices/modulation/FlangerDevice.h"
#include "model/devices/modulation/Phaser2Device.h"
#include "model/devices/modulation/PhaserDevice.h"
#include "model/devices/modulation/RingMod2Device.h"
#include "model/devices/modulation/RingModDevice.h"
#include "model/devices/eq/Eq5Device.h"
#include "model/devices/eq/MixerEqDevice.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "model/devices/filters/DigitalFilterDevice.h"
#include "model/devices/filters/Filter1Device.h"
#include "model/devices/filters/Filter2Device.h"
#include "model/devices/filters/Comb2Device.h"
#include "model/devices/filters/CombDevice.h"
#include "model/devices/filters/Filter3Device.h"
#include "model/devices/utility/DcOffsetDevice.h"
#include "model/devices/utility/GainerDevice.h"
#include "model/devices/utility/NotePadDevice.h"
#include "model/devices/utility/PdcTestDelayDevice.h"
#include "model/devices/utility/StereoExpanderDevice.h"
#include "model/devices/meta/InstrumentMacroDevice.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "model/devices/utility/ExciterDevice.h"
#include "player/routing/CrossoverDspDevice.h"
#include "player/routing/LineInDspDevice.h"
#include "player/routing/RewireInDspDevice.h"
#include "player/routing/RodudiDspDevice.h"
#include "player/routing/SendDspDevice.h"
#include "player/routing/SideChainDspDevice.h"
#include "player/routing/SplitterDspDevice.h"
#include "devices/delay_reverb/MultitapDspDevice.h"
#include "devices/distortion/Distortion2DspDevice.h"
#include "devices/distortion/DistortionDspDevice.h"
#include "devices/distortion/LofiDspDevice.h"
#include "devices/distortion/Lofi2DspDevice.h"
#include "model/devices/delay_reverb/MultitapDevice.h"
#include "model/devices/distortion/Distortion2Device.h"
#include "model/devices/distortion/DistortionDevice.h"
#include "model/devices/distortion/LofiDevice.h"
#include "model/devices/distortion/Lofi2Device.h"
#include "devices/filters/FilterDistortionDspDevice.h"
#include "model/devices/filters/FilterDistortionDevice.h"
#include "devices/distortion/CabinetSimulatorDspDevice.h"
#include "model/devices/distortion/CabinetSimulatorDevice.h"
#include "devices/delay_reverb/RepeaterDspDevice.h"
#include "model/devices/delay_reverb/RepeaterDevice.h"
#include "devices/delay_reverb/Reverb2DspDevice.h"
#include "model/devices/delay_reverb/Reverb2Device.h"
#include "devices/delay_reverb/StutterDspDevice.h"
#include "model/devices/delay_reverb/StutterDevice.h"
#include "devices/delay_reverb/Reverb3DspDevice.h"
#include "model/devices/delay_reverb/Reverb3Device.h"
#include "devices/delay_reverb/ConvolverDspDevice.h"
#include "model/devices/delay_reverb/ConvolverDevice.h"
#include "devices/meta/KeyTrackingDspDevice.h"
#include "devices/meta/SignalFollowerDspDevice.h"
#include "devices/meta/VelocityDspDevice.h"
#include "model/devices/meta/KeyTrackingDevice.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/devices/meta/VelocityDevice.h"
#include "devices/meta/MetaMixerDspDevice.h"
#include "devices/meta/VivuzDspDevice.h"
#include "devices/meta/XYPadDspDevice.h"
#include "model/devices/meta/MetaMixerDevice.h"
#include "model/devices/meta/VivuzDevice.h"
#include "model/devices/meta/XYPadDevice.h"
#include "devices/meta/MidiCCDspDevice.h"
#include "model/devices/meta/MidiCCDevice.h"
#include "devices/meta/MidiControlDspDevice.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "devices/meta/InstrumentAutomationDspDevice.h"
#include "model/devices/meta/InstrumentAutomationDevice.h"

namespace {

// Binds the row that names the document class. Kinds whose audio device needs more than its
// construction pass their own audio creator.
template <class TDocument, class TDsp>
bool BindNativeKind(TDspDeviceCreator dspCreator = nullptr) {
  // The name ties the pair to its row, so a row that moves in the table is followed without a
  // change here. For TDelayDevice the index is 17, which becomes kind number 18 below and slot 17
  // again inside BindNativeDevice. A class whose name is in no row gives -1.
  const int row = NativeDeviceRowIndexOf(StoredClassNameOf<TDocument>());
  // Only function pointers are collected, so binding builds no document and no audio device. The
  // view type is left at its default of void, which leaves mCreateView null. BindNativeDevice
  // accepts that, but it also means that a second binding of the kind clears a view creator added
  // in between, and the view layer then has to bind its creator again.
  TNativeDeviceCreators creators = NativeDeviceCreatorsOf<TDocument, TDsp>();
  // Null keeps the creator made from the template, which just constructs TDsp on the document. The
  // Rodudi, Splitter, Send, Crossover and Formula kinds replace it with a function of their own.
  // Their audio class is still named in the list because the template creator is instantiated
  // before it is replaced: TDsp must derive from TDspDevice and be constructible from a pointer to
  // TDocument even when that creator is never called.
  if (dspCreator) {
    creators.mCreateDspDevice = dspCreator;
  }
  // The index counts from 0 and the kind number from 1, hence the added one. An unknown class
  // stops at the first test and touches no slot. BindNativeDevice then compares the name from the
  // creators' own getter with the row's name, so the kind is bound only if that name and the
  // stored name used for the lookup agree.
  return row >= 0 && BindNativeDevice(row + 1, creators);
}

}  // namespace

// Binds 63 kinds, one for each table row. The calls run while the array is filled, from top to
// bottom, and none depends on an earlier one, because each writes only the slot of its own row. A
// failed line does not stop those after it, so the other kinds are still bound when the result is
// false. To add a kind, give it a table row, raise kNativeDeviceKindCount and add a line here;
// without the row its line returns false, and without the line its slot stays unbound and the
// registration runs pass it over.
bool BindNativeDeviceKinds() {
  // Table order; each new kind adds its line.
  const bool bound[] = {
      BindNativeKind<TFilter1Device, TFilter1DspDevice>(),
      BindNativeKind<TFilter2Device, TFilter2DspDevice>(),
      BindNativeKind<TFilter3Device, TFilter3DspDevice>(),
      BindNativeKind<TAnalogFilterDevice, TAnalogFilterDspDevice>(),
      BindNativeKind<TDigitalFilterDevice, TDigitalFilterDspDevice>(),
      BindNativeKind<TEq5Device, TEq5DspDevice>(),
      BindNativeKind<TStereoExpanderDevice, TStereoExpanderDspDevice>(),
      BindNativeKind<TDcOffsetDevice, TDcOffsetDspDevice>(),
      BindNativeKind<TEq10Device, TEq10DspDevice>(),
      BindNativeKind<TGainerDevice, TGainerDspDevice>(),
      BindNativeKind<TNotePadDevice, TNotePadDspDevice>(),
      BindNativeKind<TPdcTestDelayDevice, TPdcTestDelayDspDevice>(),
      BindNativeKind<TRodudiDevice, TRodudiDspDevice>(&CreateRodudiDspDevice),
      BindNativeKind<TSplitterDevice, TSplitterDspDevice>(&CreateSplitterDspDevice),
      BindNativeKind<TSendDevice, TSendDspDevice>(&CreateSendDspDevice),
      BindNativeKind<TCrossoverDevice, TCrossoverDspDevice>(&CreateCrossoverDspDevice),
      BindNativeKind<TSideChainDevice, TSideChainDspDevice>(),
      BindNativeKind<TChorusDevice, TChorusDspDevice>(),
      BindNativeKind<TFlangerDevice, TFlangerDspDevice>(),
      BindNativeKind<TPhaserDevice, TPhaserDspDevice>(),
      BindNativeKind<TRingModDevice, TRingModDspDevice>(),
      BindNativeKind<TChorus2Device, TChorus2DspDevice>(),
      BindNativeKind<TFlanger2Device, TFlanger2DspDevice>(),
      BindNativeKind<TPhaser2Device, TPhaser2DspDevice>(),
      BindNativeKind<TRingMod2Device, TRingMod2DspDevice>(),
      BindNativeKind<TMixerEqDevice, TMixerEqDspDevice>(),
      BindNativeKind<TCompressorDevice, TCompressorDspDevice>(),
      BindNativeKind<TGateDevice, TGateDspDevice>(),
      BindNativeKind<TGate2Device, TGate2DspDevice>(),
      BindNativeKind<TMaximizerDevice, TMaximizerDspDevice>(),
      BindNativeKind<TBusCompressorDevice, TBusCompressorDspDevice>(),
      BindNativeKind<TCombDevice, TCombDspDevice>(),
      BindNativeKind<TComb2Device, TComb2DspDevice>(),
      BindNativeKind<TDelayDevice, TDelayDspDevice>(),
      BindNativeKind<TReverbDevice, TReverbDspDevice>(),
      BindNativeKind<TExciterDevice, TExciterDspDevice>(),
      BindNativeKind<TLfoDevice, TLfoDspDevice>(),
      BindNativeKind<TInstrumentMacroDevice, TInstrumentMacroDspDevice>(),
      BindNativeKind<TDistortion2Device, TDistortion2DspDevice>(),
      BindNativeKind<TLofi2Device, TLofi2DspDevice>(),
      BindNativeKind<TMultitapDevice, TMultitapDspDevice>(),
      BindNativeKind<TFilterDistortionDevice, TFilterDistortionDspDevice>(),
      BindNativeKind<TCabinetSimulatorDevice, TCabinetSimulatorDspDevice>(),
      BindNativeKind<TFormulaMetaDevice, TFormulaMetaDspDevice>(&CreateFormulaMetaDspDevice),
      BindNativeKind<TRepeaterDevice, TRepeaterDspDevice>(),
      BindNativeKind<TReverb2Device, TReverb2DspDevice>(),
      BindNativeKind<TStutterDevice, TStutterDspDevice>(),
      BindNativeKind<TReverb3Device, TReverb3DspDevice>(),
      BindNativeKind<TConvolverDevice, TConvolverDspDevice>(),
      BindNativeKind<TSignalFollowerDevice, TSignalFollowerDspDevice>(),
      BindNativeKind<TKeyTrackingDevice, TKeyTrackingDspDevice>(),
      BindNativeKind<TVelocityDevice, TVelocityDspDevice>(),
      BindNativeKind<TVivuzDevice, TVivuzDspDevice>(),
      BindNativeKind<TXYPadDevice, TXYPadDspDevice>(),
      BindNativeKind<TMetaMixerDevice, TMetaMixerDspDevice>(),
      BindNativeKind<TMidiCCDevice, TMidiCCDspDevice>(),
      BindNativeKind<TMidiControlDevice, TMidiControlDspDevice>(),
      BindNativeKind<TInstrumentAutomationDevice, TInstrumentAutomationDspDevice>(),
      BindNativeKind<TShaperDevice, TShaperDspDevice>(),
      BindNativeKind<TDistortionDevice, TDistortionDspDevice>(),
      BindNativeKind<TLofiDevice, TLofiDspDevice>(),
      BindNativeKind<TRewireInDevice, TRewireInDspDevice>(),
      BindNativeKind<TLineInDevice, TLineInDspDevice>(),
  };
  // The results are looked at only after every kind has been tried. Joining the calls with &&
  // instead would skip all kinds after the first failure. Nothing is unbound on failure, and the
  // result does not tell which kind failed; for that, the position in the array has to be
  // inspected.
  for (const bool kind : bound) {
    if (!kind) {
      return false;
    }
  }
  return true;
}
