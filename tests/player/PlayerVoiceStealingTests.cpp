// Voices stolen and restarted in busy columns: four tracks get 32 notes each, more than their
// twelve direct columns hold, so columns are taken back from older notes and their voices
// restarted while they still sound. What the engine renders depends on nothing but the song:
// bit for bit the same in every fresh engine and with any number of mixing threads.

#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kStealingTracks = 4;
constexpr int kStealingNotesPerTrack = 32;
constexpr int kStealingBlocks = 64;
constexpr int kStealingFrames = 256;

class PlayerVoiceStealingTest : public PlayerEngineTest {
protected:
  void BuildSong() {
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Tone");
    TSample& sample = *instrument->SampleGenerator().Samples().At(0);
    ASSERT_TRUE(sample.CreateSampleBuffer(30000, 2, 16, 44100));
    for (int channel = 0; channel < 2; ++channel) {
      float* data = sample.ChannelData(channel);
      for (int frame = 0; frame < 30000; ++frame) {
        data[frame] = static_cast<float>(std::sin(0.01 * frame * (channel + 1)) * 0.5);
      }
    }
    for (int track = 0; track < kStealingTracks; ++track) {
      InsertTrack(Song(), track, u"T");
    }
    PumpUntilIdle();
  }

  // FNV-1a over the bits of every rendered sample.
  static uint64_t Hash(uint64_t hash, const float* samples, int count) {
    for (int index = 0; index < count; ++index) {
      uint32_t bits = 0;
      std::memcpy(&bits, &samples[index], sizeof bits);
      for (int byte = 0; byte < 4; ++byte) {
        hash = (hash ^ ((bits >> (8 * byte)) & 0xFF)) * 1099511628211ull;
      }
    }
    return hash;
  }

  // A fresh engine with the mixing threads; two notes per track and block for the first 16
  // blocks, velocities and keys varying, then the rest ringing out.
  // As a host renders offline unless another host record is given: the render then depends on
  // the song alone, never on how long the blocks took on a loaded machine.
  uint64_t Render(int threads, const THostTimeInfo* host = nullptr) {
    THostTimeInfo offline;
    offline.mProcessMode = THostTimeInfo::kProcessModeOffline;
    host = host ? host : &offline;
    Prefs().mNumberOfConcurrentAudioThreads = threads;
    TPlayerEngine& engine = MakeEngine();
    SetPairs(engine, 1, 1);
    SetBlockSize(engine, kStealingFrames);
    EXPECT_EQ(engine.Mixer().SlaveCount(), threads > 1 ? threads : 0);
    TEngineTestChannels inputs(1, kStealingFrames);
    TEngineTestChannels outputs(1, kStealingFrames);
    uint64_t hash = 1469598103934665603ull;
    int started = 0;
    for (int block = 0; block < kStealingBlocks; ++block) {
      {
        const TScopedThreadRole audio(kThreadRoleAudio);
        for (int track = 0; track < kStealingTracks && block < kStealingNotesPerTrack / 2; ++track) {
          TPlayerTrackDirectSamplePlayer& player = *engine.PlayerSong().Track(track)->DirectSamplePlayer();
          for (int note = 0; note < 2; ++note) {
            const int index = 2 * block + note;
            player.TriggerNote(36 + (index * 7 + track * 5) % 48, 0, 0.3f + 0.02f * static_cast<float>(index % 30),
                               0.5f, false, false);
            ++started;
          }
        }
      }
      outputs.Fill(0.0f);
      ProcessBlock(engine, inputs, outputs, kStealingFrames, host);
      hash = Hash(hash, outputs.LeftChannel(0), kStealingFrames);
      hash = Hash(hash, outputs.RightChannel(0), kStealingFrames);
    }
    EXPECT_EQ(started, kStealingTracks * kStealingNotesPerTrack);
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    return hash;
  }
};

}  // namespace

TEST_F(PlayerVoiceStealingTest, StolenAndRestartedVoicesRenderTheSameInEveryRunAndWithAnyThreads) {
  BuildSong();
  const uint64_t silence = [] {
    std::vector<float> zero(kStealingFrames, 0.0f);
    uint64_t hash = 1469598103934665603ull;
    for (int block = 0; block < 2 * kStealingBlocks; ++block) {
      hash = Hash(hash, zero.data(), kStealingFrames);
    }
    return hash;
  }();
  const uint64_t reference = Render(0);
  EXPECT_NE(reference, silence);
  for (int run = 0; run < 5; ++run) {
    for (const int threads : {0, 2, 3}) {
      SCOPED_TRACE("run " + std::to_string(run) + ", " + std::to_string(threads) + " threads");
      EXPECT_EQ(Render(threads), reference);
    }
  }
}

// The engine's auto-panic cuts every voice when blocks take too long for real time; a host
// that renders offline does not wait for them, so however long they take (a loaded machine,
// a slow build) its render is the song's alone.
TEST_F(PlayerVoiceStealingTest, AHostsOfflineRenderIsNeverCutByHowLongItsBlocksTook) {
  BuildSong();
  Prefs().mAutoPanicIsOn = false;
  THostTimeInfo realtime;
  realtime.mProcessMode = THostTimeInfo::kProcessModeRealtime;
  const uint64_t reference = Render(0, &realtime);
  Prefs().mAutoPanicIsOn = true;
  // Any load at all is an overload now.
  Prefs().mAutoPanicCpuThreshold = 0;
  Prefs().mAutoPanicTimeThreshold = 0;
  EXPECT_EQ(Render(0), reference);
  EXPECT_EQ(Render(2), reference);
  EXPECT_NE(Render(0, &realtime), reference) << "in real time the overload still panics";
}
