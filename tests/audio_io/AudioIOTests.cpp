/*
 * Tests the device manager in three set-ups: plug-in mode, with one dummy in the list and the host
 * driver beside it; hardware mode with four fakes; and hardware mode without fakes, where either
 * no driver is made or the system's own are. The run mode and the driver creators are shared by
 * the whole process, so the fixtures set them in BeforeTheManagerIsMade and undo them after the
 * base's TearDown has destroyed the manager. The crash guard file can outlive a manager too, which
 * is why AudioIOManagerTest deletes it.
 */
#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/Asio.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/DirectSound.h"
#include "audio_io/audio/Wasapi.h"

#include "audio_io/audio/AudioRunMode.h"
#include "audio_io/audio/DummyAudioArchitecture.h"
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "audio_io/audio/VoidAudioPlayer.h"
#include "base/folders/KnownFolders.h"
#include "base/instance/SystemCallbacks.h"
#include "base/instance/SystemGlobals.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string AudioIOGuardPath() { return TAudioIO::CrashGuardFilePath().ToStdString(TString::kEncodingUtf8); }

// A missing or unreadable file gives an empty text, the same as an empty file; tests that care
// about the difference ask whether the file exists.
std::string ReadAudioIOFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAudioIOFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// ---- plug-in mode

class AudioIOManagerTest : public AudioIOTest {
protected:
  void TearDown() override {
    std::filesystem::remove(AudioIOGuardPath());
    AudioIOTest::TearDown();
  }
  static TPluginHostSlaveDriver& Host() { return *AudioIO().HostDriver(); }

  // What the plug-in engine does when an instance starts.
  void StartAsThePlugInEngine(TAudioPlayer* engine) {
    // Installs a void player first, then the engine. The driver does not run yet, so both swaps
    // happen at once in the calling thread.
    AudioIO().SetPlayer(nullptr);
    AudioIO().SetPlayer(engine);
    // A failing ASSERT here leaves just this helper, not the test that called it.
    ASSERT_EQ(Host().SwitchDevices(0, 0), 0);
    Host().SetNumInputChannelPairs(1);
    Host().SetNumOutputChannelPairs(12);
    Host().SetBlockSize(1024);
    Host().SetSampleRate(48000);
    // Makes the host driver the current one in place of the list's dummy and sets it running.
    AudioIO().StartDevices();
  }
};

// The host driver exists but is not counted in the list, so index 1 is past its end and answers
// null. The list of rates keeps four entries although there is a single driver in the list.
TEST_F(AudioIOManagerTest, InsideAHostTheListHoldsOneDummyAndTheHostDriverIsApart) {
  ASSERT_EQ(AudioIO().NumArchitectures(), 1);
  auto* dummy = dynamic_cast<TDummyAudioArchitecture*>(AudioIO().Architecture(0));
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(AudioIO().CurrentArchitecture(), dummy);
  EXPECT_EQ(dummy->mOutputDeviceNames.size(), 32u);
  EXPECT_NE(AudioIO().HostDriver(), nullptr);
  EXPECT_EQ(AudioIO().Architecture(1), nullptr);
  EXPECT_EQ(AudioIO().mActiveDeviceType.Value(), 0);
  EXPECT_EQ(AudioIO().mSampleRates.Count(), 4);
}

TEST_F(AudioIOManagerTest, ThePlugInEnginesStartLeavesTheHostDriverRunningWithTheHostsSettings) {
  const TPtr<TRecordingAudioPlayer> engine(new TRecordingAudioPlayer());
  StartAsThePlugInEngine(engine.Get());

  EXPECT_EQ(AudioIO().CurrentArchitecture(), &Host());
  EXPECT_TRUE(Host().IsRunning());
  EXPECT_EQ(AudioIO().Player(), engine.Get());
  EXPECT_TRUE(engine->mIsActive);
  EXPECT_EQ(engine->mNumInputs, 1);
  EXPECT_EQ(engine->mNumOutputs, 12);
  EXPECT_EQ(engine->mBlockSize, 1024);
  EXPECT_EQ(engine->mSampleRate, 48000);
  EXPECT_FALSE(std::filesystem::exists(AudioIOGuardPath()));

  AudioIO().StopDevices();
  EXPECT_FALSE(Host().IsInitialised());
}

