#include "devices/native/NativeDeviceKinds.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceCreators.h"
#include "devices/modulation/Chorus2DspDevice.h"
#include "devices/modulation/ChorusDspDevice.h"
#include "devices/modulation/Flanger2DspDevice.h"
#include "devices/modulation/Phaser2DspDevice.h"
#include "devices/native/NativeDeviceTable.h"
#include "devices/utility/GainerDspDevice.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SendDevice.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/modulation/Chorus2Device.h"
#include "model/devices/modulation/ChorusDevice.h"
#include "model/devices/modulation/Flanger2Device.h"
#include "model/devices/modulation/Phaser2Device.h"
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
      BindNativeKind<TGainerDevice, TGainerDspDevice>(),
      BindNativeKind<TRodudiDevice, TRodudiDspDevice>(&CreateRodudiDspDevice),
      BindNativeKind<TSplitterDevice, TSplitterDspDevice>(&CreateSplitterDspDevice),
      BindNativeKind<TSendDevice, TSendDspDevice>(&CreateSendDspDevice),
      BindNativeKind<TCrossoverDevice, TCrossoverDspDevice>(&CreateCrossoverDspDevice),
      BindNativeKind<TSideChainDevice, TSideChainDspDevice>(),
      BindNativeKind<TChorusDevice, TChorusDspDevice>(),
      BindNativeKind<TChorus2Device, TChorus2DspDevice>(),
      BindNativeKind<TFlanger2Device, TFlanger2DspDevice>(),
      BindNativeKind<TPhaser2Device, TPhaser2DspDevice>(),
  };
  for (const bool kind : bound) {
    if (!kind) {
      return false;
    }
  }
  return true;
}
