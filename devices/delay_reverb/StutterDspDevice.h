#pragma once

// TStutterDspDevice: the audio side of the "Stutter". It records into two capture buffers of
// three seconds (M frames, sized in SetSampleRate only), cuts the input into windows and
// replays each window's first part (one Repeat-th) inside it; each replay crossfades with a
// rotating sine/cosine pair from the frames that followed the previous repeat into the
// repeat. When no more than two repeats fit in the rest of a window, the repeat that starts
// stretches to its end. In Sync mode windows end on the grid counted back from the next beat;
// such a window can outgrow the capture, so every read, like every write, is taken modulo M.
//
// A restart (Mode change, Repeat back to "Original", rate change, waking, playback start and
// stop) drops the window without a crossfade. Sleeps after M frames of silent input.
//
// Audio role: the document's notifications and every processing call.

#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

#include <vector>

class TStutterDevice;

class TStutterDspDevice : public TDspDevice {
public:
  // What the device reads of the engine's time information, copied at the start of a block.
  struct TTimeInfo {
    double mSamplePosition = 0.0;
    float mTempo = 0.0f;
    int mLinesPerBeat = 0;
    double mSamplesPerLine = 0.0;
  };

  explicit TStutterDspDevice(TStutterDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void OnResumed() override;
  void OnPlaybackStarted(double position) override;
  void OnPlaybackStopped() override;

  void Restart();
  // Without an engine (tests, offline rendering) the record given last stays.
  void SetTimeInfo(const TTimeInfo& info) { mTimeInfo = info; }
  // A new window's length before alignment, for the buffer value b: Free 1 .. 1000 ms, Sync
  // one n-th of a beat at the tempo (0 counts as 4 beats per second); within 2 .. M.
  int NewWindowLength(float buffer, int mode, float tempo) const;

  // The processing state, for the device's tests.
  int CaptureLength() const { return mCaptureLength; }
  int WindowLength() const { return mWindowLength; }
  int RepeatLength() const { return mRepeatLength; }
  int ReadPosition() const { return mReadPosition; }
  int WriteCount() const { return mWriteCount; }
  int CrossfadeCount() const { return mCrossfadeCount; }
  const TRampable<float>& DryRamp() const { return mDry; }
  const TRampable<float>& WetRamp() const { return mWet; }

private:
  void OnParameterChanged(TObservable* sender);
  void StartCycle(int frame);
  template <bool kDryMoves, bool kWetMoves>
  void ProcessFrames(float* left, float* right, int frames, float rampFactor);

  TStutterDevice* mpStutter;
  TRampable<float> mDry;
  TRampable<float> mWet;
  float mRepeatValue = 1.0f;
  float mBufferValue = 0.0f;
  int mMode = 0;
  int mCaptureLength = 0;
  std::vector<float> mLeftCapture;
  std::vector<float> mRightCapture;
  TTimeInfo mTimeInfo;
  float mRepeatSnapshot = 1.0f;
  int mWindowLength = 1;
  int mWriteCount = 1;
  int mReadPosition = 1;
  int mRepeatLength = 1;
  int mPreviousRepeatLength = 0;
  int mCrossfadeCount = 0;
  float mSine = 0.0f;
  float mCosine = 1.0f;
  float mRotationCosine = 1.0f;
  float mRotationSine = 0.0f;
};
