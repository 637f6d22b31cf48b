// The engine mixer over one 256-frame host block of a 16-track song whose tracks each hold a
// device of fixed cost, with 0, 1 and 3 slave threads, against a single-threaded baseline: a
// plain loop over the tracks' mixing steps on the calling thread.

#include "model/devices/DeviceDocumentTypes.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "model/tracks/SequencerTrack.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/PlayerModule.h"
#include "player/devices/PlayerDspDeviceFactory.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kMixerBenchFrames = 256;
constexpr int kMixerBenchTracks = 15;

class TMixerBenchDocument : public TEffectDevice {
public:
  TMixerBenchDocument() : TEffectDevice(TString(u"Cost"), TString(u"Cost"), TString()) {}
};

// A fixed cost per frame: a few transcendental steps, the same on every thread.
class TMixerBenchDevice : public TDspDevice {
public:
  explicit TMixerBenchDevice(TFilterDevice* document) : TDspDevice(document, kSleepAfterTail) {}
  void Process(float* left, float* right, int frames) override {
    for (int frame = 0; frame < frames; ++frame) {
      mPhase += 0.0123;
      const double value = std::sin(mPhase) * std::cos(mPhase * 0.5) + std::sin(mPhase * 1.5);
      left[frame] += static_cast<float>(value * 100.0);
      right[frame] += static_cast<float>(value * 90.0);
    }
    SetTailRinging();
  }
  double mPhase = 0.0;
};

struct TMixerBenchRig {
  TPtr<TKorvaneSong> mSong;
  TPlayerEngine* mEngine = nullptr;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
  std::vector<TPtr<TMixerBenchDocument>> mDocuments;
  std::vector<TPtr<TMixerBenchDevice>> mDevices;
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mLeft;
  std::vector<float*> mRight;
};

// One song and engine for all runs; the slave count changes between benchmarks.
TMixerBenchRig& MixerBenchRig() {
  static TMixerBenchRig* rig = [] {
    EngineBenchEngine();
    if (!TFilterDeviceFactory::Instance()) {
      RegisterSongModelClasses();
      RegisterDeviceDocumentTypes();
    }
    if (!TPlayerDspDeviceFactory::Instance()) {
      CreatePlayerDspDeviceFactory();
    }
    auto* made = new TMixerBenchRig();
    made->mSong = new TKorvaneSong(4);
    for (int index = 0; index < kMixerBenchTracks; ++index) {
      const TPtr<TSequencerTrack> track(new TSequencerTrack());
      made->mSong->Tracks().InsertNode(track.Get(), index);
    }
    TPlayerPrefs::Instance()->mNumberOfConcurrentAudioThreads = 1;
    made->mEngine = TPlayerEngine::CreateInstance(made->mSong.Get());
    made->mEngine->mBlockSize = kMixerBenchFrames;
    made->mEngine->SetBlockSize(kMixerBenchFrames);
    made->mEngine->mNumOutputs = 1;
    made->mEngine->SetNumOutputs(1);
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerSong& song = made->mEngine->PlayerSong();
    for (int index = 0; index < song.TrackCount(); ++index) {
      TPlayerTrack& track = *song.Track(index);
      TPtr<TPlayerDspDeviceChain> chain(
          new TPlayerDspDeviceChain(&song, &track, nullptr, nullptr, &track.Document().FilterDevices()));
      chain->Build();
      TPtr<TMixerBenchDocument> document(new TMixerBenchDocument());
      TPtr<TMixerBenchDevice> device(new TMixerBenchDevice(document.Get()));
      chain->InsertDevice(device.Get(), chain->DeviceCount());
      device->WakeUp();
      track.SetDeviceChain(chain.Get());
      made->mChains.push_back(chain);
      made->mDocuments.push_back(document);
      made->mDevices.push_back(device);
    }
    made->mStorage.assign(2, std::vector<float>(kMixerBenchFrames, 0.0f));
    made->mLeft.push_back(made->mStorage[0].data());
    made->mRight.push_back(made->mStorage[1].data());
    return made;
  }();
  return *rig;
}

void SetMixerBenchSlaves(TMixerBenchRig& rig, int threads) {
  TPlayerPrefs::Instance()->mNumberOfConcurrentAudioThreads = threads;
  rig.mEngine->Mixer().StopSlaveThreads();
  rig.mEngine->Mixer().StartSlaveThreads();
}

void BM_MixerHostBlock(benchmark::State& state) {
  TMixerBenchRig& rig = MixerBenchRig();
  SetMixerBenchSlaves(rig, static_cast<int>(state.range(0)));
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    rig.mEngine->ProcessWithoutDenormals({}, {}, {rig.mLeft.data(), 1}, {rig.mRight.data(), 1}, kMixerBenchFrames,
                                         nullptr);
    benchmark::DoNotOptimize(rig.mLeft[0][kMixerBenchFrames - 1]);
  }
  state.counters["slaves"] = static_cast<double>(rig.mEngine->Mixer().SlaveCount());
}
BENCHMARK(BM_MixerHostBlock)->Arg(0)->Arg(1)->Arg(3)->UseRealTime();

// The baseline: the same engine block with the mixer replaced by a plain loop over the
// tracks' steps (the master's chain last), no contexts and no threads.
void BM_MixerSingleThreadBaseline(benchmark::State& state) {
  TMixerBenchRig& rig = MixerBenchRig();
  SetMixerBenchSlaves(rig, 0);
  TPlayerEngineMixer& mixer = rig.mEngine->Mixer();
  TPlayerSong& song = rig.mEngine->PlayerSong();
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    for (int index = 0; index < song.TrackCount(); ++index) {
      TPlayerTrack& track = *song.Track(index);
      float* left = track.MixBuffer().Left();
      float* right = track.MixBuffer().Right();
      const bool rendered = mixer.RenderTrack(track, kMixerBenchFrames, false);
      const bool received = mixer.ReceiveTrackInputs(track, rendered, left, right, kMixerBenchFrames);
      if (track.IsMasterTrack()) {
        track.DeviceChain()->Process(received, left, right, kMixerBenchFrames);
      } else {
        mixer.ProcessTrackChainAndRoute(track, received, left, right, kMixerBenchFrames, false);
      }
    }
    benchmark::DoNotOptimize(song.MasterTrack()->MixBuffer().Left()[kMixerBenchFrames - 1]);
  }
}
BENCHMARK(BM_MixerSingleThreadBaseline)->UseRealTime();

}  // namespace
