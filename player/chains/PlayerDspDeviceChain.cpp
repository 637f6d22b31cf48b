#include "player/chains/PlayerDspDeviceChain.h"

#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "player/chains/DspDevice.h"
#include "player/song/PlayerSong.h"

#include <algorithm>

TPlayerDspDeviceChain::TPlayerDspDeviceChain(TPlayerSong* song, TPlayerTrack* track, TPlayerInstrument* instrument,
                                             TFilterDeviceContainer* devices)
    : mpSong(song), mpTrack(track), mpInstrument(instrument) {
  const int count = devices ? devices->DeviceCount() : 0;
  mDevices.reserve(static_cast<std::size_t>(std::max(count * 2, kReservedDevices)));
  for (int index = 0; index < count; ++index) {
    TDspDevice* device = new TDspDevice(devices->GetDevice(index), TDspDevice::kSleepAtOnce);
    mDevices.emplace_back(device);
    device->SetParentChain(this);
  }
}

TPlayerDspDeviceChain::~TPlayerDspDeviceChain() {
  for (const TPtr<TDspDevice>& device : mDevices) {
    device->SetParentChain(nullptr);
  }
}

void TPlayerDspDeviceChain::InsertDevice(TDspDevice* device, int index) {
  const int at = std::clamp(index, 0, DeviceCount());
  mDevices.insert(mDevices.begin() + at, TPtr<TDspDevice>(device));
  device->SetParentChain(this);
  if (mpTrack) {
    mpSong->AttachDeviceNotifiers(device);
  }
}

void TPlayerDspDeviceChain::RemoveDevice(int index) {
  if (index < 0 || index >= DeviceCount()) {
    return;
  }
  TDspDevice* device = Device(index);
  if (mpTrack) {
    mpSong->DetachDeviceNotifiers(device);
  }
  device->SetParentChain(nullptr);
  mDevices.erase(mDevices.begin() + index);
}
