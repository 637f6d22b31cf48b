/*
 * Stands in for the sound system beneath the DirectSound driver. The platform makes objects, the
 * objects make buffers, and a buffer with sound data works on a ring that the world holds as well,
 * so the test can still read the ring after the driver has dropped its buffer. Positions are in
 * bytes and assume 16-bit stereo, 4 bytes a frame. The ring takes no lock itself: the buffer
 * classes take the world's lock before they use it, and the test goes through Read.
 */
#pragma once

// A sound system of the DirectSound kind made up by the test: the devices it lists, the
// answers of every call, and ring buffers whose cursors move with a clock that the test
// advances by hand (TManualAudioClock), so that what the polling thread writes is decided by
// the test. The test keeps the world (TFakeDirectSoundWorld) and gives the driver a platform
// over it; everything the driver did is recorded there, under the world's lock, since the
// polling thread and the test look at it at once.

#include "audio_io/audio/platform/DirectSoundPlatform.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// One looping ring (output or capture): the bytes, the cursor that moves with the clock while
// it plays, and every lock the driver took.
struct TFakeDirectSoundRing {
  // Holds the offset after wrapping and the length after clamping, not the raw arguments of the
  // call.
  struct TLockRecord {
    int mOffset = 0;
    int mBytes = 0;
  };

  // Sized once, when the buffer is made. Locked regions point straight into it, so a later resize
  // would leave them dangling.
  std::vector<uint8_t> mBytes;
  int mRate = 44100;
  bool mPlaying = false;
  bool mLooping = false;
  uint32_t mPriority = 0;
  // The cursor at mStartMilliseconds, and the clock's reading then.
  int mStartPosition = 0;
  double mStartMilliseconds = 0.0;
  std::vector<TLockRecord> mLocks;
  int mUnlocks = 0;
  int mStops = 0;

  int Size() const { return static_cast<int>(mBytes.size()); }
  // Works the position out from the clock, so nothing has to tick. A ring started at 0 with 44100
  // frames a second has passed 441 frames after 10 ms and stands at byte 1764, wrapped at the
  // ring's size. A stopped ring answers its stored position.
  int Cursor() const {
    if (!mPlaying || mBytes.empty()) {
      return mStartPosition;
    }
    const double elapsed = TManualAudioClock::Now() - mStartMilliseconds;
    // The small addition keeps a whole frame whole across the clock's rounding.
    const int64_t frames = static_cast<int64_t>(elapsed * mRate / 1000.0 + 1e-6);
    return static_cast<int>((mStartPosition + frames * 4) % Size());
  }
  // Sets position and clock reading as a pair, because Cursor counts from both; changing one alone
  // would make the cursor jump.
  void Restart(int position) {
    mStartPosition = position;
    mStartMilliseconds = TManualAudioClock::Now();
  }
  void Play(bool looping) {
    // A stopped ring takes a new clock reading here, so the time it stood still is not counted. A
    // ring that already plays keeps its start point and runs on without a jump.
    if (!mPlaying) {
      Restart(mStartPosition);
    }
    mPlaying = true;
    mLooping = looping;
  }
  void Stop() {
    // Cursor has to be read before mPlaying is cleared, since afterwards it returns the old start
    // position. The next Play goes on from the value stored here.
    mStartPosition = Cursor();
    mPlaying = false;
    ++mStops;
  }
  // Splits a request at the ring's end. In a ring of 1000 bytes, offset 900 with 300 bytes gives
  // 100 bytes at 900 and 200 from the start. Without a wrap the second part is null with 0 bytes.
  // The ring must not be empty, since its size is the divisor.
  void Locked(int offset, int bytes, TDirectSoundLockedRegion& region) {
    // The second modulo is for negative offsets: in 1000 bytes, -100 becomes 900.
    offset = ((offset % Size()) + Size()) % Size();
    bytes = std::min(bytes, Size());
    region.mPart1 = mBytes.data() + offset;
    region.mBytes1 = std::min(bytes, Size() - offset);
    region.mPart2 = bytes > region.mBytes1 ? mBytes.data() : nullptr;
    region.mBytes2 = bytes - region.mBytes1;
    // Once the reserved room is used up, further locks still succeed but leave no record.
    if (mLocks.size() < mLocks.capacity()) {
      mLocks.push_back({offset, bytes});
    }
  }
  // The 16-bit sample at a frame and channel.
  int16_t Sample(int frame, int channel) const {
    int16_t value = 0;
    // The wrap lets a frame number run past the end: in a ring of 1000 bytes, frame 250 is frame 0
    // again. The copy avoids reading the byte storage through a pointer of another type.
    std::memcpy(&value, mBytes.data() + (frame * 4 + channel * 2) % Size(), sizeof(value));
    return value;
  }
};

