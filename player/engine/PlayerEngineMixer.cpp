#include "player/engine/PlayerEngineMixer.h"

TPlayerEngineMixer::TPlayerEngineMixer(TPlayerEngine* engine, TPlayerSong* song) : mpEngine(engine), mpSong(song) {
  StartSlaveThreads();
}

TPlayerEngineMixer::~TPlayerEngineMixer() { StopSlaveThreads(); }

void TPlayerEngineMixer::StartSlaveThreads() { mSlaveThreadsRunning = true; }

void TPlayerEngineMixer::StopSlaveThreads() { mSlaveThreadsRunning = false; }

void TPlayerEngineMixer::SetBlockSize(int frames) { mBlockSize = frames; }

void TPlayerEngineMixer::UpdateInstrumentTrackSets() {}

void TPlayerEngineMixer::Replan(bool rebalanceOnly) {
  if (!rebalanceOnly) {
    mNeedsReplan = false;
  }
  mSamplesSinceRebalance = 0;
}

void TPlayerEngineMixer::Process(int frames) {}
