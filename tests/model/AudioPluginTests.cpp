/*
 * Drives TAudioPlugin through a recording subclass, so each test can compare the back-end calls,
 * MIDI batches and processed block sizes with what the base class was asked to do. The fixture
 * creates a fresh, unopened plug-in per test. Tests open it, usually clear the call log after
 * activating it, then act and check the log together with the base class's cached state.
 * Notifications are checked through an observer that collects events on the test's stack. The last
 * two tests need no plug-in: they check how an editor position is moved into a screen's work area,
 * first with a given rectangle and then through a registered source.
 */
#include "model/devices/AudioPlugin.h"

#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/Observer.h"
#include "model/devices/AudioPluginEditor.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A plug-in kind that records the back-end calls it gets, in order.
class TRecordingPlugin : public TAudioPlugin {
public:
  // The snapshot is taken before the throw and before the answer, so it exists even for an open
  // that fails. Its order must match the mSeen column in the open test's table.
  bool Instantiate(const TString& path, const TString& subIdentifier, int forUse) override {
    // What the cached settings look like while the kind opens.
    mSeenAtInstantiate = {CanAutoSuspend(), UsesStaticBuffers(), SupportsMultiProcessing(), IsDpiAware()};
    if (mThrowOnInstantiate) {
      throw std::runtime_error("broken");
    }
    return mOpens;
  }
  // The releasing flag is set only around this call and is down again once Close returns, so it
  // has to be sampled here.
  void Release() override { mReleasingSeen = IsReleasing(); }
  bool IsSynth() const override { return mSynth; }
  bool PassesThroughWhenInactive() const override { return mPassesThrough; }
  int OutputBusCount() const override { return 1; }
  int OutputBusChannelCount(int) const override { return 2; }
  // The size of mValues decides how many parameters the base class caches on opening: four by
  // default, so index 4 is the first one outside the cache.
  int ParameterCount() const override { return static_cast<int>(mValues.size()); }
  float ParameterValue(int index) const override { return mValues[static_cast<std::size_t>(index)]; }
  void ApplyParameterValue(int index, float value) override { mValues[static_cast<std::size_t>(index)] = value; }
  int CurrentProgram() const override { return mProgram; }
  void SetCurrentProgram(int program) override {
    mCalls.push_back("program " + std::to_string(program));
    mProgram = program;
  }
  TString CurrentProgramName() const override { return mProgramName; }
  void SetCurrentProgramName(const TString& name) override {
    mCalls.push_back("rename");
    mProgramName = name;
  }
  int LatencyInSamples() const override { return mLatencyReported; }
  void StartProcess() override { mCalls.push_back("start"); }
  void StopProcess() override { mCalls.push_back("stop"); }
  bool SupportsPresetFiles() const override { return true; }
  TString PresetFileFilter() const override { return TString(u"*.fxp"); }
  // The path "bad" stands for a file the kind rejects by throwing; any other path loads. This lets
  // a test check that the exception becomes a plain false.
  bool LoadPreset(const TString& path) override {
    if (path == u"bad") {
      throw TReadableException(TString(u"Not a preset file"));
    }
    return true;
  }

