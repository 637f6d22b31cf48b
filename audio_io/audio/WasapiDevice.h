#pragma once

// TWasapiDevice: the device layer of the WASAPI driver (TWasapi) over the endpoint system
// behind TWasapiPlatform. It lists the endpoints with their native formats
// (TDeviceContext::GetDevices, GetDeviceInfo), opens a playback stream, or a capture and a
// playback stream together (duplex), in shared or exclusive mode (TDevice::Init), runs one
// event-driven audio thread per open device ("WASAPI Audio", time critical, no thread role),
// maps the device's channel layout to the client's (TChannelConverter) and calls the data
// callback with interleaved frames in the client's sample format. It knows nothing of the
// engine. Capture-only and loopback devices exist too; the driver does not use them.
//
// Results: 0 success, else one of the negative codes below (ResultDescription names them).
// Log lines use "WASAPI" for enumeration, information and opening and "WSAPI" for stream and
// thread errors, as the two categories have always been.
//
// Threads: Init, Start, Stop and Uninit run on the thread that opens the device; Start and Stop
// serialise on the device's lock and hand over to the audio thread through its events. Stop
// also sets the stream events, so that a thread waiting for a stream returns at once. Only the
// audio thread calls the callbacks and touches buffers and converters while started. The state
// and the started flags are atomic.

#include "audio_io/audio/WasapiFormats.h"
#include "audio_io/audio/platform/WasapiPlatform.h"
#include "base/text/String.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TThreadEvent;

class TWasapiDevice {
public:
  using TChannelConverter = TWasapiChannelConverter;

  enum EResult : int {
    kSuccess = 0,
    kError = -1,
    kInvalidArgument = -2,
    kInvalidOperation = -3,
    kOutOfMemory = -4,
    kOutOfRange = -5,
    kAccessDenied = -6,
    kDoesNotExist = -7,
    kTooManyOpenFiles = -9,
    kStreamNotStarted = -13,
    kBusy = -19,
    kNoSuchDevice = -22,
    kTimeout = -34,
    kFormatNotSupported = -100,
    kDeviceTypeNotSupported = -101,
    kShareModeNotSupported = -102,
    kNoBackend = -103,
    kNoDevice = -104,
    kApiNotFound = -105,
    kInvalidDeviceConfig = -106,
    kDeviceNotInitialized = -200,
    kDeviceAlreadyInitialized = -201,
    kDeviceNotStarted = -202,
    kDeviceNotStopped = -203,
  };
  enum EDeviceType : int {
    kPlayback = 1,
    kCapture = 2,
    kDuplex = 3,
    kLoopback = 4,
  };
  enum EShareMode : int {
    kShared = 0,
    kExclusive = 1,
  };
  enum EState : int {
    kUninitialised = 0,
    kStopped = 1,
    kStarted = 2,
    kStarting = 3,
    kStopping = 4,
  };
  // The flag of a native format usable in exclusive mode (0: the shared mix format).
  static constexpr int kNativeFormatExclusive = 2;

  struct TNativeFormat {
    int mFormat = kWasapiFormatUnknown;
    int mChannels = 0;
    int mSampleRate = 0;
    int mFlags = 0;
  };

  // One endpoint. A device with no native format ends with maximum channels 0.
  struct TDeviceInfo {
    // At most 63 units, else empty.
    TString mId;
    TString mName;
    bool mIsDefault = false;
    // The distinct codes of the native formats (all of 1 ... 6 for a native format of code 0).
    std::vector<int> mFormats;
    int64_t mMinimumChannels = 0;
    int64_t mMaximumChannels = 0;
    int64_t mMinimumRate = 0;
    int64_t mMaximumRate = 0;
    std::vector<TNativeFormat> mNativeFormats;
  };

  class TDeviceContext {
  public:
    explicit TDeviceContext(std::unique_ptr<TWasapiPlatform> platform);
    ~TDeviceContext();
    // Makes the endpoint system ready for this context; a mapped result.
    int Initialize();
    // Refills both lists with the id, name and default flag of every active endpoint.
    int GetDevices();
    const std::vector<TDeviceInfo>& PlaybackInfos() const { return mPlaybackInfos; }
    const std::vector<TDeviceInfo>& CaptureInfos() const { return mCaptureInfos; }
    void ClearInfos();
    TWasapiPlatform& Platform() { return *mpPlatform; }

  private:
    std::unique_ptr<TWasapiPlatform> mpPlatform;
    std::vector<TDeviceInfo> mPlaybackInfos;
    std::vector<TDeviceInfo> mCaptureInfos;
    bool mInitialised = false;
  };

  class TDevice;
  // Input is null without capture, output null without playback; frames interleaved in the
  // client format.
  using TDataCallback = void (*)(TDevice& device, const void* input, void* output, int frames);
  using TStopCallback = void (*)(TDevice& device);

  struct TStreamConfig {
    // Empty: the default endpoint.
    TString mDeviceId;
    // 0: the device's own.
    int mFormat = kWasapiFormatUnknown;
    int mChannels = 0;
    // First entry none: the default map.
    uint8_t mChannelMap[kWasapiMaxChannels] = {};
    int mMixingMode = 0;
    int mShareMode = kShared;
  };

