// The plug-in generator: the device notes go to through aliases and FX aliases (cycles play
// nothing), attaching a plug-in document registers its instrument device with every track and
// detaching takes it and the aliases' entries back, the assigned track of the routings, the
// track-conflict check, and the plug-in's own MIDI turned into live input for a later
// instrument with its held-note bookkeeping; a placeholder, which holds a device but plays no
// plug-in.

#include "base/system/Clock.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentPluginRouting.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/plugins/AudioPluginDspDevice.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/plugins/AudioPluginPlaceholderDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the live input posts as "kind instrument track values… offset".
class TPluginMidiRecorder : public TNoteOnOffInputHandler {
public:
  TPluginMidiRecorder() { mPosted.reserve(512); }
  void PostNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags, int source,
                  int sampleOffset) override {
    Record("on", instrument, track, {sample, note, velocity}, flags, source, sampleOffset);
  }
  void PostNoteOff(int instrument, int track, int note, uint32_t flags, int source, int sampleOffset) override {
    Record("off", instrument, track, {note}, flags, source, sampleOffset);
  }
  void PostAftertouch(int instrument, int track, int note, int value, uint32_t flags, int source,
                      int sampleOffset) override {
    Record("at", instrument, track, {note, value}, flags, source, sampleOffset);
  }
  void PostController(int instrument, int track, int controller, int value, uint32_t flags, int source,
                      int sampleOffset) override {
    Record("cc", instrument, track, {controller, value}, flags, source, sampleOffset);
  }
  void PostChannelPressure(int instrument, int track, int value, uint32_t flags, int source,
                           int sampleOffset) override {
    Record("cp", instrument, track, {value}, flags, source, sampleOffset);
  }
  void PostProgramChange(int instrument, int track, int program, uint32_t flags, int source,
                         int sampleOffset) override {
    Record("pc", instrument, track, {program}, flags, source, sampleOffset);
  }
  void PostPitchBend(int instrument, int track, int leastSignificant, int mostSignificant, uint32_t flags, int source,
                     int sampleOffset) override {
    Record("pb", instrument, track, {leastSignificant, mostSignificant}, flags, source, sampleOffset);
  }

  std::vector<std::string> Take() {
    std::vector<std::string> posted;
    posted.swap(mPosted);
    mPosted.reserve(512);
    return posted;
  }

private:
  void Record(const char* kind, int instrument, int track, std::initializer_list<int> values, uint32_t flags,
              int source, int offset) {
    // Every post of the plug-in's MIDI carries flags 1 and source kind 2.
    if (flags != 1 || source != 2) {
      mPosted.emplace_back("bad flags");
      return;
    }
    std::string text = std::string(kind) + " " + std::to_string(instrument) + " " + std::to_string(track);
    for (const int value : values) {
      text += " " + std::to_string(value);
    }
    text += " @" + std::to_string(offset);
    mPosted.push_back(text);
  }

  std::vector<std::string> mPosted;
};

constexpr int kGeneratorTestInstruments = 4;
constexpr int kGeneratorTestTracks = 4;

