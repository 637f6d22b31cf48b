/*
 * Stands in for the system's audio endpoints, so that device code runs against settings the test
 * chooses. The platform looks an endpoint up in the shared world, the endpoint object activates
 * clients, and each client writes its calls into a stream that the world keeps. The test reaches
 * the same stream by endpoint id, to play, deliver or unplug, and its changes wake the device
 * thread through the stream's event. Clients and endpoint objects hold references into the world
 * and its endpoint list, so the world must outlive them and the list must not change size once an
 * endpoint was handed out.
 */
#pragma once

// An endpoint system of the WASAPI kind made up by the test. Each endpoint has a mix format,
// a device format, the formats its exclusive mode accepts, device and engine periods and an
// answer to every initialisation; each audio client it activates is a stream the test drives:
// a render stream fills as the device thread writes and empties as the test consumes it, a
// capture stream holds the packets the test delivers. Consuming and delivering signal the
// stream's event, as the system does each period. An endpoint can be unplugged (every later
// call of its streams fails as the system's do for a device that is gone), and the test sends
// device-change notifications. Everything is recorded in the world, under its lock, since the
// device thread and the test look at it at once.

#include "audio_io/audio/WasapiFormats.h"
#include "audio_io/audio/platform/WasapiPlatform.h"
#include "base/threads/ThreadEvent.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

inline TWasapiWaveFormat FakeWasapiWave(int format, int channels, int rate) {
  return WasapiWaveOfFormat(format, channels, rate);
}

// Both ways to initialise share this record. Initialize leaves mLowLatency false and mPeriodFrames
// 0; InitializeSharedAudioStream sets both and leaves the two times 0. An mAnswer can thus tell
// them apart and refuse just one.
struct TFakeWasapiInitialize {
  bool mExclusive = false;
  bool mLowLatency = false;
  uint32_t mFlags = 0;
  int64_t mDuration = 0;
  int64_t mPeriodicity = 0;
  int mPeriodFrames = 0;
  TWasapiWaveFormat mFormat;
};

struct TFakeWasapiEndpoint {
  TString mId;
  TString mName;
  EWasapiDirection mDirection = kWasapiRender;
  TWasapiWaveFormat mMix = FakeWasapiWave(kWasapiFormatFloat32, 2, 48000);
  TWasapiWaveFormat mDeviceFormat = FakeWasapiWave(kWasapiFormatInt16, 2, 48000);
  // Exclusive mode accepts these {format code, rate} pairs (at the mix's channel count).
  std::vector<std::pair<int, int>> mExclusive;
  // Device periods are in units of 100 ns: 100000 is 10 ms, or 480 frames at 48000 Hz, and 30000
  // is 3 ms, or 144 frames.
  int64_t mDefaultPeriod = 100000;
  int64_t mMinimumPeriod = 30000;
  bool mHasEnginePeriod = true;
  // Engine periods are in frames. GetSharedModeEnginePeriod reports this one twice, as the default
  // and as the fundamental period.
  int mFundamentalPeriod = 480;
  int mMinimumEnginePeriod = 128;
  int mMaximumEnginePeriod = 480;
  int64_t mLatency = 100000;
  // The answer to an initialisation (0: success); null answers success.
  std::function<int(const TFakeWasapiInitialize&)> mAnswer;
  // The buffer a successful initialisation gives, in frames; 0: the duration's frames.
  int mBufferFrames = 0;
  // GetMixFormat still fills in the format when this is set; only its result tells of the failure.
  bool mMixFails = false;

  // The default float mix is not in this list, so exclusive mode refuses it until a test adds it.
  TFakeWasapiEndpoint() {
    mExclusive.emplace_back(kWasapiFormatInt16, 48000);
    mExclusive.emplace_back(kWasapiFormatInt16, 44100);
  }
};

// One activated client.
struct TFakeWasapiStream {
  TString mEndpointId;
  bool mCapture = false;
  // Set only by an initialisation that succeeded. Lookups by id skip streams without it, so a
  // client activated just to ask for formats does not hide the one that plays.
  bool mInitialised = false;
  bool mLowLatency = false;
  bool mExclusive = false;
  TWasapiWaveFormat mFormat;
  int mBufferFrames = 0;
  // Not owned. The event must stay alive for as long as the test may signal this stream; a null
  // pointer stops the signals.
  TThreadEvent* mEvent = nullptr;
  bool mServiced = false;
  bool mStarted = false;
  int mStarts = 0;
  int mStops = 0;
  int mResets = 0;
  // Render: frames queued for the device.
  int mPadding = 0;
  std::vector<uint8_t> mScratch;
  std::vector<uint8_t> mRendered;
  std::vector<int> mRenderedBlocks;
  // Capture: packets waiting, each with its flags.
  struct TPacket {
    std::vector<uint8_t> mBytes;
    int mFrames = 0;
    uint32_t mFlags = 0;
  };
  // Appending to a deque leaves references to its elements valid, so the bytes lent by
  // GetCaptureBuffer stay readable while Deliver adds more packets.
  std::deque<TPacket> mPackets;
  bool mUnplugged = false;
  int FrameBytes() const { return mFormat.BlockAlign(); }
};

