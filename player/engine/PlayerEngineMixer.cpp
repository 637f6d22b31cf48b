#include "player/engine/PlayerEngineMixer.h"

#include "base/core/LogEntry.h"
#include "base/crash/CrashHandling.h"
#include "base/memory/AllocaMemoryResource.h"
#include "base/platform/Futex.h"
#include "base/text/String.h"
#include "base/threads/ProcessorCounts.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/DspLoadMeter.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/resampler/Resampler.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineThreadContext.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"

#include <boost/graph/edge_list.hpp>
#include <boost/graph/incremental_components.hpp>
#include <boost/pending/disjoint_sets.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory_resource>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

std::atomic<TPlayerEngineMixer::TSlaveRunner> gMixerSlaveRunner{nullptr};
std::atomic<TPlayerEngineMixer::TCrashBackupHook> gMixerCrashBackupHook{nullptr};
std::atomic<float> gMixerLeastSlaveWork{TPlayerEngineMixer::kDefaultLeastSlaveWorkMicroseconds};
std::atomic<float> gMixerLeastSlaveGain{TPlayerEngineMixer::kDefaultLeastSlaveGain};
std::atomic<float> gMixerClearSlaveWorkFactor{TPlayerEngineMixer::kDefaultClearSlaveWorkFactor};

void LogMixer(const char* category, const char* text) { WriteLogEntry(TString(category), TString(text)); }

// The stack memory of one plan's joins and union-find: a few pairs and ints per track.
constexpr std::size_t kMixerPlanScratchBytes = 96 * 1024;

int MixerSongTrackCount(const TPlayerSong* song) { return song ? song->TrackCount() : 0; }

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
// While the slaves idle, the tracks' load meters measure one sub-block in this many.
constexpr int64_t kIdleMeasuredSubBlockInterval = 16;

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

void TPlayerEngineMixer::SetLeastSlaveGain(float gain) {
  gMixerLeastSlaveGain.store(gain < 0.0f ? kDefaultLeastSlaveGain : gain);
}

void TPlayerEngineMixer::SetClearSlaveWorkFactor(float factor) {
  gMixerClearSlaveWorkFactor.store(factor < 0.0f ? kDefaultClearSlaveWorkFactor : factor);
}

void TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(float microseconds) {
  gMixerLeastSlaveWork.store(microseconds < 0.0f ? kDefaultLeastSlaveWorkMicroseconds : microseconds);
}

TPlayerEngineMixer::TPlayerEngineMixer(TPlayerEngine* engine, TPlayerSong* song)
    : mpEngine(engine), mpSong(song), mpResampler(new TResampler()) {
  ReserveForTracks(MixerSongTrackCount(song));
  mpAudioThreadContext = new TPlayerEngineThreadContext(this, -1, mReservedTracks);
  mInstrumentOutputs.reserve(kReservedInstrumentOutputs);
  mSharedInstruments.reserve(256);
  mPreviousSharedInstruments.reserve(256);
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mNumberOfConcurrentAudioThreads.AddNotifier(this, &TPlayerEngineMixer::OnConcurrentThreadsChanged);
  }
  StartSlaveThreads();
}

TPlayerEngineMixer::~TPlayerEngineMixer() {
  StopSlaveThreads();
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mNumberOfConcurrentAudioThreads.RemoveNotifier(this, &TPlayerEngineMixer::OnConcurrentThreadsChanged);
  }
}

void TPlayerEngineMixer::OnConcurrentThreadsChanged(TObservable* sender, int code) {
  if (code != 3) {
    return;
  }
  StopSlaveThreads();
  StartSlaveThreads();
}

void TPlayerEngineMixer::ReserveForTracks(int tracks) {
  // Room like the song's own list: twice the tracks and the list reserve, so that adding
  // tracks does not grow the plans on the audio thread.
  const int reserved = 2 * tracks + static_cast<int>(TPlayerSong::kListReserve);
  if (reserved <= mReservedTracks) {
    return;
  }
  mReservedTracks = reserved;
  const std::size_t count = static_cast<std::size_t>(reserved);
  for (TPlan& plan : mPlans) {
    plan.mTrackIndices.reserve(count);
    plan.mComponents.reserve(count);
    plan.mMainTracks.reserve(count);
    plan.mComponentOfTrack.reserve(count);
  }
  mOrder.reserve(count);
  mTrackCosts.reserve(count);
  mSendTargets.reserve(count);
  if (mpAudioThreadContext) {
    mpAudioThreadContext->Reserve(reserved);
  }
  for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
    context->Reserve(reserved);
  }
}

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

void TPlayerEngineMixer::SetBlockSize(int frames) {
  mBlockSize = frames;
  if (frames > 0) {
    mMasterInput.SetNumFrames(frames);
    mMasterInput.Clear();
  }
}

// ---- plans

int TPlayerEngineMixer::ThreadOfTrack(int plan, int track) const {
  const TPlan& entry = mPlans[mPlansDeferred ? kAlonePlan : plan];
  if (track < 0 || track >= static_cast<int>(entry.mComponentOfTrack.size())) {
    return -2;
  }
  const int component = entry.mComponentOfTrack[static_cast<std::size_t>(track)];
  if (component < 0) {
    return -1;
  }
  for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
    const std::vector<int32_t>& list = context->Components(plan);
    if (std::find(list.begin(), list.end(), component) != list.end()) {
      return context->Index();
    }
  }
  return -1;
}

int TPlayerEngineMixer::SlaveComponentCount(int plan) const {
  int count = 0;
  for (const TComponent& component : mPlans[mPlansDeferred ? kAlonePlan : plan].mComponents) {
    count += component.mCount > 0 ? 1 : 0;
  }
  return count;
}

