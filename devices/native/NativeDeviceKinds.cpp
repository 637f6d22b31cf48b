#include "devices/native/NativeDeviceKinds.h"

#include "devices/eq/Eq5DspDevice.h"
#include "devices/filters/Filter1DspDevice.h"
#include "devices/filters/Filter2DspDevice.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceCreators.h"
#include "devices/native/NativeDeviceTable.h"
#include "devices/utility/DcOffsetDspDevice.h"
#include "devices/utility/GainerDspDevice.h"
#include "devices/utility/NotePadDspDevice.h"
#include "devices/utility/PdcTestDelayDspDevice.h"
#include "devices/utility/StereoExpanderDspDevice.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SendDevice.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/eq/Eq5Device.h"
#include "model/devices/filters/Filter1Device.h"
#include "model/devices/filters/Filter2Device.h"
#include "model/devices/utility/DcOffsetDevice.h"
#include "model/devices/utility/GainerDevice.h"
#include "model/devices/utility/NotePadDevice.h"
#include "model/devices/utility/PdcTestDelayDevice.h"
#include "model/devices/utility/StereoExpanderDevice.h"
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
      BindNativeKind<TEq5Device, TEq5DspDevice>(),
      BindNativeKind<TStereoExpanderDevice, TStereoExpanderDspDevice>(),
      BindNativeKind<TDcOffsetDevice, TDcOffsetDspDevice>(),
      BindNativeKind<TGainerDevice, TGainerDspDevice>(),
      BindNativeKind<TNotePadDevice, TNotePadDspDevice>(),
      BindNativeKind<TPdcTestDelayDevice, TPdcTestDelayDspDevice>(),
      BindNativeKind<TRodudiDevice, TRodudiDspDevice>(&CreateRodudiDspDevice),
      BindNativeKind<TSplitterDevice, TSplitterDspDevice>(&CreateSplitterDspDevice),
      BindNativeKind<TSendDevice, TSendDspDevice>(&CreateSendDspDevice),
      BindNativeKind<TCrossoverDevice, TCrossoverDspDevice>(&CreateCrossoverDspDevice),
      BindNativeKind<TSideChainDevice, TSideChainDspDevice>(),
  };
  for (const bool kind : bound) {
    if (!kind) {
      return false;
    }
  }
  return true;
}
