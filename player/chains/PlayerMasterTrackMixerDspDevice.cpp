/*
 * Finishes each output bus after mixing and turns changes of the master's tempo parameters into
 * engine calls. Construction sizes the per-pair processors and subscribes to driver and tempo
 * changes; the destructor undoes the subscriptions. ProcessOutput handles one pair per call: the
 * post volume and panning ramps are shared by all calls, while DC filter and clipper belong to the
 * pair. UpdateOutputChannels reads the driver type that selects between this full path and a
 * gains-only one, so it has to run again whenever the driver changes.
 */
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"

#include "base/threads/ThreadManager.h"
#include "dsp/audio/BufferStatistics.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "player/PlayerSongEngine.h"
#include "player/chains/PlayerChainSongContext.h"

#include <algorithm>
#include <cmath>

namespace {

// The DC blockers' 5 Hz corner.
constexpr int kMasterDcCutoffMode = 1;
// Songs of this engine version and later time lines by lines per beat; older ones by speed.
constexpr int kMasterLinesPerBeatTimingVersion = 3;

}  // namespace

TPlayerMasterTrackMixerDspDevice::TPlayerMasterTrackMixerDspDevice(TMasterTrackMixerDevice* document)
    : TPlayerTrackMixerDspDevice(document),
      mpMasterDocument(document),
      mAutoDcCorrection(this, &document->mAutoDcCorrection),
      mAutoGain(this, &document->mAutoGain),
      mSoftClipping(this, &document->mSoftClipping) {
  SetHeadroomApplies(false);
  // The notifier added below reports only later driver changes, so the present state is read here
  // once.
  UpdateOutputChannels();
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    devices->AudioDeviceChangedObservable()
        .AddDidChangeNotifier<&TPlayerMasterTrackMixerDspDevice::UpdateOutputChannels>(this);
  }
  document->BpmAutomator().AudioValue().AddNotifier(this, &TPlayerMasterTrackMixerDspDevice::OnBpmChanged);
  document->LpbAutomator().AudioValue().AddNotifier(this, &TPlayerMasterTrackMixerDspDevice::OnLpbChanged);
  document->TplAutomator().AudioValue().AddNotifier(this, &TPlayerMasterTrackMixerDspDevice::OnTplChanged);
}

TPlayerMasterTrackMixerDspDevice::~TPlayerMasterTrackMixerDspDevice() {
  // Mirrors the constructor's registrations one by one, so that none of these observables calls
  // into a destroyed mixer.
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    devices->AudioDeviceChangedObservable()
        .RemoveDidChangeNotifier<&TPlayerMasterTrackMixerDspDevice::UpdateOutputChannels>(this);
  }
  mpMasterDocument->BpmAutomator().AudioValue().RemoveNotifier(this, &TPlayerMasterTrackMixerDspDevice::OnBpmChanged);
  mpMasterDocument->LpbAutomator().AudioValue().RemoveNotifier(this, &TPlayerMasterTrackMixerDspDevice::OnLpbChanged);
  mpMasterDocument->TplAutomator().AudioValue().RemoveNotifier(this, &TPlayerMasterTrackMixerDspDevice::OnTplChanged);
}

void TPlayerMasterTrackMixerDspDevice::UpdateOutputChannels() {
  int count = 0;
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  // An engine that is still setting up is not asked for its pairs; the count then comes from the
  // running driver, or stays 0.
  if (const TPlayerSongEngine* engine = TPlayerSongEngine::Instance(); engine && !engine->IsSettingUp()) {
    count = engine->OutputPairCount();
  } else if (devices && devices->IsAudioDeviceRunning()) {
    count = static_cast<int>(devices->OutputPairNames().size());
  }
  mOutputPairs.resize(static_cast<std::size_t>(std::max(count, 0)));
  // Resizing keeps the existing processors and builds new ones with a filter set for 44100 Hz, so
  // every filter gets the cutoff for the current rate.
  for (TOutputPairProcessor& pair : mOutputPairs) {
    pair.mDcFilter.SetCutoff(SampleRate(), kMasterDcCutoffMode);
  }
  // The host-driven driver has no output stage: the host does its own.
  mOutputStage = devices && devices->AudioDriverType() >= 0;
}

