#pragma once

// TAudioIO: the audio device manager of one plug-in instance, a per-instance singleton and a
// document node whose members are the audio "Devices" preferences (the product's preference
// document holds it as "mpAudioIO", element "AudioIO"). It owns the drivers, knows the current
// one, which everything else asks about the audio device, owns the player that the current
// driver feeds (the instance's engine, else a TVoidAudioPlayer; never null), opens and closes
// devices at start, stop, suspend and wake, and carries three bangs that the drivers notify
// (2 before, 3 after):
//
//   DeviceStateNotifier   opening, closing, rescanning, every host-driver setting
//   BufferLengthNotifier  a buffer-length change
//   DeviceListNotifier    a device enumeration
//
// The editors see only the current driver and the first two bangs (TCurrentAudioDevice,
// audio/CurrentAudioDevice.h), through a door the shell opens to the instance's manager.
//
// Drivers: inside a host only the host-driven driver (TPluginHostSlaveDriver), which is never
// in the driver list, is used; the list holds one dummy driver. With the hardware bit of the
// audio run mode the list holds the system's hardware drivers (TDirectSound, TWasapi, TAsio), or the
// ones registered in their place (tests), then a dummy in a development checkout, and a dummy
// when no registered maker made one. Entry i of every per-driver preference list belongs to
// driver i.
//
// The API start-up creates it with CreateAudioDeviceManager()->OnCreated()
// (audio_io/AudioAndMidiDevices.h), which registers its making for every instance made later;
// each manager is made with the device layer that fills the song model's device hook of its
// instance (TAudioAndMidiDevices, kept as a TAudioIODeviceLayer). The API shut-down runs
// OnDestroying before the last reference goes.
//
// Threads: made, configured and called on the thread that makes instances and on the GUI
// role; the player runs on the Audio role. While the current driver runs, the player is
// swapped on the Audio role only (SetPlayer), so no block ever sees it change.

#include "audio_io/audio/AudioDriverHost.h"
#include "audio_io/audio/AudioIODeviceLayer.h"
#include "audio_io/audio/CurrentAudioDevice.h"
#include "audio_io/common/AudioIoGlobalStorageSlots.h"
#include "base/core/Ptr.h"
#include "base/core/RelaxedAccess.h"
#include "base/files/File.h"
#include "base/globals/GlobalStorageSlots.h"
#include "base/globals/Singleton.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"

#include <atomic>
#include <vector>

class TAudioIOArchitecture;
class TAudioPlayer;
class TPluginHostSlaveDriver;

