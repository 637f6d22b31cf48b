// The audio-side MIDI mapper files the changes that the GUI role publishes on a running audio
// thread, while another thread reads a cell.

#include "player/song/PlayerMidiMapper.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using PlayerMidiMapperConcurrencyTest = PlayerEngineTest;

TEST_F(PlayerMidiMapperConcurrencyTest, TheAudioThreadFilesChangesWhileAnotherThreadReadsTheCells) {
  Song().InsertTrack(0);
  const TPtr<TFilterDevice> device(new TNamedTestDevice(u"Delay", u"Delay"));
  Song().Tracks().At(0)->FilterDevices().InsertDevice(device.Get(), 1, false);
  const TPtr<TPlayerMidiMapper> mapper(new TPlayerMidiMapper(nullptr, &Song().MidiMapper()));
  device->ParameterAt(2)->AddMidiMapping(TMidiMapping::kControllers, 0, 1);
  constexpr int kChanges = 200;
  std::atomic<bool> stop{false};
  std::atomic<int> badReads{0};
  {
    TServingRoleThread audio(kThreadRoleAudio);
    std::thread reader([&] {
      while (!stop.load()) {
        // Each read sees the moving mapping in at most one cell of channel 0 and one of 1.
        const auto first = mapper->EntriesAt(TMidiMapping::kControllers, 0, 7);
        const auto second = mapper->EntriesAt(TMidiMapping::kControllers, 1, 7);
        if (first.size() > 1 || second.size() > 1) {
          badReads.fetch_add(1);
        }
      }
    });
    device->ParameterAt(1)->AddMidiMapping(TMidiMapping::kControllers, 0, 7);
    TMidiMapping* mapping = device->ParameterAt(1)->GetMidiMapping();
    for (int i = 1; i <= kChanges; ++i) {
      mapping->mChannel = i % 2;
      mapping->mMin = static_cast<float>(i) / kChanges;
    }
    stop = true;
    reader.join();
    audio.Stop();
  }
  PumpUntilIdle();
  EXPECT_EQ(badReads.load(), 0);
  const auto entries = mapper->EntriesAt(TMidiMapping::kControllers, 0, 7);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->mValues.mMin, 1.0f);
  EXPECT_EQ(mapper->EntryCount(), 2);
}
