#pragma once

// The tempo with which the player engine makes up a small drift between its song position and
// the host's within `span` samples: the drift in samples, (target - position) / (tempo / 60 /
// rate), raises the tempo by (span + drift) / span when the target lies ahead and lowers it by
// span / (span - drift) when it lies behind; no drift gives the tempo unchanged. Positions in
// beats, tempo in beats per minute. A span, tempo or sample rate of 0 or less has nothing to
// make up over and gives the tempo unchanged. The engine clamps the answer itself.

float ComputeSyncTempo(float tempo, int sampleRate, int span, double position, double targetPosition);
