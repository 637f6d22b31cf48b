/*
 * Drives a MIDI manager singleton against fake ports, a recording router and captured logs, and
 * checks what it opens, routes, sends and stores. Names acquired by hand or through preference
 * members are counted per port, and pumping the message loop turns changes in those counts into
 * opens and closes. Received events pass the port's listeners before they reach router and
 * monitor, while sent ones go straight to a port or wait in a server thread. The tests share the
 * manager singleton and the static lists of fake system ports, so a list has to be filled before
 * the start or rescan that enumerates it.
 */
#include "audio_io/midi/MidiIO.h"

#include "audio_io/midi/MidiIOPlatformImpl.h"
#include "audio_io/midi/MidiServer.h"
#include "base/instance/SystemCallbacks.h"
#include "base/instance/SystemGlobals.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "tests/audio_io/MidiIOTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// System ports "Keys" and "Pads" in, "Synth" out (which cannot time its messages); both sources.
class MidiIOManagerTest : public MidiIOTest {
protected:
  // The port lists are static, so they are refilled for each test, and this has to happen before
  // Start, which enumerates them. The base set-up runs first.
  void SetUp() override {
    MidiIOTest::SetUp();
    TTestMidiIO::sPlatformInputs = {TPtr<TMidiInDevice>(mKeys.Get()), TPtr<TMidiInDevice>(mPads.Get())};
    TTestMidiIO::sPlatformOutputs = {TPtr<TMidiOutDevice>(mSynth.Get())};
  }
  int MidiRunModeForTest() const override { return kMidiRunModePlatformPorts | kMidiRunModeInternalPorts; }

  // Taking the status messages here discards what the start reported, so a later exact comparison
  // sees just the messages its own steps caused.
  void StartWithRouter() {
    Midi().Start(mRouter.Get());
    PumpUntilIdle();
    TakeStatusMessages();
  }

  // The fixture and the static port list point at the same objects. That keeps counters such as
  // mOpens and mCloses readable after the manager has closed or dropped a port.
  TPtr<TFakeMidiInPort> mKeys{new TFakeMidiInPort(u"Keys")};
  TPtr<TFakeMidiInPort> mPads{new TFakeMidiInPort(u"Pads")};
  TPtr<TFakeMidiOutPort> mSynth{new TFakeMidiOutPort(u"Synth", false)};
  TPtr<TRecordingMidiRouter> mRouter{new TRecordingMidiRouter()};
};

// The count runs 1, 2, 1, 0, 0 through the table. The port opens on the step from 0 to 1 and
// closes on the step from 1 to 0; the steps between change neither the port nor the status line. A
// surplus release stays at 0 and reports nothing, so a later acquisition would not start from a
// negative count.
TEST_F(MidiIOManagerTest, APortStaysOpenUntilItsLastAcquisitionIsReleased) {
  StartWithRouter();
  struct TAcquisitionStep {
    const char* mName;
    bool mAcquire;
    int mCount;
    bool mOpen;
    std::vector<TRecordedStatus> mStatus;
  };
  const TAcquisitionStep steps[] = {
      {"first acquisition", true, 1, true, {{"Successfully opened the MME MIDI device 'Keys'...", 0}}},
      {"second acquisition", true, 2, true, {}},
      {"first release", false, 1, true, {}},
      {"last release", false, 0, false, {{"Released MIDI-In device 'Keys'...", 0}}},
      {"a release too many", false, 0, false, {}},
  };
  for (const TAcquisitionStep& step : steps) {
    SCOPED_TRACE(step.mName);
    step.mAcquire ? Midi().AcquireInputDevice(TString(u"Keys")) : Midi().ReleaseInputDevice(TString(u"Keys"));
    // Acquiring and releasing may leave the port work to the message loop, so the state is read
    // after it has run dry.
    PumpUntilIdle();
    EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"Keys")), step.mCount);
    EXPECT_EQ(mKeys->IsOpen(), step.mOpen);
    EXPECT_EQ(TakeStatusMessages(), step.mStatus);
  }
  // One open and one close over all five steps show that the inner acquisition and release did not
  // reopen the port behind an unchanged IsOpen().
  EXPECT_EQ(mKeys->mOpens.load(), 1);
  EXPECT_EQ(mKeys->mCloses.load(), 1);
  EXPECT_EQ(mKeys->mOpenRole.load(), kThreadRoleGui);
}

TEST_F(MidiIOManagerTest, OpeningRunsOnTheGuiRoleAndReportsWhatHappened) {
  StartWithRouter();
  mPads->mOpenSucceeds = false;
  Midi().AcquireInputDevice(TString(u"Pads"));
  Midi().AcquireOutputDevice(TString(u"Synth"));
  // The acquisitions have returned, yet neither port has been tried: opening is deferred to the
  // loop that the next line pumps.
  EXPECT_EQ(mPads->mOpens.load(), 0);
  EXPECT_EQ(mSynth->mOpens.load(), 0);
  PumpUntilIdle();
  EXPECT_EQ(mPads->mOpenRole.load(), kThreadRoleGui);
  EXPECT_EQ(mSynth->mOpenRole.load(), kThreadRoleGui);
  EXPECT_TRUE(mSynth->IsOpen());
  EXPECT_FALSE(mPads->IsOpen());
  // A refused open is reported with 2 where success and release carry 0. The refusal on Pads does
  // not keep Synth from being opened.
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{"Failed to open the MME MIDI device 'Pads'!", 2},
                                                                {"Successfully opened the MME MIDI device 'Synth'...", 0}}));
  Midi().ReleaseOutputDevice(TString(u"Synth"));
  PumpUntilIdle();
  EXPECT_FALSE(mSynth->IsOpen());
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{"Released MIDI-Out device 'Synth'...", 0}}));
}

