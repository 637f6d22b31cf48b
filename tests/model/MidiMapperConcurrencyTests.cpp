// The MIDI mapper's register events reach an observer on a running audio thread, each with the
// snapshot of the mapping as it was when the event was made, while the GUI thread goes on
// changing the mapping.

#include "document/ObservableValue.h"
#include "model/song/MidiMapper.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class TAudioMappingEventReader : public TObserver {
public:
  TAudioMappingEventReader() : TObserver(kThreadRoleAudio) {}
  void OnEvent(TObservable* sender, int code) {
    const auto* event = dynamic_cast<TMidiMappingAddedRemovedOrChangedObservable*>(sender);
    if (!event || !event->Mapping() || code != TObservable::kDidChange) {
      return;
    }
    if (CurrentThreadRole() != kThreadRoleAudio) {
      mWrongThread.fetch_add(1);
    }
    if (event->Change() == TMidiMappingAddedRemovedOrChangedObservable::kChanged) {
      // Channels only grow: a snapshot taken after an earlier one holds a larger channel.
      if (event->Values().mChannel <= mLastChannel) {
        mOutOfOrder.fetch_add(1);
      }
      mLastChannel = event->Values().mChannel;
      mChanges.fetch_add(1);
    } else if (event->Change() == TMidiMappingAddedRemovedOrChangedObservable::kAdded) {
      mAdded.fetch_add(1);
    }
  }
  std::atomic<int> mChanges{0};
  std::atomic<int> mAdded{0};
  std::atomic<int> mOutOfOrder{0};
  std::atomic<int> mWrongThread{0};
  int mLastChannel = -1;
};

class MidiMapperConcurrencyTest : public SongTest {};

TEST_F(MidiMapperConcurrencyTest, AnAudioObserverReceivesThePostedEventsWithTheirSnapshots) {
  const TPtr<TKorvaneSong> song = NewSong();
  const TPtr<TAudioMappingEventReader> reader(new TAudioMappingEventReader());
  song->MidiMapper().MappingChangeObservable().AddNotifier(reader.Get(), &TAudioMappingEventReader::OnEvent);
  song->InsertTrack(0);
  const TPtr<TFilterDevice> device(new TNamedTestDevice(u"Delay", u"Delay"));
  song->Tracks().At(0)->FilterDevices().InsertDevice(device.Get(), 1, false);
  constexpr int kChanges = 300;
  {
    TServingRoleThread audio(kThreadRoleAudio);
    device->ParameterAt(1)->AddMidiMapping(TMidiMapping::kControllers, 0, 7);
    TMidiMapping* mapping = device->ParameterAt(1)->GetMidiMapping();
    for (int i = 1; i <= kChanges; ++i) {
      mapping->mChannel = i;
    }
    audio.Stop();
  }
  song->MidiMapper().MappingChangeObservable().RemoveNotifier(reader.Get(), &TAudioMappingEventReader::OnEvent);
  EXPECT_EQ(reader->mAdded.load(), 1);
  EXPECT_EQ(reader->mChanges.load(), kChanges);
  EXPECT_EQ(reader->mOutOfOrder.load(), 0);
  EXPECT_EQ(reader->mWrongThread.load(), 0);
  PumpUntilIdle();
}

}  // namespace