  std::vector<std::string> mCalls;
  // Starts at 0.5 so the plug-in's values differ from the cache, which still holds 0 after Open
  // until it is filled.
  std::vector<float> mValues = std::vector<float>(4, 0.5f);
  // One inner list per SendMidiEvents call, so the outer size tells how many batches were sent.
  std::vector<std::vector<int>> mSendsSeen;
  std::vector<bool> mSeenAtInstantiate;
  std::vector<int> mProcessedFrames;
  bool mOpens = true;
  bool mThrowOnInstantiate = false;
  bool mReleasingSeen = false;
  bool mSynth = false;
  bool mPassesThrough = false;
  int mProgram = 0;
  TString mProgramName;
  int mLatencyReported = 0;

protected:
  void SetActive(bool on) override { mCalls.push_back(on ? "on" : "off"); }
  void SetSampleRate(int rate) override { mCalls.push_back("rate " + std::to_string(rate)); }
  void SetBlockSize(int size) override { mCalls.push_back("block " + std::to_string(size)); }
  void SendMidiEvents(const TMidiEvent* events, int count) override {
    std::vector<int> seen;
    for (int i = 0; i < count; ++i) {
      // Packs key and offset into one number, which makes order and timing comparable in a single
      // list: key 3 at offset 10 becomes 3010. Offsets must stay below 1000 to remain readable.
      seen.push_back(events[i].mData1 * 1000 + events[i].mFrameOffset);
    }
    mSendsSeen.push_back(std::move(seen));
  }
  void Process(float* const*, float* const* outputs, int frames) override {
    // Touches one sample only, so callers must pass at least one output channel and one frame. The
    // frame count is what the tests check.
    outputs[0][0] = 1.0f;
    mProcessedFrames.push_back(frames);
  }
};

// Builds a note-on with velocity 100. The source is a tag compared by address, so the address of
// any distinct local variable will do.
TMidiEvent Note(int key, int offset, const void* source = nullptr) {
  TMidiEvent event;
  event.mStatus = 0x90;
  event.mData1 = static_cast<uint8_t>(key);
  event.mData2 = 100;
  event.mFrameOffset = offset;
  event.mTagSource = source;
  return event;
}

// Counts automation and gesture events.
class TPluginEventCounter : public TObserver {
public:
  TPluginEventCounter() : TObserver(kThreadRoleGui) {}
  // Adding the notifier calls it once with the template itself, which is no event.
  void OnAutomated(TObservable* sender, int) {
    if (const auto* event = dynamic_cast<TAudioPluginAutomatedObservable*>(sender)) {
      mAutomated.push_back({event->mIndex, event->mValue});
    }
  }
  void OnGesture(TObservable* sender, int) {
    if (const auto* event = dynamic_cast<TAudioPluginParameterGestureObservable*>(sender)) {
      mGestures.push_back(event->mKind);
    }
  }
  std::vector<std::pair<int, float>> mAutomated;
  std::vector<int> mGestures;
};

class AudioPluginTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    mPlugin = TPtr<TRecordingPlugin>(new TRecordingPlugin());
  }
  // Lets go of the plug-in before the base fixture is torn down, the reverse of SetUp.
  void TearDown() override {
    mPlugin = TPtr<TRecordingPlugin>();
    SongTest::TearDown();
  }
  void OpenPlugin(const TAudioPluginCachedSettings* cached = nullptr) {
    // A fatal assertion in a helper returns from the helper only, so a test would carry on with a
    // closed plug-in after a failure here. A null record means default settings.
    ASSERT_TRUE(mPlugin->Open(TString(u"/plugins/Fake.so"), TString(), cached, 1, 44100, 512));
  }

  TPtr<TRecordingPlugin> mPlugin;
};

TEST_F(AudioPluginTest, OpenTakesTheCachedSettingsBeforeInstantiateAndASynthNeverAutoSuspends) {
  struct TOpenCase {
    const char* mWhat;
    bool mWithRecord;
    bool mSynth;
    std::vector<bool> mSeen;  // auto suspend, static buffer, multi processors, DPI aware
    bool mAutoSuspendAfter;
  };
  // The record flips all three of its flags against the defaults, so the values seen show which
  // source was used. Auto suspend is not part of the record: the synth still reads true during
  // Instantiate and false after Open, so it is switched off after the kind has opened.
  const TOpenCase cases[] = {
      {"no record: defaults", false, false, {true, false, true, true}, true},
      {"record", true, false, {true, true, false, false}, true},
      {"synth with record", true, true, {true, true, false, false}, false},
  };
  for (const TOpenCase& openCase : cases) {
    const TPtr<TRecordingPlugin> plugin(new TRecordingPlugin());
    plugin->mSynth = openCase.mSynth;
    TAudioPluginCachedSettings cached;
    cached.mNeedsStaticProcessingBuffer = true;
    cached.mSupportsMultiProcessors = false;
    cached.mDpiAware = false;
    cached.mPresetFolder = TString(u"/presets");
    EXPECT_TRUE(plugin->Open(TString(u"/p.so"), TString(), openCase.mWithRecord ? &cached : nullptr, 1, 48000, 512))
        << openCase.mWhat;
    EXPECT_EQ(plugin->mSeenAtInstantiate, openCase.mSeen) << openCase.mWhat;
    EXPECT_EQ(plugin->CanAutoSuspend(), openCase.mAutoSuspendAfter) << openCase.mWhat;
    // The static block size is 256 in every case, although the plug-in is opened with 512 and the
    // first case does not use static buffers.
    EXPECT_EQ(plugin->StaticBlockSize(), 256) << openCase.mWhat;
    EXPECT_TRUE(plugin->IsOpened());
    EXPECT_EQ(plugin->CachedParameterCount(), 4) << openCase.mWhat;
  }
}

