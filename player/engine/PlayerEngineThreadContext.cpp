#include "player/engine/PlayerEngineThreadContext.h"

#include "base/platform/Futex.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>

TPlayerEngineThreadContext::TPlayerEngineThreadContext(TPlayerEngineMixer* mixer, int index, int reservedComponents)
    : mpMixer(mixer), mIndex(index) {
  Reserve(reservedComponents);
}

TPlayerEngineThreadContext::~TPlayerEngineThreadContext() = default;

void TPlayerEngineThreadContext::Reserve(int components) {
  for (std::vector<int32_t>& list : mComponents) {
    list.reserve(static_cast<std::size_t>(components) + 1);
  }
}

void TPlayerEngineThreadContext::Rewind(int plan, uint32_t generation, int32_t first) {
  mFailed.store(false, std::memory_order_relaxed);
  mClaimPlan.store(plan, std::memory_order_relaxed);
  // A plan has fewer components than tracks, far below 16 bits.
  const uint64_t size = std::min<std::size_t>(mComponents[plan].size(), 0xffffu);
  const uint64_t at = std::min<uint64_t>(static_cast<uint64_t>(std::max(first, 0)), size);
  // Release: a thread whose claim reads this word sees everything the audio thread wrote for
  // the sub-block before it.
  mClaim.store((static_cast<uint64_t>(generation) << 32) | (size << 16) | at, std::memory_order_release);
}

bool TPlayerEngineThreadContext::Claim(uint32_t generation, int32_t& component) {
  uint64_t word = mClaim.load(std::memory_order_acquire);
  for (;;) {
    const auto at = static_cast<int32_t>(word & 0xffffu);
    const auto size = static_cast<int32_t>((word >> 16) & 0xffffu);
    if (static_cast<uint32_t>(word >> 32) != generation || at >= size) {
      return false;
    }
    if (mClaim.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      component = mComponents[mClaimPlan.load(std::memory_order_relaxed)][static_cast<std::size_t>(at)];
      return true;
    }
  }
}

void TPlayerEngineThreadContext::RunComponent(int planIndex, int32_t component, int frames, int32_t startPass,
                                              int32_t startAt) {
  const TScopedFlushToZero flushToZero;
  RunComponentInScope(planIndex, component, frames, startPass, startAt);
}

void TPlayerEngineThreadContext::RunComponentInScope(int planIndex, int32_t component, int frames, int32_t startPass,
                                                     int32_t startAt) {
  // A slave's context runs on its slave only; the audio thread's on the Audio role.
  if (mIndex >= 0) {
    LUMBO_ASSERT_AUDIO_SLAVE();
  } else {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  }
  TPlayerEngineMixer& mixer = *mpMixer;
  const TPlayerEngineMixer::TPlan& plan = mixer.mPlans[planIndex];
  TPlayerSong& song = mixer.Song();
  const int32_t* tracks = nullptr;
  int32_t count = 0;
  if (component == kMainComponent) {
    tracks = plan.mMainTracks.data();
    count = static_cast<int32_t>(plan.mMainTracks.size());
  } else {
    const TPlayerEngineMixer::TComponent& entry = plan.mComponents[static_cast<std::size_t>(component)];
    tracks = plan.mTrackIndices.data() + entry.mFirst;
    count = entry.mCount;
  }
  // The slaves' components are measured wherever they run; the main component is not balanced.
  const bool measure = component != kMainComponent && mMeasuring;
  for (int32_t pass = startPass; pass < kPassCount; ++pass) {
    mProgressPass = pass;
    for (int32_t at = pass == startPass ? startAt : 0; at < count; ++at) {
      mProgressAt = at;
      TPlayerTrack& track = *song.Track(tracks[at]);
      float* left = track.MixBuffer().Left();
      float* right = track.MixBuffer().Right();
      if (pass == kPassRender) {
        mixer.RenderTrack(track, frames, measure);
      } else if (pass == kPassInstrumentOutputs) {
        if (mixer.MixInstrumentOutputs(track, left, right, frames, measure)) {
          track.mHasOutput = true;
        }
      } else {
        const bool sounding = mixer.ReceiveTrackInputs(track, track.mHasOutput, left, right, frames);
        track.mHasOutput = sounding;
        if (!track.IsMasterTrack()) {
          mixer.ProcessTrackChainAndRoute(track, sounding, left, right, frames, measure);
        }
      }
    }
  }
}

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
