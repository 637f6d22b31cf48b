#pragma once

// TDelayDspDevice: the audio side of the "Delay". Two rings of four seconds plus one sample
// (sized in SetSampleRate, so processing allocates nothing), one per input channel, each read
// at its own delay and fed back into itself only; the echoes are panned with constant power
// and added to (or, with "Mute Dry", put in place of) the input.
//
// Send, feedbacks and pans glide by 1/256 and the delays by 1/1024 of the remaining distance
// per sample at 44.1 kHz; the read position follows a gliding delay in whole samples. A block
// in which no value moves runs without per-sample smoothing. In line sync the delays follow
// the engine's line length, checked at every tick. Sleeps after silence longer than the
// longer delay while the echoes fade; a feedback of 1 keeps it awake.
//
// Audio role: the document's notifications and every processing call.

#include "dsp/audio/DelayRingBuffer.h"
#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

class TDelayDevice;

class TDelayDspDevice : public TDspDevice {
public:
  explicit TDelayDspDevice(TDelayDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnTick() override;
  // Tempo tracking: a line length that differs from the one seen last (exactly) is stored and
  // both delay targets follow it. OnTick passes the engine's.
  void OnLineLengthChanged(double samplesPerLine);

  // The processing state, for the device's tests.
  const TRampable<float>& LeftDelay() const { return mLeftDelay; }
  const TRampable<float>& RightDelay() const { return mRightDelay; }
  const TDelayRingBuffer& LeftLine() const { return mLeftLine; }
  double SamplesPerLineSeen() const { return mSamplesPerLine; }

private:
  struct TLineSettings {
    int mMilliseconds = 100;
    int mSyncLines = 1;
    float mSyncOffset = 0.0f;
  };

  void OnParameterChanged(TObservable* sender, bool attached);
  void UpdateDelayTarget(const TLineSettings& settings, TRampable<float>& delay);
  void UpdateLeftDelayTarget() { UpdateDelayTarget(mLeftSettings, mLeftDelay); }
  void UpdateRightDelayTarget() { UpdateDelayTarget(mRightSettings, mRightDelay); }
  // Sets the line's milliseconds from a number of song lines and rests the command again.
  void ApplySyncedDelay(bool leftLine);
  double EngineSamplesPerLine() const;

  TDelayDevice* mpDelay;
  TRampable<float> mLeftFeedback;
  TRampable<float> mRightFeedback;
  TRampable<float> mSend;
  TPanRampable<float> mLeftPan;
  TPanRampable<float> mRightPan;
  TRampable<float> mLeftDelay;
  TRampable<float> mRightDelay;
  TLineSettings mLeftSettings;
  TLineSettings mRightSettings;
  bool mMuteDry = false;
  bool mLineSync = false;
  double mSamplesPerLine = 0.0;
  TDelayRingBuffer mLeftLine;
  TDelayRingBuffer mRightLine;
};
