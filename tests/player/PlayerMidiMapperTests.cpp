/*
 * Checks the audio-side index of MIDI mappings, whose cells are addressed by mode, channel and
 * number. The fixture keeps one device on a track of the song, and its parameters carry the
 * mappings. A test edits a mapping in the document, lets the Audio role file the change and then
 * reads the cells back, so an edit without that step in between is not yet visible in them.
 */
#include "player/song/PlayerMidiMapper.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

class PlayerMidiMapperTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    Song().InsertTrack(0);
    mpDevice = new TNamedTestDevice(u"Delay", u"Delay");
    Song().Tracks().At(0)->FilterDevices().InsertDevice(mpDevice.Get(), 1, false);
  }
  void TearDown() override {
    // The mapper goes first, while the device and the song it was built on are still there; the
    // base's teardown comes last.
    mpMapper = nullptr;
    mpDevice = nullptr;
    PlayerEngineTest::TearDown();
  }

  // Left to the test, because the moment matters: mappings that already exist are indexed at
  // construction, later ones arrive as changes to be filed.
  void MakeMapper() { mpMapper = new TPlayerMidiMapper(nullptr, &Song().MidiMapper()); }
  TMidiMapping* Map(int parameter, TMidiMapping::TMappingMode mode, int channel, int number) {
    mpDevice->ParameterAt(parameter)->AddMidiMapping(mode, channel, number);
    return mpDevice->ParameterAt(parameter)->GetMidiMapping();
  }
  // The mappings filed in the cell, in order.
  std::vector<const TMidiMapping*> At(int mode, int channel, int number) const {
    std::vector<const TMidiMapping*> mappings;
    for (const TPtr<const TPlayerMidiMapper::TEntry>& entry : mpMapper->EntriesAt(mode, channel, number)) {
      mappings.push_back(entry->mpMapping);
    }
    return mappings;
  }
  // The Audio role files what the GUI role published, without allocating.
  void FileOnTheAudioRole() {
    // The count is read before the trap's scope opens and compared after it has closed, so that
    // only the filing itself is measured; whatever other roles have left to do is pumped
    // afterwards.
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    {
      const AllocationTrap::TScopedRealtimeThread realtime;
      PumpRole(kThreadRoleAudio);
    }
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
    PumpUntilIdle();
  }

  TPtr<TFilterDevice> mpDevice;
  TPtr<TPlayerMidiMapper> mpMapper;
};

using TMode = TMidiMapping::TMappingMode;
constexpr TMode kControllers = TMidiMapping::kControllers;
constexpr TMode kNotes = TMidiMapping::kNotes;

}  // namespace

TEST_F(PlayerMidiMapperTest, TheIndexIsBuiltFromTheSongsMappingsWithTheirSettings) {
  TMidiMapping* amount = Map(1, kControllers, 3, 7);
  amount->mMin = 0.25f;
  TMidiMapping* time = Map(2, kNotes, 15, 127);
  MakeMapper();

  const auto entries = mpMapper->EntriesAt(kControllers, 3, 7);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->mpMapping, amount);
  EXPECT_EQ(entries[0]->mValues.mMin, 0.25f);
  EXPECT_EQ(entries[0]->mTag, amount->BindingKind());
  EXPECT_EQ(entries[0]->mHandlers.mContext, amount->Handlers().mContext);
  EXPECT_EQ(At(kNotes, 15, 127), (std::vector<const TMidiMapping*>{time}));
  // Controllers have an entry at this channel and number; the notes table must not show it.
  EXPECT_TRUE(At(kNotes, 3, 7).empty());
  EXPECT_EQ(mpMapper->EntryCount(), 2);
}