TEST_F(AudioPluginTest, FailedOrThrowingInstantiateLeavesItClosedAndCloseFlagsReleasing) {
  mPlugin->mOpens = false;
  EXPECT_FALSE(mPlugin->Open(TString(u"/p.so"), TString(), nullptr, 0, 44100, 64));
  EXPECT_FALSE(mPlugin->IsOpened());
  EXPECT_EQ(mPlugin->ForUse(), 0);

  mPlugin->mThrowOnInstantiate = true;
  // Open lets the exception through to its caller, but must first clear the instantiating flag.
  EXPECT_THROW(mPlugin->Open(TString(u"/p.so"), TString(), nullptr, 1, 44100, 64), std::runtime_error);
  EXPECT_FALSE(mPlugin->IsInstantiating());
  EXPECT_FALSE(mPlugin->IsOpened());

  mPlugin->mThrowOnInstantiate = false;
  mPlugin->mOpens = true;
  // The same object opens after two failed attempts, so a failure must leave nothing behind that
  // blocks a later Open.
  OpenPlugin();
  mPlugin->Close();
  EXPECT_TRUE(mPlugin->mReleasingSeen);
  EXPECT_FALSE(mPlugin->IsReleasing());
  EXPECT_FALSE(mPlugin->IsOpened());
}

TEST_F(AudioPluginTest, StaticBufferBlockSizeAndSampleRateKeepTheStoppedState) {
  TAudioPluginCachedSettings cached;
  cached.mNeedsStaticProcessingBuffer = true;
  OpenPlugin(&cached);
  // With static buffers the request for 512 is remembered while 256 is applied. Switching them off
  // below applies the remembered 512 without a new request.
  mPlugin->ChangeBlockSize(512);
  EXPECT_EQ(mPlugin->AppliedBlockSize(), 256);
  EXPECT_EQ(mPlugin->RequestedBlockSize(), 512);
  mPlugin->SetNeedsStaticProcessingBuffer(false);
  EXPECT_EQ(mPlugin->AppliedBlockSize(), 512);

  // Auto suspend: switched on with processing stopped.
  mPlugin->SetProcessing(true);
  EXPECT_EQ(mPlugin->ProcessingState(), TAudioPlugin::TProcessingState::kStopped);
  mPlugin->mCalls.clear();
  mPlugin->ChangeSampleRate(48000);
  // The rate is changed while the plug-in is off. No "stop" or "start" appears, because processing
  // was already stopped and has to stay so.
  EXPECT_EQ(mPlugin->mCalls, (std::vector<std::string>{"off", "rate 48000", "on"}));
  EXPECT_TRUE(mPlugin->IsActive());
  EXPECT_EQ(mPlugin->ProcessingState(), TAudioPlugin::TProcessingState::kStopped);
  mPlugin->mCalls.clear();
  // Asking for the rate already in use must not cycle the plug-in.
  mPlugin->ChangeSampleRate(48000);
  EXPECT_TRUE(mPlugin->mCalls.empty());
}

