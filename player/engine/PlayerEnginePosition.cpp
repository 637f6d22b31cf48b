// The engine's musical clock on the audio thread: the line start of the event pass, the
// tempo, the sequence position and the line.

#include "player/engine/PlayerEngine.h"

#include "base/threads/ThreadManager.h"
#include "model/song/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "player/engine/TickTimeCounter.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerSong.h"

#include <algorithm>

void TPlayerEngine::RunLineStart() {
  RefreshStaleSongTimeCaches();
  mLineCommands.RunAll();
  if (TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance()) {
    input->ProcessLine(mLine, mPlaying);
  }
  mpPlayerSong->ProcessLine();
}

void TPlayerEngine::SetTempo(float nominalBpm, float effectiveBpm, bool postEvent) {
  (void)postEvent;
  mPendingBpm = nominalBpm;
  mpSongDocument->GlobalSongData().mBeatsPerMin.SetValue(nominalBpm);
  mPendingBpm = -1.0f;
  mPendingEffectiveBpm = -1.0f;
  if (mTempoChangeGuard || (nominalBpm == mNominalBpm && effectiveBpm == mEffectiveBpm)) {
    return;
  }
  mTempoChangeGuard = true;
  mNominalBpm = nominalBpm;
  mEffectiveBpm = effectiveBpm;
  TTickTimeCounter& counter = *mpTickTimeCounter;
  const double beatsIntoLine = !counter.IsAtLineStart() ? counter.BeatsIntoLine() : 0.0;
  ConfigureTickCounter();
  counter.SetBeatsIntoLine(beatsIntoLine);
  mTimeInfo.mTempo = RealBpm(mNominalBpm, mTicksPerLine);
  mCompensatedTimeInfo.mTempo = mTimeInfo.mTempo.Load();
  mTempoChangeGuard = false;
}

void TPlayerEngine::SetSequencePosition(int position) {
  mPositionChanged = true;
  mTimeInfoRelocated = true;
  mSequencePosition = std::max(position, 0);
}

void TPlayerEngine::SetLine(int line) {
  mPositionChanged = true;
  mTimeInfoRelocated = true;
  mLine = std::max(line, 0);
}
