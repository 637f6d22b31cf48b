// The phrase script preview while an audio thread of its own drains the Audio role, where the
// render commands compile and run the script in slices and hand their results back: the GUI
// ticks the view, applies the results, commits new script texts while computations run, and
// finally drops the view while one is in flight. The render commands read no clock of the
// test's: the stopwatches run on the system clock here.

#include "base/globals/GlobalStorage.h"
#include "base/system/Clock.h"
#include "tests/views/phrase/PhraseScriptPreviewTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

TEST_F(PhraseScriptPreviewTest, ComputingEditingAndRemovalWhileTheAudioThreadRenders) {
  mScript.mSetEventPeriod(kBeat);
  SetStopwatchClock(nullptr);
  MakePreview();
  std::atomic<bool> stop{false};
  const int32_t instance = CurrentGlobalStorageIndex();
  std::thread audio([&] {
    const TGlobalStorageScope scope(instance);
    const TScopedThreadRole role(kThreadRoleAudio);
    while (!stop.load()) {
      Communicator().ProcessCommands();
      std::this_thread::yield();
    }
  });
  // Rounds until several computations ran and texts were committed while they did; the bound
  // only keeps a lost result from hanging the run.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int edits = 0;
  int texts = 0;
  const auto commitNewText = [&] {
    ++texts;
    CommitScript((u"return pattern { " + std::u16string(static_cast<size_t>(texts), u' ') + u"}").c_str());
  };
  for (int round = 0; (mPreview->ComputationsStarted() < 4 || edits < 3 || mPreview->IsComputing() ||
                       mPreview->IsComputePending()) &&
                      std::chrono::steady_clock::now() < giveUp;
       ++round) {
    mPreview->OnTimerTick();
    // A new text while a computation is in flight, before its result can be applied (however
    // fast the audio thread ran it): that result is dropped, and the next computation shows it.
    if (edits < 3 && mPreview->IsComputing()) {
      ++edits;
      commitNewText();
    }
    PumpRole(kThreadRoleGui);
    if (round % 50 == 49 && mPreview->ComputationsStarted() < 4 && !mPreview->IsComputing()) {
      // A new text to start the next computation.
      commitNewText();
    }
    std::this_thread::yield();
  }
  const int computations = mPreview->ComputationsStarted();
  const size_t rows = mPreview->EventsList().Rows().size();
  // The view goes while its next computation may still run.
  commitNewText();
  while (!mPreview->IsComputing() && std::chrono::steady_clock::now() < giveUp) {
    mPreview->OnTimerTick();
    std::this_thread::yield();
  }
  mPreview->Parent()->RemoveChild(mPreview.Get());
  mPreview = nullptr;
  stop.store(true);
  audio.join();
  PumpUntilIdle();
  EXPECT_GE(computations, 4);
  EXPECT_GE(edits, 3);
  EXPECT_EQ(rows, 32u);
}

}  // namespace
