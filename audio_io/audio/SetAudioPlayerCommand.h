#pragma once

// TSetAudioPlayerCommand: makes a player the audio device manager's current one, on the Audio
// role, between two blocks of a running driver (TAudioIO::SetPlayer posts it).

#include "base/core/Ptr.h"
#include "base/threads/Command.h"

class TAudioPlayer;

class TSetAudioPlayerCommand : public TCommand {
public:
  explicit TSetAudioPlayerCommand(TAudioPlayer* player);
  void Execute() override;

private:
  TPtr<TAudioPlayer> mpPlayer;
};
