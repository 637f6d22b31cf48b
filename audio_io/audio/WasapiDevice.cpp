/*
 * Opens WASAPI endpoints through TWasapiPlatform and owns the streams, the events and the audio
 * thread of an opened device. TDeviceContext lists the endpoints, GetDeviceInfo asks one of them
 * for its native formats, and TDevice::Init negotiates a format and a buffer per stream, prepares
 * the channel conversion and starts the thread. Start, Stop and Uninit steer that thread through
 * mState and events and wait for its reply. A failing Init releases both streams before it
 * returns, so no half-opened device remains.
 */
#include "audio_io/audio/WasapiDevice.h"

#include "audio_io/common/DeviceLogText.h"
#include "base/core/LogEntry.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadEvent.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <set>
#include <thread>

namespace {

constexpr int kWasapiIdUnits = 63;
constexpr int kWasapiMinimumInfoRate = 11025;
constexpr int kWasapiMaximumInfoRate = 192000;
// The order matters to callers: accepted rates enter the native format list in this order, and
// NearestNativeRate lets the earlier entry win a tie.
constexpr int kWasapiProbeRates[] = {48000, 44100, 22050, 88200, 96000, 176400, 192000, 11025};
// An order of preference. Probing ends with the first code that the device accepts at some rate,
// so float is not tried on a device that takes 16 bit.
constexpr int kWasapiProbeFormats[] = {kWasapiFormatInt16, kWasapiFormatFloat32, kWasapiFormatInt32,
                                       kWasapiFormatInt24In32, kWasapiFormatInt24, kWasapiFormatUnsigned8};
// The longest exclusive period tried, in 100-ns units, and the step it grows by.
constexpr int64_t kWasapiLongestExclusivePeriod = 5000000;
constexpr int64_t kWasapiExclusivePeriodStep = 16;

void LogWasapi(const TString& text) { WriteLogEntry(TString(u"WASAPI"), text); }

void LogWasapiResult(const char16_t* pattern, int result) {
  LogWasapi(DeviceLogText(pattern, {TWasapiDevice::ResultDescription(result)}));
}

void LogWsapi(const TString& text) { WriteLogEntry(TString(u"WSAPI"), text); }

// An id that is too long becomes empty instead of being cut, because a shortened id would no
// longer match its endpoint.
TString WasapiEndpointId(const TString& id) { return id.Length() <= kWasapiIdUnits ? id : TString(); }

// Loopback records what a render endpoint plays, so it maps to the render side together with
// playback.
EWasapiDirection WasapiEndpointDirection(int direction) {
  return direction == TWasapiDevice::kCapture ? kWasapiCapture : kWasapiRender;
}

void AddWasapiNativeFormat(TWasapiDevice::TDeviceInfo& info, const TWasapiWaveFormat& format, int flags) {
  info.mNativeFormats.push_back({WasapiFormatOfWave(format), format.mChannels, format.mSamplesPerSecond, flags});
}

// The format list and the channel and rate ranges of the native formats.
void DeriveWasapiRanges(TWasapiDevice::TDeviceInfo& info) {
  // The set drops duplicates and leaves the codes in ascending order.
  std::set<int> formats;
  // The minimums start at the largest value and the maximums at 0, so the first native format
  // replaces them all.
  int64_t minimumChannels = std::numeric_limits<int64_t>::max();
  int64_t maximumChannels = 0;
  int64_t minimumRate = std::numeric_limits<int64_t>::max();
  int64_t maximumRate = 0;
  for (const TWasapiDevice::TNativeFormat& native : info.mNativeFormats) {
    if (native.mFormat == kWasapiFormatUnknown) {
      // An unknown code stands for no restriction, so the whole range of codes is listed.
      for (int code = kWasapiFormatUnsigned8; code <= kWasapiFormatFloat32; ++code) {
        formats.insert(code);
      }
    } else {
      formats.insert(native.mFormat);
    }
    // A count or rate of 0 also means no restriction and widens the range to its limits: channels
    // from 1 to kWasapiMaxChannels, rates from 11025 to 192000.
    minimumChannels = std::min<int64_t>(minimumChannels, native.mChannels == 0 ? 1 : native.mChannels);
    maximumChannels = std::max<int64_t>(maximumChannels, native.mChannels == 0 ? kWasapiMaxChannels : native.mChannels);
    minimumRate = std::min<int64_t>(minimumRate, native.mSampleRate == 0 ? kWasapiMinimumInfoRate : native.mSampleRate);
    maximumRate = std::max<int64_t>(maximumRate, native.mSampleRate == 0 ? kWasapiMaximumInfoRate : native.mSampleRate);
  }
  info.mFormats.assign(formats.begin(), formats.end());
  // Without this return the starting values would be clamped into a plausible-looking range. The 0
  // channels matter as well: EnumerateDevices skips a device by them.
  if (info.mNativeFormats.empty()) {
    info.mMinimumChannels = info.mMaximumChannels = info.mMinimumRate = info.mMaximumRate = 0;
    return;
  }
  // The reported range stays within the limits even if a native format lies outside. A device
  // whose only rate is 384000 is listed with 192000 as both minimum and maximum.
  info.mMinimumChannels = std::clamp<int64_t>(minimumChannels, 1, kWasapiMaxChannels);
  info.mMaximumChannels = std::clamp<int64_t>(maximumChannels, 1, kWasapiMaxChannels);
  info.mMinimumRate = std::clamp<int64_t>(minimumRate, kWasapiMinimumInfoRate, kWasapiMaximumInfoRate);
  info.mMaximumRate = std::clamp<int64_t>(maximumRate, kWasapiMinimumInfoRate, kWasapiMaximumInfoRate);
}

// The device format is refused in exclusive mode: extensible formats of each code at the
// common rates, until a code gives at least one.
void ProbeWasapiExclusiveFormats(TWasapiAudioClient& client, int channels, TWasapiDevice::TDeviceInfo& info) {
  for (const int code : kWasapiProbeFormats) {
    bool added = false;
    for (const int rate : kWasapiProbeRates) {
      const TWasapiWaveFormat probe = WasapiWaveOfFormat(code, channels, rate);
      if (client.IsFormatSupported(true, probe) == kWasapiPlatformOk) {
        AddWasapiNativeFormat(info, probe, TWasapiDevice::kNativeFormatExclusive);
        added = true;
      }
    }
    if (added) {
      return;
    }
  }
  // Only logged. The caller has already added the shared mix format, so the device stays usable in
  // shared mode.
  LogWasapiResult(u"Failed to find suitable device format for device info retrieval: %s",
                  TWasapiDevice::kFormatNotSupported);
}

}  // namespace

