// The audio-side instrument: it follows the document's name, its full stop silences the
// generators and clears the document's record of sounding notes, the rate and block size reach
// its parts, and the song's instrument list keeps every index equal to its position.

#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/song/PlayerSong.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the rates the host hands it.
class TRateCountingPlugin : public TFakeAudioPlugin {
public:
  // Every call is appended, even one with an unchanged rate, so a test can tell one delivery from
  // two.
  void SetSampleRate(int rate) override { mRates.push_back(rate); }
  std::vector<int> mRates;
};

// A device whose latency a test changes without telling anyone.
class TQuietlyLatentDevice : public TSpyDspDevice {
public:
  using TSpyDspDevice::TSpyDspDevice;
  // The answer changes with the field and nothing is notified, so a new latency takes effect only
  // when somebody asks again.
  int LatencyInSamples() const override { return mLatency; }
  int mLatency = 0;
};

class PlayerInstrumentTest : public PlayerEngineTest {
protected:
  // The instruments are in the song before the engine is made, and the pump runs before the
  // reference is handed out, so Player() can be called straight away for every index below the
  // count.
  TPlayerEngine& Build(int instruments = 1) {
    for (int index = 0; index < instruments; ++index) {
      AppendInstrument(Song(), u"Keys");
    }
    TPlayerEngine& engine = MakeEngine();
    PumpUntilIdle();
    return engine;
  }
  static TPlayerInstrument& Player(TPlayerEngine& engine, int index) { return *engine.PlayerSong().Instrument(index); }
};

TEST_F(PlayerInstrumentTest, TheNameFollowsCompletedChanges) {
  TPlayerEngine& engine = Build();
  EXPECT_EQ(Player(engine, 0).Name(), TString(u"Keys"));
  Song().Instruments().At(0)->mName = TString(u"Bass");
  PumpUntilIdle();
  EXPECT_EQ(Player(engine, 0).Name(), TString(u"Bass"));
}

TEST_F(PlayerInstrumentTest, AFullStopClearsTheSoundingNotesControllersAndTheMixBuffer) {
  TPlayerEngine& engine = Build();
  TKorvaneInstrument& document = *Song().Instruments().At(0);
  TInstrumentGlobalProperties& properties = document.GlobalProperties();
  TPlayerInstrument& player = Player(engine, 0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Notes are held and the record moved on first, so that the zeros expected of the held words,
  // the history and the write index come from the reset.
  document.mPlayedNotes.SetHeld(60, true);
  document.mPlayedNotes.SetHeld(100, true);
  document.mPlayedNotes.MoveOn();
  std::vector<float> ones(64, 1.0f);
  TPlayerInstrumentSampleGenerator& samples = player.SampleGenerator();
  samples.MixIntoDirectBuffer(ones.data(), ones.data(), 64, 0);
  // -1 pitch bend, -2 modulation wheel, -3 channel pressure; macro 0 is no controller.
  for (int index : {-1, -2, -3, 0}) {
    TInstrumentMacroParameter& macro = *properties.GetMacro(index);
    // The value has to differ from the default, or the check after the reset would pass without
    // one: a default of 0 becomes 25, any other becomes 0.
    macro.AudioValue().SetValue(macro.DefaultValue() == 0.0f ? 25.0f : 0.0f);
  }
  // Read after the loop, so it is the changed value that has to survive the reset, not the
  // default.
  const float macro0 = properties.GetMacro(0)->AudioValue().Value();

  player.Reset();

  for (int index : {-1, -2, -3}) {
    EXPECT_EQ(properties.GetMacro(index)->AudioValue().Value(), properties.GetMacro(index)->DefaultValue()) << index;
  }
  EXPECT_EQ(properties.GetMacro(0)->AudioValue().Value(), macro0);
  EXPECT_FALSE(samples.IsMixBufferFilled());
  // Frame 10 lies within the 64 mixed frames, so the samples themselves must be zeroed as well as
  // the filled flag dropped.
  EXPECT_EQ(samples.MixBuffer().Left()[10], 0.0f);
  TKorvaneInstrument::TPlayedNotes& notes = document.mPlayedNotes;
  EXPECT_EQ(notes.mWriteIndex.load(), 0u);
  EXPECT_EQ(notes.mHeld[0].load() | notes.mHeld[1].load(), 0u);
  for (const auto& line : notes.mHistory) {
    EXPECT_EQ(line[0].load() | line[1].load(), 0u);
  }
}

TEST_F(PlayerInstrumentTest, InsertingAnInstrumentRenumbersTheOnesBehindIt) {
  TPlayerEngine& engine = Build(3);
  const TPtr<TKorvaneInstrument> inserted(new TKorvaneInstrument());
  // With three instruments, inserting at 1 leaves 0 in place and moves the old 1 and 2 to 2 and 3.
  Song().Instruments().InsertNode(inserted.Get(), 1);
  PumpUntilIdle();
  TPlayerSong& song = engine.PlayerSong();
  ASSERT_EQ(song.InstrumentCount(), 4);
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(song.Instrument(index)->Index(), index);
    EXPECT_EQ(&song.Instrument(index)->Document(), Song().Instruments().At(index));
  }
  EXPECT_EQ(&song.Instrument(1)->Document(), inserted.Get());
  // A new instrument takes the engine's rate and block size before it plays.
  EXPECT_EQ(song.Instrument(1)->SampleRate(), engine.PlayerSampleRate());
  EXPECT_EQ(song.Instrument(1)->MaxBlockSize(), engine.PlayerBlockSize());
}

