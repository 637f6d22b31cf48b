/*
 * Runs the platform MIDI manager and its port classes against the fake port world: listing and
 * naming, default inputs, the saved WDM switch, hot-plug rescans, and the MME and WDM ports in
 * both directions. Derived fixtures change the world in Populate, before the manager is made, and
 * the tests then call Start to have the devices listed. Expectations compare the manager's names,
 * the records kept by the world and the lines written to the log. The output port tests build
 * their port directly, without going through the manager.
 */
#include "audio_io/midi/MidiIOPlatformImpl.h"

#include "audio_io/midi/DirectMusicMidiPorts.h"
#include "audio_io/midi/MmeMidiPorts.h"
#include "base/folders/UserSettings.h"
#include "tests/audio_io/MidiPlatformTestSupport.h"
#include "tests/base/ThreadSchedulingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- enumeration

class MidiPlatformNamingTest : public MidiPlatformTest {
protected:
  void Populate() override {
    // Three equal names become "N", "N #2" and "N #3". The WDM inputs named "D" are numbered in
    // the same way, but the output "D" keeps its plain name because the two directions are counted
    // apart.
    mWorld.mMmeInputs = MidiNames({u"N", u"N", u"N", u"X"});
    mWorld.mMmeOutputs = MidiNames({u"Out A", u"Broken", u"Out C", u"Out D"});
    mWorld.mUnreadableOutputs = {1};
    mWorld.mWdmPorts = {WdmPort(u"D", u"{d-1}", kDirectMusicPortInputClass),
                        WdmPort(u"D", u"{d-2}", kDirectMusicPortInputClass),
                        WdmPort(u"D", u"{d-3}", kDirectMusicPortOutputClass),
                        WdmPort(u"Emulated", u"{e}", kDirectMusicPortOutputClass, kDirectMusicPortWinMmDriver),
                        WdmPort(u"Soft", u"{s}", kDirectMusicPortOutputClass, kDirectMusicPortKernelMode,
                                kDirectMusicPortSoftwareSynth),
                        WdmPort(u"User", u"{u}", kDirectMusicPortOutputClass, kDirectMusicPortUserModeSynth)};
  }
};

TEST_F(MidiPlatformNamingTest, NamesAreUniquePerDirectionAndTheWdmPortsComeFirst) {
  EXPECT_TRUE(Midi().HasMusicInterface());
  // The recorder has to exist before Start, which writes the listing lines.
  const TLogRecorder log;
  Start();
  EXPECT_EQ(InputNames(), (std::vector<std::string>{"D (WDM)", "D (WDM) #2", "N", "N #2", "N #3", "X"}));
  // Index 1 of 4 cannot be read: one "Unknown Device", and indices 2 and 3 are not listed.
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"D (WDM)", "Out A", "Unknown Device"}));
  const std::vector<std::string> logged = LoggedTexts(log, u"MIDI");
  for (const char* line : {"Enumerating DirectMusic (WDM) MIDI devices...", "Adding WDM in-device 'D (WDM) #2'",
                           "Skipping emulated WDM device 'Emulated'",
                           "Skipping softsynth WDM out-device 'Soft' (not supported)",
                           "Skipping softsynth WDM out-device 'User' (not supported)",
                           "Enumerating Windows MME MIDI devices...", "Adding MME in-device 'N #3'",
                           "Found an unknown device: Skipping outout enumeration!", "Finished device enumeration"}) {
    // Each line is looked up on its own, so their order is not tested.
    EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << line;
  }
}

