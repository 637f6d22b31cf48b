/*
 * Advances a voice by a whole block with one multiplication and reads no sample data. The crossing
 * test is made from the old position, and only when it succeeds does the switch examine the moved
 * frame. The switch then folds the frame back into the loop, turning the direction where needed,
 * or raises the end flag, which is also the result.
 */
#include "dsp/resampler/PlayPositionRules.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"

// Skip folds the whole overshoot of a block back into the loop at once: by remainder (Forward;
// Backward at its start) or by reflection (Backward at its end; PingPong at both ends), where
// the per-frame rules move by one loop length or only turn.
bool TResampler::Skip(TResamplerState& state, int frames) {
  state.mEndReached = false;
  // Must precede the move, because it measures the span from the position still unmoved.
  state.UpdateLoopEntered(frames);
  if (frames <= 0) {
    return false;
  }
  const bool crossing = state.WillCrossBoundary(frames);
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(frames) * static_cast<int64_t>(state.mStep));
  state.mPosition = state.mBackwards ? state.mPosition - span : state.mPosition + span;
  if (!crossing) {
    return false;
  }

  uint32_t ip = PlayFrame(state.mPosition);
  const int32_t signedIp = static_cast<int32_t>(ip);
  const auto loopStart = static_cast<uint32_t>(state.mLoopStart);
  const uint32_t loopEnd = state.mLoopEnd;
  const uint32_t length = loopEnd - loopStart;
  bool moved = false;
  switch (state.mLoopMode) {
    case kResamplerLoopForward:
      if (!state.mBackwards) {
        if (ip >= loopEnd) {
          // In a loop of 100 .. 200, frame 350 gives 100 + 150 % 100 = 150.
          ip = length == 0 ? loopStart : loopStart + (ip - loopEnd) % length;
          moved = true;
        }
      } else if (!state.mLoopEntered) {
        // The loop is not entered yet, so its start is no bound and playback runs on down to frame
        // 0.
        if (signedIp < 0) {
          state.mEndReached = true;
        }
      } else if (signedIp <= state.mLoopStart || signedIp < 0) {
        ip = length == 0 ? loopStart : loopStart + (loopStart - ip) % length;
        state.mBackwards = false;
        moved = true;
      }
      break;
    case kResamplerLoopBackward:
      if (signedIp < state.mLoopStart || signedIp < 0) {
        if (!state.mLoopEntered) {
          if (signedIp < 0) {
            state.mEndReached = true;
          }
        } else {
          // The unsigned subtraction also holds for a negative frame: 100 - (-30) is 130, so a
          // loop of 100 .. 200 resumes at 200 - 30 = 170.
          ip = length == 0 ? loopEnd : loopEnd - (loopStart - ip) % length;
          state.mBackwards = true;
          moved = true;
        }
      } else if (ip >= loopEnd) {
        ip = length == 0 ? loopEnd : loopEnd - (ip - loopEnd) % length;
        state.mBackwards = true;
        moved = true;
      }
      break;
    case kResamplerLoopPingPong:
      if (signedIp <= state.mLoopStart || signedIp < 0) {
        if (!state.mLoopEntered) {
          if (signedIp < 0) {
            SetPlayFrame(state.mPosition, 0);
            state.mEndReached = true;
          }
        } else {
          // Folded back from the start: an odd number of loop lengths comes back from the end.
          const uint32_t overshoot = loopStart - ip;
          const bool fromEnd = length != 0 && (overshoot / length) % 2 == 1;
          const uint32_t rest = length == 0 ? 0 : overshoot % length;
          ip = fromEnd ? loopEnd - rest : loopStart + rest;
          state.mBackwards = fromEnd;
          moved = true;
        }
      } else if (ip > loopEnd) {
        // Frame loopEnd itself stays put. In a loop of 100 .. 200, frame 350 overshoots by one
        // length and 50, so it resumes at 150 moving forwards.
        const uint32_t overshoot = ip - loopEnd;
        const bool fromStart = length == 0 || (overshoot / length) % 2 == 1;
        const uint32_t rest = length == 0 ? 0 : overshoot % length;
        ip = fromStart ? loopStart + rest : loopEnd - rest;
        state.mBackwards = !fromStart;
        moved = true;
      }
      break;
    default:
      if (state.mBackwards ? signedIp < 0 : ip >= state.mNumFrames) {
        state.mEndReached = true;
      }
      break;
  }
  if (moved) {
    // A fold may land on loopEnd, which is one past the last frame when the loop ends with the
    // sample.
    if (ip >= state.mNumFrames) {
      ip = state.mNumFrames - 1;
    }
    SetPlayFrame(state.mPosition, ip);
  }
  return state.mEndReached;
}
