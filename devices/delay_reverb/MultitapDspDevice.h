#pragma once

// TMultitapDspDevice: the audio side of the "Multitap Delay". Four taps run in order; each
// takes the device input at its input amount plus the previous tap's panned output of the same
// frame at its previous-tap amount, so taps chain without extra delay. The tap outputs are
// added to the dry signal (or replace it with "Mute Dry").
//
// Inside a tap samples are in unit scale; each side has a line of five seconds plus one sample
// (sized in SetSampleRate, cleared whenever its length changes), a soft limiter on what the
// line returns, a feedback path (crossed with "Ping Pong"), a filter with drive placed by the
// filter mode, output pans, the output level and a DC blocker. A block in which no value moves
// designs each filter once; otherwise every frame advances the values and redesigns it.
//
// Audio role: the document's notifications, every processing call and the panic command.

#include "base/threads/Command.h"
#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/filters/RbjBiquad.h"
#include "player/chains/DspDevice.h"

#include <array>
#include <memory>
#include <vector>

class TMultitapDevice;

// One side of a tap: a power-of-two ring of unit-scale samples and the limiter's envelope.
class TMultitapDelayLine {
public:
  // Zero-fills the line and its envelope when the length changes; 0 empties it. Allocates.
  void SetLength(int length);
  // -40 dB attack in 2.5 ms and release in 150 ms.
  void SetCoefficients(double sampleRate);
  void Clear();

  int Length() const { return mLength; }
  int WritePosition() const { return mWritePosition; }
  int Capacity() const { return static_cast<int>(mSamples.size()); }

  // The sample `delay` samples before the write position, limited so its envelope stays at or
  // below full scale.
  float ReadLimited(float delay) {
    const float d = mSamples[static_cast<uint32_t>(mWritePosition - static_cast<int>(delay)) & mMask];
    const double a = std::abs(static_cast<double>(d));
    mEnvelope = a + (mEnvelope - a) * (a > mEnvelope ? mAttack : mRelease);
    return mEnvelope > 1.0 ? static_cast<float>(d / mEnvelope) : d;
  }
  void Write(float value) {
    mSamples[static_cast<uint32_t>(mWritePosition)] = value;
    mWritePosition = static_cast<int>(static_cast<uint32_t>(mWritePosition + 1) & mMask);
  }

private:
  uint32_t mMask = 0;
  int mLength = 0;
  std::vector<float> mSamples;
  int mWritePosition = 0;
  double mAttack = 0.0;
  double mRelease = 0.0;
  double mEnvelope = 0.0;
};

// One tap: its smoothed values, settings, filter, lines and block buffers.
class TMultitapTap {
public:
  TMultitapTap();

  // Stores the rate, resizes the lines and recomputes the right, then the left delay target.
  void SetSampleRate(int rate);
  void SetMaxBlockSize(int frames);
  // Silences the tap: filter, lines, DC blocker and buffers; settings and write positions stay.
  void Reset();
  // One side's delay target from its milliseconds or its song lines.
  void UpdateDelayTarget(bool leftLine);
  void DesignFilter();
  void Process(const float* inLeft, const float* inRight, const float* prevLeft, const float* prevRight,
               int frames, float rampFactor);

  TRampable<float> mLeftDelay;
  TRampable<float> mRightDelay;
  TRampable<float> mInputAmount;
  TRampable<float> mAmount;
  TRampable<float> mLeftFeedback;
  TRampable<float> mRightFeedback;
  TRampable<float> mPreviousAmount;
  TRampable<float> mFrequency;
  TRampable<float> mQ;
  TRampable<float> mDrive;
  TPanRampable<float> mLeftPan;
  TPanRampable<float> mRightPan;
  float mLeftMs = 100.0f;
  float mRightMs = 200.0f;
  bool mLineSync = false;
  int mLeftSyncLines = 1;
  int mRightSyncLines = 3;
  float mLeftSyncOffset = 0.0f;
  float mRightSyncOffset = 0.0f;
  double mSamplesPerLine = 0.0;
  bool mPingPong = false;
  int mFilterMode = 0;
  int mFilterType = 0;
  int mFilterKind = 0;
  double mSampleRate = 44100.0;
  // Final output (engine scale), panned output (unit scale) and feedback signals.
  TStereoBuffer mOutput;
  TStereoBuffer mFeed;
  TStereoBuffer mReturn;
  double mDcState[4] = {};
  TRbjBiquad mFilter;
  TMultitapDelayLine mLeftLine;
  TMultitapDelayLine mRightLine;
  float mLeftSum = 0.0f;
  float mRightSum = 0.0f;

private:
  template <bool kRamping>
  void ProcessFrames(const float* inLeft, const float* inRight, const float* prevLeft, const float* prevRight,
                     int frames, float rampFactor);
  void UpdateDrive();

  double mDriveG = 0.0;
  double mDriveH = 0.0;
};

class TMultitapDspDevice : public TDspDevice {
public:
  explicit TMultitapDspDevice(TMultitapDevice* document);

  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnTick() override;

  // The panic: silences every tap.
  void ResetTaps();

  const TMultitapTap& Tap(int tap) const { return *mTaps[tap]; }
  float LeftLevel(int tap) const { return mLeftLevels[tap]; }

private:
  void OnParameterChanged(TObservable* sender, int code);
  void OnTapParameterChanged(int tap, int key, int code);
  void ApplySyncedDelay(int tap, bool leftLine);
  void RefreshTailLength();
  double EngineSamplesPerLine() const;
  void ResetLevels(int tap);

  TMultitapDevice* mpMultitap;
  std::array<std::unique_ptr<TMultitapTap>, 4> mTaps;
  TStereoBuffer mInput;
  TStereoBuffer mSilence;
  float mLeftLevels[4] = {};
  float mRightLevels[4] = {};
  bool mMuteDry = false;
};

// Runs the panic of its device on the audio thread, when the device belongs to a chain.
class TMultitapDevicePanicAutomationCommand : public TCommand {
public:
  explicit TMultitapDevicePanicAutomationCommand(TMultitapDspDevice* device) : mpDevice(device) {}
  void Execute() override;

private:
  TMultitapDspDevice* mpDevice;
};