void TPlayerMasterTrackMixerDspDevice::SetSampleRate(int rate) {
  for (TOutputPairProcessor& pair : mOutputPairs) {
    pair.mDcFilter.SetCutoff(rate, kMasterDcCutoffMode);
  }
}

void TPlayerMasterTrackMixerDspDevice::Reset() {
  TPlayerTrackMixerDspDevice::Reset();
  // The filters carry state from earlier samples, which would otherwise leak into the first block
  // after the reset.
  for (TOutputPairProcessor& pair : mOutputPairs) {
    pair.mDcFilter.Reset();
  }
  mpMasterDocument->ClearClipIndicator();
}

void TPlayerMasterTrackMixerDspDevice::OnPlaybackStarted(double position) {
  TPlayerTrackMixerDspDevice::OnPlaybackStarted(position);
  mpMasterDocument->ClearClipIndicator();
}

void TPlayerMasterTrackMixerDspDevice::ProcessOutput(float* left, float* right, int frames, int pair) {
  if (!mOutputStage) {
    // Without an output stage the samples leave here neither limited nor metered.
    ApplyGains(mPostVolume, mPostPanning, 1.0f, left, right, frames, false);
    return;
  }
  // With two processors, pairs 0 and 1 are own pairs. Any other number, negative ones included,
  // borrows the main processor: it still gets gains and clipping, but no DC correction, auto gain
  // or metering.
  const bool ownPair = pair >= 0 && pair < OutputPairProcessorCount();
  TOutputPairProcessor& processor = ownPair ? mOutputPairs[static_cast<std::size_t>(pair)] : mMainProcessor;
  const bool autoGain = mAutoGain.Value() && ownPair;
  if (mAutoDcCorrection.Value() && ownPair) {
    processor.mDcFilter.ProcessStereo(left, right, frames);
  }
  TRampable<float>& leftPan = mPostPanning.mLeftGain;
  TRampable<float>& rightPan = mPostPanning.mRightGain;
  const float factor = RampRateFactor();
  const bool softClipping = mSoftClipping.Value();
  float peakLeft = 0.0f;
  float peakRight = 0.0f;
  for (int i = 0; i < frames; ++i) {
    // Tested before advancing, so the frame that ends a ramp still uses the current values; the
    // next one reads the targets.
    const bool ramping = mPostVolume.IsRamping() || leftPan.IsRamping() || rightPan.IsRamping();
    if (ramping) {
      leftPan.AdvanceWithFactor(factor);
      rightPan.AdvanceWithFactor(factor);
      mPostVolume.AdvanceWithFactor(factor);
    }
    const float volume = ramping ? mPostVolume.mCurrent : mPostVolume.mTarget;
    const float panLeft = ramping ? leftPan.mCurrent : leftPan.mTarget;
    const float panRight = ramping ? rightPan.mCurrent : rightPan.mTarget;
    const float gainLeft = volume * panLeft;
    const float gainRight = volume * panRight;
    float l = left[i] * gainLeft;
    float r = right[i] * gainRight;
    if (autoGain) {
      // The volume that brings this sample exactly to the limit holds from the next frame on.
      if (l > kOutputCeiling || l < kOutputFloor) {
        const float limit = l > 0.0f ? kOutputCeiling : kOutputFloor;
        // Dividing by the full gain recovers the input sample, and multiplying by the pan gain
        // gives its level at volume 1. With volume 2, pan 0.5 and input 40000, l is 40000, the
        // level is 20000 and the new volume 32767 / 20000, about 1.638; the same input then yields
        // 32767. The present frame keeps its old gain and is limited below.
        mPostVolume.SetImmediately(limit / (l / gainLeft * panLeft));
      }
      if (r > kOutputCeiling || r < kOutputFloor) {
        const float limit = r > 0.0f ? kOutputCeiling : kOutputFloor;
        mPostVolume.SetImmediately(limit / (r / gainRight * panRight));
      }
    }
    // Peaks are taken before clipping, so without auto gain the meters receive values above the
    // ceiling.
    peakLeft = std::max(peakLeft, std::fabs(l));
    peakRight = std::max(peakRight, std::fabs(r));
    if (softClipping) {
      l = processor.mClipper.Process(l);
      r = processor.mClipper.Process(r);
    } else {
      l = std::clamp(l, kOutputFloor, kOutputCeiling);
      r = std::clamp(r, kOutputFloor, kOutputCeiling);
    }
    left[i] = l;
    right[i] = r;
  }
  if (autoGain) {
    // The view shows the reduction.
    MixerDocument().PostVolume().AudioValue().SetValue(mPostVolume.mCurrent);
    // The frame that triggered a reduction was measured at its old gain, so a peak of 40000 is
    // reported as 32767.
    peakLeft = std::min(peakLeft, kOutputCeiling);
    peakRight = std::min(peakRight, kOutputCeiling);
  }
  if (ownPair && frames > 0) {
    float rmsLeft = 0.0f;
    float rmsRight = 0.0f;
    // Unlike the peaks, the RMS values are read from the finished buffers, after clipping.
    RmsValue(left, frames, &rmsLeft);
    RmsValue(right, frames, &rmsRight);
    MixerDocument().AccumulateLevels(peakLeft, peakRight, rmsLeft, rmsRight, SampleRate(), frames);
  }
}

