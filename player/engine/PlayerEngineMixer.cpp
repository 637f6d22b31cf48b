#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerEngineMixerTuning.h"

#include "base/memory/AllocaMemoryResource.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/DspLoadMeter.h"
#include "dsp/resampler/Resampler.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineThreadContext.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"

#include <boost/graph/edge_list.hpp>
#include <boost/graph/incremental_components.hpp>
#include <boost/pending/disjoint_sets.hpp>

#include <algorithm>
#include <memory_resource>
#include <utility>

std::atomic<float> gMixerLeastSlaveWork{TPlayerEngineMixer::kDefaultLeastSlaveWorkMicroseconds};
std::atomic<float> gMixerLeastSlaveGain{TPlayerEngineMixer::kDefaultLeastSlaveGain};
std::atomic<float> gMixerClearSlaveWorkFactor{TPlayerEngineMixer::kDefaultClearSlaveWorkFactor};

namespace {

// The stack memory of one plan's joins and union-find: a few pairs and ints per track.
constexpr std::size_t kMixerPlanScratchBytes = 96 * 1024;

int MixerSongTrackCount(const TPlayerSong* song) { return song ? song->TrackCount() : 0; }

}  // namespace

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
    prefs->mNumberOfConcurrentAudioThreads.AddDidChangeNotifier<&TPlayerEngineMixer::FollowConcurrentThreads>(this);
  }
  StartSlaveThreads();
}

TPlayerEngineMixer::~TPlayerEngineMixer() {
  StopSlaveThreads();
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mNumberOfConcurrentAudioThreads.RemoveDidChangeNotifier<&TPlayerEngineMixer::FollowConcurrentThreads>(this);
  }
}

void TPlayerEngineMixer::FollowConcurrentThreads() {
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