struct TFakeWasapiWorld {
  // A plain mutex, which its holder must not lock again. Code that runs under it, such as the
  // function given to Read or an endpoint's mAnswer, must not call Stream, Consume or other
  // members that lock.
  std::mutex mLock;
  std::vector<TFakeWasapiEndpoint> mEndpoints;
  TString mDefaultRender;
  TString mDefaultCapture;
  int mInitializeAnswer = kWasapiPlatformOk;
  std::function<void()> mChangeHandler;
  // Activate adds streams and nothing here removes them, so the test can still read what was
  // rendered after the client is gone.
  std::vector<std::shared_ptr<TFakeWasapiStream>> mStreams;
  std::vector<TFakeWasapiInitialize> mInitializations;
  int mActivations = 0;

  template <class TRead>
  auto Read(TRead read) {
    std::lock_guard<std::mutex> lock(mLock);
    return read(*this);
  }
  // Takes no lock, so the caller must hold it. An empty id means the default of that direction; an
  // id known only for the other direction gives null.
  TFakeWasapiEndpoint* Endpoint(EWasapiDirection direction, const TString& id) {
    const TString& wanted = id.IsEmpty() ? (direction == kWasapiRender ? mDefaultRender : mDefaultCapture) : id;
    for (TFakeWasapiEndpoint& endpoint : mEndpoints) {
      if (endpoint.mDirection == direction && endpoint.mId == wanted) {
        return &endpoint;
      }
    }
    return nullptr;
  }
  // The latest stream of the endpoint that was initialised.
  std::shared_ptr<TFakeWasapiStream> Stream(const TString& id) {
    // The lock ends with this call. The shared pointer keeps the stream alive, but fields that the
    // device thread changes still have to be looked at through Read.
    std::lock_guard<std::mutex> lock(mLock);
    for (auto it = mStreams.rbegin(); it != mStreams.rend(); ++it) {
      if ((*it)->mEndpointId == id && (*it)->mInitialised) {
        return *it;
      }
    }
    return nullptr;
  }

  // The device played `frames` of what was written; wakes the thread. Nothing without a
  // stream. The event is signalled under the lock, which its stream's release takes first.
  void Consume(const TString& id, int frames) {
    std::lock_guard<std::mutex> lock(mLock);
    if (TFakeWasapiStream* stream = LatestLocked(id)) {
      // Stops at zero: with 300 frames queued, consuming 480 leaves 0, and the thread is woken all
      // the same. An exclusive stream keeps no padding, so for it this is only a wake-up.
      stream->mPadding = std::max(0, stream->mPadding - frames);
      SignalLocked(*stream);
    }
  }
  // A captured packet of 16-bit samples; its frames hold `first`, `first + 1`, ... in every
  // channel.
  void Deliver(const TString& id, int frames, int first, uint32_t flags = 0) {
    std::lock_guard<std::mutex> lock(mLock);
    TFakeWasapiStream* stream = LatestLocked(id);
    if (!stream) {
      return;
    }
    TFakeWasapiStream::TPacket packet;
    packet.mFrames = frames;
    packet.mFlags = flags;
    const int channels = stream->mFormat.mChannels;
    for (int frame = 0; frame < frames; ++frame) {
      for (int channel = 0; channel < channels; ++channel) {
        // Three frames from 10 in stereo give 10 10 11 11 12 12, which is 12 bytes. Samples are
        // two bytes wide whatever the stream's format says, so the stream must have been
        // initialised with a 16-bit one.
        const int16_t value = static_cast<int16_t>(first + frame);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        packet.mBytes.insert(packet.mBytes.end(), bytes, bytes + 2);
      }
    }
    stream->mPackets.push_back(std::move(packet));
    SignalLocked(*stream);
  }
  int QueuedCaptureFrames(const TString& id) {
    std::lock_guard<std::mutex> lock(mLock);
    // A packet counts in full until it is released. The result is 0 for an empty queue and also
    // when no stream is initialised.
    int frames = 0;
    if (TFakeWasapiStream* stream = LatestLocked(id)) {
      for (const TFakeWasapiStream::TPacket& packet : stream->mPackets) {
        frames += packet.mFrames;
      }
    }
    return frames;
  }
  void Unplug(const TString& id) {
    std::lock_guard<std::mutex> lock(mLock);
    if (TFakeWasapiStream* stream = LatestLocked(id)) {
      // Marks the latest initialised stream only; one activated later on the same endpoint starts
      // plugged in. The signal lets a waiting thread run into kWasapiPlatformDeviceInvalidated at
      // its next padding or buffer call.
      stream->mUnplugged = true;
      SignalLocked(*stream);
    }
  }
  void NotifyChange() {
    std::function<void()> handler;
    {
      std::lock_guard<std::mutex> lock(mLock);
      // The handler is copied under the lock and called outside it, because it may enumerate
      // endpoints again, which takes the same lock and would deadlock.
      handler = mChangeHandler;
    }
    if (handler) {
      handler();
    }
  }

private:
  static void SignalLocked(TFakeWasapiStream& stream) {
    if (stream.mEvent) {
      stream.mEvent->Signal();
    }
  }
  // The same search as Stream for callers that already hold the lock. The plain pointer is good
  // while they hold it, since mStreams owns the stream.
  TFakeWasapiStream* LatestLocked(const TString& id) {
    for (auto it = mStreams.rbegin(); it != mStreams.rend(); ++it) {
      if ((*it)->mEndpointId == id && (*it)->mInitialised) {
        return it->get();
      }
    }
    return nullptr;
  }
};

