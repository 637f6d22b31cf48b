/*
 * Drives a playback device, optionally with capture, through TWasapiDevice. EnumerateDevices fills
 * parallel name and info lists, Open turns the selected indexes into a device configuration, and
 * the device then calls OnAudioData with blocks. A block goes from interleaved frames into float
 * buffers, through the player and back into interleaved frames. Open fixes the formats and buffer
 * sizes before Start, so the audio thread reads them without a lock. Close raises mClosing around
 * the stop, which lets OnDeviceStopped tell a wanted stop from an unexpected one.
 */
#include "audio_io/audio/Wasapi.h"

#include "audio_io/audio/AudioDriverHost.h"
#include "audio_io/common/DeviceLogText.h"
#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/StereoBuffer.h"
#include "formats/audio/SampleConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWasapiClientChannels = 2;

void LogWasapiDriver(const TString& text) { WriteLogEntry(TString(u"WASAPI"), text); }

void LogWasapiDriver(const char16_t* pattern, std::initializer_list<TDeviceLogArgument> arguments) {
  LogWasapiDriver(DeviceLogText(pattern, arguments));
}

const char16_t* WasapiDescription(int result) { return TWasapiDevice::ResultDescription(result); }

// Two bytes have no case of their own: they share the 16 bit default with the sizes not listed.
EAudioSampleResolution WasapiResolutionOfBytes(int bytes) {
  switch (bytes) {
    case 1:
      return kAudioResolution8Bit;
    case 3:
      return kAudioResolution24Bit;
    case 4:
      return kAudioResolution32Bit;
    case 8:
      return kAudioResolution64Bit;
    default:
      return kAudioResolution16Bit;
  }
}

// Interleaved stereo frames of a client format into the two float channels at +-32768.
void WasapiFramesToFloats(int format, const void* input, float* left, float* right, int frames) {
  const auto* bytes = static_cast<const uint8_t*>(input);
  switch (format) {
    case kWasapiFormatUnsigned8:
      for (int frame = 0; frame < frames; ++frame) {
        // Unsigned samples are centred on 128, so 128 gives 0, 0 gives -32768 and 255 gives 127 *
        // 256 = 32512.
        left[frame] = static_cast<float>((static_cast<int>(bytes[2 * frame]) - 128) * 256);
        right[frame] = static_cast<float>((static_cast<int>(bytes[2 * frame + 1]) - 128) * 256);
      }
      break;
    case kWasapiFormatInt16:
      for (int frame = 0; frame < frames; ++frame) {
        int16_t samples[2];
        // The copy avoids reading int16_t through a byte pointer of unknown alignment. A frame is
        // two samples of two bytes, hence the step of 4.
        std::memcpy(samples, bytes + 4 * frame, sizeof(samples));
        left[frame] = static_cast<float>(samples[0]);
        right[frame] = static_cast<float>(samples[1]);
      }
      break;
    case kWasapiFormatInt24:
      DeinterleaveInt24(bytes, left, right, frames);
      break;
    // Both formats fill one 32-bit word per sample and share the full-scale conversion.
    case kWasapiFormatInt24In32:
    case kWasapiFormatInt32:
      DeinterleaveInt32(static_cast<const int32_t*>(input), left, right, frames);
      break;
    case kWasapiFormatFloat32:
      DeinterleaveFloat32(static_cast<const float*>(input), left, right, frames);
      break;
    default:
      // Silence rather than an early return, so the player does not get the samples of an earlier
      // block again.
      std::fill(left, left + frames, 0.0f);
      std::fill(right, right + frames, 0.0f);
      break;
  }
}

// The way back for playback. Only the 8 and 16 bit conversions take the dither flag; the wider
// formats are written without it.
void WasapiFloatsToFrames(int format, const float* left, const float* right, void* output, int frames, bool dither) {
  switch (format) {
    case kWasapiFormatUnsigned8:
      InterleaveToUnsigned8(left, right, static_cast<uint8_t*>(output), frames, dither);
      break;
    case kWasapiFormatInt16:
      InterleaveToInt16(left, right, static_cast<int16_t*>(output), frames, dither);
      break;
    case kWasapiFormatInt24:
      InterleaveToInt24(left, right, static_cast<uint8_t*>(output), frames);
      break;
    case kWasapiFormatInt24In32:
    case kWasapiFormatInt32:
      InterleaveToInt32(left, right, static_cast<int32_t*>(output), frames);
      break;
    case kWasapiFormatFloat32:
      InterleaveToFloat32(left, right, static_cast<float*>(output), frames);
      break;
    default:
      std::memset(output, 0, static_cast<std::size_t>(frames) * kWasapiClientChannels *
                                 static_cast<std::size_t>(WasapiBytesPerSample(format)));
      break;
  }
}

