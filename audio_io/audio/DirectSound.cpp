/*
 * Plays and captures through two looping DirectSound rings that one polling thread keeps filled.
 * Open creates the objects, then the buffers, then starts the thread; Close undoes this in
 * reverse. The thread watches the play position, and once a block has room ahead of it, locks that
 * part of the ring, converts captured input to floats, lets the player render and writes 16-bit
 * frames back. Offsets, lead and rings belong to the thread while it runs, so every change of
 * settings stops it first, and a thread that did not leave in time keeps its buffers.
 */
#include "audio_io/audio/DirectSound.h"

#include "audio_io/audio/AudioDriverHost.h"
#include "audio_io/common/DeviceLogText.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/system/Clock.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/StereoBuffer.h"
#include "formats/audio/SampleConversion.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int kDirectSoundWakeWaitMilliseconds = 1;
constexpr int kDirectSoundRestoreWaitMilliseconds = 10;
// Upper bound on waiting for a lost buffer to come back, checked between attempts that lie up to
// 10 ms apart.
constexpr float kDirectSoundRestoreLimitMilliseconds = 1000.0f;
constexpr auto kDirectSoundStopPollInterval = std::chrono::milliseconds(2);
constexpr int kDirectSoundBlockGranularity = 256;
constexpr float kDirectSoundWorkBufferMilliseconds = 500.0f;
constexpr int kDirectSoundChannels = 2;
constexpr int kDirectSoundBits = 16;

const char16_t kDirectSoundCategory[] = u"DirectSound";

// Not an owner: the driver's mpObject holds the object, so a reader may use the pointer only while
// that driver stays open. Stored with release and read with acquire, so a reader on another thread
// sees a fully made object.
std::atomic<TDirectSoundObject*> gPublishedDirectSound{nullptr};

void LogDirectSound(const TString& text) { WriteLogEntry(TString(kDirectSoundCategory), text); }

void LogDirectSound(const char16_t* pattern, std::initializer_list<TDeviceLogArgument> arguments) {
  LogDirectSound(DeviceLogText(pattern, arguments));
}

void ShowDirectSoundFailure(const char16_t* pattern, const TString& deviceName) {
  ShowStatusMessage(FormatWithString(TString(pattern), deviceName), 2);
}

// Both rings and the primary buffer are asked for this one format, so a frame has the same size
// everywhere. With four bytes per frame, 44100 Hz gives 176400 bytes per second.
TDirectSoundWaveFormat DirectSoundStreamFormat(int sampleRate) {
  TDirectSoundWaveFormat format;
  format.mFormatTag = kDirectSoundFormatPcm;
  format.mChannels = kDirectSoundChannels;
  format.mSamplesPerSecond = sampleRate;
  format.mAverageBytesPerSecond = sampleRate * TDirectSound::kBytesPerFrame;
  format.mBlockAlign = TDirectSound::kBytesPerFrame;
  format.mBitsPerSample = kDirectSoundBits;
  return format;
}

// The real size of a new ring in whole frames (a device that answers no usable size keeps the
// size asked for), logged with its format.
template <class TRing>
int TakeRingSize(TRing& ring, int requestedBytes, const char16_t* pattern) {
  // Works for output and capture rings alike. Offsets later wrap at this size, so it must be a
  // multiple of the frame: an answer of 88202 bytes becomes 88200 with four-byte frames. The
  // format is fetched for the log alone.
  int bytes = 0;
  const int frameBytes = TDirectSound::kBytesPerFrame;
  const int size = ring.GetSize(bytes) == 0 && bytes >= frameBytes ? bytes / frameBytes * frameBytes : requestedBytes;
  TDirectSoundWaveFormat format;
  ring.GetFormat(format);
  LogDirectSound(pattern, {size, format.mFormatTag, format.mChannels, format.mSamplesPerSecond, format.mBitsPerSample,
                           format.mBlockAlign});
  return size;
}

// The parts of a locked region that lie within the `bytes` asked for, in whole frames: a
// device that hands out more (or odd counts) never makes the driver write beyond them.
TDirectSoundLockedRegion DirectSoundUsableRegion(const TDirectSoundLockedRegion& region, int bytes) {
  // A lock that crosses the ring's end comes in two parts. For 2304 bytes with 1000 left before
  // the end, part one holds 1000 and part two is limited to the other 1304. A null part counts as
  // empty. Unlock still gets the region as the device returned it, not this trimmed copy.
  TDirectSoundLockedRegion usable = region;
  const int frameBytes = TDirectSound::kBytesPerFrame;
  usable.mBytes1 = region.mPart1 ? std::clamp(region.mBytes1, 0, bytes) / frameBytes * frameBytes : 0;
  usable.mBytes2 =
      region.mPart2 ? std::clamp(region.mBytes2, 0, bytes - usable.mBytes1) / frameBytes * frameBytes : 0;
  return usable;
}

