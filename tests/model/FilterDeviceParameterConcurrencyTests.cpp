#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "tests/model/DeviceParameterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class FilterDeviceParameterConcurrencyTest : public DeviceParameterTest {};

// The audio side and the MIDI side write the audio value and read the settings while the GUI
// edits the mapping and the range and mirrors the values into the document.
TEST_F(FilterDeviceParameterConcurrencyTest, AudioMidiAndGuiRolesShareAParameter) {
  constexpr int kRounds = 3000;
  const TPtr<TParameterTestRoot> root(new TParameterTestRoot(MakeParameter(0, 1, 0, TFilterDeviceParameter::kRamped).Get()));
  TFilterDeviceParameter& parameter = *root->mpDelay;
  parameter.AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  TMidiMapping& mapping = *parameter.GetMidiMapping();
  const TMidiMappingHandlers handlers = mapping.Handlers();

  std::atomic<int> running{2};
  std::atomic<unsigned> patternSum{0};
  std::thread midi([&] {
    const TScopedThreadRole as(kThreadRoleMidi);
    for (int i = 0; i < kRounds; ++i) {
      handlers.mController(handlers.mContext, i % 128);
      handlers.mNoteOn(handlers.mContext, i % 128);
    }
    --running;
  });
  std::thread audio([&] {
    const TScopedThreadRole as(kThreadRoleAudio);
    unsigned sum = 0;
    for (int i = 0; i < kRounds; ++i) {
      parameter.AudioValue().SetValue(static_cast<float>(i % 100) / 100.0f);
      sum += parameter.AudioValueAsPatternValue();
      sum += static_cast<unsigned>(parameter.ValueQuantum());
    }
    patternSum = sum;
    --running;
  });
  for (int round = 0; running.load() > 0; ++round) {
    mapping.mMin = (round % 2) ? 0.1f : 0.0f;
    mapping.mControllerMode.SetEnumValue((round % 3) ? TMidiMapping::kAbsolute7Bit : TMidiMapping::kRelativeBinOffset);
    parameter.SetValueRange(TRange<float>(0.0f, (round % 2) ? 1.0f : 2.0f));
    parameter.SetPolarity((round % 2) ? TFilterDeviceParameter::kBipolar : TFilterDeviceParameter::kUnipolar);
    TThreadCommunicator::Instance()->ProcessCommands();
  }
  midi.join();
  audio.join();
  PumpUntilIdle();
  // Once everything has arrived, the document value is the last audio value.
  EXPECT_EQ(parameter.mValue.Value(), parameter.AudioValue().Value());
  EXPECT_GT(patternSum.load(), 0u);

  // The mapping leaves while the MIDI side keeps calling the handlers it copied: the calls
  // after the removal change nothing, so the value is never the 0 that they would give.
  parameter.AudioValue().SetValue(0.5f);
  std::atomic<bool> removed{false};
  std::thread lateMidi([&] {
    const TScopedThreadRole as(kThreadRoleMidi);
    while (!removed.load()) {
      handlers.mController(handlers.mContext, 127);
    }
    for (int i = 0; i < 100; ++i) {
      handlers.mController(handlers.mContext, 0);
    }
  });
  parameter.RemoveMidiMapping();
  removed = true;
  lateMidi.join();
  PumpUntilIdle();
  EXPECT_NE(parameter.AudioValue().Value(), 0.0f);
}

}  // namespace
