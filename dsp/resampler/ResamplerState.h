#pragma once

// TResamplerState: the playback state of one sample voice, a plain record that the voice fills
// when a note starts and that every render and skip advances (Resampler.h). A voice holds two:
// the second serves time-stretched playback and is copied from the first.
//
// Positions and steps are unsigned 64-bit 32.32 fixed point: the high 32 bits are the frame,
// the low 32 bits its fraction, and a step of 2^32 plays at the sample's own speed. The
// integer part is compared as a signed 32-bit value against the loop start and zero, and as
// an unsigned one against the loop end and the frame count.
//
// The channel data is borrowed from the sample's buffer, which stays alive while the voice
// plays and whose frames -1, mNumFrames and mNumFrames + 1 are readable (zeros in a sample's
// own buffer, the neighbouring frames in a slice's window onto its master).

#include "dsp/audio/LinearPanRampable.h"
#include "dsp/audio/LinearRampable.h"
#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "dsp/resampler/ResamplerDecimator.h"

#include <cstdint>

// The values of the sample's interpolation mode; any other value renders like None.
enum EResamplerInterpolation : int32_t {
  kResamplerInterpolationNone = 0,
  kResamplerInterpolationLinear = 1,
  kResamplerInterpolationCubic = 2,
  kResamplerInterpolationSinc = 3,
};

// The values of the sample's loop mode.
enum EResamplerLoopMode : int32_t {
  kResamplerLoopOff = 0,
  kResamplerLoopForward = 1,
  kResamplerLoopBackward = 2,
  kResamplerLoopPingPong = 3,
};

// One frame of the sample in 32.32.
inline constexpr uint64_t kResamplerUnitStep = uint64_t{1} << 32;

// The frame of a 32.32 position (its integer part), unsigned and signed; setting it keeps the
// fraction.
inline uint32_t PlayFrame(uint64_t position) { return static_cast<uint32_t>(position >> 32); }
inline int32_t SignedPlayFrame(uint64_t position) { return static_cast<int32_t>(position >> 32); }
inline void SetPlayFrame(uint64_t& position, uint32_t frame) {
  position = (static_cast<uint64_t>(frame) << 32) | (position & 0xFFFFFFFFu);
}

// The sinc sums a free run read past its last frame: the rest of its last group of vector
// lanes, left for the render that goes on from there, so that a run split into short pieces
// (a voice's chunks between modulation ticks) still reads in whole groups. A value depends on
// the reads alone (the frame's position, the channel data and the table row), never on the
// group that read it, so a render takes the values only when it reads as they were read: the
// same position, step, direction, data, table and lane sums.
struct TResamplerReadAhead {
  static constexpr int kMaxFrames = 16;

  // Forgets the values.
  void Clear() { mCount = 0; }

  // The first value's position, and what its reads depended on.
  uint64_t mPosition = 0;
  uint64_t mStep = 0;
  const float* mpLeft = nullptr;
  const float* mpRight = nullptr;
  const float* mpTable = nullptr;
  const void* mpLanes = nullptr;
  uint32_t mNumFrames = 0;
  bool mBackwards = false;
  bool mStereo = false;
  // The values left, from mFirst on; none when 0.
  int32_t mCount = 0;
  int32_t mFirst = 0;
  float mLeft[kMaxFrames] = {};
  float mRight[kMaxFrames] = {};
};

class TResamplerState {
public:
  // The ramps built, the decimator built, then Reset.
  TResamplerState();

  // Back to the state of a fresh voice: no sample, Cubic, not oversampled, position and step
  // 0 forwards, loop Off at 0 .. 0, unity volume and gains, every ramp at rest at 1 (fade
  // coefficient 1/64, release and panning 1/256), both pannings centred, the loop not entered
  // and the decimator's history cleared.
  void Reset();

  // True when a render's left and right outputs must be equal: a mono sample with equal
  // channel gains whose two panning pairs are at rest exactly at the centre.
  bool HasIdenticalOutputs() const;

  // Marks the loop as entered when the span that frames steps cover from the position (in the
  // current direction) touches the loop range; the whole block counts, so the flag may be set
  // a few frames before the position itself reaches the loop; a block of no frames (or fewer)
  // marks it when the position stands inside the loop range. Nothing without a loop or once
  // set. Called at the start of every render and skip, of no frames too.
  void UpdateLoopEntered(int frames);
  // Whether frames steps may reach a loop bound or the sample's end: moving backwards the loop
  // start (or frame 0 without a loop), forwards the loop end (or the frame count). When not,
  // the position may step frames times with no other test.
  bool WillCrossBoundary(int frames) const;
  // Forward, Backward or PingPong (any other mode plays like Off).
  bool HasLoop() const {
    return mLoopMode == kResamplerLoopForward || mLoopMode == kResamplerLoopBackward ||
           mLoopMode == kResamplerLoopPingPong;
  }

  uint32_t mNumChannels;
  uint32_t mNumFrames;
  const float* mpLeft;
  // Null for a mono sample.
  const float* mpRight;
  EResamplerInterpolation mInterpolationMode;
  bool mOversample;
  uint64_t mPosition;
  uint64_t mStep;
  bool mBackwards;
  // Set by a render or skip that ran past the sample's end; cleared when each starts.
  bool mEndReached;
  EResamplerLoopMode mLoopMode;
  // The voice clamps both bounds to the frame count and orders them before playing.
  int32_t mLoopStart;
  uint32_t mLoopEnd;
  // A ping-pong loop is left at its next turn at the loop start (the voice's loop release).
  bool mExitLoopAtStart;
  float mVolume;
  float mLeftGain;
  float mRightGain;
  TRampable<float> mFadeGain;
  TRampable<float> mReleaseGain;
  TLinearRampable<float> mLinearGain;
  TPanRampable<float> mPanGain;
  TLinearPanRampable<float> mLinearPanGain;
  // The play position has been inside the loop range; stays set until Reset.
  bool mLoopEntered;
  TResamplerDecimator mDecimator;
  // Kept by the renders only.
  TResamplerReadAhead mReadAhead;
};

// The names it also goes by, so that a search under either finds it.
using TPlayerSampleReadState = TResamplerState;
