// The engine mixer's slave threads: their start and end, their loop (the thread context's), the
// go that wakes them for a sub-block and the waits on both sides, the claims of components, and
// the mixing that goes on without them after one failed.

#include "player/engine/PlayerEngineMixer.h"

#include "base/core/LogEntry.h"
#include "base/crash/CrashHandling.h"
#include "base/platform/Futex.h"
#include "base/text/String.h"
#include "base/threads/ProcessorCounts.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineThreadContext.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

std::atomic<TPlayerEngineMixer::TSlaveRunner> gMixerSlaveRunner{nullptr};
std::atomic<TPlayerEngineMixer::TCrashBackupHook> gMixerCrashBackupHook{nullptr};

void LogMixer(const char* category, const char* text) { WriteLogEntry(TString(category), TString(text)); }

// How long a waiting mixing thread spins before it parks, as time: a pause instruction lasts
// from a few cycles to over a hundred depending on the processor, so a count of rounds is no
// bound. 20 us lies well inside the gap between two sub-blocks and is short enough not to
// starve a shared machine.
constexpr int64_t kMixerSpinNanoseconds = 20000;
// Two waits spin longer, where the thread has nothing else to do and parking would put a wake
// on the block's path (a parked thread takes tens of microseconds to run again): a slave woken
// early for the block, whose go follows the block's preparation (its events and the
// instrument and track sets, some tens of microseconds in a large song), and the audio thread
// waiting for the components that the slaves are in.
constexpr int64_t kMixerLongSpinNanoseconds = 200000;
// Pauses between two looks at the clock (well under a microsecond on any processor).
constexpr int kMixerPausesPerClockRead = 16;

inline void MixerSpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Spins until `done()` or `nanoseconds` have passed; the last answer of `done()`.
template <class TDone>
bool MixerSpinUntil(int64_t nanoseconds, TDone done) {
  if (nanoseconds <= 0) {
    return done();
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
  for (;;) {
    for (int pause = 0; pause < kMixerPausesPerClockRead; ++pause) {
      if (done()) {
        return true;
      }
      MixerSpinPause();
    }
    if (std::chrono::steady_clock::now() >= end) {
      return done();
    }
  }
}

}  // namespace

void TPlayerEngineMixer::SetSlaveRunner(TSlaveRunner runner) { gMixerSlaveRunner.store(runner); }

TPlayerEngineMixer::TSlaveRunner TPlayerEngineMixer::SlaveRunner() { return gMixerSlaveRunner.load(); }

void TPlayerEngineMixer::SetCrashBackupHook(TCrashBackupHook hook) { gMixerCrashBackupHook.store(hook); }

// ---- slaves

