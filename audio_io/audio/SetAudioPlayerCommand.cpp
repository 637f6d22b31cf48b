#include "audio_io/audio/SetAudioPlayerCommand.h"

#include "audio_io/audio/AudioIO.h"
#include "dsp/audio/AudioPlayer.h"

TSetAudioPlayerCommand::TSetAudioPlayerCommand(TAudioPlayer* player) : mpPlayer(player) {}

TSetAudioPlayerCommand::~TSetAudioPlayerCommand() = default;

void TSetAudioPlayerCommand::Execute() {
  if (TAudioIO* manager = TAudioIO::Instance()) {
    manager->InstallPlayer(mpPlayer.Get());
  }
}