class TFakeWasapiClient : public TWasapiAudioClient {
public:
  TFakeWasapiClient(TFakeWasapiWorld& world, TFakeWasapiEndpoint& endpoint, std::shared_ptr<TFakeWasapiStream> stream)
      : mWorld(world), mEndpoint(endpoint), mStream(std::move(stream)) {}

  int GetMixFormat(TWasapiWaveFormat& format) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    format = mEndpoint.mMix;
    return mEndpoint.mMixFails ? kWasapiPlatformFailed : kWasapiPlatformOk;
  }
  int IsFormatSupported(bool exclusive, const TWasapiWaveFormat& format) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    if (!exclusive) {
      return kWasapiPlatformOk;
    }
    // With the default endpoint, 16-bit stereo at 44100 Hz passes, 16-bit mono fails here on its
    // channel count, and float stereo fails in the loop below.
    if (format.mChannels != mEndpoint.mMix.mChannels) {
      return kWasapiPlatformUnsupportedFormat;
    }
    const std::pair<int, int> wanted{WasapiFormatOfWave(format), format.mSamplesPerSecond};
    for (const auto& accepted : mEndpoint.mExclusive) {
      if (accepted == wanted) {
        return kWasapiPlatformOk;
      }
    }
    return kWasapiPlatformUnsupportedFormat;
  }
  int GetDevicePeriod(int64_t& defaultPeriod, int64_t& minimumPeriod) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    defaultPeriod = mEndpoint.mDefaultPeriod;
    minimumPeriod = mEndpoint.mMinimumPeriod;
    return kWasapiPlatformOk;
  }
  int Initialize(bool exclusive, uint32_t flags, int64_t duration, int64_t periodicity,
                 const TWasapiWaveFormat& format) override {
    TFakeWasapiInitialize call;
    call.mExclusive = exclusive;
    call.mFlags = flags;
    call.mDuration = duration;
    call.mPeriodicity = periodicity;
    call.mFormat = format;
    // Multiplying in 64 bits before dividing keeps the precision: 100000 at 44100 Hz gives 441
    // frames, and 30000 gives 132, rounded down from 132.3.
    return Initialised(call, static_cast<int>(duration * format.mSamplesPerSecond / 10000000));
  }
  int GetSharedModeEnginePeriod(const TWasapiWaveFormat&, int& defaultPeriod, int& fundamentalPeriod,
                                int& minimumPeriod, int& maximumPeriod) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // Plays a system without the low-latency interface; the four periods are left untouched.
    if (!mEndpoint.mHasEnginePeriod) {
      return kWasapiPlatformNoInterface;
    }
    defaultPeriod = mEndpoint.mFundamentalPeriod;
    fundamentalPeriod = mEndpoint.mFundamentalPeriod;
    minimumPeriod = mEndpoint.mMinimumEnginePeriod;
    maximumPeriod = mEndpoint.mMaximumEnginePeriod;
    return kWasapiPlatformOk;
  }
  int InitializeSharedAudioStream(uint32_t flags, int periodFrames, const TWasapiWaveFormat& format) override {
    TFakeWasapiInitialize call;
    call.mLowLatency = true;
    call.mFlags = flags;
    call.mPeriodFrames = periodFrames;
    call.mFormat = format;
    return Initialised(call, periodFrames);
  }
  int GetBufferSize(int& frames) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // The stream has its own size after a successful initialisation or one refused as not aligned;
    // before that the endpoint's setting is reported, which may be 0.
    frames = mStream->mBufferFrames != 0 ? mStream->mBufferFrames : mEndpoint.mBufferFrames;
    return kWasapiPlatformOk;
  }
  int GetStreamLatency(int64_t& latency) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    latency = mEndpoint.mLatency;
    return kWasapiPlatformOk;
  }
  int GetCurrentPadding(int& frames) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    if (mStream->mUnplugged) {
      return kWasapiPlatformDeviceInvalidated;
    }
    frames = 0;
    // GetService sets the direction, so a stream counts as a render stream until then.
    if (mStream->mCapture) {
      for (const TFakeWasapiStream::TPacket& packet : mStream->mPackets) {
        frames += packet.mFrames;
      }
    } else {
      frames = mStream->mPadding;
    }
    return kWasapiPlatformOk;
  }
  int SetEventHandle(TThreadEvent* event) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mStream->mEvent = event;
    return kWasapiPlatformOk;
  }
  int GetService(bool capture) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mStream->mServiced = true;
    mStream->mCapture = capture;
    return kWasapiPlatformOk;
  }
  int Start() override { return Count(&TFakeWasapiStream::mStarts, true); }
  int Stop() override { return Count(&TFakeWasapiStream::mStops, false); }
  int Reset() override { return Count(&TFakeWasapiStream::mResets, false); }
  int GetRenderBuffer(int frames, uint8_t*& data) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    if (mStream->mUnplugged) {
      return kWasapiPlatformDeviceInvalidated;
    }
    // An exclusive stream gets its whole buffer each time. A shared one gets what is free: of 960
    // frames with 480 queued, a request for 480 passes and one for 481 fails.
    const int room = mStream->mExclusive ? mStream->mBufferFrames : mStream->mBufferFrames - mStream->mPadding;
    if (frames > room || frames < 0) {
      return kWasapiPlatformBufferSizeError;
    }
    // The whole buffer is refilled at each call, so bytes the caller leaves unwritten show up as
    // 0xEE in mRendered. The pointer holds until the next call.
    mStream->mScratch.assign(static_cast<std::size_t>(mStream->mBufferFrames * mStream->FrameBytes()), 0xEE);
    data = mStream->mScratch.data();
    return kWasapiPlatformOk;
  }
  int ReleaseRenderBuffer(int frames) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    const std::size_t bytes = static_cast<std::size_t>(frames * mStream->FrameBytes());
    // Bounds the memory of a long run to 4194304 bytes plus at most one block, about 11 seconds of
    // float stereo at 48000 Hz. Later blocks still count in mRenderedBlocks and the padding.
    if (mStream->mRendered.size() < (1u << 22)) {
      mStream->mRendered.insert(mStream->mRendered.end(), mStream->mScratch.begin(), mStream->mScratch.begin() + bytes);
    }
    mStream->mRenderedBlocks.push_back(frames);
    if (!mStream->mExclusive) {
      mStream->mPadding += frames;
    }
    return kWasapiPlatformOk;
  }
  int GetCaptureBuffer(uint8_t*& data, int& frames, uint32_t& flags) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    if (mStream->mUnplugged) {
      return kWasapiPlatformDeviceInvalidated;
    }
    // An empty queue is a success with 0 frames, which tells the caller to stop reading.
    if (mStream->mPackets.empty()) {
      data = nullptr;
      frames = 0;
      flags = 0;
      return kWasapiPlatformOk;
    }
    // The packet stays at the front until it is released, because the caller reads its bytes after
    // the lock is gone.
    TFakeWasapiStream::TPacket& packet = mStream->mPackets.front();
    data = packet.mBytes.data();
    frames = packet.mFrames;
    flags = packet.mFlags;
    return kWasapiPlatformOk;
  }
  int ReleaseCaptureBuffer(int frames) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // Releasing 0 frames keeps the packet for the next read; any positive count drops it whole,
    // even when it is smaller than the packet.
    if (frames > 0 && !mStream->mPackets.empty()) {
      mStream->mPackets.pop_front();
    }
    return kWasapiPlatformOk;
  }