// The text names a device, so a manager that read the file would report a crash and delete it. In
// a host the start goes ahead, the file stays as it was and no message comes.
TEST_F(AudioIOManagerTest, AGuardFileLeftByAnotherRunIsNeitherReadNorRemovedInsideAHost) {
  WriteAudioIOFile(AudioIOGuardPath(), "ASIO: Speakers");
  TakeStatusMessages();
  const TPtr<TRecordingAudioPlayer> engine(new TRecordingAudioPlayer());
  StartAsThePlugInEngine(engine.Get());

  EXPECT_TRUE(Host().IsRunning());
  EXPECT_EQ(ReadAudioIOFile(AudioIOGuardPath()), "ASIO: Speakers");
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(AudioIOManagerTest, SetPlayerSwapsAtOnceWhileTheDriverDoesNotRun) {
  const TPtr<TRecordingAudioPlayer> first(new TRecordingAudioPlayer());
  // Held, so that the replacement below cannot be made at its address.
  const TPtr<TAudioPlayer> voidPlayer(AudioIO().Player());
  // Nothing is running, so there is no audio thread to wait for, and the player hears no settings;
  // it learns them when a driver opens.
  AudioIO().SetPlayer(first.Get());
  EXPECT_EQ(AudioIO().Player(), first.Get());
  EXPECT_TRUE(first->mIsActive);
  EXPECT_TRUE(first->Settings().empty());

  AudioIO().SetPlayer(nullptr);
  auto* replacement = dynamic_cast<TVoidAudioPlayer*>(AudioIO().Player());
  ASSERT_NE(replacement, nullptr);
  EXPECT_NE(replacement, voidPlayer.Get());
  EXPECT_FALSE(first->mIsActive);
  EXPECT_EQ(first->mSuccessor, replacement);
}

TEST_F(AudioIOManagerTest, APlayerInstalledWhileTheDriverRunsHearsItsSettings) {
  const TPtr<TRecordingAudioPlayer> engine(new TRecordingAudioPlayer());
  StartAsThePlugInEngine(engine.Get());
  const TPtr<TRecordingAudioPlayer> next(new TRecordingAudioPlayer());

  // Nobody serves the Audio role: the flush runs the swap on this thread, in that role.
  AudioIO().SetPlayer(next.Get());

  EXPECT_EQ(AudioIO().Player(), next.Get());
  EXPECT_EQ(engine->mSuccessor, next.Get());
  EXPECT_FALSE(engine->mIsActive);
  // These are the values that the engine's start gave the host driver; without them the new player
  // would go on with the 44100 and 256 it was constructed with.
  EXPECT_EQ(next->Settings(), (std::vector<std::string>{"inputs 1", "outputs 12", "block 1024", "rate 48000"}));
}

// Three calls, three pairs of codes: the new rate, the opening and the closing each announce one
// change, and the hook passes them on. The observer leaves the hook before the manager is
// destroyed, since the hook goes with it.
TEST_F(AudioIOManagerTest, TheSongModelsDeviceHookFollowsTheDeviceState) {
  TAudioAndMidiDevicesHook* hook = TAudioAndMidiDevicesHook::Instance();
  ASSERT_NE(hook, nullptr);
  const TPtr<TRecordingObserver> song(new TRecordingObserver(kThreadRoleGui));
  hook->AudioDeviceChangedObservable().AddNotifier(song.Get(), &TRecordingObserver::OnNotify);
  song->Clear();

  Host().SetSampleRate(96000);
  ASSERT_EQ(Host().OpenDevices(96000), 0);
  Host().CloseDevices();
  PumpUntilIdle();

  EXPECT_EQ(song->Codes(), (std::vector<int>{2, 3, 2, 3, 2, 3}));
  hook->AudioDeviceChangedObservable().RemoveNotifier(song.Get(), &TRecordingObserver::OnNotify);
  TAudioIO::DestroyInstance();
  EXPECT_EQ(TAudioAndMidiDevicesHook::Instance(), nullptr);
  CreateAudioDeviceManager()->OnCreated();
}

// The hook is first asked about a closed driver, which still has a rate but offers no input pairs,
// then about the running host. Its answers follow whatever driver is current, so the start needs
// no word to the hook.
TEST_F(AudioIOManagerTest, TheSongModelsDeviceHookAnswersFromTheCurrentDriver) {
  TAudioAndMidiDevicesHook* hook = TAudioAndMidiDevicesHook::Instance();
  ASSERT_NE(hook, nullptr);
  EXPECT_FALSE(hook->IsAudioDeviceOpen());
  EXPECT_FALSE(hook->IsAudioDeviceRunning());
  EXPECT_EQ(hook->AudioDeviceSampleRate(), 44100);
  EXPECT_EQ(hook->InputPairCount(), 0) << "a closed device records nothing";

  const TPtr<TRecordingAudioPlayer> engine(new TRecordingAudioPlayer());
  StartAsThePlugInEngine(engine.Get());
  // The host's input is the recording input, delivered as 32-bit floats.
  EXPECT_TRUE(hook->HasRecordingInputDevice());
  EXPECT_EQ(hook->InputPairCount(), 1);
  EXPECT_EQ(hook->AudioDeviceInputSampleFormat(), 3);

  EXPECT_TRUE(hook->IsAudioDeviceOpen());
  EXPECT_TRUE(hook->IsAudioDeviceRunning());
  EXPECT_EQ(hook->AudioDeviceSampleRate(), 48000);
  EXPECT_EQ(hook->AudioDeviceBlockSize(), 1024);
  // The host's own buffering is the host's to compensate.
  EXPECT_EQ(hook->AudioDriverLatencyMilliseconds(), 0.0f);
  EXPECT_EQ(hook->AudioPlayer(), engine.Get());
  std::vector<std::string> names;
  for (const TString& name : hook->OutputPairNames()) {
    names.push_back(Utf8(name));
  }
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names.front(), "Out 01 (L/R)");
  EXPECT_EQ(names.back(), "Out 12 (L/R)");

  hook->SetAudioPlayer(nullptr);
  EXPECT_NE(dynamic_cast<TVoidAudioPlayer*>(hook->AudioPlayer()), nullptr);
  EXPECT_FALSE(engine->mIsActive);
  // Without a MIDI device manager there is no MIDI output and nothing to wait for.
  EXPECT_EQ(hook->MidiOutputDeviceIndex(TString(u"Plugin: Output")), -1);
  hook->SyncWithMidiInputThread();
}

// Waking reopens at the rate in use before, 48000, without a new setting from the host.
TEST_F(AudioIOManagerTest, SuspendClosesAndWakeReopensTheCurrentDriver) {
  const TPtr<TRecordingAudioPlayer> engine(new TRecordingAudioPlayer());
  StartAsThePlugInEngine(engine.Get());
  const TLogRecorder log;

  NotifyPowerStateListeners(kPowerStateSuspending);
  EXPECT_FALSE(Host().IsInitialised());
  NotifyPowerStateListeners(kPowerStateResumed);
  EXPECT_TRUE(Host().IsRunning());
  EXPECT_EQ(Host().mSampleRate, 48000);

  EXPECT_EQ(LoggedTexts(log, u"AudioIO"), (std::vector<std::string>{"Suspending: Closing the currently used audio device...",
                                                                    "Wake up: Reopening the last used audio device..."}));
}

