// Time-stretched beat sync: a voice in either stretch mode lasts its beat sync lines (within the
// stretcher's delay), sounds as loud as the rubberband tool makes the same sample with the same
// options, hands its stretcher back when it stops, and renders without allocating once it holds
// its stretcher. A note column hands the track's stretch scratch on to its voices.

#include "dsp/resampler/Resampler.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerTimeStretcherPool.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr unsigned kStretchSampleFrames = 22050;
constexpr int kStretchLines = 8;
constexpr int kStretchBlock = 256;

// Decaying tone bursts, one every 2756 frames: transients for the detectors to find.
float BurstSample(unsigned frame) {
  const unsigned inBurst = frame % 2756;
  return 9000.0f * std::exp(-static_cast<float>(inBurst) / 600.0f) *
         std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(frame) / 44100.0f);
}

double EnergyDb(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float sample : samples) {
    sum += static_cast<double>(sample) * sample;
  }
  return 10.0 * std::log10(std::max(sum, 1e-30));
}

class PlayerSampleChannelStretchTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpInstrumentDocument = AppendInstrument(Song(), u"Stretched");
    TSample& sample = *mpInstrumentDocument->SampleGenerator().Samples().At(0);
    EXPECT_TRUE(sample.CreateSampleBuffer(kStretchSampleFrames, 1, 16, 44100));
    float* data = sample.ChannelData(0);
    for (unsigned frame = 0; frame < kStretchSampleFrames; ++frame) {
      data[frame] = BurstSample(frame);
    }
    sample.mBeatSyncIsActive = true;
    sample.mBeatSyncLines = kStretchLines;
    mStretchLeft.assign(TPlayerSampleChannel::kStretchScratchFrames, 0.0f);
    mStretchRight.assign(TPlayerSampleChannel::kStretchScratchFrames, 0.0f);
  }
  void TearDown() override {
    mpVoice.reset();
    PumpUntilIdle();
    PlayerEngineTest::TearDown();
  }
  void Start(int mode) {
    mpInstrumentDocument->SampleGenerator().Samples().At(0)->mBeatSyncMode.SetValue(mode);
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    mpVoice = std::make_unique<TPlayerSampleChannel>(&mpEngine->PlayerSong(), nullptr);
  }
  void Play() { PlayNote(48, true); }
  // A note at `note`; without `reset` on the voice as it is (a retrigger, when it plays).
  void PlayNote(int note, bool reset) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    if (reset) {
      mpVoice->Reset();
    }
    mpVoice->AssignSample(0, 0);
    TPlayerSampleChannel::TTrigger trigger;
    trigger.mNote = note;
    trigger.mBaseNote = 48;
    mpVoice->Trigger(nullptr, trigger);
  }
  // One block into `left` and `right` (added), in the Audio role.
  void RenderBlock(std::vector<float>& left, std::vector<float>& right) {
    left.assign(kStretchBlock, 0.0f);
    right.assign(kStretchBlock, 0.0f);
    mpVoice->Render(mResampler, left.data(), right.data(), kStretchBlock, 0, mVoiceLeft.data(), mVoiceRight.data(),
                    mStretchLeft.data(), mStretchRight.data());
  }
  // Every block until the voice stops: the left channel.
  std::vector<float> RenderToTheEnd() {
    std::vector<float> rendered;
    std::vector<float> left, right;
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int block = 0; block < 2000 && mpVoice->State() != TPlayerSampleChannel::kStopped; ++block) {
      RenderBlock(left, right);
      rendered.insert(rendered.end(), left.begin(), left.end());
      EXPECT_EQ(left, right);
    }
    EXPECT_EQ(mpVoice->State(), TPlayerSampleChannel::kStopped);
    // The last block's silent rest is no part of the voice.
    while (!rendered.empty() && rendered.back() == 0.0f) {
      rendered.pop_back();
    }
    return rendered;
  }
  // The rubberband tool's stretch of the sample (at the stretcher's input scale) by `ratio`
  // with the options of `mode`, back at engine scale. Empty when the tool failed.
  std::vector<float> ReferenceStretch(int mode, double ratio) const {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumbo-stretch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string raw = (folder / "in.f32").string();
    {
      std::ofstream out(raw, std::ios::binary);
      for (unsigned frame = 0; frame < kStretchSampleFrames; ++frame) {
        const float value = BurstSample(frame) / 32767.0f;
        out.write(reinterpret_cast<const char*>(&value), sizeof value);
        out.write(reinterpret_cast<const char*>(&value), sizeof value);
      }
    }
    const std::string in = (folder / "in.wav").string();
    const std::string out = (folder / "out.wav").string();
    const std::string back = (folder / "out.f32").string();
    const std::string options = mode == 1 ? "" : " --detector-soft --no-transients";
    char ratioText[64];
    std::snprintf(ratioText, sizeof ratioText, "%.12f", ratio);
    const std::string command = "sox -q -t f32 -r 44100 -c 2 '" + raw + "' -e floating-point -b 32 '" + in +
                                "' && rubberband -q -2 -R --window-short --no-lamination" + options + " -t " +
                                ratioText + " '" + in + "' '" + out + "' > /dev/null 2>&1 && sox -q '" + out +
                                "' -t f32 -c 2 '" + back + "' 2> /dev/null";
    std::vector<float> result;
    if (std::system(command.c_str()) == 0) {
      std::ifstream file(back, std::ios::binary);
      float frame[2];
      while (file.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        result.push_back(frame[0] * 32767.0f);
      }
    }
    std::filesystem::remove_all(folder);
    return result;
  }

  TKorvaneInstrument* mpInstrumentDocument = nullptr;
  TPlayerEngine* mpEngine = nullptr;
  std::unique_ptr<TPlayerSampleChannel> mpVoice;
  TResampler mResampler;
  std::vector<float> mVoiceLeft = std::vector<float>(4 * kStretchBlock);
  std::vector<float> mVoiceRight = std::vector<float>(4 * kStretchBlock);
  std::vector<float> mStretchLeft;
  std::vector<float> mStretchRight;
};

