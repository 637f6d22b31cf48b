#pragma once

// TAudioIOArchitecture: the base of every audio driver ("architecture") that the audio device
// manager (TAudioIO) owns. It holds what every driver has (the device name lists, the selected
// devices, the stream settings, the open and running flags) and implements what is the same
// for all: rescanning, switching devices, opening and closing with the manager's
// notifications, channel names and the default answers for formats and latencies. A driver
// reaches its manager only as TAudioDriverHost (AudioDriverHost.h).
//
// Streaming contract, followed by every driver that moves audio:
//   1. Its audio thread plays the Audio role (started with it, or entering it for each
//      callback with TScopedThreadRole).
//   2. Before each block it runs the commands queued for the Audio role.
//   3. It calls the manager's current player through ProcessWithoutDenormals with one float
//      buffer per stereo pair in each of the four lists, the frame count and no transport.
//   4. Samples are non-interleaved 32-bit floats at full scale +-32768; the driver converts
//      between that and its device's format.
//   5. When it opens it tells the player its configuration (PassConfigurationToPlayer), and it
//      never hands the player more frames than its block size.
//
// Flags: "initialised" (the devices are open) and "running" (blocks are being delivered) are
// bytes changed by atomic exchange and read from any thread; open and running means both are
// set. No lock guards the other fields: the manager and the GUI change the settings only while
// the driver is closed or through Close and Open, and the audio thread reads only what Open
// fixed.
//
// Return codes: Open, OpenDevices and SwitchDevices answer 0 for success, anything else is the
// driver's error code (the driver reports its own failure).

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TAudioPlayer;

// The driver kinds; the value is also the driver's position in the manager's list of hardware
// drivers and the value of the manager's "mActiveDeviceType".
enum EAudioDriverType : int32_t {
  kAudioDriverHostDriven = -1,
  kAudioDriverDirectSound = 0,
  kAudioDriverWasapi = 1,
  kAudioDriverAsio = 2,
  kAudioDriverDummy = 3,
};

// The resolution of a driver's input or output stream; the recorder makes new samples in it.
enum EAudioSampleResolution : int32_t {
  kAudioResolution8Bit = 0,
  kAudioResolution16Bit = 1,
  kAudioResolution24Bit = 2,
  kAudioResolution32Bit = 3,
  kAudioResolution64Bit = 4,
};

// A driver's saved channel set-up: named entries with a list of channel numbers each. No driver
// of this system keeps one; the type exists so that switching devices can carry one over.
struct TAudioChannelSetupEntry {
  TString mName;
  std::vector<int> mChannels;
};
using TAudioChannelSetup = std::vector<TAudioChannelSetupEntry>;

class TAudioIOArchitecture : public TReferenceCountable {
public:
  // How long CloseDevices waits for the audio thread to leave the Audio role.
  static constexpr float kAudioRoleWaitMilliseconds = 1000.0f;

  TAudioIOArchitecture();
  ~TAudioIOArchitecture() override;
  TAudioIOArchitecture(const TAudioIOArchitecture&) = delete;
  TAudioIOArchitecture& operator=(const TAudioIOArchitecture&) = delete;

  bool DeleteInGuiThread() const override { return true; }
  bool MayBeDeletedNow() override { return true; }

  // Called on every driver when the manager starts (before the current one opens), when it
  // stops (after the current one closed) and from the application's idle processing (GUI).
  virtual void OnAudioIOStarted() {}
  virtual void OnAudioIOStopped() {}
  virtual void OnIdle() {}

  // Six constant yes/no answers per driver; nothing in the program reads them.
  virtual bool CapabilityA() const { return true; }
  virtual bool CapabilityB() const { return true; }
  virtual bool CapabilityC() const { return false; }
  virtual bool CapabilityD() const { return false; }
  virtual bool CapabilityE() const { return false; }
  virtual bool CapabilityF() const { return false; }

  virtual bool IsSampleRateSupported(int sampleRate) const { return sampleRate > 22049; }
  virtual EAudioSampleResolution InputSampleFormat() const { return kAudioResolution16Bit; }
  virtual EAudioSampleResolution OutputSampleFormat() const { return kAudioResolution16Bit; }
  // Milliseconds. The player engine adds the sync offset to OutputLatency.
  virtual float OutputBufferLatency() const { return mBufferLength; }
  virtual float OutputLatency() const { return OutputBufferLatency(); }
  virtual float InputBufferLatency() const { return OutputBufferLatency(); }
  virtual float InputLatency() const { return InputBufferLatency(); }

  // The name of a stereo pair of the selected device: the device name alone when the device has
  // one pair, else the device name and the pair's channel numbers ("Line Out 3 + 4").
  virtual TString InputChannelName(int pair) const;
  virtual TString OutputChannelName(int pair) const;

  virtual TAudioChannelSetup InputChannelSetup() const { return {}; }
  virtual void SetInputChannelSetup(const TAudioChannelSetup& setup) {}
  virtual TAudioChannelSetup OutputChannelSetup() const { return {}; }
  virtual void SetOutputChannelSetup(const TAudioChannelSetup& setup) {}