TEST_F(AudioIOManagerTest, TheEmergencyExitClosesTheCurrentDriver) {
  const TPtr<TRecordingAudioPlayer> engine(new TRecordingAudioPlayer());
  StartAsThePlugInEngine(engine.Get());
  // Works on a copy, so the loop stays valid should a callback change the global list.
  const std::vector<TExitCallback> callbacks = TSystemGlobals::Instance()->mExitCallbacks;
  ASSERT_FALSE(callbacks.empty());
  for (const TExitCallback callback : callbacks) {
    callback();
  }
  EXPECT_FALSE(Host().IsInitialised());
}

TEST_F(AudioIOManagerTest, TheShutDownClosesARunningDriver) {
  const TPtr<TRecordingAudioPlayer> engine(new TRecordingAudioPlayer());
  StartAsThePlugInEngine(engine.Get());
  AudioIO().OnDestroying();
  EXPECT_FALSE(Host().IsInitialised());
}

// The counts are compared with what was registered before, as others may be in these lists.
// Resuming power with no manager then shows that no listener is left that would reach for it.
TEST_F(AudioIOManagerTest, TheManagerLeavesTheSystemCallbacksWhenItGoes) {
  const std::size_t exitCallbacks = TSystemGlobals::Instance()->mExitCallbacks.size();
  const std::size_t powerListeners = TSystemGlobals::Instance()->mPowerStateListeners.size();
  TAudioIO::DestroyInstance();
  EXPECT_EQ(TSystemGlobals::Instance()->mExitCallbacks.size(), exitCallbacks - 1);
  EXPECT_EQ(TSystemGlobals::Instance()->mPowerStateListeners.size(), powerListeners - 1);
  NotifyPowerStateListeners(kPowerStateResumed);
  CreateAudioDeviceManager()->OnCreated();
}

// Hardware mode corrects the same kinds of values: 0.05 is below the shortest length it accepts, a
// surplus rate has no driver, and 7 is no known type. Here loading rewrites none of them.
TEST_F(AudioIOManagerTest, PlugInModeTakesLoadedListsAsTheyAre) {
  AudioIO().mBufferLengths.At(0)->SetValue(0.05f);
  AudioIO().mSampleRates.Append(8000);
  AudioIO().mActiveDeviceType = 7;
  AudioIO().OnAfterLoading(true);
  EXPECT_EQ(AudioIO().mBufferLengths.At(0)->Value(), 0.05f);
  EXPECT_EQ(AudioIO().mSampleRates.Count(), 5);
  EXPECT_EQ(AudioIO().mActiveDeviceType.Value(), 7);
}

TEST_F(AudioIOManagerTest, SavingWritesTheMembersInTheirOrderWithTheirComments) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("audioio-xml-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "AudioIO.xml").string();
  AudioIO().mMasterSignalDithering = false;
  AudioIO().SaveToXmlFile(TString(path.c_str(), TString::kEncodingUtf8), 0);
  ExpectXmllintAccepts(path);

  const auto query = [&](const std::string& expression) { return AudioIOXmlQuery(path, expression); };
  const std::vector<std::string> members{
      "ActiveDeviceType",       "ActiveInputDriverIndices",  "ActiveInputDriverNames",
      "ActiveOutputDriverIndices", "ActiveOutputDriverNames", "BufferLengths",
      "NumberOfBuffers",        "SampleRates",               "SyncOffsets",
      "AutoRescanHotPluggedDevices", "OpenFirstStereoPairOnly", "IgnoreResetRequests",
      "UseHardwareBuffers",     "OpenInExclusiveMode",       "UseRealTimePriority",
      "MasterSignalDithering"};
  // With the count fixed, the name check at each position pins down order and completeness
  // together; XPath counts from 1, hence index + 1.
  EXPECT_EQ(query("count(/*/*)"), std::to_string(members.size()));
  for (std::size_t index = 0; index < members.size(); ++index) {
    EXPECT_EQ(query("name(/*/*[" + std::to_string(index + 1) + "])"), members[index]);
  }
  EXPECT_EQ(query("name(/*/comment()[contains(., 'Devices')]/following-sibling::*[1])"), "ActiveDeviceType");
  EXPECT_EQ(query("name(/*/comment()[contains(., 'Mastering')]/following-sibling::*[1])"), "MasterSignalDithering");
  EXPECT_EQ(query("count(/*/comment())"), "2");
  for (const char* list : {"ActiveInputDriverIndices", "BufferLengths", "NumberOfBuffers", "SampleRates",
                           "SyncOffsets", "ActiveOutputDriverIndices"}) {
    EXPECT_EQ(query(std::string("count(/*/") + list + "/*)"), "4") << list;
  }
  EXPECT_EQ(query("string(/*/SampleRates/*[1])"), "44100");
  EXPECT_EQ(query("string(/*/ActiveOutputDriverNames/*[1])"), "2 Channels");
  EXPECT_EQ(query("string(/*/MasterSignalDithering)"), "false");
  std::filesystem::remove_all(folder);
}

// ---- hardware mode, with made-up drivers of the four types