private:
  int Initialised(const TFakeWasapiInitialize& call, int durationFrames) {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // Recorded before the answer is known, so refused attempts are in the list too, in the order
    // they were made.
    mWorld.mInitializations.push_back(call);
    const int answer = mEndpoint.mAnswer ? mEndpoint.mAnswer(call) : kWasapiPlatformOk;
    // Keeps the endpoint's size although the call fails, so that the caller can ask GetBufferSize
    // for the aligned size and try again with it. The stream stays uninitialised.
    if (answer == kWasapiPlatformBufferSizeNotAligned) {
      mStream->mBufferFrames = mEndpoint.mBufferFrames;
    }
    if (answer != kWasapiPlatformOk) {
      return answer;
    }
    mStream->mInitialised = true;
    mStream->mLowLatency = call.mLowLatency;
    mStream->mExclusive = call.mExclusive;
    mStream->mFormat = call.mFormat;
    // A size set on the endpoint wins over the requested one: with mBufferFrames at 1024, a
    // request for 480 frames still gives 1024.
    mStream->mBufferFrames = mEndpoint.mBufferFrames != 0 ? mEndpoint.mBufferFrames : durationFrames;
    return kWasapiPlatformOk;
  }
  int Count(int TFakeWasapiStream::*counter, bool started) {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    ++(mStream.get()->*counter);
    // Reset is only counted: it leaves mStarted as it was, and queued frames and packets stay.
    if (counter != &TFakeWasapiStream::mResets) {
      mStream->mStarted = started;
    }
    return kWasapiPlatformOk;
  }

  TFakeWasapiWorld& mWorld;
  TFakeWasapiEndpoint& mEndpoint;
  std::shared_ptr<TFakeWasapiStream> mStream;
};