int TPlayerEngineMixer::ComponentOfTrack(int plan, int track) const {
  const TPlan& entry = mPlans[mPlansDeferred ? kAlonePlan : plan];
  return track >= 0 && track < static_cast<int>(entry.mComponentOfTrack.size())
             ? entry.mComponentOfTrack[static_cast<std::size_t>(track)]
             : -1;
}

void TPlayerEngineMixer::Replan(bool rebalanceOnly) {
  ReserveForTracks(MixerSongTrackCount(mpSong));
  const bool rebalance = rebalanceOnly && !mNeedsReplan;
  if (mSlaveContexts.empty()) {
    mBalancePending = false;
    mPlansDeferred = false;
    mDeferredBlocksLeft = 0;
    if (!rebalance) {
      BuildSingleThreadPlans();
      mNeedsReplan = false;
      mSamplesSinceRebalance = 0;
    }
    return;
  }
  const float least = gMixerLeastSlaveWork.load(std::memory_order_relaxed);
  const float gain = gMixerLeastSlaveGain.load(std::memory_order_relaxed);
  if (!rebalance) {
    mNeedsReplan = false;
    mSamplesSinceRebalance = 0;
    if (mSlavesIdle && mSlaveHoldSubBlocks == 0 && least > 0.0f) {
      DeferPlans();
      return;
    }
    BuildPlans();
    mPlansDeferred = false;
  } else if (mPlansDeferred) {
    // Nothing ran handed over since the deferred replan: the rebalance leaves the plans to
    // the first sub-block that needs them.
    if (mSlavesIdle && mSlaveHoldSubBlocks == 0 && least > 0.0f) {
      CountSubBlockFrames();
      return;
    }
    BuildDeferredPlans();
  }
  // Idle and nothing handed over since: the slaves come back only through sub-blocks that the
  // audio thread measured alone one by one (RunSlaveComponentsHere), never through a mean
  // over the last second, so that they do not come and go at every rebalance.
  const bool staysIdle = mSlavesIdle && mHandOverSubBlocks == 0;
  // A rebalance that keeps the slaves idle leaves the components where they are: the slaves
  // that take the work again balance them first (from the meters of that moment), and a song
  // that stays below the least pays for no balance every second.
  mBalancePending = rebalance && staysIdle && mSlaveHoldSubBlocks == 0 && least > 0.0f;
  if (!mBalancePending) {
    UpdateCosts();
    BalancePlans();
    ChoosePlan();
  }
  CountSubBlockFrames();
  if (mBalancePending) {
    ForgetHandOvers();
    return;
  }
  const float work = SlaveWorkMicroseconds(mActivePlan);
  // What a handed-over sub-block took on the audio thread (go to the last component done): on
  // a loaded machine or with more slaves than free processors it can come near the work
  // itself, and then the audio thread is faster alone.
  const float handedOver =
      mHandOverSubBlocks > 0 ? mHandOverMicroseconds / static_cast<float>(mHandOverSubBlocks) : -1.0f;
  const bool gainsTooLittle = least > 0.0f && work >= least && handedOver >= 0.0f && gain * handedOver > work;
  // A full replan judges alike: tracks not measured yet (a song just loaded) count as no work,
  // and the first sub-blocks, measured alone, hand the work over from within themselves.
  mSlavesIdle = mSlaveHoldSubBlocks == 0 && least > 0.0f && (staysIdle || work < least || gainsTooLittle);
  if (!rebalance) {
    mFirstJudgedSubBlocksLeft = mSlavesIdle ? kFirstJudgedSubBlocks : 0;
  }
  if (mSlavesIdle) {
    mTrialSubBlocksLeft = 0;
    mRecompareIn = 0;
  }
  // Idle for lack of gain: the slaves come back only once the work alone outgrows what the
  // handover took by the least gain (and the least).
  mIdleHandOverMicroseconds = !mSlavesIdle       ? 0.0f
                              : gainsTooLittle ? gain * handedOver
                              : staysIdle      ? mIdleHandOverMicroseconds
                                               : 0.0f;
  mHandOverMicroseconds = 0.0f;
  mHandOverSubBlocks = 0;
}

void TPlayerEngineMixer::DeferPlans() {
  // As without slaves: only the plan of every track in the audio thread's component.
  BuildAlonePlan(kAlonePlan);
  mPlansDeferred = true;
  mDeferredBlocksLeft = kDeferredPlanBlocks;
  mFirstJudgedSubBlocksLeft = 0;
  mIdleWorkMicroseconds = 0.0f;
  ForgetHandOvers();
  CountSubBlockFrames();
}

void TPlayerEngineMixer::ForgetHandOvers() {
  mTrialSubBlocksLeft = 0;
  mRecompareIn = 0;
  mHandOverMicroseconds = 0.0f;
  mHandOverSubBlocks = 0;
}

void TPlayerEngineMixer::CountSubBlockFrames() {
  if (mSubBlocksSinceReplan > 0) {
    mSubBlockFrames = static_cast<float>(mFramesSinceReplan) / static_cast<float>(mSubBlocksSinceReplan);
  }
  mSubBlocksSinceReplan = 0;
  mFramesSinceReplan = 0;
}

void TPlayerEngineMixer::BuildDeferredPlans() {
  BuildPlans();
  UpdateCosts();
  BalancePlans();
  ChoosePlan();
  mBalancePending = false;
  // Within the song's first blocks, the next sub-blocks are judged as a song's first: the
  // tracks measured nothing apart yet. Later, work that grew brings the slaves back as from
  // any quiet sub-block.
  mFirstJudgedSubBlocksLeft = mDeferredBlocksLeft > 0 ? kFirstJudgedSubBlocks : 0;
  mPlansDeferred = false;
  mDeferredBlocksLeft = 0;
}

