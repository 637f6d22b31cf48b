/*
 * Drives the audio player from a clock instead of a device. Open picks a block size, allocates one
 * stereo buffer per channel pair and starts a thread, which compares elapsed time with the frames
 * already delivered and hands the player a block once a whole one is due. That thread reads the
 * block size, channel lists and buffers without a lock. Open and SetBufferLength therefore both
 * stop polling, check that the thread has really left, rebuild, and only then start again.
 */
#include "audio_io/audio/DummyAudioArchitecture.h"

#include "base/core/LogEntry.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/BufferList.h"
#include "dsp/audio/StereoBuffer.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int kDummyBlockGranularity = 256;
constexpr int kDummyWakeWaitMilliseconds = 1;
constexpr auto kDummyStopPollInterval = std::chrono::milliseconds(5);

void LogDummyAudio(const TString& text) { WriteLogEntry(TString(u"DummyAudioDevice"), text); }

// "1 + 2" for pair 0.
TString DummyPairName(int pair) {
  TString name = IntToString(2 * pair + 1);
  name += u" + ";
  name += IntToString(2 * pair + 2);
  return name;
}

void FillDummyDeviceNames(TStringDeque& names, int count) {
  // Cleared first, so that enumerating twice doesn't list the devices twice.
  names.clear();
  for (int device = 0; device < count; ++device) {
    TString name = IntToString(2 * (device + 1));
    name += u" Channels";
    names.push_back(name);
  }
}

// Borrows the vector's storage, so the list is good only while the vector keeps its size. An empty
// vector gives a null pointer with a count of 0.
TBufferList DummyChannelList(std::vector<float*>& channels) {
  return TBufferList{channels.empty() ? nullptr : channels.data(), static_cast<int>(channels.size())};
}

}  // namespace

TDummyAudioArchitecture::TDummyAudioArchitecture() = default;

TDummyAudioArchitecture::~TDummyAudioArchitecture() {
  CloseDevices();
  // A thread abandoned at a stop still reads this driver: it must have left first.
  mPolling.Stop(mWakeEvent, kDummyStopPollInterval);
}

TString TDummyAudioArchitecture::Name() const { return TString(u"Dummy"); }

TString TDummyAudioArchitecture::InputChannelName(int pair) const { return DummyPairName(pair); }

TString TDummyAudioArchitecture::OutputChannelName(int pair) const { return DummyPairName(pair); }

void TDummyAudioArchitecture::EnumerateDevices() {
  FillDummyDeviceNames(mInputDeviceNames, kNumInputDevices);
  FillDummyDeviceNames(mOutputDeviceNames, kNumOutputDevices);
}

int TDummyAudioArchitecture::BlockSizeFor(int sampleRate, float bufferLengthMilliseconds) {
  // 44100 Hz and 500 ms give 22050 frames, cut to 86 * 256 = 22016. At 100 ms the 4410 frames
  // become 4352, which the minimum raises to 8192, itself a multiple of 256.
  int frames = TruncateToInt(static_cast<double>(sampleRate) * static_cast<double>(bufferLengthMilliseconds) / 1000.0 + 0.5);
  frames = frames / kDummyBlockGranularity * kDummyBlockGranularity;
  return std::max(kMinimumBlockSize, frames);
}

int64_t TDummyAudioArchitecture::FramesDue(int sampleRate, double elapsedMilliseconds, int64_t framesDelivered) {
  // Works from the total time since the start, so truncation errors don't add up from block to
  // block. At 48000 Hz, 200 ms after the start, 9600 frames are due; with one block of 8192
  // delivered, 1408 remain.
  return static_cast<int64_t>(static_cast<double>(sampleRate) / 1000.0 * elapsedMilliseconds) - framesDelivered;
}

void TDummyAudioArchitecture::UpdateBlockSize() {
  TakeBlockSize(BlockSizeFor(mSampleRate, mBufferLength), TString(u"DummyAudioDevice"));
}

// Sizes the buffers by mBlockSize, so UpdateBlockSize has to run first.
void TDummyAudioArchitecture::BuildBuffers() {
  const auto build = [this](std::vector<std::unique_ptr<TStereoBuffer>>& buffers, std::vector<float*>& lefts,
                            std::vector<float*>& rights, int pairs) {
    lefts.clear();
    rights.clear();
    buffers.clear();
    for (int pair = 0; pair < pairs; ++pair) {
      auto buffer = std::make_unique<TStereoBuffer>();
      buffer->SetNumFrames(mBlockSize);
      buffer->Clear();
      // Taken after the buffer has its size. Moving the owning pointer into the vector leaves the
      // buffer itself in place, so these addresses hold until the next rebuild.
      lefts.push_back(buffer->Left());
      rights.push_back(buffer->Right());
      buffers.push_back(std::move(buffer));
    }
  };
  build(mOutputBuffers, mLeftOutputs, mRightOutputs, NumOutputChannelPairs());
  build(mInputBuffers, mLeftInputs, mRightInputs, NumInputChannelPairs());
}