// ---- the tempo parameters (code 3)

void TPlayerMasterTrackMixerDspDevice::OnBpmChanged(TObservable* sender, int code) {
  TPlayerSongEngine* engine = Engine();
  // While the tempo is controlled externally, changes of the parameter are dropped rather than
  // stored for later.
  if (code != TObservable::kDidChange || !engine || engine->IsTempoControlledExternally()) {
    return;
  }
  const float bpm = mpMasterDocument->BpmAutomator().AudioValue().Value();
  engine->SetTempo(bpm, bpm, CurrentThreadRole() == kThreadRoleAudio);
}

void TPlayerMasterTrackMixerDspDevice::OnLpbChanged(TObservable* sender, int code) {
  TPlayerSongEngine* engine = Engine();
  if (code != TObservable::kDidChange || !engine) {
    return;
  }
  // The cast drops the fraction, so an automated value of 6.9 counts as 6.
  const int value = static_cast<int>(mpMasterDocument->LpbAutomator().AudioValue().Value());
  const bool fromAudio = CurrentThreadRole() == kThreadRoleAudio;
  // The song's version chooses the meaning: a value of 40 becomes 40 lines per beat from version 3
  // on, but is ignored in version 2, where speeds end at 31.
  if (engine->PlayerSongContext().PlaybackEngineVersion() >= kMasterLinesPerBeatTimingVersion) {
    if (value <= 256) {
      engine->SetLinesPerBeat(value, fromAudio);
    }
  } else if (value <= 31) {
    // Older songs: the same parameter is the tracker speed.
    engine->SetTicksPerLine(value, fromAudio);
  }
}

void TPlayerMasterTrackMixerDspDevice::OnTplChanged(TObservable* sender, int code) {
  TPlayerSongEngine* engine = Engine();
  if (code != TObservable::kDidChange || !engine) {
    return;
  }
  const int value = static_cast<int>(mpMasterDocument->TplAutomator().AudioValue().Value());
  // Older songs take their ticks per line from the parameter handled in OnLpbChanged, so this one
  // must not overwrite it. Values outside 1 to 16 leave the engine unchanged.
  if (engine->PlayerSongContext().PlaybackEngineVersion() >= kMasterLinesPerBeatTimingVersion &&
      value >= 1 && value <= 16) {
    engine->SetTicksPerLine(value, CurrentThreadRole() == kThreadRoleAudio);
  }
}