// ---- results

const char16_t* TWasapiDevice::ResultDescription(int code) {
  // Returns string literals, so the text needs no owner and can be logged at any time.
  switch (code) {
    case kSuccess:
      return u"No error";
    case kInvalidArgument:
      return u"Invalid argument";
    case kInvalidOperation:
      return u"Invalid operation";
    case kOutOfMemory:
      return u"Out of memory";
    case kOutOfRange:
      return u"Out of range";
    case kAccessDenied:
      return u"Permission denied";
    case kFormatNotSupported:
      return u"Format not supported";
    case kDeviceTypeNotSupported:
      return u"Device type not supported";
    case kShareModeNotSupported:
      return u"Device's native sample rate or format is not supported";
    case kNoBackend:
      return u"No backend";
    case kNoDevice:
      return u"No device";
    case kApiNotFound:
      return u"API not found";
    case kInvalidDeviceConfig:
      return u"Invalid device config";
    case kDeviceNotInitialized:
      return u"Device not initialized";
    case kDeviceNotStarted:
      return u"Device not started";
    default:
      return u"Unknown error";
  }
}

int TWasapiDevice::MapPlatformResult(int platformResult) {
  // Folds the platform's many codes into the smaller set that callers test. Both refusals of
  // exclusive mode become kShareModeNotSupported, which is the code that makes TWasapi::Open add
  // its hint about the option.
  switch (platformResult) {
    case kWasapiPlatformOk:
      return kSuccess;
    case kWasapiPlatformInvalidArgument:
    case kWasapiPlatformInvalidPointer:
    case kWasapiPlatformInvalidHandle:
    case kWasapiPlatformWrongEndpointType:
    case kWasapiPlatformBufferOperationPending:
    case kWasapiPlatformUnexpectedEventHandle:
    case kWasapiPlatformBufferDurationPeriodNotEqual:
    case kWasapiPlatformBufferSizeError:
    case kWasapiPlatformCpuUsageExceeded:
    case kWasapiPlatformBufferError:
    case kWasapiPlatformBufferSizeNotAligned:
    case kWasapiPlatformInvalidDevicePeriod:
    case kWasapiPlatformInvalidStreamFlag:
      return kInvalidArgument;
    case kWasapiPlatformAccessDenied:
      return kAccessDenied;
    case kWasapiPlatformOutOfMemory:
      return kOutOfMemory;
    case kWasapiPlatformNotInitialized:
      return kDeviceNotInitialized;
    case kWasapiPlatformAlreadyInitialized:
      return kDeviceAlreadyInitialized;
    case kWasapiPlatformNotStopped:
      return kDeviceNotStopped;
    case kWasapiPlatformUnsupportedFormat:
      return kFormatNotSupported;
    case kWasapiPlatformExclusiveModeNotAllowed:
    case kWasapiPlatformExclusiveModeOnly:
      return kShareModeNotSupported;
    case kWasapiPlatformNoInterface:
      return kApiNotFound;
    case kWasapiPlatformDeviceInUse:
      return kBusy;
    case kWasapiPlatformDeviceInvalidated:
      return kNoSuchDevice;
    case kWasapiPlatformEndpointCreateFailed:
      return kDoesNotExist;
    case kWasapiPlatformOutOfOrder:
    case kWasapiPlatformServiceNotRunning:
    case kWasapiPlatformEventHandleNotSet:
      return kInvalidOperation;
    default:
      return kError;
  }
}

int TWasapiDevice::MapSystemError(int error) {
  // An error of 0 maps to success. Callers that already know something failed therefore have to
  // turn kSuccess into kError, as CreateStreamEvent and Init do.
  switch (error) {
    case 0:
      return kSuccess;
    case ENOENT:
      return kDoesNotExist;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case ENOMEM:
      return kOutOfMemory;
    case EINVAL:
      return kInvalidArgument;
    case ETIMEDOUT:
      return kTimeout;
    default:
      return kError;
  }
}

// ---- the context and the device information

TWasapiDevice::TDeviceContext::TDeviceContext(std::unique_ptr<TWasapiPlatform> platform)
    : mpPlatform(std::move(platform)) {}

TWasapiDevice::TDeviceContext::~TDeviceContext() {
  ClearInfos();
  // The handler is removed while the platform still exists, before the members are destroyed.
  mpPlatform->SetDeviceChangeHandler(nullptr);
}

