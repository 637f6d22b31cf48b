/*
 * Checks how TVst3Plug maps a plug-in's parameters and programs to the host's numbering and keeps
 * the controller, the processor's queue and the cached values in step. Tests open one of the test
 * plug-ins with Open, work on it and give it back with Drop before the pointer is used again. The
 * thread's role decides the path: with the GUI role the controller changes at once and the
 * processor's point waits for RunAudioCommands, while with the audio role the point is queued at
 * once and the controller waits for Idle.
 */
#include "hosting/vst3/Vst3ParamValueQueueList.h"
#include "tests/hosting/Vst3PlugTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace Steinberg;

namespace {

std::vector<Vst::ParamID> Vst3ExposedIds(const TVst3Plug& plug) {
  std::vector<Vst::ParamID> ids;
  for (const Vst::ParameterInfo& info : plug.ExposedParameters()) {
    ids.push_back(info.id);
  }
  return ids;
}

// The host addresses a parameter by its position among the exposed ones, not by its VST3 id. The
// Synth exposes 1, 4, 8, 9 and 10, so id 8 is index 2. An id that is not exposed gives -1.
int Vst3IndexOf(const TVst3Plug& plug, Vst::ParamID id) {
  const auto& exposed = plug.ExposedParameters();
  for (size_t i = 0; i < exposed.size(); ++i) {
    if (exposed[i].id == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t Vst3Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

TEST_F(Vst3PlugTest, OnlyWritableAutomatableParametersAreExposed) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  // Gain, Hidden, Steps, Toggle, Odd; not Program (program change), ReadOnly, NoAuto, Bypass,
  // nor Volume (assigned to controller 7 on channel 0).
  EXPECT_EQ(Vst3ExposedIds(*plug), (std::vector<Vst::ParamID>{1, 4, 8, 9, 10}));
  EXPECT_EQ(plug->ParameterCount(), 5);
  EXPECT_EQ(plug->MidiControllerParameter(0, Vst::kCtrlVolume), 7);
  EXPECT_EQ(plug->MidiControllerParameter(1, Vst::kCtrlVolume), -1);
  int32 index = 0;
  // Queues are not limited to exposed parameters: ids 7 and 3 have one although the host does not
  // list them, while the unknown id 99 gets null.
  EXPECT_NE(plug->InputParameterChanges()->addParameterData(7, index), nullptr) << "a queue for the mapped one";
  EXPECT_NE(plug->InputParameterChanges()->addParameterData(3, index), nullptr);
  EXPECT_EQ(plug->InputParameterChanges()->addParameterData(99, index), nullptr);
  // 16 channels times 130 controllers make 2080 queries, all told. The lookups above added none,
  // so they were answered from what had been gathered before.
  EXPECT_EQ(module.MappingQueries(), 16 * 130) << "every channel and controller once";
  Drop(plug);

  TTestModule waves("Waves");
  plug = Open("Waves", 1);
  ASSERT_TRUE(mOpened);
  // No controller mapping is asked for here, so nothing claims id 7 and it stays among the exposed
  // parameters.
  EXPECT_EQ(waves.MappingQueries(), 0);
  EXPECT_EQ(Vst3ExposedIds(*plug), (std::vector<Vst::ParamID>{1, 4, 7, 8, 9, 10}));
  Drop(plug);
}

TEST_F(Vst3PlugTest, ParameterDescriptionsFromStepsListsAndDefaults) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  // Four value texts, "0" to "3", make this a stepped list. The two-state parameter below is a
  // toggle instead and does not count as stepped.
  const TVst3ParameterDescription steps = plug->ParameterDescription(Vst3IndexOf(*plug, 8));
  EXPECT_TRUE(steps.mStepped);
  EXPECT_TRUE(steps.mList);
  EXPECT_FALSE(steps.mToggle);
  ASSERT_EQ(steps.mValueTexts.size(), 4u);
  EXPECT_EQ(steps.mValueTexts[0], TString("0"));
  EXPECT_EQ(steps.mValueTexts[1], TString("1"));
  EXPECT_EQ(steps.mValueTexts[3], TString("3"));
  const TVst3ParameterDescription toggle = plug->ParameterDescription(Vst3IndexOf(*plug, 9));
  EXPECT_TRUE(toggle.mToggle);
  EXPECT_FALSE(toggle.mStepped);
  EXPECT_EQ(toggle.mDefaultValue, 1.0f) << "1.5 is limited";
  EXPECT_EQ(plug->ParameterDescription(Vst3IndexOf(*plug, 10)).mDefaultValue, 0.0f) << "NaN becomes 0";
  const TVst3ParameterDescription gain = plug->ParameterDescription(Vst3IndexOf(*plug, 1));
  EXPECT_EQ(gain.mName, TString("Gain"));
  EXPECT_EQ(gain.mLabel, TString("dB"));
  EXPECT_EQ(gain.mDefaultValue, 0.5f);
  EXPECT_TRUE(gain.mAutomatable);
  // An index out of range gives a placeholder description.
  EXPECT_EQ(plug->ParameterDescription(-1).mName, TString("Parameter"));
  Drop(plug);
}

TEST_F(Vst3PlugTest, ValuesReachProcessorAndController) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  const int gain = Vst3IndexOf(*plug, 1);
  plug->ApplyParameterValue(gain, 0.25f);
  EXPECT_EQ(plug->Controller()->getParamNormalized(1), 0.25) << "the GUI role sets the controller at once";
  EXPECT_EQ(plug->InputParameterChanges()->getParameterCount(), 0) << "the processor's point waits for the audio side";
  plug->RunAudioCommands();
  ASSERT_EQ(plug->InputParameterChanges()->getParameterCount(), 1);
  Vst::IParamValueQueue* queue = plug->InputParameterChanges()->getParameterData(0);
  int32 offset = -1;
  double value = 0;
  ASSERT_EQ(queue->getPoint(0, offset, value), kResultOk);
  EXPECT_EQ(offset, 0);
  EXPECT_DOUBLE_EQ(value, 0.25);
  // Empties the queue, so that the one change counted after the thread has ended is the audio
  // thread's.
  plug->InputParameterChanges()->Reset();

  // From the audio thread: the point at once, the controller at the next idle call.
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    {
      // The scope ends before the role is left, so that the allocation check covers just the two
      // calls between them.
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      plug->ApplyParameterValue(gain, 0.75f);
      EXPECT_EQ(plug->restartComponent(Vst::kParamValuesChanged), kResultOk);
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before) << "posts from the audio side allocate nothing";
    }
    Manager().LeaveRole(kThreadRoleAudio);
  });
  audio.join();
  EXPECT_EQ(plug->InputParameterChanges()->getParameterCount(), 1);
  // Still the old value: the audio thread left the controller alone and posted the change.
  EXPECT_EQ(plug->Controller()->getParamNormalized(1), 0.25);
  plug->Idle();
  EXPECT_EQ(plug->Controller()->getParamNormalized(1), 0.75);
  Drop(plug);
}