// 16-bit stereo frames into the two float channels, the values themselves (full scale +-32768).
void DirectSoundFramesToFloats(const uint8_t* bytes, int frames, float* left, float* right) {
  for (int frame = 0; frame < frames; ++frame) {
    int16_t samples[2];
    std::memcpy(samples, bytes + frame * TDirectSound::kBytesPerFrame, sizeof(samples));
    left[frame] = static_cast<float>(samples[0]);
    right[frame] = static_cast<float>(samples[1]);
  }
}

// An index outside the list, such as the -1 of an unselected input, gives an empty identifier
// instead of reading past the end.
TString DirectSoundIdentifierAt(const TStringDeque& identifiers, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < identifiers.size() ? identifiers[static_cast<std::size_t>(index)]
                                                                             : TString();
}

// Names and identifiers are filled side by side and must stay parallel, because a selected index
// is looked up in both. A device without an identifier is left out of both lists.
void FillDirectSoundDevices(const std::vector<TDirectSoundDeviceInfo>& devices, TStringDeque& names,
                            TStringDeque& identifiers) {
  names.clear();
  identifiers.clear();
  for (const TDirectSoundDeviceInfo& device : devices) {
    if (!device.mIdentifier.IsEmpty()) {
      names.push_back(device.mDescription);
      identifiers.push_back(device.mIdentifier);
    }
  }
}

}  // namespace

TDirectSoundObject* PublishedDirectSound() { return gPublishedDirectSound.load(std::memory_order_acquire); }

TDirectSound::TDirectSound() : TDirectSound(MakeSystemDirectSoundPlatform()) {}

TDirectSound::TDirectSound(std::unique_ptr<TDirectSoundPlatform> platform)
    : mpPlatform(std::move(platform)) {}

TDirectSound::~TDirectSound() {
  CloseDevices();
  // A thread abandoned at a stop still uses the buffers: it must have left before they go.
  mPolling.Stop(mWakeEvent, kDirectSoundStopPollInterval);
  ReleaseObjects();
}

TString TDirectSound::Name() const { return TString(u"DirectSound"); }

// A bound of 0 means the device told no range, so any rate is accepted and the attempt to open
// decides.
bool TDirectSound::IsSampleRateSupported(int sampleRate) const {
  if (mMinimumRate == 0 || mMaximumRate == 0) {
    return true;
  }
  return sampleRate >= mMinimumRate && sampleRate <= mMaximumRate;
}

// The length in frames is rounded to the nearest multiple of 256, and the polling loop takes the
// resulting number as bytes. At 44100 Hz, 50 ms is 2205, which rounds to 9 * 256 = 2304; with four
// bytes per frame such a block carries 576 frames, so several blocks make up one buffer length.
int TDirectSound::BlockSizeFor(int sampleRate, float bufferLengthMilliseconds) {
  const int frames = RoundToInt(static_cast<double>(sampleRate) / 1000.0 * static_cast<double>(bufferLengthMilliseconds));
  const int rounded =
      RoundToInt(static_cast<double>(frames) / kDirectSoundBlockGranularity) * kDirectSoundBlockGranularity;
  return std::max(kMinimumBlockSize, rounded);
}

// How far the write offset is kept ahead of the play position. Frames are rounded before they are
// turned into bytes, so the lead ends on a frame boundary. At 48000 Hz, 50 ms contribute 2400
// frames, or 9600 bytes of four-byte frames, and the device latency comes on top.
int TDirectSound::LeadBytesFor(int sampleRate, float bufferLengthMilliseconds) {
  return RoundToInt(static_cast<double>(sampleRate) / 1000.0 *
                    (static_cast<double>(bufferLengthMilliseconds) + kDeviceLatencyMilliseconds)) *
         kBytesPerFrame;
}

// Keeps the request when it fits or the range is unknown, otherwise takes the highest listed rate
// within the range: 96000 against 8000 to 48000 gives 48000. If no listed rate fits either, the
// request goes through unchanged and the device has to answer for it.
int TDirectSound::RateForRange(int requested, int minimumRate, int maximumRate) {
  if (minimumRate == 0 || maximumRate == 0 || (requested >= minimumRate && requested <= maximumRate)) {
    return requested;
  }
  for (const int rate : {48000, 44100, 22050, 11025}) {
    if (rate >= minimumRate && rate <= maximumRate) {
      return rate;
    }
  }
  return requested;
}