  virtual void OpenControlPanel() {}

  // Selects the devices and reopens (-1, -1 only closes); 0 on success.
  virtual int SwitchDevices(int inputIndex, int outputIndex);

  virtual EAudioDriverType DriverType() const = 0;
  virtual TString Name() const = 0;
  virtual int ReservedQuery() { return 0; }
  // Handed to a newly installed player as its device context; null for every driver here.
  virtual void* PlayerHandle() const { return nullptr; }
  // Stereo pairs of the open input device (0 without input) and output device.
  virtual int NumInputChannelPairs() const = 0;
  virtual int NumOutputChannelPairs() const = 0;
  // Clears and refills both device name lists.
  virtual void EnumerateDevices() = 0;
  // Opens the selected devices and starts streaming; 0 on success. A driver that fails part
  // way leaves both flags clear.
  virtual int Open(int sampleRate) = 0;
  // Stops streaming (the running flag first), releases the devices and clears the initialised
  // flag. True when the driver was open.
  virtual bool Close() = 0;
  virtual void SetBufferLength(float milliseconds) {}
  virtual void ReservedHook() {}

  bool IsInitialised() const { return mInitialised.load(std::memory_order_acquire) != 0; }
  bool IsStreaming() const { return mRunning.load(std::memory_order_acquire) != 0; }
  // Initialised and running: what every reader of the driver's state tests.
  bool IsRunning() const { return IsInitialised() && IsStreaming(); }

  // The name at a position of a list; empty outside the list.
  TString InputDeviceName(int index) const;
  TString OutputDeviceName(int index) const;
  float CurrentInputLatency() const { return InputLatency(); }

  // Notifies the device state around: a close when open, then Open, or, without any output
  // device, only storing the rate (0, the driver stays closed).
  int OpenDevices(int sampleRate);
  // When open: notifies the device state around Close and the wait until no thread serves the
  // Audio role any more, so that the last block has left the player when it returns. The wait
  // polls without sleeping and gives up after the Audio-role wait (1000 ms unless changed).
  void CloseDevices();
  // Enumerates again; the current driver closes around it, keeps its devices by name (a lost
  // output falls back to the first one, a lost input to none) and reopens when it ran.
  void RescanDevices();
  // Notifies the buffer length around SetBufferLength.
  void ChangeBufferLength(float milliseconds);

  // "Not Initialized" while closed; "N/A" for a pair that the open device does not have.
  TString InputChannelDisplayName(int pair) const;
  TString OutputChannelDisplayName(int pair) const;

  // Replaces the Audio-role wait of CloseDevices (tests shorten it).
  void SetAudioRoleWaitTime(float milliseconds) { mAudioRoleWaitMilliseconds = milliseconds; }

  // Written by the manager from its preferences and read back when it saves.
  TStringDeque mInputDeviceNames;
  TStringDeque mOutputDeviceNames;
  int mInputDeviceIndex = -1;  // -1: no input
  int mOutputDeviceIndex = 0;  // -1: none
  int mSampleRate = 44100;     // a driver overwrites it with the rate it really opened
  int mBlockSize = 256;        // the most frames one block brings the player
  float mBufferLength = 35.0f;  // milliseconds
  int mNumberOfBuffers = 1;
  float mSyncOffset = 0.0f;  // milliseconds

protected:
  // Streaming contract step 5: input pairs, output pairs, sample rate and block size, each
  // only when it differs from the player's value.
  void PassConfigurationToPlayer();
  // Takes a new block size: a change is logged under the category as "Using
  // MaxProcessingBlockSize: <frames>" and reaches the player when it differs from its value.
  void TakeBlockSize(int frames, const TString& logCategory);
  // The player's rate and block size, each only when it differs from the player's value.
  void PassSampleRateToPlayer();
  void PassBlockSizeToPlayer();
  // Notifies the manager's device-state bang (nothing without a manager).
  static void NotifyDeviceState(int code);
  // The manager's current player, or null without a manager.
  static TAudioPlayer* CurrentPlayer();
  // This driver's selected device names ("" when none is selected).
  TString SelectedInputDeviceName() const { return InputDeviceName(mInputDeviceIndex); }
  TString SelectedOutputDeviceName() const { return OutputDeviceName(mOutputDeviceIndex); }

  // Old values.
  bool ExchangeInitialised(bool value) { return mInitialised.exchange(value ? 1 : 0, std::memory_order_acq_rel) != 0; }
  bool ExchangeRunning(bool value) { return mRunning.exchange(value ? 1 : 0, std::memory_order_acq_rel) != 0; }

private:
  TString ChannelDisplayName(int pair, int pairCount, TString (TAudioIOArchitecture::*name)(int) const) const;
  void WaitUntilTheAudioRoleIsFree() const;
  bool IsCurrentArchitecture() const;

  std::atomic<uint8_t> mInitialised{0};
  std::atomic<uint8_t> mRunning{0};
  float mAudioRoleWaitMilliseconds = kAudioRoleWaitMilliseconds;
};
