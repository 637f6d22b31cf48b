#pragma once

// The level followers of the meters: per channel a fast and a slow peak level (halving every
// 100 ms and every second) and an RMS level (falling as fast as the fast peak), kept by their
// owners as plain floats and followed once per block on the audio side. Levels are in the
// engine's sample scale (full scale 32767).
//
// The decay factors are cached per thread for the last rate asked (thread-local, so threads
// never share or lock it). Nothing allocates; any thread.

// The per-sample decay factors 0.5^(10 / rate) (fast) and 0.5^(1 / rate) (slow).
void GetMeterDecayCoefficients(float* fast, float* slow, float sampleRate);

void TrackPeakLevels(const float* samples, int count, float sampleRate, float* fast, float* slow);
void TrackStereoPeakLevels(const float* left, const float* right, int count, float sampleRate, float* fastLeft,
                           float* fastRight, float* slowLeft, float* slowRight);
// Both levels fall as over `count` silent samples.
void DecayPeakLevels(int count, float sampleRate, float* fast, float* slow);
void DecayStereoPeakLevels(int count, float sampleRate, float* fastLeft, float* fastRight, float* slowLeft,
                           float* slowRight);

void TrackRmsLevel(const float* samples, int count, float sampleRate, float* level);
void TrackStereoRmsLevels(const float* left, const float* right, int count, float sampleRate, float* levelLeft,
                          float* levelRight);
void DecayRmsLevel(int count, float sampleRate, float* level);
void DecayStereoRmsLevels(int count, float sampleRate, float* levelLeft, float* levelRight);

// Both channels' RMS, fast and slow peak levels (index 0 left, 1 right) in one pass over the
// block, as a meter follows them: the values of TrackStereoRmsLevels and then
// TrackStereoPeakLevels to the bit, with the twelve sums and strands of a block side by side.
void TrackStereoLevels(const float* left, const float* right, int count, float sampleRate, float (&rms)[2],
                       float (&fast)[2], float (&slow)[2]);
