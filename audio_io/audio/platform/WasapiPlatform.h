#pragma once

// The narrow interface through which the WASAPI device layer (TWasapiDevice) reaches an audio
// endpoint system of that kind: endpoints listed per direction with an identifier and a
// friendly name, the default endpoint of each direction, and per endpoint its device format
// and audio clients (mix format, format probes in shared and exclusive mode, device periods,
// initialisation with a duration and a period, the low-latency shared path, event-driven
// buffers, padding and latency), plus notifications when endpoints come or go.
//
// Calls answer a EWasapiPlatformResult; the device layer maps them to its own result codes.
// An audio client belongs to the endpoint that made it and is used by one thread at a time (the
// thread that opens or closes the device, then the device's audio thread while it streams).
// The stream event handed to a client is signalled by the client when a period can be written
// or read.
//
// MakeSystemWasapiPlatform gives this system's implementation. Hardware drivers are switched
// off in the plug-in, so on Linux it lists no endpoint and never notifies a change.

#include "base/text/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TThreadEvent;

enum EWasapiPlatformResult : int {
  kWasapiPlatformOk = 0,
  kWasapiPlatformFailed,
  kWasapiPlatformInvalidArgument,
  kWasapiPlatformInvalidPointer,
  kWasapiPlatformInvalidHandle,
  kWasapiPlatformWrongEndpointType,
  kWasapiPlatformBufferOperationPending,
  kWasapiPlatformUnexpectedEventHandle,
  kWasapiPlatformBufferDurationPeriodNotEqual,
  kWasapiPlatformBufferSizeError,
  kWasapiPlatformCpuUsageExceeded,
  kWasapiPlatformBufferError,
  kWasapiPlatformBufferSizeNotAligned,
  kWasapiPlatformInvalidDevicePeriod,
  kWasapiPlatformInvalidStreamFlag,
  kWasapiPlatformAccessDenied,
  kWasapiPlatformOutOfMemory,
  kWasapiPlatformNotInitialized,
  kWasapiPlatformAlreadyInitialized,
  kWasapiPlatformNotStopped,
  kWasapiPlatformUnsupportedFormat,
  kWasapiPlatformExclusiveModeNotAllowed,
  kWasapiPlatformExclusiveModeOnly,
  kWasapiPlatformNoInterface,
  kWasapiPlatformDeviceInUse,
  kWasapiPlatformDeviceInvalidated,
  kWasapiPlatformEndpointCreateFailed,
  kWasapiPlatformOutOfOrder,
  kWasapiPlatformServiceNotRunning,
  kWasapiPlatformEventHandleNotSet,
};

enum EWasapiDirection : int {
  kWasapiRender = 1,
  kWasapiCapture = 2,
};

// Wave format tags and sub-formats.
inline constexpr int kWasapiWaveFormatPcm = 1;
inline constexpr int kWasapiWaveFormatFloat = 3;
inline constexpr int kWasapiWaveFormatExtensible = 0xFFFE;

// Stream flags of Initialize.
inline constexpr uint32_t kWasapiStreamLoopback = 0x00020000;
inline constexpr uint32_t kWasapiStreamEventCallback = 0x00040000;
inline constexpr uint32_t kWasapiStreamSrcDefaultQuality = 0x08000000;
inline constexpr uint32_t kWasapiStreamAutoConvertPcm = 0x80000000;

// Flags of a captured packet.
inline constexpr uint32_t kWasapiBufferDiscontinuity = 0x1;

struct TWasapiWaveFormat {
  int mTag = kWasapiWaveFormatPcm;
  int mChannels = 0;
  int mSamplesPerSecond = 0;
  int mBitsPerSample = 0;
  // The extensible format's fields.
  int mValidBitsPerSample = 0;
  uint32_t mChannelMask = 0;
  int mSubFormat = kWasapiWaveFormatPcm;

  int BlockAlign() const { return mChannels * (mBitsPerSample / 8); }
};

struct TWasapiEndpointInfo {
  TString mId;
  TString mName;
};

class TWasapiAudioClient {
public:
  virtual ~TWasapiAudioClient() = default;
  virtual int GetMixFormat(TWasapiWaveFormat& format) = 0;
  // kWasapiPlatformOk when a stream may use the format as it is.
  virtual int IsFormatSupported(bool exclusive, const TWasapiWaveFormat& format) = 0;
  // In 100-ns units.
  virtual int GetDevicePeriod(int64_t& defaultPeriod, int64_t& minimumPeriod) = 0;
  virtual int Initialize(bool exclusive, uint32_t streamFlags, int64_t bufferDuration, int64_t periodicity,
                         const TWasapiWaveFormat& format) = 0;
  // The low-latency shared path, in frames; kWasapiPlatformNoInterface where the client has none.
  virtual int GetSharedModeEnginePeriod(const TWasapiWaveFormat& format, int& defaultPeriod, int& fundamentalPeriod,
                                        int& minimumPeriod, int& maximumPeriod) = 0;
  virtual int InitializeSharedAudioStream(uint32_t streamFlags, int periodFrames, const TWasapiWaveFormat& format) = 0;
  virtual int GetBufferSize(int& frames) = 0;
  // In 100-ns units.
  virtual int GetStreamLatency(int64_t& latency) = 0;
  virtual int GetCurrentPadding(int& frames) = 0;
  virtual int SetEventHandle(TThreadEvent* event) = 0;
  // The render service (playback) or the capture service.
  virtual int GetService(bool capture) = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int Reset() = 0;
  virtual int GetRenderBuffer(int frames, uint8_t*& data) = 0;
  virtual int ReleaseRenderBuffer(int frames) = 0;
  virtual int GetCaptureBuffer(uint8_t*& data, int& frames, uint32_t& flags) = 0;
  virtual int ReleaseCaptureBuffer(int frames) = 0;
};

class TWasapiEndpoint {
public:
  virtual ~TWasapiEndpoint() = default;
  virtual TString Id() = 0;
  virtual TString FriendlyName() = 0;
  // The device format of the endpoint's properties.
  virtual int GetDeviceFormat(TWasapiWaveFormat& format) = 0;
  virtual int Activate(std::unique_ptr<TWasapiAudioClient>& client) = 0;
};

class TWasapiPlatform {
public:
  virtual ~TWasapiPlatform() = default;
  // Made ready for this process's thread of the caller (once per context).
  virtual int Initialize() = 0;
  virtual int EnumerateEndpoints(EWasapiDirection direction, std::vector<TWasapiEndpointInfo>& endpoints) = 0;
  virtual int DefaultEndpointId(EWasapiDirection direction, TString& id) = 0;
  // An empty identifier gives the default endpoint of the direction.
  virtual int GetEndpoint(EWasapiDirection direction, const TString& id, std::unique_ptr<TWasapiEndpoint>& endpoint) = 0;
  // Called on any thread whenever endpoints may have come or gone; null removes it.
  virtual void SetDeviceChangeHandler(std::function<void()> handler) = 0;
};

std::unique_ptr<TWasapiPlatform> MakeSystemWasapiPlatform();
