#include "player/song/PlayerSong.h"

#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/song/GlobalSongData.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerTrack.h"

TPlayerSong::TPlayerSong(TPlayerEngine* engine, TKorvaneSong* song)
    : mpEngine(engine), mpSongDocument(song), mpGlobalSongData(new TPlayerGlobalSongData(this, &song->GlobalSongData())) {
  for (int index = 0; index < song->Instruments().Count(); ++index) {
    mInstruments.emplace_back(new TPlayerInstrument(this, song->Instruments().At(index), index));
  }
  for (int internal = 0; internal < kInternalInstrumentCount; ++internal) {
    const int index = internal - kInternalInstrumentCount;
    mInternalInstruments[internal] = new TPlayerInstrument(this, song->GetInstrument(index), index);
  }
  for (int index = 0; index < song->Tracks().Count(); ++index) {
    mTracks.emplace_back(new TPlayerTrack(this, song->Tracks().At(index)));
  }
  mpRecordManager = new TPlayerRecordManager(this);
}

TPlayerSong::~TPlayerSong() = default;

int TPlayerSong::MasterTrackIndex() const {
  for (int index = 0; index < TrackCount(); ++index) {
    if (mTracks[static_cast<std::size_t>(index)]->IsMasterTrack()) {
      return index;
    }
  }
  return -1;
}