TEST_F(PlayerMidiMapperTest, ChangesReachTheTablesThroughTheAudioRole) {
  MakeMapper();
  TMidiMapping* amount = Map(1, kControllers, 0, 10);
  EXPECT_TRUE(At(kControllers, 0, 10).empty()) << "filed only on the Audio role";
  FileOnTheAudioRole();
  ASSERT_EQ(At(kControllers, 0, 10), (std::vector<const TMidiMapping*>{amount}));
  // Kept only to compare addresses with the entry found after the next change.
  const TPlayerMidiMapper::TEntry* filed = mpMapper->EntriesAt(kControllers, 0, 10)[0].Get();

  // Only the minimum: the same entry, rewritten.
  amount->mMin = 0.5f;
  FileOnTheAudioRole();
  auto entries = mpMapper->EntriesAt(kControllers, 0, 10);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Get(), filed);
  EXPECT_EQ(entries[0]->mValues.mMin, 0.5f);
  // The list holds references to the entries; they are dropped before the mapping moves on.
  entries.clear();

  // To notes: same channel and number, other table.
  amount->mMappingMode.SetEnumValue(kNotes);
  FileOnTheAudioRole();
  EXPECT_TRUE(At(kControllers, 0, 10).empty());
  EXPECT_EQ(At(kNotes, 0, 10), (std::vector<const TMidiMapping*>{amount}));

  // A new channel moves it within the table.
  amount->mChannel = 9;
  FileOnTheAudioRole();
  EXPECT_TRUE(At(kNotes, 0, 10).empty());
  EXPECT_EQ(At(kNotes, 9, 10), (std::vector<const TMidiMapping*>{amount}));
  // Still one entry after two moves: the mapping left its old cell each time and was not filed
  // twice.
  EXPECT_EQ(mpMapper->EntryCount(), 1);
}

TEST_F(PlayerMidiMapperTest, OneCellKeepsInsertionOrderAndRemovingTheFirstLeavesTheSecond) {
  MakeMapper();
  TMidiMapping* first = Map(1, kControllers, 2, 64);
  TMidiMapping* second = Map(2, kControllers, 2, 64);
  FileOnTheAudioRole();
  ASSERT_EQ(At(kControllers, 2, 64), (std::vector<const TMidiMapping*>{first, second}));

  mpDevice->ParameterAt(1)->RemoveMidiMapping();
  FileOnTheAudioRole();
  EXPECT_EQ(At(kControllers, 2, 64), (std::vector<const TMidiMapping*>{second}));
  EXPECT_EQ(mpMapper->EntryCount(), 1);
}

TEST_F(PlayerMidiMapperTest, MappingsWithoutACellAreNotFiledUntilTheyHaveOne) {
  struct TCase {
    int mChannel;
    int mNumber;
  };
  MakeMapper();
  // One step below and above each range: channels run from 0 to 15, numbers from 0 to 127.
  const TCase outside[] = {{-1, 5}, {16, 5}, {0, -1}, {0, 128}};
  for (const TCase& place : outside) {
    Map(1, kControllers, place.mChannel, place.mNumber);
    FileOnTheAudioRole();
    EXPECT_EQ(mpMapper->EntryCount(), 0) << place.mChannel << "/" << place.mNumber;
    // Removed in each round, so the next case starts with a new mapping on the same parameter.
    mpDevice->ParameterAt(1)->RemoveMidiMapping();
    FileOnTheAudioRole();
  }
  // Learned later: a change event for a mapping without an entry files it in its new cell.
  TMidiMapping* learned = Map(1, kControllers, -1, -1);
  // Channel 4 with number -1 is still no cell; both must be in range before the mapping is filed.
  learned->mChannel = 4;
  FileOnTheAudioRole();
  EXPECT_EQ(mpMapper->EntryCount(), 0);
  learned->mCCNumberOrNote = 20;
  FileOnTheAudioRole();
  EXPECT_EQ(At(kControllers, 4, 20), (std::vector<const TMidiMapping*>{learned}));
  // And back out of the tables.
  learned->mChannel = -1;
  FileOnTheAudioRole();
  EXPECT_EQ(mpMapper->EntryCount(), 0);
  // A channel outside the range can also be asked for and gives an empty list.
  EXPECT_TRUE(mpMapper->EntriesAt(kControllers, -1, 20).empty());
}
