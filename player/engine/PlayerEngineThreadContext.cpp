#include "player/engine/PlayerEngineThreadContext.h"

#include "base/threads/ThreadManager.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <mutex>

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

void TPlayerEngineThreadContext::Prepare(int plan, int frames) {
  mPlan = plan;
  mNumFrames = frames;
}

template <class TVisit>
void TPlayerEngineThreadContext::ForEachTrack(TVisit&& visit) {
  const TPlayerEngineMixer::TPlan& plan = mpMixer->mPlans[mPlan];
  TPlayerSong& song = mpMixer->Song();
  for (const int32_t component : mComponents[mPlan]) {
    if (component == kMainComponent) {
      for (const int32_t track : plan.mMainTracks) {
        visit(*song.Track(track));
      }
      continue;
    }
    const TPlayerEngineMixer::TComponent& entry = plan.mComponents[static_cast<std::size_t>(component)];
    for (int32_t at = entry.mFirst; at < entry.mFirst + entry.mCount; ++at) {
      visit(*song.Track(plan.mTrackIndices[static_cast<std::size_t>(at)]));
    }
  }
}

void TPlayerEngineThreadContext::Run() {
  const TScopedFlushToZero flushToZero;
  TPlayerEngineMixer& mixer = *mpMixer;
  const int frames = mNumFrames;
  // The slaves measure their tracks; the audio thread's own work is not balanced.
  const bool measure = mIndex >= 0;
  ForEachTrack([&](TPlayerTrack& track) { mixer.RenderTrack(track, frames, measure); });
  ForEachTrack([&](TPlayerTrack& track) {
    if (mixer.MixInstrumentOutputs(track, track.MixBuffer().Left(), track.MixBuffer().Right(), frames, measure)) {
      track.mHasOutput = true;
    }
  });
  ForEachTrack([&](TPlayerTrack& track) {
    float* left = track.MixBuffer().Left();
    float* right = track.MixBuffer().Right();
    const bool sounding = mixer.ReceiveTrackInputs(track, track.mHasOutput, left, right, frames);
    track.mHasOutput = sounding;
    if (!track.IsMasterTrack()) {
      mixer.ProcessTrackChainAndRoute(track, sounding, left, right, frames, measure);
    }
  });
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
  mAlive = true;
  TThreadManager* manager = TThreadManager::Instance();
  const bool registered = manager && manager->EnterAudioSlave() >= 0;
  TPlayerEngineMixer& mixer = *mpMixer;
  std::unique_lock<std::mutex> lock(mixer.mSyncMutex);
  for (;;) {
    ++mixer.mArrivedCount;
    if (mixer.mArrivedCount >= mixer.mExpectedCount) {
      mixer.mReady.notify_one();
    }
    const uint64_t generation = mixer.mGeneration;
    mixer.mGo.wait(lock, [&] { return mixer.mGeneration != generation || !mRunning; });
    if (!mRunning) {
      break;
    }
    lock.unlock();
    if (!mComponents[mPlan].empty()) {
      try {
        Run();
      } catch (...) {
        // The slave still arrives, so the audio thread never waits for it in vain; the audio
        // thread drops the slaves after the block.
        mixer.mSlaveFailed = true;
      }
    }
    lock.lock();
  }
  lock.unlock();
  if (registered) {
    manager->LeaveAudioSlave();
  }
  mAlive = false;
}