// The test fills the lists and answers, and the driver's calls fill the records. The world must
// outlive the platform, objects and buffers, which hold it by plain reference.
struct TFakeDirectSoundWorld {
  std::mutex mLock;
  std::vector<TDirectSoundDeviceInfo> mOutputs;
  std::vector<TDirectSoundDeviceInfo> mCaptures;

  // Answers (0: success).
  int mCreateObjectAnswer = 0;
  int mCreateCaptureObjectAnswer = 0;
  int mCooperativeLevelAnswer = 0;
  int mCapsAnswer = 0;
  int mMinimumRate = 8000;
  int mMaximumRate = 192000;
  // Refuses secondary buffers with the static flag.
  bool mRefusesStaticBuffers = false;
  int mSecondaryAnswer = 0;
  int mCaptureBufferAnswer = 0;
  // Lock answers of the output ring, in turn, before it answers 0 again.
  std::vector<int> mOutputLockAnswers;
  // The status the output ring reports, and what Restore answers, in turn.
  uint32_t mOutputStatus = kDirectSoundStatusPlaying | kDirectSoundStatusLooping;
  std::vector<int> mRestoreAnswers;
  // Made to throw inside a call (the platform's hardware exception).
  bool mThrowInGetCaps = false;

  // What the driver did.
  std::vector<std::string> mCreatedObjects;
  std::vector<std::string> mCreatedCaptureObjects;
  // Gets one entry per attempt, refused ones included, so a second try with other flags can be
  // seen.
  std::vector<uint32_t> mSecondaryFlags;
  TDirectSoundWaveFormat mPrimaryFormat;
  int mRestores = 0;
  // Raised and lowered by the output object's constructor and destructor; capture objects are not
  // counted.
  int mLiveObjects = 0;
  // This and mCapture point to the ring made last; a new buffer replaces the pointer and leaves
  // the older ring to its own buffer.
  std::shared_ptr<TFakeDirectSoundRing> mOutput;
  std::shared_ptr<TFakeDirectSoundRing> mCapture;

  // Runs the given function under the lock and returns its result by value. The function must not
  // call back into the fakes or the world where they take mLock, since std::mutex is not recursive
  // and the thread would block itself.
  template <class TRead>
  auto Read(TRead read) {
    std::lock_guard<std::mutex> lock(mLock);
    return read(*this);
  }
};

class TFakeDirectSoundOutputBuffer : public TDirectSoundOutputBuffer {
public:
  TFakeDirectSoundOutputBuffer(TFakeDirectSoundWorld& world, std::shared_ptr<TFakeDirectSoundRing> ring)
      : mWorld(world), mRing(std::move(ring)) {}

  int SetFormat(const TDirectSoundWaveFormat& format) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mWorld.mPrimaryFormat = format;
    return 0;
  }
  int GetFormat(TDirectSoundWaveFormat& format) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // A ring reports its own rate, so 44100 gives 176400 bytes a second; the primary buffer gives
    // back what SetFormat stored last.
    format = mRing ? TDirectSoundWaveFormat{kDirectSoundFormatPcm, 2, mRing->mRate, mRing->mRate * 4, 4, 16}
                   : mWorld.mPrimaryFormat;
    return 0;
  }
  int GetSize(int& bytes) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    bytes = mRing ? mRing->Size() : 0;
    return 0;
  }
  // Uses up one queued answer per call, and a queued 0 lets that lock through: with 5, 0, 5 the
  // first and third calls fail and the second succeeds. A failed lock leaves the region untouched
  // and is not recorded in the ring.
  int Lock(int offset, int bytes, bool entireBuffer, TDirectSoundLockedRegion& region) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    if (!mWorld.mOutputLockAnswers.empty()) {
      const int answer = mWorld.mOutputLockAnswers.front();
      mWorld.mOutputLockAnswers.erase(mWorld.mOutputLockAnswers.begin());
      if (answer != 0) {
        return answer;
      }
    }
    mRing->Locked(entireBuffer ? 0 : offset, entireBuffer ? mRing->Size() : bytes, region);
    return 0;
  }
  int Unlock(const TDirectSoundLockedRegion&) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    ++mRing->mUnlocks;
    return 0;
  }
  int Play(uint32_t priority, bool looping) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mRing->Play(looping);
    mRing->mPriority = priority;
    return 0;
  }
  int Stop() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mRing->Stop();
    return 0;
  }
  int GetCurrentPosition(int& play, int& write) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    play = mRing->Cursor();
    // The write position leads by 64 frames, 256 bytes, and wraps as well: play at 900 in a ring
    // of 1000 gives 156.
    write = (play + 4 * 64) % mRing->Size();
    return 0;
  }
  // A playing ring goes on from the new offset at once; a stopped one keeps it for the next Play.
  int SetCurrentPosition(int offset) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mRing->Restart(offset);
    return 0;
  }
  int GetStatus(uint32_t& status) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    // The status comes from the world and not from the ring's mPlaying, so the test can report a
    // lost buffer whenever it wants. Play and Stop do not change it.
    status = mWorld.mOutputStatus;
    return 0;
  }
  int Restore() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    ++mWorld.mRestores;
    // With no answer queued the restore succeeds and clears the lost flag. A queued answer is only
    // handed back: even a queued 0 leaves the status as it was.
    if (mWorld.mRestoreAnswers.empty()) {
      mWorld.mOutputStatus &= ~kDirectSoundStatusBufferLost;
      return 0;
    }
    const int answer = mWorld.mRestoreAnswers.front();
    mWorld.mRestoreAnswers.erase(mWorld.mRestoreAnswers.begin());
    return answer;
  }

