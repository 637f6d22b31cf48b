#include "player/engine/PlayerEnginePdc.h"

#include "base/memory/AllocaMemoryResource.h"
#include "base/threads/ThreadManager.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/RoutingDspDevice.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/routing/MultiSendDspDevice.h"
#include "player/routing/SideChainDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <alloca.h>

#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <vector>

namespace {

// Memo entries of the path walk.
constexpr int32_t kPathNotMeasured = -1;
constexpr int32_t kPathBeingMeasured = -2;

TObservableBaseType<bool>& PdcSwitch() {
  static TObservableBaseType<bool> alwaysOn{true};
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return prefs ? prefs->mPluginDelayCompensationIsOn : alwaysOn;
}

// The chain's track index when it belongs to a track other than `own`, else -1.
int PdcOtherTrack(const TPlayerDspDeviceChain* chain, const TPlayerTrack& own) {
  const TPlayerTrack* track = chain ? chain->Track() : nullptr;
  return track && track != &own ? track->Index() : -1;
}

// The path latencies of one update: one memo entry per track.
class TPdcPaths {
public:
  TPdcPaths(const TPlayerSong& song, std::pmr::vector<int32_t>& memo) : mSong(song), mMemo(memo) {}

  int PathLatency(int index) {
    if (index < 0 || index >= static_cast<int>(mMemo.size())) {
      return 0;
    }
    int32_t& entry = mMemo[static_cast<std::size_t>(index)];
    if (entry == kPathBeingMeasured) {
      return 0;
    }
    if (entry != kPathNotMeasured) {
      return entry;
    }
    entry = kPathBeingMeasured;
    const int latency = MeasurePath(*mSong.Track(index));
    mMemo[static_cast<std::size_t>(index)] = latency;
    return latency;
  }

  int MaxPathLatency() {
    if (mMax < 0) {
      mMax = 0;
      for (int index = 0; index < static_cast<int>(mMemo.size()); ++index) {
        mMax = std::max(mMax, PathLatency(index));
      }
    }
    return mMax;
  }

  int OwnCompensation(int index) { return MaxPathLatency() - PathLatency(index); }

private:
  int MeasurePath(const TPlayerTrack& track) {
    const bool master = track.IsMasterTrack();
    int sum = 0;
    int sends = 0;
    int sideChains = 0;
    const TPlayerDspDeviceChain* chain = track.DeviceChain();
    for (int position = 0; chain && position < chain->DeviceCount(); ++position) {
      TDspDevice* device = chain->Device(position);
      if (device->IsSendDevice()) {
        if (master) {
          continue;
        }
        sum += device->LatencyInSamples();
        if (const auto* send = dynamic_cast<const TMultiSendDspDevice*>(device)) {
          for (int slot = 0; slot < send->SlotCount(); ++slot) {
            const int target = PdcOtherTrack(send->ResolveReceiver(slot), track);
            if (target >= 0) {
              sends = std::max(sends, sum + PathLatency(target));
            }
          }
        }
      } else if (device->IsSideChainDevice()) {
        if (master) {
          continue;
        }
        sum += device->LatencyInSamples();
        if (const auto* sideChain = dynamic_cast<const TSideChainDspDevice*>(device)) {
          const int target = sideChain->FindTargetDevice() ? PdcOtherTrack(sideChain->FindTargetChain(), track) : -1;
          if (target >= 0) {
            sideChains = std::max(sideChains, sum + PathLatency(target));
          }
        }
      } else {
        sum += device->LatencyInSamples();
      }
    }
    int branch = 0;
    if (!master && track.TrackRouting() <= 0) {
      const TPlayerTrack* target = track.OutputTarget();
      branch = target ? PathLatency(target->Index()) : 0;
    }
    return std::max({sends, sideChains, sum + branch});
  }

  const TPlayerSong& mSong;
  std::pmr::vector<int32_t>& mMemo;
  int mMax = -1;
};

// Runs `walk` (TPdcPaths&) with a memo of one entry per track on the stack.
template <class TWalk>
auto WithPdcPaths(const TPlayerSong& song, TWalk&& walk) {
  const std::size_t count = static_cast<std::size_t>(std::max(song.TrackCount(), 0));
  const std::size_t bytes = (count + 1) * sizeof(int32_t) + alignof(std::max_align_t);
  void* memory = alloca(bytes);
  TAllocaMemoryResource<8> resource(memory, bytes);
  std::pmr::vector<int32_t> memo(count, kPathNotMeasured, &resource);
  TPdcPaths paths(song, memo);
  return walk(paths);
}

// The latency of the devices ahead of `target` in its chain.
int PdcLatencyAhead(const TPlayerDspDeviceChain* chain, const TDspDevice* target) {
  int latency = 0;
  for (int position = 0; chain && position < chain->DeviceCount(); ++position) {
    const TDspDevice* device = chain->Device(position);
    if (device == target) {
      break;
    }
    latency += device->LatencyInSamples();
  }
  return latency;
}

// Rounded to the nearest integer, halves away from zero.
int PdcRoundSamples(double samples) { return static_cast<int>(std::round(samples)); }

TAudioPluginInstrumentDspDevice* PdcOwnPluginInstrument(TPlayerInstrument& instrument) {
  TPlayerInstrumentPluginGenerator& plugin = instrument.PluginGenerator();
  if (plugin.IsAliased() || !plugin.HoldsPluginDevice()) {
    return nullptr;
  }
  return dynamic_cast<TAudioPluginInstrumentDspDevice*>(plugin.EffectiveDevice());
}

}  // namespace