void TPlayerEngineMixer::StartSlaveThreads() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  const int requested = prefs ? prefs->mNumberOfConcurrentAudioThreads.Value() : 0;
  if (requested > 1 && mSlaveContexts.empty()) {
    LogMixer("Player", "Creating slave threads...");
    char text[96];
    std::snprintf(text, sizeof text, "%d threads enabled. %d CPUs are available.", requested,
                  ProcessorCounts().mLogicalProcessors);
    LogMixer("Player", text);
    mSlaveFailed = false;
    mParkedSlaves.store(0, std::memory_order_release);
    // More mixing threads (the slaves and the audio thread) than processors the process may
    // use: a spinning thread would hold the processor that the thread it waits for needs, so
    // every wait parks at once.
    mSpinNanoseconds.store(requested + 1 > ProcessorCounts().mLogicalProcessors ? 0 : kMixerSpinNanoseconds,
                           std::memory_order_relaxed);
    // Both lists have room for every slave, so that retiring them after a failure (on the
    // audio thread) only swaps the two.
    mSlaveContexts.reserve(static_cast<std::size_t>(requested));
    mRetiredContexts.reserve(static_cast<std::size_t>(requested));
    mClaimContexts.reserve(static_cast<std::size_t>(requested));
    mSlaveLoads.assign(static_cast<std::size_t>(requested), 0.0f);
    for (int index = 0; index < requested; ++index) {
      TPtr<TPlayerEngineThreadContext> context(new TPlayerEngineThreadContext(this, index, mReservedTracks));
      // The slave's own reference, released when its loop ends.
      context->AddReference();
      context->mAlive.store(1, std::memory_order_release);
      char name[32];
      std::snprintf(name, sizeof name, "Audio Slave %02d", index + 1);
      if (StartThread(&TPlayerEngineThreadContext::ThreadMain, context.Get(), kThreadRoleNone, kThreadPriorityHighest,
                      TString(name)) == 0) {
        context->mAlive.store(0, std::memory_order_release);
        context->Release();
        std::snprintf(text, sizeof text, "Failed to create slave thread %d !!!", index);
        LogMixer("Player", text);
        continue;
      }
      mSlaveContexts.push_back(context);
      mClaimContexts.push_back(context.Get());
    }
    // Until every slave that started has reached its loop.
    const uint32_t started = static_cast<uint32_t>(mSlaveContexts.size());
    for (uint32_t parked = mParkedSlaves.load(std::memory_order_acquire); parked < started;
         parked = mParkedSlaves.load(std::memory_order_acquire)) {
      FutexWait(mParkedSlaves, parked, 100);
    }
  }
  // The worth of a handover is judged afresh for these slaves, from what the tracks measured.
  mSlavesIdle = false;
  mSlaveHoldSubBlocks = 0;
  mSubBlocksAboveLeastWork = 0;
  mSubBlocksAboveClearWork = 0;
  mSustainedSubBlocksNeeded = kSustainedSlaveWorkSubBlocks;
  mFirstJudgedSubBlocksLeft = 0;
  mTrialSubBlocksLeft = 0;
  mRecompareIn = 0;
  mIdleHandOverMicroseconds = 0.0f;
  mHandOverMicroseconds = 0.0f;
  mHandOverSubBlocks = 0;
  mStarted = true;
  SetBlockSize(mpEngine ? mpEngine->mBlockSize : mBlockSize);
  mNeedsReplan = true;
  Replan(false);
}

void TPlayerEngineMixer::StopSlaveThreads() {
  mStarted = false;
  if (mSlaveContexts.empty() && mRetiredContexts.empty()) {
    return;
  }
  for (const auto* list : {&mSlaveContexts, &mRetiredContexts}) {
    for (const TPtr<TPlayerEngineThreadContext>& context : *list) {
      context->mRunning.store(false, std::memory_order_seq_cst);
    }
  }
  mGoWord.fetch_add(1, std::memory_order_seq_cst);
  FutexWake(mGoWord, INT32_MAX);
  for (const auto* list : {&mSlaveContexts, &mRetiredContexts}) {
    for (const TPtr<TPlayerEngineThreadContext>& context : *list) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
      while (context->mAlive.load(std::memory_order_acquire) != 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          char text[96];
          std::snprintf(text, sizeof text, "Timeout while waiting for slave thread %d to shut down!!!",
                        context->Index());
          LogMixer("Player", text);
          break;
        }
        FutexWait(context->mAlive, 1, static_cast<int>(left.count()));
      }
    }
  }
  mSlaveContexts.clear();
  mRetiredContexts.clear();
  mClaimContexts.clear();
}

void TPlayerEngineMixer::SlaveParked() {
  LUMBO_ASSERT_AUDIO_SLAVE();
  mParkedSlaves.fetch_add(1, std::memory_order_acq_rel);
  FutexWake(mParkedSlaves, 1);
}