// Acquisition works on names, not ports, so it may come before the start and may name a port that
// does not exist.
TEST_F(MidiIOManagerTest, NamesAcquiredBeforeTheStartOpenThenAndUnknownNamesAreOnlyCounted) {
  Midi().AcquireInputDevice(TString(u"Keys"));
  Midi().AcquireInputDevice(TString(u"Nowhere"));
  PumpUntilIdle();
  EXPECT_FALSE(mKeys->IsOpen());

  Midi().Start(mRouter.Get());

  // There is no pump after Start, so the start itself opens the ports acquired earlier.
  EXPECT_TRUE(mKeys->IsOpen());
  EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"Nowhere")), 1);
  EXPECT_FALSE(mPads->IsOpen());
  Midi().ReleaseInputDevice(TString(u"Nowhere"));
  PumpUntilIdle();
  EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"Nowhere")), 0);
  // The list is exact: ports opened by the start get no message of their own, and releasing a name
  // without a port reports no release.
  EXPECT_EQ(StatusTexts(TakeStatusMessages()),
            (std::vector<std::string>{"Enumerating available MIDI devices...", "Activating selected MIDI devices..."}));
}

// The defaults are acquired like any other name even though no fake port is called that. Inputs
// and outputs are counted apart: "Default Sync" names both directions and gives 1 in each, not 2
// in one.
TEST_F(MidiIOManagerTest, TheSystemsDefaultNamesAreTakenWhenNoPreferencesWereRead) {
  StartWithRouter();
  EXPECT_EQ(Utf8(Midi().mSyncInDeviceName.Value()), "Default Sync");
  EXPECT_EQ(Utf8(Midi().mSyncOutDeviceName.Value()), "Default Sync");
  EXPECT_EQ(Utf8(Midi().mMasterInDeviceNameA.Value()), "Default Keys");
  EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"Default Sync")), 1);
  EXPECT_EQ(Midi().OutputAcquisitionCount(TString(u"Default Sync")), 1);
  EXPECT_EQ(TTestMidiIO::sEnumerations, 1);
}

TEST_F(MidiIOManagerTest, MovingAMasterInputMovesTheOpenPort) {
  // Marks the preferences as read. Without this, Start would put the system's default names into
  // the members, and their acquisitions would mix with those under test.
  Midi().OnAfterLoading(true);
  StartWithRouter();
  Midi().mMasterInDeviceNameA = TString(u"Keys");
  PumpUntilIdle();
  EXPECT_TRUE(mKeys->IsOpen());
  TakeStatusMessages();

  Midi().mMasterInDeviceNameA = TString(u"Pads");
  PumpUntilIdle();

  EXPECT_FALSE(mKeys->IsOpen());
  EXPECT_TRUE(mPads->IsOpen());
  // The order is part of the check: the old port is let go before the new one is opened.
  EXPECT_EQ(StatusTexts(TakeStatusMessages()),
            (std::vector<std::string>{"Released MIDI-In device 'Keys'...", "Successfully opened the MME MIDI device 'Pads'..."}));

  // A port that another member still names stays open.
  Midi().mMasterInDeviceNameB = TString(u"Pads");
  // B has claimed Pads before A leaves it, so one of two claims remains. The count ends at 1 and
  // Pads stays open while Keys is opened again.
  Midi().mMasterInDeviceNameA = TString(u"Keys");
  PumpUntilIdle();
  EXPECT_TRUE(mPads->IsOpen());
  EXPECT_TRUE(mKeys->IsOpen());
  EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"Pads")), 1);
}

// The bits of all members naming a port are added up: Keys, named by the sync input and master
// input B, gets 5, and Drums, named by D alone, gets 16. A port that no member names gets 64, and
// so does the empty name. Drums is not among the fake ports, so the lookup depends on names alone.
TEST_F(MidiIOManagerTest, RoutingBitsTellWhichMembersNameThePort) {
  Midi().OnAfterLoading(true);
  StartWithRouter();
  Midi().mSyncInDeviceName = TString(u"Keys");
  Midi().mMasterInDeviceNameB = TString(u"Keys");
  Midi().mMasterInDeviceNameD = TString(u"Drums");
  PumpUntilIdle();
  struct TRoutingCase {
    const char16_t* mPort;
    int mBits;
  };
  const TRoutingCase cases[] = {{u"Keys", 5}, {u"Pads", 64}, {u"Drums", 16}, {u"", 64}};
  for (const TRoutingCase& c : cases) {
    EXPECT_EQ(Midi().RoutingBits(TString(c.mPort)), c.mBits) << Utf8(TString(c.mPort));
  }
  // Receive runs the dispatch before it returns, which is why the router can be checked without
  // pumping.
  mKeys->Receive(TMidiMessage{0x90, 60, 100, 1.0f});
  ASSERT_EQ(mRouter->ReceivedCount(), 1);
  EXPECT_EQ(mRouter->Received()[0].mRoutingBits, 5);

  // A posted message takes the other path: it waits for the loop, so the count is still 1 right
  // after the call. It then arrives under the MIDI role with 32, a value of its own, instead of
  // bits looked up from the port name. Processing was not enabled here, so the true flag comes
  // from the last argument.
  PostRouterMessage(mRouter.Get(), TString(u"Keyboard"), TMidiMessage{0x90, 62, 90, 0.0f}, true);
  EXPECT_EQ(mRouter->ReceivedCount(), 1);
  PumpUntilIdle();
  ASSERT_EQ(mRouter->ReceivedCount(), 2);
  const TRoutedMidi keyboard = mRouter->Received()[1];
  EXPECT_EQ(keyboard.mRoutingBits, 32);
  EXPECT_EQ(keyboard.mPortName, "Keyboard");
  EXPECT_EQ(keyboard.mRole, kThreadRoleMidi);
  EXPECT_TRUE(keyboard.mProcessingEnabled);
}

// ---- input dispatch