TEST_F(MidiPlatformTest, ACandidateTakesTheNextFreeNumber) {
  std::vector<TPtr<TMidiInDevice>> inputs;
  TFakeMidiPortPlatform platform(mWorld);
  for (const char16_t* name : {u"N", u"N #2", u"M"}) {
    inputs.emplace_back(new TMmeMidiInDevice(platform, 0, TString(name)));
  }
  struct TNameCase {
    const char16_t* mCandidate;
    const char* mUnique;
  };
  // The number is the first free one: with "N" and "N #2" taken, "N" becomes "N #3". Names are
  // compared with regard to case, so "n" is free. An existing suffix is not parsed, which is why
  // "N #2" becomes "N #2 #2" and not "N #3". An empty name stays empty.
  for (const TNameCase& c : {TNameCase{u"N", "N #3"}, TNameCase{u"M", "M #2"}, TNameCase{u"n", "n"},
                             TNameCase{u"", ""}, TNameCase{u"N #2", "N #2 #2"}}) {
    EXPECT_EQ(Utf8(TMidiIOPlatformImpl::UniqueInputDeviceName(inputs, TString(c.mCandidate))), c.mUnique);
  }
}

class MidiPlatformUnknownInputTest : public MidiPlatformTest {
protected:
  void Populate() override {
    mWorld.mMmeInputs = MidiNames({u"A", u"B", u"C", u"D"});
    // Index 1 is "B", so the listing gives "A", then one unknown device, and never reaches "C" and
    // "D". The default WDM ports are left in place and still head the list.
    mWorld.mUnreadableInputs = {1};
  }
};

TEST_F(MidiPlatformUnknownInputTest, UnreadableCapabilitiesEndTheListingWithOneUnknownDevice) {
  const TLogRecorder log;
  Start();
  EXPECT_EQ(InputNames(), (std::vector<std::string>{"Interface (WDM)", "A", "Unknown Device"}));
  const std::vector<std::string> logged = LoggedTexts(log, u"MIDI");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Found an unknown device: Skipping input enumeration!"),
            logged.end());
}

class MidiPlatformDefaultsTest : public MidiPlatformTest {
protected:
  void Populate() override {
    // Without WDM ports the MME inputs below are the only candidates for the two masters.
    mWorld.mWdmPorts.clear();
    mWorld.mMmeInputs = MidiNames({u"My LoopBe 1", u"K", u"K 2", u"P"});
  }
};

TEST_F(MidiPlatformDefaultsTest, TheMastersAreTheFirstTwoUnrelatedInputsThatLoopNothingBack) {
  Start();
  // "My LoopBe 1" comes first in the list but is passed over as a loopback port, so "K" is taken.
  EXPECT_EQ(Utf8(Midi().mMasterInDeviceNameA.Value()), "K");
  // "K 2" begins with "K".
  EXPECT_EQ(Utf8(Midi().mMasterInDeviceNameB.Value()), "P");
  EXPECT_EQ(Utf8(Midi().mSyncInDeviceName.Value()), "");
  // Choosing a master also opens it: the device has been acquired once although the test acquired
  // nothing.
  EXPECT_EQ(Midi().InputAcquisitionCount(TString(u"K")), 1);

  struct TLoopbackCase {
    const char16_t* mName;
    bool mLoopback;
  };
  // The match ignores case and may lie anywhere in the name, as "My LoopBe 1" above shows. It is
  // still literal: the space in "Loop Be" is enough to miss it.
  for (const TLoopbackCase& c : {TLoopbackCase{u"MIDI Yoke 3", true}, TLoopbackCase{u"maple midi out", true},
                                 TLoopbackCase{u"loopbe", true}, TLoopbackCase{u"Loop Be", false}}) {
    EXPECT_EQ(TMidiIOPlatformImpl::IsLoopbackPortName(TString(c.mName)), c.mLoopback);
  }
}

class MidiPlatformLoopbackOnlyTest : public MidiPlatformTest {
protected:
  void Populate() override {
    mWorld.mWdmPorts.clear();
    mWorld.mMmeInputs = MidiNames({u"MIDI Yoke 1", u"LoopBe Internal MIDI"});
  }
};

TEST_F(MidiPlatformLoopbackOnlyTest, OnlyLoopbackInputsLeaveBothMastersEmpty) {
  Start();
  // With no suitable input the masters stay empty; a loopback port is not taken as a fallback.
  EXPECT_EQ(Utf8(Midi().mMasterInDeviceNameA.Value()), "");
  EXPECT_EQ(Utf8(Midi().mMasterInDeviceNameB.Value()), "");
}

