// The MIDI device player's entries under the entries lock: a GUI-thread reader looks entries
// and slots up while the audio thread rebuilds and re-sorts them and plays notes.

#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using PlayerTrackMidiDevicePlayerConcurrencyTest = PlayerEngineTest;

TEST_F(PlayerTrackMidiDevicePlayerConcurrencyTest, LockedReadersSeeWholeEntriesDuringRebuilds) {
  Devices().mMidiOutputs = {TString(u"Out A")};
  Devices().mSentMidi.reserve(1 << 16);
  for (int index = 0; index < 4; ++index) {
    AppendInstrument(Song(), u"Midi")->MidiGenerator().mDeviceName = TString(u"Out A");
  }
  InsertTrack(Song(), 0, u"T");
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  TPlayerTrackMidiDevicePlayer& player = *engine.PlayerSong().Track(0)->MidiDevicePlayer();
  std::atomic<bool> done{false};
  std::atomic<int> lookups{0};
  std::thread reader([&] {
    while (!done) {
      const TCriticalSection::TScopedLock lock(player.EntriesLock());
      for (int instrument = 0; instrument < 4; ++instrument) {
        if (const TPlayerTrackMidiDevicePlayer::TEntry* entry = player.FindEntry(instrument)) {
          EXPECT_EQ(entry->mInstrument, instrument);
          // A slot is whole: free, or holding the key it was given.
          const int key = entry->mSlots[0].mKey;
          EXPECT_TRUE(key == -1 || key == 60) << key;
          ++lookups;
        }
      }
    }
  });
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int round = 0; KeepsRacing(round, 300, lookups.load() >= 50); ++round) {
      player.RebuildEntries();
      player.NoteOn(round % 4, 0, -1, -1, 60, 100, 0, false);
      player.OnInstrumentsSwapped(1, 2);
      Devices().mSentMidi.clear();
    }
  }
  done = true;
  reader.join();
  EXPECT_GT(lookups, 0);
}
