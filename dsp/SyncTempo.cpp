/*
 * Converts a beat difference into samples and scales the tempo by it. At 120 BPM, 48000 Hz and a
 * span of 4800, 0.01 beats are 240 samples: 126 BPM when ahead, about 114.3 when behind.
 */
#include "dsp/SyncTempo.h"

float ComputeSyncTempo(float tempo, int sampleRate, int span, double position, double targetPosition) {
  if (span <= 0 || !(tempo > 0.0f) || sampleRate <= 0) {
    return tempo;
  }
  const double beatsPerSample = tempo * (1.0 / 60.0) / sampleRate;
  const double drift = (targetPosition - position) / beatsPerSample;
  if (drift > 0.0) {
    return static_cast<float>(tempo * (span + drift) / span);
  }
  if (drift < 0.0) {
    return static_cast<float>(tempo * span / (span - drift));
  }
  return tempo;
}