// ---- "Config.xml"

class MidiPlatformConfigTest : public AudioIOTest {
protected:
  // Both the file and the cached answer have to go, or a saved "false" would switch off the WDM
  // ports in later tests of the same process.
  void TearDown() override {
    TMidiIOPlatformImpl::ForgetWdmConfigForTests();
    std::filesystem::remove(ConfigPath());
    AudioIOTest::TearDown();
  }
  static std::string ConfigPath() {
    return (UserSettingsDirectory().Path() + TString(u"Config.xml")).ToStdString(TString::kEncodingUtf8);
  }
  static void WriteConfig(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(ConfigPath()).parent_path());
    std::ofstream(ConfigPath(), std::ios::binary) << text;
  }
  // The XML declaration and the comment before the root are there on purpose: the reader has to
  // step over both to find the switch.
  static std::string Switch(const std::string& value) {
    return "<?xml version=\"1.0\"?>\n<!-- settings -->\n<LumboPrefs><MidiIO><EnableWindowsWDMDevices>" + value +
           "</EnableWindowsWDMDevices></MidiIO></LumboPrefs>";
  }
};

TEST_F(MidiPlatformConfigTest, OnlyANoInTheSavedSwitchDisablesTheWdmPorts) {
  struct TConfigCase {
    const char* mName;
    std::string mText;
    bool mEnabled;
    bool mParseError;
  };
  // Enabled is the default, so a missing file, a missing element, other text and broken XML all
  // leave the ports on. In the row with another root first, the "false" has no effect because it
  // does not sit under the first root element.
  const TConfigCase cases[] = {
      {"false", Switch("false"), false, false},
      {"no", Switch("no"), false, false},
      {"0", Switch("0"), false, false},
      {"NO in capitals", Switch("NO"), false, false},
      {"true", Switch("true"), true, false},
      {"other text", Switch("maybe"), true, false},
      {"no element", "<LumboPrefs><MidiIO><RecordNoteOffs>true</RecordNoteOffs></MidiIO></LumboPrefs>", true, false},
      {"another root first", "<Other/><LumboPrefs><MidiIO><EnableWindowsWDMDevices>false</EnableWindowsWDMDevices></MidiIO></LumboPrefs>", true, false},
      {"malformed", "<LumboPrefs><MidiIO><EnableWindowsWDMDevices>false", true, true},
      {"missing file", "", true, false},
  };
  for (const TConfigCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Without this the rows after the first would get its cached answer, false, whatever their
    // file says.
    TMidiIOPlatformImpl::ForgetWdmConfigForTests();
    std::filesystem::remove(ConfigPath());
    // An empty text stands for no file at all, not for an empty file.
    if (!c.mText.empty()) {
      WriteConfig(c.mText);
    }
    const TLogRecorder log;
    EXPECT_EQ(TMidiIOPlatformImpl::IsWdmEnabledInConfig(), c.mEnabled);
    const std::vector<std::string> logged = LoggedTexts(log, u"MIDI");
    // rfind with position 0 tests whether the line starts with the prefix. The size is checked
    // first, because logged[0] may not be read when nothing was logged.
    EXPECT_EQ(logged.size() == 1 && logged[0].rfind("Failed to parse preferences file: ", 0) == 0, c.mParseError);
  }
}

TEST_F(MidiPlatformConfigTest, TheSwitchIsReadOncePerProcess) {
  TMidiIOPlatformImpl::ForgetWdmConfigForTests();
  WriteConfig(Switch("false"));
  EXPECT_FALSE(TMidiIOPlatformImpl::IsWdmEnabledInConfig());
  // The file now says the opposite, but the cached answer holds until it is forgotten.
  WriteConfig(Switch("true"));
  EXPECT_FALSE(TMidiIOPlatformImpl::IsWdmEnabledInConfig());
  // A new process reads it again.
  TMidiIOPlatformImpl::ForgetWdmConfigForTests();
  EXPECT_TRUE(TMidiIOPlatformImpl::IsWdmEnabledInConfig());

}

