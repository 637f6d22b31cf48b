/*
 * Opens the test plug-ins through TVst3Plug and checks two sides of it: what the plug reports and
 * logs, and what the plug-in itself recorded of the calls it got. Most tests first make a
 * TTestModule, because the call log lives in the plug-in's library and is read after the host has
 * let go of it. Then follow Open, the checks and Drop, and the log is read after Drop where the
 * teardown calls matter. The last two tests make the plug-in crash or throw inside guarded calls
 * and count the log lines and warning boxes that result.
 */
#include "tests/hosting/Vst3PlugTestSupport.h"

#include <xmmintrin.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Steinberg;

// Opened without a class id, a module with two audio classes becomes a shell: Open succeeds but
// makes no component, so the log may hold no component.initialize. The three names then all fall
// back to the bundle's file name.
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
  // Logged compares only how a line begins, so the first eight digits of the id are enough.
  EXPECT_EQ(Logged(log, u"Vst3Plugs", u"No matching VST3 audio module class found in file with id: 4c554d42"), 1);
  // Open takes a reference before it tries to load, so a plug that failed to open is dropped like
  // any other.
  Drop(plug);
}

// ProductName loses a vendor name at the front of the class name, whether a space or a colon
// follows it, and DisplayName puts the vendor back in the form "Vendor: Product".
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

// When one object is both component and controller, it gets one initialize and one terminate, both
// logged as the component's, and no connect or disconnect. It still gets its own state handed back
// through setComponentState.
TEST_F(Vst3PlugTest, SingleComponentIsNeitherInitialisedTwiceNorConnected) {
  TTestModule module("Effect");
  TVst3Plug* plug = Open("Effect");
  ASSERT_TRUE(mOpened);
  EXPECT_TRUE(plug->IsSingleComponent());
  Drop(plug);
  // The log is compared whole, so an added, missing or moved call fails the test. It can be read
  // after Drop because the module object keeps the library mapped; ModuleExit at its end shows
  // that the host has given the module up all the same.
  EXPECT_EQ(module.Log(),
            "ModuleEntry;component.initialize;controller.setComponentHandler;component.getState;"
            "controller.setComponentState;processor.canProcessSampleSize;processor.getTailSamples;"
            "controller.setComponentHandler(null);component.terminate;component.~;ModuleExit;");
}

// The component is initialised before the controller, and the state is passed on only once the two
// are connected. Going down, both are disconnected and the handler is taken away before either is
// terminated, and both are terminated before either is destroyed.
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

// Each case names a plug-in, whether it opens and, if not, the reason logged. A failed open logs
// that reason and the general line once each. component.terminate is expected even where the
// initialisation itself failed.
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
    // Made anew for each case, so that the call log holds the calls of this case alone.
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
      // "ModuleExit;" has 11 characters, hence the last 11 of the log. The check stands before
      // Drop on purpose: the failed Open itself must have unloaded the module, not the later
      // Close.
      EXPECT_EQ(calls.substr(calls.size() - 11), "ModuleExit;") << "unloaded at once: " << calls;
    }
    Drop(plug);
  }
}