class TAudioIO : public TSingleton<TAudioIO>,
                 public TDocumentNode,
                 public TAudioDriverHost,
                 public TCurrentAudioDevice {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotAudioIO;
  // Entries of every per-driver list of a new manager.
  static constexpr int kDefaultNumberOfEntries = 4;

  using TIntList = TObservableList<TObservableBaseType<int>>;
  using TFloatList = TObservableList<TObservableBaseType<float>>;
  using TStringList = TObservableList<TObservableBaseType<TString>>;

  // The hardware drivers of the hardware run mode, in driver-type order: process-wide makers
  // registered in place of the system's drivers (tests register their own).
  using THardwareArchitectureCreator = TAudioIOArchitecture* (*)();
  static void AddHardwareArchitectureCreator(THardwareArchitectureCreator creator);
  static void RemoveHardwareArchitectureCreators();

  TAudioIO();
  ~TAudioIO() override;

  // The API shut-down: a running driver is closed and the Audio role's commands are flushed.
  void OnDestroying() override;
  // Hardware run mode only: fits the per-driver lists to the drivers, checks the loaded values
  // and hands them to the drivers, then selects the active one (reopening a driver that ran).
  void OnAfterLoading(bool succeeded) override;
  // Stores every driver's settings and device names into its entries.
  void OnBeforeSaving() override;

  // The driver in use; any thread may ask (the drivers live as long as the manager).
  // SetCurrentArchitecture changes only the pointer (the manager's own selection, and tests).
  TAudioIOArchitecture* CurrentArchitecture() const override;
  void SetCurrentArchitecture(TAudioIOArchitecture* architecture);
  TPluginHostSlaveDriver* HostDriver() const;
  int NumArchitectures() const { return static_cast<int>(mArchitectures.size()); }
  TAudioIOArchitecture* Architecture(int index) const;

  TAudioPlayer* Player() const override { return mpPlayer.Get(); }
  // Installs a player (null: a new void player): at once while the current driver is not
  // running, else on the Audio role between two blocks; the swap has happened on return.
  void SetPlayer(TAudioPlayer* player);
  // Deactivates the current player, makes the new one current, tells it the settings of a
  // running driver and activates it. On the Audio role while the current driver runs.
  void InstallPlayer(TAudioPlayer* player) override;

  // Closes a running current driver, selects the driver of the type and opens it; true when
  // it opened.
  bool SwitchDeviceType(int driverType) override;
  // The first driver of type "mActiveDeviceType" becomes current, else the first driver; the
  // member then holds the current driver's type.
  void SelectActiveArchitecture();
  // Called once by the plug-in engine after it configured the host driver, and once while it
  // is destroyed.
  void StartDevices();
  void StopDevices();
  // Makes the host driver current and opens it; false only when the crash guard found that
  // the last start crashed.
  bool OpenHostDriver();
  // Opens the current driver at its rate; a failure falls back to DirectSound, and a failing
  // DirectSound to its default device, each with a status message.
  void OpenCurrentDriverWithFallBack();
  // The guard against a driver that crashed the last start (hardware mode, when the host
  // driver failed to open): with "LastUsedAudioDevice.txt" in the settings folder, shows
  // which device crashed, deletes the file and answers false; without it, writes the current
  // driver's description there and keeps the file open until StartDevices ends; true.
  bool RunCrashGuard();
  static TString CrashGuardFilePath();
  // The current driver's name, with the stored device names of its entry.
  TString CurrentDriverDescription() const;

  // The device layer behind the song model's hook of this instance: attached once, right
  // after the manager was made (CreateAudioDeviceManager); null for a manager made without it.
  void AttachDeviceLayer(const TPtr<TAudioIODeviceLayer>& layer);
  TAudioIODeviceLayer* DeviceLayer() const { return mpDeviceLayer.Get(); }

  TObservableBang& DeviceStateNotifier() override { return mDeviceStateNotifier; }
  TObservableBang& BufferLengthNotifier() override { return mBufferLengthNotifier; }
  TObservableBang& DeviceListNotifier() override { return mDeviceListNotifier; }

  // The preferences as the drivers read them (AudioDriverHost.h).
  bool UsesHardwareBuffers() const override { return mUseHardwareBuffers.Value(); }
  bool OpensInExclusiveMode() const override { return mOpenInExclusiveMode.Value(); }
  bool RescansHotPluggedDevices() const override { return mAutoRescanHotPluggedDevices.Value(); }
  bool DithersMasterSignal() const override { return LoadRelaxed(mMasterSignalDithering.Value()); }

private:
  // Declared first, so that they outlive the drivers, which notify them while closing.
  TObservableBang mDeviceStateNotifier;
  TObservableBang mBufferLengthNotifier;
  TObservableBang mDeviceListNotifier;

public:
  // Devices
  TObservableBaseType<int> mActiveDeviceType{0};
  TIntList mActiveInputDriverIndices;
  TStringList mActiveInputDriverNames;
  TIntList mActiveOutputDriverIndices;
  TStringList mActiveOutputDriverNames;
  TFloatList mBufferLengths;
  TIntList mNumberOfBuffers;
  TIntList mSampleRates;
  TFloatList mSyncOffsets;
  TObservableBaseType<bool> mAutoRescanHotPluggedDevices{true};
  TObservableBaseType<bool> mOpenFirstStereoPairOnly{false};
  TObservableBaseType<bool> mIgnoreResetRequests{false};
  TObservableBaseType<bool> mUseHardwareBuffers{false};
  TObservableBaseType<bool> mOpenInExclusiveMode{false};
  TObservableBaseType<bool> mUseRealTimePriority{true};
  // Mastering
  TObservableBaseType<bool> mMasterSignalDithering{true};

private:
  void CreateHardwareArchitectures();
  // Every per-driver list gets `count` entries: surplus ones go, defaults are appended.
  void FitPreferenceLists(int count);
  void ApplyLoadedEntry(int index);
  static void OnEmergencyExit();
  static void OnSystemSuspend(int state);

  std::vector<TPtr<TAudioIOArchitecture>> mArchitectures;
  TPtr<TPluginHostSlaveDriver> mpHostDriver;
  TPtr<TAudioIOArchitecture> mpCurrentArchitecture;
  // The same pointer for readers on other threads (the player engine on the audio thread).
  std::atomic<TAudioIOArchitecture*> mCurrentArchitectureForReaders{nullptr};
  TPtr<TAudioPlayer> mpPlayer;
  TPtr<TAudioIODeviceLayer> mpDeviceLayer;
  // Open only between the crash guard and the end of StartDevices.
  TFile mCrashGuardFile{TString()};
};