float TPlayerEngineMixer::SlaveWorkMicroseconds(int planIndex) const {
  const TPlan& plan = mPlans[planIndex];
  float load = 0.0f;
  for (const int32_t index : plan.mTrackIndices) {
    const TPlayerTrack& track = *mpSong->Track(index);
    load += track.mRenderLoadMeter.TypicalLoad() + track.mInstrumentOutputsLoadMeter.TypicalLoad() +
            track.mChainLoadMeter.TypicalLoad();
  }
  const int sampleRate = mpEngine && mpEngine->mSampleRate > 0 ? mpEngine->mSampleRate : 44100;
  const float frames = mSubBlockFrames > 0.0f ? mSubBlockFrames : static_cast<float>(std::max(mBlockSize, 1));
  return load * 1.0e6f * frames / static_cast<float>(sampleRate);
}

void TPlayerEngineMixer::BuildSingleThreadPlans() {
  for (int index = 0; index < kPlanCount; ++index) {
    BuildAlonePlan(index);
    mpAudioThreadContext->ClearComponents(index);
    mpAudioThreadContext->AddComponent(index, TPlayerEngineThreadContext::kMainComponent);
  }
  BuildAlonePlan(kAlonePlan);
  mActivePlan = 0;
}

void TPlayerEngineMixer::BuildPlans() {
  for (int plan = 0; plan < kPlanCount; ++plan) {
    BuildPlan(plan);
  }
  BuildAlonePlan(kAlonePlan);
}

void TPlayerEngineMixer::BuildAlonePlan(int planIndex) {
  const int tracks = MixerSongTrackCount(mpSong);
  TPlan& plan = mPlans[planIndex];
  plan.mTrackIndices.clear();
  plan.mComponents.clear();
  plan.mMainTracks.clear();
  plan.mComponentOfTrack.assign(static_cast<std::size_t>(tracks), -1);
  for (int track = 0; track < tracks; ++track) {
    plan.mMainTracks.push_back(track);
  }
  plan.mMainCost = -1.0f;
}

namespace {

// Whether the track holds an active device (or plug-in) that must not run beside others.
bool MixerTrackLacksMultiProcessing(const TPlayerTrack& track) {
  if (const TPlayerDspDeviceChain* chain = track.DeviceChain()) {
    for (int index = 0; index < chain->DeviceCount(); ++index) {
      const TDspDevice* device = chain->Device(index);
      if (device && device->IsActive() && !device->SupportsMultiProcessing()) {
        return true;
      }
    }
  }
  const TPlayerTrackPluginDevicePlayer* plugins = track.PluginDevicePlayer();
  return plugins && plugins->IsActive() && !plugins->SupportsMultiProcessing();
}

}  // namespace

