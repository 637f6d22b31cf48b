#pragma once

// Private to the note column's sources: the voice states and value conversions they share.

#include "player/voices/PlayerSampleChannel.h"

#include <algorithm>
#include <cmath>

// A voice that sounds: playing, or released and fading.
inline bool ColumnVoiceSounds(const TPlayerSampleChannel& voice) {
  const int state = voice.State();
  return state == TPlayerSampleChannel::kPlaying || state == TPlayerSampleChannel::kReleased ||
         state == TPlayerSampleChannel::kReleasedByNewNote;
}

// A volume 0..1 as a MIDI velocity 0..127.
inline int ColumnVelocity(float volume) {
  return std::min(127, static_cast<int>(std::lround(volume * 127.0f)));
}

inline float ColumnClamp01(float value) { return value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value); }