// Four instruments without plug-ins, four sequencer tracks and the master (index 4).
class PlayerInstrumentPluginGeneratorTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    TNoteOnOffInputHandler::DestroyInstance();
    mpRecorder = TSingleton<TNoteOnOffInputHandler>::CreateInstanceOf<TPluginMidiRecorder>();
    for (int index = 0; index < kGeneratorTestInstruments; ++index) {
      AppendInstrument(Song(), u"Instrument");
    }
    for (int index = 0; index < kGeneratorTestTracks; ++index) {
      InsertTrack(Song(), index, u"Track");
    }
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
  }
  void TearDown() override {
    SetStopwatchClock(nullptr);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
        while (chain->DeviceCount() > 0) {
          chain->RemoveDevice(0);
        }
      }
    }
    mChains.clear();
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mPlugins.clear();
    PlayerEngineTest::TearDown();
  }

  TPlayerSong& Played() const { return mpEngine->PlayerSong(); }
  TPlayerInstrumentPluginGenerator& Generator(int instrument) const {
    return Played().Instrument(instrument)->PluginGenerator();
  }
  TInstrumentPluginGenerator& GeneratorDocument(int instrument) const {
    return Song().Instruments().At(instrument)->PluginGenerator();
  }
  TPluginMidiRecorder& Recorder() const { return *static_cast<TPluginMidiRecorder*>(mpRecorder); }

  // A plug-in device document around a fresh fake synth.
  TAudioPluginDevice* NewPluginDocument(bool staticBuffers = false) {
    TPtr<TFakeAudioPlugin> plugin(new TFakeAudioPlugin());
    plugin->mSynth = true;
    plugin->mInputBuses = {};
    plugin->mOutputBuses = {2};
    plugin->UseStaticBuffers(staticBuffers);
    plugin->Open();
    auto* document = new TAudioPluginDevice();
    document->SetPluginInstance(plugin.Get());
    mPlugins.push_back(plugin);
    return document;
  }
  // Puts a plug-in into the instrument's own slot (GUI role) and delivers it.
  TAudioPluginDevice* AssignPlugin(int instrument, bool staticBuffers = false) {
    TAudioPluginDevice* document = NewPluginDocument(staticBuffers);
    GeneratorDocument(instrument).PluginDevice().SetNode(document);
    PumpUntilIdle();
    return document;
  }
  // A chain on the track holding a plug-in effect at index 0.
  TAudioPluginDspDevice* AddPluginEffect(int track) {
    TAudioPluginDevice* document = NewPluginDocument();
    mEffectDocuments.emplace_back(document);
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(&Played(), Played().Track(track), nullptr, nullptr,
                                                                &Song().Tracks().At(track)->FilterDevices()));
    chain->Build();
    auto* effect = new TAudioPluginDspDevice(document);
    chain->InsertDevice(effect, 0);
    Played().Track(track)->SetDeviceChain(chain.Get());
    mChains.push_back(chain);
    return effect;
  }
  // How many entries of the instrument each track's plug-in player holds, and how many of them
  // carry a device.
  std::vector<int> EntryCounts(int instrument, bool withDevice) const {
    std::vector<int> counts;
    for (int track = 0; track < Played().TrackCount(); ++track) {
      const TPlayerTrackPluginDevicePlayer& player = *Played().Track(track)->PluginDevicePlayer();
      int count = 0;
      for (int entry = 0; entry < player.EntryCount(); ++entry) {
        const auto& held = player.EntryAt(entry);
        count += held.mInstrument == instrument && (!withDevice || held.mpDevice) ? 1 : 0;
      }
      counts.push_back(count);
    }
    return counts;
  }
  std::vector<int> Each(int value) const { return std::vector<int>(static_cast<std::size_t>(Played().TrackCount()), value); }
  void AddRouting(int instrument, bool autoAssign, int track) {
    auto* routing = new TInstrumentPluginRouting();
    routing->mAutoAssign = autoAssign;
    routing->mAssignedTrack = track;
    GeneratorDocument(instrument).OutputRoutings().AppendNode(routing);
    PumpUntilIdle();
  }
  void Midi(int instrument, int status, int data1, int data2, int offset) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Generator(instrument).HandlePluginMidi(status, data1, data2, offset);
  }

  // A millisecond counter the test moves.
  static inline int64_t sGeneratorTestNow = 0;
  static void UseTestClock() {
    static const TStopwatchClock clock{[](int64_t* frequency) {
                                         *frequency = 1000;
                                         return true;
                                       },
                                       [] { return sGeneratorTestNow; },
                                       [] { return static_cast<uint32_t>(sGeneratorTestNow); }};
    sGeneratorTestNow = 0;
    SetStopwatchClock(&clock);
    // The next stopwatch made checks the new clock.
    const TStopwatch check;
  }

  TPlayerEngine* mpEngine = nullptr;
  TNoteOnOffInputHandler* mpRecorder = nullptr;
  std::vector<TPtr<TFakeAudioPlugin>> mPlugins;
  std::vector<TPtr<TAudioPluginDevice>> mEffectDocuments;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
};