void TPlayerEngineMixer::BuildPlan(int planIndex) {
  TPlan& plan = mPlans[planIndex];
  const TPlayerSong& song = *mpSong;
  const int tracks = song.TrackCount();
  const int master = song.MasterTrackIndex();
  int playable = 0;
  for (int index = 0; index < tracks; ++index) {
    playable += song.Track(index)->IsMasterTrack() || song.Track(index)->IsSendTrack() ? 0 : 1;
  }
  alignas(8) std::byte scratch[kMixerPlanScratchBytes];
  TAllocaMemoryResource<8> memory(scratch, sizeof scratch);
  std::pmr::vector<std::pair<int, int>> joins(&memory);
  std::pmr::vector<int32_t> linked(&memory);
  std::pmr::vector<int> parents(static_cast<std::size_t>(tracks), 0, &memory);
  std::pmr::vector<int> ranks(static_cast<std::size_t>(tracks), 0, &memory);
  std::pmr::vector<int32_t> numbers(static_cast<std::size_t>(tracks), -1, &memory);
  bool fits = true;
  try {
    joins.reserve(static_cast<std::size_t>(8 * tracks + 8));
    linked.reserve(static_cast<std::size_t>(tracks + 8));
    const auto join = [&](int first, int second) {
      if (first >= 0 && second >= 0 && first < tracks && second < tracks && first != second) {
        joins.emplace_back(first, second);
      }
    };
    const auto isSequencer = [&](int index) {
      return song.Track(index)->TrackKind() == TSequencerTrack::kTrackKindNormal;
    };
    int anchor = -1;
    for (int index = 0; index < tracks; ++index) {
      const TPlayerTrack& track = *song.Track(index);
      // J1: plan 1 puts send and group tracks with the master.
      const bool takenByMaster = planIndex == 1 && (track.IsSendTrack() || track.IsGroupTrack());
      if (takenByMaster) {
        join(index, master);
      }
      // J2: devices that must not run beside each other share one thread.
      if (MixerTrackLacksMultiProcessing(track)) {
        if (anchor < 0) {
          anchor = index;
        } else {
          join(anchor, index);
        }
      }
      if (!takenByMaster) {
        // J3: a member with its group.
        if (planIndex == 0 && !track.IsMasterTrack() && track.TrackRouting() < 0) {
          if (const TPlayerTrack* target = track.OutputTarget()) {
            join(index, target->Index());
          }
        }
        // J4: a sender with the tracks it sends into.
        if (planIndex == 0 && track.DeviceChain()) {
          mSendTargets.clear();
          const TPlayerDspDeviceChain& chain = *track.DeviceChain();
          for (int device = 0; device < chain.DeviceCount(); ++device) {
            chain.Device(device)->CollectSendTargetTracks(mSendTargets);
          }
          for (const int target : mSendTargets) {
            join(index, target);
          }
        }
      }
      // J5: the tracks the track's devices depend on.
      linked.clear();
      song.CollectLinkedTracks(index, linked);
      for (const int32_t other : linked) {
        if (planIndex == 0 || (other >= 0 && other < tracks && isSequencer(other))) {
          join(index, other);
        }
      }
    }
    // J6: a plug-in player's output tracks, J7: the shared instruments' tracks.
    for (int index = 0; index < playable && index < tracks; ++index) {
      const TPlayerTrackPluginDevicePlayer* plugins = song.Track(index)->PluginDevicePlayer();
      if (!plugins) {
        continue;
      }
      linked.clear();
      plugins->CollectOutputTracks(index, linked);
      for (std::size_t other = 1; other < linked.size(); ++other) {
        if (planIndex == 0 || (linked[other] >= 0 && linked[other] < tracks && isSequencer(linked[other]))) {
          join(linked[0], linked[other]);
        }
      }
    }
    for (const TPlayerInstrumentSampleGenerator* generator : mSharedInstruments) {
      const std::vector<int32_t>& list = generator->MixerTracks();
      for (std::size_t other = 1; other < list.size(); ++other) {
        if (planIndex == 0 || (list[other] >= 0 && list[other] < tracks && isSequencer(list[other]))) {
          join(list[0], list[other]);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // More joins than the stack holds: the plan runs everything with the master.
    fits = false;
  }
  boost::disjoint_sets<int*, int*> sets(ranks.data(), parents.data());
  for (int index = 0; index < tracks; ++index) {
    sets.make_set(index);
  }
  if (fits) {
    using TJoinIterator = std::pmr::vector<std::pair<int, int>>::iterator;
    boost::edge_list<TJoinIterator> graph(joins.begin(), joins.end());
    boost::incremental_components(graph, sets);
  }
  // Component numbers in order of their lowest track; the master's component is the main one.
  const int masterSet = master >= 0 ? sets.find_set(master) : -1;
  int count = 0;
  plan.mComponentOfTrack.assign(static_cast<std::size_t>(tracks), -1);
  for (int index = 0; index < tracks; ++index) {
    const int set = sets.find_set(index);
    if (!fits || set == masterSet) {
      continue;
    }
    if (numbers[static_cast<std::size_t>(set)] < 0) {
      numbers[static_cast<std::size_t>(set)] = count++;
    }
    plan.mComponentOfTrack[static_cast<std::size_t>(index)] = numbers[static_cast<std::size_t>(set)];
  }
  plan.mComponents.assign(static_cast<std::size_t>(count), TComponent());
  plan.mTrackIndices.clear();
  plan.mMainTracks.clear();
  plan.mMainCost = -1.0f;
  for (int index = 0; index < tracks; ++index) {
    if (plan.mComponentOfTrack[static_cast<std::size_t>(index)] < 0) {
      plan.mMainTracks.push_back(index);
    }
  }
  // Tracks grouped by component, ascending within each: count, then place.
  for (int index = 0; index < tracks; ++index) {
    const int component = plan.mComponentOfTrack[static_cast<std::size_t>(index)];
    if (component >= 0) {
      ++plan.mComponents[static_cast<std::size_t>(component)].mCount;
    }
  }
  int first = 0;
  for (TComponent& component : plan.mComponents) {
    component.mFirst = first;
    first += component.mCount;
    component.mCount = 0;
  }
  plan.mTrackIndices.assign(static_cast<std::size_t>(first), 0);
  for (int index = 0; index < tracks; ++index) {
    const int component = plan.mComponentOfTrack[static_cast<std::size_t>(index)];
    if (component >= 0) {
      TComponent& entry = plan.mComponents[static_cast<std::size_t>(component)];
      plan.mTrackIndices[static_cast<std::size_t>(entry.mFirst + entry.mCount++)] = index;
    }
  }
}

float TPlayerEngineMixer::TrackCost(int index) const {
  TPlayerTrack& track = *mpSong->Track(index);
  float cost = 400.0f * track.mRenderLoadMeter.GetLoadPercent(0.1f) + (track.IsPlayingNotes() ? 2.0f : 0.0f);
  if (!track.IsMasterTrack()) {
    cost += 400.0f * track.mInstrumentOutputsLoadMeter.GetLoadPercent(0.1f) +
            400.0f * track.mChainLoadMeter.GetLoadPercent(0.1f);
    if (const TPlayerDspDeviceChain* chain = track.DeviceChain()) {
      cost += static_cast<float>(chain->DeviceCount());
    }
    if (track.HasPendingMemberInputs()) {
      cost += 1.0f;
    }
  }
  return cost;
}

void TPlayerEngineMixer::UpdateCosts() {
  // Once per track (three meters' histories each), then summed per plan.
  const int tracks = MixerSongTrackCount(mpSong);
  mTrackCosts.resize(static_cast<std::size_t>(tracks));
  for (int track = 0; track < tracks; ++track) {
    mTrackCosts[static_cast<std::size_t>(track)] = TrackCost(track);
  }
  for (int planIndex = 0; planIndex < kPlanCount; ++planIndex) {
    TPlan& plan = mPlans[planIndex];
    plan.mMainCost = 0.0f;
    for (const int32_t track : plan.mMainTracks) {
      plan.mMainCost += mTrackCosts[static_cast<std::size_t>(track)];
    }
    for (TComponent& component : plan.mComponents) {
      component.mCost = 0.0f;
      for (int32_t at = component.mFirst; at < component.mFirst + component.mCount; ++at) {
        component.mCost += mTrackCosts[static_cast<std::size_t>(plan.mTrackIndices[static_cast<std::size_t>(at)])];
      }
    }
  }
}

void TPlayerEngineMixer::BalancePlans() {
  const int slaves = SlaveCount();
  for (int planIndex = 0; planIndex < kPlanCount; ++planIndex) {
    TPlan& plan = mPlans[planIndex];
    for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
      context->ClearComponents(planIndex);
    }
    mpAudioThreadContext->ClearComponents(planIndex);
    mpAudioThreadContext->AddComponent(planIndex, TPlayerEngineThreadContext::kMainComponent);
    // Highest cost first, equals in component order (an insertion sort, stable and in place).
    mOrder.clear();
    for (int32_t component = 0; component < static_cast<int32_t>(plan.mComponents.size()); ++component) {
      if (plan.mComponents[static_cast<std::size_t>(component)].mCount == 0) {
        continue;
      }
      mOrder.push_back(component);
      for (std::size_t at = mOrder.size() - 1;
           at > 0 && plan.mComponents[static_cast<std::size_t>(mOrder[at - 1])].mCost <
                         plan.mComponents[static_cast<std::size_t>(mOrder[at])].mCost;
           --at) {
        std::swap(mOrder[at - 1], mOrder[at]);
      }
    }
    std::fill(mSlaveLoads.begin(), mSlaveLoads.end(), 0.0f);
    for (std::size_t j = 0; j < mOrder.size(); ++j) {
      const float cost = plan.mComponents[static_cast<std::size_t>(mOrder[j])].mCost;
      int chosen = static_cast<int>(j % static_cast<std::size_t>(slaves));
      if (static_cast<int>(j) >= slaves) {
        float best = mSlaveLoads[static_cast<std::size_t>(chosen)] + cost;
        for (int step = 1; step < slaves; ++step) {
          const int other = (static_cast<int>(j) + step) % slaves;
          const float load = mSlaveLoads[static_cast<std::size_t>(other)] + cost;
          if (load < best) {
            best = load;
            chosen = other;
          }
        }
      }
      mSlaveLoads[static_cast<std::size_t>(chosen)] += cost;
      mSlaveContexts[static_cast<std::size_t>(chosen)]->AddComponent(planIndex, mOrder[j]);
    }
  }
}

void TPlayerEngineMixer::ChoosePlan() {
  float times[kPlanCount] = {};
  for (int planIndex = 0; planIndex < kPlanCount; ++planIndex) {
    const TPlan& plan = mPlans[planIndex];
    float largest = 0.0f;
    for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
      float sum = 0.0f;
      for (const int32_t component : context->Components(planIndex)) {
        sum += plan.mComponents[static_cast<std::size_t>(component)].mCost;
      }
      largest = std::max(largest, sum);
    }
    times[planIndex] = largest + std::max(plan.mMainCost, 0.0f);
  }
  mActivePlan = times[1] < times[0] ? 1 : 0;
  if (mForcedPlan >= 0) {
    mActivePlan = mForcedPlan;
  }
}

// ---- processing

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

void TPlayerEngineMixer::RunSlaves(int frames) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  mRunPlan.store(mActivePlan, std::memory_order_relaxed);
  mRunFrames.store(frames, std::memory_order_relaxed);
  uint32_t components = 0;
  for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
    components += static_cast<uint32_t>(context->Components(mActivePlan).size());
    context->mRunHere = 0;
  }
  if (components == 0) {
    return;
  }
  mSlaveWorkStopwatch.Restart();
  mTrialSubBlock = kTrialUntimed;
  if (mSlavesIdle) {
    RunSlaveComponentsHere(frames, components);
    return;
  }
  if (mTrialSubBlocksLeft > 0 && mTrialCompared) {
    mTrialSubBlock = mTrialAloneNext ? kTrialAlone : kTrialHandedOver;
    if (mTrialAloneNext) {
      const TScopedFlushToZero flushToZero;
      for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
        for (const int32_t component : context->Components(mActivePlan)) {
          mpAudioThreadContext->RunComponentInScope(mActivePlan, component, frames, 0, 0);
        }
      }
      return;
    }
  }
  HandOver(frames, components, 0.0f);
}