struct TMidiListenerRecord {
  // The callbacks return this value, and it decides the event's fate: true ends it at the
  // listener, false lets it travel on to router and monitor.
  bool mConsume = false;
  int mMessages = 0;
  int mSysex = 0;
  // Static, because a handler is a plain function pointer with a context. The context has to point
  // at a record that lives as long as it is registered.
  static bool OnMessage(void* context, const TMidiMessage&) {
    auto* record = static_cast<TMidiListenerRecord*>(context);
    ++record->mMessages;
    return record->mConsume;
  }
  static bool OnSysex(void* context, const TMidiSysexMessage&) {
    auto* record = static_cast<TMidiListenerRecord*>(context);
    ++record->mSysex;
    return record->mConsume;
  }
};

// Keeps one text per event, so order, port and content can be compared at once: "Keys 62" for a
// message with first data byte 62, "Keys sysex 4" for a sysex of four bytes.
struct TMidiMonitorRecord {
  std::vector<std::string> mEvents;
  static void OnMessage(void* context, const TString& port, const TMidiMessage& message) {
    static_cast<TMidiMonitorRecord*>(context)->mEvents.push_back(port.ToStdString(TString::kEncodingUtf8) + " " +
                                                                 std::to_string(message.mData1));
  }
  static void OnSysex(void* context, const TString& port, const TMidiSysexMessage& sysex) {
    static_cast<TMidiMonitorRecord*>(context)->mEvents.push_back(port.ToStdString(TString::kEncodingUtf8) + " sysex " +
                                                                 std::to_string(sysex.mLength));
  }
};

// Listeners are bound to a port name. Both ports get a message and a sysex; the consuming listener
// on Pads swallows its two, so router and monitor see just the two from Keys, whose listener
// returned false.
TEST_F(MidiIOManagerTest, AConsumingListenerHidesTheEventFromRouterAndMonitor) {
  StartWithRouter();
  TMidiListenerRecord consuming{true};
  TMidiListenerRecord passing{false};
  TMidiMonitorRecord monitor;
  // The third member is the owner, which has to be given again to clear the handler.
  Midi().SetMessageReceivedHandler({&TMidiMonitorRecord::OnMessage, &monitor, this});
  Midi().SetSysexReceivedHandler({&TMidiMonitorRecord::OnSysex, &monitor, this});
  Midi().AddInputListener({TString(u"Pads"), &TMidiListenerRecord::OnMessage, &TMidiListenerRecord::OnSysex, &consuming});
  Midi().AddInputListener({TString(u"Keys"), &TMidiListenerRecord::OnMessage, &TMidiListenerRecord::OnSysex, &passing});
  const uint8_t bytes[] = {0xF0, 0x43, 0x10, 0xF7};
  const TMidiSysexMessage sysex{bytes, 4, kMidiSysexComplete, 0.0f};

  mPads->Receive(TMidiMessage{0x90, 61, 100, 0.0f});
  mPads->Receive(sysex);
  mKeys->Receive(TMidiMessage{0x90, 62, 100, 0.0f});
  mKeys->Receive(sysex);

  EXPECT_EQ(consuming.mMessages, 1);
  EXPECT_EQ(consuming.mSysex, 1);
  EXPECT_EQ(passing.mMessages, 1);
  EXPECT_EQ(passing.mSysex, 1);
  const std::vector<TRoutedMidi> routed = mRouter->Received();
  ASSERT_EQ(routed.size(), 2u);
  EXPECT_EQ(routed[0].mPortName, "Keys");
  EXPECT_EQ(routed[0].mMessage.mData1, 62);
  EXPECT_EQ(routed[0].mRoutingBits, 64);
  EXPECT_EQ(routed[0].mRole, kThreadRoleMidi);
  // Processing is off at this point and the event still reached the router. The state is handed
  // along as a flag for the router to act on, and does not filter the input.
  EXPECT_FALSE(routed[0].mProcessingEnabled);
  EXPECT_TRUE(routed[1].mIsSysex);
  EXPECT_EQ(monitor.mEvents, (std::vector<std::string>{"Keys 62", "Keys sysex 4"}));

  // Port name and context together identify the listener. Once it is gone, the next Pads message
  // raises the router's count from 2 to 3 while the listener's stays at 1.
  Midi().RemoveInputListener(TString(u"Pads"), &consuming);
  Midi().EnableProcessing();
  mPads->Receive(TMidiMessage{0x90, 63, 100, 0.0f});
  EXPECT_EQ(consuming.mMessages, 1);
  ASSERT_EQ(mRouter->ReceivedCount(), 3);
  EXPECT_TRUE(mRouter->Received()[2].mProcessingEnabled);
}

// Receive returns normally although the router throws, since a port's callback has no caller that
// could handle the exception. The port remains usable: the second message arrives, and the count
// of 1 covers that one alone.
TEST_F(MidiIOManagerTest, AnExceptionInTheCallbackIsLoggedAndGoesNoFurther) {
  StartWithRouter();
  const TLogRecorder log;
  mRouter->mThrow = true;
  mKeys->Receive(TMidiMessage{0x90, 60, 100, 0.0f});
  EXPECT_EQ(LoggedTexts(log, u"MIDI"), (std::vector<std::string>{"Caught an exception in the MIDI callback!"}));
  mRouter->mThrow = false;
  mKeys->Receive(TMidiMessage{0x90, 60, 100, 0.0f});
  EXPECT_EQ(mRouter->ReceivedCount(), 1);
  // The dispatch switches the thread to the MIDI role. This shows that the earlier role is back
  // afterwards, including after the exception.
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
}

// A port can outlive the manager and still deliver events. They have to end quietly instead of
// reaching a router through a manager that is gone.
TEST_F(MidiIOManagerTest, WithoutAManagerAPortsEventsGoNowhere) {
  StartWithRouter();
  TMidiIO::DestroyInstance();
  mKeys->Receive(TMidiMessage{0x90, 60, 100, 0.0f});
  EXPECT_EQ(mRouter->ReceivedCount(), 0);
  // Puts a manager back, so the test ends with an instance in place as it began.
  TSingleton<TMidiIO>::CreateInstanceOf<TTestMidiIO>()->OnCreated();
}

// ---- monitor handlers and activity