int TWasapiDevice::TDeviceContext::Initialize() {
  const int result = MapPlatformResult(mpPlatform->Initialize());
  mInitialised = result == kSuccess;
  return result;
}

void TWasapiDevice::TDeviceContext::ClearInfos() {
  mPlaybackInfos.clear();
  mCaptureInfos.clear();
}

int TWasapiDevice::TDeviceContext::GetDevices() {
  ClearInfos();
  // Each direction is handled by itself. If one cannot be enumerated, its list stays empty, the
  // other is still filled, and the call reports success.
  for (const int direction : {kPlayback, kCapture}) {
    const EWasapiDirection endpointDirection = WasapiEndpointDirection(direction);
    TString defaultId;
    mpPlatform->DefaultEndpointId(endpointDirection, defaultId);
    std::vector<TWasapiEndpointInfo> endpoints;
    const int result = MapPlatformResult(mpPlatform->EnumerateEndpoints(endpointDirection, endpoints));
    if (result != kSuccess) {
      LogWasapiResult(u"Failed to get device count: %s", result);
      continue;
    }
    std::vector<TDeviceInfo>& infos = direction == kPlayback ? mPlaybackInfos : mCaptureInfos;
    for (const TWasapiEndpointInfo& endpoint : endpoints) {
      TDeviceInfo info;
      info.mId = WasapiEndpointId(endpoint.mId);
      // Compared by the full endpoint id, not by the stored one, which may have been emptied for
      // its length. An empty default id means there is no default, so nothing is flagged.
      info.mIsDefault = !defaultId.IsEmpty() && endpoint.mId == defaultId;
      info.mName = endpoint.mName;
      infos.push_back(std::move(info));
    }
  }
  return kSuccess;
}

int TWasapiDevice::GetDeviceInfo(TDeviceContext& context, int direction, const TString& id, TDeviceInfo& result) {
  // Everything is collected in a local and moved out at the very end. On failure the caller's
  // result keeps its old content, and id may safely refer to result.mId, as it does in
  // TWasapi::Open.
  TDeviceInfo info;
  info.mId = id;
  TWasapiPlatform& platform = context.Platform();
  const EWasapiDirection endpointDirection = WasapiEndpointDirection(direction);
  std::unique_ptr<TWasapiEndpoint> endpoint;
  int code = MapPlatformResult(platform.GetEndpoint(endpointDirection, id, endpoint));
  // Success without an endpoint is turned into kNoDevice, so the code below can rely on the
  // pointer. The audio client is treated the same way.
  if (code != kSuccess || !endpoint) {
    code = code != kSuccess ? code : kNoDevice;
    LogWasapiResult(u"Failed to retrieve IMMDevice: %s", code);
    return code;
  }
  TString defaultId;
  platform.DefaultEndpointId(endpointDirection, defaultId);
  const TString endpointId = endpoint->Id();
  info.mId = WasapiEndpointId(endpointId);
  info.mIsDefault = !defaultId.IsEmpty() && endpointId == defaultId;
  info.mName = endpoint->FriendlyName();

  std::unique_ptr<TWasapiAudioClient> client;
  code = MapPlatformResult(endpoint->Activate(client));
  if (code != kSuccess || !client) {
    code = code != kSuccess ? code : kNoDevice;
    LogWasapiResult(u"Failed to activate audio client for device info retrieval: %s", code);
    return code;
  }
  TWasapiWaveFormat mix;
  code = MapPlatformResult(client->GetMixFormat(mix));
  if (code != kSuccess) {
    LogWasapiResult(u"Failed to retrieve mix format for device info retrieval: %s", code);
    return code;
  }
  // The mix format comes first and is the only entry without the exclusive flag, so it alone
  // answers questions about shared mode.
  AddWasapiNativeFormat(info, mix, 0);

  TWasapiWaveFormat device;
  // The device format counts only if the client also accepts it exclusively. If either call fails,
  // the formats are found by probing instead.
  if (endpoint->GetDeviceFormat(device) == kWasapiPlatformOk &&
      client->IsFormatSupported(true, device) == kWasapiPlatformOk) {
    AddWasapiNativeFormat(info, device, kNativeFormatExclusive);
    // The loop overwrites the rate in place, so the device's own rate is remembered. Skipping it
    // keeps the format from being listed twice.
    const int own = device.mSamplesPerSecond;
    for (const int rate : kWasapiProbeRates) {
      if (rate == own) {
        continue;
      }
      device.mSamplesPerSecond = rate;
      if (client->IsFormatSupported(true, device) == kWasapiPlatformOk) {
        AddWasapiNativeFormat(info, device, kNativeFormatExclusive);
      }
    }
  } else {
    // The probes carry the mix format's channels: the device plays at least those.
    ProbeWasapiExclusiveFormats(*client, mix.mChannels, info);
  }
  DeriveWasapiRanges(info);
  result = std::move(info);
  return kSuccess;
}

// ---- opening

TWasapiDevice::TDevice::TDevice() = default;

// Uninit returns at once when nothing is open, so an explicit Uninit before the destruction does
// no harm.
TWasapiDevice::TDevice::~TDevice() { Uninit(); }