TAudioIOArchitecture* MakeFakeHardwareDriver(EAudioDriverType type, const char16_t* name) {
  auto* driver = new TFakeAudioArchitecture(type, TString(name));
  driver->mSystemInputs = AudioIONames({u"Mic", u"Line In"});
  driver->mSystemOutputs = AudioIONames({u"Speakers", u"Line Out", u"Phones"});
  return driver;
}
// Creators are plain functions without arguments, so each type needs one of its own to fix its
// type and name.
TAudioIOArchitecture* MakeFakeDirectSound() { return MakeFakeHardwareDriver(kAudioDriverDirectSound, u"DirectSound"); }
TAudioIOArchitecture* MakeFakeWasapi() { return MakeFakeHardwareDriver(kAudioDriverWasapi, u"WASAPI"); }
TAudioIOArchitecture* MakeFakeAsio() { return MakeFakeHardwareDriver(kAudioDriverAsio, u"ASIO"); }
TAudioIOArchitecture* MakeFakeDummy() { return MakeFakeHardwareDriver(kAudioDriverDummy, u"Dummy"); }

// Runs the manager tests' set-up with four fakes instead of the dummy. They are registered in the
// order of their type values, so Fake(index) is the driver of type index.
class HardwareAudioIOTest : public AudioIOManagerTest {
protected:
  void BeforeTheManagerIsMade() override {
    SetAudioRunMode(kAudioRunModeHardwareDrivers);
    for (const auto creator : {&MakeFakeDirectSound, &MakeFakeWasapi, &MakeFakeAsio, &MakeFakeDummy}) {
      TAudioIO::AddHardwareArchitectureCreator(creator);
    }
  }
  void TearDown() override {
    // The manager goes first, so that its drivers are torn down under the mode they were made in,
    // and the next test then finds neither this mode nor the creators.
    AudioIOManagerTest::TearDown();
    SetAudioRunMode(0);
    TAudioIO::RemoveHardwareArchitectureCreators();
  }

  // The cast is unchecked and holds for 0 to 3; in a development checkout index 4 is a dummy
  // driver that is no fake.
  static TFakeAudioArchitecture& Fake(int index) {
    return static_cast<TFakeAudioArchitecture&>(*AudioIO().Architecture(index));
  }
  // The four made-up drivers, and the dummy that a development checkout adds.
  static int ExpectedDriverCount() { return IsDevelopmentEnvironment() ? 5 : 4; }
};

TEST_F(HardwareAudioIOTest, TheRegisteredDriversComeInTypeOrderAndTheFirstIsCurrent) {
  ASSERT_EQ(AudioIO().NumArchitectures(), ExpectedDriverCount());
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(Fake(index).DriverType(), static_cast<EAudioDriverType>(index));
    EXPECT_EQ(Fake(index).mEnumerations, 1);
  }
  EXPECT_EQ(AudioIO().CurrentArchitecture(), &Fake(0));
  EXPECT_EQ(AudioIO().mActiveDeviceType.Value(), 0);
}

// One load covers four rows, row index for driver index. In the first, length 0.05 and rate 8000
// go back to 35 and 44100, input 5 of two becomes -1 and output 7 of three becomes 0. In the
// second a name beats its index: Phones gives 2 although 0 was stored. In the third, Line In gives
// 1 although the stored input was none. Names that no device has, as in the fourth, leave a valid
// index alone.
TEST_F(HardwareAudioIOTest, LoadingChecksEveryEntryAndHandsItToItsDriver) {
  struct TLoadedEntryCase {
    const char* mName;
    float mBufferLength;
    int mSampleRate;
    int mNumberOfBuffers;
    int mInputIndex;
    const char16_t* mInputName;
    int mOutputIndex;
    const char16_t* mOutputName;
    float mExpectedBufferLength;
    int mExpectedSampleRate;
    int mExpectedInput;
    int mExpectedOutput;
  };
  const TLoadedEntryCase cases[] = {
      {"too short, too slow, too many buffers, indices beyond the lists", 0.05f, 8000, 4, 5, u"", 7, u"", 35.0f, 44100,
       -1, 0},
      {"too long; an output name wins over its index; below -1 is no input", 500.0f, 11025, 0, -7, u"", 0, u"Phones",
       350.0f, 11025, -1, 2},
      {"bounds kept; an input found by name", 0.1f, 96000, 1, -1, u"Line In", -1, u"", 0.1f, 96000, 1, 0},
      {"an unknown name keeps the index", 350.0f, 48000, 1, 0, u"Headset", 1, u"Headset", 350.0f, 48000, 0, 1},
  };
  for (int index = 0; index < 4; ++index) {
    const TLoadedEntryCase& c = cases[index];
    AudioIO().mBufferLengths.At(index)->SetValue(c.mBufferLength);
    AudioIO().mSampleRates.At(index)->SetValue(c.mSampleRate);
    AudioIO().mNumberOfBuffers.At(index)->SetValue(c.mNumberOfBuffers);
    AudioIO().mActiveInputDriverIndices.At(index)->SetValue(c.mInputIndex);
    AudioIO().mActiveInputDriverNames.At(index)->SetValue(TString(c.mInputName));
    AudioIO().mActiveOutputDriverIndices.At(index)->SetValue(c.mOutputIndex);
    AudioIO().mActiveOutputDriverNames.At(index)->SetValue(TString(c.mOutputName));
    // Offsets of 0, 2.5, 5 and 7.5 tell the drivers apart, so an entry handed to the wrong one
    // would show.
    AudioIO().mSyncOffsets.At(index)->SetValue(2.5f * static_cast<float>(index));
  }
  // No driver has type 7, so loading must go back to the first driver and correct the stored type.
  AudioIO().mActiveDeviceType = 7;

  AudioIO().OnAfterLoading(true);

  for (int index = 0; index < 4; ++index) {
    const TLoadedEntryCase& c = cases[index];
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(AudioIO().mBufferLengths.At(index)->Value(), c.mExpectedBufferLength);
    EXPECT_EQ(AudioIO().mSampleRates.At(index)->Value(), c.mExpectedSampleRate);
    EXPECT_EQ(AudioIO().mNumberOfBuffers.At(index)->Value(), 1);
    EXPECT_EQ(AudioIO().mActiveInputDriverIndices.At(index)->Value(), c.mExpectedInput);
    EXPECT_EQ(AudioIO().mActiveOutputDriverIndices.At(index)->Value(), c.mExpectedOutput);
    EXPECT_EQ(Fake(index).mBufferLength, c.mExpectedBufferLength);
    EXPECT_EQ(Fake(index).mSampleRate, c.mExpectedSampleRate);
    EXPECT_EQ(Fake(index).mNumberOfBuffers, 1);
    EXPECT_EQ(Fake(index).mSyncOffset, 2.5f * static_cast<float>(index));
    EXPECT_EQ(Fake(index).mInputDeviceIndex, c.mExpectedInput);
    EXPECT_EQ(Fake(index).mOutputDeviceIndex, c.mExpectedOutput);
  }
  EXPECT_EQ(AudioIO().mActiveDeviceType.Value(), 0);
  EXPECT_EQ(AudioIO().CurrentArchitecture(), &Fake(0));
}