TEST_F(PlayerInstrumentPluginGeneratorTest, AnAliasOfAnFxAliasPlaysThatEffectsPlugin) {
  TAudioPluginDspDevice* effect = AddPluginEffect(2);
  GeneratorDocument(1).mAliasFxIndices = TInstrumentPluginFxAlias{2, 0};
  GeneratorDocument(2).mAliasInstrumentIndex = 1;
  PumpUntilIdle();
  EXPECT_EQ(Generator(1).EffectiveDevice(), effect);
  EXPECT_EQ(Generator(2).EffectiveDevice(), effect);
  EXPECT_EQ(Generator(2).PluginInstance(), effect->Plugin());
  EXPECT_TRUE(Generator(2).IsAliased());
  // An FX alias past the chain's devices, or on a track without a chain, gives none.
  GeneratorDocument(1).mAliasFxIndices = TInstrumentPluginFxAlias{2, 1};
  PumpUntilIdle();
  EXPECT_EQ(Generator(2).EffectiveDevice(), nullptr);
  GeneratorDocument(1).mAliasFxIndices = TInstrumentPluginFxAlias{3, 0};
  PumpUntilIdle();
  EXPECT_EQ(Generator(2).EffectiveDevice(), nullptr);
}

// A plug-in device kept without its plug-in (an instrument saved where hosting was on) gets a
// placeholder: the generator holds a device, but plays no plug-in, and neither does an alias
// of it; an instrument device and an FX alias of an effect play theirs.
TEST_F(PlayerInstrumentPluginGeneratorTest, OnlyADeviceThatHostsAPluginIsPlayed) {
  GeneratorDocument(0).PluginDevice().SetNode(TPtr<TAudioPluginDevice>(new TAudioPluginDevice(
      TAudioPlugin::kVST, TString(u"5A6B7C8D"), TString(u"Far Synth"), TString(u"Synth"), false)).Get());
  GeneratorDocument(1).mAliasInstrumentIndex = 0;
  AssignPlugin(2);
  AddPluginEffect(2);
  GeneratorDocument(3).mAliasFxIndices = TInstrumentPluginFxAlias{2, 0};
  PumpUntilIdle();
  ASSERT_NE(dynamic_cast<TAudioPluginPlaceholderDspDevice*>(Generator(0).AttachedDevice()), nullptr);
  struct TCase {
    const char* mName;
    int mInstrument;
    bool mPlays;
  };
  const TCase cases[] = {
      {"placeholder", 0, false},
      {"alias of the placeholder", 1, false},
      {"plug-in instrument", 2, true},
      {"FX alias of an effect", 3, true},
  };
  for (const TCase& test : cases) {
    EXPECT_TRUE(Generator(test.mInstrument).HoldsPluginDevice()) << test.mName;
    EXPECT_EQ(Generator(test.mInstrument).PlaysHostedPlugin(), test.mPlays) << test.mName;
  }
  // The documents answer alike (the effect lives on the audio side only here).
  EXPECT_FALSE(GeneratorDocument(0).PlaysHostedPlugin());
  EXPECT_FALSE(GeneratorDocument(1).PlaysHostedPlugin());
  EXPECT_TRUE(GeneratorDocument(2).PlaysHostedPlugin());
  // The placeholder takes no note entries of the tracks.
  EXPECT_EQ(EntryCounts(0, true), Each(0));
}

TEST_F(PlayerInstrumentPluginGeneratorTest, ACycleOfAliasesAndAMissingDevicePlayNothing) {
  AssignPlugin(3);
  GeneratorDocument(0).mAliasInstrumentIndex = 1;
  GeneratorDocument(1).mAliasInstrumentIndex = 0;
  GeneratorDocument(2).mAliasInstrumentIndex = 1;
  PumpUntilIdle();
  EXPECT_EQ(Generator(0).EffectiveDevice(), nullptr);
  EXPECT_EQ(Generator(1).EffectiveDevice(), nullptr);
  EXPECT_EQ(Generator(2).EffectiveDevice(), nullptr);
  // Out of the song's list: none; an instrument without a plug-in: none, and a note is skipped.
  GeneratorDocument(0).mAliasInstrumentIndex = 17;
  PumpUntilIdle();
  EXPECT_EQ(Generator(0).EffectiveDevice(), nullptr);
  GeneratorDocument(1).mAliasInstrumentIndex = 3;
  PumpUntilIdle();
  EXPECT_NE(Generator(2).EffectiveDevice(), nullptr);
  const TScopedThreadRole audio(kThreadRoleAudio);
  Played().PluginNoteOn(0, 1, 0, -1, -1, 60, 100, -1, false);
  EXPECT_EQ(Generator(0).CurrentTrack(), -1);
}

