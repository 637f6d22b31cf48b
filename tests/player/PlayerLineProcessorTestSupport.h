#pragma once

// The fixture of the line processor tests: an engine over the test song, a one-line source and
// a line processor over recording receivers.

#include "model/GlobalSongData.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/player/PlayerLineRecordingSupport.h"

class PlayerLineProcessorTestBase : public PlayerPatternTest {
protected:
  void SetUp() override {
    PlayerPatternTest::SetUp();
    mpEngine = &MakeEngine();
    mpSource = new TOneLineSource(&mpEngine->PlayerSong());
    mpProcessor = new TTestLineProcessor(&mpEngine->PlayerSong());
  }
  void TearDown() override {
    mpProcessor = nullptr;
    mpSource = nullptr;
    PlayerPatternTest::TearDown();
  }
  void SetEngineVersion(int version) {
    Song().GlobalSongData().mPlaybackEngineVersion = version;
    PumpUntilIdle();
  }

  TPlayerEngine* mpEngine = nullptr;
  TPtr<TOneLineSource> mpSource;
  TPtr<TTestLineProcessor> mpProcessor;
};
