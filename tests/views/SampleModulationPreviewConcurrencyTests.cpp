// The modulation preview while the player runs on an audio thread of its own: the thread renders
// blocks with a held and then released note and drains the Audio role, where the preview's
// queries compute their curves a portion at a time, while the GUI ticks the view (its queries and
// the voices' play positions), applies the results, switches targets and finally drops the view.

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "tests/views/modulation/ModulationPreviewTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST_F(SampleModulationPreviewViewTest, CurvesAndPlayPositionsComeWhileTheAudioThreadRenders) {
  AddOperand(TInstrumentTypes::kModulationTargetVolume, 0.75f);
  AddOperand(TInstrumentTypes::kModulationTargetPanning, 0.25f);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  const int32_t instance = CurrentGlobalStorageIndex();
  std::thread audio([&] {
    const TGlobalStorageScope scope(instance);
    const TScopedThreadRole role(kThreadRoleAudio);
    mEngine->PlayerSong().TriggerNoteOn(0, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
    while (!stop.load()) {
      mOutputs.Fill(0.0f);
      mEngine->ProcessWithoutDenormals(mInputs.Left(), mInputs.Right(), mOutputs.Left(), mOutputs.Right(),
                                       kPreviewFrames, nullptr);
      Communicator().ProcessCommands();
      if (blocks.fetch_add(1) == 200) {
        mEngine->PlayerSong().TriggerNoteOff(0, 0, false, false);
      }
    }
  });
  // Rounds until the audio thread rendered the held and the released part of the note and the
  // view asked again after a target switch. How far either side gets per round depends on the
  // build and the machine, so both are waited for; the bound only keeps a lost reply from hanging
  // the run.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int round = 0; (blocks.load() < 600 || mPreview->QueriesPosted() < 3) &&
                      std::chrono::steady_clock::now() < giveUp;
       ++round) {
    // The timer's own call: the test's fake clock is no clock the audio thread may share.
    mPreview->OnTimerTick();
    PumpRole(kThreadRoleGui);
    if (round % 50 == 49) {
      const int target = mPage->CurrentTarget().Value() == TInstrumentTypes::kModulationTargetVolume
                             ? TInstrumentTypes::kModulationTargetPanning
                             : TInstrumentTypes::kModulationTargetVolume;
      mPage->CurrentTarget().SetValue(target);
    }
    std::this_thread::yield();
  }
  const int queries = mPreview->QueriesPosted();
  // The view goes while its query may still run.
  mPreview->Parent()->RemoveChild(mPreview.Get());
  mPreview = nullptr;
  stop.store(true);
  audio.join();
  PumpUntilIdle();
  EXPECT_GE(queries, 3);
}

}  // namespace