TPlayerEnginePdc::TPlayerEnginePdc(TPlayerEngine* engine) : mpEngine(engine), mPdcIsOn(this, &PdcSwitch()) {
  PdcSwitch().AddNotifier(this, &TPlayerEnginePdc::OnCompensationSwitched);
  UpdateLatencies();
  UpdateDelays();
}

void TPlayerEnginePdc::OnCompensationSwitched(TObservable* sender, int code) {
  (void)sender;
  if (code == 3) {
    mNeedsLatencyUpdate = true;
    mNeedsDelayUpdate = true;
  }
}

int TPlayerEnginePdc::Latency(bool withNegativeDelay) {
  if (CurrentThreadRole() == kThreadRoleAudio) {
    if (mNeedsLatencyUpdate) {
      UpdateLatencies();
    }
    if (mNeedsDelayUpdate) {
      UpdateDelays();
    }
  }
  return LatencyInSamples() + (withNegativeDelay ? mNegativeDelayLatency : 0);
}

int TPlayerEnginePdc::PathLatency(int track) const {
  return WithPdcPaths(mpEngine->PlayerSong(), [track](TPdcPaths& paths) { return paths.PathLatency(track); });
}

int TPlayerEnginePdc::MaxPathLatency() const {
  return WithPdcPaths(mpEngine->PlayerSong(), [](TPdcPaths& paths) { return paths.MaxPathLatency(); });
}

int TPlayerEnginePdc::OwnCompensation(int track) const {
  return WithPdcPaths(mpEngine->PlayerSong(), [track](TPdcPaths& paths) { return paths.OwnCompensation(track); });
}

int TPlayerEnginePdc::MaxInstrumentLatency() const {
  const TPlayerSong& song = mpEngine->PlayerSong();
  int latency = 0;
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    TPlayerInstrument& instrument = *song.Instrument(index);
    latency = std::max(latency, instrument.SampleGenerator().Latency());
    TPlayerInstrumentPluginGenerator& plugin = instrument.PluginGenerator();
    if (plugin.HoldsPluginDevice()) {
      latency = std::max(latency, plugin.EffectiveDevice()->LatencyInSamples());
    }
  }
  return latency;
}

