#pragma once

// What the audio device tests share: the document framework and thread system of the document
// tests with the instance's audio device manager; a player that records what a driver tells it
// and every block it gets (without allocating while it runs); a clock that the test moves by
// hand, so that what a driver thread delivers is decided by the test; and a bounded wait for
// what a driver thread does.

#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioIOArchitecture.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/RampRateFactor.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/XmllintSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

inline TStringDeque AudioIONames(std::initializer_list<const char16_t*> names) {
  TStringDeque list;
  for (const char16_t* name : names) {
    list.push_back(TString(name));
  }
  return list;
}

// xmllint's answer to an XPath expression about a file, without its line end.
inline std::string AudioIOXmlQuery(const std::string& path, const std::string& expression) {
  std::string answer = XmllintOutput({"--xpath", expression, path});
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) {
    answer.pop_back();
  }
  return answer;
}

// Spins (yielding) until the condition holds; false after the time-out. For what a real driver
// thread does, never for the test's own queues (those are pumped).
template <class TCondition>
bool AudioIOWaitUntil(TCondition condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// A clock in milliseconds that stands still until the test advances it; drivers that let a test
// replace their clock read it instead of the system's.
class TManualAudioClock {
public:
  static double Now() { return sMilliseconds.load(); }
  static void Advance(double milliseconds) { sMilliseconds.fetch_add(milliseconds); }
  static void Reset() { sMilliseconds.store(1000.0); }

private:
  static inline std::atomic<double> sMilliseconds{1000.0};
};

// What one Process call brought.
struct TRecordedBlock {
  int mFrames = 0;
  int mInputsLeft = 0;
  int mInputsRight = 0;
  int mOutputsLeft = 0;
  int mOutputsRight = 0;
  int mRole = kThreadRoleNone;
  // Setter calls and posted test commands that had happened when the block began.
  int mSettingsSeen = 0;
  int mCommandsSeen = 0;
  // Allocations the calling thread had made when the block began.
  int64_t mThreadAllocations = 0;
  // The manual clock's reading when the block began.
  double mClockMilliseconds = 0.0;
  // The first frame of the first input pair (0 without inputs).
  float mFirstInputLeft = 0.0f;
  float mFirstInputRight = 0.0f;
};

// Records the driver's setter calls ("inputs 2", "outputs 4", "rate 48000", "block 8192",
// "context") and every block. The blocks go into a fixed table, so that recording allocates
// nothing on the audio thread. Optional behaviour inside Process: advance the manual clock at
// one block (a player that lags), hold one block until released, or busy itself for a while.
class TRecordingAudioPlayer : public TAudioPlayer {
public:
  static constexpr int kMaxRecordedBlocks = 4096;

  TRecordingAudioPlayer() : TAudioPlayer(44100, 256) { mSettings.reserve(256); }

  bool IsOutputActive(int) override { return true; }
  void SetNumInputs(int count) override { Record("inputs " + std::to_string(count)); }
  void SetNumOutputs(int count) override { Record("outputs " + std::to_string(count)); }
  void SetSampleRate(int rate) override { Record("rate " + std::to_string(rate)); }
  void SetBlockSize(int frames) override { Record("block " + std::to_string(frames)); }
  void SetDeviceContext(void*) override { Record("context"); }
  void OnDeactivated(TAudioPlayer* successor) override {
    mDeactivatedRole = CurrentThreadRole();
    mSuccessor = successor;
  }

  void Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft, TBufferList outputsRight,
               int frames, const THostTimeInfo*) override {
    const int64_t allocations = AllocationTrap::ThreadAllocationCount();
    if (mInside.fetch_add(1) != 0) {
      ++mOverlaps;
    }
    if (mClosed.load()) {
      ++mBlocksAfterClose;
    }
    const int index = mBlockCount.load();
    if (index < kMaxRecordedBlocks) {
      TRecordedBlock& block = mBlocks[static_cast<std::size_t>(index)];
      block.mFrames = frames;
      block.mInputsLeft = inputsLeft.mCount;
      block.mInputsRight = inputsRight.mCount;
      block.mOutputsLeft = outputsLeft.mCount;
      block.mOutputsRight = outputsRight.mCount;
      block.mRole = CurrentThreadRole();
      block.mSettingsSeen = mSettingCount.load();
      block.mCommandsSeen = mCommandCount.load();
      block.mThreadAllocations = allocations;
      block.mClockMilliseconds = TManualAudioClock::Now();
      if (inputsLeft.mCount > 0 && frames > 0) {
        block.mFirstInputLeft = inputsLeft.mChannels[0][0];
        block.mFirstInputRight = inputsRight.mChannels[0][0];
      }
    }
    if (index == mLagAtBlock) {
      TManualAudioClock::Advance(mLagMilliseconds);
    }
    if (index == mHoldAtBlock) {
      mHeld = true;
      while (!mReleased.load()) {
        std::this_thread::yield();
      }
    }
    if (mBusyMicroseconds > 0) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(mBusyMicroseconds);
      while (std::chrono::steady_clock::now() < end) {
      }
    }
    // Touches the last frame of every buffer, so that a buffer shorter than the block is a
    // fault under the address sanitizer; with an output value every frame gets it (left) and
    // its negation (right).
    for (int pair = 0; pair < outputsLeft.mCount; ++pair) {
      const int first = mOutputValue != 0.0f ? 0 : frames - 1;
      const float value = mOutputValue != 0.0f ? mOutputValue : 1.0f;
      for (int frame = first; frame < frames; ++frame) {
        outputsLeft.mChannels[pair][frame] = value;
        outputsRight.mChannels[pair][frame] = mOutputValue != 0.0f ? -value : value;
      }
    }
    float inputSum = 0.0f;
    for (int pair = 0; pair < inputsLeft.mCount; ++pair) {
      inputSum += inputsLeft.mChannels[pair][frames - 1] + inputsRight.mChannels[pair][frames - 1];
    }
    if (inputSum != 0.0f) {
      ++mNoisyInputBlocks;
    }
    mBlockCount.fetch_add(1);
    mInside.fetch_sub(1);
  }
  void PostCommand(TCommand*, int) override {}

  std::vector<std::string> Settings() const {
    std::lock_guard<std::mutex> lock(mSettingsLock);
    return mSettings;
  }
  std::vector<std::string> TakeSettings() {
    std::lock_guard<std::mutex> lock(mSettingsLock);
    return std::exchange(mSettings, {});
  }
  int BlockCount() const { return mBlockCount.load(); }
  const TRecordedBlock& Block(int index) const { return mBlocks[static_cast<std::size_t>(index)]; }

  // Marks a test command as run (posted test commands call it on the audio thread).
  void CountCommand() {
    mCommandRole = CurrentThreadRole();
    mCommandCount.fetch_add(1);
  }
  int CommandCount() const { return mCommandCount.load(); }
  // Threads inside Process right now.
  int Inside() const { return mInside.load(); }

  int mLagAtBlock = -1;
  double mLagMilliseconds = 0.0;
  int mHoldAtBlock = -1;
  std::atomic<bool> mHeld{false};
  std::atomic<bool> mReleased{false};
  int mBusyMicroseconds = 0;
  // Set before the driver opens.
  float mOutputValue = 0.0f;
  // Set by the test once the driver closed: every later block is counted as a fault.
  std::atomic<bool> mClosed{false};
  std::atomic<int> mBlocksAfterClose{0};
  std::atomic<int> mOverlaps{0};
  std::atomic<int> mNoisyInputBlocks{0};
  std::atomic<int> mCommandRole{-2};
  std::atomic<TAudioPlayer*> mSuccessor{nullptr};
  std::atomic<int> mDeactivatedRole{-2};

