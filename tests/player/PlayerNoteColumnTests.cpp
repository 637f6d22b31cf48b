// The note column with a song, track and engine behind it: notes through the engine with an
// envelope and through filter and sample effect chains, a column player without a phrase, a
// sample change refreshing stretched voices, and a phrase column's timing. (The column's notes and effects on one instrument are
// tested over fakes in tests/player/voices/.)

#include "dsp/resampler/Resampler.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/player/PlayerNoteColumnTestSupport.h"
#include "tests/player/PlayerTrackNoteColumnPlayerTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
using TVoice = TPlayerSampleChannel;
}  // namespace

TEST_F(PlayerNoteColumnTest, ANoteThroughTheEngineWithAnEnvelopeSoundsAtItsPitch) {
  TSample& sample = AddSample(0, 200000, 1000.0);
  TSampleModulationSet& set = *mpInstrument->SampleGenerator().InsertModulationSet(0);
  auto* ahdsr = new TSampleAhdsrModulationDevice();
  ahdsr->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
  set.Devices().AppendNode(ahdsr);
  sample.mModulationSetIndex = 0;
  Start();
  TPlayerSong& song = mpEngine->PlayerSong();
  SetPairs(*mpEngine, 1, 1);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpEngine->SetSampleRate(44100);
    song.TriggerNoteOn(0, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
    ASSERT_TRUE(song.Track(0)->ColumnPlayer(0)->MainVoiceSet().IsSampleSounding(0, 0));
  }
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  std::vector<float> played;
  for (int block = 0; block < 24; ++block) {
    outputs.Fill(0.0f);
    ProcessBlock(*mpEngine, inputs, outputs, 256, nullptr);
    played.insert(played.end(), outputs.LeftChannel(0), outputs.LeftChannel(0) + 256);
  }
  // Past the attack: count the periods by their rising zero crossings.
  int crossings = 0;
  float peak = 0.0f;
  for (std::size_t frame = 2049; frame < played.size(); ++frame) {
    crossings += played[frame - 1] < 0.0f && played[frame] >= 0.0f ? 1 : 0;
    peak = std::max(peak, std::fabs(played[frame]));
  }
  EXPECT_GT(peak, 0.01f);
  const double seconds = (played.size() - 2049) / 44100.0;
  EXPECT_NEAR(crossings / seconds, 2000.0, 40.0);
}

namespace {

// A sample effect chain device that halves what passes.
class THalvingChainDevice : public TSpyDspDevice {
public:
  using TSpyDspDevice::TSpyDspDevice;
  void Process(float* left, float* right, int frames) override {
    for (int frame = 0; frame < frames; ++frame) {
      left[frame] *= 0.5f;
      right[frame] *= 0.5f;
    }
    ++mHalvedBlocks;
  }
  int mHalvedBlocks = 0;
};

// The magnitude of one frequency in the signal (Goertzel).
double MagnitudeAt(const std::vector<float>& signal, double hertz, double rate) {
  const double coefficient = 2.0 * std::cos(2.0 * M_PI * hertz / rate);
  double previous = 0.0;
  double beforePrevious = 0.0;
  for (const float sample : signal) {
    const double current = sample + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = current;
  }
  return std::sqrt(previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious);
}

}  // namespace