TEST_F(Vst3PlugTest, RestartComponentFlags) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  const int gain = Vst3IndexOf(*plug, 1);
  // Changes the controller without telling the plug. The cached value stays behind until a restart
  // call reads it again, which shows what each flag does.
  const auto changeBehindTheHost = [&](double value) { plug->Controller()->setParamNormalized(1, value); };

  changeBehindTheHost(0.1);
  EXPECT_EQ(plug->restartComponent(0), kResultOk);
  EXPECT_FLOAT_EQ(plug->CachedParameterValue(gain), 0.1f) << "0 re-reads every value";

  EXPECT_EQ(plug->restartComponent(Vst::kNoteExpressionChanged), kNotImplemented);
  changeBehindTheHost(0.2);
  EXPECT_EQ(plug->restartComponent(Vst::kMidiCCAssignmentChanged), kResultOk);
  EXPECT_FLOAT_EQ(plug->CachedParameterValue(gain), 0.1f) << "nothing re-read";

  // Clears the log so that the count below covers this one call. Two flags that both need a reset
  // must share it, and the reset also picks up the 0.2 left unread above.
  module.Clear();
  EXPECT_EQ(plug->restartComponent(Vst::kReloadComponent | Vst::kLatencyChanged), kResultOk);
  EXPECT_EQ(Vst3Occurrences(module.Log(), "component.setActive(0)"), 1u) << "one reset: " << module.Log();
  EXPECT_FLOAT_EQ(plug->CachedParameterValue(gain), 0.2f);

  // From the audio thread: answered at once, done at the next idle call.
  changeBehindTheHost(0.3);
  // Starts as a value the call is not expected to give, so that kResultOk must have come from the
  // thread. It is read after the join.
  tresult answer = kInternalError;
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    answer = plug->restartComponent(0);
    Manager().LeaveRole(kThreadRoleAudio);
  });
  audio.join();
  EXPECT_EQ(answer, kResultOk);
  EXPECT_FLOAT_EQ(plug->CachedParameterValue(gain), 0.2f);
  plug->Idle();
  EXPECT_FLOAT_EQ(plug->CachedParameterValue(gain), 0.3f);
  Drop(plug);
}