// Comparisons with NaN are false, so a check that merely asks whether the length is below the
// minimum would let it through; it has to end at 35, the value for a length that is too short.
TEST_F(HardwareAudioIOTest, ABufferLengthThatIsNoNumberIsTakenAsTooShort) {
  AudioIO().mBufferLengths.At(0)->SetValue(std::numeric_limits<float>::quiet_NaN());
  AudioIO().OnAfterLoading(true);
  EXPECT_EQ(AudioIO().mBufferLengths.At(0)->Value(), 35.0f);
  EXPECT_EQ(Fake(0).mBufferLength, 35.0f);
}

// Lists that are too long lose their surplus and lists that are too short are filled with
// defaults, 35 for a length and -1 for an input, while the entry kept at index 1 stays 20.
// Afterwards the lists checked here have one entry per driver, so reading them by driver index
// stays within them.
TEST_F(HardwareAudioIOTest, LoadingFitsEveryListToTheDrivers) {
  const int count = ExpectedDriverCount();
  for (int extra = 0; extra < 2; ++extra) {
    AudioIO().mSampleRates.Append(22050);
    AudioIO().mActiveOutputDriverNames.Append(TString(u"Surplus"));
  }
  // The higher index goes first, since removing entry 2 would move entry 3 to its place.
  AudioIO().mBufferLengths.RemoveAt(3);
  AudioIO().mBufferLengths.RemoveAt(2);
  AudioIO().mActiveInputDriverIndices.RemoveAt(3);
  AudioIO().mActiveInputDriverIndices.RemoveAt(2);
  AudioIO().mBufferLengths.At(1)->SetValue(20.0f);

  AudioIO().OnAfterLoading(true);

  EXPECT_EQ(AudioIO().mSampleRates.Count(), count);
  EXPECT_EQ(AudioIO().mActiveOutputDriverNames.Count(), count);
  ASSERT_EQ(AudioIO().mBufferLengths.Count(), count);
  ASSERT_EQ(AudioIO().mActiveInputDriverIndices.Count(), count);
  EXPECT_EQ(AudioIO().mBufferLengths.At(1)->Value(), 20.0f);
  EXPECT_EQ(AudioIO().mBufferLengths.At(2)->Value(), 35.0f);
  EXPECT_EQ(AudioIO().mBufferLengths.At(3)->Value(), 35.0f);
  EXPECT_EQ(AudioIO().mActiveInputDriverIndices.At(3)->Value(), -1);
  for (const TAudioIO::TIntList* list : {&AudioIO().mActiveOutputDriverIndices, &AudioIO().mNumberOfBuffers}) {
    EXPECT_EQ(list->Count(), count);
  }
}

TEST_F(HardwareAudioIOTest, TheHooksRoundTripIsTheRunningDriversInputAndOutputLatency) {
  TAudioAndMidiDevicesHook* hook = TAudioAndMidiDevicesHook::Instance();
  ASSERT_NE(hook, nullptr);
  ASSERT_EQ(AudioIO().CurrentArchitecture(), &Fake(0));
  Fake(0).mBufferLength = 12.5f;
  EXPECT_EQ(hook->AudioDriverLatencyMilliseconds(), 0.0f) << "closed";
  ASSERT_EQ(Fake(0).OpenDevices(44100), 0);
  EXPECT_EQ(hook->AudioDriverLatencyMilliseconds(), 25.0f);
  Fake(0).CloseDevices();
  EXPECT_EQ(hook->AudioDriverLatencyMilliseconds(), 0.0f);
}

// Loading picks type 2 while type 1 is running, so the old driver has to be closed and the newly
// chosen one opened. It opens once, at 48000, which shows that the loaded rate reached the driver
// before the opening.
TEST_F(HardwareAudioIOTest, LoadingReopensADriverThatRan) {
  ASSERT_EQ(Fake(1).OpenDevices(44100), 0);
  AudioIO().SetCurrentArchitecture(&Fake(1));
  AudioIO().mActiveDeviceType = 2;
  AudioIO().mSampleRates.At(2)->SetValue(48000);

  AudioIO().OnAfterLoading(true);

  EXPECT_FALSE(Fake(1).IsInitialised());
  EXPECT_EQ(AudioIO().CurrentArchitecture(), &Fake(2));
  EXPECT_TRUE(Fake(2).IsRunning());
  EXPECT_EQ(Fake(2).mOpenedRates, std::vector<int>{48000});
}