private:
  TFakeDirectSoundWorld& mWorld;
  // Null for the primary buffer.
  std::shared_ptr<TFakeDirectSoundRing> mRing;
};

// Fills what it hands out with a pattern: frame f holds (f % 1000, -(f % 1000)) counted from
// the ring's start, so that the test can tell which frames the driver read.
class TFakeDirectSoundCaptureBuffer : public TDirectSoundCaptureBuffer {
public:
  // Lays the pattern over the whole ring once. The advancing clock rewrites nothing, so each pass
  // of the cursor meets the same frames again; frame 1234 holds (234, -234).
  TFakeDirectSoundCaptureBuffer(TFakeDirectSoundWorld& world, std::shared_ptr<TFakeDirectSoundRing> ring)
      : mWorld(world), mRing(std::move(ring)) {
    for (int frame = 0; frame < mRing->Size() / 4; ++frame) {
      const int16_t samples[2] = {static_cast<int16_t>(frame % 1000), static_cast<int16_t>(-(frame % 1000))};
      std::memcpy(mRing->mBytes.data() + frame * 4, samples, sizeof(samples));
    }
  }

  int GetFormat(TDirectSoundWaveFormat& format) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    format = TDirectSoundWaveFormat{kDirectSoundFormatPcm, 2, mRing->mRate, mRing->mRate * 4, 4, 16};
    return 0;
  }
  int GetSize(int& bytes) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    bytes = mRing->Size();
    return 0;
  }
  int Lock(int offset, int bytes, TDirectSoundLockedRegion& region) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mRing->Locked(offset, bytes, region);
    return 0;
  }
  int Unlock(const TDirectSoundLockedRegion&) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    ++mRing->mUnlocks;
    return 0;
  }
  int Start(bool looping) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mRing->Play(looping);
    return 0;
  }
  int Stop() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mRing->Stop();
    return 0;
  }
  int GetCurrentPosition(int& capture, int& read) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    capture = mRing->Cursor();
    // Both positions are equal, so whatever the cursor has passed counts as readable at once.
    read = capture;
    return 0;
  }
  int GetStatus(uint32_t& status) override {
    status = kDirectSoundStatusPlaying;
    return 0;
  }

private:
  TFakeDirectSoundWorld& mWorld;
  std::shared_ptr<TFakeDirectSoundRing> mRing;
};

