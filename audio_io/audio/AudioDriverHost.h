#pragma once

// TAudioDriverHost: what a driver (TAudioIOArchitecture and the drivers derived from it) asks of
// the audio device manager of its instance: the three bangs it notifies (AudioIO.h tells which),
// which driver is current, the player the current driver feeds, the "Devices" preferences that
// change how a driver opens and converts, a switch to another driver type and the swap of the
// player between two blocks. The manager (TAudioIO) implements it and makes the drivers, which
// reach it through CurrentAudioDriverHost, so that no driver includes the manager.
//
// Threads: as TAudioIO's own members; the players and the dithering switch are read on the Audio
// role too.

class TAudioIOArchitecture;
class TAudioPlayer;
class TObservableBang;

class TAudioDriverHost {
public:
  virtual TObservableBang& DeviceStateNotifier() = 0;
  virtual TObservableBang& BufferLengthNotifier() = 0;
  virtual TObservableBang& DeviceListNotifier() = 0;

  virtual TAudioIOArchitecture* CurrentArchitecture() const = 0;
  virtual TAudioPlayer* Player() const = 0;
  virtual void InstallPlayer(TAudioPlayer* player) = 0;
  virtual bool SwitchDeviceType(int driverType) = 0;

  // The preferences: hardware buffers (DirectSound), exclusive mode and the rescan of hot-plugged
  // devices (WASAPI), and the dither of the master signal (read relaxed, on the Audio role).
  virtual bool UsesHardwareBuffers() const = 0;
  virtual bool OpensInExclusiveMode() const = 0;
  virtual bool RescansHotPluggedDevices() const = 0;
  virtual bool DithersMasterSignal() const = 0;

protected:
  TAudioDriverHost() = default;
  virtual ~TAudioDriverHost() = default;
  TAudioDriverHost(const TAudioDriverHost&) = delete;
  TAudioDriverHost& operator=(const TAudioDriverHost&) = delete;
};

// The manager of the current instance (TAudioIO::Instance()); null without one. Built beside the
// manager (AudioIO.cpp).
TAudioDriverHost* CurrentAudioDriverHost();