TEST_F(HardwareAudioIOTest, TheActiveTypeSelectsItsDriverAndAnUnknownTypeTheFirst) {
  struct TActiveTypeCase {
    int mActiveType;
    int mCurrent;
  };
  // Types 9 and -1 have no driver and come after 2 and 3, so falling back to driver 0 is a real
  // change each time and not just what was left.
  const TActiveTypeCase cases[] = {{2, 2}, {9, 0}, {3, 3}, {-1, 0}, {1, 1}};
  for (const TActiveTypeCase& c : cases) {
    SCOPED_TRACE(c.mActiveType);
    AudioIO().mActiveDeviceType = c.mActiveType;
    AudioIO().SelectActiveArchitecture();
    EXPECT_EQ(AudioIO().CurrentArchitecture(), &Fake(c.mCurrent));
    EXPECT_EQ(AudioIO().mActiveDeviceType.Value(), c.mCurrent);
  }
}

// The new driver opens at its own stored rate, 88200, not at the 44100 of the old one. If it
// fails, the answer is false but the manager stays on the new driver; trying another one is left
// to OpenCurrentDriverWithFallBack.
TEST_F(HardwareAudioIOTest, SwitchDeviceTypeClosesTheRunningDriverAndOpensTheNewOne) {
  ASSERT_EQ(Fake(0).OpenDevices(44100), 0);
  Fake(3).mSampleRate = 88200;
  EXPECT_TRUE(AudioIO().SwitchDeviceType(3));
  EXPECT_FALSE(Fake(0).IsInitialised());
  EXPECT_TRUE(Fake(3).IsRunning());
  EXPECT_EQ(Fake(3).mOpenedRates, std::vector<int>{88200});

  Fake(2).mOpenResult = 4;
  EXPECT_FALSE(AudioIO().SwitchDeviceType(2));
  EXPECT_EQ(AudioIO().CurrentArchitecture(), &Fake(2));
}

// The fall-back goes one way: WASAPI, when it fails, hands over to DirectSound, and DirectSound on
// output 2 tries once more with output 0 and no input. If DirectSound already uses output 0, there
// is nothing to fall back to, so there is one opening and no message. In the second row both
// attempts fail with 3, and the count of 2 shows that no third follows.
TEST_F(HardwareAudioIOTest, AFailedOpenFallsBackToDirectSoundAndItsDefaultDevice) {
  struct TFallBackCase {
    const char* mName;
    int mCurrent;
    int mCurrentResult;
    int mDirectSoundResult;
    int mDirectSoundOutput;
    std::vector<TRecordedStatus> mMessages;
    int mDirectSoundOpens;
    int mExpectedCurrent;
  };
  const TFallBackCase cases[] = {
      {"WASAPI fails", 1, 3, 0, 0, {{"WASAPI failed to open. Trying to open DirectSound instead...", 2}}, 1, 0},
      {"DirectSound fails on another device", 0, 3, 3, 2,
       {{"DirectSound failed to open. Trying to use the default DS device instead...", 2}}, 2, 0},
      {"DirectSound fails on the default device", 0, 3, 3, 0, {}, 1, 0},
      {"ASIO opens", 2, 0, 0, 0, {}, 0, 2},
  };
  for (const TFallBackCase& c : cases) {
    SCOPED_TRACE(c.mName);
    for (int index = 0; index < 4; ++index) {
      Fake(index).CloseDevices();
      Fake(index).mOpenedRates.clear();
    }
    Fake(c.mCurrent).mOpenResult = c.mCurrentResult;
    // When DirectSound is itself the current driver, its result comes from mCurrentResult, so that
    // this line does not overwrite the one before with another value.
    Fake(0).mOpenResult = c.mCurrent == 0 ? c.mCurrentResult : c.mDirectSoundResult;
    Fake(0).mOutputDeviceIndex = c.mDirectSoundOutput;
    Fake(0).mInputDeviceIndex = 1;
    AudioIO().SetCurrentArchitecture(&Fake(c.mCurrent));
    TakeStatusMessages();

    AudioIO().OpenCurrentDriverWithFallBack();

    EXPECT_EQ(TakeStatusMessages(), c.mMessages);
    EXPECT_EQ(static_cast<int>(Fake(0).mOpenedRates.size()), c.mDirectSoundOpens);
    EXPECT_EQ(AudioIO().CurrentArchitecture(), &Fake(c.mExpectedCurrent));
    if (c.mMessages.size() == 1 && c.mCurrent == 0) {
      EXPECT_EQ(Fake(0).mOutputDeviceIndex, 0);
      EXPECT_EQ(Fake(0).mInputDeviceIndex, -1);
    }
    Fake(c.mCurrent).mOpenResult = 0;
    Fake(0).mOpenResult = 0;
  }
}

