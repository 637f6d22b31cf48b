#pragma once

// The one loop of a sampler record (the body of the WAV "smpl" chunk with its first loop), as
// the formats that keep such a record answer it: FLAC files carry the same record in their
// metadata.

#include "formats/audio/WaveFile.h"

#include <cstdint>

// kAudioLoopNone when no loop is counted or the loop is empty (start not before end); else by
// loop type: 1 ping-pong, 2 backward, every other type forward.
EAudioLoopMode SamplerLoopMode(const TWaveFile::TSampler& sampler);

// Sets the one loop to be written (type 0 forward, 1 alternating, 2 backward); mode
// kAudioLoopNone clears it. 1 when a loop is set, 0 when cleared.
int SetSamplerLoop(TWaveFile::TSampler& sampler, EAudioLoopMode mode, int32_t start, int32_t end);
