#pragma once

// TWasapi: the WASAPI driver (type 1, "WASAPI"). It offers the endpoints that have at least one
// native format as devices (the default one twice: first as "Default Playback Device" or
// "Default Capture Device", then under its own name), opens the selected output device, with
// the selected input as a duplex device, through the device layer (TWasapiDevice) in shared or
// exclusive mode ("mOpenInExclusiveMode"), converts the layer's interleaved stereo frames to
// and from the engine's floats, rescans after devices came or went ("mAutoRescanHotPluggedDevices",
// one rescan a little over a second after the last event of a burst) and asks the user whether
// to reconnect when the device stops by itself. It exists only in the hardware run mode, never
// in a host. While it lives it is the instance's globally reachable TWasapi.
//
// Threads: Open and Close run on the manager's thread, before the device starts and after it
// stopped. OnAudioData runs on the device's audio thread, in the Audio role for each call, and
// is the only code that touches the float buffers while running; it reads only what Open fixed.
// OnDeviceStopped runs there too and only posts the question to the GUI role. Device events
// may come on any thread; OnIdle (GUI) decides on the rescan.

#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/StereoDeviceBuffers.h"
#include "audio_io/audio/WasapiDevice.h"
#include "audio_io/common/AudioIoGlobalStorageSlots.h"
#include "audio_io/common/HotPlugWatch.h"
#include "base/globals/Singleton.h"

#include <atomic>
#include <memory>
#include <vector>


class TWasapi : public TAudioIOArchitecture, public TGloballyAccessible<TWasapi> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotWasapi;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreviousWasapi;
  static constexpr int kPeriods = 2;
  static constexpr int kPeriodGranularity = 16;

  // Over the system's implementation (MakeSystemWasapiPlatform) unless given another.
  TWasapi();
  explicit TWasapi(std::unique_ptr<TWasapiPlatform> platform);
  ~TWasapi() override;

  bool CapabilityC() const override { return true; }
  EAudioDriverType DriverType() const override { return kAudioDriverWasapi; }
  TString Name() const override;
  int NumInputChannelPairs() const override;
  int NumOutputChannelPairs() const override;
  EAudioSampleResolution InputSampleFormat() const override;
  EAudioSampleResolution OutputSampleFormat() const override;
  float OutputLatency() const override;
  float InputLatency() const override;
  // True without an output device; else whether a native format of the output device has the
  // rate in the share mode that the manager's preference asks for.
  bool IsSampleRateSupported(int sampleRate) const override;
  void OnAudioIOStarted() override;
  void OnAudioIOStopped() override;
  void OnIdle() override;
  void EnumerateDevices() override;
  int Open(int sampleRate) override;
  bool Close() override;
  // Stores the length and reopens a driver that was open.
  void SetBufferLength(float milliseconds) override;

  // The device layer's callbacks (the driver is the device's user data).
  static void OnAudioData(TWasapiDevice::TDevice& device, const void* input, void* output, int frames);
  static void OnDeviceStopped(TWasapiDevice::TDevice& device);

  // The period asked for: the buffer length's frames rounded to a multiple of 16.
  static int PeriodSizeFor(int sampleRate, float bufferLengthMilliseconds);
  // The rate nearest to `sampleRate` among the native formats of the share mode (the first one
  // wins a tie); `sampleRate` when there is none.
  static int NearestNativeRate(const TWasapiDevice::TDeviceInfo& info, int sampleRate, bool exclusive);
  // The format asked for: the first native format that has a code and the exclusive flag, else
  // the first with a code, else 16 bit.
  static int RequestedFormat(const TWasapiDevice::TDeviceInfo& info);

  // Replaces the clock of the hot-plug watch (tests move time by hand).
  void SetHotPlugClock(THotPlugWatch::TClock clock) { mHotPlug.SetClock(clock); }
  bool HasContext() const { return mpContext != nullptr; }
  // The configuration of the last open and the open device (null while closed).
  const TWasapiDevice::TDeviceConfig* Config() const { return mpConfig.get(); }
  TWasapiDevice::TDevice* Device() const { return mpDevice.get(); }
  const TWasapiDevice::TDeviceInfo* OutputDeviceInfo(int index) const;
  const TWasapiDevice::TDeviceInfo* InputDeviceInfo(int index) const;

private:
  bool Exclusive() const;
  void ProcessAudio(const void* input, void* output, int frames);
  void ReleaseDevice();

  std::shared_ptr<TWasapiDevice::TDeviceContext> mpContext;
  std::vector<std::shared_ptr<TWasapiDevice::TDeviceInfo>> mOutputInfos;
  std::vector<std::shared_ptr<TWasapiDevice::TDeviceInfo>> mInputInfos;
  std::shared_ptr<TWasapiDevice::TDeviceConfig> mpConfig;
  std::unique_ptr<TWasapiDevice::TDevice> mpDevice;
  std::atomic<uint8_t> mClosing{0};
  // Fixed by Open for the audio thread.
  int mInputFormat = kWasapiFormatUnknown;
  int mOutputFormat = kWasapiFormatUnknown;
  bool mHasInput = false;
  TStereoDeviceBuffers mSamples;
  THotPlugWatch mHotPlug;
  bool mListening = false;
};
