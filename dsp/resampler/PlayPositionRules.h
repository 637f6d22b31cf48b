#pragma once

// How a voice's play position moves through its sample frame by frame: the four per-frame
// rules that the render kernels apply after each written frame when a block may reach a loop
// bound or the sample's end (TResamplerState::WillCrossBoundary); otherwise the kernels step
// the position with no test at all.
//
// ip is the integer part of the 32.32 position (its high 32 bits), held as an unsigned 32-bit
// value: compared signed against the loop start and zero, unsigned against the loop end and
// the frame count. Setting ip replaces the integer part only; the fraction stays. A negative
// ip means the position went below zero. A rule returns true for the end: the kernel sets
// mEndReached and stops, the frame just written counted.

#include "dsp/resampler/ResamplerState.h"

#include <cstdint>

// One step in the current direction, with no other test.
inline void StepPlayPosition(TResamplerState& state) {
  if (state.mBackwards) {
    state.mPosition -= state.mStep;
  } else {
    state.mPosition += state.mStep;
  }
}

// Off: the end lies below frame 0 or at the frame count.
inline bool AdvanceWithoutLoop(TResamplerState& state) {
  StepPlayPosition(state);
  return state.mBackwards ? SignedPlayFrame(state.mPosition) < 0 : PlayFrame(state.mPosition) >= state.mNumFrames;
}

// Forward: the loop end wraps by one loop length (entered or not); moving backwards into the
// loop start of an entered loop turns forwards, staying at frame 0 and above.
inline bool AdvanceInForwardLoop(TResamplerState& state) {
  if (state.mBackwards) {
    const uint64_t before = state.mPosition;
    state.mPosition -= state.mStep;
    const int32_t ip = SignedPlayFrame(state.mPosition);
    if (!state.mLoopEntered) {
      return ip < 0;
    }
    if (ip <= state.mLoopStart || ip < 0) {
      state.mBackwards = false;
      if (ip < 0) {
        state.mPosition = before;
      }
    }
    return false;
  }
  state.mPosition += state.mStep;
  uint32_t ip = PlayFrame(state.mPosition);
  if (ip >= state.mLoopEnd) {
    ip = ip + static_cast<uint32_t>(state.mLoopStart) - state.mLoopEnd;
    if (ip >= state.mLoopEnd) {
      ip = state.mLoopEnd - 1;
    }
    if (ip >= state.mNumFrames) {
      ip = state.mNumFrames - 1;
    }
    if (static_cast<int32_t>(ip) < 0) {
      ip = 0;
    }
    SetPlayFrame(state.mPosition, ip);
  }
  return false;
}

// Backward: below the loop start (in either direction) an entered loop wraps up by one loop
// length and plays backwards, never beyond the last frame; at the loop end the direction turns,
// keeping the overshoot.
inline bool AdvanceInBackwardLoop(TResamplerState& state) {
  StepPlayPosition(state);
  uint32_t ip = PlayFrame(state.mPosition);
  if (static_cast<int32_t>(ip) < state.mLoopStart || static_cast<int32_t>(ip) < 0) {
    if (!state.mLoopEntered) {
      return static_cast<int32_t>(ip) < 0;
    }
    ip = ip + state.mLoopEnd - static_cast<uint32_t>(state.mLoopStart);
    if (static_cast<int32_t>(ip) < state.mLoopStart || static_cast<int32_t>(ip) < 0) {
      ip = static_cast<uint32_t>(state.mLoopStart);
    }
    // A loop of no length at the sample's very end would leave the position on the frame
    // count, beyond what the next frame may read.
    if (ip >= state.mNumFrames) {
      ip = state.mNumFrames - 1;
    }
    SetPlayFrame(state.mPosition, ip);
    state.mBackwards = true;
  } else if (ip >= state.mLoopEnd) {
    if (ip >= state.mNumFrames) {
      SetPlayFrame(state.mPosition, state.mNumFrames - 1);
    }
    state.mBackwards = true;
  }
  return false;
}

// PingPong: turns at the loop start (at ip equal to it) and beyond the loop end, keeping the
// overshoot; an entered loop with mExitLoopAtStart set is left at its start (the mode becomes
// Off, and the Off rule applies from then on).
inline bool AdvanceInPingPongLoop(TResamplerState& state) {
  if (state.mLoopMode == kResamplerLoopOff) {
    return AdvanceWithoutLoop(state);
  }
  StepPlayPosition(state);
  const uint32_t ip = PlayFrame(state.mPosition);
  if (static_cast<int32_t>(ip) <= state.mLoopStart || static_cast<int32_t>(ip) < 0) {
    // A loop of no length at the sample's very end is met at the frame count itself, beyond
    // what the next frame may read: it stays on the last frame.
    if (ip >= state.mNumFrames && static_cast<int32_t>(ip) >= 0) {
      SetPlayFrame(state.mPosition, state.mNumFrames - 1);
    }
    if (!state.mLoopEntered) {
      if (static_cast<int32_t>(ip) < 0) {
        SetPlayFrame(state.mPosition, 0);
        return true;
      }
      return false;
    }
    if (static_cast<int32_t>(ip) < 0) {
      SetPlayFrame(state.mPosition, 0);
    }
    if (state.mExitLoopAtStart) {
      state.mLoopMode = kResamplerLoopOff;
    }
    state.mBackwards = false;
  } else if (ip > state.mLoopEnd) {
    if (ip >= state.mNumFrames) {
      SetPlayFrame(state.mPosition, state.mNumFrames - 1);
    }
    state.mBackwards = true;
  } else if (ip >= state.mNumFrames) {
    state.mBackwards = true;
    SetPlayFrame(state.mPosition, state.mNumFrames - 1);
  }
  return false;
}

// The rule of the loop mode read when the render started; PingPong reads the mode again each
// frame because leaving the loop at its start switches it to Off.
inline bool AdvancePlayPosition(TResamplerState& state, EResamplerLoopMode modeOnEntry) {
  switch (modeOnEntry) {
    case kResamplerLoopForward:
      return AdvanceInForwardLoop(state);
    case kResamplerLoopBackward:
      return AdvanceInBackwardLoop(state);
    case kResamplerLoopPingPong:
      return AdvanceInPingPongLoop(state);
    default:
      return AdvanceWithoutLoop(state);
  }
}