TEST_F(AudioPluginTest, ResetCyclesAnActivePluginAndKeepsItsProcessing) {
  OpenPlugin();
  mPlugin->Reset();
  EXPECT_TRUE(mPlugin->mCalls.empty()) << "inactive: nothing";
  // With this flag processing starts at once, whereas the plain call leaves an auto-suspending
  // plug-in active but stopped. Reset therefore has a "stop" and a "start" to make.
  mPlugin->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  mPlugin->mCalls.clear();
  mPlugin->Reset();
  EXPECT_EQ(mPlugin->mCalls, (std::vector<std::string>{"stop", "off", "on", "start"}));
  EXPECT_EQ(mPlugin->ProcessingState(), TAudioPlugin::TProcessingState::kStarted);
  float left[8] = {};
  float right[8] = {};
  float* outputs[] = {left, right};
  mPlugin->ProcessBlock(nullptr, outputs, nullptr, 8);
  EXPECT_EQ(mPlugin->mProcessedFrames, std::vector<int>{8}) << "processing allowed again";
}

TEST_F(AudioPluginTest, MidiQueueKeepsOrderCarriesLateEventsAndRemovesByPredicate) {
  OpenPlugin();
  mPlugin->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  int tagA = 0;
  int tagB = 0;
  mPlugin->QueueMidiEvent(Note(1, 10, &tagA));
  mPlugin->QueueMidiEvent(Note(2, 300, &tagA));
  mPlugin->QueueMidiEvent(Note(3, 10, &tagB));
  mPlugin->QueueMidiEvent(Note(4, 400, &tagB));
  mPlugin->QueueMidiEvent(Note(5, 0, &tagB));
  float left[256] = {};
  float right[256] = {};
  float* outputs[] = {left, right};
  mPlugin->ProcessBlock(nullptr, outputs, nullptr, 256);
  ASSERT_EQ(mPlugin->mSendsSeen.size(), 1u);
  // Key 5 was queued last but has offset 0, so it goes first. Keys 1 and 3 share offset 10 and
  // keep their queueing order. Offsets 300 and 400 lie beyond this block of 256 and wait.
  EXPECT_EQ(mPlugin->mSendsSeen[0], (std::vector<int>{5000, 1010, 3010}));
  ASSERT_EQ(mPlugin->QueuedMidiEventCount(), 2);
  // A waiting event is moved back by the block just processed: 300 - 256 = 44.
  EXPECT_EQ(mPlugin->QueuedMidiEventAt(0).mFrameOffset, 44);
  mPlugin->RemoveQueuedMidiEvents([&](const TMidiEvent& event) { return event.mTagSource == &tagB; });
  ASSERT_EQ(mPlugin->QueuedMidiEventCount(), 1);
  EXPECT_EQ(mPlugin->QueuedMidiEventAt(0).mData1, 2);
}

TEST_F(AudioPluginTest, AFullMidiQueueDropsAndCountsWithoutAllocating) {
  OpenPlugin();
  // Entered after opening, so only the queueing is measured. The counter is read first because the
  // check is on its growth, not on its absolute value.
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  for (int i = 0; i < TAudioPlugin::kMidiQueueCapacity + 3; ++i) {
    mPlugin->QueueMidiEvent(Note(60, i));
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  EXPECT_EQ(mPlugin->QueuedMidiEventCount(), TAudioPlugin::kMidiQueueCapacity);
  EXPECT_EQ(mPlugin->DroppedMidiEventCount(), 3);
}

TEST_F(AudioPluginTest, InactivePluginsSilenceOrPassThroughWithoutAllocating) {
  struct TInactiveCase {
    const char* mWhat;
    bool mSynth;
    bool mPassesThrough;
    float mExpected;
  };
  // Neither plug-in is opened. The buffers start at 0.25, so silence (0) and pass-through (0.25)
  // can be told apart.
  const TInactiveCase cases[] = {{"synth", true, false, 0.0f}, {"in-place effect", false, true, 0.25f}};
  for (const TInactiveCase& inactiveCase : cases) {
    const TPtr<TRecordingPlugin> plugin(new TRecordingPlugin());
    plugin->mSynth = inactiveCase.mSynth;
    plugin->mPassesThrough = inactiveCase.mPassesThrough;
    float left[64];
    float right[64];
    std::fill(std::begin(left), std::end(left), 0.25f);
    std::fill(std::begin(right), std::end(right), 0.25f);
    float* outputs[] = {left, right};
    // Declared after the plug-in, so it ends before the plug-in is destroyed, and neither creation
    // nor destruction runs inside the realtime scope.
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    // Input and output are the same buffers, so passing through means leaving them untouched.
    plugin->ProcessBlock(outputs, outputs, nullptr, 64);
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before) << inactiveCase.mWhat;
    EXPECT_EQ(left[0], inactiveCase.mExpected) << inactiveCase.mWhat;
    EXPECT_EQ(right[63], inactiveCase.mExpected) << inactiveCase.mWhat;
    EXPECT_TRUE(plugin->mProcessedFrames.empty()) << inactiveCase.mWhat;
  }
}

