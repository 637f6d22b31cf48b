#include "tests/hosting/Vst3PlugTestSupport.h"

#include <xmmintrin.h>

#include <string>
#include <thread>

using namespace Steinberg;

TEST_F(Vst3PlugTest, ModuleWithTwoAudioClassesIsAContainerListingBoth) {
  TTestModule module("Shell");
  TVst3Plug* plug = Open("Shell");
  EXPECT_TRUE(mOpened);
  EXPECT_TRUE(plug->IsShell());
  EXPECT_FALSE(plug->HasComponent());
  const TStringDeque contained = plug->ContainedPlugins();
  ASSERT_EQ(contained.size(), 2u) << "the controller class is no audio class";
  EXPECT_EQ(contained[0], TString("4C554D425445535450524F4300000002"));
  EXPECT_EQ(contained[1], TString("4C554D425445535450524F4300000102"));
  EXPECT_EQ(plug->PluginName(), TString("TestShell.vst3"));
  EXPECT_EQ(plug->DisplayName(), TString("TestShell.vst3"));
  EXPECT_EQ(plug->ProductName(), TString("TestShell.vst3"));
  EXPECT_EQ(module.Log().find("component.initialize"), std::string::npos);
  Drop(plug);

  // Each contained class opens on its own; a wanted id differing only in case is not found.
  plug = Open("Shell", 0, contained[1]);
  EXPECT_TRUE(mOpened);
  EXPECT_FALSE(plug->IsShell());
  EXPECT_EQ(plug->PluginName(), contained[1]);
  EXPECT_EQ(plug->ProductName(), TString("Shell Two"));
  Drop(plug);
  TLogRecorder log;
  plug = Open("Shell", 0, TString("4c554d425445535450524f4300000102"));
  EXPECT_FALSE(mOpened);
  EXPECT_EQ(Logged(log, u"Vst3Plugs", u"No matching VST3 audio module class found in file with id: 4c554d42"), 1);
  Drop(plug);
}

TEST_F(Vst3PlugTest, OneAudioClassAmongOthersIsTakenAndNamedWithoutTheVendorPrefix) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth");
  ASSERT_TRUE(mOpened);
  EXPECT_FALSE(plug->IsShell());
  EXPECT_TRUE(plug->IsSynth());
  EXPECT_EQ(plug->PluginName(), TString("4C554D425445535450524F4300000001"));
  EXPECT_EQ(plug->VendorName(), TString("Lumbo Tests"));
  EXPECT_EQ(plug->ProductName(), TString("Synth")) << "\"lumbo tests \" goes in any case";
  EXPECT_EQ(plug->DisplayName(), TString("Lumbo Tests: Synth"));
  Drop(plug);

  TTestModule effect("Effect");
  plug = Open("Effect");
  ASSERT_TRUE(mOpened);
  EXPECT_EQ(plug->ProductName(), TString("Effect")) << "\"Lumbo Tests: \" goes";
  EXPECT_FALSE(plug->IsSynth());
  Drop(plug);

  TTestModule other("Tail");
  plug = Open("Tail");
  ASSERT_TRUE(mOpened);
  EXPECT_EQ(plug->ProductName(), TString("Plug")) << "other names stay whole";
  EXPECT_EQ(plug->DisplayName(), TString("Lumbo Tests: Plug"));
  Drop(plug);
}

TEST_F(Vst3PlugTest, SingleComponentIsNeitherInitialisedTwiceNorConnected) {
  TTestModule module("Effect");
  TVst3Plug* plug = Open("Effect");
  ASSERT_TRUE(mOpened);
  EXPECT_TRUE(plug->IsSingleComponent());
  Drop(plug);
  EXPECT_EQ(module.Log(),
            "ModuleEntry;component.initialize;controller.setComponentHandler;component.getState;"
            "controller.setComponentState;processor.canProcessSampleSize;processor.getTailSamples;"
            "controller.setComponentHandler(null);component.terminate;component.~;ModuleExit;");
}

TEST_F(Vst3PlugTest, SplitSynthIsInitialisedConnectedAndTerminatedInOrder) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth");
  ASSERT_TRUE(mOpened);
  EXPECT_FALSE(plug->IsSingleComponent());
  EXPECT_NE(plug->Controller(), nullptr);
  Drop(plug);
  EXPECT_EQ(module.Log(),
            "ModuleEntry;component.initialize;controller.initialize;controller.setComponentHandler;"
            "component.connect;controller.connect;component.getState;controller.setComponentState;"
            "processor.canProcessSampleSize;processor.getTailSamples;"
            "controller.disconnect;component.disconnect;controller.setComponentHandler(null);"
            "component.terminate;controller.terminate;component.~;controller.~;ModuleExit;");
}

