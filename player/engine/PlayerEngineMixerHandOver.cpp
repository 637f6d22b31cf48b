// Whether the engine mixer's slaves are worth their handover in a sub-block: the work measured
// alone while they idle, the trials that compare both ways, and the handover itself.

#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerEngineMixerTuning.h"

#include "base/platform/Futex.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/DspLoadMeter.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineThreadContext.h"

#include <algorithm>
#include <climits>

namespace {

// While the slaves idle, the tracks' load meters measure one sub-block in this many.
constexpr int64_t kIdleMeasuredSubBlockInterval = 16;

}  // namespace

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