// A guard file found before a start means that the last one did not finish. RunCrashGuard then
// answers false, tells which device the file names and deletes it, so the next start is not
// stopped again. An empty file leaves the quotes empty, while one that cannot be opened is
// reported as [unknown device].
TEST_F(HardwareAudioIOTest, TheCrashGuardShowsWhichDeviceCrashedAndDeletesItsFile) {
  struct TCrashedGuardCase {
    const char* mName;
    const char* mFileText;
    const char* mShownDevice;
  };
  const TCrashedGuardCase cases[] = {
      {"a description", "ASIO: Record Device: Mic, Playback Device: Speakers",
       "ASIO: Record Device: Mic, Playback Device: Speakers"},
      {"UTF-8 text", "WASAPI: Lautsprecher \xc3\xbc", "WASAPI: Lautsprecher \xc3\xbc"},
      {"an empty file", "", ""},
      {"a file that cannot be read", nullptr, "[unknown device]"},
  };
  for (const TCrashedGuardCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const std::string path = AudioIOGuardPath();
    int socketHandle = -1;
    if (c.mFileText) {
      WriteAudioIOFile(path, c.mFileText);
    } else {
      // A socket exists as a file but cannot be opened for reading.
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      socketHandle = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The path must leave room for the closing zero that strcpy writes, hence less than and not
      // equal.
      ASSERT_LT(path.size(), sizeof(address.sun_path));
      std::strcpy(address.sun_path, path.c_str());
      ASSERT_EQ(bind(socketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }
    TakeStatusMessages();

    EXPECT_FALSE(AudioIO().RunCrashGuard());

    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    const std::string message =
        std::string("Korvane Lumbo crashed during the last startup while trying to initialize the Audio Device: '") +
        c.mShownDevice +
        "'.\n\nTo prevent further crashes, Audio is disabled and must be manually (re)initialized. Please carefully "
        "check the driver settings in the preferences and make sure the selected driver is correctly installed and "
        "set up...";
    EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{message, 2}}));
    if (socketHandle >= 0) {
      close(socketHandle);
    }
  }
}

// The description comes from the stored device names, not from the drivers' indices. With both
// names it gives record and playback device, with just an output that name alone, and without an
// output the driver's name only, even if an input is stored. The host driver is described by its
// name as well, whatever the lists hold.
TEST_F(HardwareAudioIOTest, WithoutAGuardFileTheCurrentDriverIsDescribedThereUntilTheStartEnds) {
  struct TDescriptionCase {
    const char* mName;
    int mDriver;
    const char16_t* mInput;
    const char16_t* mOutput;
    const char* mDescription;
  };
  const TDescriptionCase cases[] = {
      {"both devices", 1, u"Mic", u"Speakers", "WASAPI: Record Device: Mic, Playback Device: Speakers"},
      {"an output only", 2, u"", u"Line Out", "ASIO: Line Out"},
      {"an input only", 0, u"Mic", u"", "DirectSound"},
      {"no devices", 3, u"", u"", "Dummy"},
      {"the host driver", -1, u"Mic", u"Speakers", "PluginHost Slave"},
  };
  for (const TDescriptionCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The host driver has no entry of its own, so entry 0 is filled to show that it is not used.
    const int entry = c.mDriver < 0 ? 0 : c.mDriver;
    AudioIO().mActiveInputDriverNames.At(entry)->SetValue(TString(c.mInput));
    AudioIO().mActiveOutputDriverNames.At(entry)->SetValue(TString(c.mOutput));
    AudioIO().SetCurrentArchitecture(c.mDriver < 0 ? static_cast<TAudioIOArchitecture*>(&Host()) : &Fake(c.mDriver));

    EXPECT_TRUE(AudioIO().RunCrashGuard());

    EXPECT_EQ(ReadAudioIOFile(AudioIOGuardPath()), c.mDescription);
    // Ends the guarded start, which deletes the file. It also makes the host driver current, so
    // each row sets the current driver anew.
    AudioIO().StartDevices();
    EXPECT_FALSE(std::filesystem::exists(AudioIOGuardPath()));
  }
}

// Starting makes the host driver current in hardware mode too. The four fakes in the list hear of
// the start and of the stop once each, whether current or not.
TEST_F(HardwareAudioIOTest, StartAndStopReachEveryDriver) {
  AudioIO().StartDevices();
  EXPECT_EQ(AudioIO().CurrentArchitecture(), &Host());
  EXPECT_TRUE(Host().IsRunning());
  AudioIO().StopDevices();
  EXPECT_FALSE(Host().IsInitialised());
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(Fake(index).mStarts, 1);
    EXPECT_EQ(Fake(index).mStops, 1);
  }
}

// Saving copies the drivers' values into the lists, with names looked up by index: output 2 is
// Phones, while input -1 and output 9 of three have no device and give an empty name. Entries that
// a list lacks are skipped, so the rates stay at one and the input names at three instead of
// growing.
TEST_F(HardwareAudioIOTest, SavingStoresEveryDriversSettingsAndNeverWritesPastAList) {
  Fake(0).mSampleRate = 48000;
  Fake(0).mOutputDeviceIndex = 2;
  Fake(0).mInputDeviceIndex = -1;
  Fake(1).mBufferLength = 12.0f;
  Fake(1).mInputDeviceIndex = 1;
  Fake(1).mOutputDeviceIndex = 9;
  while (AudioIO().mSampleRates.Count() > 1) {
    AudioIO().mSampleRates.RemoveAt(AudioIO().mSampleRates.Count() - 1);
  }
  AudioIO().mActiveInputDriverNames.RemoveAt(3);

  AudioIO().OnBeforeSaving();

  EXPECT_EQ(AudioIO().mSampleRates.Count(), 1);
  EXPECT_EQ(AudioIO().mSampleRates.At(0)->Value(), 48000);
  EXPECT_EQ(AudioIO().mActiveInputDriverNames.Count(), 3);
  EXPECT_EQ(Utf8(AudioIO().mActiveOutputDriverNames.At(0)->Value()), "Phones");
  EXPECT_EQ(Utf8(AudioIO().mActiveInputDriverNames.At(0)->Value()), "");
  EXPECT_EQ(AudioIO().mActiveOutputDriverIndices.At(0)->Value(), 2);
  EXPECT_EQ(AudioIO().mBufferLengths.At(1)->Value(), 12.0f);
  EXPECT_EQ(Utf8(AudioIO().mActiveInputDriverNames.At(1)->Value()), "Line In");
  EXPECT_EQ(Utf8(AudioIO().mActiveOutputDriverNames.At(1)->Value()), "");
}

}  // namespace