TEST_F(PlayerInstrumentPluginGeneratorTest, AttachingRegistersTheInstrumentDeviceWithEveryTrack) {
  mpEngine->Pdc().mNeedsLatencyUpdate = false;
  TAudioPluginDevice* document = AssignPlugin(1);
  const TPtr<TAudioPluginInstrumentDspDevice> device(
      dynamic_cast<TAudioPluginInstrumentDspDevice*>(Generator(1).AttachedDevice()));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Document(), document);
  EXPECT_EQ(EntryCounts(1, true), Each(1));
  EXPECT_TRUE(device->IsAwake() || device->IsWoken());
  EXPECT_TRUE(mpEngine->Pdc().mNeedsLatencyUpdate);
  EXPECT_TRUE(device->Plugin()->HasMidiOutputReceiver(&Generator(1)));
  // Its latency is watched.
  mpEngine->Pdc().mNeedsLatencyUpdate = false;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mPlugins.back()->SetReportedLatency(40);
  }
  PumpUntilIdle();
  EXPECT_TRUE(mpEngine->Pdc().mNeedsLatencyUpdate);

  // Aliases add and remove entries without a device.
  GeneratorDocument(2).mAliasInstrumentIndex = 1;
  GeneratorDocument(3).mAliasInstrumentIndex = 1;
  PumpUntilIdle();
  EXPECT_EQ(EntryCounts(2, false), Each(1));
  EXPECT_EQ(EntryCounts(2, true), Each(0));
  EXPECT_EQ(Generator(2).FollowedAliasInstrument(), 1);
  GeneratorDocument(3).mAliasInstrumentIndex = -1;
  PumpUntilIdle();
  EXPECT_EQ(EntryCounts(3, false), Each(0));

  // Detaching releases the held notes and the aliasing instruments' entries.
  GeneratorDocument(1).mMidiOutputRoutingIndex = 3;
  PumpUntilIdle();
  Midi(1, 0x91, 64, 100, 5);
  Recorder().Take();
  mpEngine->Pdc().mNeedsLatencyUpdate = false;
  GeneratorDocument(1).PluginDevice().SetNode(nullptr);
  PumpUntilIdle();
  EXPECT_EQ(Generator(1).AttachedDevice(), nullptr);
  EXPECT_EQ(EntryCounts(1, false), Each(0));
  EXPECT_EQ(EntryCounts(2, false), Each(0));
  EXPECT_EQ(Generator(2).FollowedAliasInstrument(), -1);
  EXPECT_TRUE(mpEngine->Pdc().mNeedsLatencyUpdate);
  EXPECT_FALSE(device->Plugin()->HasMidiOutputReceiver(&Generator(1)));
  EXPECT_EQ(Recorder().Take(), std::vector<std::string>{"off 3 4 64 @5"});
  EXPECT_FALSE(Generator(1).HoldsMidiOutputNote(1, 64));
}

TEST_F(PlayerInstrumentPluginGeneratorTest, TheAssignedTrackIsTheLowestOfTheRoutingsThatDoNotAutoAssign) {
  TBangCounter changes;
  Generator(0).CurrentTrackChangedObservable().AddNotifier(&changes, &TBangCounter::OnBang);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Generator(0).SetCurrentTrack(2, false);
  }
  EXPECT_EQ(GeneratorDocument(0).QueryTrack(), 2);
  changes.mCount = 0;
  AddRouting(0, true, -1);
  AddRouting(0, false, 3);
  AddRouting(0, false, 1);
  EXPECT_EQ(Generator(0).AssignedTrack(), 1);
  EXPECT_EQ(GeneratorDocument(0).QueryTrack(), 1);
  EXPECT_EQ(changes.mCount, 2);
  GeneratorDocument(0).SetTrackConflict(true);
  // A new generator starts with its default routing: the added ones follow it.
  GeneratorDocument(0).OutputRoutings().At(3)->mAutoAssign = true;
  PumpUntilIdle();
  EXPECT_EQ(Generator(0).AssignedTrack(), 3);
  EXPECT_FALSE(GeneratorDocument(0).HasTrackConflict());
  GeneratorDocument(0).OutputRoutings().At(2)->mAutoAssign = true;
  PumpUntilIdle();
  EXPECT_EQ(Generator(0).AssignedTrack(), -1);
  EXPECT_EQ(GeneratorDocument(0).QueryTrack(), 2);
  EXPECT_EQ(changes.mCount, 4);
  // An alias answers its target's track.
  GeneratorDocument(1).mAliasInstrumentIndex = 0;
  PumpUntilIdle();
  EXPECT_EQ(GeneratorDocument(1).QueryTrack(), 2);
  Generator(0).CurrentTrackChangedObservable().RemoveNotifier(&changes, &TBangCounter::OnBang);
}