TEST_F(Vst3PlugTest, InfiniteTailSwitchesAutoSuspendOffAndIsLoggedEitherWay) {
  TTestModule module("Tail");
  for (const bool autoSuspend : {true, false}) {
    TLogRecorder log;
    // The fixture's Open passes no cached settings, so the plug is made and referenced by hand
    // here. With the setting on or off the result has to be the same: no auto-suspend and one log
    // line.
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
  // Clears away the calls of the opening, so that the log begins with the first call of the
  // release.
  module.Clear();
  // Close and Release are called apart rather than through Drop, so that the plug can still be
  // asked for NeedsIdle between them.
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
  // Compared after the cast to the interface, since the base classes of one object can lie at
  // different addresses.
  EXPECT_EQ(object, static_cast<Vst::IUnitHandler*>(plug));
  EXPECT_EQ(handler->queryInterface(Vst::IHostApplication::iid, &object), kResultOk);
  // The host application is not the plug but the fixture's host object, reached through the plug's
  // queryInterface.
  EXPECT_EQ(object, static_cast<Vst::IHostApplication*>(&mHost));
  EXPECT_EQ(handler->queryInterface(Vst::IEditController::iid, &object), kNoInterface);
  // The pointer still held the previous answer before this query, so null shows that a refused
  // query clears it.
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(handler->addRef(), 1000u);
  Drop(plug);
}

// The 0x8000 bit of the MXCSR register is flush-to-zero. The plug holds one such word for each
// role: a guarded call runs with the role's word, keeps what the plug-in left in it for the next
// call, and gives the thread its own word back.
TEST_F(Vst3PlugTest, PluginsFloatingPointWordStaysOnItsRoleAndNeverReachesTheHost) {
  TTestModule module("Ftz");
  TVst3Plug* plug = Open("Ftz");
  ASSERT_TRUE(mOpened);
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    // Read after the role is entered, so that a change made by entering it would not be put down
    // to the plug-in.
    const uint32_t host = _mm_getcsr();
    EXPECT_NE(plug->FloatingPointState(kThreadRoleAudio) & 0x8000u, 0u) << "flush-to-zero before the first call";
    uint32_t seen = 0;
    // This plug-in switches flush-to-zero off during the call. The host must not see that
    // afterwards, but the next guarded call must.
    plug->GuardedCall(TVst3Plug::TCallKind::kProcessor, [&] { return plug->Processor()->setProcessing(1); });
    EXPECT_EQ(_mm_getcsr(), host);
    // Calls nothing of the plug-in; it only reads the register inside the guard, where the
    // plug-in's word is in force.
    plug->GuardedCall(TVst3Plug::TCallKind::kProcessor, [&] {
      seen = _mm_getcsr();
      return kResultOk;
    });
    EXPECT_EQ(seen & 0x8000u, 0u) << "the next Audio-role call starts as the plug-in left it";
    EXPECT_EQ(_mm_getcsr(), host);
    Manager().LeaveRole(kThreadRoleAudio);
  });
  // Joined before the next check, so that the Audio role's word has already changed when the GUI
  // role's is read.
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

// round % 2 alternates between scanning and use, so each kind is opened fifty times either way. No
// TTestModule is held here, so the test itself does not keep the library loaded between rounds.
// mOpened goes unchecked, since InitFalse and No32 do not open and must be dropped cleanly too.
TEST_F(Vst3PlugTest, OpenAndCloseEveryTestPluginManyTimes) {
  for (const char* kind : {"Effect", "Synth", "Shell", "InitNotImpl", "InitFalse", "No32", "Tail", "Crash", "Ftz", "Waves"}) {
    for (int round = 0; round < 100; ++round) {
      TVst3Plug* plug = Open(kind, round % 2);
      Drop(plug);
    }
  }
}

TEST_F(Vst3PlugTest, LogInfoListsTheCapabilitiesAndIsTheInfoTextOfTheDevice) {
  // Held for its fresh settings only; this test reads no call log.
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
  // The whole text has to agree, line ends included. Bus counts give the inputs first: "0, 1" is
  // no audio input and one output, "1, 0" one event input and no event output.
  EXPECT_EQ(plug->LogInfo().ToStdString(TString::kEncodingUtf8), expected);
  // What the device's options button shows, asked of the plug-in as the device knows it.
  const TAudioPlugin& asDevice = *plug;
  EXPECT_EQ(asDevice.InfoText().ToStdString(TString::kEncodingUtf8), expected);
  Drop(plug);
}