uint32_t TPlayerEngineMixer::WaitForGo(TPlayerEngineThreadContext& self, uint32_t seen) {
  LUMBO_ASSERT_AUDIO_SLAVE();
  bool woken = false;
  for (;;) {
    // Spins first, and longer after a wake without a go (the block's early wake): the go
    // follows within the block's preparation.
    uint32_t now = seen;
    const int64_t spin = mSpinNanoseconds.load(std::memory_order_relaxed);
    if (MixerSpinUntil(woken && spin > 0 ? kMixerLongSpinNanoseconds : spin, [&] {
          now = mGoWord.load(std::memory_order_acquire);
          return now != seen || !self.mRunning.load(std::memory_order_relaxed);
        })) {
      return now;
    }
    // Counted before the last look at the word: a go bumped after that look sees the sleeper
    // and wakes it, one bumped before it changes the word the kernel compares.
    mSleepingSlaves.fetch_add(1, std::memory_order_seq_cst);
    now = mGoWord.load(std::memory_order_seq_cst);
    if (now != seen || !self.mRunning.load(std::memory_order_seq_cst)) {
      mSleepingSlaves.fetch_sub(1, std::memory_order_relaxed);
      return now;
    }
    FutexWait(mGoWord, seen, -1);
    mSleepingSlaves.fetch_sub(1, std::memory_order_relaxed);
    woken = true;
  }
}

void TPlayerEngineMixer::WakeSlavesForBlock() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  mLastBlockFrames = mFramesInBlock;
  mFramesInBlock = 0;
  mDeferredBlocksLeft = std::max(mDeferredBlocksLeft - 1, 0);
  if (!mSlaveContexts.empty()) {
    JudgeQuietBlock();
  }
  // Slaves that may not spin would only park again before the go and need a second wake.
  if (mSlaveContexts.empty() || mSlavesIdle || mSlaveFailed.load(std::memory_order_relaxed) ||
      mSpinNanoseconds.load(std::memory_order_relaxed) == 0) {
    return;
  }
  // The word stays: woken slaves find no go and spin. The go then wakes nobody (the slaves
  // count themselves out of the sleepers when they wake), so a block makes one wake call
  // either way, only earlier.
  if (mSleepingSlaves.load(std::memory_order_seq_cst) > 0) {
    FutexWake(mGoWord, INT32_MAX);
  }
}

void TPlayerEngineMixer::WaitForComponents() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (MixerSpinUntil(mSpinNanoseconds.load(std::memory_order_relaxed) > 0 ? kMixerLongSpinNanoseconds : 0,
                     [&] { return mComponentsLeft.load(std::memory_order_acquire) == 0; })) {
    return;
  }
  // A slave is inside a component (the rest were claimed): park until the last one is done.
  mAudioThreadWaiting.store(true, std::memory_order_seq_cst);
  for (uint32_t left = mComponentsLeft.load(std::memory_order_seq_cst); left != 0;
       left = mComponentsLeft.load(std::memory_order_seq_cst)) {
    FutexWait(mComponentsLeft, left, -1);
  }
  mAudioThreadWaiting.store(false, std::memory_order_relaxed);
}

// ---- claims

bool TPlayerEngineMixer::ClaimAndRun(TPlayerEngineThreadContext& runner, std::size_t first, uint32_t generation) {
  // The list the slaves were started with: it stays as it is until they have ended.
  const std::size_t count = mClaimContexts.size();
  const bool onSlave = runner.Index() >= 0;
  for (std::size_t step = 0; step < count; ++step) {
    TPlayerEngineThreadContext& owner = *mClaimContexts[(first + step) % count];
    int32_t component = 0;
    while (owner.Claim(generation, component)) {
      // The claim orders these reads after the audio thread's writes for the sub-block.
      const int plan = mRunPlan.load(std::memory_order_relaxed);
      const int frames = mRunFrames.load(std::memory_order_relaxed);
      const bool timed = mRunTimed.load(std::memory_order_relaxed);
      const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
      bool threw = false;
      if (onSlave) {
        bool completed = false;
        try {
          // A fault in the component reaches the application's fatal-error handler (which
          // disables a plug-in instance) and then ends the component as a throw does.
          completed = RunCrashGuardedAs(kSlaveCrashThreadName,
                                        [&] { runner.RunComponent(plan, component, frames, 0, 0); });
        } catch (...) {
        }
        if (!completed) {
          // The audio thread finishes the component after the step that failed.
          runner.mFailedComponent = component;
          runner.mFailedPass = runner.ProgressPass();
          runner.mFailedAt = runner.ProgressAt();
          runner.mFailed.store(true, std::memory_order_release);
          mSlaveFailed.store(true, std::memory_order_release);
          threw = true;
        }
      } else {
        runner.RunComponent(plan, component, frames, 0, 0);
      }
      if (timed) {
        // Only this thread adds to its context's sum; the audio thread reads it once the last
        // component is done, which the count below orders after this.
        const int64_t spent =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        runner.mWorkNanoseconds.fetch_add(spent, std::memory_order_relaxed);
      }
      if (mComponentsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
          mAudioThreadWaiting.load(std::memory_order_seq_cst)) {
        FutexWake(mComponentsLeft, 1);
      }
      if (threw) {
        return false;
      }
    }
  }
  return true;
}