void TPlayerEnginePdc::UpdateLatencies() {
  // Made before the playing song: the first measurement waits for it.
  if (!mpEngine->HasPlayerSong()) {
    mNeedsLatencyUpdate = true;
    return;
  }
  mNeedsLatencyUpdate = false;
  TPlayerSong& song = mpEngine->PlayerSong();
  constexpr bool kFade = true;
  const bool on = mPdcIsOn;
  mLargestInstrumentLatency = MaxInstrumentLatency();
  const int instruments = on ? mLargestInstrumentLatency : 0;
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    TPlayerInstrument& instrument = *song.Instrument(index);
    TPlayerInstrumentSampleGenerator& samples = instrument.SampleGenerator();
    samples.SetLatencyCompensation(on ? std::max(instruments - samples.Latency(), 0) : 0);
    if (TAudioPluginInstrumentDspDevice* plugin = PdcOwnPluginInstrument(instrument)) {
      plugin->SetCompensationDelay(on ? std::max(instruments - plugin->LatencyInSamples(), 0) : 0);
    }
  }
  const int total = WithPdcPaths(song, [&](TPdcPaths& paths) {
    const int longest = paths.MaxPathLatency();
    for (int index = 0; index < song.TrackCount(); ++index) {
      TPlayerTrack& track = *song.Track(index);
      const int own = on ? paths.OwnCompensation(index) : 0;
      // A group's input is its members' sound, which reaches it already compensated up to the
      // group's path: delaying it again by the group's compensation would count that twice.
      track.mInputCompensation = track.IsGroupTrack() ? 0 : own;
      track.mInputDelayLine.SetLatency(track.mInputCompensation + track.mTrackDelaySamples, kFade);
      track.mSeparateOutputDelayLine.SetLatency(0, kFade);
      int ahead = 0;
      const TPlayerDspDeviceChain* chain = track.DeviceChain();
      for (int position = 0; chain && position < chain->DeviceCount(); ++position) {
        TDspDevice* device = chain->Device(position);
        if (device->IsSendDevice()) {
          if (auto* send = dynamic_cast<TMultiSendDspDevice*>(device)) {
            for (int slot = 0; slot < send->SlotCount(); ++slot) {
              const int target = on ? PdcOtherTrack(send->ResolveReceiver(slot), track) : -1;
              const int targetPath = target >= 0 ? paths.PathLatency(target) : 0;
              if (target >= 0) {
                send->SetSendPathDelay(slot, longest - ahead - targetPath - own, kFade);
              } else {
                send->SetSendPathDelay(slot, 0, kFade);
              }
              send->SetSourcePathDelay(slot, targetPath, kFade);
            }
          }
        } else if (device->IsSideChainDevice()) {
          if (auto* sideChain = dynamic_cast<TSideChainDspDevice*>(device)) {
            const TDspDevice* targetDevice = sideChain->FindTargetDevice();
            const TPlayerDspDeviceChain* targetChain = targetDevice ? sideChain->FindTargetChain() : nullptr;
            const int target = on ? PdcOtherTrack(targetChain, track) : -1;
            sideChain->SetSendDelay(target >= 0 ? PdcLatencyAhead(targetChain, targetDevice) + longest - ahead -
                                                      paths.PathLatency(target) - own
                                                : 0);
          }
        } else if (device->IsInputDevice()) {
          // A line input lines its input up with the compensation in front of it.
          auto* input = dynamic_cast<TRoutingDspDevice*>(device);
          const int compensation = on ? own + ahead : 0;
          if (input && input->ChainCompensation() != compensation) {
            input->SetChainCompensation(compensation);
            input->OnChainCompensationChanged();
          }
        }
        ahead += device->LatencyInSamples();
      }
      int postChain = 0;
      int output = 0;
      if (on) {
        const TPlayerTrack* target = track.IsMasterTrack() || track.TrackRouting() > 0 ? nullptr : track.OutputTarget();
        output = target ? paths.PathLatency(target->Index()) : 0;
        postChain = longest - ahead - output - own;
      }
      track.mPostChainDelayLine.SetLatency(std::max(postChain, 0), kFade);
      track.mOutputDelayLine.SetLatency(output, kFade);
    }
    return longest;
  });
  mTotalLatency = total + mLargestInstrumentLatency;
  UpdateLatencyOffsets(instruments);
}

void TPlayerEnginePdc::UpdateDelays() {
  if (!mpEngine->HasPlayerSong()) {
    mNeedsDelayUpdate = true;
    return;
  }
  mNeedsDelayUpdate = false;
  TPlayerSong& song = mpEngine->PlayerSong();
  const double perMillisecond = mpEngine->mSampleRate / 1000.0;
  float mostNegative = 0.0f;
  for (int index = 0; index < song.TrackCount(); ++index) {
    mostNegative = std::min(mostNegative, song.Track(index)->TrackDelay());
  }
  for (int index = 0; index < song.TrackCount(); ++index) {
    TPlayerTrack& track = *song.Track(index);
    track.mTrackDelaySamples = PdcRoundSamples((static_cast<double>(track.TrackDelay()) - mostNegative) * perMillisecond);
    track.mInputDelayLine.SetLatency(track.mInputCompensation + track.mTrackDelaySamples, true);
    const TPlayerDspDeviceChain* chain = track.DeviceChain();
    for (int position = 0; chain && position < chain->DeviceCount(); ++position) {
      TDspDevice* device = chain->Device(position);
      auto* input = device->IsInputDevice() ? dynamic_cast<TRoutingDspDevice*>(device) : nullptr;
      if (input && input->TrackDelay() != track.mTrackDelaySamples) {
        input->SetTrackDelay(track.mTrackDelaySamples);
        input->OnTrackDelayChanged();
      }
    }
  }
  mNegativeDelayLatency = PdcRoundSamples(-static_cast<double>(mostNegative) * perMillisecond);
  UpdateLatencyOffsets(mPdcIsOn ? mLargestInstrumentLatency : 0);
}

void TPlayerEnginePdc::UpdateLatencyOffsets(int base) {
  TPlayerSong& song = mpEngine->PlayerSong();
  const bool on = mPdcIsOn;
  for (int index = 0; index < song.TrackCount(); ++index) {
    const TPlayerTrack& track = *song.Track(index);
    int running = track.mInputCompensation + track.mTrackDelaySamples + base;
    const TPlayerDspDeviceChain* chain = track.DeviceChain();
    for (int position = 0; chain && position < chain->DeviceCount(); ++position) {
      TDspDevice* device = chain->Device(position);
      device->SetLatencyOffset(running);
      if (on) {
        running += device->LatencyInSamples();
      }
    }
  }
}
