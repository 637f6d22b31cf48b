// The engine's block walk: the host follow, the block-start requests, the event pass that walks
// the block tick by tick, the preparation of the host's channels and the mixing pass.
// Everything here runs on the audio thread and allocates nothing.

#include "player/engine/PlayerEngine.h"

#include "base/system/Clock.h"
#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/startup/DspLookupTables.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include <cassert>

namespace {

// A host block that entered the Audio role while another thread ran the role's commands in its
// place: that run ends after its current command, which may still be changing the engine. The
// block neither waits for it nor touches the engine; it is silent, and the next block plays.
bool IsBesideARunInPlace() {
  const TThreadManager* manager = TThreadManager::Instance();
  return manager && manager->IsAudioRoleRunInPlace() && !IsRunningInPlace();
}

void SilenceBlock(TBufferList left, TBufferList right, int frames) {
  for (const TBufferList& list : {left, right}) {
    for (int channel = 0; channel < list.mCount; ++channel) {
      if (list.mChannels[channel]) {
        std::fill_n(list.mChannels[channel], frames, 0.0f);
      }
    }
  }
}

}  // namespace

void TPlayerEngine::Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft,
                            TBufferList outputsRight, int frames, const THostTimeInfo* hostTimeInfo) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  assert(frames <= mBlockSize && "the shells clamp a block to the block size");
  // The filter tables this block and its mixing threads read stay until it ends.
  const TDspTableReadScope tableReading;
  const int n = std::max(frames, 0);
  if (IsBesideARunInPlace()) {
    SilenceBlock(outputsLeft, outputsRight, n);
    return;
  }

  // One clock read starts the block: the load meter and the block's stopwatch, and the system
  // time that both of the block's published records carry.
  const uint32_t blockTicks = mBlockStopwatch.RestartAndReadTickCount();
  mDspLoadMeter.StartFrom(mBlockStopwatch);
  // The slaves wake while this block's events and preparation run.
  mpMixer->WakeSlavesForBlock();
  Devices().SyncWithMidiInputThread();
  if (hostTimeInfo) {
    FollowHostTransport(*hostTimeInfo);
  }
  mTransportRequests.RunAll();

  ++mBlockCount;
  mSamplesDoneInBlock = 0;
  PublishTimeInfo(blockTicks);
  RunEventPass(n);
  mSamplesDoneInBlock = -1;

  PrepareInputs(inputsLeft, inputsRight, outputsLeft, outputsRight, n);
  PrepareOutputs(outputsLeft, outputsRight, n);
  if (mpPdc->mNeedsLatencyUpdate) {
    mpPdc->UpdateLatencies();
  }
  if (mpPdc->mNeedsDelayUpdate) {
    mpPdc->UpdateDelays();
  }
  RunMixerBookkeeping(n);
  RunMixingPass(n);
  ReleaseHostChannels();

  mSamplesDoneInBlock = 0;
  PublishTimeInfo(blockTicks);
  mDspLoadMeter.Stop(n, mSampleRate, mCommandMilliseconds);
  mCommandMilliseconds = 0.0f;
  // A host that renders offline does not wait for the blocks in real time: how long one took
  // says nothing about an overload (only about the machine's other work), and a panic would
  // make the render depend on it.
  const bool hostRendersOffline =
      hostTimeInfo && hostTimeInfo->mProcessMode.Load() == THostTimeInfo::kProcessModeOffline;
  if (mAutoPanicIsOn && !mOfflineProcessing && !hostRendersOffline) {
    CheckAutoPanic(n);
  }
}

// ---------------------------------------------------------------------------------------------
// The event pass

void TPlayerEngine::RunEventPass(int frames) {
  TTickTimeCounter& counter = *mpTickTimeCounter;
  int remaining = frames;
  while (remaining > 0) {
    if (counter.IsAtLineStart()) {
      RunLineStart();
    }
    if (counter.IsAtTickStart()) {
      RunTickStart();
    }
    const int piece = std::min(remaining, counter.SamplesLeftInTick());
    mpPlayerSong->RunTrackDevicePlayers(piece);
    int left = piece;
    while (left > 0) {
      int step = 0;
      RunIntakePiece(left, &step);
      mpPlayerSong->ProcessPhrasePlayers(step);
      counter.AdvanceToNextTick(mPlaying, step);
      left -= step;
      mSamplesDoneInBlock += step;
    }
    remaining -= piece;
  }
}

// ---------------------------------------------------------------------------------------------
// The host's channels

