/*
 * Runs test plug-ins through the host's VST3 processing path and checks what reaches them and what
 * comes back. The processing tests load a bundle with TTestModule, open it with Open, call
 * ProcessBlock on a separate thread that holds kThreadRoleAudio, and join that thread before
 * reading results. The module's log collects plug-in calls as one text, so a test that compares it
 * whole clears it right before the step under test. Crashes in processing are recorded on the
 * audio thread and reach the host's log through Idle on the test's own thread. Transport
 * conversion is tested directly, without a plug-in.
 */
#include "player/HostTimeInfo.h"
#include "tests/hosting/Vst3PlugTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

using namespace Steinberg;

TEST_F(Vst3PlugTest, EffectBusesAndUnityPassThroughWithoutAllocation) {
  TTestModule module("Effect");
  TVst3Plug* plug = Open("Effect", 1);
  ASSERT_TRUE(mOpened);
  // The number is the SDK's speaker bit mask: left is 1 and right is 2, so stereo is 3. Searching
  // for the text, not comparing the whole log, leaves room for the other calls made while opening.
  EXPECT_NE(module.Log().find("processor.setBusArrangements in=3 out=3;"), std::string::npos)
      << "a stereo default output: stereo everywhere";
  ASSERT_EQ(plug->InputBusCount(), 1);
  EXPECT_EQ(plug->InputBusChannelCount(0), 2);
  EXPECT_EQ(plug->InputBusType(0), 0);
  EXPECT_TRUE(plug->InputBuses()[0].mActive);
  ASSERT_EQ(plug->OutputBusCount(), 1);
  EXPECT_EQ(plug->OutputBusChannelCount(0), 2);
  EXPECT_EQ(plug->OutputBusName(0), TString("Out"));
  EXPECT_FALSE(plug->ReceivesMidi());

  constexpr int kFrames = 64;
  TVst3Block input(2, kFrames);
  TVst3Block output(2, kFrames);
  // The two channels carry different ramps, so swapped channels, a shifted frame or a copied
  // channel would all fail the comparison at the end.
  for (int i = 0; i < kFrames; ++i) {
    input.mData[0][static_cast<size_t>(i)] = 0.01f * static_cast<float>(i);
    input.mData[1][static_cast<size_t>(i)] = -0.5f + 0.003f * static_cast<float>(i);
  }
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, kFrames);  // warm-up
    // The warm-up block lies outside the measured part, so one-time costs of the first call do not
    // count. The counter belongs to the calling thread, which is why it is read here and not after
    // the join.
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (int block = 0; block < 4; ++block) {
      plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, kFrames);
    }
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
    Manager().LeaveRole(kThreadRoleAudio);
  });
  audio.join();
  EXPECT_EQ(output.mData, input.mData) << "unity gain, bit for bit";
  Drop(plug);
}

