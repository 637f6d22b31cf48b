#include "model/devices/EffectDeviceChain.h"

#include "base/threads/ThreadCommunicator.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/FileHandlerHook.h"

namespace {

TString EffectChainsFolderName() { return TString(u"Effect Chains"); }

}  // namespace

TString TEffectDeviceChain::PresetTypeName() const { return TString(u"Effect Chain"); }

std::vector<TPresetFolder> TEffectDeviceChain::PresetFolderNames() const {
  return GetLibraryPresetFolders(EffectChainsFolderName());
}

TDirectory TEffectDeviceChain::PresetFolderName() const {
  return GetUserLibraryFolder(EffectChainsFolderName());
}

TString TEffectDeviceChain::PresetFileFilter() const { return TString(u"*.xkvt"); }

TStringDeque TEffectDeviceChain::PresetFileExtensions() const {
  return FileHandlerExtensions(TFileHandlerHook::kFileKindEffectChain);
}

void TEffectDeviceChain::AppendDevicesFrom(TFilterDeviceContainer* source) {
  const TQueueFlushHold hold(kThreadRoleGui);
  // How far the copies' links to each other move: the devices this chain holds after its
  // mixer, less the copies it refuses.
  int shift = DeviceCount() - 1;
  for (int i = 0; i < source->DeviceCount(); ++i) {
    TFilterDevice* device = source->GetDevice(i);
    if (source->IsMixerDevice(device)) {
      continue;
    }
    const TPtr<TFilterDevice> copy = CloneDevice(device, kCloneOrdinary);
    if (!copy) {
      return;
    }
    if (!AcceptsDevice(copy.Get())) {
      --shift;
      continue;
    }
    copy->OnMovedToOtherChain();
    copy->OnMovedToOtherInstrument();
    if (shift != 0) {
      copy->OnDevicesShifted(TRange<int>(0, source->DeviceCount()), shift);
    }
    PrepareMovedCopy(*copy);
    InsertDevice(copy.Get(), DeviceCount(), true);
  }
}