// Written before the manager is made: it then makes no music interface and lists no WDM port.
class MidiPlatformWdmDisabledTest : public MidiPlatformTest {
protected:
  // SetUp forgets the cached switch before it calls Populate, so the manager made afterwards reads
  // this file.
  void Populate() override {
    std::filesystem::create_directories(std::filesystem::path(ConfigPath()).parent_path());
    std::ofstream(ConfigPath(), std::ios::binary)
        << "<LumboPrefs><MidiIO><EnableWindowsWDMDevices>0</EnableWindowsWDMDevices></MidiIO></LumboPrefs>";
  }
  void TearDown() override {
    // The base goes first, so that the manager is gone before its settings file is removed.
    MidiPlatformTest::TearDown();
    std::filesystem::remove(ConfigPath());
  }
  static std::string ConfigPath() {
    return (UserSettingsDirectory().Path() + TString(u"Config.xml")).ToStdString(TString::kEncodingUtf8);
  }
};

TEST_F(MidiPlatformWdmDisabledTest, TheSwitchOffLeavesOnlyTheMmePorts) {
  // Checked before Start: whether there is a music interface is settled when the manager is made,
  // not when devices are listed.
  EXPECT_FALSE(Midi().HasMusicInterface());
  EXPECT_EQ(mWorld.mMusicInterfacesMade, 0);
  Start();
  EXPECT_EQ(InputNames(), (std::vector<std::string>{"Keys", "Pads"}));
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"Synth"}));
}

// ---- hot-plug

TEST_F(MidiPlatformTest, DeviceEventsBecomeOneRescanJustOverASecondAfterTheLast) {
  Start();
  struct THotPlugCase {
    bool mOption;
    int mRescans;
  };
  for (const THotPlugCase& c : {THotPlugCase{true, 1}, THotPlugCase{false, 0}}) {
    SCOPED_TRACE(c.mOption);
    Midi().mAutoRescanHotPluggedDevices = c.mOption;
    // Start has already enumerated, so the test counts from here.
    const int enumerations = mWorld.mEnumerations;
    const TLogRecorder log;
    // The first event is at 0 ms and the second at 500 ms, which restarts the wait. The idle call
    // at 1500 ms is exactly 1000 ms after the last event and must not rescan yet; the one at 1501
    // ms does.
    mWorld.NotifyChange();
    TManualAudioClock::Advance(500.0);
    Midi().OnIdle();
    mWorld.NotifyChange();
    TManualAudioClock::Advance(1000.0);
    Midi().OnIdle();
    EXPECT_EQ(mWorld.mEnumerations, enumerations);
    TManualAudioClock::Advance(1.0);
    Midi().OnIdle();
    // A second idle call at the same time must not rescan again, since the first one has used up
    // the pending event.
    Midi().OnIdle();
    PumpUntilIdle();
    const std::vector<std::string> logged = LoggedTexts(log, u"MIDI");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Rescanning MIDI devices..."), c.mRescans);
    EXPECT_EQ(mWorld.mEnumerations, enumerations + c.mRescans);
  }
}

TEST_F(MidiPlatformTest, AfterShutdownAndStartNoWdmPortIsListed) {
  Start();
  EXPECT_EQ(InputNames().front(), "Interface (WDM)");
  const TLogRecorder log;
  // Shutdown gives up the music interface and the next Start does not make a new one, so just the
  // MME ports come back.
  Midi().Shutdown();
  EXPECT_FALSE(Midi().HasMusicInterface());
  Start();
  EXPECT_EQ(InputNames(), (std::vector<std::string>{"Keys", "Pads"}));
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"Synth"}));
  const std::vector<std::string> logged = LoggedTexts(log, u"MIDI");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Shutting down DirectMusic..."), logged.end());
}