// Negotiates one stream in the order endpoint, client, format, buffer, service. Each failure goes
// through fail and a break to the single exit at the bottom, which drops the client and writes one
// log line. On success the stream owns an initialized client that has no event handle yet;
// CreateStreamEvent has to add it before the stream starts.
int TWasapiDevice::TDevice::InitStream(TDeviceContext& context, int direction, const TStreamConfig& config,
                                       TStream& stream) {
  const bool exclusive = config.mShareMode == kExclusive;
  // Both share modes are event driven: the client signals an event instead of being polled.
  uint32_t flags = kWasapiStreamEventCallback;
  if (direction == kLoopback) {
    flags |= kWasapiStreamLoopback;
  }
  // Only the shared engine can convert the sample format and the rate. In exclusive mode the
  // format has to be one the device takes itself.
  if (!exclusive) {
    flags |= kWasapiStreamAutoConvertPcm | kWasapiStreamSrcDefaultQuality;
  }
  stream.mShareMode = config.mShareMode;
  const char16_t* message = nullptr;
  int result = kSuccess;
  const auto fail = [&](const char16_t* text, int code) {
    message = text;
    result = code;
  };
  std::unique_ptr<TWasapiEndpoint> endpoint;
  std::unique_ptr<TWasapiAudioClient>& client = stream.mpClient;
  do {
    int code = MapPlatformResult(context.Platform().GetEndpoint(WasapiEndpointDirection(direction), config.mDeviceId, endpoint));
    if (code != kSuccess || !endpoint) {
      fail(u"Failed to retrieve IMMDevice.", code != kSuccess ? code : kNoDevice);
      break;
    }
    code = MapPlatformResult(endpoint->Activate(client));
    if (code != kSuccess || !client) {
      fail(u"Failed to activate device.", code != kSuccess ? code : kNoDevice);
      break;
    }

    TWasapiWaveFormat format;
    if (exclusive) {
      // Nothing converts in exclusive mode, so the device's own format is used and must be
      // accepted. The probing of GetDeviceInfo is not repeated here.
      if (endpoint->GetDeviceFormat(format) != kWasapiPlatformOk ||
          client->IsFormatSupported(true, format) != kWasapiPlatformOk) {
        fail(u"Failed to find best device mix format.", kShareModeNotSupported);
        break;
      }
    } else if (client->GetMixFormat(format) != kWasapiPlatformOk) {
      fail(u"Failed to find best device mix format.", kFormatNotSupported);
      break;
    }
    // The rate before any replacement; it decides below whether the engine would have to resample.
    const int mixRate = format.mSamplesPerSecond;
    if (!exclusive) {
      // Shared mode keeps the channel count of the mix format and replaces the sample format and
      // the rate with the requested ones. An unknown format or a rate of 0 keeps what the mix
      // format has.
      const int code = config.mFormat != kWasapiFormatUnknown ? config.mFormat : WasapiFormatOfWave(format);
      const int rate = mSampleRate != 0 ? mSampleRate : format.mSamplesPerSecond;
      // The format is rebuilt in the next step, so the speaker mask of the mix format is saved
      // first. Without it the channel map derived below could describe another layout.
      const uint32_t mask = format.mChannelMask;
      format = WasapiWaveOfFormat(code, format.mChannels, rate);
      if (mask != 0) {
        format.mChannelMask = mask;
      }
    } else if (mSampleRate != 0 && mSampleRate != format.mSamplesPerSecond) {
      format.mSamplesPerSecond = mSampleRate;
      // A new rate changes the format that was accepted above, so the client has to be asked
      // again.
      if (client->IsFormatSupported(true, format) != kWasapiPlatformOk) {
        fail(u"Sample rate not supported.", kShareModeNotSupported);
        break;
      }
    }
    // The stream must end up in the requested sample format, because the converter set up later
    // handles no difference between the internal and the client format. In exclusive mode this is
    // where a request that differs from the device format fails.
    const int streamFormat = WasapiFormatOfWave(format);
    if (config.mFormat != kWasapiFormatUnknown && streamFormat != config.mFormat) {
      fail(u"Native format not supported.", exclusive ? kShareModeNotSupported : kFormatNotSupported);
      break;
    }
    stream.mInternalFormat = streamFormat;
    stream.mInternalChannels = format.mChannels;
    stream.mInternalRate = format.mSamplesPerSecond;
    WasapiChannelMapFromMask(format.mChannelMask, format.mChannels, stream.mInternalMap);

    // An exclusive stream is initialized with equal buffer and period durations, so its buffer
    // holds exactly one period.
    stream.mPeriods = exclusive ? 1 : std::max(1, mConfig.mPeriods);
    int periodSize = mConfig.mPeriodSize;
    const int rate = std::max(1, format.mSamplesPerSecond);
    // 480 frames at 48000 Hz give 10000 microseconds. The product needs 64 bits: 4096 * 1000000
    // already exceeds an int.
    const int64_t durationMicroseconds = static_cast<int64_t>(periodSize) * 1000000 / rate;

    if (exclusive) {
      int64_t defaultPeriod = 0;
      int64_t minimumPeriod = 0;
      client->GetDevicePeriod(defaultPeriod, minimumPeriod);
      // The platform counts in units of 100 ns, hence the factor 10: 10000 microseconds become
      // 100000 units. A period below the device's minimum is raised to it.
      int64_t duration = std::max(durationMicroseconds * 10, minimumPeriod);
      int answer = client->Initialize(true, flags, duration, duration, format);
      // A refused period grows by 16 units, or 1.6 microseconds, per attempt until it is accepted,
      // another answer comes, or it has passed 5000000 units, which is half a second.
      while (answer == kWasapiPlatformInvalidDevicePeriod && duration <= kWasapiLongestExclusivePeriod) {
        duration += kWasapiExclusivePeriodStep;
        answer = client->Initialize(true, flags, duration, duration, format);
      }
      // After this answer the client reports the aligned buffer size, and the duration is computed
      // back from it: 448 frames at 44100 Hz give 101587 units. The refused client cannot be
      // initialized with the new duration, so another one is activated first.
      if (answer == kWasapiPlatformBufferSizeNotAligned) {
        int frames = 0;
        client->GetBufferSize(frames);
        const int64_t aligned = static_cast<int64_t>(10000000.0 / rate * frames + 0.5);
        client.reset();
        code = MapPlatformResult(endpoint->Activate(client));
        if (code != kSuccess || !client) {
          fail(u"Failed to activate device.", code != kSuccess ? code : kNoDevice);
          break;
        }
        answer = client->Initialize(true, flags, aligned, aligned, format);
      }
      if (answer != kWasapiPlatformOk) {
        fail(u"Failed to initialize device in exclusive mode", MapPlatformResult(answer));
        break;
      }
    } else {
      // The low-latency path runs without the engine's conversion flags, so it is tried only when
      // the rate is left open or equals the mix rate.
      const bool converting = (flags & kWasapiStreamAutoConvertPcm) != 0 && mSampleRate != 0 && mSampleRate != mixRate;
      if (!converting) {
        int defaultPeriod = 0;
        int fundamental = 0;
        int minimum = 0;
        int maximum = 0;
        const int answer = client->GetSharedModeEnginePeriod(format, defaultPeriod, fundamental, minimum, maximum);
        if (answer == kWasapiPlatformOk) {
          // Integer division rounds down to a multiple of the fundamental period, and the result
          // is then held within the limits. With a fundamental of 128, 500 frames become 384,
          // which is less than asked, so the other path is used. With all three values at 480, 448
          // frames become 0 and are raised to 480, which is accepted.
          const int rounded = fundamental > 0 ? periodSize / fundamental * fundamental : periodSize;
          const int chosen = rounded > maximum ? maximum : std::max(rounded, minimum);
          if (chosen < periodSize) {
            LogWasapi(TString(u"Not using IAudioClient3 because the desired period size is larger than the maximum "
                              u"supported by IAudioClient3."));
          } else if (client->InitializeSharedAudioStream(
                         flags & ~(kWasapiStreamAutoConvertPcm | kWasapiStreamSrcDefaultQuality), chosen, format) ==
                     kWasapiPlatformOk) {
            // The granted period is the whole buffer here. The flag also keeps the initialization
            // further down from running on a client that is already initialized.
            stream.mLowLatency = true;
            periodSize = chosen;
            stream.mPeriods = 1;
          } else {
            LogWasapi(TString(u"Failed to initialize IAudioClient3 shared stream. Falling back to IAudioClient."));
          }
        } else if (answer != kWasapiPlatformNoInterface) {
          LogWasapi(TString(u"IAudioClient3 GetSharedModeEnginePeriod failed. Falling back to IAudioClient2."));
        }
      }
      // Reached when the low-latency path was not tried or did not succeed. The buffer duration
      // covers all periods: 10000 microseconds * 10 * 2 periods are 200000 units, or 20 ms. The
      // period argument stays 0, as shared mode leaves it to the engine.
      if (!stream.mLowLatency) {
        const int answer =
            client->Initialize(false, flags, durationMicroseconds * 10 * stream.mPeriods, 0, format);
        if (answer == kWasapiPlatformAccessDenied) {
          fail(u"Failed to initialize device. Access denied.", kAccessDenied);
          break;
        }
        if (answer == kWasapiPlatformDeviceInUse) {
          fail(u"Failed to initialize device. Device in use.", kBusy);
          break;
        }
        if (answer != kWasapiPlatformOk) {
          fail(u"Failed to initialize device.", MapPlatformResult(answer));
          break;
        }
      }
    }

    if (stream.mLowLatency) {
      // The chosen period was accepted as it is, so the buffer size is not queried.
      stream.mPeriodFrames = periodSize;
      stream.mBufferFrames = periodSize;
    } else {
      int frames = 0;
      // The engine may grant another size than asked for, so the period is derived from the real
      // buffer: 1056 frames in 2 periods give 528.
      code = MapPlatformResult(client->GetBufferSize(frames));
      if (code != kSuccess || frames <= 0) {
        fail(u"Failed to get audio client's actual buffer size.", code != kSuccess ? code : kInvalidOperation);
        break;
      }
      stream.mBufferFrames = frames;
      stream.mPeriodFrames = std::max(1, frames / stream.mPeriods);
    }
    // Loopback reads from its client just as capture does, so it asks for the same service.
    code = MapPlatformResult(client->GetService(direction != kPlayback));
    if (code != kSuccess) {
      fail(u"Failed to get audio client service.", code);
      break;
    }
    stream.mName = endpoint->FriendlyName();
    stream.mId = endpoint->Id();
  } while (false);

  if (result != kSuccess) {
    // Only the client is dropped here. The other fields that were already filled in are cleared
    // when Init calls ReleaseStreams.
    client.reset();
    LogWsapi(DeviceLogText(u"%s: %s", {message, ResultDescription(result)}));
  }
  return result;
}

