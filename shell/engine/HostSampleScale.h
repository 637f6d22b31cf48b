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
// A shell that keeps channels of its own for the inputs copies them at the engine's scale
// instead (CopyHostInputsForEngine): one pass where scaling in place and back takes two, the
// host's input buffers are never written, and an input that is also an output buffer is read
// before the engine clears its outputs. Only the outputs are then scaled back. Most hosts hand
// an instrument silent inputs block after block: a pair of zeros over a copy that holds zeros
// already is only read.
//
// Audio role; allocates nothing.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

inline constexpr float kHostSampleEngineScale = 32768.0f;

using THostBufferList = std::span<float* const>;

// Every distinct buffer of the lists multiplied by kHostSampleEngineScale.
void ScaleHostBuffersForEngine(std::initializer_list<THostBufferList> lists, int frames);
// Every distinct buffer of the lists divided by kHostSampleEngineScale: pass the inputs too, so
// that the host gets its input samples back and a buffer shared by an input and an output is
// scaled once.
void ScaleEngineBuffersForHost(std::initializer_list<THostBufferList> lists, int frames);

// The channels a shell copies the host's inputs into (CopyHostInputsForEngine's `copies`).
// Sized off the audio thread; a size that did not change keeps the channels it had.
class THostInputCopies {
public:
  void Size(std::size_t channels, int frames);
  float* const* Channels() const { return mChannels.data(); }
  std::size_t ChannelCount() const { return mChannels.size(); }
  int Frames() const { return mFrames; }

  // The leading frames of pair `pair` (channels 2p and 2p + 1) known to hold +0.0 in both.
  int ZeroFrames(int pair) const { return mZeroFrames[static_cast<std::size_t>(pair)]; }
  void SetZeroFrames(int pair, int frames) { mZeroFrames[static_cast<std::size_t>(pair)] = frames; }

private:
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mChannels;
  std::vector<int> mZeroFrames;
  int mFrames = 0;
};

// The host's input pairs (channels 2p and 2p + 1 of `hostChannels`) multiplied by
// kHostSampleEngineScale into `copies` (2 × pairs channels of at least `frames` samples), whose
// pairs go to `engineLeft` and `engineRight`. A pair with a null channel is handed on as the
// host gave it, unscaled. The copies hold the same bits whether a silent pair was copied or
// found there already.
void CopyHostInputsForEngine(float* const* hostChannels, int pairs, THostInputCopies& copies, float** engineLeft,
                             float** engineRight, int frames);

// The engine's channel pointers of a block, a left and a right one per stereo pair, sized off
// the audio thread for the engine's most pairs.
struct TEnginePairChannels {
  void Size(int inputPairs, int outputPairs) {
    mInputLeft.assign(static_cast<std::size_t>(inputPairs), nullptr);
    mInputRight.assign(static_cast<std::size_t>(inputPairs), nullptr);
    mOutputLeft.assign(static_cast<std::size_t>(outputPairs), nullptr);
    mOutputRight.assign(static_cast<std::size_t>(outputPairs), nullptr);
  }

  std::vector<float*> mInputLeft;
  std::vector<float*> mInputRight;
  std::vector<float*> mOutputLeft;
  std::vector<float*> mOutputRight;
};