TEST_F(PlayerInstrumentPluginGeneratorTest, NotesFromTwoTracksWithinASecondFlagATrackConflict) {
  UseTestClock();
  struct TCase {
    int64_t mGap;
    bool mConflict;
  };
  for (const TCase c : {TCase{800, true}, TCase{1200, false}}) {
    SCOPED_TRACE(c.mGap);
    GeneratorDocument(0).SetTrackConflict(false);
    const TScopedThreadRole audio(kThreadRoleAudio);
    Generator(0).SetCurrentTrack(-1, false);
    sGeneratorTestNow += 5000;
    Generator(0).SetCurrentTrack(2, true);
    sGeneratorTestNow += c.mGap;
    Generator(0).SetCurrentTrack(5, true);
    EXPECT_EQ(GeneratorDocument(0).HasTrackConflict(), c.mConflict);
  }
  // With an assigned track the current track only changes.
  GeneratorDocument(0).SetTrackConflict(false);
  AddRouting(0, false, 1);
  const TScopedThreadRole audio(kThreadRoleAudio);
  Generator(0).SetCurrentTrack(2, true);
  Generator(0).SetCurrentTrack(3, true);
  EXPECT_EQ(Generator(0).CurrentTrack(), 3);
  EXPECT_FALSE(GeneratorDocument(0).HasTrackConflict());
}

TEST_F(PlayerInstrumentPluginGeneratorTest, ThePluginsMidiBecomesLiveInputForALaterInstrument) {
  AssignPlugin(1);
  GeneratorDocument(1).mMidiOutputRoutingIndex = 3;
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Generator(1).SetCurrentTrack(2, false);
  }
  Midi(1, 0x90, 60, 100, 7);
  EXPECT_TRUE(Generator(1).HoldsMidiOutputNote(0, 60));
  EXPECT_EQ(Generator(1).MidiOutputChannelOffset(0), 7);
  Midi(1, 0x90, 60, 0, 9);
  EXPECT_FALSE(Generator(1).HoldsMidiOutputNote(0, 60));
  EXPECT_EQ(Generator(1).MidiOutputChannelOffset(0), 0);
  Midi(1, 0xA0, 61, 20, 1);
  Midi(1, 0xB0, 7, 90, 1);
  Midi(1, 0xB0, 123, 0, 1);
  Midi(1, 0xC0, 5, 0, 1);
  Midi(1, 0xD0, 33, 0, 1);
  Midi(1, 0xE0, 1, 64, 1);
  // Clock, system exclusive, a running-status byte and data beyond 127 are dropped.
  Midi(1, 0xF8, 0, 0, 1);
  Midi(1, 0xF0, 0, 0, 1);
  Midi(1, 0x40, 0, 0, 1);
  Midi(1, 0x90, 200, 100, 1);
  Midi(1, 0x90, 60, 128, 1);
  EXPECT_EQ(Recorder().Take(), (std::vector<std::string>{"on 3 2 -1 60 100 @7", "off 3 2 60 @9", "at 3 2 61 20 @1",
                                                         "cc 3 2 7 90 @1", "cc 3 2 123 0 @1", "pc 3 2 5 @1",
                                                         "cp 3 2 33 @1", "pb 3 2 1 64 @1"}));
  // To itself or an earlier instrument: nothing. Without a current track: the master.
  for (const int target : {1, 0, -1, 4}) {
    GeneratorDocument(1).mMidiOutputRoutingIndex = target;
    PumpUntilIdle();
    Midi(1, 0x90, 62, 100, 0);
    EXPECT_EQ(Recorder().Take(), std::vector<std::string>{}) << target;
  }
  GeneratorDocument(1).mMidiOutputRoutingIndex = 3;
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Generator(1).SetCurrentTrack(-1, false);
  }
  Midi(1, 0x80, 62, 0, 3);
  EXPECT_EQ(Recorder().Take(), std::vector<std::string>{"off 3 4 62 @3"});
}

