// The plug-in device player's entries under the entries lock: a GUI-thread reader looks entries
// and slots up while the audio thread adds, removes and renumbers them and plays notes.

#include "model/devices/AudioPluginDevice.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using PlayerTrackPluginDevicePlayerConcurrencyTest = PlayerEngineTest;

// The reader thread holds the entries lock for its lookups, while the main thread, in the audio
// role, changes the entries without taking a lock here, so the player's own calls have to guard
// their changes.
TEST_F(PlayerTrackPluginDevicePlayerConcurrencyTest, LockedReadersSeeWholeEntriesDuringChanges) {
  for (int index = 0; index < 4; ++index) {
    AppendInstrument(Song(), u"Synth");
  }
  InsertTrack(Song(), 0, u"T");
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  TPtr<TFakeAudioPlugin> plugin(new TFakeAudioPlugin());
  plugin->mSynth = true;
  plugin->mInputBuses = {};
  TPtr<TAudioPluginDevice> document(new TAudioPluginDevice());
  document->SetPluginInstance(plugin.Get());
  TPtr<TAudioPluginInstrumentDspDevice> device;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    plugin->Open();
    device = new TAudioPluginInstrumentDspDevice(document.Get());
  }
  TPlayerTrackPluginDevicePlayer& player = *engine.PlayerSong().Track(0)->PluginDevicePlayer();
  std::atomic<bool> done{false};
  std::atomic<int> lookups{0};
  std::thread reader([&] {
    while (!done) {
      // Held across all four lookups, because FindEntry hands out a pointer to an entry that the
      // other thread may remove or renumber as soon as the lock is gone.
      const TCriticalSection::TScopedLock lock(player.EntriesLock());
      for (int instrument = 0; instrument < 4; ++instrument) {
        if (const TPlayerTrackPluginDevicePlayer::TEntry* entry = player.FindEntry(instrument)) {
          EXPECT_EQ(entry->mInstrument, instrument);
          const int key = entry->mSlots[0].mKey;
          // 60 is the one key played here and -1 stands for a slot without a note, so another
          // value would be a half-written slot.
          EXPECT_TRUE(key == -1 || key == 60) << key;
          ++lookups;
        }
      }
    }
  });
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int round = 0; KeepsRacing(round, 300, lookups.load() >= 50); ++round) {
      // Round 1 adds instrument 1 and the swap makes it 2, so round 2 adds an instrument that
      // already has an entry.
      player.AddEntry(round % 4, device.Get());
      player.NoteOn(round % 4, 0, -1, -1, 60, 100, 0, false);
      player.OnInstrumentsSwapped(1, 2);
      player.StopColumn(0, -1, 0, false);
      if (round % 3 == 2) {
        for (int instrument = 0; instrument < 4; ++instrument) {
          // Also runs for instruments without an entry: after rounds 0 to 2 there is none for 3.
          player.RemoveEntry(instrument);
        }
      }
    }
    for (int instrument = 0; instrument < 4; ++instrument) {
      player.RemoveEntry(instrument);
    }
  }
  done = true;
  reader.join();
  // Without a single hit the checks in the reader would never have run.
  EXPECT_GT(lookups, 0);
}