// The lead minus what is already queued. With lead 9600, ring 96000, play 95000 and write offset
// 4000, the data wraps round the end: play becomes -1000, 5000 bytes are queued and 4600 may be
// written. Equal offsets count as a full ring, which gives 0.
int TDirectSound::WritableBytesFor(int leadBytes, int play, int writeOffset, int ringBytes) {
  if (play >= writeOffset) {
    play -= ringBytes;
  }
  return std::max(0, leadBytes + play - writeOffset);
}

// The added default entry goes to the front of both lists, so the real devices start at index 1.
// Without capture devices the input lists stay empty, while the output lists always end up with at
// least one entry.
void TDirectSound::EnumerateDevices() {
  FillDirectSoundDevices(mpPlatform->EnumerateCaptureDevices(), mInputDeviceNames, mInputDeviceIdentifiers);
  if (!mInputDeviceNames.empty()) {
    mInputDeviceNames.push_front(ExpandProductPlaceholders(TString(u"Primary Capture Device")));
    mInputDeviceIdentifiers.push_front(TString());
  }
  FillDirectSoundDevices(mpPlatform->EnumerateOutputDevices(), mOutputDeviceNames, mOutputDeviceIdentifiers);
  if (!mOutputDeviceNames.empty()) {
    mOutputDeviceNames.push_front(ExpandProductPlaceholders(TString(u"Primary Sound Device")));
    mOutputDeviceIdentifiers.push_front(TString());
  } else {
    // Opens the default device.
    mOutputDeviceNames.push_back(ExpandProductPlaceholders(TString(u"No DirectSound device found")));
    mOutputDeviceIdentifiers.push_back(TString());
  }
}

int TDirectSound::Open(int sampleRate) {
  // A driver opened again without a close first must not rebuild under its own thread.
  StopPolling();
  ExchangeInitialised(false);
  ExchangeRunning(false);
  if (IsPollingThreadInside()) {
    LogDirectSound(TString(u"Failed to open: the polling thread of the last run did not shut down yet!"));
    return 1;
  }
  ReleaseObjects();
  mSampleRate = sampleRate;
  LogDirectSound(TString(u"Initializing..."));
  // The names are kept from here on because the log lines at release and the failure messages need
  // them even if the selection changes meanwhile.
  mInputName = SelectedInputDeviceName();
  mOutputName = SelectedOutputDeviceName();

  int result = CreateObjects(sampleRate);
  if (result != 0) {
    LogDirectSound(TString(u"CreateObjects ... FAILED"));
    Close();
    ShowDirectSoundFailure(u"Failed to initialize the audio device '%s'. Audio is disabled. Please try to choose a "
                           u"different device or samplerate.",
                           mOutputName);
    return result;
  }
  LogDirectSound(TString(u"CreateObjects ... OK"));

  result = CreateBuffers();
  if (result != 0) {
    LogDirectSound(TString(u"CreateBuffer ... FAILED"));
    Close();
    ShowDirectSoundFailure(u"Failed to initialize audio buffers for device '%s'. Audio is disabled. Please try to "
                           u"choose a different device or samplerate.",
                           mOutputName);
    return result;
  }
  LogDirectSound(TString(u"CreateBuffer ... OK"));

  // The player learns the configuration before the polling thread exists, since that thread asks
  // it for audio from its first block on.
  PassConfigurationToPlayer();
  ExchangeInitialised(true);
  // Clamps the length and tells the manager's buffer-length observers.
  ChangeBufferLength(mBufferLength);

  result = StartPolling();
  if (result != 0) {
    Close();
    ShowDirectSoundFailure(u"Failed to start the audio device '%s'. Audio is disabled. Please try to choose a "
                           u"different device or samplerate.",
                           mOutputName);
    return result;
  }
  LogDirectSound(TString(u"Up and running"));
  return 0;
}

