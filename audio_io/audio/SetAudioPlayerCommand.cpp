/*
 * Hands the held player to the current driver host when it runs; without a host it does nothing.
 */
#include "audio_io/audio/SetAudioPlayerCommand.h"

#include "audio_io/audio/AudioDriverHost.h"
#include "dsp/audio/AudioPlayer.h"

TSetAudioPlayerCommand::TSetAudioPlayerCommand(TAudioPlayer* player) : mpPlayer(player) {}

void TSetAudioPlayerCommand::Execute() {
  if (TAudioDriverHost* manager = CurrentAudioDriverHost()) {
    manager->InstallPlayer(mpPlayer.Get());
  }
}