// Every crash is logged, but an instance shows its box only once, and one made during a scan shows
// none.
TEST_F(Vst3PlugDeathTest, CrashesAreCaughtLoggedEachTimeAndBoxedOnce) {
  TTestModule module("Crash");
  TLogRecorder log;
  TVst3Plug* plug = Open("Crash");
  ASSERT_TRUE(mOpened);
  module.RequestCrash(true);
  const auto crashingCall = [&] {
    // The 7 is a marker. The crash leaves the lambda before getTailSamples returns, so the
    // assignment never happens, tail keeps its 7 and GuardedCall answers kInternalError.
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
  // Switched off before Drop, which calls into the plug-in again.
  module.RequestCrash(false);
  // Run before the boxes are counted, so that one still waiting among the commands would be
  // recorded.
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
  // Scanning ends before the crash, yet no box may appear: what counts is the state of the back
  // end when the plug was opened.
  mHost.SetScanning(false);
  EXPECT_FALSE(plug->ShowsFatalErrors());
  module.RequestCrash(true);
  // The lambda holds plug by reference, so it now calls the new instance.
  crashingCall();
  module.RequestCrash(false);
  Communicator().ProcessCommands();
  EXPECT_EQ(Logged(scanLog, u"Warning Message", u"Ouch."), 0);
  EXPECT_EQ(Logged(scanLog, u"Vst3Plugs", u"Plugin 'Lumbo Tests: Plug' crashed"), 1);
  Drop(plug);
}

// Each case lets one family of calls throw, does something that makes those calls, and then checks
// the log lines, the single box and, where the instance is still there, that it goes on working.
TEST_F(Vst3PlugDeathTest, AnExceptionOutOfAnyFamilyOfCallsIsCaughtLoggedAndBoxedOnce) {
  const std::string synthPath = Vst3TestBundle("Synth");
  // Until the class is known the plug has no name, so the first two cases expect the bundle's path
  // in its place. Widening it character by character is right for an ASCII path.
  const std::u16string synth(synthPath.begin(), synthPath.end());
  struct TCase {
    const char* mWhat;
    const char* mKind;
    // The bits handed to RequestThrow for this case.
    int mCalls;
    // Thrown while opening (the instance is not opened), else after it opened for use.
    bool mWhileOpening;
    // What the host does with the opened instance (it may release it: null then).
    std::function<void(TVst3Plug*&)> mAct;
    // The lines logged under "Vst3Plugs", each as often as given.
    std::vector<std::pair<std::u16string, int>> mLogged;
    // The label the one box names; none for a library that failed to load.
    const char* mBoxLabel;
  };
  const TCase cases[] = {
      {"loading the library", "Synth", kVst3ThrowModule, true, {},
       {{u"Plugin '" + synth + u"' crashed while loading its library!", 1}, {u"Failed to load module: ", 1}},
       nullptr},
      {"the class list", "Synth", kVst3ThrowClasses, true, {},
       {{u"Plugin '" + synth + u"' crashed while calling one of its plugin factory functions!", 1},
        {u"No VST3 audio module class found in file", 1}},
       "PluginFactory"},
      {"creating the component", "Synth", kVst3ThrowCreation, true, {},
       {{u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its plugin factory functions!", 1},
        {u"Failed to create plugin component instance", 1},
        {u"Failed to load plugin instance", 1}},
       "PluginFactory"},
      {"switching off and setting up", "Synth", kVst3ThrowActivation, false,
       [](TVst3Plug*& plug) {
         // The fixture opens at 44100, so 48000 is a real change of the sample rate.
         plug->SetProcessing(false);
         plug->ChangeSampleRate(48000);
       },
       {{u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its component functions!", 1},
        {u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its processor functions!", 1}},
       "IComponent"},
      {"switching a bus", "Effect", kVst3ThrowBuses, false,
       [](TVst3Plug*& plug) { plug->SetInputBusActive(0, false); },
       {{u"Plugin 'Lumbo Tests: Effect' crashed while calling one of its component functions!", 1}},
       "IComponent"},
      {"reading the programs", "Synth", kVst3ThrowPrograms, false,
       [](TVst3Plug*& plug) {
         // The notification has to be answered with kResultOk although reading the programs
         // throws.
         EXPECT_EQ(plug->notifyProgramListChange(1, 0), kResultOk);
         plug->GetStateChunk();
       },
       {{u"Plugin 'Lumbo Tests: Synth' crashed while calling its IUnitInfo::getProgramListInfo functions!", 1},
        {u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its preset store/recall functions!", 1}},
       "IUnitInfo::getProgramListInfo"},
      {"making the view", "Synth", kVst3ThrowView, false,
       [](TVst3Plug*& plug) { EXPECT_EQ(plug->CreatePlugView(), nullptr); },
       {{u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its controller functions!", 1}},
       "IEditController"},
      {"attaching the view", "Router", kVst3ThrowViewCalls, false,
       [](TVst3Plug*& plug) { EXPECT_FALSE(plug->OpenEditorView(1)); },
       {{u"Plugin 'Lumbo Tests: Plug' crashed while calling its IPlugView::attached functions!", 1},
        {u"Failed to attach the editor of 'Lumbo Tests: Plug'", 1}},
       "IPlugView::attached"},
      {"releasing", "Synth", kVst3ThrowRelease, false,
       [](TVst3Plug*& plug) {
         // Three families of calls throw during the release, but there is one box. Disconnecting
         // comes before terminating, so it fails first and gives the box its label.
         Drop(plug);
         // Tells the checks below that the instance is gone, so that they neither use it nor drop
         // it again.
         plug = nullptr;
       },
       {{u"Plugin 'Lumbo Tests: Synth' crashed while calling its IConnection::disconnect functions!", 1},
        {u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its component functions!", 1},
        {u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its controller functions!", 1}},
       "IConnection::disconnect"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mWhat);
    TTestModule module(test.mKind);
    TLogRecorder log;
    // The request must come after the module object, whose constructor resets the settings, and
    // before Open, whose calls are to throw.
    if (test.mWhileOpening) {
      module.RequestThrow(test.mCalls);
    }
    TVst3Plug* plug = Open(test.mKind, 1);
    EXPECT_EQ(mOpened, !test.mWhileOpening);
    // The opening cases have an empty mAct, and calling an empty std::function throws, so it is
    // called only here. Asking for the exceptions this late lets the opening itself succeed.
    if (!test.mWhileOpening) {
      module.RequestThrow(test.mCalls);
      test.mAct(plug);
    }
    // Ended before the state is read and the plug is dropped, because those calls have to succeed.
    module.RequestThrow(0);
    Communicator().ProcessCommands();
    for (const auto& [text, times] : test.mLogged) {
      EXPECT_EQ(CountLogged(log, u"Vst3Plugs", text), times) << std::string(text.begin(), text.end());
    }
    const TLogRecorder::TEntries entries = log.Recorded();
    std::vector<std::u16string> boxes;
    for (const auto& [category, text] : entries) {
      if (category == u"Warning Message" && text.rfind(u"Ouch. The VST3 plugin '", 0) == 0) {
        boxes.push_back(text);
      }
    }
    // Asserted rather than expected, because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), test.mBoxLabel != nullptr ? 1u : 0u);
    if (test.mBoxLabel != nullptr) {
      const std::string label = std::string("class: '") + test.mBoxLabel + "'";
      EXPECT_NE(boxes[0].find(std::u16string(label.begin(), label.end())), std::u16string::npos);
    }
    if (plug != nullptr && mOpened) {
      // The host goes on with the instance: its state comes whole, and nothing more fails.
      TVst3Plug* opened = plug;
      // Only lines recorded from here on are searched; the earlier ones hold the crashes the case
      // expects.
      const size_t before = log.Recorded().size();
      EXPECT_FALSE(opened->GetStateChunk().empty());
      for (size_t i = before; i < log.Recorded().size(); ++i) {
        EXPECT_EQ(log.Recorded()[i].second.find(u"crashed"), std::u16string::npos);
      }
    }
    if (plug != nullptr) {
      Drop(plug);
    }
  }
}