// Returns 0 on success, 3 when the output side fails, 2 when the capture device fails and 1 on an
// exception. What was created before a failure stays in the members; Open calls Close to release
// it.
int TDirectSound::CreateObjects(int sampleRate) {
  try {
    int result = mpPlatform->CreateObject(DirectSoundIdentifierAt(mOutputDeviceIdentifiers, mOutputDeviceIndex), mpObject);
    if (result != 0 || !mpObject) {
      mpObject.reset();
      LogDirectSound(u"DirectSoundCreate failed with the error:%d", {result});
      gPublishedDirectSound.store(nullptr, std::memory_order_release);
      return 3;
    }
    gPublishedDirectSound.store(mpObject.get(), std::memory_order_release);

    // DirectSound wants the cooperative level set before the primary buffer's format is changed
    // and before any buffer plays, so this comes first.
    result = mpObject->SetCooperativeLevel();
    if (result != 0) {
      LogDirectSound(u"SetCooperativeLevel failed with the error:%d", {result});
      return 3;
    }
    result = mpObject->CreatePrimaryBuffer(mpPrimaryBuffer);
    if (result != 0 || !mpPrimaryBuffer) {
      mpPrimaryBuffer.reset();
      LogDirectSound(u"CreateSoundBuffer (primary) failed with the error:%d", {result});
      return 3;
    }
    // Without capabilities the range is marked unknown, which makes RateForRange keep the
    // requested rate. It also discards the bounds of a device opened earlier.
    if (mpObject->GetCaps(mMinimumRate, mMaximumRate) != 0) {
      mMinimumRate = 0;
      mMaximumRate = 0;
    }
    const int rate = RateForRange(sampleRate, mMinimumRate, mMaximumRate);
    LogDirectSound(u"Using SampleRate %d", {rate});

    // The primary buffer may settle on a different format than the one asked for, so it is read
    // back below instead of being assumed.
    result = mpPrimaryBuffer->SetFormat(DirectSoundStreamFormat(rate));
    if (result != 0) {
      LogDirectSound(u"SetFormat (primary) failed with the error:%d", {result});
      return 3;
    }
    TDirectSoundWaveFormat format;
    result = mpPrimaryBuffer->GetFormat(format);
    if (result != 0) {
      LogDirectSound(u"GetFormat (primary) failed with the error:%d", {result});
      return 3;
    }
    LogDirectSound(u"Primary Buffer Format: FormatTag=%d, Channels=%d, SamplesPerSec=%d, BitsPerSample=%d, "
                   u"BlockAlign=%d",
                   {format.mFormatTag, format.mChannels, format.mSamplesPerSecond, format.mBitsPerSample,
                    format.mBlockAlign});
    // A device that answers no rate keeps the one asked for: every size below derives from it.
    mSampleRate = format.mSamplesPerSecond > 0 ? format.mSamplesPerSecond : rate;

    if (mInputDeviceIndex >= 0) {
      result = mpPlatform->CreateCaptureObject(DirectSoundIdentifierAt(mInputDeviceIdentifiers, mInputDeviceIndex),
                                               mpCaptureObject);
      if (result != 0 || !mpCaptureObject) {
        mpCaptureObject.reset();
        LogDirectSound(u"DirectSoundCaptureCreate failed with the error:%d", {result});
        return 2;
      }
    }
    PassSampleRateToPlayer();
    return 0;
  } catch (...) {
    LogDirectSound(TString(u"Caught structured exception (CreateObjects)"));
    return 1;
  }
}

void TDirectSound::UpdateBlockSize() { TakeBlockSize(BlockSizeFor(mSampleRate, mBufferLength), TString(kDirectSoundCategory)); }

// Uses the rate that CreateObjects settled on, so it has to run after it. The output ring comes
// before the capture ring, because the capture ring is asked for with the size the output device
// really gave.
int TDirectSound::CreateBuffers() {
  try {
    UpdateBlockSize();
    PassBlockSizeToPlayer();
    // Twice the rate in bytes, rounded up to whole frames. With four bytes per frame, 11025 Hz
    // gives 22050, which becomes 22052.
    mOutputBufferSize = (mSampleRate * 2 + kBytesPerFrame - 1) / kBytesPerFrame * kBytesPerFrame;
    mWriteOffset = 0;
    mReadOffset = 0;
    // The float buffers hold the same half second as the ring. ProcessBlock limits its frame count
    // to their size, so they must be resized together with the rate.
    const int workFrames = RoundToInt(static_cast<double>(mSampleRate) / 1000.0 * kDirectSoundWorkBufferMilliseconds);
    mSamples.ResizeOutput(workFrames);

    int result = CreateOutputBuffer();
    if (result != 0) {
      return result;
    }
    // A negative index means no input: no capture ring is made, and its null pointer is what the
    // other methods test to skip capturing.
    if (mInputDeviceIndex < 0) {
      mSamples.ResizeInput(0);
    } else {
      result = CreateCaptureBuffer();
      if (result != 0) {
        return result;
      }
      mSamples.ResizeInput(workFrames);
    }
    ClearBuffers();
    ResetPositions();
    return 0;
  } catch (...) {
    LogDirectSound(TString(u"Caught structured exception (CreateBuffer)"));
    return 1;
  }
}