TEST_F(PlayerSampleChannelStretchTest, BothStretchModesLastTheirLinesAndSoundLikeTheRubberbandTool) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Start(mode);
    const double samplesPerLine = mpEngine->TickTimeCounter().mSamplesPerLine;
    ASSERT_GT(samplesPerLine, 0.0);
    Play();
    ASSERT_TRUE(mpVoice->IsTimeStretched());
    ASSERT_TRUE(mpVoice->HoldsStretcher());
    const std::vector<float> rendered = RenderToTheEnd();
    EXPECT_FALSE(mpVoice->HoldsStretcher());
    // The lines' length, give or take the stretcher's delay (a few hundred frames at the short
    // window).
    const double lines = kStretchLines * samplesPerLine;
    EXPECT_NEAR(static_cast<double>(rendered.size()), lines, 1024.0);
    const std::vector<float> reference = ReferenceStretch(mode, lines / kStretchSampleFrames);
    ASSERT_FALSE(reference.empty()) << "sox or rubberband failed";
    // The tool's own real-time start and end cut a little more at large ratios.
    EXPECT_NEAR(static_cast<double>(reference.size()), lines, 0.05 * lines);
    EXPECT_NEAR(EnergyDb(rendered), EnergyDb(reference), 1.0);
    mpVoice.reset();
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