int TWasapiDevice::TDevice::CreateStreamEvent(TStream& stream, bool capture, bool signalled) {
  // Cleared first, so that a failure does not report an older, unrelated error.
  errno = 0;
  stream.mpEvent = TThreadEvent::TryCreate();
  if (!stream.mpEvent) {
    const int result = MapSystemError(errno);
    LogWsapi(DeviceLogText(capture ? u"Failed to create event for capture: %s" : u"Failed to create event for playback: %s",
                           {ResultDescription(result)}));
    return result != kSuccess ? result : kError;
  }
  // Init asks for this on the playback side only: the first wait for the stream returns at once,
  // while a capture stream has to wait until the device delivers data.
  if (signalled) {
    stream.mpEvent->Signal();
  }
  return MapPlatformResult(stream.mpClient->SetEventHandle(stream.mpEvent.get()));
}

void TWasapiDevice::TDevice::FillClientDefaults(TStream& stream, const TStreamConfig& config) {
  // An unknown format or a channel count of 0 in the configuration means that the stream's own
  // value is taken.
  stream.mClientFormat = config.mFormat != kWasapiFormatUnknown ? config.mFormat : stream.mInternalFormat;
  stream.mClientChannels = config.mChannels != 0 ? config.mChannels : stream.mInternalChannels;
  std::copy(std::begin(config.mChannelMap), std::end(config.mChannelMap), stream.mClientMap);
  // A map whose first entry is none counts as not given, and one is chosen: the device's map when
  // the channel counts match, an empty one in mixing mode 1, otherwise the default layout for the
  // client's count.
  if (stream.mClientMap[0] != kWasapiChannelNone) {
    return;
  }
  if (stream.mClientChannels == stream.mInternalChannels) {
    std::copy(std::begin(stream.mInternalMap), std::end(stream.mInternalMap), stream.mClientMap);
  } else if (config.mMixingMode == 1) {
    std::fill(std::begin(stream.mClientMap), std::end(stream.mClientMap), kWasapiChannelNone);
  } else {
    WasapiDefaultChannelMap(stream.mClientChannels, stream.mClientMap);
  }
}