TEST_F(PlayerInstrumentTest, TheSameRateAgainReachesTheChainsButNotTheHostedPlugin) {
  TKorvaneInstrument* document = AppendInstrument(Song(), u"Hosted");
  // The chain is added to the document before the engine exists, so that DeviceChain(0) below has
  // a player chain to return.
  document->SampleGenerator().InsertDeviceChain(0);
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  TPlayerInstrument& player = Player(engine, 0);
  const TPtr<TRateCountingPlugin> plugin(new TRateCountingPlugin());
  plugin->mSynth = true;
  const TPtr<TAudioPluginDevice> pluginDocument(new TAudioPluginDevice());
  pluginDocument->SetPluginInstance(plugin.Get());
  const TPtr<TSpyDspDocument> spyDocument(new TSpyDspDocument());
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TPtr<TAudioPluginInstrumentDspDevice> hosted(new TAudioPluginInstrumentDspDevice(pluginDocument.Get()));
  player.PluginGenerator().AttachDevice(hosted.Get());
  ASSERT_EQ(player.PluginGenerator().PluginInstance(), plugin.Get());
  // The plain pointer is kept to change the latency between the two rate calls; it starts at 0,
  // which is the delay expected after the first.
  auto* device = new TQuietlyLatentDevice(spyDocument.Get(), TDspDevice::kSleepAtOnce);
  TPlayerSampleDspDeviceChain& chain = *player.SampleGenerator().DeviceChain(0);
  chain.InsertDevice(device, chain.DeviceCount());
  player.SetSampleRate(48000);
  EXPECT_EQ(player.SampleGenerator().DirectPathDelay(), 0);
  // The second time the plug-in is left alone, while the chains' compensation is recomputed.
  device->mLatency = 24;
  // Nothing announced the 24 samples, so a delay that goes from 0 to 24 shows that this call, at
  // an unchanged rate, asked the chain's device again.
  player.SetSampleRate(48000);
  // One entry after two calls: a second 48000 in the list would mean the plug-in had been told
  // again.
  EXPECT_EQ(plugin->mRates, (std::vector<int>{48000}));
  EXPECT_EQ(player.SampleGenerator().DirectPathDelay(), 24);
  // Both devices are taken out, still in the audio role, before the local pointers to the plug-in
  // and the documents go out of scope.
  player.PluginGenerator().Detach();
  chain.RemoveDevice(chain.DeviceCount() - 1);
}

}  // namespace