void TPlayerEngine::PrepareInputs(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft,
                                  TBufferList outputsRight, int frames) {
  const int pairs = std::min({inputsLeft.mCount, inputsRight.mCount, static_cast<int>(mInputLeft.size())});
  // A host may hand one buffer as an input and an output channel; the outputs are cleared
  // before mixing, so such an input is read from a copy. Any output channel counts, not only
  // the pair's own: a host that shifts its pairs shares across them.
  const auto isOutputChannel = [&](const float* channel) {
    for (int pair = 0; pair < outputsLeft.mCount; ++pair) {
      if (outputsLeft.mChannels[pair] == channel) {
        return true;
      }
    }
    for (int pair = 0; pair < outputsRight.mCount; ++pair) {
      if (outputsRight.mChannels[pair] == channel) {
        return true;
      }
    }
    return false;
  };
  for (int pair = 0; pair < pairs; ++pair) {
    float* left = inputsLeft.mChannels[pair];
    float* right = inputsRight.mChannels[pair];
    if (isOutputChannel(left) || isOutputChannel(right)) {
      TStereoBuffer& copy = *mInPlaceInputCopies[pair];
      CopyStereoBuffers(left, right, copy.Left(), copy.Right(), std::min(frames, copy.NumFrames()));
      left = copy.Left();
      right = copy.Right();
    }
    mInputLeft[pair] = left;
    mInputRight[pair] = right;
  }
  for (int pair = pairs; pair < static_cast<int>(mInputLeft.size()); ++pair) {
    mInputLeft[pair] = nullptr;
    mInputRight[pair] = nullptr;
  }
}

void TPlayerEngine::PrepareOutputs(TBufferList outputsLeft, TBufferList outputsRight, int frames) {
  const int pairs = std::min({outputsLeft.mCount, outputsRight.mCount, static_cast<int>(mOutputLeft.size())});
  for (int pair = 0; pair < pairs; ++pair) {
    float* left = outputsLeft.mChannels[pair];
    float* right = outputsRight.mChannels[pair];
    std::fill_n(left, frames, 0.0f);
    if (right != left) {
      std::fill_n(right, frames, 0.0f);
    }
    mOutputLeft[pair] = left;
    mOutputRight[pair] = right;
    mOutputWritten[pair].store(false, std::memory_order_relaxed);
  }
  for (int pair = pairs; pair < static_cast<int>(mOutputLeft.size()); ++pair) {
    mOutputLeft[pair] = nullptr;
    mOutputRight[pair] = nullptr;
    mOutputWritten[pair].store(true, std::memory_order_relaxed);
  }
  mClearedOutputPairs = pairs;
  mRemainingOutputSamples = frames;
}

// ---------------------------------------------------------------------------------------------
// The mixing pass

void TPlayerEngine::RunMixerBookkeeping(int frames) {
  TPlayerEngineMixer& mixer = *mpMixer;
  mixer.UpdateInstrumentTrackSets();
  if (mixer.mNeedsReplan) {
    mixer.mSamplesSinceRebalance = 0;
    mixer.Replan(false);
    return;
  }
  mixer.mSamplesSinceRebalance += frames;
  if (mSampleRate > 0 && mixer.mSamplesSinceRebalance >= mSampleRate) {
    const int remainder = mixer.mSamplesSinceRebalance - mSampleRate;
    mixer.Replan(true);
    mixer.mSamplesSinceRebalance = remainder;
  }
}

void TPlayerEngine::RunMixingPass(int frames) {
  int remaining = frames;
  while (remaining > 0) {
    // The due commands run with the clock at their position, so that automation they schedule
    // counts from there; the clock moves on over the piece afterwards.
    TCommand* due;
    {
      const TSpinLockGuard guard(&mAutomationLock);
      due = mAutomationCommands->TakeDue();
    }
    TCommandScheduler::RunTakenCommands(due);
    int piece = 0;
    {
      const TSpinLockGuard guard(&mAutomationLock);
      piece = mAutomationCommands->AdvanceClock(remaining);
    }
    if (!mOfflineProcessing) {
      const int prehearPair = mpPlayerSong->RecordManager().ProcessInput(
          mInputLeft.data(), mInputRight.data(), static_cast<int>(mInputLeft.size()), mOutputLeft.data(),
          mOutputRight.data(), static_cast<int>(mOutputLeft.size()), piece);
      if (prehearPair >= 0) {
        mOutputWritten[prehearPair].store(true, std::memory_order_relaxed);
      }
    }
    mpMixer->Process(piece);
    Devices().SyncWithMidiInputThread();
    remaining -= piece;
    if (remaining > 0) {
      mRemainingOutputSamples -= piece;
      AdvanceChannelPointers(piece);
      AdvanceTimeInfo(mTimeInfo, piece);
      AdvanceTimeInfo(mCompensatedTimeInfo, piece);
    }
  }
}

void TPlayerEngine::ReleaseHostChannels() {
  for (std::vector<float*>* channels : {&mOutputLeft, &mOutputRight, &mInputLeft, &mInputRight}) {
    std::fill(channels->begin(), channels->end(), nullptr);
  }
}

void TPlayerEngine::AdvanceChannelPointers(int frames) {
  for (std::vector<float*>* channels : {&mOutputLeft, &mOutputRight, &mInputLeft, &mInputRight}) {
    for (float*& channel : *channels) {
      if (channel) {
        channel += frames;
      }
    }
  }
}
