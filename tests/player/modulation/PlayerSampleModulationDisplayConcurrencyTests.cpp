// Voices of one modulation set render on several threads: their processors write the shared
// display values, the stepper's step and the process-wide random state while the editor reads
// the displays. Everything they share is a relaxed atomic, so this is free of data races.

#include "model/InstrumentTypes.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationProcessor.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "tests/document/ObservationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

namespace {

using TProcessors = TPlayerSampleModulationProcessor;

class PlayerSampleModulationDisplayConcurrencyTest : public ObservationTest {
protected:
  // Two rendering threads run `render` (first notes 10 and 70) while an editor thread sums what
  // `read` shows; the sum of everything, which is finite when nothing tore.
  template <class TRender, class TRead>
  static float RenderWhileTheEditorReads(TRender&& render, TRead&& read) {
    // The flag is the editor's only way out of its loop, so it has to be true before that thread
    // starts and false before it is joined. It is cleared after both renderers are joined, which
    // lets the editor read for as long as they write.
    std::atomic<bool> rendering{true};
    // A plain float is enough here: the editor thread alone writes it, and it is read again only
    // after the join. The same holds for the two sums, where each renderer writes its own element.
    float shown = 0.0f;
    std::thread editor([&] {
      while (rendering.load()) {
        shown += read();
      }
    });
    float sums[2] = {};
    std::thread first([&] { sums[0] = render(10); });
    std::thread second([&] { sums[1] = render(70); });
    first.join();
    second.join();
    rendering = false;
    editor.join();
    return sums[0] + sums[1] + shown;
  }
};

TEST_F(PlayerSampleModulationDisplayConcurrencyTest, TwoRenderingThreadsWriteWhileTheEditorReads) {
  TPtr<TPlayerSampleLfoModulationDevice> lfo(new TPlayerSampleLfoModulationDevice());
  lfo->mMode = TInstrumentTypes::kModulationLfoRandom;
  lfo->mTempoSynced = true;
  // At 60 degrees a tick the random wave passes 180 degrees every third step, so both threads keep
  // drawing from the process-wide random state.
  lfo->mFrequency = 60.0f;
  TPtr<TPlayerSampleStepperModulationDevice> stepper(new TPlayerSampleStepperModulationDevice());
  stepper->mEnvelope.mLength = 8;
  stepper->mEnvelope.SetPoints({{0, 0.0f}, {8, 1.0f}});

  // Each thread builds its own owner, slots and processors on its stack. Only the two devices are
  // shared, which keeps the test on the values that voices of one set really have in common.
  auto renderVoices = [&](int firstNote) {
    TPlayerSampleModulationState owner;
    TProcessors::TSlot lfoSlot;
    lfoSlot.Emplace(TProcessors::kLfo);
    lfoSlot.Get()->Bind(lfo.Get(), &owner, false, false, false);
    TProcessors::TSlot stepperSlot;
    stepperSlot.Emplace(TProcessors::kStepper);
    stepperSlot.Get()->Bind(stepper.Get(), &owner, false, false, false);
    float sum = 0.0f;
    for (int note = 0; note < 2000; ++note) {
      // A new stamp marks a new note. The stepper advances once for a note, so with an unchanged
      // stamp its shared step would hardly be written.
      owner.SetTriggerStamp(note);
      stepperSlot.Get()->NoteOn(firstNote + note % 2, 100);
      // The value runs through the LFO first and then the stepper, each changing it in place.
      float value = 0.5f;
      lfoSlot.Get()->Process(0, 60, 100, 1.0, value);
      stepperSlot.Get()->Process(0, 60, 100, 1.0, value);
      sum += value;
    }
    lfoSlot.Get()->Reset();
    return sum;
  };

  const float total = RenderWhileTheEditorReads(
      renderVoices, [&] { return lfo->mDisplay.Load() + static_cast<float>(stepper->Step()); });
  EXPECT_TRUE(std::isfinite(total));
  // How the threads interleave differs from run to run, so no exact step can be expected. A length
  // of 8 allows the steps 0 to 7, and an update that went past the end would show here.
  EXPECT_GE(stepper->Step(), 0);
  EXPECT_LT(stepper->Step(), 8);
}

// The same with devices that follow their documents: the editor reads the display values
// through the documents' taps.
TEST_F(PlayerSampleModulationDisplayConcurrencyTest, TheEditorReadsTheProvidersWhileTwoThreadsRender) {
  TPtr<TSampleLfoModulationDevice> lfoDocument(new TSampleLfoModulationDevice());
  lfoDocument->mMode.SetEnumValue(TInstrumentTypes::kModulationLfoRandom);
  TPtr<TSampleKeyTrackingModulationDevice> keysDocument(new TSampleKeyTrackingModulationDevice());
  TPtr<TSampleStepperModulationDevice> stepperDocument(new TSampleStepperModulationDevice());
  PumpUntilIdle();
  TPtr<TPlayerSampleLfoModulationDevice> lfo(new TPlayerSampleLfoModulationDevice(nullptr, lfoDocument.Get()));
  TPtr<TPlayerSampleKeyTrackingModulationDevice> keys(
      new TPlayerSampleKeyTrackingModulationDevice(nullptr, keysDocument.Get()));
  TPtr<TPlayerSampleStepperModulationDevice> stepper(
      new TPlayerSampleStepperModulationDevice(nullptr, stepperDocument.Get()));
  // With a single step the range check at the end could tell nothing, as step 0 would be the sole
  // possible answer.
  ASSERT_GT(stepper->StepCount(), 1);

  auto renderVoices = [&](int firstNote) {
    TPlayerSampleModulationState owner;
    TProcessors::TSlot slots[3];
    const std::pair<TProcessors::TKind, TPlayerSampleModulationDevice*> kinds[] = {
        {TProcessors::kLfo, lfo.Get()}, {TProcessors::kKeyTracking, keys.Get()}, {TProcessors::kStepper, stepper.Get()}};
    for (int index = 0; index < 3; ++index) {
      slots[index].Emplace(kinds[index].first);
      slots[index].Get()->Bind(kinds[index].second, &owner, false, false, false);
    }
    float sum = 0.0f;
    for (int note = 0; note < 2000; ++note) {
      owner.SetTriggerStamp(note);
      for (TProcessors::TSlot& slot : slots) {
        slot.Get()->NoteOn(firstNote + note % 2, 100);
      }
      float value = 0.5f;
      for (TProcessors::TSlot& slot : slots) {
        // The note has to be the one given to NoteOn, because key tracking turns the note passed
        // here into its output and display value.
        slot.Get()->Process(0, firstNote + note % 2, 100, 1.0, value);
      }
      sum += value;
    }
    for (TProcessors::TSlot& slot : slots) {
      // The processors let go of the shared devices on their own thread, possibly while the other
      // thread is still rendering with them.
      slot.Get()->Unbind();
    }
    return sum;
  };

  const float total = RenderWhileTheEditorReads(renderVoices, [&] {
    return lfoDocument->MonitorTap().Read() + keysDocument->MonitorTap().Read() + static_cast<float>(stepper->Step());
  });
  EXPECT_TRUE(std::isfinite(total));
  EXPECT_GE(stepper->Step(), 0);
  EXPECT_LT(stepper->Step(), stepper->StepCount());
  const float lastKey = keysDocument->MonitorTap().Read();
  EXPECT_GE(lastKey, 0.0f);
  EXPECT_LE(lastKey, 1.0f);
  // The player devices go before their documents, and the pump then lets the release take effect.
  // With its provider gone the tap reads 0 and not the last key shown.
  lfo = nullptr;
  keys = nullptr;
  stepper = nullptr;
  PumpUntilIdle();
  EXPECT_EQ(keysDocument->MonitorTap().Read(), 0.0f);
}

}  // namespace
