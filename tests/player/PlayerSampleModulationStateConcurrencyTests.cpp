// A voice re-attaches its modulation set on the audio side while the editor's display query
// copies what its processors show under the state's spin lock, and reads the shared display
// values without one.

#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

class PlayerSampleModulationStateConcurrencyTest : public PlayerEngineTest {};

TEST_F(PlayerSampleModulationStateConcurrencyTest, AttachAgainstDisplayReadsOnTheGuiThread) {
  TPtr<TSampleModulationSet> document(new TSampleModulationSet());
  document->Devices().AppendNode(new TSampleMixerModulationDevice());
  auto* lfo = new TSampleLfoModulationDevice();
  lfo->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
  document->Devices().AppendNode(lfo);
  auto* stepper = new TSampleStepperModulationDevice();
  stepper->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
  document->Devices().AppendNode(stepper);
  TPtr<TPlayerSampleModulationSet> set(new TPlayerSampleModulationSet(nullptr, nullptr, document.Get()));
  auto& lfoMirror = static_cast<TPlayerSampleLfoModulationDevice&>(*set->Device(1));
  TPlayerSampleModulationState state;
  std::atomic<bool> playing{true};

  // What the editor's query does: copy the kinds and positions under the lock.
  int seen = 0;
  float shown = 0.0f;
  std::thread gui([&] {
    const TScopedThreadRole role(kThreadRoleGui);
    while (playing.load()) {
      {
        const TSpinLockGuard guard(&state.Lock());
        const TModulationProcessorList& list = state.List(TInstrumentTypes::kModulationTargetVolume);
        for (int index = 0; index < list.Count(); ++index) {
          seen += list.At(index)->Kind();
        }
      }
      shown += lfoMirror.mDisplay.Load();
    }
  });
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int note = 0; note < 2000; ++note) {
      state.SetTriggerStamp(note);
      state.Attach(set.Get(), 40 + note % 40, 100, false, note % 2 == 0, nullptr);
      for (int tick = 0; tick < 4; ++tick) {
        float volume = 1.0f;
        float panning = 0.0f;
        float pitch = 0.0f;
        state.ProcessTick(0, 60, 100, 1.0, volume, panning, pitch);
      }
    }
    state.Detach();
  }
  playing = false;
  gui.join();
  // Under the lock a reader sees no list half rebuilt: the LFO and the stepper each time (or,
  // before the first attach, nothing).
  constexpr int kBothKinds = TPlayerSampleModulationProcessor::kLfo + TPlayerSampleModulationProcessor::kStepper;
  EXPECT_EQ(seen % kBothKinds, 0);
  EXPECT_EQ(state.List(TInstrumentTypes::kModulationTargetVolume).Count(), 2);
  EXPECT_TRUE(std::isfinite(shown));
  set = nullptr;
  PumpUntilIdle();
}

}  // namespace