int TDirectSound::CreateOutputBuffer() {
  TDirectSoundBufferDescription description;
  description.mBytes = mOutputBufferSize;
  description.mFormat = DirectSoundStreamFormat(mSampleRate);
  // Without a manager the driver falls back to software buffers.
  const TAudioDriverHost* manager = CurrentAudioDriverHost();
  mHardwareBuffers = manager && manager->UsesHardwareBuffers();
  description.mFlags = mHardwareBuffers ? kDirectSoundBufferStatic | kDirectSoundBufferLocationDeferred |
                                              kDirectSoundBufferGlobalFocus | kDirectSoundBufferPositionV2
                                        : kDirectSoundBufferLocationSoftware | kDirectSoundBufferGlobalFocus |
                                              kDirectSoundBufferPositionV2;
  int result = mpObject->CreateSecondaryBuffer(description, mpOutputBuffer);
  // Hardware placement is only a preference. A refusal is answered by a second try without the
  // static and deferred flags, and mHardwareBuffers is cleared so that StartPolling picks the
  // matching play priority.
  if (result != 0 && mHardwareBuffers) {
    description.mFlags &= ~(kDirectSoundBufferStatic | kDirectSoundBufferLocationDeferred);
    mHardwareBuffers = false;
    LogDirectSound(u"CreateSoundBuffer (secondary) failed (%d), trying again with non static buffers...", {result});
    mpOutputBuffer.reset();
    result = mpObject->CreateSecondaryBuffer(description, mpOutputBuffer);
  }
  if (result != 0 || !mpOutputBuffer) {
    mpOutputBuffer.reset();
    LogDirectSound(u"CreateSoundBuffer (secondary) failed with the error:%d", {result});
    return 3;
  }
  mOutputBufferSize = TakeRingSize(*mpOutputBuffer, mOutputBufferSize,
                                   u"Output Buffer Format: BufferSize=%d, FormatTag=%d, Channels=%d, "
                                   u"SamplesPerSec=%d, BitsPerSample=%d, BlockAlign=%d");
  return 0;
}

int TDirectSound::CreateCaptureBuffer() {
  const int result =
      mpCaptureObject->CreateCaptureBuffer(mOutputBufferSize, DirectSoundStreamFormat(mSampleRate), mpCaptureBuffer);
  if (result != 0 || !mpCaptureBuffer) {
    mpCaptureBuffer.reset();
    LogDirectSound(u"CreateCaptureBuffer (secondary) failed with the error:%d", {result});
    return 2;
  }
  mCaptureBufferSize = TakeRingSize(*mpCaptureBuffer, mOutputBufferSize,
                                    u"Input Buffer Format: BufferSize=%d, FormatTag=%d, Channels=%d, "
                                    u"SamplesPerSec=%d, BitsPerSample=%d, BlockAlign=%d");
  return 0;
}

// Silences the float buffers and the whole output ring. The ring loops and playing starts ahead of
// the first rendered block, so old contents would be heard. A failed lock is only logged and does
// not keep the driver from starting.
void TDirectSound::ClearBuffers() {
  mSamples.Clear();
  if (!mpOutputBuffer) {
    return;
  }
  TDirectSoundLockedRegion region;
  const int result = mpOutputBuffer->Lock(0, mOutputBufferSize, true, region);
  if (result != 0) {
    LogDirectSound(u"Locking failed with the error:%d", {result});
    return;
  }
  const TDirectSoundLockedRegion usable = DirectSoundUsableRegion(region, mOutputBufferSize);
  if (usable.mBytes1 > 0) {
    std::memset(usable.mPart1, 0, static_cast<std::size_t>(usable.mBytes1));
  }
  if (usable.mBytes2 > 0) {
    std::memset(usable.mPart2, 0, static_cast<std::size_t>(usable.mBytes2));
  }
  mpOutputBuffer->Unlock(region);
}

int TDirectSound::LeadBytes() const {
  // The ring holds half a second: at the longest buffer lengths the lead is what fits beside
  // one block, so that a block is never written over data still to be played.
  const int fitting = std::max(0, (mOutputBufferSize - mBlockSize) / kBytesPerFrame * kBytesPerFrame);
  return std::min(LeadBytesFor(mSampleRate, mBufferLength), fitting);
}