void TWasapiDevice::TDevice::BuildConverter(TStream& stream, bool capture) {
  const int mixingMode = capture ? mConfig.mCapture.mMixingMode : mConfig.mPlayback.mMixingMode;
  // The converter works in the direction of the data: from device to client for capture, from
  // client to device for playback. Both calls pass the internal sample format, which equals the
  // client format, since InitStream rejects a stream that differs from the requested one.
  if (capture) {
    stream.mConverter.Setup(stream.mInternalFormat, stream.mInternalChannels, stream.mInternalMap,
                            stream.mClientChannels, stream.mClientMap, mixingMode);
  } else {
    stream.mConverter.Setup(stream.mInternalFormat, stream.mClientChannels, stream.mClientMap,
                            stream.mInternalChannels, stream.mInternalMap, mixingMode);
  }
  stream.mIntermediate.clear();
  // A passthrough needs no intermediate buffer. Otherwise it is allocated here, ahead of the audio
  // thread's work.
  if (stream.mConverter.Method() != TChannelConverter::kPassthrough) {
    // A whole buffer, which can be more than the periods asked for.
    const int frames = std::max(stream.mBufferFrames, stream.mPeriodFrames * stream.mPeriods);
    // With 1057 buffer frames in 2 periods the period is 528, and 2 * 528 = 1056 frames would be
    // one too few.
    stream.mIntermediate.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(stream.ClientFrameBytes()), 0);
  }
}