TEST_F(AudioPluginTest, ParameterChangesOutsideTheCacheAndNegativeLatencyChangeNothing) {
  OpenPlugin();
  TPluginEventCounter counter;
  mPlugin->AutomatedObservable().AddNotifier(&counter, &TPluginEventCounter::OnAutomated);
  // Indexes -1 and 4 are the nearest ones outside the four cached parameters. They must be turned
  // away before reaching the plug-in, whose accessors do no range check.
  mPlugin->HandlePluginParameterChange(-1, 0.9f);
  mPlugin->HandlePluginParameterChange(4, 0.9f);
  mPlugin->HandleParameterAutomated(4, 0.9f);
  EXPECT_TRUE(counter.mAutomated.empty());
  EXPECT_EQ(mPlugin->CachedParameterValue(3), 0.0f) << "the cache is filled by UpdateParameterValues";

  mPlugin->HandlePluginParameterChange(2, 0.75f);
  EXPECT_EQ(mPlugin->CachedParameterValue(2), 0.75f);
  EXPECT_EQ(mPlugin->mValues[2], 0.5f) << "the plug-in's own change is not passed back";
  // Unlike a change reported by the plug-in itself, automation is also written to the plug-in.
  // Both update listeners.
  mPlugin->HandleParameterAutomated(1, 0.125f);
  EXPECT_EQ(mPlugin->mValues[1], 0.125f);
  EXPECT_EQ(counter.mAutomated, (std::vector<std::pair<int, float>>{{2, 0.75f}, {1, 0.125f}}));

  // Re-reading notifies only what differs from the cache.
  counter.mAutomated.clear();
  // The cache now holds {0, 0.125, 0.75, 0}, so only index 0 differs. The replacement keeps four
  // values, matching the cached count.
  mPlugin->mValues = {0.5f, 0.125f, 0.75f, 0.0f};
  mPlugin->UpdateParameterValues(false, false);
  EXPECT_EQ(counter.mAutomated, (std::vector<std::pair<int, float>>{{0, 0.5f}}));
  // The counter lives on this stack frame and the plug-in outlives it, so it is taken off while
  // both exist.
  mPlugin->AutomatedObservable().RemoveNotifier(&counter, &TPluginEventCounter::OnAutomated);

  mPlugin->mLatencyReported = -12;
  mPlugin->UpdateLatency();
  EXPECT_EQ(mPlugin->Latency(), 0);
}

TEST_F(AudioPluginTest, ProgramsAreSelectedAndRenamedOnlyWhenTheyDiffer) {
  OpenPlugin();
  // Program 0 is already current and makes no call. The second request for 3 gets through only
  // because it is forced, and the empty name equals the current one.
  mPlugin->SelectProgram(0);
  mPlugin->SelectProgram(3);
  mPlugin->SelectProgram(3, true);
  mPlugin->RenameCurrentProgram(TString());
  mPlugin->RenameCurrentProgram(TString(u"Lead"));
  EXPECT_EQ(mPlugin->mCalls, (std::vector<std::string>{"program 3", "program 3", "rename"}));
  EXPECT_EQ(mPlugin->KnownProgram(), 3);

  // The plug-in changes program by itself here; the known program follows when
  // UpdateCurrentProgram reads it back.
  mPlugin->mProgram = 5;
  mPlugin->UpdateCurrentProgram();
  EXPECT_EQ(mPlugin->KnownProgram(), 5);
}