TEST_F(Vst3PlugTest, ProgramsFromTheProgramParametersUnit) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  ASSERT_EQ(plug->ProgramCount(), 8);
  EXPECT_EQ(plug->ProgramName(0), TString("P0"));
  EXPECT_EQ(plug->ProgramName(7), TString("P7"));
  EXPECT_EQ(plug->ProgramName(8), TString());
  plug->Controller()->setParamNormalized(2, 0.5);
  EXPECT_EQ(plug->CurrentProgram(), 4) << "7 * 0.5 + 0.5 cut";
  EXPECT_EQ(plug->CurrentProgramName(), TString("P4"));
  // The last of eight programs maps to 7 / 7, the top of the range.
  plug->SetCurrentProgram(7);
  EXPECT_EQ(plug->Controller()->getParamNormalized(2), 1.0);
  plug->SetCurrentProgramName(TString("Mine"));
  EXPECT_EQ(plug->ProgramName(7), TString("Mine"));
  plug->Controller()->setParamNormalized(2, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(plug->CurrentProgram(), -1) << "a NaN answer names no program";
  EXPECT_EQ(plug->CurrentProgramName(), TString());
  Drop(plug);

  auto* programCount = reinterpret_cast<void (*)(int)>(::dlsym(module.Handle(), "LumboTestPluginProgramCount"));
  ASSERT_NE(programCount, nullptr);
  // The count is set before Open and put back right after it. The plug still reports one program,
  // so it took the number while opening and later instances get eight again.
  programCount(1);
  plug = Open("Synth", 1);
  programCount(8);
  ASSERT_TRUE(mOpened);
  ASSERT_EQ(plug->ProgramCount(), 1);
  // A value other than 0 first, so that the 0.0 below was written by SetCurrentProgram.
  plug->Controller()->setParamNormalized(2, 0.75);
  plug->SetCurrentProgram(0);
  EXPECT_EQ(plug->Controller()->getParamNormalized(2), 0.0) << "one program: 0, not 0 / 0";
  Drop(plug);

  // Without programs the count is 0 and the current program is -1.
  TTestModule effect("Effect");
  plug = Open("Effect", 1);
  EXPECT_EQ(plug->ProgramCount(), 0);
  EXPECT_EQ(plug->CurrentProgram(), -1);
  Drop(plug);
}

TEST_F(Vst3PlugTest, EditsFromThePluginNeedTheGuiRoleForGestures) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  EXPECT_EQ(plug->beginEdit(1), kResultOk);
  EXPECT_EQ(plug->performEdit(1, 0.6), kResultOk);
  EXPECT_EQ(plug->endEdit(1), kResultOk);
  EXPECT_FLOAT_EQ(plug->CachedParameterValue(Vst3IndexOf(*plug, 1)), 0.6f);
  tresult begin = kInternalError;
  // This thread has entered no role, so the gesture is refused with kResultFalse.
  std::thread other([&] { begin = plug->beginEdit(1); });
  other.join();
  EXPECT_EQ(begin, kResultFalse);
  Drop(plug);
  // A plug that was never opened answers kNotInitialized. It is counted by hand: the reference
  // taken here is given back by Release at the end, not by delete.
  auto* closed = new TVst3Plug();
  closed->AddReference();
  EXPECT_EQ(closed->beginEdit(1), kNotInitialized);
  EXPECT_EQ(closed->restartComponent(0), kNotInitialized);
  closed->TReferenceCountable::Release();
}

TEST_F(Vst3PlugDeathTest, AnExceptionOutOfAParameterCallAnswersItsFailureValueAndIsReportedOnce) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  const int gain = Vst3IndexOf(*plug, 1);
  ASSERT_GE(gain, 0);
  plug->ApplyParameterValue(gain, 0.75f);
  ASSERT_FLOAT_EQ(plug->ParameterValue(gain), 0.75f);
  TLogRecorder log;
  module.RequestThrow(kVst3ThrowParameters);
  EXPECT_EQ(plug->ParameterValue(gain), 0.0f);
  EXPECT_EQ(plug->ParameterDisplay(gain, 0.5f), TString());
  // A marker value: the failed conversion must leave the caller's variable as it was.
  float value = 7.0f;
  EXPECT_FALSE(plug->ParameterValueFromString(gain, TString("0.5"), value));
  EXPECT_EQ(value, 7.0f);
  plug->ApplyParameterValue(gain, 0.25f);  // the controller's side, at once on the GUI role
  // Throwing ends before the posted commands run, so that handling the failures does not cause new
  // ones.
  module.RequestThrow(0);
  Communicator().ProcessCommands();
  // The four are the value, the display text, the conversion from text and the set value. Each is
  // logged, but the warning checked next appears once for all of them.
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs",
                        u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its controller functions!"),
            4)
      << "each failing call logged";
  EXPECT_EQ(Logged(log, u"Warning Message",
                   u"Ouch. The VST3 plugin 'Lumbo Tests: Synth (from Lumbo Tests)' crashed in event, function or "
                   u"class: 'IEditController'"),
            1);
  // The host goes on with the plug-in, whose calls answer again.
  EXPECT_FLOAT_EQ(plug->ParameterValue(gain), 0.75f) << "the failed set changed nothing";
  plug->ApplyParameterValue(gain, 0.25f);
  EXPECT_FLOAT_EQ(plug->ParameterValue(gain), 0.25f);
  Drop(plug);
}