TEST_F(Vst3PlugTest, SynthGetsNotesAndMappedControllersButNoProgramChanges) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  EXPECT_NE(module.Log().find("processor.setBusArrangements in= out=3;"), std::string::npos)
      << "a synth proposes no input and one arrangement per output";
  EXPECT_EQ(plug->InputBusCount(), 0);
  EXPECT_EQ(plug->OutputBusCount(), 1);
  EXPECT_TRUE(plug->ReceivesMidi());
  constexpr int kFrames = 128;
  TVst3Block output(2, kFrames);
  THostTimeInfo time;
  time.mFlags = THostTimeInfo::kAllValid;
  time.mBeatPosition = 9.5;
  time.mBarStart = 12.0;
  time.mSignatureNumerator = 4;
  time.mSignatureDenominator = 4;
  struct TReceived {
    std::vector<std::array<int, 4>> mMessages;
  } received;
  // The receiver is a plain function pointer with a context pointer, so the lambda can capture
  // nothing and gets the list through its first argument.
  plug->SetMidiOutputReceiver(&received, [](void* receiver, int status, int data1, int data2, int offset) {
    static_cast<TReceived*>(receiver)->mMessages.push_back({status, data1, data2, offset});
  });
  // The four messages have different offsets, so the log shows which one survived. The note
  // becomes the single event. Controller 7 on channel 0 becomes a parameter change at frame 5,
  // with 127 / 127 = 1.0. The controller on channel 1 and the program change leave no trace.
  plug->QueueMidiEvent(TMidiEvent{0x90, 60, 100, 3});
  plug->QueueMidiEvent(TMidiEvent{0xB0, 7, 127, 5});
  plug->QueueMidiEvent(TMidiEvent{0xB1, 7, 64, 6});  // channel 1: not mapped
  plug->QueueMidiEvent(TMidiEvent{0xC0, 5, 0, 7});
  module.Clear();
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    // A synth without input buses gets a null input pointer; the host must not touch it.
    plug->ProcessBlock(nullptr, output.mPointers.data(), &time, kFrames);
    Manager().LeaveRole(kThreadRoleAudio);
  });
  audio.join();
  // The bar start handed in lies after the position, so the host steps back one 4/4 bar: 12.0 -
  // 4.0 = 8.0, the start of the bar that contains beat 9.5.
  EXPECT_EQ(module.Log(), "process.events 1;process.param 7=1.0000@5;process.bar 8.00;");
  // The synth's notes out: the early one at 0, the one past the block at its last frame, the
  // one on bus 1 dropped.
  EXPECT_EQ(received.mMessages,
            (std::vector<std::array<int, 4>>{{0x90, 61, 127, 0}, {0x90, 62, 127, kFrames - 1}}));
  // The receiver points at a local of this test, so it is taken out before that local goes away.
  plug->SetMidiOutputReceiver(nullptr, nullptr);

  TAudioPluginChannelInfo channel;
  channel.mTrackIndex = 3;
  channel.mName = TString("Drums");
  channel.mHasColor = true;
  channel.mRed = 0x10;
  channel.mGreen = 0x20;
  channel.mBlue = 0x30;
  plug->SetChannelInfoCopy(channel);
  module.Clear();
  // Storing the copy and announcing it are separate steps. The log is cleared between them, so the
  // call checked next comes from the announcement. It carries the track index counted from one (3
  // becomes 4) and the colour as opaque alpha, red, green, blue.
  plug->OnChannelInfoChanged();
  EXPECT_EQ(module.Log(), "controller.channel Drums 4 ff102030;");
  Drop(plug);
}

TEST(Vst3ProcessContext, TransportTable) {
  // Bar length in quarter notes is numerator * 4 / denominator: 4 for 4/4, 3 for 3/4 and also 3
  // for 6/8. A bar start after the position moves back by whole bars until it is at or before it:
  // 20.0 - 3 * 4 = 8.0 for position 9.5, and 6.0 - 3 = 3.0 in 6/8 for position 4.0. In the fourth
  // row one bar back from 3.0 would be negative, so the value stays.
  const struct {
    double position;
    double barStart;
    int numerator;
    int denominator;
    double bar;
  } kCases[] = {
      {8.0, 8.0, 4, 4, 8.0},
      {9.5, 12.0, 4, 4, 8.0},
      {9.5, 20.0, 4, 4, 8.0},
      {1.0, 3.0, 4, 4, 3.0},  // below one bar: kept
      {7.0, 9.0, 3, 4, 6.0},
      {4.0, 6.0, 6, 8, 3.0},
  };
  for (const auto& entry : kCases) {
    THostTimeInfo time;
    time.mFlags = THostTimeInfo::kAllValid;
    time.mBeatPosition = entry.position;
    time.mBarStart = entry.barStart;
    time.mSignatureNumerator = entry.numerator;
    time.mSignatureDenominator = entry.denominator;
    // 133 has an exact float representation, so the widened tempo can be compared with plain
    // equality.
    time.mTempo = 133.0f;
    time.mPlaying = true;
    Vst::ProcessContext context{};
    ASSERT_TRUE(FillVst3ProcessContext(time, context));
    EXPECT_DOUBLE_EQ(context.barPositionMusic, entry.bar) << entry.position << " " << entry.barStart;
    // The whole state word is compared, so a missing validity bit fails the test and so does an
    // extra one.
    EXPECT_EQ(context.state, 0x3F00u | Vst::ProcessContext::kPlaying);
    EXPECT_EQ(context.tempo, 133.0);
  }
  THostTimeInfo none;
  // A false result must leave the caller's context as it was. The odd tempo set beforehand would
  // reveal a context that was cleared or half filled.
  Vst::ProcessContext kept{};
  kept.tempo = 99.0;
  EXPECT_FALSE(FillVst3ProcessContext(none, kept));
  EXPECT_EQ(kept.tempo, 99.0) << "a record without flags keeps the previous context";
}