TEST_F(PlayerInstrumentPluginGeneratorTest, AHeldNoteIsReleasedWhenTheRoutingChanges) {
  AssignPlugin(0);
  GeneratorDocument(0).mMidiOutputRoutingIndex = 2;
  PumpUntilIdle();
  Midi(0, 0x9F, 127, 90, 12);
  Midi(0, 0x9F, 100, 90, 4);
  Midi(0, 0x93, 10, 90, 30);
  Recorder().Take();
  GeneratorDocument(0).mMidiOutputRoutingIndex = 3;
  PumpUntilIdle();
  EXPECT_EQ(Recorder().Take(), (std::vector<std::string>{"off 2 4 10 @30", "off 2 4 100 @12", "off 2 4 127 @12"}));
  EXPECT_FALSE(Generator(0).HoldsMidiOutputNote(15, 127));
  EXPECT_EQ(Generator(0).MidiOutputRoutingTarget(), 3);
  // The same value again releases nothing.
  Midi(0, 0x9F, 127, 90, 0);
  GeneratorDocument(0).mMidiOutputRoutingIndex = 3;
  PumpUntilIdle();
  EXPECT_EQ(Recorder().Take(), std::vector<std::string>{"on 3 4 -1 127 90 @0"});
}

TEST_F(PlayerInstrumentPluginGeneratorTest, StaticBufferingShiftsThePluginsMidiByTheStaticBlock) {
  AssignPlugin(0, true);
  GeneratorDocument(0).mMidiOutputRoutingIndex = 1;
  PumpUntilIdle();
  auto* device = dynamic_cast<TAudioPluginDspDevice*>(Generator(0).AttachedDevice());
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->StaticBuffering());
  device->SetBaseOffset(32);
  Midi(0, 0x90, 60, 100, 10);
  const int expected = 10 + 256 + device->PluginBlockStart() - 32;
  EXPECT_EQ(Recorder().Take(), std::vector<std::string>{"on 1 4 -1 60 100 @" + std::to_string(expected)});
}

TEST_F(PlayerInstrumentPluginGeneratorTest, NoteSettingsAndAutoSuspendFollowTheDocument) {
  GeneratorDocument(0).mChannel = 9;
  GeneratorDocument(0).mTranspose = -3;
  GeneratorDocument(0).mVolume = 0.25f;
  GeneratorDocument(0).mAutoSuspend = false;
  PumpUntilIdle();
  EXPECT_EQ(Generator(0).mChannel.Value(), 9);
  EXPECT_EQ(Generator(0).mTranspose.Value(), -3);
  EXPECT_EQ(Generator(0).mVolume.Value(), 0.25f);
  // The attached device takes the generator's flag, and every later change of it.
  AssignPlugin(0);
  TDspDevice* device = Generator(0).AttachedDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->AutoSuspend());
  GeneratorDocument(0).mAutoSuspend = true;
  PumpUntilIdle();
  EXPECT_TRUE(device->AutoSuspend());
  GeneratorDocument(0).mAutoSuspend = false;
  PumpUntilIdle();
  EXPECT_FALSE(device->AutoSuspend());
}

TEST_F(PlayerInstrumentPluginGeneratorTest, TheLevelQueryReadsTheAttachedDevicesMeterWhileItPlays) {
  EXPECT_EQ(GeneratorDocument(0).QueryLevel(), -1.0f) << "no device";
  TAudioPluginDevice* document = AssignPlugin(0);
  mPlugins.back()->mOutput = TFakeAudioPlugin::TOutput::kTone;
  document->SetOutputBusConnected(0, true);
  PumpUntilIdle();
  const TPtr<TDspDevice> device(Generator(0).AttachedDevice());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(GeneratorDocument(0).QueryLevel(), 0.0f) << "woken, and metering only from now on";
  const int frames = device->MaxBlockSize();
  std::vector<float> left(static_cast<std::size_t>(frames));
  std::vector<float> right(static_cast<std::size_t>(frames));
  const auto play = [&](int blocks) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int block = 0; block < blocks; ++block) {
      // Without a current track the master track plays the plug-in.
      Played().Track(Played().MasterTrackIndex())->PluginDevicePlayer()->Process(left.data(), right.data(), frames);
    }
  };
  play(40);
  // The fake's tone: mTone on the left, twice that on the right, at the plug-in's scale.
  const float right32767 = 2.0f * mPlugins.back()->mTone * TAudioPluginDspDevice::kFromPluginScale;
  const float level = GeneratorDocument(0).QueryLevel();
  EXPECT_GT(level, 0.5f * right32767);
  EXPECT_LE(level, right32767 * 1.001f);
  // Metering the instrument's output allocates nothing.
  EXPECT_EQ(AudioRoleAllocations([&] {
              for (int block = 0; block < 4; ++block) {
                Played().Track(Played().MasterTrackIndex())->PluginDevicePlayer()->Process(left.data(), right.data(),
                                                                                          frames);
              }
            }),
            0);

  // Switched off, or gone from the generator: no level.
  document->IsActiveParameter()->AudioValue().SetValue(0.0f);
  PumpUntilIdle();
  EXPECT_EQ(GeneratorDocument(0).QueryLevel(), -1.0f);
  document->IsActiveParameter()->AudioValue().SetValue(1.0f);
  PumpUntilIdle();
  GeneratorDocument(0).PluginDevice().SetNode(nullptr);
  PumpUntilIdle();
  EXPECT_EQ(GeneratorDocument(0).QueryLevel(), -1.0f);
}