TEST_F(MidiPlatformTest, TheMusicInterfacePlaysThroughTheOpenAudioOutputAfterEveryDeviceChange) {
  Start();
  // Start may already have handed over an audio output, so the count is compared with this value.
  // The two notifications together must add exactly one.
  const std::size_t handed = mWorld.Read([](TFakeMidiPortWorld& world) { return world.mDirectSounds.size(); });
  AudioIO().DeviceStateNotifier().Notify(TObservable::kWillChange);
  AudioIO().DeviceStateNotifier().Notify(TObservable::kDidChange);
  PumpUntilIdle();
  EXPECT_EQ(mWorld.Read([](TFakeMidiPortWorld& world) { return world.mDirectSounds.size(); }), handed + 1);
}

// In the plug-in only the internal ports are used; device events still rescan.
class MidiPluginModeHotPlugTest : public MidiPlatformTest {
protected:
  // Leaves out kMidiRunModePlatformPorts, so system ports are not listed and no music interface is
  // made.
  int RunMode() const override { return kMidiRunModeInternalPorts; }
};

TEST_F(MidiPluginModeHotPlugTest, AHotPlugRescansListsNoPlatformPortAndReopensTheInternalOnes) {
  EXPECT_FALSE(Midi().HasMusicInterface());
  EXPECT_EQ(mWorld.mApartmentInits, 0);
  Start();
  TPtr<TFakeMidiOutPort> internal(new TFakeMidiOutPort(u"Plugin: Output", true, u"Internal Plugin MIDI-IO"));
  Midi().SetInternalOutputDevices(0, {internal});
  Midi().AcquireOutputDevice(TString(u"Plugin: Output"));
  PumpUntilIdle();
  ASSERT_TRUE(internal->IsOpen());
  // The port was opened when it was acquired. The rescan closes and reopens it, so the count rises
  // by exactly one and the port ends up open.
  const int opens = internal->mOpens.load();
  mWorld.NotifyChange();
  // One millisecond past the 1000 ms wait, so the next idle call rescans.
  TManualAudioClock::Advance(1001.0);
  const TLogRecorder log;
  Midi().OnIdle();
  PumpUntilIdle();
  const std::vector<std::string> logged = LoggedTexts(log, u"MIDI");
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "Rescanning MIDI devices..."), 1);
  // Zero for the whole test: neither Start nor the rescan asked the world for its ports.
  EXPECT_EQ(mWorld.mEnumerations, 0);
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"Plugin: Output"}));
  EXPECT_EQ(internal->mOpens.load(), opens + 1);
  EXPECT_TRUE(internal->IsOpen());
}

// ---- the MME ports