class TFakeDirectSoundObject : public TDirectSoundObject {
public:
  explicit TFakeDirectSoundObject(TFakeDirectSoundWorld& world) : mWorld(world) {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    ++mWorld.mLiveObjects;
  }
  ~TFakeDirectSoundObject() override {
    // The destructor needs the world's lock, so an object must not be destroyed inside a function
    // given to Read.
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    --mWorld.mLiveObjects;
  }
  int SetCooperativeLevel() override { return mWorld.mCooperativeLevelAnswer; }
  int CreatePrimaryBuffer(std::unique_ptr<TDirectSoundOutputBuffer>& buffer) override {
    // Without a ring the primary buffer has a format and size 0 only. Lock, Unlock, Play, Stop and
    // the position calls need a ring and must not be used on it.
    buffer = std::make_unique<TFakeDirectSoundOutputBuffer>(mWorld, nullptr);
    return 0;
  }
  int GetCaps(int& minimumRate, int& maximumRate) override {
    // Throws before the two rates are written, so the caller's values stay as they were.
    if (mWorld.mThrowInGetCaps) {
      throw std::runtime_error("hardware exception");
    }
    minimumRate = mWorld.mMinimumRate;
    maximumRate = mWorld.mMaximumRate;
    return mWorld.mCapsAnswer;
  }
  // Logs the flags first and then applies the refusals, the general answer ahead of the one for
  // static buffers. Only success replaces mOutput, so after a refusal the test still sees the
  // earlier ring.
  int CreateSecondaryBuffer(const TDirectSoundBufferDescription& description,
                            std::unique_ptr<TDirectSoundOutputBuffer>& buffer) override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    mWorld.mSecondaryFlags.push_back(description.mFlags);
    if (mWorld.mSecondaryAnswer != 0) {
      return mWorld.mSecondaryAnswer;
    }
    if (mWorld.mRefusesStaticBuffers && (description.mFlags & kDirectSoundBufferStatic) != 0) {
      return static_cast<int>(0x88780032u);
    }
    auto ring = std::make_shared<TFakeDirectSoundRing>();
    // The fill is not silence, so bytes the driver never wrote stand out: an untouched sample
    // reads as -21846.
    ring->mBytes.assign(static_cast<std::size_t>(description.mBytes), 0xAA);
    // Recording a lock allocates nothing on the polling thread.
    ring->mLocks.reserve(8192);
    ring->mRate = description.mFormat.mSamplesPerSecond;
    mWorld.mOutput = ring;
    buffer = std::make_unique<TFakeDirectSoundOutputBuffer>(mWorld, ring);
    return 0;
  }

private:
  TFakeDirectSoundWorld& mWorld;
};

class TFakeDirectSoundCaptureObject : public TDirectSoundCaptureObject {
public:
  explicit TFakeDirectSoundCaptureObject(TFakeDirectSoundWorld& world) : mWorld(world) {}
  int CreateCaptureBuffer(int bytes, const TDirectSoundWaveFormat& format,
                          std::unique_ptr<TDirectSoundCaptureBuffer>& buffer) override {
    std::shared_ptr<TFakeDirectSoundRing> ring;
    {
      std::lock_guard<std::mutex> lock(mWorld.mLock);
      if (mWorld.mCaptureBufferAnswer != 0) {
        return mWorld.mCaptureBufferAnswer;
      }
      ring = std::make_shared<TFakeDirectSoundRing>();
      // These zeros last only until the capture buffer's constructor writes its pattern.
      ring->mBytes.assign(static_cast<std::size_t>(bytes), 0);
      ring->mLocks.reserve(8192);
      ring->mRate = format.mSamplesPerSecond;
      mWorld.mCapture = ring;
    }
    buffer = std::make_unique<TFakeDirectSoundCaptureBuffer>(mWorld, ring);
    return 0;
  }

private:
  TFakeDirectSoundWorld& mWorld;
};

class TFakeDirectSoundPlatform : public TDirectSoundPlatform {
public:
  explicit TFakeDirectSoundPlatform(TFakeDirectSoundWorld& world) : mWorld(world) {}

  std::vector<TDirectSoundDeviceInfo> EnumerateOutputDevices() override {
    // The list is copied out under the lock, so the test can change it later and have the next
    // enumeration see other devices.
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    return mWorld.mOutputs;
  }
  std::vector<TDirectSoundDeviceInfo> EnumerateCaptureDevices() override {
    std::lock_guard<std::mutex> lock(mWorld.mLock);
    return mWorld.mCaptures;
  }
  int CreateObject(const TString& identifier, std::unique_ptr<TDirectSoundObject>& object) override {
    {
      std::lock_guard<std::mutex> lock(mWorld.mLock);
      // Recorded before the answer is looked at, so failed attempts show up too.
      mWorld.mCreatedObjects.push_back(identifier.ToStdString(TString::kEncodingUtf8));
      if (mWorld.mCreateObjectAnswer != 0) {
        return mWorld.mCreateObjectAnswer;
      }
    }
    // Has to stay outside the scope above: the object's constructor takes the same lock, and
    // making it there would block the thread for good.
    object = std::make_unique<TFakeDirectSoundObject>(mWorld);
    return 0;
  }
  int CreateCaptureObject(const TString& identifier, std::unique_ptr<TDirectSoundCaptureObject>& object) override {
    {
      std::lock_guard<std::mutex> lock(mWorld.mLock);
      mWorld.mCreatedCaptureObjects.push_back(identifier.ToStdString(TString::kEncodingUtf8));
      if (mWorld.mCreateCaptureObjectAnswer != 0) {
        // On failure the caller's pointer is left as it was passed in.
        return mWorld.mCreateCaptureObjectAnswer;
      }
    }
    object = std::make_unique<TFakeDirectSoundCaptureObject>(mWorld);
    return 0;
  }

private:
  TFakeDirectSoundWorld& mWorld;
};
