#pragma once

// Private to the sample voice's sources: the voice's modulation tick on its own scheduler, made
// once with the voice and rescheduled; `mCancelled` makes a tick still queued do nothing.

#include "base/threads/Command.h"
#include "player/voices/PlayerSampleChannel.h"

class TPlayerSampleChannel::TModulationTickCommand : public TCommand {
public:
  explicit TModulationTickCommand(TPlayerSampleChannel* voice) : mpVoice(voice) {}
  void Execute() override {
    if (!mCancelled) {
      mpVoice->ProcessModulationTick();
    }
  }

  TPlayerSampleChannel* mpVoice;
  bool mCancelled = false;
};