TEST_F(MidiPlatformTest, AnMmeInputDeliversShortMessagesWithTheDriversTime) {
  Start();
  TPortTraffic& traffic = mTraffic;
  Listen(u"Keys", traffic);
  ASSERT_NE(mWorld.MmeInput(0), nullptr);
  // The word carries the status in its low byte: 0x643C90 is status 0x90, data1 0x3C, data2 0x64.
  // The fake calls back on the sending thread, so the result can be read without waiting.
  mWorld.SendMmeShort(0, 0x643C90u, 1234);
  ASSERT_EQ(traffic.mMessages.size(), 1u);
  EXPECT_EQ(traffic.mMessages[0].mStatus, 0x90);
  EXPECT_EQ(traffic.mMessages[0].mData1, 0x3C);
  EXPECT_EQ(traffic.mMessages[0].mData2, 0x64);
  EXPECT_EQ(traffic.mMessages[0].mTime, 1234.0f);
  EXPECT_EQ(traffic.mRoles[0], kThreadRoleMidi);

  // A callback thread that serves no role is raised to time critical once; here the system
  // refuses, which is logged once per thread.
  TScopedSchedulingRecorder scheduling;
  // Refuses real-time scheduling with EPERM, so that an attempt to raise a thread leaves a log
  // line that can be counted.
  scheduling.Answer([](TSchedulingRecord& record) {
    record.mRealTimeAnswer = EPERM;
    record.mRealTimeLimit = 0;
  });
  const TLogRecorder log;
  // Two threads alive at once, so that they have their own ids.
  std::atomic<bool> secondDone{false};
  std::thread first([&] {
    mWorld.SendMmeShort(0, 0x80, 5);
    mWorld.SendMmeShort(0, 0x80, 6);
    while (!secondDone.load()) {
      std::this_thread::yield();
    }
  });
  // One message from the start of the test plus two from this thread. Only then does the second
  // thread begin.
  ASSERT_TRUE(AudioIOWaitUntil([&] { return traffic.MessageCount() == 3; }));
  std::thread second([&] {
    mWorld.SendMmeShort(0, 0x80, 7);
    mWorld.SendMmeShort(0, 0x80, 8);
    secondDone = true;
  });
  second.join();
  first.join();
  const std::vector<std::string> logged = LoggedTexts(log, u"MIDI");
  // Four messages from two threads give two lines: the attempt is made for the first message of a
  // thread and not repeated for its second.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "Failed to set the RT thread priority for the MIDI input thread!"), 2);
  const std::pair<int, int> timeCritical{SCHED_FIFO, 70};
  const std::vector<std::pair<int, int>> asked = scheduling.Recorded().mSchedulings;
  EXPECT_NE(std::find(asked.begin(), asked.end(), timeCritical), asked.end());
  EXPECT_EQ(traffic.MessageCount(), 5u);
}

TEST_F(MidiPlatformTest, LongSysexArrivesInChunksOfTheReceiveBufferAndAResetDeliversNothing) {
  Start();
  TPortTraffic& traffic = mTraffic;
  Listen(u"Pads", traffic);
  // The filler byte is neither 0xF0 nor 0xF7, so the start and end marks sit only in the first and
  // last chunk. 2500 bytes split into 1024 + 1024 + 452.
  std::vector<uint8_t> sysex(2500, 0x11);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  EXPECT_EQ(mWorld.SendMmeSysex(1, sysex, 77), 3);
  ASSERT_EQ(traffic.mSysex.size(), 3u);
  EXPECT_EQ(traffic.mSysex[0].size(), 1024u);
  EXPECT_EQ(traffic.mSysex[1].size(), 1024u);
  EXPECT_EQ(traffic.mSysex[2].size(), 452u);
  EXPECT_EQ(traffic.mClasses, (std::vector<EMidiSysexChunkClass>{kMidiSysexStart, kMidiSysexMiddle, kMidiSysexEnd}));
  EXPECT_EQ(traffic.mSysexTimes[2], 77.0f);
  // Taken after the transfer and before the close; an equal count afterwards shows that no buffer
  // was prepared again during the reset.
  const int prepares = mWorld.MmeInput(1)->mPrepares;
  // The close resets the input: the queued buffer comes back empty and is not queued again.
  Midi().ReleaseInputDevice(TString(u"Pads"));
  PumpUntilIdle();
  EXPECT_EQ(traffic.mSysex.size(), 3u);
  EXPECT_EQ(mWorld.MmeInput(1)->mPrepares, prepares);
  EXPECT_TRUE(mWorld.MmeInput(1)->mQueued.empty());
  EXPECT_TRUE(mWorld.MmeInput(1)->mClosed);
}