// The routings reach the audio thread ready-made, as an init preset step changes them
// (ResetToDefaults copies a fresh instrument's single routing over the list): the Audio role's
// drain links and unlinks them without allocating, and what it drops ends on the GUI role.
// The assigned track follows the linked routings.
TEST_F(PlayerInstrumentPluginGeneratorTest, TheAudioRoleLinksAndUnlinksRoutingsWithoutAllocating) {
  TDocumentList<TInstrumentPluginRouting>& routings = GeneratorDocument(0).OutputRoutings();
  const auto append = [&routings](bool autoAssign, int track) {
    const TPtr<TInstrumentPluginRouting> routing(new TInstrumentPluginRouting());
    routing->mAutoAssign = autoAssign;
    routing->mAssignedTrack = track;
    routings.AppendNode(routing.Get());
  };
  const int initial = routings.Count();
  // 70 routings cross the smallest list's room, so one insertion brings grown storage.
  const std::vector<TStructuralEdit> edits = {
      {"insert one that assigns a track", [&] { append(false, 2); }, initial + 1},
      {"insert past the room", [&] { for (int n = 0; n < 70; ++n) append(true, -1); }, initial + 71},
      {"remove", [&] { routings.RemoveAt(1); }, initial + 70},
      {"reset to the defaults", [this] { Song().Instruments().At(0)->ResetToDefaults(); }, 1},
      {"insert after the reset", [&] { append(false, 3); }, 2},
  };
  const std::vector<int> assigned = {2, 2, -1, -1, 3};
  for (std::size_t index = 0; index < edits.size(); ++index) {
    const TStructuralEdit& edit = edits[index];
    SCOPED_TRACE(edit.mName);
    edit.mRun();
    // Allocations only: a changed assigned track is announced from the Audio role, and that
    // notice takes its observable's lock.
    EXPECT_EQ(PumpGuiThenAudioRoleCountingCost().mAllocations, 0);
    PumpUntilIdle();
    ASSERT_EQ(Generator(0).RoutingCount(), edit.mCount);
    for (int routing = 0; routing < edit.mCount; ++routing) {
      EXPECT_EQ(&Generator(0).Routing(routing).Document(), routings.At(routing));
    }
    EXPECT_EQ(Generator(0).AssignedTrack(), assigned[index]);
  }
}

TEST_F(PlayerInstrumentPluginGeneratorTest, NoteBookkeepingAllocatesNothing) {
  AssignPlugin(0);
  GeneratorDocument(0).mMidiOutputRoutingIndex = 3;
  PumpUntilIdle();
  TNoteOnOffInputHandler::DestroyInstance();
  mpRecorder = TNoteOnOffInputHandler::CreateInstance();
  TPlayerInstrumentPluginGenerator& generator = Generator(0);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int note = 0; note < 128; ++note) {
      generator.HandlePluginMidi(0x90 + note % 16, note, 100, note);
    }
    generator.HandlePluginMidi(0x85, 5, 0, 0);
    generator.ReleaseMidiOutputNotes(3);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_FALSE(generator.HoldsMidiOutputNote(6, 6));
}

}  // namespace