void TPlayerEngineMixer::RunSlaveWork(TPlayerEngineThreadContext& self, uint32_t generation) {
  LUMBO_ASSERT_AUDIO_SLAVE();
  // A slave that failed once takes no more work; the audio thread retires it after the block.
  if (mSlaveFailed.load(std::memory_order_acquire)) {
    return;
  }
  ClaimAndRun(self, static_cast<std::size_t>(self.Index()), generation);
}

// A slave's thread: its context's loop, defined here beside the mixer's go and waits that it
// runs, so that the thread context's own source does not include the mixer.
uint32_t TPlayerEngineThreadContext::ThreadMain(void* argument) {
  TPlayerEngineMixer::TSlaveRunner runner = TPlayerEngineMixer::SlaveRunner();
  if (runner) {
    runner(&TPlayerEngineThreadContext::Loop, argument);
  } else {
    Loop(argument);
  }
  return 0;
}

void TPlayerEngineThreadContext::Loop(void* argument) {
  auto* context = static_cast<TPlayerEngineThreadContext*>(argument);
  context->RunLoop();
  // The reference the mixer gave the thread: the context may outlive the mixer's list.
  context->Release();
}

void TPlayerEngineThreadContext::RunLoop() {
  TThreadManager* manager = TThreadManager::Instance();
  const bool registered = manager && manager->EnterAudioSlave() >= 0;
  TPlayerEngineMixer& mixer = *mpMixer;
  uint32_t seen = mixer.mGoWord.load(std::memory_order_acquire);
  mixer.SlaveParked();
  for (;;) {
    seen = mixer.WaitForGo(*this, seen);
    if (!mRunning.load(std::memory_order_acquire)) {
      break;
    }
    mixer.RunSlaveWork(*this, seen);
  }
  if (registered) {
    manager->LeaveAudioSlave();
  }
  // Nothing of the mixer is touched after this: the stopping thread may go on to free it.
  mAlive.store(0, std::memory_order_release);
  FutexWake(mAlive, 1);
}

namespace {

// Asks the application for the crash backup, once, on the GUI role.
class TMixerSlaveFailureCommand : public TCommand {
public:
  void Execute() override {
    if (const TPlayerEngineMixer::TCrashBackupHook hook = gMixerCrashBackupHook.load()) {
      hook(TPlayerEngineMixer::kSlaveCrashThreadName);
    }
  }
};

}  // namespace

void TPlayerEngineMixer::RecoverFromSlaveFailure() {
  // Swapping keeps every allocation where it was: both lists have room for all slaves.
  mRetiredContexts.swap(mSlaveContexts);
  mNeedsReplan = true;
  Replan(false);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  TCommand* report = communicator ? new TMixerSlaveFailureCommand() : nullptr;
  if (!report || !communicator->PostCommand(kThreadRoleGui, report)) {
    LogMixer("Player", "An audio slave failed; mixing goes on without slaves.");
  }
}
