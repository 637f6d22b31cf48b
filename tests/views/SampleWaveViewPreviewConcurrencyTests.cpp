// The preview commands on an audio thread of their own while the GUI reads their state and
// drops the view: they share only the reference-counted preview state.

#include "tests/views/SampleWaveViewPreviewTestSupport.h"

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST_F(SampleWaveViewPreviewTest, CommandsRunOnAnAudioThreadWhileTheViewGoes) {
  constexpr int kRounds = 200;
  std::vector<TPtr<TCommand>> commands;
  const TSampleWaveViewTriggerSampleCommand::TSnapshot snapshot =
      TSampleWaveViewTriggerSampleCommand::TakeSnapshot(&Sample());
  for (int round = 0; round < kRounds; ++round) {
    commands.emplace_back(new TSampleWaveViewTriggerSampleCommand(mView->PreviewState(), 0, 0, true, snapshot));
    commands.emplace_back(new TSampleWaveViewStopSampleCommand(mView->PreviewState(), round % 2));
  }
  const int32_t instance = CurrentGlobalStorageIndex();
  std::thread audio([&] {
    const TGlobalStorageScope scope(instance);
    const TScopedThreadRole role(kThreadRoleAudio);
    for (const TPtr<TCommand>& command : commands) {
      command->Execute();
    }
    // The engine lets go of what it scheduled on the audio thread.
    for (auto& [scheduled, offset] : mEngine->mScheduled) {
      scheduled->Execute();
    }
    mEngine->mScheduled.clear();
  });
  // The GUI reads the state and drops the view meanwhile.
  for (int i = 0; i < 1000 && mView; ++i) {
    (void)mView->IsPreviewPlaying();
    if (i == 500) {
      mView.Reset();
    }
  }
  audio.join();
  EXPECT_EQ(mEngine->mPreviews.size(), size_t(kRounds));
  commands.clear();
}

}  // namespace