TEST_F(MidiPlatformTest, AnMmeOutputSendsAtOnceWhateverTheDelayAndKeepsSysexWhileItPlays) {
  TFakeMidiPortPlatform platform(mWorld);
  TPtr<TMmeMidiOutDevice> port(new TMmeMidiOutDevice(platform, 0, TString(u"Synth")));
  EXPECT_FALSE(port->SchedulesByTime());
  EXPECT_FALSE(port->SendsWhileRenderingOffline());
  const TMidiMessage note{0x90, 0x3C, 0x64, 0.0f};
  // A closed port sends nothing.
  port->SendMessage(note, nullptr, 0.0f);
  ASSERT_TRUE(port->Open());
  const std::shared_ptr<TFakeMmeOutputRecord> record = mWorld.mMmeOutputRecords[0];
  port->SendMessage(note, nullptr, 500.0f);
  // One entry proves two things: the send before Open left nothing, and the delay of 500 did not
  // hold the second one back.
  EXPECT_EQ(record->mShort, std::vector<uint32_t>{0x643C90u});

  std::vector<uint8_t> bytes = {0xF0, 0x7E, 0x01, 0x02, 0xF7};
  const TMidiSysexMessage sysex{bytes.data(), bytes.size(), kMidiSysexComplete, 0.0f};
  // The first two attempts to unprepare the buffer report that it is still playing and the third
  // succeeds, hence the 3 counted below.
  mWorld.mStillPlayingAnswers = 2;
  port->SendSysex(sysex, nullptr, 0.0f);
  // The bytes were the port's own copy: the caller's may change at once.
  bytes[2] = 0x55;
  EXPECT_EQ(record->mLong, (std::vector<std::vector<uint8_t>>{{0xF0, 0x7E, 0x01, 0x02, 0xF7}}));
  EXPECT_EQ(record->mUnprepares, 3);

  // Still playing after the wait: the next message cannot take the bytes and is dropped, and
  // the close finishes the first.
  mWorld.mStillPlayingAnswers = 1000;
  port->SendSysex(sysex, nullptr, 0.0f);
  port->SendSysex(sysex, nullptr, 0.0f);
  EXPECT_EQ(record->mLong.size(), 2u);
  mWorld.mStillPlayingAnswers = 0;
  // The waiting above used up an unknown number of attempts, so the close is measured from here:
  // it needs one more.
  const int unprepares = record->mUnprepares;
  port->Close();
  EXPECT_EQ(record->mUnprepares, unprepares + 1);
  EXPECT_TRUE(record->mClosed);
  port->SendMessage(note, nullptr, 0.0f);
  EXPECT_EQ(record->mShort.size(), 1u);
}

// ---- the WDM ports

