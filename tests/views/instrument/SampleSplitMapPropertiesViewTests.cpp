// The keyzone properties strip below the map, driven by typing into its number boxes and
// clicking its switches: every edit reaches all selected zones in one undo step that undo takes
// back exactly, ranges stay ordered per zone, typed notes beyond the keys are clamped, and the
// enable states with no active zone and on a sliced instrument.

#include "views/instrument/keyzones/SampleSplitMapPropertiesView.h"

#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "tests/views/instrument/KeyzoneTestSupport.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The strip is placed as part of a whole page because the zones it edits come from the selection
// in that page's editor.
constexpr TRectT<int> kPropertiesPageRect{0, 0, 900, 420};

// Tests select zones through Editor(), let the frame refresh so that the strip picks the selection
// up, and then type or click in Strip(). Results are read from the model through Mapping(),
// Zones() and the undo count, so a test covers the way from the widget to the song and not just
// the number shown in a box.
class SampleSplitMapPropertiesViewTest : public KeyzoneViewTest {
protected:
  void SetUp() override {
    KeyzoneViewTest::SetUp();
    mPage = PlaceView(new TSampleSplitMapView(mSong.Get()), kPropertiesPageRect);
  }
  void TearDown() override {
    // The fixture lets go of its page before the base class takes down what it set up.
    mPage = nullptr;
    KeyzoneViewTest::TearDown();
  }
  TSampleSplitMapPropertiesView& Strip() const { return mPage->PropertiesView(); }
  TSampleSplitMapContainerView& Editor() const { return mPage->ContentView().Container(); }
  // Samples with the note ranges, base note at the low end, full velocities, outside undo.
  void MakeZones(const std::vector<std::pair<int, int>>& ranges) {
    FillSamples(int(ranges.size()));
    for (size_t index = 0; index < ranges.size(); ++index) {
      Mapping(int(index)).SetNoteRange(TRange<int>(ranges[index].first, ranges[index].second));
      // With the base note at the low end, {48, 71} gives base 48. That is why the expected tuples
      // further down begin with 0 and 48 unless the base note itself is edited.
      Mapping(int(index)).mBaseNote = ranges[index].first;
    }
    // Starts the history at zero, so a test can compare UndoSteps() with an absolute count of its
    // own edits.
    mSong->ClearUndoHistory();
  }
  void SelectAll() {
    std::vector<TSampleSplitMapping*> all;
    for (int index = 0; index < Generator().GetSampleCount(); ++index) {
      all.push_back(&Mapping(index));
    }
    Editor().SelectMappings(all);
    // The strip takes over a new selection in the update pass, so without this call a test would
    // type into boxes that still show the earlier state.
    mFrame->RefreshLinkedValues();
  }
  std::string Shown(TValueBox<int>& box) const {
    // Formats the value with the box's own converter and range, so the comparison is made on text
    // such as "C-4" for 48.
    return Utf8(box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range()));
  }

  TPtr<TSampleSplitMapView> mPage;
};

TEST_F(SampleSplitMapPropertiesViewTest, WithoutAnActiveZoneTheStripShowsTheDefaultsDisabled) {
  MakeZones({{0, 23}, {48, 71}});
  Editor().SelectMappings({});
  mFrame->RefreshLinkedValues();
  ASSERT_EQ(Editor().ActiveMapping(), nullptr);
  // Note names count twelve notes to an octave from C-0: 48 is 4 * 12, hence C-4, and 119 is 9 *
  // 12 + 11, hence B-9. The note boxes thus show the full range 0 to 119.
  EXPECT_EQ(Shown(Strip().BaseNoteBox()), "C-4");
  EXPECT_EQ(Shown(Strip().NoteLowBox()), "C-0");
  EXPECT_EQ(Shown(Strip().NoteHighBox()), "B-9");
  EXPECT_EQ(Strip().VelocityLowBox().CurrentValue(), 0);
  EXPECT_EQ(Strip().VelocityHighBox().CurrentValue(), 127);
  EXPECT_TRUE(Strip().KeyToPitchSwitch().IsOn());
  EXPECT_TRUE(Strip().VelocityToVolumeSwitch().IsOn());
  // The list type is written out because value boxes and switches have different pointer types,
  // from which a plain braced list could not deduce a common one.
  for (TControl* control :
       std::initializer_list<TControl*>{&Strip().BaseNoteBox(), &Strip().NoteLowBox(), &Strip().NoteHighBox(),
                                        &Strip().VelocityLowBox(), &Strip().VelocityHighBox(),
                                        &Strip().KeyToPitchSwitch(), &Strip().VelocityToVolumeSwitch()}) {
    EXPECT_FALSE(control->IsEnabled());
  }
  // The overlap mode belongs to the instrument and not to a zone, so it stays editable with
  // nothing selected.
  EXPECT_TRUE(Strip().OverlapPopUp().IsEnabled());

  // A click on a disabled box or switch changes nothing.
  const std::vector<TZoneSnapshot> before = Zones();
  Click(Strip().KeyToPitchSwitch());
  EXPECT_EQ(Zones(), before);
  EXPECT_EQ(UndoSteps(), 0);

  // The active zone's values appear with the next update pass.
  Editor().SelectMapping(&Mapping(1), true);
  mFrame->RefreshLinkedValues();
  // Zone 1 spans 48 to 71, and 71 is 5 * 12 + 11, hence B-5.
  EXPECT_EQ(Shown(Strip().NoteLowBox()), "C-4");
  EXPECT_EQ(Shown(Strip().NoteHighBox()), "B-5");
  EXPECT_TRUE(Strip().NoteLowBox().IsEnabled());
}