float TPlayerEngineMixer::LastBlockMicroseconds() const {
  // The engine's load meter holds the last block's time (its clock readings at the block's
  // start and end) over the block's frames.
  TDspLoadMeter& meter = mpEngine->DspLoadMeter();
  const int last = (meter.WritePosition() + TDspLoadMeter::kHistorySize - 1) % TDspLoadMeter::kHistorySize;
  const int sampleRate = mpEngine->mSampleRate > 0 ? mpEngine->mSampleRate : 44100;
  return meter.StoredLoad(last) * 1.0e6f * static_cast<float>(mLastBlockFrames) / static_cast<float>(sampleRate);
}

void TPlayerEngineMixer::JudgeQuietBlock() {
  mQuietBlock = false;
  if (!mSlavesIdle || !mpEngine) {
    return;
  }
  const float least = std::max(mIdleHandOverMicroseconds, gMixerLeastSlaveWork.load(std::memory_order_relaxed));
  if (mDeferredBlocksLeft > 0) {
    // The blocks after a song's first one while the whole last block stayed below what the
    // slaves would take at once (a song's first blocks cost several times what it costs
    // later).
    mQuietBlock = LastBlockMicroseconds() < gMixerClearSlaveWorkFactor.load(std::memory_order_relaxed) * least;
  } else {
    // The whole last block took less than what brings the slaves back: so did the slaves'
    // share of each of its sub-blocks, which measured apart would only have counted as work
    // too little to hand over. Work that grows past it has the sub-blocks of the next block
    // measure the slaves' components apart.
    mQuietBlock = LastBlockMicroseconds() < least;
  }
  if (mQuietBlock) {
    mSubBlocksAboveLeastWork = 0;
    mSubBlocksAboveClearWork = 0;
  }
}