private:
  void Record(std::string text) {
    std::lock_guard<std::mutex> lock(mSettingsLock);
    mSettings.push_back(std::move(text));
    mSettingCount.fetch_add(1);
  }

  mutable std::mutex mSettingsLock;
  std::vector<std::string> mSettings;
  std::atomic<int> mSettingCount{0};
  std::atomic<int> mCommandCount{0};
  std::atomic<int> mBlockCount{0};
  std::atomic<int> mInside{0};
  std::array<TRecordedBlock, kMaxRecordedBlocks> mBlocks{};
};

// A thread that keeps a few counting commands posted to the Audio role while it lives, as the
// GUI and the engine post to a running driver.
class TAudioCommandPoster {
public:
  explicit TAudioCommandPoster(TRecordingAudioPlayer& player)
      : mThread([this, &player] {
          while (!mStop.load()) {
            if (mPosted.load() - player.CommandCount() < 8) {
              TThreadCommunicator::Instance()->PostFunction(kThreadRoleAudio, [&player] { player.CountCommand(); });
              mPosted.fetch_add(1);
            }
            std::this_thread::yield();
          }
        }) {}
  ~TAudioCommandPoster() { Stop(); }
  TAudioCommandPoster(const TAudioCommandPoster&) = delete;
  TAudioCommandPoster& operator=(const TAudioCommandPoster&) = delete;

  void Stop() {
    mStop = true;
    if (mThread.joinable()) {
      mThread.join();
    }
  }

private:
  std::atomic<bool> mStop{false};
  std::atomic<int> mPosted{0};
  std::thread mThread;
};