TEST_F(SampleSplitMapPropertiesViewTest, TypedValuesReachEverySelectedZoneInOneUndoStep) {
  using TZones = std::vector<std::tuple<int, int, int, int, int>>;  // base, note low/high, velocity low/high
  const struct {
    const char* mName;
    // Picks the box when its case runs. The lambdas spell out their return type because a deduced
    // one would drop the reference and return a box by value.
    std::function<TValueBox<int>&(TSampleSplitMapPropertiesView&)> mBox;
    const char16_t* mText;
    // Both zones after the edit; an empty list means that nothing may change. C-5 is 60, so as a
    // low it turns 48-71 into 60-71, while 0-23 ends below it and becomes 60-60. C-3 is 36, so as
    // a high it gives 0-36 and pulls 48-71 down to 36-36. C#12 would be 145 and stops at 119.
    // Velocities are read as hexadecimal: "40" is 64, and "7F" is the 127 that both zones already
    // have.
    TZones mExpected;
  } cases[] = {
      {"note low keeps each zone's high", [](auto& strip) -> TValueBox<int>& { return strip.NoteLowBox(); },
       u"C-5", {{0, 60, 60, 0, 127}, {48, 60, 71, 0, 127}}},
      {"note high keeps each zone's low", [](auto& strip) -> TValueBox<int>& { return strip.NoteHighBox(); },
       u"C-3", {{0, 0, 36, 0, 127}, {48, 36, 36, 0, 127}}},
      {"base note outside a zone too", [](auto& strip) -> TValueBox<int>& { return strip.BaseNoteBox(); },
       u"C-5", {{60, 0, 23, 0, 127}, {60, 48, 71, 0, 127}}},
      {"a note past the keys is clamped", [](auto& strip) -> TValueBox<int>& { return strip.NoteHighBox(); },
       u"C#12", {{0, 0, 119, 0, 127}, {48, 48, 119, 0, 127}}},
      {"velocity low, hexadecimal", [](auto& strip) -> TValueBox<int>& { return strip.VelocityLowBox(); },
       u"40", {{0, 0, 23, 64, 127}, {48, 48, 71, 64, 127}}},
      {"velocity high below the low", [](auto& strip) -> TValueBox<int>& { return strip.VelocityHighBox(); },
       u"7F", {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    // Each case refills the samples and clears the history, so no case depends on the one before
    // it.
    MakeZones({{0, 23}, {48, 71}});
    SelectAll();
    const std::vector<TZoneSnapshot> before = Zones();
    TypeIntoBox(testCase.mBox(Strip()), testCase.mText);
    TZones zones;
    for (int index = 0; index < 2; ++index) {
      const TSampleSplitMapping& mapping = Mapping(index);
      zones.emplace_back(mapping.mBaseNote.Value(), mapping.mNoteStart.Value(), mapping.mNoteEnd.Value(),
                         mapping.mVelocityStart.Value(), mapping.mVelocityEnd.Value());
    }
    // Typing the value a zone already has must leave the history empty too, or undo would gain a
    // step with no visible effect.
    if (testCase.mExpected.empty()) {
      EXPECT_EQ(Zones(), before) << "an unchanged value is no step";
      EXPECT_EQ(UndoSteps(), 0);
      continue;
    }
    EXPECT_EQ(zones, testCase.mExpected);
    // Two zones were written, yet there is a single step: the edits of one entry are grouped.
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(UndoName(), "Update Sample Mapping");
    mSong->Undo();
    // The snapshots are compared whole, so an end that was moved to keep the range ordered has to
    // come back as well.
    EXPECT_EQ(Zones(), before) << "undo is exact";
  }
}

TEST_F(SampleSplitMapPropertiesViewTest, AVelocityHighBelowAZonesLowLowersThatLow) {
  MakeZones({{0, 23}, {48, 71}});
  // The typed 20 is hexadecimal, 32. It lies below the low of zone 0 (0x50) and above the low of
  // zone 1 (0x10), so one entry covers both outcomes: zone 0 collapses to 0x20-0x20, and zone 1
  // keeps its low and becomes 0x10-0x20.
  Mapping(0).SetVelocityRange(TRange<int>(0x50, 0x70));
  Mapping(1).SetVelocityRange(TRange<int>(0x10, 0x7F));
  // Cleared again after the two ranges set above, so the final count of one belongs to the typed
  // value.
  mSong->ClearUndoHistory();
  SelectAll();
  TypeIntoBox(Strip().VelocityHighBox(), u"20");
  EXPECT_EQ(Mapping(0).mVelocityStart.Value(), 0x20);
  EXPECT_EQ(Mapping(0).mVelocityEnd.Value(), 0x20);
  EXPECT_EQ(Mapping(1).mVelocityStart.Value(), 0x10);
  EXPECT_EQ(Mapping(1).mVelocityEnd.Value(), 0x20);
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(SampleSplitMapPropertiesViewTest, SwitchesToggleEverySelectedZone) {
  MakeZones({{0, 23}, {48, 71}, {72, 119}});
  // Leaves out the middle zone, which shows that the edit follows the selection and not the span
  // between its first and last zone.
  Editor().SelectMappings({&Mapping(0), &Mapping(2)});
  mFrame->RefreshLinkedValues();
  Click(Strip().KeyToPitchSwitch());
  EXPECT_FALSE(Mapping(0).mMapKeyToPitch.Value());
  EXPECT_TRUE(Mapping(1).mMapKeyToPitch.Value()) << "not selected";
  EXPECT_FALSE(Mapping(2).mMapKeyToPitch.Value());
  EXPECT_EQ(UndoSteps(), 1);
  Click(Strip().VelocityToVolumeSwitch());
  EXPECT_FALSE(Mapping(0).mMapVelocityToVolume.Value());
  EXPECT_FALSE(Mapping(2).mMapVelocityToVolume.Value());
  EXPECT_EQ(UndoSteps(), 2);
  // The first undo takes back the velocity switch and the second the key switch, each for both
  // selected zones.
  mSong->Undo();
  mSong->Undo();
  EXPECT_TRUE(Mapping(0).mMapKeyToPitch.Value());
  EXPECT_TRUE(Mapping(2).mMapVelocityToVolume.Value());
}

TEST_F(SampleSplitMapPropertiesViewTest, ASlicedInstrumentKeepsTheSwitchesAndDisablesTheBoxes) {
  Slice();
  mFrame->RefreshLinkedValues();
  ASSERT_FALSE(mPage->IsNotSliced());
  // Guards Mapping(1) below, which needs at least two samples after slicing.
  ASSERT_GT(Generator().GetSampleCount(), 1);
  Editor().SelectMapping(&Mapping(1), true);
  mFrame->RefreshLinkedValues();
  // Without an active zone the boxes would be disabled anyway. This assertion ties their state to
  // the slicing.
  ASSERT_NE(Editor().ActiveMapping(), nullptr);
  EXPECT_TRUE(Strip().KeyToPitchSwitch().IsEnabled());
  EXPECT_TRUE(Strip().VelocityToVolumeSwitch().IsEnabled());
  for (TValueBox<int>* box : {&Strip().BaseNoteBox(), &Strip().NoteLowBox(), &Strip().NoteHighBox(),
                              &Strip().VelocityLowBox(), &Strip().VelocityHighBox()}) {
    EXPECT_FALSE(box->IsEnabled());
  }
  // The switch is not just shown as enabled: a click still writes to the mapping of the selected
  // slice.
  Click(Strip().KeyToPitchSwitch());
  EXPECT_FALSE(Mapping(1).mMapKeyToPitch.Value());
}

TEST_F(SampleSplitMapPropertiesViewTest, TheOverlapModeIsTheInstrumentsWhateverTheSelection) {
  MakeZones({{0, 23}, {48, 71}});
  Editor().SelectMappings({});
  mFrame->RefreshLinkedValues();
  // Writing to the pop-up's bound value stands in for choosing a menu entry, so no menu has to be
  // opened.
  TValue<int>& overlap = *Strip().OverlapPopUp().Value();
  overlap.SetValue(TInstrumentTypes::kSampleKeyZoneOverlappingRandom);
  EXPECT_EQ(Generator().mKeyzoneOverlappingMode.Value(), TInstrumentTypes::kSampleKeyZoneOverlappingRandom);
  EXPECT_EQ(UndoSteps(), 1);
  SelectAll();
  EXPECT_EQ(overlap.Value(), TInstrumentTypes::kSampleKeyZoneOverlappingRandom);
  // The opposite direction: a change made in the model has to show in the pop-up after the update
  // pass.
  Generator().mKeyzoneOverlappingMode.SetValue(TInstrumentTypes::kSampleKeyZoneOverlappingCycle);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(Strip().OverlapPopUp().CurrentValue(), TInstrumentTypes::kSampleKeyZoneOverlappingCycle);
  // A single undo is expected to lead back past Cycle and Random to the initial PlayAll, so the
  // direct write to the model adds no further step to stop at.
  mSong->Undo();
  EXPECT_EQ(Generator().mKeyzoneOverlappingMode.Value(), TInstrumentTypes::kSampleKeyZoneOverlappingPlayAll);
}

}  // namespace