int TWasapiDevice::TDevice::Init(TDeviceContext& context, const TDeviceConfig* config) {
  if (!config) {
    return kInvalidArgument;
  }
  // An open device has to go through Uninit first. The check comes before anything is changed, so
  // the running streams are not disturbed.
  if (mState.load(std::memory_order_acquire) != kUninitialised) {
    return kDeviceAlreadyInitialized;
  }
  const int type = config->mDeviceType;
  // A channel count of 0 is allowed, as FillClientDefaults replaces it later. A map is checked
  // only if its first entry is set.
  const auto validSide = [](const TStreamConfig& side) {
    const int channels = side.mChannels;
    return channels >= 0 && channels <= kWasapiMaxChannels &&
           (side.mChannelMap[0] == kWasapiChannelNone || IsValidWasapiChannelMap(side.mChannelMap, channels));
  };
  const bool captures = type == kCapture || type == kDuplex || type == kLoopback;
  const bool plays = type == kPlayback || type == kDuplex;
  if ((!captures && !plays) || ((type == kCapture || type == kDuplex) && !validSide(config->mCapture)) ||
      ((plays || type == kLoopback) && !validSide(config->mPlayback)) ||
      (type == kLoopback && config->mPlayback.mShareMode == kExclusive)) {
    return kInvalidDeviceConfig;
  }
  ReleaseStreams();
  // The configuration is copied, so the caller's object need not outlive this call, and the steps
  // below read the copy.
  mConfig = *config;
  mDeviceType = type;
  mSampleRate = config->mSampleRate;
  mWorkResult.store(kSuccess, std::memory_order_release);

  if (captures) {
    // Loopback uses the capture stream and its settings, although it opens a render endpoint.
    int result = InitStream(context, type == kLoopback ? kLoopback : kCapture, mConfig.mCapture, mCapture);
    if (result == kSuccess) {
      result = CreateStreamEvent(mCapture, true, false);
    }
    if (result != kSuccess) {
      ReleaseStreams();
      return result;
    }
  }
  if (plays) {
    int result = InitStream(context, kPlayback, mConfig.mPlayback, mPlayback);
    if (result == kSuccess) {
      result = CreateStreamEvent(mPlayback, false, true);
    }
    if (result != kSuccess) {
      // If playback fails in a duplex device, the capture stream that is already open goes too.
      ReleaseStreams();
      return result;
    }
  }
  mCapture.mStarted.store(false, std::memory_order_release);
  mPlayback.mStarted.store(false, std::memory_order_release);

  // The null entries stand for directions not in use. The conversion set up below depends on these
  // values, so they are checked first.
  for (TStream* stream : {captures ? &mCapture : nullptr, plays ? &mPlayback : nullptr}) {
    if (stream && (stream->mInternalFormat == kWasapiFormatUnknown || stream->mInternalChannels < 1 ||
                   stream->mInternalChannels > kWasapiMaxChannels || stream->mInternalRate == 0)) {
      ReleaseStreams();
      return kInvalidArgument;
    }
  }
  if (mSampleRate == 0) {
    // A rate left open is taken from the device; in a duplex device the playback side decides.
    mSampleRate = plays ? mPlayback.mInternalRate : mCapture.mInternalRate;
  }
  if (captures) {
    FillClientDefaults(mCapture, mConfig.mCapture);
    BuildConverter(mCapture, true);
  }
  if (plays) {
    FillClientDefaults(mPlayback, mConfig.mPlayback);
    BuildConverter(mPlayback, false);
  }

  for (TStream* stream : {captures ? &mCapture : nullptr, plays ? &mPlayback : nullptr}) {
    if (!stream) {
      continue;
    }
    const bool capture = stream == &mCapture;
    const TString& id = capture ? mConfig.mCapture.mDeviceId : mConfig.mPlayback.mDeviceId;
    TDeviceInfo info;
    // The query only serves the name. If it fails, the stream gets a generic one and Init goes on.
    if (GetDeviceInfo(context, capture && type != kLoopback ? kCapture : kPlayback, id, info) == kSuccess) {
      stream->mName = info.mName;
    } else if (id.IsEmpty()) {
      stream->mName = TString(capture ? u"Default Capture Device" : u"Default Playback Device");
    } else {
      stream->mName = TString(capture ? u"Capture Device" : u"Playback Device");
    }
  }

  mpWakeEvent = TThreadEvent::TryCreate();
  mpStartedEvent = TThreadEvent::TryCreate();
  mpStoppedEvent = TThreadEvent::TryCreate();
  mpThreadEndedEvent = TThreadEvent::TryCreate();
  errno = 0;
  // Set by the creating thread before the new one exists, so Uninit cannot see false while the
  // thread is just beginning. If no thread comes up, it has to be cleared here, because nobody
  // else would do it.
  mThreadInside.store(true, std::memory_order_release);
  // The thread is started only if all four events exist; a missing one leads to the same failure
  // branch as a failed start.
  const uint32_t thread =
      mpWakeEvent && mpStartedEvent && mpStoppedEvent && mpThreadEndedEvent
          ? StartThread(&AudioThread, this, kThreadRoleNone, kThreadPriorityTimeCritical, TString(u"WASAPI Audio"))
          : 0;
  if (thread == 0) {
    mThreadInside.store(false, std::memory_order_release);
    const int result = MapSystemError(errno) != kSuccess ? MapSystemError(errno) : kError;
    ReleaseStreams();
    LogWsapi(DeviceLogText(u"FAILED to create audio thread: %s", {ResultDescription(result)}));
    return result;
  }
  mThreadRunning = true;
  // Waits without a limit for the new thread's first stopped signal. This also consumes the
  // signal, so Init does not return before the thread has reported.
  mpStoppedEvent->Wait(-1);

  if (captures) {
    LogOpened(mCapture, true);
  }
  if (plays) {
    LogOpened(mPlayback, false);
  }
  return kSuccess;
}

void TWasapiDevice::TDevice::LogOpened(const TStream& stream, bool capture) const {
  LogWasapi(DeviceLogText(capture ? u"Successfully opened capture device: '%s' (%s)"
                                  : u"Successfully opened playback device: '%s' (%s)",
                          {stream.mName, stream.IsExclusive() ? u"Exlusive" : u"Shared"}));
  // The arrows follow the data, so a capture line reads from device to client and a playback line
  // from client to device.
  const bool fromDevice = capture;
  LogWasapi(DeviceLogText(u"  Format:     '%s' -> '%s'",
                          {FormatName(fromDevice ? stream.mInternalFormat : stream.mClientFormat),
                           FormatName(fromDevice ? stream.mClientFormat : stream.mInternalFormat)}));
  LogWasapi(DeviceLogText(u"  Channels:    %d -> %d",
                          {fromDevice ? stream.mInternalChannels : stream.mClientChannels,
                           fromDevice ? stream.mClientChannels : stream.mInternalChannels}));
  LogWasapi(DeviceLogText(u"  Sample Rate: %d -> %d",
                          {fromDevice ? stream.mInternalRate : mSampleRate, fromDevice ? mSampleRate : stream.mInternalRate}));
  LogWasapi(DeviceLogText(u"  Buffer Size: %d*%d (%d)",
                          {stream.mPeriodFrames, stream.mPeriods, stream.mPeriodFrames * stream.mPeriods}));
}

