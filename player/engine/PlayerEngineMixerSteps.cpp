// The engine mixer's steps over one track in a sub-block (render, instrument outputs, inputs,
// chain and routing), a mixing thread's passes of them over a component's tracks, and the sets
// of instruments whose sound crosses tracks.

#include "base/threads/ThreadManager.h"
#include "dsp/audio/BufferArithmetic.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerEngineThreadContext.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/routing/MultiSendDspDevice.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>

namespace {

TPlayerTrackMixerDspDevice* MixerStepsMixerDevice(const TPlayerTrack& track) {
  const TPlayerDspDeviceChain* chain = track.DeviceChain();
  if (!chain || chain->DeviceCount() == 0) {
    return nullptr;
  }
  return dynamic_cast<TPlayerTrackMixerDspDevice*>(chain->Device(0));
}

int MixerStepsSampleRate(const TPlayerEngine& engine) { return engine.mSampleRate > 0 ? engine.mSampleRate : 44100; }

}  // namespace

// A mixing thread's passes over the tracks of one of its components, defined here beside the
// steps they run, so that the thread context's own source does not include the mixer.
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

bool TPlayerEngineMixer::RenderTrack(TPlayerTrack& track, int frames, bool measure) {
  float* left = track.MixBuffer().Left();
  float* right = track.MixBuffer().Right();
  ClearStereoBuffers(left, right, frames);
  track.mHasOutput = false;
  if (measure) {
    track.mRenderLoadMeter.Start();
  }
  bool sound = false;
  if (!track.IsSendTrack() && track.IsPlayingNotes()) {
    sound = track.RenderVoices(*mpResampler, left, right, frames);
  }
  if (measure) {
    track.mRenderLoadMeter.Stop(frames, MixerStepsSampleRate(*mpEngine), 0.0f);
  }
  track.mHasOutput = sound;
  return sound;
}

bool TPlayerEngineMixer::MixInstrumentOutputs(TPlayerTrack& track, float* left, float* right, int frames,
                                              bool measure) {
  if (track.IsSendTrack() || mInstrumentOutputs.empty()) {
    return false;
  }
  if (measure) {
    track.mInstrumentOutputsLoadMeter.Start();
  }
  bool sound = false;
  for (const TInstrumentOutput& output : mInstrumentOutputs) {
    if (output.mTrack != &track) {
      continue;
    }
    TPlayerInstrumentSampleGenerator& generator = *output.mGenerator;
    // The voices' direct sum, delayed as long as the chains' latency.
    TStereoBuffer& sum = generator.MixBuffer();
    const int count = std::min(frames, sum.NumFrames());
    if (count > 0 && generator.DirectPathDelayLine().Process(generator.IsMixBufferFilled(), sum.Left(), sum.Right(), count)) {
      MixStereoBuffers(sum.Left(), sum.Right(), left, right, count, 1.0f);
      generator.ClearMixBuffer();
      sound = true;
    }
    // Each chain takes what the voices added into it and routes its result: into these
    // buffers, a track's mixer input or an output bus.
    for (int chain = 0; chain < generator.DeviceChainCount(); ++chain) {
      if (TPlayerSampleDspDeviceChain* effects = generator.DeviceChain(chain)) {
        sound = effects->Process(left, right, frames) || sound;
      }
    }
  }
  if (measure) {
    track.mInstrumentOutputsLoadMeter.Stop(frames, MixerStepsSampleRate(*mpEngine), 0.0f);
  }
  return sound;
}

bool TPlayerEngineMixer::ReceiveTrackInputs(TPlayerTrack& track, bool sounding, float* left, float* right,
                                            int frames) {
  // Every kind takes what was routed to it; a send track's mixer adds the sends it received.
  if (TPlayerTrackMixerDspDevice* mixer = MixerStepsMixerDevice(track)) {
    sounding = mixer->DrainInputs(left, right, frames) || sounding;
  }
  if (track.IsGroupTrack()) {
    // Members stand before their group; they ran in this context or on a finished one.
    TPlayerSong& song = *mpSong;
    for (int index = 0; index < track.Index(); ++index) {
      TPlayerTrack& member = *song.Track(index);
      // Only members are read: they ran before the group on this thread or on a finished one
      // (another slave may be writing a non-member's flag right now).
      if (member.TrackRouting() < 0 && member.OutputTarget() == &track && member.mRoutesOutput) {
        MixStereoBuffers(member.RouteBuffer().Left(), member.RouteBuffer().Right(), left, right, frames, 1.0f);
        sounding = true;
      }
    }
  }
  if (track.IsMasterTrack() && sounding) {
    ScaleStereoBuffers(left, right, frames, mpSong->GlobalSongData().mGlobalTrackHeadroom.Value());
  }
  if (!track.IsSendTrack()) {
    sounding = track.mInputDelayLine.Process(sounding, left, right, frames);
  }
  return sounding;
}

