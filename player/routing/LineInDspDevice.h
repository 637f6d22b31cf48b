#pragma once

// TLineInDspDevice: the audio side of the line input ("#Line Input"): adds one stereo input of
// the host to the chain's signal at its place, scaled by volume, panning and the song's track
// headroom, and meters the input for the editor.
//
// Lining the input up. In "Live Recording Mode" (monitoring what is played live) the input is
// delayed by the track's own delay. In "MIDI Return Mode" (an outside instrument that the song
// plays by MIDI sends its sound back) the input is delayed by the chain compensation as well,
// and the chain's own signal is held back by the driver's round trip, r frames, which the device
// reports as its latency, so the engine shifts the other tracks to match. The host-driven
// driver of the plug-in reports no round trip: there the mode adds no latency. Both delays are
// set with crossfade; the tail length follows the input delay.
//
// Per call: the return delay first; nothing is added (only the position in the host block
// moves on) while the engine renders offline or the sample editor renders through it, or while
// the recorder is open and linked to this track; without a usable input the meters fall to 0.
// Otherwise the input from the position in the host block ("L" and "R" take one side on both)
// is scaled into the work buffer, delayed, and added unless the device is silent (an enclosing
// device off, the track off or muted): a silent device still meters. With one side taken the
// meters follow that side at the volume's target gain; with both, the work buffer.
//
// Bypassed, the chain keeps its latency (the return delay still runs) and the input delay rings
// keep moving on the chain's signal, whose output is dropped.
//
// Volume and panning arrive from automation and old files unchecked: they are clamped to their
// ranges before they become ramp targets (NaN gives the default).
//
// Audio role, or a mixing thread while processing. Processing allocates nothing: the work
// buffer follows the maximum block size, the delay rings get room ahead (TDelayLineGrowth).

#include "dsp/audio/DelayLineGrowth.h"
#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/SampleDelayLine.h"
#include "dsp/audio/StereoBuffer.h"
#include "model/devices/LineInDevice.h"
#include "player/chains/RoutingDspDevice.h"

class TLineInDspDevice : public TRoutingDspDevice {
public:
  static constexpr int kLiveRecordingMode = TLineInDevice::kLiveRecordingMode;
  static constexpr int kMidiReturnMode = TLineInDevice::kMidiReturnMode;

  explicit TLineInDspDevice(TLineInDevice* document);

  // Ranges of the parameters; NaN gives the default.
  static float ClampedVolume(float volume);
  static float ClampedPanning(float panning);

  int LatencyMode() const { return mLatencyMode; }
  // A changed mode recomputes the return delay and the input delay.
  void SetLatencyMode(int mode);
  // Frames the input is delayed by: the track delay, plus the chain compensation in "MIDI
  // Return Mode".
  int InputDelay() const { return mInputDelay; }
  // Frames the chain's own signal is delayed by in "MIDI Return Mode"; 0 otherwise.
  int ReturnDelay() const { return mReturnDelay; }
  float DriverLatencyMilliseconds() const { return mDriverLatency; }
  int InputChannel() const { return mInputChannel; }
  int ChannelMode() const { return mChannelMode; }
  int CallOffset() const { return mCallOffset; }
  const TRampable<float>& VolumeRamp() const { return mVolume; }
  const TPanRampable<float>& PanRamp() const { return mPanning; }

  // ---- TDspDevice
  void BeginBlock() override { mCallOffset = 0; }
  void EndBlock() override { mCallOffset = -1; }
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override { return mReturnDelay; }
  bool RunsWhileBypassed() const override { return true; }
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  // ---- TRoutingDspDevice
  void OnChainCompensationChanged() override { UpdateInputDelay(); }
  void OnTrackDelayChanged() override { UpdateInputDelay(); }

  const TSampleDelayLine& InputDelayLine(int side) const { return side == 0 ? mInputDelayLeft : mInputDelayRight; }
  const TSampleDelayLine& ReturnDelayLine(int side) const {
    return side == 0 ? mReturnDelayLeft : mReturnDelayRight;
  }

private:
  void OnDocumentChanged(TObservable* sender, int code);
  void FollowDriverLatency();
  void ReadDriverLatency();
  void UpdateReturnDelay();
  void UpdateInputDelay();
  void AdvanceCallOffset(int frames) { mCallOffset = (mCallOffset < 0 ? 0 : mCallOffset) + frames; }
  // Whether the input is left out of this call altogether (offline rendering, recording).
  bool InputIsTakenElsewhere() const;
  bool IsSilent() const;
  // One piece of at most the work buffer's length, from `offset` frames into the host block.
  void AddInput(const float* sourceLeft, const float* sourceRight, float* left, float* right, int frames,
                float headroom, bool silent);
  void FollowMeters(const float* sourceLeft, const float* sourceRight, int frames, float headroom);

  TLineInDevice* mpLineIn;
  TRampable<float> mVolume;
  TPanRampable<float> mPanning;
  int mInputChannel = -1;
  int mChannelMode = 2;
  int mLatencyMode = kLiveRecordingMode;
  float mDriverLatency = 0.0f;
  int mCallOffset = -1;
  TStereoBuffer mWork;
  int mReturnDelay = 0;
  TSampleDelayLine mReturnDelayLeft;
  TSampleDelayLine mReturnDelayRight;
  TDelayLineGrowth mReturnGrowth;
  int mInputDelay = 0;
  TSampleDelayLine mInputDelayLeft;
  TSampleDelayLine mInputDelayRight;
  TDelayLineGrowth mInputGrowth;
};