TEST_F(PlayerSampleChannelStretchTest, AStoppedVoiceHandsItsStretcherBackAndRepitchTakesNone) {
  Start(1);
  TPlayerTimeStretcherPool& pool = mpEngine->PlayerSong().TimeStretcherPool();
  const int rate = mpEngine->PlayerSampleRate();
  const int free = pool.FreeStretcherCount(rate);
  Play();
  EXPECT_EQ(pool.FreeStretcherCount(rate), free - 1);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpVoice->SetState(TPlayerSampleChannel::kStopped);
  }
  EXPECT_EQ(pool.FreeStretcherCount(rate), free);
  // "Repitch" plays through the kernels alone.
  mpInstrumentDocument->SampleGenerator().Samples().At(0)->mBeatSyncMode.SetValue(0);
  PumpUntilIdle();
  Play();
  EXPECT_FALSE(mpVoice->HoldsStretcher());
  EXPECT_EQ(pool.FreeStretcherCount(rate), free);
}

// Stretchers are made only where a sample stretches; one that starts to stretch while the song
// plays has them made before the Audio role sees the change, so its first note takes one from
// stock: none is made on the audio thread.
TEST_F(PlayerSampleChannelStretchTest, StretchingTurnedOnWhilePlayingFindsItsStretcherWithoutAllocating) {
  Start(0);
  TPlayerTimeStretcherPool& pool = mpEngine->PlayerSong().TimeStretcherPool();
  const int rate = mpEngine->PlayerSampleRate();
  EXPECT_EQ(pool.StretcherCount(), 0);
  mpInstrumentDocument->SampleGenerator().Samples().At(0)->mBeatSyncMode.SetValue(2);
  // One pass of the Audio role's queue takes the new mode and the stretchers made for it.
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(pool.FreeStretcherCount(rate), TPlayerTimeStretcherPool::kInitialStretchers);
  const int64_t allocations = AudioRoleAllocations([&] {
    TPlayerTimeStretcher* stretcher = pool.TakeStretcher(rate);
    pool.ReturnStretcher(stretcher);
  });
  EXPECT_EQ(allocations, 0);
  const TLogRecorder log;
  Play();
  EXPECT_TRUE(mpVoice->HoldsStretcher());
  EXPECT_EQ(CountLogged(log, u"Player", u"Running out of preallocated time stretchers. Doing a forced emergency alloc..."),
            0);
  EXPECT_EQ(pool.StretcherCount(rate), TPlayerTimeStretcherPool::kInitialStretchers);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpVoice->SetState(TPlayerSampleChannel::kStopped);
  }
  PumpUntilIdle();
  // Switching beat sync off and on again makes no more.
  const int made = pool.StretcherCount(rate);
  mpInstrumentDocument->SampleGenerator().Samples().At(0)->mBeatSyncIsActive.SetValue(false);
  mpInstrumentDocument->SampleGenerator().Samples().At(0)->mBeatSyncIsActive.SetValue(true);
  PumpUntilIdle();
  EXPECT_EQ(pool.StretcherCount(rate), made);
}

TEST_F(PlayerSampleChannelStretchTest, AStretchedRenderAllocatesNothingOnceTheStretcherIsTaken) {
  Start(2);
  Play();
  std::vector<float> left(kStretchBlock), right(kStretchBlock);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    RenderBlock(left, right);
  }
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int block = 0; block < 32; ++block) {
      mpVoice->Render(mResampler, left.data(), right.data(), kStretchBlock, 0, mVoiceLeft.data(), mVoiceRight.data(),
                      mStretchLeft.data(), mStretchRight.data());
    }
    mpVoice->NoteOff(TPlayerSampleChannel::kReleased, 1);
    mpVoice->Render(mResampler, left.data(), right.data(), kStretchBlock, 0, mVoiceLeft.data(), mVoiceRight.data(),
                    mStretchLeft.data(), mStretchRight.data());
    mpVoice->SetState(TPlayerSampleChannel::kStopped);
  });
  EXPECT_EQ(allocations, 0);
}