class TFakeWasapiEndpointObject : public TWasapiEndpoint {
public:
  TFakeWasapiEndpointObject(TFakeWasapiWorld& world, TFakeWasapiEndpoint& endpoint) : mWorld(world), mEndpoint(endpoint) {}

  TString Id() override { return mEndpoint.mId; }
  TString FriendlyName() override { return mEndpoint.mName; }
  int GetDeviceFormat(TWasapiWaveFormat& format) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    format = mEndpoint.mDeviceFormat;
    return kWasapiPlatformOk;
  }
  int Activate(std::unique_ptr<TWasapiAudioClient>& client) override {
    // Every activation gets a fresh stream, listed before it is initialised, so mActivations also
    // counts clients that never play.
    auto stream = std::make_shared<TFakeWasapiStream>();
    stream->mEndpointId = mEndpoint.mId;
    {
      std::lock_guard<std::mutex> lock(mWorld.mLock);
      ++mWorld.mActivations;
      mWorld.mStreams.push_back(stream);
    }
    client = std::make_unique<TFakeWasapiClient>(mWorld, mEndpoint, stream);
    return kWasapiPlatformOk;
  }

private:
  TFakeWasapiWorld& mWorld;
  TFakeWasapiEndpoint& mEndpoint;
};

class TFakeWasapiPlatform : public TWasapiPlatform {
public:
  explicit TFakeWasapiPlatform(TFakeWasapiWorld& world) : mWorld(world) {}

  int Initialize() override { return mWorld.mInitializeAnswer; }
  int EnumerateEndpoints(EWasapiDirection direction, std::vector<TWasapiEndpointInfo>& endpoints) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    endpoints.clear();
    for (const TFakeWasapiEndpoint& endpoint : mWorld.mEndpoints) {
      if (endpoint.mDirection == direction) {
        endpoints.push_back({endpoint.mId, endpoint.mName});
      }
    }
    return kWasapiPlatformOk;
  }
  int DefaultEndpointId(EWasapiDirection direction, TString& id) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    id = direction == kWasapiRender ? mWorld.mDefaultRender : mWorld.mDefaultCapture;
    // No default set for the direction is reported as a failure, with the id left empty.
    return id.IsEmpty() ? kWasapiPlatformEndpointCreateFailed : kWasapiPlatformOk;
  }
  int GetEndpoint(EWasapiDirection direction, const TString& id, std::unique_ptr<TWasapiEndpoint>& endpoint) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    TFakeWasapiEndpoint* found = mWorld.Endpoint(direction, id);
    if (!found) {
      return kWasapiPlatformEndpointCreateFailed;
    }
    // Made while the lock is held, which works because the constructor only stores references.
    endpoint = std::make_unique<TFakeWasapiEndpointObject>(mWorld, *found);
    return kWasapiPlatformOk;
  }
  void SetDeviceChangeHandler(std::function<void()> handler) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // An empty function removes the handler, and NotifyChange then does nothing.
    mWorld.mChangeHandler = std::move(handler);
  }

private:
  TFakeWasapiWorld& mWorld;
};
