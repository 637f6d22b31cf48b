#pragma once

// TAudioIO: the audio device manager of one plug-in instance, a per-instance singleton and a
// document node. It knows the current driver (TAudioIOArchitecture), which everything else
// asks about the audio device, and the player that the current driver feeds, and it carries the
// three bangs through which drivers tell observers about changes (2 before, 3 after):
//
//   DeviceStateNotifier   opening, closing, rescanning, every host-driver setting
//   BufferLengthNotifier  a buffer-length change
//   DeviceListNotifier    a device enumeration
//
// The API start-up creates it once with TSingleton<TAudioIO>::CreateInstance()->OnCreated(),
// which registers its making for every instance made later. Created, configured and called on the thread that creates instances and on the GUI role; the
// player runs on the Audio role.

#include "base/core/GlobalStorageSlots.h"
#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"

class TAudioIOArchitecture;
class TAudioPlayer;

class TAudioIO : public TSingleton<TAudioIO>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotAudioIO;

  TAudioIO();
  ~TAudioIO() override;

  // The driver in use; null before one was chosen.
  TAudioIOArchitecture* CurrentArchitecture() const;
  void SetCurrentArchitecture(TAudioIOArchitecture* architecture);

  // The player that receives the blocks; on the Audio role while the current driver runs.
  TAudioPlayer* Player() const { return mpPlayer.Get(); }
  // Deactivates the current player, makes the new one current, tells it the settings of a
  // running driver and activates it. On the Audio role while the current driver runs.
  void InstallPlayer(TAudioPlayer* player);

  TObservableBang& DeviceStateNotifier() { return mDeviceStateNotifier; }
  TObservableBang& BufferLengthNotifier() { return mBufferLengthNotifier; }
  TObservableBang& DeviceListNotifier() { return mDeviceListNotifier; }

private:
  // Declared first, so that they outlive the drivers, which notify them while closing.
  TObservableBang mDeviceStateNotifier;
  TObservableBang mBufferLengthNotifier;
  TObservableBang mDeviceListNotifier;

  TPtr<TAudioIOArchitecture> mpCurrentArchitecture;
  TPtr<TAudioPlayer> mpPlayer;
};