// The pool's stretchers are made warm: the first note on a stretcher that never played, at a
// time ratio above 1 (the sample lasts twice its length), and a retrigger that hands it back and
// takes another new one allocate nothing on the audio role, C heap included, from the note-on
// through their first blocks; and the note renders the same samples on a new stretcher as on
// one cleaned after a note.
TEST_F(PlayerSampleChannelStretchTest, TheFirstNoteOnANewStretcherAndARetriggerAllocateNothing) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Start(mode);
    TPlayerTimeStretcherPool& pool = mpEngine->PlayerSong().TimeStretcherPool();
    const int rate = mpEngine->PlayerSampleRate();
    // The voice's own first note makes its tick command; its stretcher goes back to be cleaned,
    // and the GUI role does not come round before the notes below.
    Play();
    const TResamplerState* used = mpVoice->StretchedReadState();
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      mpVoice->SetState(TPlayerSampleChannel::kStopped);
    }
    ASSERT_EQ(pool.CleanStretcherCount(rate), TPlayerTimeStretcherPool::kInitialStretchers - 1);
    std::vector<float> left(kStretchBlock), right(kStretchBlock);
    std::vector<float> first;
    first.reserve(24 * kStretchBlock);
    const TResamplerState* fresh = nullptr;
    const TResamplerState* retriggered = nullptr;
    const int64_t allocations = AudioRoleAllocations([&] {
      mpVoice->Reset();
      mpVoice->AssignSample(0, 0);
      TPlayerSampleChannel::TTrigger trigger;
      trigger.mNote = 48;
      trigger.mBaseNote = 48;
      mpVoice->Trigger(nullptr, trigger);
      fresh = mpVoice->StretchedReadState();
      for (int block = 0; block < 24; ++block) {
        RenderBlock(left, right);
        first.insert(first.end(), left.begin(), left.end());
      }
      mpVoice->Trigger(nullptr, trigger);
      retriggered = mpVoice->StretchedReadState();
      for (int block = 0; block < 24; ++block) {
        RenderBlock(left, right);
      }
      mpVoice->SetState(TPlayerSampleChannel::kStopped);
    });
    EXPECT_EQ(allocations, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, used);
    EXPECT_NE(retriggered, fresh);
    EXPECT_NE(retriggered, used);
    EXPECT_GT(EnergyDb(first), 100.0);
    // The used stretchers, cleaned, sound as the new one did.
    PumpRole(kThreadRoleGui);
    EXPECT_EQ(pool.StretchersToClean(), 0);
    Play();
    EXPECT_EQ(mpVoice->StretchedReadState(), used);
    std::vector<float> again;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (int block = 0; block < 24; ++block) {
        RenderBlock(left, right);
        again.insert(again.end(), left.begin(), left.end());
      }
    }
    EXPECT_TRUE(again == first);
    mpVoice.reset();
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

// Read state B comes with the stretcher: a voice that does not stretch holds none; a stretched
// note-on takes both from the song's pool without allocating (once the voice has made its tick
// command at its first note), B starting where A starts and following the stretched position;
// both go back to the pool when the voice stops, and the next note, after the GUI role has
// cleaned them, takes them fresh.
TEST_F(PlayerSampleChannelStretchTest, TheStretchedReadStateComesAndGoesWithTheStretcher) {
  Start(2);
  EXPECT_EQ(mpVoice->StretchedReadState(), nullptr);
  Play();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpVoice->SetState(TPlayerSampleChannel::kStopped);
  }
  EXPECT_EQ(mpVoice->StretchedReadState(), nullptr);
  PumpRole(kThreadRoleGui);
  std::vector<float> left(kStretchBlock), right(kStretchBlock);
  uint64_t firstPosition = 0;
  for (int note = 0; note < 2; ++note) {
    const int64_t allocations = AudioRoleAllocations([&] {
      mpVoice->Reset();
      mpVoice->AssignSample(0, 0);
      TPlayerSampleChannel::TTrigger trigger;
      trigger.mStartOffset = 64;
      trigger.mPlainOffset = true;
      mpVoice->Trigger(nullptr, trigger);
    });
    EXPECT_EQ(allocations, 0);
    ASSERT_TRUE(mpVoice->HoldsStretcher());
    const TResamplerState* stretched = mpVoice->StretchedReadState();
    ASSERT_NE(stretched, nullptr);
    EXPECT_EQ(stretched->mPosition, mpVoice->ReadState().mPosition);
    EXPECT_EQ(stretched->mPosition >> 32, kStretchSampleFrames / 4);
    const int64_t renderAllocations = AudioRoleAllocations([&] {
      for (int block = 0; block < 8; ++block) {
        RenderBlock(left, right);
      }
    });
    EXPECT_EQ(renderAllocations, 0);
    // The sample lasts about half its lines: B moves at about half a frame per frame.
    const uint64_t moved = (stretched->mPosition >> 32) - kStretchSampleFrames / 4;
    EXPECT_GT(moved, 8u * kStretchBlock * 3 / 10);
    EXPECT_LT(moved, 8u * kStretchBlock * 7 / 10);
    if (note == 0) {
      firstPosition = stretched->mPosition;
    } else {
      EXPECT_EQ(stretched->mPosition, firstPosition);
    }
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      mpVoice->SetState(TPlayerSampleChannel::kStopped);
    }
    EXPECT_FALSE(mpVoice->HoldsStretcher());
    EXPECT_EQ(mpVoice->StretchedReadState(), nullptr);
    PumpRole(kThreadRoleGui);
  }
}