void TPlayerEngineMixer::HandOver(int frames, uint32_t components, float hereMicroseconds) {
  ++mHandedOverSubBlockCount;
  if (mRecompareIn > 0 && --mRecompareIn == 0) {
    StartTrialWindow(true);
  }
  const bool timed = mTrialSubBlocksLeft > 0 && !mTrialCompared;
  mRunTimed.store(timed, std::memory_order_relaxed);
  mComponentsLeft.store(components, std::memory_order_release);
  const uint32_t generation = mGoWord.load(std::memory_order_relaxed) + 1;
  for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
    context->Rewind(mActivePlan, generation, context->mRunHere);
  }
  mGoWord.store(generation, std::memory_order_seq_cst);
  if (mSleepingSlaves.load(std::memory_order_seq_cst) > 0) {
    FutexWake(mGoWord, INT32_MAX);
  }
  // The audio thread takes what the slaves have not claimed yet, the last slave's first.
  ClaimAndRun(*mpAudioThreadContext, mSlaveContexts.size() - 1, generation);
  WaitForComponents();
  const float handOver = 1000.0f * mSlaveWorkStopwatch.ElapsedMilliseconds();
  mHandOverMicroseconds += handOver;
  ++mHandOverSubBlocks;
  if (timed) {
    int64_t work = mpAudioThreadContext->mWorkNanoseconds.exchange(0, std::memory_order_relaxed);
    for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
      work += context->mWorkNanoseconds.exchange(0, std::memory_order_relaxed);
    }
    JudgeSlaveTrial(hereMicroseconds + 1.0e-3f * static_cast<float>(work));
  }
  if (!mSlaveFailed.load(std::memory_order_acquire)) {
    return;
  }
  for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
    if (context->mFailed.load(std::memory_order_acquire)) {
      mpAudioThreadContext->RunComponent(mActivePlan, context->mFailedComponent, frames, context->mFailedPass,
                                         context->mFailedAt + 1);
    }
  }
}

void TPlayerEngineMixer::ResumeSlaves(bool compared) {
  mSlavesIdle = false;
  mSubBlocksAboveLeastWork = 0;
  mSubBlocksAboveClearWork = 0;
  mFirstJudgedSubBlocksLeft = 0;
  // The load history, still full of the quiet blocks before, idles them at no rebalance soon;
  // the trial judges what they do.
  mSlaveHoldSubBlocks = TDspLoadMeter::kHistorySize;
  mTrialWindowsLeft = kPlainTrialWindows;
  mRecompareInterval = kFirstRecompareSubBlocks;
  mRecompareIn = 0;
  StartTrialWindow(compared);
}

void TPlayerEngineMixer::StartTrialWindow(bool compared) {
  mTrialSubBlocksLeft = kSlaveTrialSubBlocks;
  mTrialWorkMicroseconds = 0.0f;
  mTrialCompared = compared;
  mTrialAloneNext = false;
  mTrialFasterSubBlocks = 0;
}

void TPlayerEngineMixer::JudgeSlaveTrial(float workMicroseconds) {
  mTrialWorkMicroseconds += workMicroseconds;
  const float least = gMixerLeastSlaveWork.load(std::memory_order_relaxed);
  // Work that the window's first sub-blocks already measured below the least is not there:
  // the slaves idle again before more handovers cost more than the work.
  const int judged = kSlaveTrialSubBlocks - --mTrialSubBlocksLeft;
  if (judged == kQuickTrialSubBlocks && least > 0.0f && mTrialWorkMicroseconds < static_cast<float>(judged) * least) {
    IdleAfterTrial(0.0f);
    return;
  }
  if (mTrialSubBlocksLeft > 0) {
    return;
  }
  // The work as the threads measured it inside the components: a sub-block judged alone on a
  // cold start or across a pre-emption may have promised work that is not there. Whether the
  // handover gains enough is left to the rebalance's mean over a second, or to a compared
  // trial: a mean over a few sub-blocks is one pre-empted slave away from any value.
  const float work = mTrialWorkMicroseconds / static_cast<float>(kSlaveTrialSubBlocks);
  if (least <= 0.0f) {
    return;
  }
  if (work < least) {
    IdleAfterTrial(0.0f);
  } else if (work < gMixerClearSlaveWorkFactor.load(std::memory_order_relaxed) * least) {
    // A song's first sub-blocks cost several times what it costs later (caches and pages not
    // touched yet, voices starting): what is no longer clearly worth a handover is compared.
    StartTrialWindow(true);
  } else if (--mTrialWindowsLeft > 0) {
    StartTrialWindow(false);
  } else {
    mSustainedSubBlocksNeeded = kSustainedSlaveWorkSubBlocks;
    mRecompareIn = 0;
  }
}