void TDirectSound::ResetPositions() {
  // The polling thread reads the lead it was started with, never the settings.
  mLeadBytes = LeadBytes();
  const int lead = mLeadBytes;
  if (mpCaptureBuffer) {
    int capture = 0;
    int read = 0;
    mpCaptureBuffer->GetCurrentPosition(capture, read);
    // Capturing is read one lead behind the device's read position, so that a whole block has been
    // recorded by the time it is needed. At read position 1000 with lead 9600 and a ring of 88200,
    // the offset wraps to 79600. The clamp and the division keep it inside the ring on a frame
    // boundary, whatever the device answered.
    mReadOffset = read - lead;
    if (mReadOffset < 0) {
      mReadOffset += mCaptureBufferSize;
    }
    mReadOffset = std::clamp(mReadOffset, 0, mCaptureBufferSize - kBytesPerFrame) / kBytesPerFrame * kBytesPerFrame;
  }
  // Play starts at 0 and writing at the lead, so the gap is the silence left by ClearBuffers.
  // Nothing is writable at first; the first block is due once the play position has moved on by a
  // block.
  if (mpOutputBuffer && mpOutputBuffer->SetCurrentPosition(0) == 0) {
    mWriteOffset = lead;
  }
  // Allows one log line for a failing position query per start, since the polling loop would
  // otherwise repeat it at every turn.
  mReportPositionError = true;
}

// Asked anew for each block, so a changed setting takes effect with the next one. Without a
// manager there is no dither.
bool TDirectSound::DitherOutput() const {
  const TAudioDriverHost* manager = CurrentAudioDriverHost();
  return manager && manager->DithersMasterSignal();
}

// Needs an initialised driver that is not streaming and has no thread left inside; anything else
// clears both flags and fails. Returns 0 only when the thread runs. A failure after playing began
// stops the buffers again, so that no ring keeps looping without a thread to fill it.
int TDirectSound::StartPolling() {
  if (!IsInitialised() || IsStreaming() || IsPollingThreadInside()) {
    ExchangeInitialised(false);
    ExchangeRunning(false);
    mPolling.RequestStop();
    return 1;
  }
  try {
    // The ring is cleared, the offsets set and the buffers play before the thread exists: it
    // is the only one to touch them from then on.
    ClearBuffers();
    ResetPositions();
    // DirectSound accepts a priority other than 0 only for buffers made with deferred location,
    // hence the choice by mHardwareBuffers. The second argument makes the ring loop.
    if (mpOutputBuffer->Play(mHardwareBuffers ? kHardwarePlayPriority : 0, true) != 0) {
      ExchangeRunning(false);
      return 1;
    }
    if (mpCaptureBuffer && mpCaptureBuffer->Start(true) != 0) {
      mpOutputBuffer->Stop();
      ExchangeRunning(false);
      return 1;
    }
    // The thread gets a plain pointer to this driver, which is why the destructor has to wait
    // until it has left.
    const bool started = mPolling.Start(
        [](void* driver) { static_cast<TDirectSound*>(driver)->PollingLoop(); }, this, TString(u"DS Audio"));
    if (!started) {
      mpOutputBuffer->Stop();
      if (mpCaptureBuffer) {
        mpCaptureBuffer->Stop();
      }
    }
    ExchangeRunning(started);
    return IsStreaming() ? 0 : 1;
  } catch (...) {
    LogDirectSound(TString(u"Caught structured exception"));
    ExchangeInitialised(false);
    ExchangeRunning(false);
    mPolling.RequestStop();
    return 1;
  }
}

// Returns whether the driver was running. The wake event cuts short a wait in the polling loop, so
// a stop need not sit out the interval. After a timeout the thread may still be inside, so callers
// test IsPollingThreadInside before they touch buffers or offsets.
bool TDirectSound::StopPolling() {
  if (mPolling.KeepsPolling()) {
    LogDirectSound(TString(u"Stop Polling..."));
    if (!mPolling.Stop(mWakeEvent, kDirectSoundStopPollInterval, mStopWaitMilliseconds)) {
      LogDirectSound(TString(u"Timeout while waiting for DirectSound to shut down!!"));
    }
    // An abandoned thread still uses the buffers: they keep playing until it left.
    if (!IsPollingThreadInside()) {
      try {
        if (mpOutputBuffer) {
          mpOutputBuffer->Stop();
        }
        if (mpCaptureBuffer) {
          mpCaptureBuffer->Stop();
        }
      } catch (...) {
        LogDirectSound(TString(u"Caught SystemException while calling Start"));
      }
    }
  }
  const bool wasRunning = ExchangeRunning(false);
  mPolling.RequestStop();
  return wasRunning;
}