TEST_F(AudioPluginTest, EditorGesturesAreOneUndoStepOnTheGuiRoleOnly) {
  OpenPlugin();
  const TPtr<TKorvaneSong> song = NewSong();
  TPluginEventCounter counter;
  mPlugin->GestureObservable().AddNotifier(&counter, &TPluginEventCounter::OnGesture);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mPlugin->BeginParameterGesture(1);
    EXPECT_FALSE(song->IsManeuverOpen());
    EXPECT_TRUE(counter.mGestures.empty());
    mPlugin->HandleEditorParameterChange(1, 0.3f);
    EXPECT_FALSE(song->IsManeuverOpen()) << "no undo off the GUI role";
    EXPECT_EQ(mPlugin->CachedParameterValue(1), 0.3f) << "but the value passes";
  }
  const TScopedThreadRole gui(kThreadRoleGui);
  int other = 0;
  // Leaves a maneuver with a foreign owner open, so the gesture has to end it before opening its
  // own.
  song->BeginManeuver(&other);
  mPlugin->BeginParameterGesture(1);
  ASSERT_TRUE(song->IsManeuverOpen());
  EXPECT_EQ(song->ManeuverOwnerToken(), mPlugin.Get()) << "the other maneuver ended first";
  mPlugin->HandleEditorParameterChange(1, 0.4f);
  mPlugin->EndParameterGesture(1);
  EXPECT_FALSE(song->IsManeuverOpen());
  EXPECT_EQ(counter.mGestures, (std::vector<int>{TAudioPluginParameterGestureObservable::kBegin,
                                                 TAudioPluginParameterGestureObservable::kEnd}));

  // An editor change without a gesture opens a step of its own and keeps it for the next.
  mPlugin->HandleEditorParameterChange(2, 0.6f);
  EXPECT_EQ(song->ManeuverOwnerToken(), mPlugin.Get());
  // Ending the gesture closes the step even though no begin was sent for parameter 2.
  mPlugin->EndParameterGesture(2);
  EXPECT_FALSE(song->IsManeuverOpen());

  mPlugin->BeginParameterGesture(4);
  mPlugin->Close();
  mPlugin->BeginParameterGesture(1);
  EXPECT_FALSE(song->IsManeuverOpen()) << "outside the cache or closed: ignored";
  mPlugin->GestureObservable().RemoveNotifier(&counter, &TPluginEventCounter::OnGesture);
}