TEST_F(MidiPlatformTest, AWdmOutputStampsByItsLatencyClockAndDropsLongSysex) {
  Start();
  const TString identifier(u"{wdm-out}");
  TPtr<TDirectMusicMidiOutDevice> port(new TDirectMusicMidiOutDevice(
      std::make_shared<TFakeMusicInterface>(mWorld), identifier, TString(u"Interface (WDM)")));
  EXPECT_TRUE(port->SchedulesByTime());
  ASSERT_TRUE(port->Open());
  // Stops the fake clock, so that stamps can be compared exactly with `now`.
  mWorld.mClockStep = 0;
  const int64_t now = mWorld.mClockTime;
  // The port's clock counts in units of 100 ns: 2.5 ms are 25000 units.
  port->SendMessage(TMidiMessage{0x90, 0x3C, 0x64, 0.0f}, nullptr, 2.5f);
  // Twelve bytes is the longest SysEx the port takes. Thirteen are dropped whole, so two events
  // are played in all: the note and this message.
  std::vector<uint8_t> twelve(12, 0x10);
  twelve.front() = 0xF0;
  twelve.back() = 0xF7;
  std::vector<uint8_t> thirteen(13, 0x10);
  thirteen.front() = 0xF0;
  thirteen.back() = 0xF7;
  port->SendSysex(TMidiSysexMessage{twelve.data(), twelve.size(), kMidiSysexComplete, 0.0f}, nullptr, 0.0f);
  port->SendSysex(TMidiSysexMessage{thirteen.data(), thirteen.size(), kMidiSysexComplete, 0.0f}, nullptr, 0.0f);
  const std::shared_ptr<TFakeWdmPort> played = mWorld.WdmPort(identifier);
  ASSERT_EQ(played->mPlayed.size(), 2u);
  EXPECT_TRUE(played->mPlayed[0].mStructured);
  EXPECT_EQ(played->mPlayed[0].mMessage, 0x643C90u);
  EXPECT_EQ(played->mPlayed[0].mTime, now + 25000);
  EXPECT_EQ(played->mPlayed[1].mBytes, twelve);
  EXPECT_TRUE(TDirectMusicMidiOutDevice::SysexFits(12));
  EXPECT_FALSE(TDirectMusicMidiOutDevice::SysexFits(13));

  // Decreasing delays leave the latest stamp at the largest one; the close waits until 300 ms
  // after it, reading the clock as it moves on.
  for (const float delay : {40.0f, 20.0f, 5.0f}) {
    port->SendMessage(TMidiMessage{0x80, 0x3C, 0x00, 0.0f}, nullptr, delay);
  }
  // 40 ms are 400000 units. The later stamps at 20 and 5 ms are earlier in time and must not lower
  // the value the close relies on.
  EXPECT_EQ(port->LatestScheduledTime(), now + 400000);
  // The clock now advances 50 ms per reading, so the wait in Close comes to an end. With a step of
  // 0 it would never see its target time.
  mWorld.mClockStep = 500000;
  mWorld.mClockReadings.clear();
  port->Close();
  const std::vector<int64_t> readings = mWorld.mClockReadings;
  // Needed before the index size() - 2 is used below.
  ASSERT_GE(readings.size(), 2u);
  // The target is 340 ms after `now`. The last reading has reached it and the one before has not,
  // so the close neither stopped early nor read the clock once too often.
  EXPECT_GE(readings.back(), now + 400000 + 3000000);
  EXPECT_LT(readings[readings.size() - 2], now + 400000 + 3000000);
  EXPECT_FALSE(played->mActive);
}

TEST_F(MidiPlatformTest, AWdmInputReadsShortMessagesAndSysexOnItsOwnThread) {
  LookUpOptionalThreadFunctions();
  // Made before the port is opened, because the reader thread gives its name when it starts.
  const TScopedSchedulingRecorder scheduling;
  Start();
  TPortTraffic& traffic = mTraffic;
  Listen(u"Interface (WDM)", traffic);
  const TString identifier(u"{wdm-in}");
  ASSERT_NE(mWorld.WdmPort(identifier), nullptr);
  // 12340000 units of 100 ns are 1234 ms. The status and one data byte are pushed, one byte short
  // of a full note-on.
  mWorld.PushWdmInput(identifier, 12340000, {0x90, 0x3C});
  mWorld.PushWdmInput(identifier, 20000, {0xF0, 0x01, 0x02, 0xF7});
  // There is no closing 0xF7, so this chunk is classed as a start and not as complete.
  mWorld.PushWdmInput(identifier, 30000, {0xF0, 0x01, 0x02, 0x03});
  ASSERT_TRUE(AudioIOWaitUntil([&] { return traffic.MessageCount() == 3; }));
  // The reader thread is still running, so the vectors are read under the lock. It is taken only
  // after the wait, since MessageCount takes the same one.
  const std::lock_guard<std::mutex> lock(traffic.mLock);
  ASSERT_EQ(traffic.mMessages.size(), 1u);
  // The missing byte is 0; the stamp is in milliseconds.
  const TMidiMessage expected{0x90, 0x3C, 0x00, 1234.0f};
  EXPECT_EQ(traffic.mMessages[0], expected);
  EXPECT_EQ(traffic.mClasses, (std::vector<EMidiSysexChunkClass>{kMidiSysexComplete, kMidiSysexStart}));
  EXPECT_EQ(traffic.mSysexTimes, (std::vector<float>{2.0f, 3.0f}));
  const std::vector<std::string> names = scheduling.Recorded().mNames;
  EXPECT_NE(std::find(names.begin(), names.end(), "MIDI Input"), names.end());
}

}  // namespace