TEST_F(MidiIOManagerTest, AMonitorHandlerIsClearedOnlyByItsOwner) {
  TMidiMonitorRecord first;
  TMidiMonitorRecord second;
  Midi().SetMessageSentHandler({&TMidiMonitorRecord::OnMessage, &first, &first});
  // Clearing needs both pointers to match. This call gets the first wrong and the next gets the
  // second wrong, so the handler survives both. That way one part of the program cannot remove a
  // handler another has since installed.
  Midi().ClearMessageSentHandler(&second, &first);
  EXPECT_EQ(Midi().MessageSentHandler().mContext, &first);
  Midi().ClearMessageSentHandler(&first, &second);
  EXPECT_EQ(Midi().MessageSentHandler().mContext, &first);
  Midi().ClearMessageSentHandler(&first, &first);
  EXPECT_EQ(Midi().MessageSentHandler().mFunction, nullptr);
  Midi().SetSysexSentHandler({&TMidiMonitorRecord::OnSysex, &second, &second});
  EXPECT_EQ(Midi().SysexSentHandler().mOwner, &second);
  // Sent and received handlers are separate slots: setting the one for sent sysex leaves the
  // received one empty.
  EXPECT_EQ(Midi().SysexReceivedHandler().mFunction, nullptr);
  Midi().ClearSysexSentHandler(&second, &second);
  EXPECT_EQ(Midi().SysexSentHandler().mFunction, nullptr);
}

// Polling has a side effect: each poll that returns true uses up one of the polls a signal grants.
// A and B answer true four times and C and D eight times, then false. Two readers polling the same
// indicator would therefore shorten it for each other.
TEST_F(MidiIOManagerTest, ActivityIndicatorsStayLitForTheirPolls) {
  struct TActivityCase {
    void (TMidiIO::*mSignal)();
    bool (TMidiIO::*mPoll)();
    int mLitPolls;
  };
  const TActivityCase cases[] = {
      {&TMidiIO::SignalActivityA, &TMidiIO::PollActivityA, 4},
      {&TMidiIO::SignalActivityB, &TMidiIO::PollActivityB, 4},
      {&TMidiIO::SignalActivityC, &TMidiIO::PollActivityC, 8},
      {&TMidiIO::SignalActivityD, &TMidiIO::PollActivityD, 8},
  };
  TMidiIO& midi = Midi();
  for (const TActivityCase& c : cases) {
    EXPECT_FALSE((midi.*c.mPoll)());
    (midi.*c.mSignal)();
    int lit = 0;
    // The bound of 100 turns an indicator that does not go out into a failed comparison instead of
    // an endless loop.
    while ((midi.*c.mPoll)() && lit < 100) {
      ++lit;
    }
    EXPECT_EQ(lit, c.mLitPolls);
  }
}

// ---- queries and rescans

TEST_F(MidiIOManagerTest, PortsAreFoundByTheirExactName) {
  StartWithRouter();
  EXPECT_EQ(Midi().NumInputDevices(), 2);
  EXPECT_EQ(Midi().NumOutputDevices(), 1);
  EXPECT_EQ(Midi().FindInputDevice(TString(u"Pads")), 1);
  // Case counts, so "pads" does not find "Pads". A miss gives -1, as does the empty name.
  EXPECT_EQ(Midi().FindInputDevice(TString(u"pads")), -1);
  EXPECT_EQ(Midi().FindInputDevice(TString()), -1);
  EXPECT_EQ(Midi().FindOutputDevice(TString(u"Synth")), 0);
  EXPECT_EQ(Utf8(Midi().InputDeviceName(0)), "Keys");
  // Indices outside the list, below or above, are accepted and give an empty name. The queue
  // queries further down follow the same rule with false and a count of 0.
  EXPECT_EQ(Utf8(Midi().InputDeviceName(-1)), "");
  EXPECT_EQ(Utf8(Midi().OutputDeviceName(1)), "");
  Midi().mSyncInDeviceName = TString(u"Pads");
  Midi().mSyncOutDeviceName = TString(u"Elsewhere");
  EXPECT_TRUE(Midi().IsSyncInDeviceAvailable());
  EXPECT_FALSE(Midi().IsSyncOutDeviceAvailable());
  EXPECT_FALSE(Midi().OutputHasEventQueue(0));
  EXPECT_FALSE(Midi().OutputHasEventQueue(5));
  EXPECT_EQ(Midi().OutputPendingEvents(-1).mCount, 0);
  bool edited = false;
  // The callback sets the flag if it is called at all, so a false flag proves that an unknown
  // index edits nothing.
  Midi().EditOutputPendingEvents(7, [&edited](TPendingMidiEvent&) { return edited = true; });
  EXPECT_FALSE(edited);
}