bool TDirectSound::Close() {
  StopPolling();
  TDirectSoundObject* object = mpObject.get();
  // Withdraws the published object only if it is still this driver's, so that closing one driver
  // leaves another's pointer in place. This comes before the release, so that the pointer is gone
  // before the object is.
  gPublishedDirectSound.compare_exchange_strong(object, nullptr, std::memory_order_acq_rel);
  // A thread abandoned at the stop keeps its buffers until it left (the next open or the
  // destructor releases them).
  if (!IsPollingThreadInside()) {
    ReleaseObjects();
  }
  return ExchangeInitialised(false);
}

// Buffers go before the objects that made them. Must not run while a polling thread is inside,
// because the thread uses the rings without a lock. Empty pointers are skipped, so repeated calls
// do no harm.
void TDirectSound::ReleaseObjects() {
  try {
    if (mpOutputBuffer) {
      LogDirectSound(u"Releasing %s...", {mOutputName});
      mpOutputBuffer.reset();
    }
    if (mpCaptureBuffer) {
      LogDirectSound(u"Releasing %s...", {mInputName});
      mpCaptureBuffer.reset();
    }
    mpPrimaryBuffer.reset();
    mpObject.reset();
    mpCaptureObject.reset();
  } catch (...) {
    LogDirectSound(TString(u"Caught structured exception (Release)"));
  }
}

void TDirectSound::SetBufferLength(float milliseconds) {
  // NaN fails both tests and is taken as too short.
  const float length = !(milliseconds >= kMinimumBufferLength) ? kMinimumBufferLength
                                                               : std::min(milliseconds, kMaximumBufferLength);
  // With no thread to disturb, storing the length and the block size is enough; the lead is
  // derived when polling next starts.
  if (!IsRunning()) {
    mBufferLength = length;
    UpdateBlockSize();
    return;
  }
  // Stored once the thread stopped, which reads the settings it was started with.
  StopPolling();
  mBufferLength = length;
  if (IsPollingThreadInside()) {
    // Abandoned at the stop: the driver is closed and its buffers stay as they are.
    ExchangeInitialised(false);
    return;
  }
  UpdateBlockSize();
  // Starting again clears the ring and recomputes the lead, so a change of length while playing
  // causes a short silence. The rings themselves are kept, since their size depends on the rate
  // and not on the length.
  if (StartPolling() != 0) {
    Close();
  }
}

// Sleeps only when less than a block is writable or a block failed. After a delay, several blocks
// are therefore processed in a row until the lead is full again.
void TDirectSound::PollingLoop() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  while (mPolling.KeepsPolling()) {
    if (WritableBytes() < mBlockSize) {
      mWakeEvent.Wait(kDirectSoundWakeWaitMilliseconds);
    } else if (!ProcessBlock(mBlockSize)) {
      // A device that keeps failing must not keep a time-critical thread spinning.
      mWakeEvent.Wait(kDirectSoundWakeWaitMilliseconds);
    }
  }
}

// A failed query counts as no room, so the loop waits and asks again instead of writing at an
// unknown position.
int TDirectSound::WritableBytes() {
  try {
    int play = 0;
    int write = 0;
    const int result = mpOutputBuffer->GetCurrentPosition(play, write);
    if (result != 0) {
      if (mReportPositionError) {
        mReportPositionError = false;
        LogDirectSound(u"GetCurrentPosition failed with the error:%d", {result});
      }
      return 0;
    }
    return WritableBytesFor(mLeadBytes, play, mWriteOffset, mOutputBufferSize);
  } catch (...) {
    LogDirectSound(TString(u"Caught structured exception (MaxWriteSize)"));
    return 0;
  }
}