void TPlayerEngineMixer::EndComparedTrialSubBlock(int frames) {
  if (mTrialSubBlock == kTrialUntimed) {
    return;
  }
  const float perFrame = 1000.0f * mSlaveWorkStopwatch.ElapsedMilliseconds() / static_cast<float>(std::max(frames, 1));
  const bool handedOver = mTrialSubBlock == kTrialHandedOver;
  mTrialSubBlock = kTrialUntimed;
  mTrialAloneNext = handedOver;
  if (handedOver) {
    mTrialHandedMicrosecondsPerFrame = perFrame;
    return;
  }
  // Neighbouring sub-blocks mix nearly the same work under the same load; counting the ones
  // won (not summing times) leaves a pre-empted one no more weight than any other. The trial
  // ends as soon as either side has won its half.
  if (gMixerLeastSlaveGain.load(std::memory_order_relaxed) * mTrialHandedMicrosecondsPerFrame <= perFrame) {
    ++mTrialFasterSubBlocks;
  }
  const int compared = kSlaveTrialSubBlocks - --mTrialSubBlocksLeft;
  const int slower = compared - mTrialFasterSubBlocks;
  if (gMixerLeastSlaveWork.load(std::memory_order_relaxed) <= 0.0f || 2 * mTrialFasterSubBlocks > kSlaveTrialSubBlocks) {
    // Won now, perhaps only while the song's first sub-blocks cost more than it will: compared
    // again later, ever less often.
    mTrialSubBlocksLeft = 0;
    mSustainedSubBlocksNeeded = kSustainedSlaveWorkSubBlocks;
    mRecompareIn = mRecompareInterval;
    mRecompareInterval = std::min(2 * mRecompareInterval, kLastRecompareSubBlocks);
  } else if (2 * slower >= kSlaveTrialSubBlocks) {
    IdleAfterTrial(0.0f);
  }
}

void TPlayerEngineMixer::IdleAfterTrial(float idleHandOverMicroseconds) {
  mSlavesIdle = true;
  mSlaveHoldSubBlocks = 0;
  mTrialSubBlocksLeft = 0;
  mRecompareIn = 0;
  mIdleHandOverMicroseconds = idleHandOverMicroseconds;
  mSustainedSubBlocksNeeded = std::min(2 * mSustainedSubBlocksNeeded, TDspLoadMeter::kHistorySize);
  // Nothing handed over counts for the next rebalance: it keeps the slaves idle.
  mHandOverMicroseconds = 0.0f;
  mHandOverSubBlocks = 0;
}

void TPlayerEngineMixer::RunSlaveComponentsHere(int frames, uint32_t components) {
  // Every sum that several tracks feed is formed in track order afterwards, so which thread
  // runs a component changes nothing in the output.
  // The tracks' meters (two clock reads per track and pass, as much as a tenth of a short
  // song's mixing) are fed by one sub-block in kIdleMeasuredSubBlockInterval: enough for the
  // balance once the slaves are back, and the sub-block's total below is measured every time.
  // Work far below the least (the last idle sub-block's) leaves the meters as they are: their
  // history matters only once the slaves take the work again, and work on its way there is
  // measured from the sub-block after it reached half the least on. The sub-blocks judged
  // alone after a full replan time their components, not the tracks: slaves that take the
  // work there measure it themselves before the next rebalance.
  const bool judgedAlone = mFirstJudgedSubBlocksLeft > 0;
  mFirstJudgedSubBlocksLeft = std::max(mFirstJudgedSubBlocksLeft - 1, 0);
  const float least = gMixerLeastSlaveWork.load(std::memory_order_relaxed);
  mpAudioThreadContext->SetMeasuring(mSubBlockCount % kIdleMeasuredSubBlockInterval == 0 &&
                                     mIdleWorkMicroseconds >= 0.5f * least);
  // One flush-to-zero scope for all the components (a handover within the sub-block opens
  // the slaves' and the claims' own).
  const TScopedFlushToZero flushToZero;
  // A component of each slave's list in turn, so that what is left when the slaves take over
  // within the sub-block is spread over every list.
  const float clear = gMixerClearSlaveWorkFactor.load(std::memory_order_relaxed) * least;
  bool resumed = false;
  uint32_t done = 0;
  float before = 0.0f;
  float quickest = 1.0e30f;
  for (std::size_t round = 0; done < components; ++round) {
    for (const TPtr<TPlayerEngineThreadContext>& context : mSlaveContexts) {
      const std::vector<int32_t>& list = context->Components(mActivePlan);
      if (round >= list.size()) {
        continue;
      }
      mpAudioThreadContext->RunComponentInScope(mActivePlan, list[round], frames, 0, 0);
      ++context->mRunHere;
      ++done;
      if (!judgedAlone) {
        continue;
      }
      // What the sub-block's components promise at the pace of the quickest run so far (one
      // pre-empted component promises nothing): clearly worth a handover, the slaves take
      // the rest at once (when it is worth a handover of its own, else from the next
      // sub-block on); anything less waits for work that lasts.
      const float elapsed = 1000.0f * mSlaveWorkStopwatch.ElapsedMilliseconds();
      quickest = std::min(quickest, elapsed - before);
      before = elapsed;
      const float promised = std::max(quickest * static_cast<float>(components), elapsed);
      if (!resumed && done >= 2 && promised >= clear) {
        resumed = true;
        ResumeSlaves(false);
      }
      if (resumed && !mBalancePending && done < components && promised - elapsed >= 0.5f * least) {
        mpAudioThreadContext->SetMeasuring(true);
        HandOver(frames, components - done, elapsed);
        return;
      }
    }
  }
  mpAudioThreadContext->SetMeasuring(true);
  if (resumed) {
    BalanceIfPending();
    return;
  }
  const float microseconds = 1000.0f * mSlaveWorkStopwatch.ElapsedMilliseconds();
  mIdleWorkMicroseconds = microseconds;
  // The work grew (notes started, a song began to play): the slaves take it soon, not only
  // from the next rebalance. Only work that stays above the least counts: on a loaded machine
  // one pre-emption inside a short run would otherwise bring the slaves back for hundreds of
  // sub-blocks that cost more handed over than mixed here. Work that stays clearly above it
  // brings them back after the fewest sub-blocks, however many failed trials asked for more.
  if (microseconds < std::max(mIdleHandOverMicroseconds, least)) {
    mSubBlocksAboveLeastWork = 0;
    mSubBlocksAboveClearWork = 0;
    return;
  }
  mSubBlocksAboveClearWork = microseconds >= clear ? mSubBlocksAboveClearWork + 1 : 0;
  if (mSubBlocksAboveClearWork >= kSustainedSlaveWorkSubBlocks) {
    ResumeSlaves(false);
    BalanceIfPending();
  } else if (++mSubBlocksAboveLeastWork >= mSustainedSubBlocksNeeded) {
    ResumeSlaves(true);
    BalanceIfPending();
  }
}