// Later is acquired while no such port exists and is counted by name. Once the port joins the
// platform list, the rescan finds it and opens it without a new acquisition. Keys is closed once
// and opened again, because a rescan renews the ports already open.
TEST_F(MidiIOManagerTest, ARescanFindsNewPortsAndReopensTheAcquiredOnes) {
  Midi().OnAfterLoading(true);
  StartWithRouter();
  Midi().AcquireInputDevice(TString(u"Later"));
  Midi().AcquireInputDevice(TString(u"Keys"));
  PumpUntilIdle();
  const TPtr<TFakeMidiInPort> later(new TFakeMidiInPort(u"Later", u"WDM"));
  TTestMidiIO::sPlatformInputs.push_back(TPtr<TMidiInDevice>(later.Get()));
  const TPtr<TRecordingObserver> song(new TRecordingObserver(kThreadRoleGui));
  TAudioAndMidiDevicesHook::Instance()->MidiDeviceListObservable().AddNotifier(song.Get(), &TRecordingObserver::OnNotify);
  // The audio objects that resend after a rescan hear the manager's own bang.
  TObservableBang* bang = TAudioAndMidiDevicesHook::Instance()->MidiIoDevicesChangedObservable();
  ASSERT_EQ(bang, &Midi().DevicesChangedObservable());
  const TPtr<TRecordingObserver> resender(new TRecordingObserver(kThreadRoleGui));
  bang->AddNotifier(resender.Get(), &TRecordingObserver::OnNotify);
  // Both records start empty here, so the codes compared below come from the rescan alone.
  resender->Clear();
  song->Clear();
  const TLogRecorder log;
  TakeStatusMessages();

  Midi().Rescan(false);
  PumpUntilIdle();

  EXPECT_TRUE(later->IsOpen());
  EXPECT_TRUE(mKeys->IsOpen());
  EXPECT_EQ(mKeys->mCloses.load(), 1);
  EXPECT_EQ(Midi().NumInputDevices(), 3);
  EXPECT_EQ(LoggedTexts(log, u"MIDI"), (std::vector<std::string>{"Rescanning MIDI devices..."}));
  EXPECT_EQ(StatusTexts(TakeStatusMessages()),
            (std::vector<std::string>{"Rescanning MIDI devices...", "Found 3 MIDI input and 1 MIDI output devices..."}));
  // Both observers, one on the device list and one on the manager's bang, get 2 and then 3, in
  // that order.
  EXPECT_EQ(song->Codes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(resender->Codes(), (std::vector<int>{2, 3}));
  // Both registrations are undone before the local observers leave scope.
  bang->RemoveNotifier(resender.Get(), &TRecordingObserver::OnNotify);
  TAudioAndMidiDevicesHook::Instance()->MidiDeviceListObservable().RemoveNotifier(song.Get(),
                                                                                   &TRecordingObserver::OnNotify);
}

// The hook holds copies of the manager's preferences. A change in the manager shows up there after
// the loop has been pumped, whereas switching processing on or off is visible at once.
TEST_F(MidiIOManagerTest, TheSongModelsDeviceHookSeesThePortsTheSyncAndLiveInputPreferencesAndTheInputState) {
  TAudioAndMidiDevicesHook* hook = TAudioAndMidiDevicesHook::Instance();
  ASSERT_NE(hook, nullptr);
  Midi().OnAfterLoading(true);
  StartWithRouter();
  EXPECT_EQ(hook->MidiOutputDeviceIndex(TString(u"Synth")), 0);
  EXPECT_EQ(hook->MidiOutputDeviceIndex(TString(u"Keys")), -1);
  EXPECT_TRUE(hook->mSyncSendClock.Value());
  EXPECT_TRUE(hook->mSyncSendMMC.Value());
  EXPECT_TRUE(hook->mSyncSendSPP.Value());
  EXPECT_TRUE(hook->mSyncSendStartStop.Value());

  Midi().mSyncSendMMC = false;
  Midi().mSyncOutDeviceName = TString(u"Synth");
  PumpUntilIdle();
  EXPECT_FALSE(hook->mSyncSendMMC.Value());
  EXPECT_TRUE(hook->mSyncSendClock.Value());
  EXPECT_EQ(Utf8(hook->mSyncOutDeviceName.Value()), "Synth");
  hook->SyncWithMidiInputThread();
  // The live input's settings follow too, and the input runs while processing is on.
  EXPECT_TRUE(hook->mRecordAndPlayVelocity.Value());
  EXPECT_FALSE(hook->mCompensateJitterOnPlayback.Value());
  Midi().mRecordAndPlayVelocity = false;
  Midi().mCompensateJitterOnPlayback = true;
  PumpUntilIdle();
  EXPECT_FALSE(hook->mRecordAndPlayVelocity.Value());
  EXPECT_TRUE(hook->mCompensateJitterOnPlayback.Value());
  Midi().mRecordAndPlayControllers = false;
  Midi().mRecordAndPlayProgramChanges = false;
  Midi().mIgnoredControllers.Append(7);
  Midi().mIgnoredControllers.Append(121);
  PumpUntilIdle();
  EXPECT_FALSE(hook->mRecordAndPlayControllers.Value());
  EXPECT_FALSE(hook->mRecordAndPlayProgramChanges.Value());
  EXPECT_TRUE(hook->mRecordAndPlayAftertouch.Value());
  EXPECT_TRUE(hook->mRecordAndPlayChannelPressure.Value());
  EXPECT_TRUE(hook->IsControllerIgnored(7));
  // And the sync agent's clock smoothing.
  EXPECT_EQ(hook->mSyncInSmoothing.Value(), 40);
  Midi().mSyncInSmoothing = 55;
  PumpUntilIdle();
  EXPECT_EQ(hook->mSyncInSmoothing.Value(), 55);
  EXPECT_TRUE(hook->IsControllerIgnored(121));
  EXPECT_FALSE(hook->IsControllerIgnored(1));
  // A changed entry and a removed one follow as well.
  Midi().mIgnoredControllers.At(0)->SetValue(1);
  // The entry at index 0 has just changed from 7 to 1, and this removes 121 at index 1. The list
  // is then {1}, and the hook has to drop both old numbers, not merely add the new one.
  Midi().mIgnoredControllers.RemoveElementAt(1);
  PumpUntilIdle();
  EXPECT_TRUE(hook->IsControllerIgnored(1));
  EXPECT_FALSE(hook->IsControllerIgnored(7));
  EXPECT_FALSE(hook->IsControllerIgnored(121));
  Midi().DisableProcessing();
  EXPECT_FALSE(hook->IsMidiInputRunning());
  Midi().EnableProcessing();
  EXPECT_TRUE(hook->IsMidiInputRunning());
  Midi().DisableProcessing();

  TMidiIO::DestroyInstance();
  // The hook outlives the manager. Synth, found at 0 before, is now reported as -1, the same
  // answer as for an unknown port.
  EXPECT_EQ(hook->MidiOutputDeviceIndex(TString(u"Synth")), -1);
  TSingleton<TMidiIO>::CreateInstanceOf<TTestMidiIO>()->OnCreated();
}

// Shutting down closes ports without releasing them. The count for Keys is still 1 at the end,
// although the port is closed and router and server are gone.
TEST_F(MidiIOManagerTest, ShutdownClosesThePortsAndLetsGoOfRouterAndServer) {
  Midi().OnAfterLoading(true);
  StartWithRouter();
  Midi().AcquireInputDevice(TString(u"Keys"));
  Midi().AcquireOutputDevice(TString(u"Synth"));
  PumpUntilIdle();
  Midi().EnableProcessing();
  // The server exists because Synth cannot time its own messages.
  ASSERT_NE(Midi().MidiServer(), nullptr);
  const TLogRecorder log;

  Midi().Shutdown();

  EXPECT_FALSE(mKeys->IsOpen());
  EXPECT_FALSE(mSynth->IsOpen());
  EXPECT_FALSE(Midi().IsProcessingEnabled());
  EXPECT_FALSE(Midi().IsActive());
  EXPECT_EQ(Midi().InputRouter(), nullptr);
  EXPECT_EQ(Midi().MidiServer(), nullptr);
  const std::vector<std::string> logged = LoggedTexts(log, u"MIDI");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Shut down: Closing all acquired MIDI devices..."), logged.end());
  EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"Keys")), 1);
}