// Each block crashes inside the plug-in, yet the caller's loop runs on and gets its input back as
// output. The crash count and the log entries both end at 66.
TEST_F(Vst3PlugDeathTest, ProcessCrashesAreLoggedUpToTheSixtySixthTime) {
  TTestModule module("Crash");
  TVst3Plug* plug = Open("Crash", 1);
  ASSERT_TRUE(mOpened);
  TVst3Block input(2, 32);
  TVst3Block output(2, 32);
  for (int i = 0; i < 32; ++i) {
    input.mData[0][static_cast<size_t>(i)] = 0.25f + 0.01f * static_cast<float>(i);
    input.mData[1][static_cast<size_t>(i)] = -0.125f;
  }
  TLogRecorder log;
  module.RequestCrash(true);
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    // One block more than the limit: without the 67th, a count that never stops would also read
    // 66.
    for (int block = 0; block < 67; ++block) {
      plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, 32);
    }
    Manager().LeaveRole(kThreadRoleAudio);
  });
  audio.join();
  module.RequestCrash(false);
  EXPECT_EQ(plug->ProcessCrashCount(), 66);
  // This has to come before Idle, since Idle is what moves the recorded crashes into the log.
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs", u"Plugin 'Lumbo Tests: Plug' crashed in its audio process function!"), 0)
      << "the audio thread writes no log";
  plug->Idle();  // the GUI side writes what the audio thread recorded
  EXPECT_EQ(output.mData, input.mData) << "a crashed effect passes its input";
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs", u"Plugin 'Lumbo Tests: Plug' crashed in its audio process function!"), 66);
  // The notice that logging ends comes once, in addition to the 66 crash lines.
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs", u"Will stop logging errors from this plug now to prevent flooding the log..."),
            1);
  Drop(plug);
}

