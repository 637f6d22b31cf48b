#include "player/song/PlayerTrackMidiDevicePlayer.h"

#include "base/threads/CommandScheduler.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/song/PlayerSong.h"

#include <algorithm>

TPlayerTrackMidiDevicePlayer::TPlayerTrackMidiDevicePlayer(TPlayerSong* song, TPlayerTrack* track)
    : mpSong(song), mpTrack(track), mpScheduler(new TCommandScheduler()) {
  mEntries.reserve(kReservedEntries);
}

TPlayerTrackMidiDevicePlayer::~TPlayerTrackMidiDevicePlayer() = default;

void TPlayerTrackMidiDevicePlayer::RebuildEntries() {
  mEntries.clear();
  for (int index = 0; index < mpSong->InstrumentCount(); ++index) {
    if (mpSong->Instrument(index)->MidiGenerator().HasOutputDevice()) {
      mEntries.push_back(index);
    }
  }
}

void TPlayerTrackMidiDevicePlayer::OnInstrumentMoved(int from, int to) {
  std::replace(mEntries.begin(), mEntries.end(), from, to);
}

void TPlayerTrackMidiDevicePlayer::OnInstrumentRemoved(int index) {
  mEntries.erase(std::remove(mEntries.begin(), mEntries.end(), index), mEntries.end());
}

void TPlayerTrackMidiDevicePlayer::OnInstrumentsSwapped(int first, int second) {
  for (int& entry : mEntries) {
    if (entry == first) {
      entry = second;
    } else if (entry == second) {
      entry = first;
    }
  }
}

void TPlayerTrackMidiDevicePlayer::Reset() { mpScheduler->Clear(); }