const TWasapiDevice::TDeviceInfo* WasapiInfoAt(const std::vector<std::shared_ptr<TWasapiDevice::TDeviceInfo>>& infos,
                                              int index) {
  // The sign is tested before the cast, since -1 as size_t would be a huge number. An index beyond
  // a list that has become shorter also gives null.
  return index >= 0 && static_cast<std::size_t>(index) < infos.size() ? infos[static_cast<std::size_t>(index)].get()
                                                                       : nullptr;
}

}  // namespace

TWasapi::TWasapi() : TWasapi(MakeSystemWasapiPlatform()) {}

TWasapi::TWasapi(std::unique_ptr<TWasapiPlatform> platform)
    : mpContext(std::make_shared<TWasapiDevice::TDeviceContext>(std::move(platform))) {
  // A context that fails to initialize is dropped. From then on a null mpContext is the sign that
  // there is no WASAPI: EnumerateDevices leaves its lists empty and Open returns 1.
  const int result = mpContext->Initialize();
  if (result != TWasapiDevice::kSuccess) {
    LogWasapiDriver(u"FAILED to initialize context: %s", {WasapiDescription(result)});
    LogWasapiDriver(TString(u"No WASAPI devices will be available"));
    mpContext.reset();
  }
}

// The order counts. The device goes before the context it was opened from, and the change handler,
// which captures this, is removed while mpContext still exists, because OnAudioIOStopped does
// nothing without it.
TWasapi::~TWasapi() {
  CloseDevices();
  OnAudioIOStopped();
  ReleaseDevice();
  if (mpContext) {
    mpContext->ClearInfos();
  }
  mpContext.reset();
}

TString TWasapi::Name() const { return TString(u"WASAPI"); }

const TWasapiDevice::TDeviceInfo* TWasapi::OutputDeviceInfo(int index) const { return WasapiInfoAt(mOutputInfos, index); }

const TWasapiDevice::TDeviceInfo* TWasapi::InputDeviceInfo(int index) const { return WasapiInfoAt(mInputInfos, index); }

bool TWasapi::Exclusive() const {
  // Without a host the driver works in shared mode.
  const TAudioDriverHost* manager = CurrentAudioDriverHost();
  return manager && manager->OpensInExclusiveMode();
}

int TWasapi::NumInputChannelPairs() const {
  // The counts come from the configuration of the last Open. Close leaves it in place, so they can
  // still be read after closing.
  if (!mpConfig || (mpConfig->mDeviceType != TWasapiDevice::kDuplex && mpConfig->mDeviceType != TWasapiDevice::kCapture)) {
    return 0;
  }
  // At least one pair is reported once the direction is in use: 2 channels give 1 pair, and so
  // would 1 channel or 0.
  return std::max(1, mpConfig->mCapture.mChannels / 2);
}

int TWasapi::NumOutputChannelPairs() const {
  if (!mpConfig ||
      (mpConfig->mDeviceType != TWasapiDevice::kDuplex && mpConfig->mDeviceType != TWasapiDevice::kPlayback)) {
    return 0;
  }
  return std::max(1, mpConfig->mPlayback.mChannels / 2);
}

EAudioSampleResolution TWasapi::InputSampleFormat() const {
  // The capture stream has a client format only in an open device with an input; otherwise 16 bit
  // is reported.
  if (!IsInitialised() || !mpDevice || mInputDeviceIndex < 0) {
    return kAudioResolution16Bit;
  }
  return WasapiResolutionOfBytes(WasapiBytesPerSample(mpDevice->Capture().mClientFormat));
}

EAudioSampleResolution TWasapi::OutputSampleFormat() const {
  if (!IsInitialised() || !mpDevice) {
    return kAudioResolution16Bit;
  }
  return WasapiResolutionOfBytes(WasapiBytesPerSample(mpDevice->Playback().mClientFormat));
}

float TWasapi::OutputLatency() const {
  // While closed, the buffer length in milliseconds takes the place of the latency that the device
  // would report.
  return IsInitialised() && mpDevice ? mpDevice->PlaybackLatency() : mBufferLength;
}

float TWasapi::InputLatency() const {
  return IsInitialised() && mpDevice && mInputDeviceIndex >= 0 ? mpDevice->CaptureLatency() : mBufferLength;
}