  struct TDeviceConfig {
    int mDeviceType = kPlayback;
    int mSampleRate = 0;
    int mPeriodSize = 0;
    int mPeriods = 0;
    TDataCallback mDataCallback = nullptr;
    TStopCallback mStopCallback = nullptr;
    void* mUserData = nullptr;
    TStreamConfig mPlayback;
    TStreamConfig mCapture;
  };

  // One direction of an open device.
  struct TStream {
    int mClientFormat = kWasapiFormatUnknown;
    int mClientChannels = 0;
    uint8_t mClientMap[kWasapiMaxChannels] = {};
    int mShareMode = kShared;
    int mInternalFormat = kWasapiFormatUnknown;
    int mInternalChannels = 0;
    int mInternalRate = 0;
    uint8_t mInternalMap[kWasapiMaxChannels] = {};
    int mPeriods = 0;
    // As opened.
    int mBufferFrames = 0;
    int mPeriodFrames = 0;
    bool mLowLatency = false;
    TString mName;
    TString mId;
    std::unique_ptr<TWasapiAudioClient> mpClient;
    std::unique_ptr<TThreadEvent> mpEvent;
    std::atomic<bool> mStarted{false};
    TChannelConverter mConverter;
    std::vector<uint8_t> mIntermediate;

    // Back to a closed stream: nothing of an earlier open stays.
    void Reset();
    bool IsExclusive() const { return mShareMode == kExclusive; }
    int ClientFrameBytes() const { return WasapiBytesPerSample(mClientFormat) * mClientChannels; }
    int InternalFrameBytes() const { return WasapiBytesPerSample(mInternalFormat) * mInternalChannels; }
  };

  class TDevice {
  public:
    static constexpr int kThreadWaitMilliseconds = 10000;
    static constexpr int kStreamWaitMilliseconds = 5000;

    TDevice();
    ~TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    int Init(TDeviceContext& context, const TDeviceConfig* config);
    int Start();
    int Stop();
    int Uninit();
    // Milliseconds.
    float PlaybackLatency() const;
    float CaptureLatency() const;

    int State() const { return mState.load(std::memory_order_acquire); }
    const TDeviceConfig& Config() const { return mConfig; }
    void* UserData() const { return mConfig.mUserData; }
    int SampleRate() const { return mSampleRate; }
    const TStream& Playback() const { return mPlayback; }
    const TStream& Capture() const { return mCapture; }
    // Replaces the waits of the stream loops (tests shorten them).
    void SetStreamWaitTime(int milliseconds) { mStreamWaitMilliseconds = milliseconds; }

  private:
    static uint32_t AudioThread(void* argument);
    void ThreadLoop();
    int PlaybackLoop();
    int CaptureLoop(bool loopback);
    int DuplexLoop();
    void StopAndResetClients();
    int InitStream(TDeviceContext& context, int direction, const TStreamConfig& config, TStream& stream);
    int CreateStreamEvent(TStream& stream, bool capture, bool signalled);
    void FillClientDefaults(TStream& stream, const TStreamConfig& config);
    void BuildConverter(TStream& stream, bool capture);
    void LogOpened(const TStream& stream, bool capture) const;
    int AvailableFrames(TStream& stream, bool capture, int& frames);
    int WaitForStream(TStream& stream, bool capture, int required, int& available);
    // The next packet with frames, after waiting for one.
    int NextCapturePacket(uint8_t*& data, int& frames, uint32_t& flags, const char16_t* failedText);
    int TakeCapturePacket(uint8_t*& data, int& frames);
    int SynchroniseCapture(uint8_t*& data, int& frames);
    // One callback over device frames of either side (null where the side is missing), each
    // side through its converter when it is not a passthrough.
    void Deliver(const uint8_t* captured, uint8_t* rendered, int frames);
    int CallbackFrameLimit() const;
    void ReleaseStreams();

    TDeviceConfig mConfig;
    int mDeviceType = kPlayback;
    int mSampleRate = 0;
    TStream mPlayback;
    TStream mCapture;
    std::atomic<int> mState{kUninitialised};
    std::mutex mLock;
    std::unique_ptr<TThreadEvent> mpWakeEvent;
    std::unique_ptr<TThreadEvent> mpStartedEvent;
    std::unique_ptr<TThreadEvent> mpStoppedEvent;
    std::unique_ptr<TThreadEvent> mpThreadEndedEvent;
    std::atomic<int> mWorkResult{kSuccess};
    bool mThreadRunning = false;
  std::atomic<bool> mThreadInside{false};
    int mStreamWaitMilliseconds = kStreamWaitMilliseconds;
  };

  // Full information of one endpoint (an empty id: the default one of the direction,
  // kPlayback or kCapture), its native formats and the derived ranges included.
  static int GetDeviceInfo(TDeviceContext& context, int direction, const TString& id, TDeviceInfo& info);
  static const char16_t* ResultDescription(int code);
  static const char16_t* FormatName(int code) { return WasapiFormatName(code); }
  static int MapPlatformResult(int platformResult);
  // An errno of event or thread creation.
  static int MapSystemError(int error);
};