TEST_F(PlayerNoteColumnTest, ANoteThroughFilterAndSampleEffectChainPeaksAtItsPitchAndAllocatesNothing) {
  // A 1 kHz sine on base note 48, played at 60; an AHDSR and a filter in its modulation set; a
  // sample effect chain with a halving device; a note-off layer sample beside it.
  TSample& sample = AddSample(0, 400000, 1000.0);
  AddSample(1, 400000, 1000.0).Mapping().mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
  // At half of the engine's full scale (sample data is held at +-32768), where the filter works
  // far above its silence threshold.
  for (float* data = sample.ChannelData(0), *end = data + 400000; data != end; ++data) {
    *data *= 32768.0f;
  }
  TInstrumentSampleGenerator& generator = mpInstrument->SampleGenerator();
  TSampleModulationSet& set = *generator.InsertModulationSet(0);
  auto* ahdsr = new TSampleAhdsrModulationDevice();
  ahdsr->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
  set.Devices().AppendNode(ahdsr);
  // "LP Clean", open: 2 kHz passes. The curve tables map the cutoff as at start-up.
  set.mFilterType = 1;
  sample.mModulationSetIndex = 0;
  generator.InsertDeviceChain(0);
  sample.mDeviceChainIndex = 0;
  Start();
  TPlayerSong& song = mpEngine->PlayerSong();
  SetPairs(*mpEngine, 1, 1);
  SetBlockSize(*mpEngine, 256);
  const TPtr<TSpyDspDocument> halvingDocument(new TSpyDspDocument());
  THalvingChainDevice* halving = nullptr;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpEngine->SetSampleRate(44100);
    TPlayerSampleDspDeviceChain& chain = *song.Instrument(0)->SampleGenerator().DeviceChain(0);
    halving = new THalvingChainDevice(halvingDocument.Get(), TDspDevice::kNeverSleep);
    halving->WakeUp();
    chain.InsertDevice(halving, chain.DeviceCount());
  }
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  const auto block = [&](std::vector<float>* played) {
    outputs.Fill(0.0f);
    ProcessBlock(*mpEngine, inputs, outputs, 256, nullptr);
    if (played) {
      played->insert(played->end(), outputs.LeftChannel(0), outputs.LeftChannel(0) + 256);
    }
  };
  // Warm up: every voice of the column has played once, then all is quiet again.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int note = 0; note < 14; ++note) {
      song.TriggerNoteOn(0, 0, 40 + note, 0, -1, 1.0f, 0.5f, -1, false, false);
    }
    song.Track(0)->ColumnPlayer(0)->MainVoiceSet().KillAll();
  }
  for (int warm = 0; warm < 4; ++warm) {
    block(nullptr);
  }
  std::vector<float> played;
  played.reserve(64 * 256);
  bool filtered = false;
  const int64_t allocations = AudioRoleAllocations([&] {
    TPlayerNoteColumn& column = song.Track(0)->ColumnPlayer(0)->MainVoiceSet();
    // Thirteen notes: the last steals.
    for (int note = 0; note < 13; ++note) {
      song.TriggerNoteOn(0, 0, 30 + note, 0, -1, 1.0f, 0.5f, -1, false, false);
    }
    column.KillAll();
    song.TriggerNoteOn(0, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
    for (int each = 0; each < 24; ++each) {
      block(&played);
    }
    filtered = column.Voice(column.CurrentVoice()).Modulation().IsFilterActive();
    // The note-off starts the note-off layer; then everything stops.
    column.TriggerNoteOff(-1, 127);
    block(nullptr);
    column.StopAll();
    block(nullptr);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(filtered);
  EXPECT_GT(halving->mHalvedBlocks, 24);
  // Past the attack.
  const std::vector<float> steady(played.begin() + 2048, played.end());
  float peak = 0.0f;
  for (const float value : steady) {
    peak = std::max(peak, std::fabs(value));
  }
  // Half scale, halved by the chain and scaled by the headroom, filtered at about unity.
  EXPECT_GT(peak, 2000.0f);
  double best = 0.0;
  double bestHertz = 0.0;
  for (double hertz = 500.0; hertz <= 4000.0; hertz += 50.0) {
    const double magnitude = MagnitudeAt(steady, hertz, 44100.0);
    if (magnitude > best) {
      best = magnitude;
      bestHertz = hertz;
    }
  }
  EXPECT_EQ(bestHertz, 2000.0);
  EXPECT_GT(best, 10.0 * MagnitudeAt(steady, 1000.0, 44100.0));
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerSampleDspDeviceChain& chain = *song.Instrument(0)->SampleGenerator().DeviceChain(0);
  chain.RemoveDevice(chain.DeviceCount() - 1);
}

TEST_F(PlayerNoteColumnTest, AColumnPlayerPlaysANoteWithoutAPhraseExactlyAsAPlainColumn) {
  AddSample(0, 200000, 700.0);
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerTrackNoteColumnPlayer& player = *mpEngine->PlayerSong().Track(0)->ColumnPlayer(0);
  player.TriggerNoteOn(62, 0, 0.7f, kEmptyField, 0.3f, kEmptyField, -1, -1, false, false, -1, false);
  Column().TriggerNoteOn(62, 0, 0.7f, kEmptyField, 0.3f, kEmptyField, -1, -1, false, false, -1, false);
  std::vector<float> left(256), right(256), voices(2 * 4 * 256);
  for (int block = 0; block < 8; ++block) {
    if (block == 4) {
      player.TriggerNoteOff(-1, 127);
      Column().TriggerNoteOff(-1, 127);
    }
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    // It sounds until the note-off's fade ends.
    const bool sound = player.Render(*mpResampler, left.data(), right.data(), 256, 0, voices.data(),
                                     voices.data() + 4 * 256, nullptr, nullptr);
    EXPECT_TRUE(sound || block > 4) << block;
    Render(256);
    EXPECT_EQ(left, std::vector<float>(mLeft.begin(), mLeft.begin() + 256)) << block;
  }
  EXPECT_FALSE(player.PlaysPhrase());
}

namespace {

// A sample change reaches every sounding voice of the column: repitched beat sync follows the
// new line count on both voices of the sample.
TEST_F(PlayerNoteColumnTest, RefreshingStretchedVoicesFollowsTheSamplesNewBeatSyncLines) {
  TSample& sample = AddSample(0, 11025);
  sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
  sample.mBeatSyncIsActive = true;
  sample.mBeatSyncMode.SetValue(0);
  sample.mBeatSyncLines = 1;
  Start();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Column().TriggerSampleNote(48, 0, 0, 1.0f, 0.5f, -1, false, false);
    Column().TriggerSampleNote(60, 0, 0, 1.0f, 0.5f, -1, false, false);
  }
  const int first = VoiceOf(48, TPlayerSampleChannel::kPlaying);
  const int second = VoiceOf(60, TPlayerSampleChannel::kPlaying);
  ASSERT_NE(first, -1);
  ASSERT_NE(second, -1);
  const uint64_t oneLine = Column().Voice(second).ReadState().mStep;
  ASSERT_EQ(Column().Voice(first).ReadState().mStep, oneLine);
  sample.mBeatSyncLines = 2;
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Column().RefreshStretchedVoices();
  }
  for (int voice : {first, second}) {
    EXPECT_NEAR(static_cast<double>(Column().Voice(voice).ReadState().mStep), oneLine / 2.0, 2.0) << voice;
  }
}

// A phrase column's beat-synced voices last their lines at the phrase's timing: at 8 lines per
// beat a line is half the song's.
TEST_F(PlayerTrackNoteColumnPlayerTest, APhraseColumnsRepitchedVoiceLastsItsLinesAtThePhrasesTiming) {
  TSample& sample = AddSample();
  sample.mBeatSyncIsActive = true;
  sample.mBeatSyncMode.SetValue(0);
  sample.mBeatSyncLines = 16;
  TInstrumentPhrase& phrase = AddPhrase(16);
  phrase.mLinesPerBeat = 8;
  SetNote(phrase, 0, 0, 48);
  Start();
  Trigger(48, 1);
  Process(64);
  const TPlayerNoteColumn& column = *Player().PhraseColumn(0);
  ASSERT_TRUE(column.IsNoteHeld());
  EXPECT_DOUBLE_EQ(column.SamplesPerLine(), kSongLine / 2.0);
  const double step = static_cast<double>(column.Voice(column.CurrentVoice()).ReadState().mStep) / 4294967296.0;
  EXPECT_NEAR(step, 400000.0 / (16 * kSongLine / 2.0), 1e-4);
}

TEST_F(PlayerNoteColumnTest, ALoopedSampleKeepsItsLoopOnAVoiceWhoseEarlierNoteLeftItsLoop) {
  // A new note releases the one before it (the new note action "NoteOff"), which leaves the
  // loop by its loop release; past the column's voices every note takes such a voice again.
  TSample& sample = AddSample(0, 40000);
  sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  sample.mLoopStart = 1000u;
  sample.mLoopEnd = 30000u;
  sample.mLoopRelease = true;
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (int note = 0; note < 3 * TPlayerNoteColumn::kVoiceCount; ++note) {
    SCOPED_TRACE(testing::Message() << "note " << note);
    Column().TriggerSampleNote(40 + note % 40, 0, -1, 1.0f, 0.5f, -1, false, false);
    const TPlayerSampleChannel& voice = Column().Voice(Column().CurrentVoice());
    ASSERT_EQ(voice.State(), TPlayerSampleChannel::kPlaying);
    EXPECT_EQ(voice.ReadState().mLoopMode, kResamplerLoopForward);
  }
}

}  // namespace