bool TWasapi::IsSampleRateSupported(int sampleRate) const {
  const TWasapiDevice::TDeviceInfo* info = OutputDeviceInfo(mOutputDeviceIndex);
  if (!info) {
    return true;
  }
  const bool exclusive = Exclusive();
  // The rate and the share mode must match in the same entry. GetDeviceInfo adds a single shared
  // entry, the mix format, so in shared mode only the mix rate passes, even if the device takes
  // others exclusively.
  return std::any_of(info->mNativeFormats.begin(), info->mNativeFormats.end(), [&](const TWasapiDevice::TNativeFormat& f) {
    return f.mSampleRate == sampleRate && ((f.mFlags & TWasapiDevice::kNativeFormatExclusive) != 0) == exclusive;
  });
}

int TWasapi::PeriodSizeFor(int sampleRate, float bufferLengthMilliseconds) {
  // Rounds twice, first to whole frames and then to the granularity. 44100 Hz and 10 ms give 441
  // frames; 441 / 16 = 27.56 rounds to 28, so the period is 448.
  const int frames = RoundToInt(static_cast<double>(sampleRate) / 1000.0 * static_cast<double>(bufferLengthMilliseconds));
  return RoundToInt(static_cast<double>(frames) / kPeriodGranularity) * kPeriodGranularity;
}

int TWasapi::NearestNativeRate(const TWasapiDevice::TDeviceInfo& info, int sampleRate, bool exclusive) {
  int nearest = sampleRate;
  // -1 means that no entry of the share mode has been seen yet. For 50000 among 44100 and 48000
  // the distance goes from -1 to 5900 and then to 2000, so 48000 is returned.
  int64_t distance = -1;
  for (const TWasapiDevice::TNativeFormat& format : info.mNativeFormats) {
    if (((format.mFlags & TWasapiDevice::kNativeFormatExclusive) != 0) != exclusive) {
      continue;
    }
    // The difference is taken in 64 bits, so it cannot overflow for two int rates.
    const int64_t away = std::llabs(static_cast<int64_t>(format.mSampleRate) - sampleRate);
    if (distance < 0 || away < distance) {
      distance = away;
      nearest = format.mSampleRate;
    }
  }
  return nearest;
}

int TWasapi::RequestedFormat(const TWasapiDevice::TDeviceInfo& info) {
  // Two passes, exclusive entries first. This order holds in shared mode too, where the device
  // layer requests the chosen format with the engine's conversion switched on.
  for (const bool exclusiveOnes : {true, false}) {
    for (const TWasapiDevice::TNativeFormat& format : info.mNativeFormats) {
      const bool exclusive = (format.mFlags & TWasapiDevice::kNativeFormatExclusive) != 0;
      if (format.mFormat != kWasapiFormatUnknown && exclusive == exclusiveOnes) {
        return format.mFormat;
      }
    }
  }
  return kWasapiFormatInt16;
}

// ---- hot-plug

void TWasapi::OnAudioIOStarted() {
  // mListening keeps repeated start notices from installing the handler again. The handler touches
  // nothing but the watch, because it may run on a thread that must not change the device lists.
  if (mpContext && !mListening) {
    mpContext->Platform().SetDeviceChangeHandler([this] { mHotPlug.Signal(); });
    mListening = true;
  }
}

void TWasapi::OnAudioIOStopped() {
  if (mpContext && mListening) {
    mpContext->Platform().SetDeviceChangeHandler(nullptr);
    mListening = false;
  }
}

void TWasapi::OnIdle() {
  if (!mHotPlug.TakeDue()) {
    return;
  }
  const TAudioDriverHost* manager = CurrentAudioDriverHost();
  if (manager && manager->RescansHotPluggedDevices()) {
    RescanDevices();
  }
}

// ---- devices