TEST_F(MidiIOManagerTest, SuspendClosesAndWakeReopensTheAcquiredPorts) {
  Midi().OnAfterLoading(true);
  StartWithRouter();
  Midi().AcquireInputDevice(TString(u"Keys"));
  PumpUntilIdle();
  const TLogRecorder log;
  // The power notification acts before it returns, with no pump in between, so the ports are
  // already closed when the call comes back. The acquisitions stay in place and tell the wake-up
  // what to reopen.
  NotifyPowerStateListeners(kPowerStateSuspending);
  EXPECT_FALSE(mKeys->IsOpen());
  NotifyPowerStateListeners(kPowerStateResumed);
  EXPECT_TRUE(mKeys->IsOpen());
  EXPECT_EQ(LoggedTexts(log, u"MIDI"), (std::vector<std::string>{"Suspending: Closing all acquired MIDI devices...",
                                                                 "Wake up: Reopening all previously acquired MIDI devices..."}));
}

// ---- the plug-in's run mode

class MidiIOPluginModeTest : public MidiIOTest {};

TEST_F(MidiIOPluginModeTest, InsideAHostOnlyTheInternalPortsAreUsed) {
  const TPtr<TFakeMidiOutPort> pluginOutput(new TFakeMidiOutPort(u"Plugin: Output", true, u"Internal Plugin MIDI-IO"));
  // A system port is on offer, so the enumeration count of 0 below means that it was not looked
  // for, rather than that there was nothing to find.
  TTestMidiIO::sPlatformInputs = {TPtr<TMidiInDevice>(new TFakeMidiInPort(u"Keys"))};
  Midi().OnAfterLoading(true);
  // All six name members are filled, and the start has to empty every one of them; a name left
  // over would go on claiming a system port inside a host.
  Midi().mSyncInDeviceName = TString(u"Keys");
  Midi().mSyncOutDeviceName = TString(u"Synth");
  Midi().mMasterInDeviceNameA = TString(u"A");
  Midi().mMasterInDeviceNameB = TString(u"B");
  Midi().mMasterInDeviceNameC = TString(u"C");
  Midi().mMasterInDeviceNameD = TString(u"D");
  const TPtr<TRecordingMidiRouter> router(new TRecordingMidiRouter());
  TakeStatusMessages();

  Midi().Start(router.Get());
  Midi().EnableProcessing();
  Midi().SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(pluginOutput.Get())});
  // Handing over the same list a second time must not double the port or the messages: one output
  // and one pair of status texts are expected.
  Midi().SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(pluginOutput.Get())});
  PumpUntilIdle();

  EXPECT_EQ(TTestMidiIO::sEnumerations, 0);
  for (const TObservableBaseType<TString>* name :
       {&Midi().mSyncInDeviceName, &Midi().mSyncOutDeviceName, &Midi().mMasterInDeviceNameA,
        &Midi().mMasterInDeviceNameB, &Midi().mMasterInDeviceNameC, &Midi().mMasterInDeviceNameD}) {
    EXPECT_TRUE(name->Value().IsEmpty());
  }
  EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"Keys")), 0);
  EXPECT_EQ(Midi().NumInputDevices(), 0);
  EXPECT_EQ(Midi().NumOutputDevices(), 1);
  EXPECT_EQ(StatusTexts(TakeStatusMessages()),
            (std::vector<std::string>{"Updating internal MIDI devices...",
                                      "Found 0 internal MIDI input and 1 internal MIDI output devices..."}));
  EXPECT_TRUE(Midi().IsProcessingEnabled());
  // A port that times its messages itself needs no server.
  EXPECT_EQ(Midi().MidiServer(), nullptr);
  const TLogRecorder log;
  Midi().Shutdown();
  // Only a manager with system ports says that it closes them.
  EXPECT_TRUE(LoggedTexts(log, u"MIDI").empty());
}

// Here the platform's own manager replaces the fake one. Even with system ports asked for, Linux
// yields empty lists and an empty default name, and a start without a router is accepted.
TEST_F(MidiIOPluginModeTest, APlatformManagerOnLinuxHasNoSystemPorts) {
  TMidiIO::DestroyInstance();
  SetMidiRunMode(kMidiRunModePlatformPorts | kMidiRunModeInternalPorts);
  TSingleton<TMidiIO>::CreateInstanceOf<TMidiIOPlatformImpl>()->OnCreated();
  Midi().Start(nullptr);
  EXPECT_EQ(Midi().NumInputDevices(), 0);
  EXPECT_EQ(Midi().NumOutputDevices(), 0);
  EXPECT_TRUE(Midi().mMasterInDeviceNameA.Value().IsEmpty());
  Midi().Shutdown();
}

// ---- sending

