#include "views/devices/registry/NativeDeviceViewBindings.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceTable.h"
#include "views/devices/DefaultFilterDeviceView.h"
#include "views/devices/registry/EffectDeviceViewCreators.h"
#include "views/devices/registry/MetaDeviceViewCreators.h"
#include "views/devices/registry/RoutingDeviceViewCreators.h"
#include "views/devices/routing/SideChainDeviceView.h"

void BindGenericNativeDeviceViews() {
  const int row = ShaperNativeDeviceRowIndex();
  if (row >= 0) {
    BindNativeDeviceView(row + 1, [](TFilterDevice* device) -> TReferenceCountable* {
      return new TDefaultFilterDeviceView(device);
    });
  }
  BindEffectDeviceViews();
  BindMetaDeviceViews();
  BindRoutingDeviceViews();
  BindSideChainDeviceView();
}