void TWasapi::EnumerateDevices() {
  // Names and infos are parallel: an index into one is an index into the other. They are cleared
  // together, and each insertion below has to go into both at the same place.
  mInputDeviceNames.clear();
  mInputInfos.clear();
  mOutputDeviceNames.clear();
  mOutputInfos.clear();
  if (!mpContext) {
    LogWasapiDriver(TString(u"Failed to enumerate device (no context present)"));
    return;
  }
  const int result = mpContext->GetDevices();
  if (result != TWasapiDevice::kSuccess) {
    LogWasapiDriver(u"Failed to retrieve device information: %s", {WasapiDescription(result)});
    return;
  }
  // One row per direction lets a single loop fill the capture and the playback lists; only the
  // targets and the log texts differ.
  struct TWasapiListing {
    int mDirection;
    const std::vector<TWasapiDevice::TDeviceInfo>* mEndpoints;
    TStringDeque* mNames;
    std::vector<std::shared_ptr<TWasapiDevice::TDeviceInfo>>* mInfos;
    const char16_t* mFailed;
    const char16_t* mSkipped;
    const char16_t* mFound;
    const char16_t* mDefaultName;
  };
  const TWasapiListing listings[] = {
      {TWasapiDevice::kCapture, &mpContext->CaptureInfos(), &mInputDeviceNames, &mInputInfos,
       u"Failed to query device info for input device: %s (%s)", u"Skipping input device: %s (device has no input channels)",
       u"Found input device: %s", u"Default Capture Device"},
      {TWasapiDevice::kPlayback, &mpContext->PlaybackInfos(), &mOutputDeviceNames, &mOutputInfos,
       u"Failed to query device info for output device: %s (%s)",
       u"Skipping output device: %s (device has no output channels)", u"Found output device: %s",
       u"Default Playback Device"},
  };
  for (const TWasapiListing& listing : listings) {
    for (const TWasapiDevice::TDeviceInfo& endpoint : *listing.mEndpoints) {
      auto info = std::make_shared<TWasapiDevice::TDeviceInfo>();
      // GetDevices fills in just the id, the name and the default flag. The formats and the
      // channel range that the driver needs later come from this query.
      const int queried = TWasapiDevice::GetDeviceInfo(*mpContext, listing.mDirection, endpoint.mId, *info);
      if (queried != TWasapiDevice::kSuccess) {
        LogWasapiDriver(listing.mFailed, {endpoint.mName, WasapiDescription(queried)});
        // An endpoint that cannot be queried is left out, and the enumeration goes on with the
        // next one.
        continue;
      }
      if (info->mMaximumChannels == 0) {
        LogWasapiDriver(listing.mSkipped, {endpoint.mName});
        continue;
      }
      LogWasapiDriver(listing.mFound, {info->mName});
      listing.mNames->push_back(info->mName);
      listing.mInfos->push_back(info);
      // Both entries of the default endpoint share one info object. Endpoints A, B (default) and C
      // end up as Default, A, B, C, so indexes 0 and 2 lead to the same info and a refresh in Open
      // shows through both.
      if (endpoint.mIsDefault) {
        listing.mNames->push_front(ExpandProductPlaceholders(TString(listing.mDefaultName)));
        listing.mInfos->insert(listing.mInfos->begin(), info);
      }
    }
  }
}

void TWasapi::ReleaseDevice() {
  if (mpDevice) {
    mpDevice->Uninit();
    mpDevice.reset();
  }
}

