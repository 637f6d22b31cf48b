// The note ranges of an instrument's keyzones and phrase mappings: collected, sorted by low note
// and joined only where one range ends right below its sorted neighbour.

#include "tests/model/PhraseTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using TBounds = std::vector<std::pair<int, int>>;

// An empty list gives an empty text, which is how the cases below spell "no range".
std::string RangesText(const TKorvaneInstrument::TNoteRanges& ranges) {
  std::string text;
  for (const auto& [low, high] : ranges) {
    text += (text.empty() ? "" : " ") + std::to_string(low) + ".." + std::to_string(high);
  }
  return text;
}

struct TNoteRangeCase {
  const char* mLabel;
  TBounds mBounds;
  const char* mKeyzones;
  const char* mPhraseMappings;
};

}  // namespace

class InstrumentNoteRangesTest : public PhraseTest {
protected:
  void SetUp() override {
    PhraseTest::SetUp();
    // The fixture's instrument starts with samples of its own: begin without any.
    while (mpInstrument->SampleGenerator().Samples().Count() > 0) {
      mpInstrument->SampleGenerator().DeleteSample(0, true, false);
    }
  }
  // One keyzone and one phrase mapping per pair of bounds, in the given order.
  void MapBounds(const TBounds& bounds) {
    // Sample i takes pair i, so the order of collection is the order of the list; sorting is left
    // to the code under test.
    for (std::size_t i = 0; i < bounds.size(); ++i) {
      SampleWithZone(static_cast<int>(i), 48, bounds[i].first, bounds[i].second);
      AddMapping(0, bounds[i].first, bounds[i].second);
    }
  }
  std::string KeyzoneRanges() const {
    // Filled beforehand so that a getter that appends instead of replacing would show up as "1..2
    // 3..4" in front of the result.
    TKorvaneInstrument::TNoteRanges ranges{{1, 2}, {3, 4}};
    mpInstrument->GetKeyzoneNoteRanges(ranges);
    return RangesText(ranges);
  }
  std::string PhraseMappingRanges() const {
    TKorvaneInstrument::TNoteRanges ranges{{1, 2}, {3, 4}};
    mpInstrument->GetPhraseMappingNoteRanges(ranges);
    return RangesText(ranges);
  }
};

// The sort looks at the low note alone and keeps the order of equal ones; then a range is compared
// with the one right before it. {0, 50}, {20, 30}, {51, 119} stays in three parts, as 51 follows
// 30 in the sorted list, not 50. With {5, 20}, {5, 10}, {11, 15} the 11 meets 10 and joins to
// 5..15; with the first two swapped it meets 20 and stays apart.
TEST_F(InstrumentNoteRangesTest, RangesAreSortedByLowNoteAndOnlyTouchingNeighboursJoin) {
  const TNoteRangeCase cases[] = {
      {"nothing mapped (a filled list comes back empty)", {}, "", ""},
      {"the whole keyboard", {{0, 119}}, "0..119", "0..119"},
      {"bounds stored the other way round", {{60, 48}}, "48..60", "48..60"},
      {"one key", {{64, 64}}, "64..64", "64..64"},
      {"two halves", {{0, 59}, {60, 119}}, "0..119", "0..119"},
      {"three touching, collected out of order", {{21, 30}, {0, 10}, {11, 20}}, "0..30", "0..30"},
      {"three touching octaves", {{36, 47}, {12, 23}, {24, 35}}, "12..47", "12..47"},
      {"overlapping ranges stay apart", {{0, 60}, {50, 119}}, "0..60 50..119", "0..60 50..119"},
      {"a nested range stays apart", {{0, 119}, {10, 20}}, "0..119 10..20", "0..119 10..20"},
      {"nested ranges join each other", {{0, 119}, {10, 20}, {21, 30}}, "0..119 10..30", "0..119 10..30"},
      {"a gap keeps both", {{0, 10}, {12, 20}}, "0..10 12..20", "0..10 12..20"},
      {"a range sorted in between keeps touching ones apart",
       {{0, 50}, {20, 30}, {51, 119}},
       "0..50 20..30 51..119",
       "0..50 20..30 51..119"},
      {"identical keyzones count once, identical mappings each", {{0, 119}, {0, 119}, {0, 119}}, "0..119",
       "0..119 0..119 0..119"},
      {"identical mappings before a touching one", {{0, 10}, {0, 10}, {11, 20}}, "0..20", "0..10 0..20"},
      {"equal low notes keep their order: short first", {{5, 10}, {5, 20}, {11, 15}}, "5..10 5..20 11..15",
       "5..10 5..20 11..15"},
      {"equal low notes keep their order: long first", {{5, 20}, {5, 10}, {11, 15}}, "5..20 5..15",
       "5..20 5..15"},
      {"stored bounds beyond the keys are clamped", {{-5, 130}}, "0..119", "0..119"},
  };
  for (const TNoteRangeCase& c : cases) {
    MapBounds(c.mBounds);
    EXPECT_EQ(KeyzoneRanges(), c.mKeyzones) << c.mLabel;
    // Mappings keep duplicates and keyzones drop them: for {0, 10}, {0, 10}, {11, 20} the second
    // 0..10 joins 11..20, giving "0..10 0..20" here but "0..20" for the keyzones.
    EXPECT_EQ(PhraseMappingRanges(), c.mPhraseMappings) << c.mLabel;
    // A fresh instrument for the next case.
    TearDown();
    // Together with the TearDown before it this keeps the pairs even: after the last case the
    // fixture is set up once, as the test framework's own TearDown expects.
    SetUp();
  }
}

TEST_F(InstrumentNoteRangesTest, KeyzonesOffTheNoteOnLayerTakeNoPart) {
  SampleWithZone(0, 48, 0, 10).Mapping().mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
  SampleWithZone(1, 48, 20, 30).Mapping().mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitDisabledLayer);
  EXPECT_EQ(KeyzoneRanges(), "");
  SampleWithZone(2, 48, 11, 19);
  EXPECT_EQ(KeyzoneRanges(), "11..19");
  // Back on the note-on layer, the first zone joins the third.
  mpInstrument->SampleGenerator().Samples().At(0)->Mapping().mLayer.SetEnumValue(
      TInstrumentTypes::kSampleSplitNoteOnLayer);
  // 0..10 and 11..19 touch and become one. The second sample's 20..30 is still on the disabled
  // layer, otherwise the result would reach 30.
  EXPECT_EQ(KeyzoneRanges(), "0..19");
}

TEST_F(InstrumentNoteRangesTest, TheSoundingKeysAreTheKeysOfTheRanges) {
  SampleWithZone(0, 48, 0, 50);
  SampleWithZone(1, 48, 20, 30);
  SampleWithZone(2, 48, 60, 70);
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  AddMapping(0, 100, 110);
  TKorvaneInstrument::TSoundingKeys keys;
  mpInstrument->GetSoundingKeys(keys);
  for (int key = 0; key < 120; ++key) {
    const bool sounds = key <= 50 || (key >= 60 && key <= 70) || (key >= 100 && key <= 110);
    // A key holds 1 or 0, not a number of hits: keys 20 to 30 lie in two keyzones and still read
    // 1. Keys 100 to 110 come from the phrase mapping, with keymap playback set above.
    EXPECT_EQ(keys[static_cast<std::size_t>(key)], sounds ? 1 : 0) << key;
  }
}
