// The song side without an engine: a playing song with tracks and an instrument with a sample
// effect chain, built and rendered with a fake engine driver (tests/player/support/FakeSongEngine.h)
// in the engine's place. The song reaches the engine only through TPlayerSongEngine, so the fake
// is all it needs.

#include "base/threads/ThreadManager.h"
#include "dsp/resampler/Resampler.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "tests/model/SongTestSupport.h"
#include "tests/player/support/FakeSongEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kFakeRate = 44100;
constexpr int kFakeBlock = 256;

class PlayerSongFakeEngineTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    CreatePlayerDspDeviceFactory();
    mpDocument = NewSong();
  }
  void TearDown() override {
    mChains.clear();
    mpPlayerSong = nullptr;
    mpEngine.reset();
    PumpUntilIdle();
    TPlayerDspDeviceFactory::DestroyInstance();
    mpDocument = nullptr;
    PumpUntilIdle();
    SongTest::TearDown();
  }

  // A song of one track before the master and an instrument whose one sample, a constant of
  // `value` (16-bit scale), plays into the instrument's first sample effect chain.
  int BuildSongWithAChainedInstrument(float value) {
    TKorvaneInstrument* instrument = AppendInstrument(*mpDocument, u"Chained");
    TSample* sample = instrument->SampleGenerator().Samples().At(0);
    EXPECT_TRUE(sample->CreateSampleBuffer(20000, 1, 16, kFakeRate));
    std::fill_n(sample->ChannelData(0), 20000, value);
    instrument->SampleGenerator().InsertDeviceChain(0);
    sample->mDeviceChainIndex = 0;
    InsertTrack(*mpDocument, 0, u"Lead");
    PumpUntilIdle();
    return mpDocument->Instruments().Count() - 1;
  }

  TPlayerSong& DriveSong() {
    mpEngine = std::make_unique<TFakeSongEngine>(kFakeRate, kFakeBlock);
    mpEngine->mpSongDocument = mpDocument.Get();
    mpPlayerSong = new TPlayerSong(mpEngine.get(), mpDocument.Get());
    mpEngine->Drive(mpPlayerSong.Get());
    // Every track gets its device chain, built from the document's (its mixer device first), as
    // the engine's tests attach them.
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = 0; index < mpPlayerSong->TrackCount(); ++index) {
      TPlayerTrack& track = *mpPlayerSong->Track(index);
      TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(mpPlayerSong.Get(), &track, nullptr, nullptr,
                                                                  &track.Document().FilterDevices()));
      chain->Build();
      track.SetDeviceChain(chain.Get());
      track.SetMaxBlockSize(kFakeBlock);
      mChains.push_back(chain);
    }
    return *mpPlayerSong;
  }

  // One block as the engine's mixer runs it for a track that plays an instrument with a chain
  // (the plug-in's routing): the track's voices into the instrument's chain, the chain's result
  // into the engine's first output pair, the track's own device chain over the track's input.
  void RenderBlock(TPlayerTrack& track, TPlayerSampleDspDeviceChain& chain) {
    mpEngine->ClearOutputs();
    std::vector<float> trackLeft(kFakeBlock, 0.0f);
    std::vector<float> trackRight(kFakeBlock, 0.0f);
    track.RenderVoices(*mpResampler, trackLeft.data(), trackRight.data(), kFakeBlock);
    chain.Process(trackLeft.data(), trackRight.data(), kFakeBlock);
    track.DeviceChain()->Process(true, trackLeft.data(), trackRight.data(), kFakeBlock);
  }

  static bool AllZero(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float sample) { return sample == 0.0f; });
  }

  TPtr<TKorvaneSong> mpDocument;
  std::unique_ptr<TFakeSongEngine> mpEngine;
  TPtr<TPlayerSong> mpPlayerSong;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
  TPtr<TResampler> mpResampler{new TResampler()};
};

}  // namespace

TEST_F(PlayerSongFakeEngineTest, ASongWithTracksAndAnInstrumentChainRendersThroughTheFakeDriver) {
  const int instrument = BuildSongWithAChainedInstrument(8000.0f);
  TPlayerSong& song = DriveSong();
  ASSERT_EQ(song.TrackCount(), 2);
  ASSERT_EQ(song.Instrument(instrument)->SampleGenerator().DeviceChainCount(), 1);
  TPlayerTrack& track = *song.Track(0);
  TPlayerSampleDspDeviceChain& chain = *song.Instrument(instrument)->SampleGenerator().DeviceChain(0);
  chain.SetMaxBlockSize(kFakeBlock);
  const TScopedThreadRole audio(kThreadRoleAudio);
  RenderBlock(track, chain);
  EXPECT_TRUE(AllZero(mpEngine->BusLeft()));
  EXPECT_TRUE(AllZero(mpEngine->BusRight()));

  track.DirectSamplePlayer()->TriggerNote(48, instrument, 1.0f, 0.5f, false, false);
  RenderBlock(track, chain);
  RenderBlock(track, chain);
  // The mono sample's constant reaches both channels of the output pair, positive, through the
  // instrument's chain.
  for (int frame = 0; frame < kFakeBlock; ++frame) {
    ASSERT_GT(mpEngine->BusLeft()[frame], 0.0f) << frame;
    ASSERT_GT(mpEngine->BusRight()[frame], 0.0f) << frame;
  }
  // Without the chain's block the pair stays silent: the voices reach the output only through it.
  mpEngine->ClearOutputs();
  std::vector<float> trackLeft(kFakeBlock, 0.0f);
  std::vector<float> trackRight(kFakeBlock, 0.0f);
  track.RenderVoices(*mpResampler, trackLeft.data(), trackRight.data(), kFakeBlock);
  EXPECT_TRUE(AllZero(mpEngine->BusLeft()));
  chain.Process(trackLeft.data(), trackRight.data(), kFakeBlock);
  EXPECT_FALSE(AllZero(mpEngine->BusLeft()));
}

TEST_F(PlayerSongFakeEngineTest, TheSongTellsItsDriverOfNewTracksThroughTheInterface) {
  BuildSongWithAChainedInstrument(8000.0f);
  TPlayerSong& song = DriveSong();
  const int tracks = song.TrackCount();
  const int changes = mpEngine->mTrackChanges;
  InsertTrack(*mpDocument, 0, u"Added");
  PumpUntilIdle();
  EXPECT_EQ(song.TrackCount(), tracks + 1);
  EXPECT_GT(mpEngine->mTrackChanges, changes);
}