// A note renders the same samples on a stretcher of the pool that an earlier note (at another
// pitch, stopped halfway) used and handed back, as on a stretcher just made, in either stretch
// mode, once the GUI role has cleaned it. A note that retriggers the voice hands its stretcher
// back and takes a clean one: first a new one, then, cleaned, the one it handed back.
TEST_F(PlayerSampleChannelStretchTest, ANoteSoundsTheSameOnAUsedStretcherAsOnANewOne) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Start(mode);
    TPlayerTimeStretcherPool& pool = mpEngine->PlayerSong().TimeStretcherPool();
    Play();
    const TResamplerState* made = mpVoice->StretchedReadState();
    ASSERT_NE(made, nullptr);
    const std::vector<float> expected = RenderToTheEnd();
    ASSERT_GT(expected.size(), 20000u);
    EXPECT_EQ(pool.StretchersToClean(), 1);
    PumpRole(kThreadRoleGui);
    std::vector<float> left, right;
    const auto renderSome = [&] {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (int block = 0; block < 40; ++block) {
        RenderBlock(left, right);
      }
    };
    // Handed back: the pool hands out its first clean stretcher, the one just used.
    PlayNote(55, true);
    EXPECT_EQ(mpVoice->StretchedReadState(), made);
    renderSome();
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      mpVoice->SetState(TPlayerSampleChannel::kStopped);
    }
    PumpRole(kThreadRoleGui);
    Play();
    EXPECT_EQ(mpVoice->StretchedReadState(), made);
    EXPECT_TRUE(RenderToTheEnd() == expected);
    PumpRole(kThreadRoleGui);
    // Retriggered while the voice holds it.
    PlayNote(55, true);
    renderSome();
    PlayNote(60, false);
    EXPECT_NE(mpVoice->StretchedReadState(), made);
    EXPECT_EQ(pool.StretchersToClean(), 1);
    renderSome();
    PumpRole(kThreadRoleGui);
    PlayNote(48, false);
    EXPECT_EQ(mpVoice->StretchedReadState(), made);
    EXPECT_TRUE(RenderToTheEnd() == expected);
    mpVoice.reset();
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