void TPlayerEngineMixer::ProcessTrackChainAndRoute(TPlayerTrack& track, bool sounding, float* left, float* right,
                                                   int frames, bool measure) {
  TPlayerRecordManager& recorder = mpSong->RecordManager();
  const int pair = recorder.mInputChannel;
  const bool linked = recorder.FeedsTrack(track.Index(), mpEngine->InputPairCount()) && mpEngine->InputLeft(pair) &&
                      mpEngine->InputRight(pair);
  const bool muted = track.State() == TSequencerTrackTypes::kTrackStateMute && !linked;
  if (measure) {
    track.mChainLoadMeter.Start();
  }
  bool sound = sounding;
  if (linked) {
    const int mode = recorder.mInputChannelMode;
    const float* inputLeft = mpEngine->InputLeft(pair);
    const float* inputRight = mpEngine->InputRight(pair);
    if (mode == 0 || mode == 1) {
      inputLeft = inputRight = mode == 0 ? inputLeft : inputRight;
    }
    CopyStereoBuffers(inputLeft, inputRight, left, right, frames);
    sound = true;
  }
  if (TPlayerDspDeviceChain* chain = track.DeviceChain()) {
    sound = chain->Process(sound, left, right, frames);
  }
  if (linked) {
    // The chain's mixer device applied the song's headroom; the take and its meter are at
    // full scale. A track without one left the input as it was.
    const float headroom =
        MixerStepsMixerDevice(track) ? mpSong->GlobalSongData().mGlobalTrackHeadroom.Value() : 1.0f;
    if (headroom != 0.0f) {
      ScaleStereoBuffers(left, right, frames, 1.0f / headroom);
    }
    if (!recorder.mDry) {
      recorder.MeterStereo(left, right, frames);
      if (recorder.IsCapturing()) {
        recorder.RecordBlock(left, right, frames);
      }
    }
    if (recorder.mPrehear) {
      ScaleStereoBuffers(left, right, frames, headroom);
    } else {
      ClearStereoBuffers(left, right, frames);
    }
  }
  if (track.DeviceChain()) {
    if (sound) {
      if (TPlayerTrackMixerDspDevice* mixer = MixerStepsMixerDevice(track)) {
        mixer->ApplyPostVolumeAndPanning(left, right, frames);
      }
    }
  }
  sound = track.mPostChainDelayLine.Process(sound, left, right, frames);
  if (sound && !muted) {
    const TPlayerTrack* group = track.TrackRouting() < 0 ? track.OutputTarget() : nullptr;
    const bool delivered = track.TrackRouting() >= 0 ||
                           (group && group->State() != TSequencerTrackTypes::kTrackStateOff);
    if (delivered) {
      // What the receivers add, in track order, once this track's context is done.
      TStereoBuffer& routed = track.RouteBuffer();
      std::copy(left, left + frames, routed.Left());
      std::copy(right, right + frames, routed.Right());
      track.mRoutesOutput = true;
    }
  }
  const bool keeps = TrackKeepsOutput(track.Index());
  if (keeps) {
    sound = track.mOutputDelayLine.Process(sound, left, right, frames);
  }
  // A muted track ran its chain and delays, yet reports silence, for good.
  if (keeps && sound && !muted) {
    track.UpdateMeters(left, right, frames, false);
  } else if (!sound || muted) {
    track.DecayMeters(frames, muted || !keeps);
  }
  if (measure) {
    track.mChainLoadMeter.Stop(frames, MixerStepsSampleRate(*mpEngine), 0.0f);
  }
}