int TWasapi::Open(int sampleRate) {
  // Looked up here rather than through OutputDeviceInfo because Open writes refreshed data into
  // the info, and that method returns a const pointer.
  TWasapiDevice::TDeviceInfo* output = mOutputDeviceIndex >= 0 && static_cast<std::size_t>(mOutputDeviceIndex) < mOutputInfos.size()
                                           ? mOutputInfos[static_cast<std::size_t>(mOutputDeviceIndex)].get()
                                           : nullptr;
  if (!output || !mpContext) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(u"No playback device selected")), 2);
    return 1;
  }
  // The old device is released before the formats and buffers its thread reads are changed further
  // down.
  ExchangeRunning(false);
  ExchangeInitialised(false);
  ReleaseDevice();
  TWasapiDevice::TDeviceInfo* input =
      mInputDeviceIndex >= 0 && static_cast<std::size_t>(mInputDeviceIndex) < mInputInfos.size()
          ? mInputInfos[static_cast<std::size_t>(mInputDeviceIndex)].get()
          : nullptr;
  // The device's formats may have changed since the enumeration, so the infos are refreshed in
  // place. A failure is only logged: GetDeviceInfo leaves its result untouched then, and Open goes
  // on with the older data.
  int result = TWasapiDevice::GetDeviceInfo(*mpContext, TWasapiDevice::kPlayback, output->mId, *output);
  if (result != TWasapiDevice::kSuccess) {
    LogWasapiDriver(u"Failed to update output device infos: %s", {WasapiDescription(result)});
  }
  if (input) {
    result = TWasapiDevice::GetDeviceInfo(*mpContext, TWasapiDevice::kCapture, input->mId, *input);
    if (result != TWasapiDevice::kSuccess) {
      LogWasapiDriver(u"Failed to update input device infos: %s", {WasapiDescription(result)});
    }
  }

  const bool exclusive = Exclusive();
  int rate = sampleRate;
  // Asking for 96000 in shared mode on a device with a 48000 mix format opens it at 48000.
  if (!IsSampleRateSupported(rate)) {
    rate = NearestNativeRate(*output, rate, exclusive);
  }
  auto config = std::make_shared<TWasapiDevice::TDeviceConfig>();
  config->mDeviceType = input ? TWasapiDevice::kDuplex : TWasapiDevice::kPlayback;
  config->mSampleRate = rate;
  // Computed from the adjusted rate, so that the buffer length in milliseconds stays close to the
  // one asked for.
  config->mPeriodSize = PeriodSizeFor(rate, mBufferLength);
  config->mPeriods = kPeriods;
  config->mDataCallback = &TWasapi::OnAudioData;
  config->mStopCallback = &TWasapi::OnDeviceStopped;
  config->mUserData = this;
  const int shareMode = exclusive ? TWasapiDevice::kExclusive : TWasapiDevice::kShared;
  config->mPlayback.mDeviceId = output->mId;
  config->mPlayback.mShareMode = shareMode;
  config->mPlayback.mChannels = kWasapiClientChannels;
  config->mPlayback.mFormat = RequestedFormat(*output);
  if (input) {
    config->mCapture.mDeviceId = input->mId;
    config->mCapture.mShareMode = shareMode;
    config->mCapture.mChannels = kWasapiClientChannels;
    config->mCapture.mFormat = RequestedFormat(*input);
  }
  mpConfig = config;

  LogWasapiDriver(u"Trying to open playback device: '%s'...", {output->mName});
  if (input) {
    LogWasapiDriver(u"Trying to open capture device device: '%s'...", {input->mName});
  }
  LogWasapiDriver(u"Requested device config: Sample Rate: %d, Buffer Size: %d'", {rate, config->mPeriodSize});

  mpDevice = std::make_unique<TWasapiDevice::TDevice>();
  result = mpDevice->Init(*mpContext, config.get());
  if (result != TWasapiDevice::kSuccess) {
    LogWasapiDriver(u"Failed to configure device: %s", {WasapiDescription(result)});
    mpDevice.reset();
    // The hint about the option is added if exclusive mode was requested, or if the device refused
    // the share mode.
    const char16_t* message = exclusive || result == TWasapiDevice::kShareModeNotSupported
                                  ? u"Failed to initialize WASAPI device: %s\n\nIt may work when disabling 'Open in "
                                    u"exclusive mode' option..."
                                  : u"Failed to initialize WASAPI device: %s";
    ShowStatusMessage(FormatWithString(TString(message), TString(WasapiDescription(result))), 2);
    return 1;
  }

  // From here on the granted values replace the requested ones. A period of 480 frames at 48000 Hz
  // sets mBufferLength to 10 ms. With an input, the capture stream sets the period and the block
  // size for both directions.
  mSampleRate = mpDevice->SampleRate();
  const TWasapiDevice::TStream& periods = input ? mpDevice->Capture() : mpDevice->Playback();
  mBufferLength = mSampleRate > 0 ? static_cast<float>(periods.mPeriodFrames) * 1000.0f / mSampleRate : mBufferLength;
  // The block size is the whole device buffer, not one period. The float buffers take their size
  // from it.
  mBlockSize = input ? mpDevice->Capture().mBufferFrames : mpDevice->Playback().mBufferFrames;
  mHasInput = input != nullptr;
  mInputFormat = input ? mpDevice->Capture().mClientFormat : static_cast<int>(kWasapiFormatUnknown);
  mOutputFormat = mpDevice->Playback().mClientFormat;
  PassConfigurationToPlayer();
  ExchangeInitialised(true);

  // Sized before Start, since resizing allocates and replaces the channel lists that the audio
  // thread would already be using.
  mSamples.ResizeInput(input ? mBlockSize : 0);
  mSamples.ResizeOutput(mBlockSize);

  result = mpDevice->Start();
  if (result != TWasapiDevice::kSuccess) {
    LogWasapiDriver(TString(u"Failed to start playback device."));
    // Initialised was set before Start, so a failed start has to take it back and release the
    // device.
    ExchangeInitialised(false);
    ReleaseDevice();
    ShowStatusMessage(FormatWithString(TString(u"Failed to start WASAPI device: %s"), TString(WasapiDescription(result))),
                      2);
    return 1;
  }
  ExchangeRunning(true);
  return 0;
}

