/*
 * Queues posted commands and runs them at the start of a block, then zeroes the output channels.
 */
#include "audio_io/audio/VoidAudioPlayer.h"

#include "base/threads/ThreadManager.h"

#include <algorithm>

namespace {

void SilenceVoidPlayerOutputs(const TBufferList& outputs, int frames) {
  for (int pair = 0; pair < outputs.mCount; ++pair) {
    // A pair without a channel is skipped.
    if (float* channel = outputs.mChannels[pair]) {
      std::fill_n(channel, frames, 0.0f);
    }
  }
}

}  // namespace

TVoidAudioPlayer::TVoidAudioPlayer(int sampleRate, int blockSize) : TAudioPlayer(sampleRate, blockSize) {}

TVoidAudioPlayer::~TVoidAudioPlayer() { mPendingCommands.DiscardAll(); }

void TVoidAudioPlayer::Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft,
                               TBufferList outputsRight, int frames, const THostTimeInfo* transport) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  // Drained before the frame check, so a block of 0 frames still runs the pending commands.
  mPendingCommands.Drain();
  if (frames <= 0) {
    return;
  }
  SilenceVoidPlayerOutputs(outputsLeft, frames);
  SilenceVoidPlayerOutputs(outputsRight, frames);
}

void TVoidAudioPlayer::PostCommand(TCommand* command, int sampleOffset) {
  // A null command is dropped here, so Drain does not meet one from this path.
  if (command) {
    mPendingCommands.Push(command);
  }
}
