/*
 * Keeps the audio devices of one chain in document order and ties those of track chains to the
 * playing song's notifiers. The constructor only fills the list and attaches no notifiers; later
 * edits through InsertDevice and RemoveDevice attach and detach them.
 */
#include "player/devices/PlayerDspDeviceChain.h"

#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "player/devices/DspDevice.h"
#include "player/song/PlayerSong.h"

#include <algorithm>

TPlayerDspDeviceChain::TPlayerDspDeviceChain(TPlayerSong* song, TPlayerTrack* track, TPlayerInstrument* instrument,
                                             TFilterDeviceContainer* devices)
    : mpSong(song), mpTrack(track), mpInstrument(instrument) {
  const int count = devices ? devices->DeviceCount() : 0;
  // Twice the initial count but at least 64: 10 devices reserve 64 places, 40 reserve 80.
  mDevices.reserve(static_cast<std::size_t>(std::max(count * 2, kReservedDevices)));
  for (int index = 0; index < count; ++index) {
    mDevices.emplace_back(new TDspDevice(devices->GetDevice(index)));
  }
}

TPlayerDspDeviceChain::~TPlayerDspDeviceChain() = default;

void TPlayerDspDeviceChain::InsertDevice(TDspDevice* device, int index) {
  // An index equal to the count appends; -1 becomes 0.
  const int at = std::clamp(index, 0, DeviceCount());
  mDevices.insert(mDevices.begin() + at, TPtr<TDspDevice>(device));
  // A sample effect chain has no track, so its devices get no notifiers here or in RemoveDevice.
  if (mpTrack) {
    mpSong->AttachDeviceNotifiers(device);
  }
}

void TPlayerDspDeviceChain::RemoveDevice(int index) {
  if (index < 0 || index >= DeviceCount()) {
    return;
  }
  // Must come before the erase, which drops the chain's reference and may end the device.
  if (mpTrack) {
    mpSong->DetachDeviceNotifiers(Device(index));
  }
  mDevices.erase(mDevices.begin() + index);
}