TEST_F(Vst3PlugTest, InitializeAnswersDecideAndFailuresReleaseEverything) {
  const struct {
    const char* kind;
    bool opens;
    const char16_t* message;
  } kCases[] = {
      {"InitNotImpl", true, nullptr},
      {"InitFalse", false, u"Failed to initialize plugin component"},
      {"No32", false, u"Plugin doesn't support 32bit floating point processing, which is required by Korvane Lumbo."},
  };
  for (const auto& entry : kCases) {
    TTestModule module(entry.kind);
    TLogRecorder log;
    TVst3Plug* plug = Open(entry.kind);
    EXPECT_EQ(mOpened, entry.opens) << entry.kind;
    if (entry.message != nullptr) {
      EXPECT_EQ(CountLogged(log, u"Vst3Plugs", entry.message), 1) << entry.kind;
      EXPECT_EQ(CountLogged(log, u"Vst3Plugs", u"Failed to load plugin instance"), 1) << entry.kind;
      EXPECT_FALSE(plug->HasComponent());
      const std::string calls = module.Log();
      EXPECT_NE(calls.find("component.terminate;"), std::string::npos) << calls;
      EXPECT_NE(calls.find("component.~;"), std::string::npos) << calls;
      EXPECT_EQ(calls.substr(calls.size() - 11), "ModuleExit;") << "unloaded at once: " << calls;
    }
    Drop(plug);
  }
}

TEST_F(Vst3PlugTest, InfiniteTailSwitchesAutoSuspendOffAndIsLoggedEitherWay) {
  TTestModule module("Tail");
  for (const bool autoSuspend : {true, false}) {
    TLogRecorder log;
    auto* plug = new TVst3Plug();
    plug->AddReference();
    TAudioPluginCachedSettings settings;
    settings.mAutoSuspend = autoSuspend;
    ASSERT_TRUE(plug->Open(TString(Vst3TestBundle("Tail").c_str()), TString(), &settings, 0, 44100, 256));
    EXPECT_FALSE(plug->CanAutoSuspend());
    EXPECT_EQ(CountLogged(log, u"Vst3Plugs",
                          u"Disabled auto-suspending for plugin 'Lumbo Tests: Plug' (it reports an infinite tail)"),
              1);
    Drop(plug);
  }
}

TEST_F(Vst3PlugTest, ForUseActivatesAndReleaseDeactivatesFirst) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  EXPECT_TRUE(plug->IsActive());
  EXPECT_TRUE(plug->NeedsIdle());
  module.Clear();
  plug->Close();
  EXPECT_FALSE(plug->NeedsIdle());
  plug->TReferenceCountable::Release();
  const std::string calls = module.Log();
  EXPECT_EQ(calls.rfind("component.setActive(0);", 0), 0u) << calls;
}

TEST_F(Vst3PlugTest, HostContextAnswersBothHandlersAndTheHostApplication) {
  TTestModule module("Effect");
  TVst3Plug* plug = Open("Effect");
  void* object = nullptr;
  auto* handler = static_cast<Vst::IComponentHandler*>(plug);
  EXPECT_EQ(handler->queryInterface(Vst::IUnitHandler::iid, &object), kResultOk);
  EXPECT_EQ(object, static_cast<Vst::IUnitHandler*>(plug));
  EXPECT_EQ(handler->queryInterface(Vst::IHostApplication::iid, &object), kResultOk);
  EXPECT_EQ(object, static_cast<Vst::IHostApplication*>(&mHost));
  EXPECT_EQ(handler->queryInterface(Vst::IEditController::iid, &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(handler->addRef(), 1000u);
  Drop(plug);
}

TEST_F(Vst3PlugTest, PluginsFloatingPointWordStaysOnItsRoleAndNeverReachesTheHost) {
  TTestModule module("Ftz");
  TVst3Plug* plug = Open("Ftz");
  ASSERT_TRUE(mOpened);
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    const uint32_t host = _mm_getcsr();
    EXPECT_NE(plug->FloatingPointState(kThreadRoleAudio) & 0x8000u, 0u) << "flush-to-zero before the first call";
    uint32_t seen = 0;
    plug->GuardedCall(TVst3Plug::TCallKind::kProcessor, [&] { return plug->Processor()->setProcessing(1); });
    EXPECT_EQ(_mm_getcsr(), host);
    plug->GuardedCall(TVst3Plug::TCallKind::kProcessor, [&] {
      seen = _mm_getcsr();
      return kResultOk;
    });
    EXPECT_EQ(seen & 0x8000u, 0u) << "the next Audio-role call starts as the plug-in left it";
    EXPECT_EQ(_mm_getcsr(), host);
    Manager().LeaveRole(kThreadRoleAudio);
  });
  audio.join();
  // The GUI role keeps its own word.
  uint32_t gui = 0;
  plug->GuardedCall(TVst3Plug::TCallKind::kProcessor, [&] {
    gui = _mm_getcsr();
    return kResultOk;
  });
  EXPECT_NE(gui & 0x8000u, 0u);
  Drop(plug);
}

