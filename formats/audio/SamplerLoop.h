#pragma once

// The sampler record (the body of the WAV "smpl" chunk with its first loop) and its one loop,
// as the formats that keep such a record answer it: FLAC files carry the same record in their
// metadata.

#include "formats/audio/AudioFile.h"

#include <cstdint>

struct TSamplerRecordLoop {
  uint8_t mCuePointId[4] = {0, 0, 0, 0};
  uint32_t mType = 0;  // 0 forward, 1 alternating, 2 backward
  uint32_t mStart = 0;
  uint32_t mEnd = 0;
  uint32_t mFraction = 0;
  uint32_t mPlayCount = 0;
};

struct TSamplerRecord {
  uint32_t mManufacturer = 0;
  uint32_t mProduct = 0;
  uint32_t mSamplePeriod = 0;
  uint32_t mMidiUnityNote = 60;
  uint32_t mMidiPitchFraction = 0;
  uint32_t mSmpteFormat = 0;
  uint32_t mSmpteOffset = 0;
  uint32_t mLoopCount = 0;
  uint32_t mSamplerDataSize = 0;
  TSamplerRecordLoop mLoop;
};

// kAudioLoopNone when no loop is counted or the loop is empty (start not before end); else by
// loop type: 1 ping-pong, 2 backward, every other type forward.
EAudioLoopMode SamplerLoopMode(const TSamplerRecord& sampler);

// Sets the one loop to be written (type 0 forward, 1 alternating, 2 backward); mode
// kAudioLoopNone clears it. 1 when a loop is set, 0 when cleared.
int SetSamplerLoop(TSamplerRecord& sampler, EAudioLoopMode mode, int32_t start, int32_t end);
