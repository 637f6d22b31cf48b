#pragma once

// The engine works at the full scale of 16-bit samples (±32768), hosts at ±1. Around each
// engine block the shells scale the host's buffers up and back down with these two calls.
//
// Hosts may hand one buffer as several channels (an output that is its input's very buffer,
// a mono bus given as left and right, one buffer for two outputs): every distinct buffer is
// scaled exactly once, whatever lists and places it appears in. Null entries are skipped.
//
//   ScaleHostBuffersForEngine({inputs}, frames);              // the engine reads the inputs
//   engine.Process(...);                                      // and writes the outputs
//   ScaleEngineBuffersForHost({inputs, outputs}, frames);     // inputs restored, outputs at ±1
//
// Audio role; allocates nothing.

#include <initializer_list>
#include <span>

inline constexpr float kHostSampleEngineScale = 32768.0f;

using THostBufferList = std::span<float* const>;

// Every distinct buffer of the lists multiplied by kHostSampleEngineScale.
void ScaleHostBuffersForEngine(std::initializer_list<THostBufferList> lists, int frames);
// Every distinct buffer of the lists divided by kHostSampleEngineScale: pass the inputs too, so
// that the host gets its input samples back and a buffer shared by an input and an output is
// scaled once.
void ScaleEngineBuffersForHost(std::initializer_list<THostBufferList> lists, int frames);