TEST_F(Vst3PlugTest, OpenAndCloseEveryTestPluginManyTimes) {
  for (const char* kind : {"Effect", "Synth", "Shell", "InitNotImpl", "InitFalse", "No32", "Tail", "Crash", "Ftz", "Waves"}) {
    for (int round = 0; round < 100; ++round) {
      TVst3Plug* plug = Open(kind, round % 2);
      Drop(plug);
    }
  }
}

TEST_F(Vst3PlugTest, LogInfoListsTheCapabilitiesAndIsTheInfoTextOfTheDevice) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  // The class identifier as 32 hexadecimal digits; of the ten parameters the five the host
  // offers; the synth's event input and stereo output.
  const std::string expected =
      "Name: 'Lumbo Tests: Synth'\nVendor: 'Lumbo Tests'\nUnique ID: '4C554D425445535450524F4300000001'\n"
      "Loaded from: '" + Vst3TestBundle("Synth") + "'\nNumber of Parameters: 5\n"
      "Number of Audio Input & Output Busses: 0, 1\nNumber of MIDI Input & Output Busses: 1, 0\n"
      "Latency: 0 Samples (0 ms)\nIs Synth: 'YES', Can receive MIDI: 'YES'\n"
      "Can AutoSuspend: 'NO', Static Buffers: 'NO', Supports MP: 'YES'\nAuto-scale Editor: 'NO'\nIs Bridged: 'NO'";
  EXPECT_EQ(plug->LogInfo().ToStdString(TString::kEncodingUtf8), expected);
  // What the device's options button shows, asked of the plug-in as the device knows it.
  const TAudioPlugin& asDevice = *plug;
  EXPECT_EQ(asDevice.InfoText().ToStdString(TString::kEncodingUtf8), expected);
  Drop(plug);
}


TEST_F(Vst3PlugDeathTest, CrashesAreCaughtLoggedEachTimeAndBoxedOnce) {
  TTestModule module("Crash");
  TLogRecorder log;
  TVst3Plug* plug = Open("Crash");
  ASSERT_TRUE(mOpened);
  module.RequestCrash(true);
  const auto crashingCall = [&] {
    uint32 tail = 7;
    const tresult result = plug->GuardedCall(TVst3Plug::TCallKind::kProcessor, [&] {
      tail = plug->Processor()->getTailSamples();
      return kResultOk;
    });
    EXPECT_EQ(result, kInternalError);
    EXPECT_EQ(tail, 7u);
  };
  crashingCall();
  crashingCall();
  module.RequestCrash(false);
  Communicator().ProcessCommands();
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs",
                        u"Plugin 'Lumbo Tests: Plug' crashed while calling one of its processor functions!"),
            2);
  EXPECT_EQ(Logged(log, u"Warning Message", u"Ouch. The VST3 plugin 'Lumbo Tests: Plug (from Lumbo Tests)'"), 1);
  Drop(plug);

  // Made while the back end scans: no box at all.
  mHost.SetScanning(true);
  TLogRecorder scanLog;
  plug = Open("Crash");
  mHost.SetScanning(false);
  EXPECT_FALSE(plug->ShowsFatalErrors());
  module.RequestCrash(true);
  crashingCall();
  module.RequestCrash(false);
  Communicator().ProcessCommands();
  EXPECT_EQ(Logged(scanLog, u"Warning Message", u"Ouch."), 0);
  EXPECT_EQ(Logged(scanLog, u"Vst3Plugs", u"Plugin 'Lumbo Tests: Plug' crashed"), 1);
  Drop(plug);
}