// Returns false when a ring could not be locked. The offsets have not moved then, so the next turn
// tries the same place again. The output stays locked while the player renders, because the
// samples are written straight into the ring.
bool TDirectSound::ProcessBlock(int bytes) {
  TDirectSoundLockedRegion output;
  if (mpOutputBuffer->Lock(mWriteOffset, bytes, false, output) != 0) {
    RestoreBuffers();
    return false;
  }
  const TDirectSoundLockedRegion usableOutput = DirectSoundUsableRegion(output, bytes);
  const int frames1 = usableOutput.mBytes1 / kBytesPerFrame;
  const int frames2 = usableOutput.mBytes2 / kBytesPerFrame;
  // The smallest of what the device handed out and what the float buffers can take, so neither is
  // overrun.
  const int frames = std::min(frames1 + frames2, mSamples.Output().NumFrames());
  if (frames <= 0) {
    mpOutputBuffer->Unlock(output);
    return true;
  }
  const int lockedBytes = usableOutput.mBytes1 + usableOutput.mBytes2;

  TDirectSoundLockedRegion capture;
  if (mpCaptureBuffer) {
    // Captures as many bytes as the output handed out, which keeps both offsets advancing in step.
    // On failure the output lock must be given back before leaving.
    if (mpCaptureBuffer->Lock(mReadOffset, lockedBytes, capture) != 0) {
      mpOutputBuffer->Unlock(output);
      return false;
    }
    const TDirectSoundLockedRegion usableCapture = DirectSoundUsableRegion(capture, lockedBytes);
    // The capture ring wraps at its own place, so its two parts need not match those of the
    // output. They are joined in the float buffers: with parts of 100 and 476 frames, the second
    // starts at index 100.
    const int captured1 = std::min(usableCapture.mBytes1 / kBytesPerFrame, frames);
    const int captured2 = std::min(usableCapture.mBytes2 / kBytesPerFrame, frames - captured1);
    float* left = mSamples.Input().Left();
    float* right = mSamples.Input().Right();
    DirectSoundFramesToFloats(usableCapture.mPart1, captured1, left, right);
    DirectSoundFramesToFloats(usableCapture.mPart2, captured2, left + captured1, right + captured1);
    // What the device did not hand out is silence.
    std::fill(left + captured1 + captured2, left + frames, 0.0f);
    std::fill(right + captured1 + captured2, right + frames, 0.0f);
  }

  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    // Runs on this thread before the block is rendered, so whatever the commands change is in
    // place for the block and cannot collide with the rendering.
    communicator->ProcessCommands();
  }
  mSamples.Process(CurrentPlayer(), frames);
  const bool dither = DitherOutput();
  const float* left = mSamples.Output().Left();
  const float* right = mSamples.Output().Right();
  // The rendered frames are split where the output ring wraps: of 576 frames with 250 before the
  // end, 250 go to part one and the other 326 to part two.
  const int written1 = std::min(frames1, frames);
  InterleaveToInt16(left, right, reinterpret_cast<int16_t*>(usableOutput.mPart1), written1, dither);
  InterleaveToInt16(left + written1, right + written1, reinterpret_cast<int16_t*>(usableOutput.mPart2),
                    frames - written1, dither);

  // Wraps at the ring's end: 87000 plus 2304 in a ring of 88200 gives 1104. The capture offset
  // uses its own ring size, which may differ.
  mWriteOffset = (mWriteOffset + lockedBytes) % mOutputBufferSize;
  if (mpCaptureBuffer) {
    mReadOffset = (mReadOffset + lockedBytes) % mCaptureBufferSize;
    mpCaptureBuffer->Unlock(capture);
  }
  mpOutputBuffer->Unlock(output);
  return true;
}

// Runs on the polling thread after a failed output lock. ProcessBlock gives up its block whatever
// the result, and the loop comes back to it after a short wait.
bool TDirectSound::RestoreBuffers() {
  LogDirectSound(TString(u"Restoring buffers..."));
  try {
    if (!mpOutputBuffer) {
      if (CreateBuffers() != 0) {
        LogDirectSound(TString(u"Restore buffers failed"));
        return false;
      }
      mpOutputBuffer->Play(kRestoredPlayPriority, true);
      if (mpCaptureBuffer) {
        mpCaptureBuffer->Start(true);
      }
    }
    uint32_t status = 0;
    int result = mpOutputBuffer->GetStatus(status);
    if (result != 0) {
      LogDirectSound(u"Restore buffers failed with the error:%d", {result});
      return false;
    }
    if ((status & kDirectSoundStatusBufferLost) != 0) {
      const TStopwatch stopwatch;
      // Another attempt is made only while the answer is still that the buffer is lost; success or
      // a different error ends the loop at once.
      while (mpOutputBuffer->Restore() == kDirectSoundErrorBufferLost &&
             stopwatch.ElapsedMilliseconds() <= kDirectSoundRestoreLimitMilliseconds) {
        // A stop request ends the wait early.
        mWakeEvent.Wait(kDirectSoundRestoreWaitMilliseconds);
        if (!mPolling.KeepsPolling()) {
          break;
        }
      }
    } else if ((status & kDirectSoundStatusTerminated) != 0) {
      mpOutputBuffer->Play(kRestoredPlayPriority, true);
    }
    if (mpCaptureBuffer) {
      uint32_t captureStatus = 0;
      result = mpCaptureBuffer->GetStatus(captureStatus);
      if (result != 0) {
        LogDirectSound(u"Restore buffers failed with the error:%d", {result});
        return false;
      }
    }
    LogDirectSound(TString(u"Restore buffers succeeded"));
    return true;
  } catch (...) {
    LogDirectSound(TString(u"Caught structured exception (RestoreSoundBuffers)"));
    return false;
  }
}
