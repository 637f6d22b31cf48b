// The audio thread of TWasapiDevice::TDevice and its stream loops.

#include "audio_io/audio/WasapiDevice.h"

#include "audio_io/common/DeviceLogText.h"
#include "base/core/LogEntry.h"
#include "base/threads/ThreadEvent.h"

#include <algorithm>

namespace {

void LogWasapiStream(const char16_t* pattern, int result) {
  WriteLogEntry(TString(u"WSAPI"), DeviceLogText(pattern, {TWasapiDevice::ResultDescription(result)}));
}

}  // namespace

uint32_t TWasapiDevice::TDevice::AudioThread(void* argument) {
  TDevice* device = static_cast<TDevice*>(argument);
  device->ThreadLoop();
  device->mpThreadEndedEvent->Signal();
  device->mThreadInside.store(false, std::memory_order_release);
  return 0;
}

void TWasapiDevice::TDevice::ThreadLoop() {
  for (;;) {
    mState.store(kStopped, std::memory_order_release);
    mpStoppedEvent->Signal();
    mpWakeEvent->Wait(-1);
    mWorkResult.store(kSuccess, std::memory_order_release);
    if (mState.load(std::memory_order_acquire) == kUninitialised) {
      return;
    }
    mState.store(kStarted, std::memory_order_release);
    mpStartedEvent->Signal();
    int result = kSuccess;
    switch (mDeviceType) {
      case kPlayback:
        result = PlaybackLoop();
        break;
      case kCapture:
        result = CaptureLoop(false);
        break;
      case kLoopback:
        result = CaptureLoop(true);
        break;
      default:
        result = DuplexLoop();
        break;
    }
    mWorkResult.store(result, std::memory_order_release);
    StopAndResetClients();
  }
}

void TWasapiDevice::TDevice::StopAndResetClients() {
  bool stopped = true;
  const auto halt = [&stopped](TStream& stream, const char16_t* stopFailed, const char16_t* resetFailed) {
    if (!stream.mpClient) {
      return;
    }
    int result = MapPlatformResult(stream.mpClient->Stop());
    if (result != kSuccess) {
      LogWasapiStream(stopFailed, result);
      stopped = false;
    }
    result = MapPlatformResult(stream.mpClient->Reset());
    if (result != kSuccess) {
      LogWasapiStream(resetFailed, result);
      stopped = false;
    }
    stream.mStarted.store(false, std::memory_order_release);
  };
  if (mDeviceType != kPlayback) {
    halt(mCapture, u"Failed to stop internal capture device: %s", u"Failed to reset internal capture device: %s");
  }
  if (mDeviceType == kPlayback || mDeviceType == kDuplex) {
    halt(mPlayback, u"Failed to stop internal playback device: %s", u"Failed to reset internal playback device: %s");
  }
  if (stopped && mConfig.mStopCallback) {
    mConfig.mStopCallback(*this);
  }
}

int TWasapiDevice::TDevice::AvailableFrames(TStream& stream, bool capture, int& frames) {
  if (stream.IsExclusive()) {
    frames = stream.mBufferFrames;
    return kSuccess;
  }
  int padding = 0;
  const int result = MapPlatformResult(stream.mpClient->GetCurrentPadding(padding));
  if (result != kSuccess) {
    frames = 0;
    return result;
  }
  frames = std::clamp(capture ? padding : stream.mBufferFrames - padding, 0, stream.mBufferFrames);
  return kSuccess;
}

int TWasapiDevice::TDevice::WaitForStream(TStream& stream, bool capture, int required, int& available) {
  const auto readAvailable = [&] {
    const int result = AvailableFrames(stream, capture, available);
    if (result != kSuccess && capture) {
      LogWasapiStream(u"Failed to retrieve available frames for capture: %s", result);
    }
    return result;
  };
  available = 0;
  if (!stream.IsExclusive()) {
    if (const int result = readAvailable(); result != kSuccess) {
      return result;
    }
    if (available >= required) {
      return kSuccess;
    }
  }
  const int rate = std::max(1, mSampleRate);
  bool first = true;
  while (mState.load(std::memory_order_acquire) == kStarted) {
    if (first || stream.IsExclusive()) {
      if (!stream.mpEvent->Wait(mStreamWaitMilliseconds)) {
        if (capture) {
          WriteLogEntry(TString(u"WSAPI"), TString(u"Failed to wait for capture data (timeout)"));
          return kTimeout;
        }
        WriteLogEntry(TString(u"WSAPI"), TString(u"Failed to wait for playback data (timeout)"));
        return kInvalidOperation;
      }
    } else {
      // A time-out is normal here: the frames are read again after it.
      const int missing = capture ? required - available : required;
      stream.mpEvent->Wait(std::max(1, missing * 1000 / rate / 2));
    }
    first = false;
    if (mState.load(std::memory_order_acquire) != kStarted) {
      break;
    }
    if (const int result = readAvailable(); result != kSuccess) {
      return result;
    }
    if (available >= required) {
      return kSuccess;
    }
  }
  return kStreamNotStarted;
}