class MidiIOSendTest : public MidiIOTest {
protected:
  // The order of the list fixes the indices used by the tests: 0 is the port that cannot time
  // messages, 1 the one that can. Both are acquired and pumped here, because sends to a closed
  // port are dropped.
  void SetUp() override {
    MidiIOTest::SetUp();
    Midi().Start(mRouter.Get());
    Midi().EnableProcessing();
    Midi().SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(mUntimed.Get()), TPtr<TMidiOutDevice>(mTimed.Get())});
    Midi().AcquireOutputDevice(TString(u"Untimed"));
    Midi().AcquireOutputDevice(TString(u"Timed"));
    PumpUntilIdle();
    Midi().SetMessageSentHandler({&TMidiMonitorRecord::OnMessage, &mMonitor, this});
  }

  TPtr<TRecordingMidiRouter> mRouter{new TRecordingMidiRouter()};
  TPtr<TFakeMidiOutPort> mUntimed{new TFakeMidiOutPort(u"Untimed", false)};
  TPtr<TFakeMidiOutPort> mTimed{new TFakeMidiOutPort(u"Timed", true)};
  TMidiMonitorRecord mMonitor;
};

// Three routes are compared. The program change to the untimed port goes out at once on the
// calling thread, its delay of 40 reduced to 0. The note to the same port waits in the server and
// goes out under the server's role. The note to the timed port goes out at once with its delay of
// 20 intact, since that port does the waiting.
TEST_F(MidiIOSendTest, KindsThatThePortCannotTimeGoThroughTheServer) {
  ASSERT_TRUE(mUntimed->IsOpen());
  const TPtr<TMidiServer> server = Midi().MidiServer();
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(server->IsRunning());
  int context = 0;

  Midi().SendMessage(0, TMidiMessage{0xC0, 5, 0, 0.0f}, &context, 5, 40.0f, false);
  ASSERT_EQ(mUntimed->SentCount(), 1);
  const TSentMidi direct = mUntimed->Sent()[0];
  EXPECT_EQ(direct.mDelay, 0.0f);
  EXPECT_EQ(direct.mRole, kThreadRoleGui);
  EXPECT_EQ(direct.mContext, &context);

  // The delay of 200 leaves time to see that nothing has been sent yet. When the message does
  // arrive its delay is 0, as the server has already waited.
  Midi().SendMessage(0, TMidiMessage{0x90, 60, 100, 0.0f}, &context, 1, 200.0f, false);
  EXPECT_EQ(mUntimed->SentCount(), 1);
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mUntimed->SentCount() == 2; }));
  const TSentMidi queued = mUntimed->Sent()[1];
  EXPECT_EQ(queued.mMessage.mData1, 60);
  EXPECT_EQ(queued.mDelay, 0.0f);
  EXPECT_EQ(queued.mRole, kThreadRoleMidiServer);
  EXPECT_EQ(queued.mContext, &context);

  Midi().SendMessage(1, TMidiMessage{0x90, 61, 100, 0.0f}, &context, 1, 20.0f, false);
  ASSERT_EQ(mTimed->SentCount(), 1);
  EXPECT_EQ(mTimed->Sent()[0].mDelay, 20.0f);
  EXPECT_EQ(mMonitor.mEvents, (std::vector<std::string>{"Untimed 5", "Untimed 60", "Timed 61"}));
}

// With 8192 bytes the sysex bypasses the server and is sent by the calling thread. Its delay of 30
// is passed on unchanged, unlike that of the direct program change to the same port, which became
// 0.
TEST_F(MidiIOSendTest, ASysexTooLargeForTheServerGoesStraightToThePort) {
  const std::vector<uint8_t> bytes(8192, 0x01);
  Midi().SendSysex(0, TMidiSysexMessage{bytes.data(), bytes.size(), kMidiSysexMiddle, 0.0f}, nullptr, 1, 30.0f, false);
  ASSERT_EQ(mUntimed->SentCount(), 1);
  const TSentMidi sent = mUntimed->Sent()[0];
  EXPECT_EQ(sent.mSysex.size(), 8192u);
  EXPECT_EQ(sent.mDelay, 30.0f);
  EXPECT_EQ(sent.mRole, kThreadRoleGui);
}

TEST_F(MidiIOSendTest, WhatCannotBeSentIsDroppedSilently) {
  struct TDroppedSendCase {
    const char* mName;
    int mOutput;
    bool mEnabled;
    bool mOffline;
    bool mSendsOffline;
    bool mOpen;
    int mExpectedSends;
  };
  // Each row sets all the conditions anew, so rows do not depend on their order. The offline pair
  // differs in one flag alone: an offline send reaches a port just when that port says it sends
  // offline.
  const TDroppedSendCase cases[] = {
      {"processing disabled", 1, false, false, false, true, 0},
      {"an index beyond the list", 2, true, false, false, true, 0},
      {"a negative index", -1, true, false, false, true, 0},
      {"a closed port", 1, true, false, false, false, 0},
      {"offline to a port that does not send then", 1, true, true, false, true, 0},
      {"offline to a port that does", 1, true, true, true, true, 1},
      {"a plain send", 1, true, false, false, true, 1},
  };
  for (const TDroppedSendCase& c : cases) {
    SCOPED_TRACE(c.mName);
    c.mEnabled ? Midi().EnableProcessing() : Midi().DisableProcessing();
    mTimed->mSendsOffline = c.mSendsOffline;
    mTimed->mOpen = c.mOpen;
    const int before = mTimed->SentCount();
    Midi().SendMessage(c.mOutput, TMidiMessage{0x90, 60, 100, 0.0f}, nullptr, 0, 0.0f, c.mOffline);
    const uint8_t bytes[] = {0xF0, 0x01, 0xF7};
    Midi().SendSysex(c.mOutput, TMidiSysexMessage{bytes, 3, kMidiSysexComplete, 0.0f}, nullptr, 0, 0.0f, c.mOffline);
    // Each row sends one message and one sysex, hence the factor of 2: an accepted row adds 2 to
    // the port's total and a dropped one adds 0.
    EXPECT_EQ(mTimed->SentCount() - before, 2 * c.mExpectedSends);
  }
}