// Counts the codes of the manager's three bangs (GUI role, so calls on the test thread are
// direct).
class TAudioIOBangRecorder : public TObserver {
public:
  TAudioIOBangRecorder() : TObserver(kThreadRoleGui) {
    TAudioIO& manager = *TAudioIO::Instance();
    manager.DeviceStateNotifier().AddNotifier(this, &TAudioIOBangRecorder::OnState);
    manager.BufferLengthNotifier().AddNotifier(this, &TAudioIOBangRecorder::OnBufferLength);
    manager.DeviceListNotifier().AddNotifier(this, &TAudioIOBangRecorder::OnList);
    Clear();
  }
  ~TAudioIOBangRecorder() override = default;

  void OnState(TObservable*, int code) { Add(mState, code); }
  void OnBufferLength(TObservable*, int code) { Add(mBufferLength, code); }
  void OnList(TObservable*, int code) { Add(mList, code); }

  void Clear() {
    std::lock_guard<std::mutex> lock(mLock);
    mState.clear();
    mBufferLength.clear();
    mList.clear();
  }
  std::vector<int> State() const { return Copy(mState); }
  std::vector<int> BufferLength() const { return Copy(mBufferLength); }
  std::vector<int> List() const { return Copy(mList); }

private:
  void Add(std::vector<int>& codes, int code) {
    std::lock_guard<std::mutex> lock(mLock);
    if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
      codes.push_back(code);
    }
  }
  std::vector<int> Copy(const std::vector<int>& codes) const {
    std::lock_guard<std::mutex> lock(mLock);
    return codes;
  }

  mutable std::mutex mLock;
  std::vector<int> mState;
  std::vector<int> mBufferLength;
  std::vector<int> mList;
};

// A driver over made-up devices that the test changes (mSystemInputs, mSystemOutputs, which
// EnumerateDevices copies), with pair counts of its own. Open succeeds with mOpenResult 0 and
// sets both flags; every Open and Close is counted.
class TFakeAudioArchitecture : public TAudioIOArchitecture {
public:
  explicit TFakeAudioArchitecture(EAudioDriverType type = kAudioDriverDirectSound, TString name = TString(u"Fake"))
      : mType(type), mName(std::move(name)) {}

  EAudioDriverType DriverType() const override { return mType; }
  TString Name() const override { return mName; }
  int NumInputChannelPairs() const override { return mInputDeviceIndex < 0 ? 0 : mInputPairs; }
  int NumOutputChannelPairs() const override { return mOutputPairs; }
  void EnumerateDevices() override {
    mInputDeviceNames = mSystemInputs;
    mOutputDeviceNames = mSystemOutputs;
    ++mEnumerations;
  }
  int Open(int sampleRate) override {
    mOpenedRates.push_back(sampleRate);
    if (mOpenResult != 0) {
      return mOpenResult;
    }
    mSampleRate = sampleRate;
    ExchangeInitialised(true);
    ExchangeRunning(true);
    PassConfigurationToPlayer();
    return 0;
  }
  bool Close() override {
    ++mCloses;
    ExchangeRunning(false);
    return ExchangeInitialised(false);
  }
  void OnAudioIOStarted() override { ++mStarts; }
  void OnAudioIOStopped() override { ++mStops; }

  EAudioDriverType mType;
  TString mName;
  TStringDeque mSystemInputs;
  TStringDeque mSystemOutputs;
  int mInputPairs = 1;
  int mOutputPairs = 1;
  int mOpenResult = 0;
  std::vector<int> mOpenedRates;
  int mCloses = 0;
  int mEnumerations = 0;
  int mStarts = 0;
  int mStops = 0;
};

class AudioIOTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    BeforeTheManagerIsMade();
    CreateAudioDeviceManager()->OnCreated();
  }
  // The run mode and the hardware drivers a fixture wants are set here.
  virtual void BeforeTheManagerIsMade() {}
  void TearDown() override {
    PumpUntilIdle();
    TAudioIO::DestroyInstance();
    PumpUntilIdle();
    SetRampRateFactor(1.0f);
    DocumentFrameworkTest::TearDown();
  }

  static TAudioIO& AudioIO() { return *TAudioIO::Instance(); }

  // The log entries of a category, texts only.
  static std::vector<std::string> LoggedTexts(const TLogRecorder& recorder, const std::u16string& category) {
    std::vector<std::string> texts;
    for (const auto& [entryCategory, text] : recorder.Recorded()) {
      if (entryCategory == category) {
        texts.push_back(Utf8(TString(text.c_str())));
      }
    }
    return texts;
  }
};
