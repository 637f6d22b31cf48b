#pragma once

// A player that writes half of the engine's full scale (16384) into every output: installed as
// the audio device's player, it shows how a shell scales the host's buffers around the engine.
// It keeps the first frame of the first input pair as it saw it (0 without one).

#include "dsp/audio/AudioPlayer.h"

#include <algorithm>

class TShellHalfScalePlayer : public TAudioPlayer {
public:
  TShellHalfScalePlayer() : TAudioPlayer(44100, 1024) {}
  bool IsOutputActive(int) override { return true; }
  void SetNumInputs(int) override {}
  void SetNumOutputs(int) override {}
  void SetSampleRate(int) override {}
  void SetBlockSize(int) override {}
  void Process(TBufferList inputLeft, TBufferList inputRight, TBufferList left, TBufferList right, int frames,
               const THostTimeInfo*) override {
    ++mProcessCalls;
    const bool input = inputLeft.mCount > 0 && inputRight.mCount > 0 && inputLeft.mChannels[0] && frames > 0;
    mSeenInputLeft = input ? inputLeft.mChannels[0][0] : 0.0f;
    mSeenInputRight = input ? inputRight.mChannels[0][0] : 0.0f;
    for (int pair = 0; pair < left.mCount; ++pair) {
      std::fill_n(left.mChannels[pair], frames, 16384.0f);
      std::fill_n(right.mChannels[pair], frames, 16384.0f);
    }
  }
  void PostCommand(TCommand*, int) override {}
  int mProcessCalls = 0;
  float mSeenInputLeft = 0.0f;
  float mSeenInputRight = 0.0f;
};