TEST_F(Vst3PlugDeathTest, AnExceptionOutOfProcessIsCaughtWithoutAllocatingAndReportedFromTheGuiSide) {
  TTestModule module("Effect");
  TVst3Plug* plug = Open("Effect", 1);
  ASSERT_TRUE(mOpened);
  constexpr int kFrames = 32;
  TVst3Block input(2, kFrames);
  TVst3Block output(2, kFrames);
  for (int i = 0; i < kFrames; ++i) {
    input.mData[0][static_cast<size_t>(i)] = 0.125f + 0.01f * static_cast<float>(i);
    input.mData[1][static_cast<size_t>(i)] = -0.25f;
  }
  const std::u16string failed = u"Plugin 'Lumbo Tests: Effect' crashed in its audio process function!";
  TLogRecorder log;
  // The -1 values mark a measurement that never ran. The check after the join would then fail
  // instead of comparing two meaningless numbers.
  int64_t throwCost = -1;
  int64_t blocksCost = -1;
  int loggedOnTheAudioThread = -1;
  // The thread gets a name of its own because the warning text checked below quotes the name of
  // the thread that failed.
  std::thread audio([&] {
    ::pthread_setname_np(::pthread_self(), "TestAudio");
    Manager().EnterRole(kThreadRoleAudio);
    plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, kFrames);  // warm-up
    module.RequestThrow(kVst3ThrowProcess);
    // The first failing block finds the unwinder's way through the host's frames.
    plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, kFrames);
    {
      const AllocationTrap::TScopedRealtimeThread realtime;
      // What the plug-in's own throw costs (its exception object and text)...
      int64_t before = AllocationTrap::ThreadAllocationCount();
      // The same throw, caught inside the module, serves as the yardstick. Comparing with it keeps
      // the test independent of how many allocations one exception takes.
      EXPECT_TRUE(module.ThrowAndCatch());
      throwCost = AllocationTrap::ThreadAllocationCount() - before;
      // ...is all that two failing blocks cost: catching, silencing and reporting add nothing.
      std::fill(output.mData[0].begin(), output.mData[0].end(), 9.0f);
      before = AllocationTrap::ThreadAllocationCount();
      plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, kFrames);
      plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, kFrames);
      blocksCost = AllocationTrap::ThreadAllocationCount() - before;
    }
    module.RequestThrow(0);
    loggedOnTheAudioThread = CountLogged(log, u"Vst3Plugs", failed);
    Manager().LeaveRole(kThreadRoleAudio);
  });
  audio.join();
  ASSERT_GE(throwCost, 0);
  EXPECT_EQ(blocksCost, 2 * throwCost);
  // Channel 0 was filled with 9.0 before the last two failing blocks, so equal data proves that
  // they wrote the output themselves and it is not left over from the warm-up.
  EXPECT_EQ(output.mData, input.mData) << "a failed effect passes its input";
  // One failure came before the measured part and two inside it; the warm-up block and
  // ThrowAndCatch do not count.
  EXPECT_EQ(plug->ProcessCrashCount(), 3);
  EXPECT_EQ(loggedOnTheAudioThread, 0) << "the audio thread neither logs nor formats";
  // The GUI side's idle call writes what the audio thread recorded, and the box comes once.
  plug->Idle();
  // The message box goes through the communicator's command queue, so it appears in the log after
  // the queue has been worked off.
  Communicator().ProcessCommands();
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs", failed), 3);
  EXPECT_EQ(Logged(log, u"Warning Message",
                   u"Ouch. The VST3 plugin 'Lumbo Tests: Effect (from Lumbo Tests)' crashed in event, function or "
                   u"class: 'Process', Thread: 'TestAudio'"),
            1);
  // The host goes on, and so does the plug-in: blocks reach it again.
  std::thread again([&] {
    Manager().EnterRole(kThreadRoleAudio);
    plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, kFrames);
    Manager().LeaveRole(kThreadRoleAudio);
  });
  again.join();
  EXPECT_EQ(plug->ProcessCrashCount(), 3);
  EXPECT_EQ(output.mData, input.mData);
  Drop(plug);
  // Dropping the plug adds no further crash lines: the three were written once and not repeated.
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs", failed), 3);
}

