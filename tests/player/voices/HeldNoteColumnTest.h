#pragma once

// A note column fixture (TFixture: one with AddSample, Start, Line and Column, as the fixtures
// over fakes and over the engine have) that starts one held note of sample 0 and then acts as
// the Audio thread until the test ends.

#include "base/threads/ThreadManager.h"
#include "player/voices/PlayerSampleChannel.h"

#include <memory>

template <class TFixture>
class THeldNoteColumnTest : public TFixture {
protected:
  void TearDown() override {
    mpAudio.reset();
    TFixture::TearDown();
  }
  // A held note of sample 0 at the given version and ticks per line.
  TPlayerSampleChannel& StartNote(int engineVersion, int ticksPerLine, int note = 48) {
    this->AddSample(0, 200000);
    this->Start(engineVersion, ticksPerLine);
    mpAudio = std::make_unique<TScopedThreadRole>(kThreadRoleAudio);
    this->Line(note, 0);
    return this->Column().Voice(this->Column().CurrentVoice());
  }

  std::unique_ptr<TScopedThreadRole> mpAudio;
};