TEST_F(AudioPluginTest, RandomizeMovesEachValueATenthTowardsTheSharedGeneratorsDraw) {
  OpenPlugin();
  // Fills the cache first, so that cache and plug-in both start from 0.5.
  mPlugin->UpdateParameterValues(true, false);
  const uint32_t seed = 77;
  // The generator state is static and shared by all plug-ins, so the test sets its own seed to be
  // independent of earlier draws.
  TAudioPlugin::SetRandomState(seed);
  mPlugin->RandomizeParameters();
  uint32_t state = seed;
  for (int i = 0; i < 4; ++i) {
    // Repeats the generator step in unsigned 32-bit arithmetic, which wraps by definition, and
    // keeps 31 bits. One draw is used per parameter, in index order.
    state = (12345u - state * 1043968403u) & 0x7fffffffu;
    // The draw is scaled to 0..1 and weighted by a tenth, so from 0.5 a value can end up only
    // between about 0.45 and 0.55.
    const double expected = 0.1 * (state * 4.656612875245797e-10) + 0.9 * 0.5;
    EXPECT_NEAR(mPlugin->mValues[static_cast<std::size_t>(i)], expected, 1e-6) << i;
    EXPECT_EQ(mPlugin->CachedParameterValue(i), mPlugin->mValues[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(TAudioPlugin::RandomState(), state);
}

TEST_F(AudioPluginTest, PresetErrorsAnswerFalse) {
  OpenPlugin();
  EXPECT_TRUE(mPlugin->CanLoadPresets());
  EXPECT_FALSE(mPlugin->CanLoadBanks());
  EXPECT_TRUE(mPlugin->TryLoadPreset(TString(u"good")));
  // LoadPreset throws TReadableException for this path; TryLoadPreset must catch it and answer
  // false.
  EXPECT_FALSE(mPlugin->TryLoadPreset(TString(u"bad")));
  mPlugin->RememberPresetFolder(TString(u"/no/such/folder"));
  EXPECT_EQ(mPlugin->PresetFolderUsed(), u"/no/such/folder");
  EXPECT_TRUE(mPlugin->PresetFolderToUse().IsEmpty()) << "a vanished folder falls back to the plug-in's";
}

TEST(AudioPluginEditorPosition, ClampKeepsTheUnsetPositionAndMovesOthersIntoTheWorkArea) {
  const TRectT<int> screen(0, 0, 1920, 1080);
  struct TClampCase {
    TPointT<int> mIn;
    TPointT<int> mOut;
  };
  // Points too far right or down stop 20 short of the edge: 1920 - 20 = 1900 and 1080 - 20 = 1060.
  // On the left the limit is the edge itself, so -50 becomes 0.
  const TClampCase cases[] = {
      {{-1, -1}, {-1, -1}}, {{5000, 5000}, {1900, 1060}}, {{-50, 30}, {0, 30}}, {{100, 200}, {100, 200}}};
  for (const TClampCase& clampCase : cases) {
    const TPointT<int> out = ClampPointToWorkArea(clampCase.mIn, screen);
    EXPECT_EQ(out.mX, clampCase.mOut.mX);
    EXPECT_EQ(out.mY, clampCase.mOut.mY);
  }
  // The rectangle is given as position and size, so the limit counts from its own left edge: 1920
  // + 1280 - 20 = 3180.
  const TRectT<int> second(1920, 0, 1280, 1024);
  EXPECT_EQ(ClampPointToWorkArea(TPointT<int>(5000, -5), second).mX, 3180);
}

TEST(AudioPluginEditorPosition, TheRegisteredWorkAreaSourceIsAskedForThePointsScreen) {
  struct TTwoScreens : TScreenWorkAreaSource {
    TRectT<int> WorkAreaAt(const TPointT<int>& point) const override {
      return point.mX < 1920 ? TRectT<int>(0, 0, 1920, 1080) : TRectT<int>(1920, 0, 1280, 1024);
    }
  };
  // Relies on no source being registered yet, which is why the test unregisters its own again and
  // checks for null at the end.
  EXPECT_EQ(ClampEditorPosition(TPointT<int>(5000, 5000)).mX, 5000) << "no source: kept";
  TTwoScreens screens;
  TScreenWorkAreaSource::Register(&screens);
  const TPointT<int> first = ClampEditorPosition(TPointT<int>(1000, 5000));
  // This point lies right of 1920, so the second screen answers and the result is 3180 and 1024 -
  // 20 = 1004. The first point keeps its x of 1000 and has only y moved.
  const TPointT<int> second = ClampEditorPosition(TPointT<int>(5000, 5000));
  const TPointT<int> unset = ClampEditorPosition(TPointT<int>(-1, -1));
  TScreenWorkAreaSource::Unregister(&screens);
  EXPECT_EQ(first.mX, 1000);
  EXPECT_EQ(first.mY, 1060);
  EXPECT_EQ(second.mX, 3180);
  EXPECT_EQ(second.mY, 1004);
  EXPECT_EQ(unset.mX, -1);
  EXPECT_EQ(unset.mY, -1);
  EXPECT_EQ(TScreenWorkAreaSource::Instance(), nullptr);
}

}  // namespace
