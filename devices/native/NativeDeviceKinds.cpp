#include "devices/native/NativeDeviceKinds.h"

#include "devices/dynamics/BusCompressorDspDevice.h"
#include "devices/dynamics/CompressorDspDevice.h"
#include "devices/dynamics/Gate2DspDevice.h"
#include "devices/dynamics/GateDspDevice.h"
#include "devices/dynamics/MaximizerDspDevice.h"
#include "devices/eq/Eq10DspDevice.h"
#include "devices/eq/Eq5DspDevice.h"
#include "devices/eq/MixerEqDspDevice.h"
#include "devices/filters/AnalogFilterDspDevice.h"
#include "devices/filters/DigitalFilterDspDevice.h"
#include "devices/filters/Filter1DspDevice.h"
#include "devices/filters/Filter2DspDevice.h"
#include "devices/filters/Filter3DspDevice.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceCreators.h"
#include "devices/native/NativeDeviceTable.h"
#include "devices/utility/GainerDspDevice.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SendDevice.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "model/devices/dynamics/Gate2Device.h"
#include "model/devices/dynamics/GateDevice.h"
#include "model/devices/dynamics/MaximizerDevice.h"
#include "model/devices/eq/Eq10Device.h"
#include "model/devices/eq/Eq5Device.h"
#include "model/devices/eq/MixerEqDevice.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "model/devices/filters/DigitalFilterDevice.h"
#include "model/devices/filters/Filter1Device.h"
#include "model/devices/filters/Filter2Device.h"
#include "model/devices/filters/Filter3Device.h"
#include "model/devices/utility/GainerDevice.h"
#include "player/routing/CrossoverDspDevice.h"
#include "player/routing/RodudiDspDevice.h"
#include "player/routing/SendDspDevice.h"
#include "player/routing/SideChainDspDevice.h"
#include "player/routing/SplitterDspDevice.h"

namespace {

// Binds the row that names the document class. Kinds whose audio device needs more than its
// construction pass their own audio creator.
template <class TDocument, class TDsp>
bool BindNativeKind(TDspDeviceCreator dspCreator = nullptr) {
  const int row = NativeDeviceRowIndexOf(StoredClassNameOf<TDocument>());
  TNativeDeviceCreators creators = NativeDeviceCreatorsOf<TDocument, TDsp>();
  if (dspCreator) {
    creators.mCreateDspDevice = dspCreator;
  }
  return row >= 0 && BindNativeDevice(row + 1, creators);
}

}  // namespace

bool BindNativeDeviceKinds() {
  // Table order; each new kind adds its line.
  const bool bound[] = {
      BindNativeKind<TFilter1Device, TFilter1DspDevice>(),
      BindNativeKind<TFilter2Device, TFilter2DspDevice>(),
      BindNativeKind<TFilter3Device, TFilter3DspDevice>(),
      BindNativeKind<TAnalogFilterDevice, TAnalogFilterDspDevice>(),
      BindNativeKind<TDigitalFilterDevice, TDigitalFilterDspDevice>(),
      BindNativeKind<TEq5Device, TEq5DspDevice>(),
      BindNativeKind<TEq10Device, TEq10DspDevice>(),
      BindNativeKind<TGainerDevice, TGainerDspDevice>(),
      BindNativeKind<TRodudiDevice, TRodudiDspDevice>(&CreateRodudiDspDevice),
      BindNativeKind<TSplitterDevice, TSplitterDspDevice>(&CreateSplitterDspDevice),
      BindNativeKind<TSendDevice, TSendDspDevice>(&CreateSendDspDevice),
      BindNativeKind<TCrossoverDevice, TCrossoverDspDevice>(&CreateCrossoverDspDevice),
      BindNativeKind<TSideChainDevice, TSideChainDspDevice>(),
      BindNativeKind<TMixerEqDevice, TMixerEqDspDevice>(),
      BindNativeKind<TCompressorDevice, TCompressorDspDevice>(),
      BindNativeKind<TGateDevice, TGateDspDevice>(),
      BindNativeKind<TGate2Device, TGate2DspDevice>(),
      BindNativeKind<TMaximizerDevice, TMaximizerDspDevice>(),
      BindNativeKind<TBusCompressorDevice, TBusCompressorDspDevice>(),
  };
  for (const bool kind : bound) {
    if (!kind) {
      return false;
    }
  }
  return true;
}