// Through a note column the stretch scratch reaches the voice, and the note lasts its lines
// (the sample alone lasts half of them); the column shows the stretched play position.
TEST_F(PlayerSampleChannelStretchTest, ANoteColumnPassesTheStretchScratchToItsVoices) {
  Start(1);
  const double lines = kStretchLines * mpEngine->TickTimeCounter().mSamplesPerLine;
  ASSERT_GT(lines, 1.5 * kStretchSampleFrames);
  TPlayerNoteColumn column;
  column.Bind(&mpEngine->PlayerSong(), nullptr, nullptr, 0, -1);
  const TScopedThreadRole audio(kThreadRoleAudio);
  column.TriggerSampleNote(48, 0, -1, 1.0f, 0.5f, -1, false, false);
  ASSERT_TRUE(column.Voice(column.CurrentVoice()).HoldsStretcher());
  std::vector<float> rendered;
  std::vector<float> left(kStretchBlock), right(kStretchBlock);
  for (int block = 0; block < 2000 && column.IsActive(); ++block) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    column.Render(mResampler, left.data(), right.data(), kStretchBlock, 0, mVoiceLeft.data(), mVoiceRight.data(),
                  mStretchLeft.data(), mStretchRight.data());
    rendered.insert(rendered.end(), left.begin(), left.end());
    if (block == 40) {
      // The display shows the stretched position: 41 blocks at the stretch speed.
      std::vector<TPlayerNoteColumn::TPlayPosition> positions;
      column.CollectPlayPositions(positions, 0, 0, false);
      ASSERT_EQ(positions.size(), 1u);
      EXPECT_NEAR(positions[0].mPosition, 41.0 * kStretchBlock * kStretchSampleFrames / lines, 1.0);
    }
  }
  EXPECT_FALSE(column.IsActive());
  while (!rendered.empty() && rendered.back() == 0.0f) {
    rendered.pop_back();
  }
  EXPECT_NEAR(static_cast<double>(rendered.size()), lines, 1024.0);
}

// A track hands its stretch scratch to the columns of its players: a note of its direct
// sample player lasts the sample's lines.
TEST_F(PlayerSampleChannelStretchTest, ATracksNoteLastsItsBeatSyncLines) {
  Start(1);
  const double lines = kStretchLines * mpEngine->TickTimeCounter().mSamplesPerLine;
  ASSERT_GT(lines, 1.5 * kStretchSampleFrames);
  TPlayerTrack& track = *mpEngine->PlayerSong().Track(0);
  track.SetMaxBlockSize(kStretchBlock);
  const TScopedThreadRole audio(kThreadRoleAudio);
  track.DirectSamplePlayer()->TriggerNote(48, Song().Instruments().Count() - 1, 1.0f, 0.5f, false, false);
  std::vector<float> rendered;
  std::vector<float> left(kStretchBlock), right(kStretchBlock);
  for (int block = 0; block < 2000 && track.IsPlayingNotes(); ++block) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    track.RenderVoices(mResampler, left.data(), right.data(), kStretchBlock);
    rendered.insert(rendered.end(), left.begin(), left.end());
  }
  while (!rendered.empty() && rendered.back() == 0.0f) {
    rendered.pop_back();
  }
  EXPECT_NEAR(static_cast<double>(rendered.size()), lines, 1024.0);
}

// A preview of a time-stretched sample from a start frame shows that frame as its stretched
// play position too.
TEST_F(PlayerSampleChannelStretchTest, APreviewFromAStartFrameStartsTheStretchedPositionThere) {
  Start(2);
  TPlayerNoteColumn column;
  column.Bind(&mpEngine->PlayerSong(), nullptr, nullptr, 0, -1);
  const TScopedThreadRole audio(kThreadRoleAudio);
  column.TriggerSamplePreview(48, 0, 0, 1.0f, 0.5f, 5000, false, true, -1, false);
  const TPlayerSampleChannel& voice = column.Voice(column.CurrentVoice());
  ASSERT_TRUE(voice.IsTimeStretched());
  EXPECT_EQ(voice.ReadState().mPosition >> 32, 5000u);
  ASSERT_NE(voice.StretchedReadState(), nullptr);
  EXPECT_EQ(voice.StretchedReadState()->mPosition >> 32, 5000u);
  std::vector<TPlayerNoteColumn::TPlayPosition> positions;
  column.CollectPlayPositions(positions, 0, 0, false);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_DOUBLE_EQ(positions[0].mPosition, 5000.0);
  column.KillAll();
}

}  // namespace