int TDummyAudioArchitecture::Open(int sampleRate) {
  // A driver opened again without a close first must not rebuild under its own thread.
  StopPolling();
  ExchangeInitialised(false);
  // StopPolling may have given up on the thread, so its return alone doesn't prove that the
  // buffers are free to change.
  if (IsPollingThreadInside()) {
    LogDummyAudio(TString(u"Failed to open: the polling thread of the last run did not shut down yet!"));
    return 1;
  }
  mSampleRate = sampleRate;
  LogDummyAudio(TString(u"Initializing..."));
  UpdateBlockSize();
  BuildBuffers();
  // Done before the thread starts, so the player is configured before its first block.
  PassConfigurationToPlayer();
  if (StartPolling() != 0) {
    Close();
    return 1;
  }
  LogDummyAudio(TString(u"Up and running"));
  ExchangeInitialised(true);
  return 0;
}

// Tells whether the driver was open, not whether the thread has left: after a timeout it can still
// be inside.
bool TDummyAudioArchitecture::Close() {
  StopPolling();
  return ExchangeInitialised(false);
}

void TDummyAudioArchitecture::SetBufferLength(float milliseconds) {
  mBufferLength = milliseconds;
  if (!IsInitialised()) {
    return;
  }
  StopPolling();
  if (IsPollingThreadInside()) {
    // Abandoned at the stop: its buffers stay as they are and the driver is closed.
    ExchangeInitialised(false);
    return;
  }
  UpdateBlockSize();
  BuildBuffers();
  if (StartPolling() != 0) {
    Close();
  }
}

int TDummyAudioArchitecture::StartPolling() {
  if (IsStreaming()) {
    return 0;
  }
  // Not streaming yet still inside means a thread abandoned at an earlier stop. Starting now would
  // set its keep-polling flag again and revive it beside the new one.
  if (IsPollingThreadInside()) {
    return 1;
  }
  // The clock starts with polling, before the thread exists, so that time counts from here
  // whenever the thread begins to run.
  mClock.Restart();
  mPollingStart = mPollingClock ? mPollingClock() : 0.0;
  // Reset together with the clock. A count left from the last run would make the frames due
  // negative and hold back blocks until time caught up.
  mFramesDelivered = 0;
  ExchangeRunning(mPolling.Start([](void* driver) { static_cast<TDummyAudioArchitecture*>(driver)->PollingLoop(); },
                                 this, TString(u"Dummy Audio")));
  return IsStreaming() ? 0 : 1;
}

bool TDummyAudioArchitecture::StopPolling() {
  if (!IsStreaming()) {
    mPolling.RequestStop();
    ExchangeRunning(false);
    return false;
  }
  LogDummyAudio(TString(u"Stop Polling..."));
  // A timeout still clears the running flag below, so callers have to ask IsPollingThreadInside
  // before touching the buffers.
  if (!mPolling.Stop(mWakeEvent, kDummyStopPollInterval, mStopWaitMilliseconds)) {
    LogDummyAudio(TString(u"Timeout while waiting for DummyAudio to shut down!!"));
  }
  const bool wasRunning = ExchangeRunning(false);
  mPolling.RequestStop();
  return wasRunning;
}

void TDummyAudioArchitecture::PollingLoop() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const double start = mPollingStart;
  const auto elapsed = [this, start] {
    return mPollingClock ? mPollingClock() - start : static_cast<double>(mClock.ElapsedMilliseconds());
  };
  const TBufferList inputsLeft = DummyChannelList(mLeftInputs);
  const TBufferList inputsRight = DummyChannelList(mRightInputs);
  const TBufferList outputsLeft = DummyChannelList(mLeftOutputs);
  const TBufferList outputsRight = DummyChannelList(mRightOutputs);
  while (mPolling.KeepsPolling()) {
    if (FramesDue(mSampleRate, elapsed(), mFramesDelivered) >= mBlockSize) {
      if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
        communicator->ProcessCommands();
      }
      // Fetched anew for each block. Without a player the block still counts as delivered, so no
      // backlog waits for the next player.
      if (TAudioPlayer* player = CurrentPlayer()) {
        player->ProcessWithoutDenormals(inputsLeft, inputsRight, outputsLeft, outputsRight, mBlockSize, nullptr);
      }
      // Adds the block, not the frames due, so the remainder carries over to the next one.
      mFramesDelivered += mBlockSize;
    }
    mWakeEvent.Wait(kDummyWakeWaitMilliseconds);
  }
}