int TWasapiDevice::TDevice::CallbackFrameLimit() const {
  switch (mDeviceType) {
    case kPlayback:
      return mPlayback.mBufferFrames;
    case kDuplex:
      return std::min(mPlayback.mBufferFrames, mCapture.mBufferFrames);
    default:
      return mCapture.mBufferFrames;
  }
}

void TWasapiDevice::TDevice::Deliver(const uint8_t* captured, uint8_t* rendered, int frames) {
  // At most what the buffers of both sides and of the client hold, in turn.
  const int limit = std::max(1, CallbackFrameLimit());
  for (int done = 0; done < frames;) {
    const int piece = std::min(frames - done, limit);
    const void* input = nullptr;
    if (captured) {
      const uint8_t* from = captured + done * mCapture.InternalFrameBytes();
      input = from;
      if (mCapture.mConverter.Method() != TChannelConverter::kPassthrough) {
        mCapture.mConverter.Process(from, mCapture.mIntermediate.data(), piece);
        input = mCapture.mIntermediate.data();
      }
    }
    uint8_t* to = rendered ? rendered + done * mPlayback.InternalFrameBytes() : nullptr;
    const bool convertOutput = to && mPlayback.mConverter.Method() != TChannelConverter::kPassthrough;
    void* output = convertOutput ? static_cast<void*>(mPlayback.mIntermediate.data()) : static_cast<void*>(to);
    if (mConfig.mDataCallback) {
      mConfig.mDataCallback(*this, input, output, piece);
    }
    if (convertOutput) {
      mPlayback.mConverter.Process(mPlayback.mIntermediate.data(), to, piece);
    }
    done += piece;
  }
}

int TWasapiDevice::TDevice::PlaybackLoop() {
  TStream& stream = mPlayback;
  while (mState.load(std::memory_order_acquire) == kStarted) {
    int available = 0;
    int result = WaitForStream(stream, false, stream.mPeriodFrames, available);
    if (result != kSuccess) {
      return result == kStreamNotStarted ? kSuccess : result;
    }
    const int frames = std::min(available, stream.mBufferFrames);
    uint8_t* data = nullptr;
    result = MapPlatformResult(stream.mpClient->GetRenderBuffer(frames, data));
    if (result != kSuccess || !data) {
      result = result != kSuccess ? result : kInvalidOperation;
      LogWasapiStream(u"Failed to retrieve buffer from playback device: %s", result);
      return result;
    }
    Deliver(nullptr, data, frames);
    result = MapPlatformResult(stream.mpClient->ReleaseRenderBuffer(frames));
    if (result != kSuccess) {
      LogWasapiStream(u"Failed to release internal playback buffer: %s", result);
      return result;
    }
    // The stream starts with its first buffer written.
    if (!stream.mStarted.load(std::memory_order_acquire)) {
      result = MapPlatformResult(stream.mpClient->Start());
      if (result != kSuccess) {
        LogWasapiStream(u"Failed to start playback device: %s", result);
        return result;
      }
      stream.mStarted.store(true, std::memory_order_release);
    }
  }
  return kSuccess;
}

int TWasapiDevice::TDevice::CaptureLoop(bool loopback) {
  TStream& stream = mCapture;
  int result = MapPlatformResult(stream.mpClient->Start());
  if (result != kSuccess) {
    LogWasapiStream(u"Failed to start internal capture device: %s", result);
    return result;
  }
  stream.mStarted.store(true, std::memory_order_release);
  while (mState.load(std::memory_order_acquire) == kStarted) {
    if (!stream.mpEvent->Wait(mStreamWaitMilliseconds)) {
      if (loopback) {
        continue;
      }
      WriteLogEntry(TString(u"WSAPI"), TString(u"Failed to wait for capture data (timeout)"));
      return kTimeout;
    }
    if (mState.load(std::memory_order_acquire) != kStarted) {
      break;
    }
    int available = 0;
    if (AvailableFrames(stream, true, available) != kSuccess || available < stream.mPeriodFrames) {
      continue;
    }
    uint8_t* data = nullptr;
    int frames = 0;
    uint32_t flags = 0;
    result = MapPlatformResult(stream.mpClient->GetCaptureBuffer(data, frames, flags));
    if (result != kSuccess) {
      LogWasapiStream(u"Failed to retrieve buffer from capture device: %s", result);
      return result;
    }
    if ((flags & kWasapiBufferDiscontinuity) != 0) {
      result = SynchroniseCapture(data, frames);
      if (result != kSuccess) {
        return result;
      }
    }
    if (data && frames > 0) {
      Deliver(data, nullptr, frames);
    }
    result = MapPlatformResult(stream.mpClient->ReleaseCaptureBuffer(frames));
    if (result != kSuccess) {
      LogWasapiStream(u"Failed to release internal capture buffer: %s", result);
      return result;
    }
  }
  return kSuccess;
}