bool TPlayerEngineMixer::TrackKeepsOutput(int trackIndex) const {
  const TPlayerTrack& track = *mpSong->Track(trackIndex);
  if (track.IsMasterTrack()) {
    return true;
  }
  if (const TPlayerDspDeviceChain* chain = track.DeviceChain()) {
    for (int index = 0; index < chain->DeviceCount(); ++index) {
      const auto* send = dynamic_cast<const TMultiSendDspDevice*>(chain->Device(index));
      if (send && send->IsActive() && send->MutesChainOutput()) {
        return false;
      }
    }
  }
  return true;
}

void TPlayerEngineMixer::UpdateInstrumentTrackSets() {
  TPlayerSong& song = *mpSong;
  mPreviousSharedInstruments.assign(mSharedInstruments.begin(), mSharedInstruments.end());
  mSharedInstruments.clear();
  mInstrumentOutputs.clear();
  for (int index = 0; index < song.InstrumentCount(); ++index) {
    TPlayerInstrumentSampleGenerator& generator = song.Instrument(index)->SampleGenerator();
    generator.MixerTracks().clear();
    if ((generator.DeviceChainCount() > 0 || generator.IsMixBufferFilled()) &&
        mInstrumentOutputs.size() < mInstrumentOutputs.capacity()) {
      if (TPlayerTrack* output = generator.GetOutputTrack()) {
        mInstrumentOutputs.push_back({output, &generator});
      }
    }
  }
  int playable = 0;
  for (int index = 0; index < song.TrackCount(); ++index) {
    playable += song.Track(index)->IsMasterTrack() || song.Track(index)->IsSendTrack() ? 0 : 1;
  }
  for (int index = 0; index <= playable && index < song.TrackCount(); ++index) {
    const TPlayerTrack& track = *song.Track(index);
    if (!track.IsPlayingNotes()) {
      continue;
    }
    // A track's columns mostly sound one instrument after the other: a column that sounds the
    // instrument of the column before adds nothing.
    int previous = -1;
    track.ForEachSoundingInstrument([&](int instrument) {
      if (instrument == previous || instrument < 0 || instrument >= song.InstrumentCount()) {
        return;
      }
      previous = instrument;
      TPlayerInstrumentSampleGenerator& generator = song.Instrument(instrument)->SampleGenerator();
      std::vector<int32_t>& list = generator.MixerTracks();
      // Every list was emptied above, so a generator whose list holds a track is in the set
      // already; only one with an empty list is looked for there.
      if (list.empty() &&
          std::find(mSharedInstruments.begin(), mSharedInstruments.end(), &generator) == mSharedInstruments.end()) {
        if (mSharedInstruments.size() == mSharedInstruments.capacity()) {
          return;
        }
        mSharedInstruments.push_back(&generator);
        const int routing = generator.RoutingTrackIndex();
        const int output = generator.TrackIndex();
        const int first = routing >= 0 ? routing : output;
        if (first >= 0) {
          list.push_back(first);
        }
        if (output >= 0 && output != first) {
          list.push_back(output);
        }
      }
      if (std::find(list.begin(), list.end(), index) == list.end() && list.size() < list.capacity()) {
        list.push_back(index);
      }
    });
  }
  std::size_t kept = 0;
  for (TPlayerInstrumentSampleGenerator* generator : mSharedInstruments) {
    std::vector<int32_t>& list = generator->MixerTracks();
    std::vector<int32_t>& previous = generator->PreviousMixerTracks();
    if (list != previous) {
      if (list.size() >= 2 || previous.size() >= 2) {
        mNeedsReplan = true;
      }
      previous.assign(list.begin(), list.end());
    }
    if (list.size() >= 2) {
      mSharedInstruments[kept++] = generator;
    }
  }
  mSharedInstruments.resize(kept);
  // A generator that left the set forgets its list, so that its return counts as a change.
  for (TPlayerInstrumentSampleGenerator* generator : mPreviousSharedInstruments) {
    if (std::find(mSharedInstruments.begin(), mSharedInstruments.end(), generator) == mSharedInstruments.end() &&
        generator->MixerTracks().size() < 2) {
      generator->PreviousMixerTracks().assign(generator->MixerTracks().begin(), generator->MixerTracks().end());
    }
  }
  if (mSharedInstruments != mPreviousSharedInstruments) {
    mNeedsReplan = true;
  }
}