void TPlayerEngineMixer::BalanceIfPending() {
  if (!mBalancePending) {
    return;
  }
  mBalancePending = false;
  UpdateCosts();
  BalancePlans();
  ChoosePlan();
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

bool TPlayerEngineMixer::SumRoutedTracks(int frames) {
  bool toMaster = false;
  TPlayerSong& song = *mpSong;
  TPlayerEngine& engine = *mpEngine;
  const int pairs = engine.OutputPairCount();
  for (int index = 0; index < song.TrackCount(); ++index) {
    TPlayerTrack& track = *song.Track(index);
    if (!track.mRoutesOutput || track.IsMasterTrack()) {
      continue;
    }
    TStereoBuffer& routed = track.RouteBuffer();
    const int routing = track.TrackRouting();
    if (routing == 0) {
      MixStereoBuffers(routed.Left(), routed.Right(), mMasterInput.Left(), mMasterInput.Right(), frames, 1.0f);
      toMaster = true;
    } else if (routing > 0 && pairs > 0) {
      const int pair = std::min(routing, pairs) - 1;
      if (float* left = engine.OutputLeft(pair)) {
        MixStereoBuffers(routed.Left(), routed.Right(), left, engine.OutputRight(pair), frames, 1.0f);
      }
    }
  }
  return toMaster;
}

void TPlayerEngineMixer::Process(int frames) {
  TPlayerSong& song = *mpSong;
  TPlayerTrack* master = song.MasterTrack();
  if (frames <= 0 || frames > mBlockSize) {
    return;
  }
  ++mSubBlockCount;
  ++mSubBlocksSinceReplan;
  mFramesSinceReplan += frames;
  mFramesInBlock += frames;
  ClearStereoBuffers(mMasterInput.Left(), mMasterInput.Right(), frames);
  for (int index = 0; index < song.TrackCount(); ++index) {
    song.Track(index)->mRoutesOutput = false;
  }
  // Without slaves, and in a quiet sub-block (idle slaves after a block whose whole time
  // stayed below what brings them back, or a song's first block), every track runs in one
  // component on this thread, along the same path.
  if (mSlaveContexts.empty() ||
      (mSlavesIdle && mFirstJudgedSubBlocksLeft == 0 && (mQuietBlock || mDeferredBlocksLeft == kDeferredPlanBlocks))) {
    mpAudioThreadContext->RunComponent(kAlonePlan, TPlayerEngineThreadContext::kMainComponent, frames, 0, 0);
  } else {
    mSlaveHoldSubBlocks = std::max(mSlaveHoldSubBlocks - 1, 0);
    if (mPlansDeferred) {
      BuildDeferredPlans();
    }
    RunSlaves(frames);
    mpAudioThreadContext->RunComponent(mActivePlan, TPlayerEngineThreadContext::kMainComponent, frames, 0, 0);
    if (mSlaveFailed.load(std::memory_order_acquire)) {
      RecoverFromSlaveFailure();
    }
  }
  if (!master) {
    EndComparedTrialSubBlock(frames);
    return;
  }
  bool sounding = master->mHasOutput;
  float* left = master->MixBuffer().Left();
  float* right = master->MixBuffer().Right();
  if (SumRoutedTracks(frames)) {
    MixStereoBuffers(mMasterInput.Left(), mMasterInput.Right(), left, right, frames, 1.0f);
    sounding = true;
  }
  EndComparedTrialSubBlock(frames);
  if (TPlayerDspDeviceChain* chain = master->DeviceChain()) {
    sounding = chain->Process(sounding, left, right, frames);
  }
  TPlayerEngine& engine = *mpEngine;
  const int pairs = engine.OutputPairCount();
  if (pairs <= 0) {
    return;
  }
  const int pair = std::clamp(master->TrackRouting(), 0, pairs - 1);
  if (sounding && engine.OutputLeft(pair)) {
    MixStereoBuffers(left, right, engine.OutputLeft(pair), engine.OutputRight(pair), frames, 1.0f);
  }
  if (TPlayerDspDeviceChain* chain = master->DeviceChain(); chain && chain->DeviceCount() > 0) {
    if (auto* mixer = dynamic_cast<TPlayerMasterTrackMixerDspDevice*>(chain->Device(0))) {
      for (int output = 0; output < pairs; ++output) {
        if (engine.IsOutputActive(output) && engine.OutputLeft(output)) {
          mixer->ProcessOutput(engine.OutputLeft(output), engine.OutputRight(output), frames, output);
        }
      }
    }
  }
  if (sounding) {
    master->UpdateMeters(left, right, frames, false);
  } else {
    master->DecayMeters(frames, false);
  }
}