bool TWasapi::Close() {
  // The earlier value is kept and put back at the end, so an inner call would not clear the flag
  // of an outer one.
  const uint8_t wasClosing = mClosing.exchange(1, std::memory_order_acq_rel);
  // The running flag is cleared whatever the device's state is, but Stop is called only on a
  // device that is still started. One that has stopped by itself goes straight to the release.
  if (ExchangeRunning(false) && mpDevice && mpDevice->State() == TWasapiDevice::kStarted) {
    if (mpDevice->Stop() != TWasapiDevice::kSuccess) {
      LogWasapiDriver(TString(u"Failed to stop playback device."));
    }
  }
  const bool wasInitialised = ExchangeInitialised(false);
  if (wasInitialised) {
    ReleaseDevice();
  }
  // Restored only after the release, because the device's thread can still report the stop until
  // it has ended.
  mClosing.store(wasClosing, std::memory_order_release);
  return wasInitialised;
}

void TWasapi::SetBufferLength(float milliseconds) {
  // Open replaces this with the length the device grants, so the stored value can differ from the
  // argument afterwards. The reopening uses the rate granted last time.
  mBufferLength = milliseconds;
  if (!IsInitialised()) {
    return;
  }
  Close();
  Open(mSampleRate);
}

// ---- the device's thread

void TWasapi::OnAudioData(TWasapiDevice::TDevice& device, const void* input, void* output, int frames) {
  static_cast<TWasapi*>(device.UserData())->ProcessAudio(input, output, frames);
}

void TWasapi::ProcessAudio(const void* input, void* output, int frames) {
  // The role lasts for this call only; the device starts its thread without one.
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Never more than the float buffers hold; what the device asks beyond them stays silent.
  const int processed = std::clamp(frames, 0, mSamples.Output().NumFrames());
  // The input is converted before the player runs, and is also limited to what the input buffer
  // holds.
  if (mHasInput && input) {
    WasapiFramesToFloats(mInputFormat, input, mSamples.Input().Left(), mSamples.Input().Right(),
                         std::min(processed, mSamples.Input().NumFrames()));
  }
  // Commands run ahead of the rendering, and CurrentPlayer is read after them, so a player
  // installed by a command already renders this block.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
  mSamples.Process(CurrentPlayer(), processed);
  // The player has rendered by now, so the engine keeps moving even when the device passes no
  // output memory.
  if (!output) {
    return;
  }
  const TAudioDriverHost* manager = CurrentAudioDriverHost();
  const bool dither = manager && manager->DithersMasterSignal();
  WasapiFloatsToFrames(mOutputFormat, mSamples.Output().Left(), mSamples.Output().Right(), output, processed, dither);
  if (processed < frames) {
    // For 16 bit stereo a frame has 4 bytes. If the device asks for 600 frames and 512 were
    // processed, zeroing starts at byte 2048 and covers 88 * 4 = 352 bytes.
    const std::size_t frameBytes = kWasapiClientChannels * static_cast<std::size_t>(WasapiBytesPerSample(mOutputFormat));
    std::memset(static_cast<uint8_t*>(output) + processed * frameBytes, 0,
                static_cast<std::size_t>(frames - processed) * frameBytes);
  }
}

void TWasapi::OnDeviceStopped(TWasapiDevice::TDevice& device) {
  const TWasapi* driver = static_cast<const TWasapi*>(device.UserData());
  // Pairs with the release store in Close: a stop made by Close asks the user nothing.
  if (driver->mClosing.load(std::memory_order_acquire) != 0) {
    return;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator) {
    return;
  }
  // The function captures nothing, so it does not depend on this driver still existing when the
  // GUI gets to it. It looks up the host anew and reconnects by selecting the WASAPI type again.
  communicator->PostFunction(kThreadRoleGui, [] {
    const int answer = AskOkCancel(
        ExpandProductPlaceholders(TString(u"The WASAPI audio device unexpectedly stopped. Would you like to try to "
                                          u"reconnect?\n\n'Okay' will try to reinitialize the device, 'Cancel' will "
                                          u"leave audio offline.")),
        ExpandProductPlaceholders(TString(u"Audio device stopped. Reconnect?")));
    if (answer == 1) {
      if (TAudioDriverHost* manager = CurrentAudioDriverHost()) {
        manager->SwitchDeviceType(kAudioDriverWasapi);
      }
    }
  });
}