int TWasapiDevice::TDevice::Start() {
  const int state = mState.load(std::memory_order_acquire);
  if (state == kUninitialised) {
    return kDeviceNotInitialized;
  }
  if (state == kStarted) {
    return kInvalidOperation;
  }
  // The lock keeps the event handshakes of Start and Stop from overlapping.
  const std::lock_guard<std::mutex> lock(mLock);
  mState.store(kStarting, std::memory_order_release);
  // A stop the thread made by itself left its stopped event signalled: the next stop must
  // wait for the thread again.
  mpStoppedEvent->Wait(0);
  // The wake event serves both Start and Uninit, and mState says which of them is meant. That is
  // why the state is stored before the signal.
  mpWakeEvent->Signal();
  // Returns once the thread has tried to start the streams; mWorkResult holds how that went. Only
  // a failure sets the state here.
  mpStartedEvent->Wait(-1);
  const int result = mWorkResult.load(std::memory_order_acquire);
  if (result != kSuccess) {
    mState.store(kStopped, std::memory_order_release);
  }
  return result;
}

int TWasapiDevice::TDevice::Stop() {
  const int state = mState.load(std::memory_order_acquire);
  if (state == kUninitialised) {
    return kDeviceNotInitialized;
  }
  if (state == kStopped) {
    return kInvalidOperation;
  }
  const std::lock_guard<std::mutex> lock(mLock);
  // The new state has to be visible before the stream events are signalled, or a woken thread
  // would find the old one and go on.
  mState.store(kStopping, std::memory_order_release);
  // A thread waiting for a stream returns at once.
  if (mCapture.mpEvent) {
    mCapture.mpEvent->Signal();
  }
  if (mPlayback.mpEvent) {
    mPlayback.mpEvent->Signal();
  }
  // The wait has a limit. After a timeout the caller gets kBusy and the state remains kStopping,
  // while the streams stay allocated for the thread.
  if (!mpStoppedEvent->Wait(kThreadWaitMilliseconds)) {
    LogWsapi(TString(u"Timeout while waiting for the audio thread to terminate"));
    return kBusy;
  }
  return kSuccess;
}

int TWasapiDevice::TDevice::Uninit() {
  // Nothing is open and no thread exists, so repeated calls succeed without effect.
  if (mState.load(std::memory_order_acquire) == kUninitialised && !mThreadRunning) {
    return kSuccess;
  }
  const int state = mState.load(std::memory_order_acquire);
  if (state == kStarted || state == kStarting) {
    Stop();
  }
  // Stored before the wake signal below, so the woken thread finds this state instead of
  // kStarting.
  mState.store(kUninitialised, std::memory_order_release);
  if (mThreadRunning) {
    mpWakeEvent->Signal();
    // A timeout is only logged. The loop below still waits until the thread has left, because
    // ReleaseStreams frees the clients and events it uses.
    if (!mpThreadEndedEvent->Wait(kThreadWaitMilliseconds)) {
      LogWsapi(TString(u"Timeout while waiting for the audio thread to terminate"));
    }
    // The thread's last touch of the device.
    while (mThreadInside.load(std::memory_order_acquire)) {
      std::this_thread::yield();
    }
    mThreadRunning = false;
  }
  ReleaseStreams();
  return kSuccess;
}

void TWasapiDevice::TStream::Reset() {
  // The event is detached first and outlives the client, so the client does not hold a handle to
  // an event that is gone. The remaining fields return to their unopened values, ready for another
  // Init.
  if (mpClient) {
    mpClient->SetEventHandle(nullptr);
  }
  mpClient.reset();
  mpEvent.reset();
  mClientFormat = kWasapiFormatUnknown;
  mClientChannels = 0;
  std::fill(std::begin(mClientMap), std::end(mClientMap), kWasapiChannelNone);
  mShareMode = kShared;
  mInternalFormat = kWasapiFormatUnknown;
  mInternalChannels = 0;
  mInternalRate = 0;
  std::fill(std::begin(mInternalMap), std::end(mInternalMap), kWasapiChannelNone);
  mPeriods = 0;
  mBufferFrames = 0;
  mPeriodFrames = 0;
  mLowLatency = false;
  mName.Clear();
  mId.Clear();
  mStarted.store(false, std::memory_order_release);
  mConverter = TChannelConverter();
  mIntermediate.clear();
}

void TWasapiDevice::TDevice::ReleaseStreams() {
  mCapture.Reset();
  mPlayback.Reset();
}

namespace {

// The stream's latency plus, in shared mode, one period; the period alone without a client or
// an answer.
float WasapiStreamLatency(const TWasapiDevice::TStream& stream, int sampleRate) {
  // 480 frames at 48000 Hz are 10 ms; without a rate the period counts as 0.
  const float period = sampleRate > 0 ? static_cast<float>(stream.mPeriodFrames) * 1000.0f / sampleRate : 0.0f;
  int64_t latency = 0;
  if (!stream.mpClient || stream.mpClient->GetStreamLatency(latency) != kWasapiPlatformOk) {
    return period;
  }
  // The client answers in units of 100 ns, 10000 to the millisecond. An answer of 100000 with a
  // period of 10 ms gives 20 ms in shared mode and 10 ms in exclusive mode.
  return static_cast<float>(latency) / 10000.0f + (stream.IsExclusive() ? 0.0f : period);
}

}  // namespace

float TWasapiDevice::TDevice::PlaybackLatency() const { return WasapiStreamLatency(mPlayback, mSampleRate); }

float TWasapiDevice::TDevice::CaptureLatency() const { return WasapiStreamLatency(mCapture, mSampleRate); }
