#pragma once

// TVoidAudioPlayer: the player of an audio device manager without an engine. Each block runs
// the commands posted to it, in posting order, and then writes silence into every output
// buffer; the inputs are left as they are. Any thread may post (the pending commands are a
// lock-free queue); Process runs on the Audio role and allocates nothing.

#include "base/threads/CommandQueue.h"
#include "dsp/audio/AudioPlayer.h"

class TVoidAudioPlayer : public TAudioPlayer {
public:
  TVoidAudioPlayer(int sampleRate = 44100, int blockSize = 256);
  // Commands still pending are released without running.
  ~TVoidAudioPlayer() override;

  bool IsOutputActive(int pairIndex) override { return false; }
  void SetNumInputs(int count) override {}
  void SetNumOutputs(int count) override {}
  void SetSampleRate(int rate) override {}
  void SetBlockSize(int frames) override {}
  void Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft, TBufferList outputsRight,
               int frames, const THostTimeInfo* transport) override;
  // The offset is ignored: the command runs at the start of the next block.
  void PostCommand(TCommand* command, int sampleOffset) override;

private:
  TCommandQueue mPendingCommands;
};