namespace {

TAudioIOArchitecture* MakeNoHardwareDriver() { return nullptr; }

// A registered creator takes the place of the system's drivers even if it makes nothing, which
// leaves the manager with an empty list to fill.
class HardwareWithoutDriversTest : public AudioIOTest {
protected:
  void BeforeTheManagerIsMade() override {
    SetAudioRunMode(kAudioRunModeHardwareDrivers | 2);
    TAudioIO::AddHardwareArchitectureCreator(&MakeNoHardwareDriver);
  }
  void TearDown() override {
    AudioIOTest::TearDown();
    SetAudioRunMode(0);
    TAudioIO::RemoveHardwareArchitectureCreators();
  }
};

TEST_F(HardwareWithoutDriversTest, WhenNoRegisteredMakerMakesADriverTheListHoldsOneDummy) {
  ASSERT_EQ(AudioIO().NumArchitectures(), 1);
  EXPECT_NE(dynamic_cast<TDummyAudioArchitecture*>(AudioIO().Architecture(0)), nullptr);
  EXPECT_EQ(AudioIO().CurrentArchitecture(), AudioIO().Architecture(0));
  // The stored type is the dummy's type value, 3, although its place in the list is 0.
  EXPECT_EQ(AudioIO().mActiveDeviceType.Value(), 3);
}

// The system's drivers over this system's platform layers, which list no device.
class SystemHardwareDriversTest : public AudioIOTest {
protected:
  void BeforeTheManagerIsMade() override {
    // With no creator registered the manager makes the system's own drivers, so any left over from
    // elsewhere have to go first.
    TAudioIO::RemoveHardwareArchitectureCreators();
    SetAudioRunMode(kAudioRunModeHardwareDrivers);
  }
  void TearDown() override {
    AudioIOTest::TearDown();
    SetAudioRunMode(0);
  }
};

TEST_F(SystemHardwareDriversTest, TheDriversListNoDeviceAndTheManagerFallsBackToTheDefaultDevice) {
  ASSERT_EQ(AudioIO().NumArchitectures(), IsDevelopmentEnvironment() ? 4 : 3);
  auto* directSound = dynamic_cast<TDirectSound*>(AudioIO().Architecture(0));
  auto* wasapi = dynamic_cast<TWasapi*>(AudioIO().Architecture(1));
  auto* asio = dynamic_cast<TAsio*>(AudioIO().Architecture(2));
  ASSERT_NE(directSound, nullptr);
  ASSERT_NE(wasapi, nullptr);
  ASSERT_NE(asio, nullptr);
  // DirectSound puts a placeholder name in its list, so it has an output to try and its opening
  // fails with a message. WASAPI and ASIO have empty lists, and an opening without outputs answers
  // 0 and leaves the driver closed.
  EXPECT_EQ(directSound->mOutputDeviceNames, AudioIONames({u"No DirectSound device found"}));
  EXPECT_TRUE(directSound->mInputDeviceNames.empty());
  EXPECT_TRUE(wasapi->HasContext());
  EXPECT_TRUE(wasapi->mOutputDeviceNames.empty());
  EXPECT_TRUE(wasapi->mInputDeviceNames.empty());
  EXPECT_TRUE(asio->mOutputDeviceNames.empty());
  EXPECT_TRUE(asio->mInputDeviceNames.empty());
  EXPECT_EQ(AudioIO().CurrentArchitecture(), directSound);

  // The default device does not open either; the driver stays closed with the message of the
  // failing step, and no further fall-back is tried.
  TakeStatusMessages();
  AudioIO().OpenCurrentDriverWithFallBack();
  EXPECT_FALSE(directSound->IsInitialised());
  EXPECT_EQ(AudioIO().CurrentArchitecture(), directSound);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  const TRecordedStatus failure{
      "Failed to initialize the audio device 'No DirectSound device found'. Audio is disabled. Please try to "
      "choose a different device or samplerate.",
      2};
  EXPECT_EQ(std::count(status.begin(), status.end(), failure), 1);

  // Drivers without devices open nothing and answer success: nothing falls back.
  for (TAudioIOArchitecture* driver : {static_cast<TAudioIOArchitecture*>(wasapi), static_cast<TAudioIOArchitecture*>(asio)}) {
    EXPECT_TRUE(AudioIO().SwitchDeviceType(driver->DriverType()));
    EXPECT_EQ(AudioIO().CurrentArchitecture(), driver);
    EXPECT_FALSE(driver->IsInitialised());
  }
}

// Uses the base fixture, which sets no run mode. Besides the list, the single instances of ASIO
// and WASAPI are checked, so a driver made but not listed would show as well.
TEST_F(AudioIOTest, ThePluginsRunModeNeverMakesAHardwareDriver) {
  ASSERT_FALSE(AudioRunModeUsesHardwareDrivers());
  for (int index = 0; index < AudioIO().NumArchitectures(); ++index) {
    EXPECT_EQ(dynamic_cast<TDirectSound*>(AudioIO().Architecture(index)), nullptr);
    EXPECT_EQ(dynamic_cast<TWasapi*>(AudioIO().Architecture(index)), nullptr);
    EXPECT_EQ(dynamic_cast<TAsio*>(AudioIO().Architecture(index)), nullptr);
  }
  EXPECT_EQ(TAsio::Instance(), nullptr);
  EXPECT_EQ(TWasapi::Instance(), nullptr);
}

}  // namespace
