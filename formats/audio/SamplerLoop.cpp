/*
 * Translates between the sampler record's single loop and the program's loop modes, with
 * mLoopCount deciding whether the loop fields count at all.
 */
#include "formats/audio/SamplerLoop.h"

EAudioLoopMode SamplerLoopMode(const TSamplerRecord& sampler) {
  // Compared as signed numbers, so a count with its top bit set is negative and means no loop.
  if (static_cast<int32_t>(sampler.mLoopCount) <= 0 ||
      static_cast<int32_t>(sampler.mLoop.mStart) >= static_cast<int32_t>(sampler.mLoop.mEnd)) {
    return kAudioLoopNone;
  }
  switch (sampler.mLoop.mType) {
    case 1:
      return kAudioLoopPingPong;
    case 2:
      return kAudioLoopBackward;
    default:
      return kAudioLoopForward;
  }
}

int SetSamplerLoop(TSamplerRecord& sampler, EAudioLoopMode mode, int32_t start, int32_t end) {
  // The WAV writer adds this size to the chunk's length but writes no such data.
  sampler.mSamplerDataSize = 0;
  if (mode == kAudioLoopNone) {
    sampler.mLoopCount = 0;
    return 0;
  }
  TSamplerRecordLoop& loop = sampler.mLoop;
  loop.mType = mode == kAudioLoopBackward ? 2 : (mode == kAudioLoopPingPong ? 1 : 0);
  loop.mFraction = 0;
  loop.mPlayCount = 0;
  loop.mStart = static_cast<uint32_t>(start);
  loop.mEnd = static_cast<uint32_t>(end);
  sampler.mLoopCount = 1;
  return 1;
}