// Nothing is being sent, so the calls have to return, with processing on as well as off. A fault
// would show as a hang here.
TEST_F(MidiIOSendTest, WaitForSendersReturnsWhenNoDirectSendIsUnderWay) {
  Midi().WaitForSenders();
  Midi().DisableProcessing();
  Midi().WaitForSenders();
  EXPECT_EQ(mUntimed->SentCount(), 0);
}

// ---- the preferences

class MidiIOPreferencesTest : public MidiIOManagerTest {
protected:
  // The process id in the name keeps test processes that run at the same time from sharing one
  // file.
  std::string XmlPath() const {
    return (std::filesystem::temp_directory_path() / ("midiio-" + std::to_string(getpid()) + ".xml")).string();
  }
  void TearDown() override {
    // Removing a file that does not exist is no error, which matters because not every test here
    // writes one.
    std::filesystem::remove(XmlPath());
    MidiIOManagerTest::TearDown();
  }
};

TEST_F(MidiIOPreferencesTest, TheMembersAreWrittenInTheirOrder) {
  // Empty texts and lists are left out of written files: every member gets a value.
  Midi().mIgnoredControllers.Append(7);
  Midi().mSyncInSmoothing = 12;
  for (TObservableBaseType<TString>* name :
       {&Midi().mSyncInDeviceName, &Midi().mSyncOutDeviceName, &Midi().mMasterInDeviceNameA,
        &Midi().mMasterInDeviceNameB, &Midi().mMasterInDeviceNameC, &Midi().mMasterInDeviceNameD}) {
    name->SetValue(TString(u"Port"));
  }
  Midi().SaveToXmlFile(TString(XmlPath().c_str(), TString::kEncodingUtf8), 0);
  ExpectXmllintAccepts(XmlPath());
  const auto query = [&](const std::string& expression) { return AudioIOXmlQuery(XmlPath(), expression); };
  const std::vector<std::string> members{
      "EnableWindowsWDMDevices",   "AutoRescanHotPluggedDevices",    "RecordNoteOffs",
      "RecordAndPlayVelocity",     "RecordAndPlayAftertouch",        "RecordAndPlayChannelPressure",
      "RecordAndPlayProgramChanges", "RecordAndPlayControllers",     "CompensateLatenciesOnRecording",
      "CompensateJitterOnPlayback", "IgnoredControllers",            "SyncSendMMC",
      "SyncSendClock",             "SyncSendSPP",                    "SyncSendStartStop",
      "SyncInOffset",              "SyncInSmoothing",                "SyncOutOffset",
      "SyncInDeviceName",          "SyncOutDeviceName",              "MasterInDeviceNameA",
      "MasterInDeviceNameB",       "MasterInDeviceNameC",            "MasterInDeviceNameD"};
  EXPECT_EQ(query("name(/*)"), "MidiIO");
  // The comparison is exact, so a member added to or taken from the preferences has to be changed
  // in the list as well, at its place in the order.
  EXPECT_EQ(query("count(/*/*)"), std::to_string(members.size()));
  for (std::size_t index = 0; index < members.size(); ++index) {
    // XPath counts positions from 1, hence the added one.
    EXPECT_EQ(query("name(/*/*[" + std::to_string(index + 1) + "])"), members[index]);
  }
  EXPECT_EQ(query("string(/*/SyncInSmoothing)"), "12");
  EXPECT_EQ(query("string(/*/IgnoredControllers/*[1])"), "7");
}

// Empty texts are left out of written files, so a missing name has to mean an empty one. Loading
// therefore clears the names first; otherwise Keys and Synth, which this file does not mention,
// would stay set and keep their ports open.
TEST_F(MidiIOPreferencesTest, LoadingFirstEmptiesTheDeviceNamesAndReleasesTheirPorts) {
  Midi().OnAfterLoading(true);
  StartWithRouter();
  Midi().mMasterInDeviceNameA = TString(u"Keys");
  Midi().mSyncOutDeviceName = TString(u"Synth");
  PumpUntilIdle();
  ASSERT_TRUE(mKeys->IsOpen());
  ASSERT_TRUE(mSynth->IsOpen());
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before it is loaded.
  std::ofstream(XmlPath()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<MidiIO doc_version=\"0\"><MasterInDeviceNameB>Pads</MasterInDeviceNameB>"
                              "<SyncInSmoothing>3</SyncInSmoothing></MidiIO>\n";

  Midi().LoadFromXmlFile(TString(XmlPath().c_str(), TString::kEncodingUtf8));
  PumpUntilIdle();

  EXPECT_TRUE(Midi().mMasterInDeviceNameA.Value().IsEmpty());
  EXPECT_TRUE(Midi().mSyncOutDeviceName.Value().IsEmpty());
  EXPECT_EQ(Utf8(Midi().mMasterInDeviceNameB.Value()), "Pads");
  EXPECT_EQ(Midi().mSyncInSmoothing.Value(), 3);
  EXPECT_FALSE(mKeys->IsOpen());
  EXPECT_FALSE(mSynth->IsOpen());
  EXPECT_TRUE(mPads->IsOpen());
  EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"Keys")), 0);
  EXPECT_EQ(Midi().OutputAcquisitionCount(TString(u"Synth")), 0);
}

// Going away has to undo the registrations: exactly one exit callback disappears. The power
// notification that follows has no expectation of its own; it must simply return without reaching
// the destroyed manager.
TEST_F(MidiIOPreferencesTest, TheManagerLeavesItsCallbacksAndNamesWhenItGoes) {
  Midi().mMasterInDeviceNameA = TString(u"Keys");
  const std::size_t exitCallbacks = TSystemGlobals::Instance()->mExitCallbacks.size();
  TMidiIO::DestroyInstance();
  EXPECT_EQ(TSystemGlobals::Instance()->mExitCallbacks.size(), exitCallbacks - 1);
  NotifyPowerStateListeners(kPowerStateResumed);
  TSingleton<TMidiIO>::CreateInstanceOf<TTestMidiIO>()->OnCreated();
}

}  // namespace