int TWasapiDevice::TDevice::NextCapturePacket(uint8_t*& data, int& frames, uint32_t& flags, const char16_t* failedText) {
  TStream& stream = mCapture;
  while (mState.load(std::memory_order_acquire) == kStarted) {
    int available = 0;
    int result = WaitForStream(stream, true, stream.mPeriodFrames, available);
    if (result != kSuccess) {
      return result;
    }
    result = MapPlatformResult(stream.mpClient->GetCaptureBuffer(data, frames, flags));
    if (result != kSuccess) {
      LogWasapiStream(failedText, result);
      return result;
    }
    if (frames > 0 && data) {
      return kSuccess;
    }
    // An empty packet is skipped.
    stream.mpClient->ReleaseCaptureBuffer(0);
  }
  return kStreamNotStarted;
}

int TWasapiDevice::TDevice::TakeCapturePacket(uint8_t*& data, int& frames) {
  uint32_t flags = 0;
  const int result = NextCapturePacket(data, frames, flags, u"Failed to retrieve buffer from capture device: %s");
  if (result == kSuccess && (flags & kWasapiBufferDiscontinuity) != 0) {
    return SynchroniseCapture(data, frames);
  }
  return result;
}

int TWasapiDevice::TDevice::SynchroniseCapture(uint8_t*& data, int& frames) {
  TStream& stream = mCapture;
  int waiting = 0;
  if (AvailableFrames(stream, true, waiting) != kSuccess || waiting < stream.mBufferFrames) {
    return kSuccess;
  }
  WriteLogEntry(TString(u"WASAPI"), TString(u"Synchronizing capture stream..."));
  stream.mpClient->ReleaseCaptureBuffer(frames);
  data = nullptr;
  frames = 0;
  uint32_t flags = 0;
  return NextCapturePacket(data, frames, flags, u"Failed to retrieve internal buffer from capture device: %s");
}

int TWasapiDevice::TDevice::DuplexLoop() {
  TStream& capture = mCapture;
  TStream& playback = mPlayback;
  int result = MapPlatformResult(capture.mpClient->Start());
  if (result != kSuccess) {
    LogWasapiStream(u"Failed to start capture device: %s", result);
    return result;
  }
  capture.mStarted.store(true, std::memory_order_release);
  // The packet being played and the playback space being filled; either may outlast the
  // other.
  uint8_t* captured = nullptr;
  int capturedFrames = 0;
  int capturedDone = 0;
  uint8_t* rendered = nullptr;
  int renderFrames = 0;
  int renderDone = 0;
  result = kSuccess;
  while (mState.load(std::memory_order_acquire) == kStarted) {
    if (!captured) {
      result = TakeCapturePacket(captured, capturedFrames);
      if (result != kSuccess) {
        captured = nullptr;
        break;
      }
      capturedDone = 0;
    }
    if (!rendered) {
      // Room for what is left of the packet, at most a whole buffer: a larger packet goes in
      // pieces.
      const int wanted = std::min(capturedFrames - capturedDone, playback.mBufferFrames);
      int available = 0;
      result = WaitForStream(playback, false, wanted, available);
      if (result != kSuccess) {
        break;
      }
      renderFrames = std::min(playback.IsExclusive() ? available : std::min(available, capturedFrames - capturedDone),
                              playback.mBufferFrames);
      result = MapPlatformResult(playback.mpClient->GetRenderBuffer(renderFrames, rendered));
      if (result != kSuccess || !rendered) {
        result = result != kSuccess ? result : kInvalidOperation;
        rendered = nullptr;
        LogWasapiStream(u"Failed to retrieve buffer from playback device: %s", result);
        break;
      }
      renderDone = 0;
    }
    const int piece = std::min(capturedFrames - capturedDone, renderFrames - renderDone);
    Deliver(captured + capturedDone * capture.InternalFrameBytes(), rendered + renderDone * playback.InternalFrameBytes(),
            piece);
    capturedDone += piece;
    renderDone += piece;
    if (renderDone == renderFrames) {
      playback.mpClient->ReleaseRenderBuffer(renderFrames);
      rendered = nullptr;
      if (!playback.mStarted.load(std::memory_order_acquire)) {
        result = MapPlatformResult(playback.mpClient->Start());
        if (result != kSuccess) {
          LogWasapiStream(u"Failed to start playback device: %s", result);
          capture.mpClient->Stop();
          capture.mpClient->Reset();
          break;
        }
        playback.mStarted.store(true, std::memory_order_release);
      }
    }
    if (capturedDone == capturedFrames) {
      capture.mpClient->ReleaseCaptureBuffer(capturedFrames);
      captured = nullptr;
    }
  }
  if (rendered) {
    playback.mpClient->ReleaseRenderBuffer(renderDone);
  }
  if (captured) {
    capture.mpClient->ReleaseCaptureBuffer(capturedFrames);
  }
  return result == kStreamNotStarted ? kSuccess : result;
}
