// The display collectors of the note column phrase player on a thread of their own while the
// audio thread starts phrases, plays them and lets their phrase columns go back to the pool:
// the collectors only try the phrase-column lock, and nothing races.

#include "dsp/resampler/Resampler.h"
#include "tests/player/PlayerTrackNoteColumnPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST_F(PlayerTrackNoteColumnPlayerTest, CollectorsRunWhileTheAudioRoleReleasesThePhraseColumns) {
  AddSample();
  AddNumberedPhrase(4);
  Start();
  TPlayerTrackNoteColumnPlayer& player = Player();
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    std::vector<TPlayerNoteColumn::TPlayPosition> positions;
    std::vector<double> modulation;
    while (!stop.load()) {
      positions.clear();
      modulation.clear();
      player.CollectPlayPositions(positions, mInstrument, 0, false);
      player.CollectModulationPositions(modulation, mInstrument, 0);
      player.CollectReleasePositions(modulation, mInstrument, 0);
      player.VoicesPlayInstrument(mInstrument);
      player.VoiceNote(mInstrument);
      player.VoiceVelocity(mInstrument);
      player.IsSounding();
      player.PhraseLine();
      reads.fetch_add(1);
    }
  });
  int released = 0;
  const TPtr<TResampler> resampler(new TResampler());
  std::vector<float> left(256), right(256), voices(2 * 4 * 256);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int round = 0; round < 60 || reads.load() < 50; ++round) {
      player.TriggerPhraseNoteOn({.mInstrument = mInstrument,
                                  .mInstrumentByte = mInstrument,
                                  .mVolumeGiven = false,
                                  .mPanningGiven = false,
                                  .mPhraseValue = 1},
                                 -1);
      player.Process(kSongLine);
      // A cut, then the voices fade and the columns go back.
      player.TriggerPhraseNoteCut(-1);
      for (int block = 0; block < 64 && player.HasPhraseColumns(); ++block) {
        player.Render(*resampler, left.data(), right.data(), 256, 0, voices.data(), voices.data() + 4 * 256,
                      nullptr, nullptr);
      }
      released += player.HasPhraseColumns() ? 0 : 1;
    }
  }
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_GT(released, 0);
}