TEST_F(Vst3PlugTest, ArrangementsBusesAndChannelDealing) {
  TTestModule module("Router");
  TVst3Plug* plug = Open("Router", 1);
  ASSERT_TRUE(mOpened);
  const std::string calls = module.Log();
  EXPECT_NE(calls.find("processor.setBusArrangements in=1,1 out=1;"), std::string::npos)
      << "a side chain and a mono default output: two inputs and one output, all mono; " << calls;
  EXPECT_NE(calls.find("component.activateBus(event,in,0,1);component.activateBus(event,in,1,0);"), std::string::npos)
      << calls;
  EXPECT_NE(calls.find("component.activateBus(audio,in,0,1);component.activateBus(audio,in,1,0);"
                       "component.activateBus(audio,out,0,1);"),
            std::string::npos)
      << calls;
  ASSERT_EQ(plug->InputBusCount(), 2);
  EXPECT_EQ(plug->InputBusType(0), 0);
  EXPECT_EQ(plug->InputBusType(1), 1);
  EXPECT_TRUE(plug->InputBuses()[0].mActive);
  EXPECT_FALSE(plug->InputBuses()[1].mActive);
  EXPECT_EQ(plug->OutputBusChannelCount(0), 1);

  // Host channels 0-1 go to the first bus and 2-3 to the second, which is passed silent.
  TVst3Block input(4, 16);
  TVst3Block output(1, 16);
  // The first sample of channel c is c + 1, so the value the plug-in logs names the host channel
  // it came from: 1.0 is channel 0 and 3.0 is channel 2.
  for (int c = 0; c < 4; ++c) {
    input.mData[static_cast<size_t>(c)][0] = static_cast<float>(c + 1);
  }
  THostTimeInfo time;
  time.mFlags = THostTimeInfo::kAllValid;
  time.mSignatureNumerator = 4;
  time.mSignatureDenominator = 4;
  // The bend is a 14-bit value, 64 * 128 + 0 = 8192 out of 16383, which the log rounds to 0.5000.
  plug->QueueMidiEvent(TMidiEvent{0xE0, 0, 64, 2});  // pitch bend, centre
  module.Clear();
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), &time, 16);
    Manager().LeaveRole(kThreadRoleAudio);
  });
  audio.join();
  // The inactive bus still gets the host's samples (first=3.0); its silence shows in the flag and
  // not in cleared buffers.
  EXPECT_EQ(module.Log(),
            "process.in0 ch=2 silent=0 first=1.0;process.in1 ch=2 silent=1 first=3.0;"
            "process.param 1=0.5000@2;process.bar 0.00;");

  // The user's flags stay by position when the plug-in reports a changed layout; the bus
  // added later gets a record but no buffer.
  plug->SetInputBusActive(1, true);
  // The exported function can be out of reach of the global lookup when the plug-in was loaded
  // with local symbols. RTLD_NOLOAD then finds the library already in memory and does not load
  // another. Closing that handle gives back just the extra reference, so the function pointer
  // stays valid.
  auto grow = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "LumboTestPluginAddInputBus"));
  if (grow == nullptr) {
    void* handle = ::dlopen((Vst3TestBundle("Router") + "/Contents/x86_64-linux/TestRouter.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    grow = reinterpret_cast<void (*)(int)>(::dlsym(handle, "LumboTestPluginAddInputBus"));
    ::dlclose(handle);
  }
  ASSERT_NE(grow, nullptr);
  grow(1);
  // The plug-in's own notification makes the host read the buses again. The switch goes back right
  // after it, and the checks below look at what the host has stored.
  EXPECT_EQ(plug->restartComponent(Vst::kIoChanged), kResultOk);
  grow(0);
  ASSERT_EQ(plug->InputBusCount(), 3);
  EXPECT_TRUE(plug->InputBuses()[0].mActive);
  EXPECT_TRUE(plug->InputBuses()[1].mActive);
  EXPECT_FALSE(plug->InputBuses()[2].mActive);
  EXPECT_EQ(plug->InputBusBufferCount(), 2);
  Drop(plug);
}

TEST_F(Vst3PlugTest, ImpossibleChannelCountsFallBackToTheProposedArrangement) {
  TTestModule module("Router");
  auto* badCount = reinterpret_cast<void (*)(int)>(::dlsym(module.Handle(), "LumboTestPluginBadChannelCount"));
  ASSERT_NE(badCount, nullptr);
  // One value is below any valid count and one is far above. Both are set before Open, because the
  // host asks for the channel counts while opening.
  for (const int count : {-3, 1000}) {
    badCount(count);
    module.Clear();
    TVst3Plug* plug = Open("Router", 1);
    ASSERT_TRUE(mOpened);
    EXPECT_NE(module.Log().find("processor.setBusArrangements in=3,3 out=3;"), std::string::npos) << module.Log();
    ASSERT_EQ(plug->OutputBusCount(), 1);
    EXPECT_EQ(plug->OutputBusChannelCount(0), 2) << "the proposed stereo, not " << count;
    Drop(plug);
  }
  // The setting lives in the library and not in a plug instance, so it is reset for whatever opens
  // this bundle next.
  badCount(0);
}

TEST_F(Vst3PlugTest, SynthWithThreeOutputsProposesThreeStereoOutputs) {
  TTestModule module("Waves");
  TVst3Plug* plug = Open("Waves", 1);
  ASSERT_TRUE(mOpened);
  EXPECT_NE(module.Log().find("processor.setBusArrangements in= out=3,3,3;"), std::string::npos) << module.Log();
  EXPECT_EQ(plug->InputBusCount(), 0);
  ASSERT_EQ(plug->OutputBusCount(), 3);
  for (int bus = 0; bus < 3; ++bus) {
    EXPECT_EQ(plug->OutputBusChannelCount(bus), 2);
  }
  Drop(plug);
}

TEST_F(Vst3PlugTest, SynthPlaysANoteBitIdenticallyInTwoRuns) {
  constexpr int kFrames = 128;
  std::vector<std::vector<float>> runs[2];
  for (auto& run : runs) {
    // Module and plug are created anew in each round, so no voice or phase of the first run can
    // reach the second.
    TTestModule module("Synth");
    TVst3Plug* plug = Open("Synth", 1);
    ASSERT_TRUE(mOpened);
    THostTimeInfo time;
    plug->QueueMidiEvent(TMidiEvent{0x90, 60, 100, 3});
    std::thread audio([&] {
      Manager().EnterRole(kThreadRoleAudio);
      for (int block = 0; block < 3; ++block) {
        TVst3Block output(2, kFrames);
        plug->ProcessBlock(nullptr, output.mPointers.data(), &time, kFrames);
        // Each block appends its two channels, so three blocks give six entries, and entry 0 is
        // the left channel of the first block. Frame 2 there lies just before the note at offset
        // 3.
        run.insert(run.end(), output.mData.begin(), output.mData.end());
      }
      Manager().LeaveRole(kThreadRoleAudio);
    });
    audio.join();
    Drop(plug);
  }
  ASSERT_EQ(runs[0].size(), 6u);
  EXPECT_EQ(runs[0][0][2], 0.0f) << "silent before the note";
  float loudest = 0.0f;
  for (const auto& channel : runs[0]) {
    for (float sample : channel) {
      loudest = std::max(loudest, std::abs(sample));
    }
  }
  // Two silent runs would also be identical, so this check gives the comparison below its meaning.
  EXPECT_GT(loudest, 0.2f) << "the note sounds";
  EXPECT_TRUE(runs[0] == runs[1]) << "bit for bit";
}

TEST_F(Vst3PlugTest, ViewFromTheControllerWhenCreateViewYieldsNothing) {
  TTestModule module("Router");
  TVst3Plug* plug = Open("Router", 1);
  ASSERT_TRUE(mOpened);
  const std::string calls = module.Log();
  EXPECT_NE(calls.find("controller.createView(name);controller.createView();view.made;view.~;"), std::string::npos)
      << "asked by name, without, then the controller's own; released at once: " << calls;
  EXPECT_TRUE(plug->HasEditor());
  // Each view belongs to the caller and is released here. Repeating it shows that the controller
  // hands out a view every time and not just once.
  for (int round = 0; round < 20; ++round) {
    IPlugView* view = plug->CreatePlugView();
    ASSERT_NE(view, nullptr);
    view->release();
  }
  Drop(plug);

  TTestModule synth("Synth");
  plug = Open("Synth", 1);
  EXPECT_FALSE(plug->HasEditor()) << "the SDK's controller makes no view";
  Drop(plug);
}
