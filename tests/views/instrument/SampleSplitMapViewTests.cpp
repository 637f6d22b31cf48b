// The keyzone page: its three layout generators driven through their buttons and key bindings
// (ranges, refusals with their messages, one undo step each), the enable states on the
// Note-Off layer and on a sliced instrument, the wheel zoom that keeps the note under the
// pointer, the velocity rulers' sizing, and the note rulers' base-note marker.

#include "views/instrument/keyzones/SampleSplitMapView.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/instrument/KeyzoneTestSupport.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"
#include "views/instrument/keyzones/SampleSplitMapPropertiesView.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The page ends at y 420, which leaves room below it for the second, low page that the ruler test
// places at y 430.
constexpr TRectT<int> kPageRect{0, 0, 900, 420};
constexpr int kControl = TKeyboardKey::kControlModifier;

// Works on a complete page: generators are started by a click or a key, and their result is read
// back as note ranges, zone snapshots and undo steps. Wheel tests use the same page and read the
// width of its content view. The drawing fixture at the end derives from this one.
class SampleSplitMapViewTest : public KeyzoneViewTest {
protected:
  void SetUp() override {
    KeyzoneViewTest::SetUp();
    mPage = PlaceView(new TSampleSplitMapView(mSong.Get()), kPageRect);
  }
  void TearDown() override {
    mPage = nullptr;
    KeyzoneViewTest::TearDown();
  }
  // The drum kit settings live in the shared preferences and not in the page, so a test changes
  // them here and the next generation uses them.
  TPlayerPrefs& Prefs() const { return *TPlayerPrefs::Instance(); }
  void SetDrumKit(int start, bool whiteKeys, bool firstOctave) const {
    Prefs().mGenerateDrumKitStartNote.SetValue(start);
    Prefs().mGenerateDrumKitWhiteKeysOnly.SetValue(whiteKeys);
    Prefs().mGenerateDrumKitFirstOctaveTranspose.SetValue(firstOctave);
  }
  // The note ranges of the samples, "low-high".
  std::vector<std::string> Ranges() const {
    // Lists the samples in index order, so a comparison also checks which sample received which
    // range.
    std::vector<std::string> ranges;
    for (int index = 0; index < Generator().GetSampleCount(); ++index) {
      ranges.push_back(std::to_string(Mapping(index).mNoteStart.Value()) + "-" +
                       std::to_string(Mapping(index).mNoteEnd.Value()));
    }
    return ranges;
  }
  // Clicks the button and expects either one undo step of the name that undo takes back
  // exactly, or (with an empty name) no change at all.
  void ExpectGeneration(TButton& button, const std::string& stepName) {
    const std::vector<TZoneSnapshot> before = Zones();
    // Steps are counted relative to this point because callers may arrive with a history left by
    // their setup.
    const int steps = UndoSteps();
    Click(button);
    if (stepName.empty()) {
      EXPECT_EQ(Zones(), before);
      EXPECT_EQ(UndoSteps(), steps);
      return;
    }
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(UndoName(), stepName);
    // Taken before the undo, because the redo below has to reproduce exactly this state. The redo
    // also leaves the generated layout in place, so callers can check Ranges() afterwards.
    const std::vector<TZoneSnapshot> after = Zones();
    mSong->Undo();
    EXPECT_EQ(Zones(), before) << "undo restores every zone";
    mSong->Redo();
    EXPECT_EQ(Zones(), after);
  }
  int NoteUnderPointer(int x) const {
    const TSampleSplitMapContentView& content = mPage->ContentView();
    const TRectT<int> viewport = mPage->Scroller().GetViewportRect();
    // Takes the viewport's left edge and the content's own offset from x, then divides by the
    // width of one of the 120 keys. For a viewport at 0, an offset of -100 and a width of 1200, x
    // = 250 gives 350 / 10 = note 35. Dividing by 120.0 keeps the fraction: integer division would
    // turn a key width of 7.5 into 7, and the error would grow towards the high notes.
    return int(std::trunc((x - viewport.mX - content.Position().mX) / (content.Width() / 120.0)));
  }

  TPtr<TSampleSplitMapView> mPage;
};

TEST_F(SampleSplitMapViewTest, GeneratorsLayOutTheSamplesInOneUndoStepOrRefuseWithTheirMessage) {
  const struct {
    int mSamples;
    // The ranges to compare from the first sample on. It may be shorter than the sample count; the
    // last range is checked separately.
    std::vector<std::string> mFirstRanges;
    std::string mLastRange;
  } distributed[] = {
      {3, {"0-39", "40-79", "80-119"}, "80-119"},
      {7, {"0-16", "17-33", "34-50", "51-67", "68-84", "85-101", "102-119"}, "102-119"},
      {11, {"0-9"}, "109-118"},
      {120, {"0-0", "1-1"}, "119-119"},
  };
  // The 120 notes are shared out evenly where the count divides them: 3 samples get 40 each. With
  // 7, the first six get 17 notes and the last gets 18, 102 to 119. With 11, the last range ends
  // at 118. With 120, every sample has a single note.
  for (const auto& entry : distributed) {
    SCOPED_TRACE(entry.mSamples);
    FillSamples(entry.mSamples);
    ExpectGeneration(mPage->DistributeButton(), "Generate Distributed Range Map");
    const std::vector<std::string> ranges = Ranges();
    EXPECT_EQ(std::vector<std::string>(ranges.begin(), ranges.begin() + long(entry.mFirstRanges.size())),
              entry.mFirstRanges);
    EXPECT_EQ(ranges.back(), entry.mLastRange);
  }
  // The successful layouts must not have reported anything, so the message expected next can come
  // from the refusal alone.
  EXPECT_TRUE(StatusTexts(2).empty());

  // One sample more than there are notes. The generator refuses as a whole and leaves every zone
  // as it was.
  FillSamples(121);
  ExpectGeneration(mPage->DistributeButton(), "");
  EXPECT_EQ(StatusTexts(2),
            (std::vector<std::string>{"Failed to create mappings: Up to 120 samples can be mapped "
                                      "this way, but the instrument has 121 samples."}));

  // The drum kit: 84 samples fill 36 .. 119, one more is refused with the limit.
  SetDrumKit(36, false, false);
  FillSamples(84);
  ExpectGeneration(mPage->DrumKitButton(), "Generate Drumkit Sample Map");
  EXPECT_EQ(Ranges().front(), "36-36");
  EXPECT_EQ(Ranges().back(), "119-119");
  // Drops the message of the 121 samples, so that the count of one below belongs to the drum kit's
  // refusal.
  mStatus.clear();
  FillSamples(85);
  ExpectGeneration(mPage->DrumKitButton(), "");
  ASSERT_EQ(StatusTexts(2).size(), 1u);
  // Compares the text up to its first line break and leaves whatever follows open.
  EXPECT_EQ(StatusTexts(2)[0].substr(0, StatusTexts(2)[0].find('\n')),
            "Failed to create a drum-kit: Up to 84 samples can be mapped with the current drum-kit settings, "
            "but the "
            "instrument has 85 samples.");

  // White keys only moves a black start key up; the first octave spans 12 notes and costs 11.
  SetDrumKit(37, true, false);
  FillSamples(3);
  ExpectGeneration(mPage->DrumKitButton(), "Generate Drumkit Sample Map");
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"38-38", "40-40", "41-41"}));
  // The first sample takes the twelve notes 36 to 47. The remaining notes 48 to 119 hold 72 more
  // samples, one each, so the limit is 1 + 72 = 73 where it was 84 before.
  SetDrumKit(36, false, true);
  FillSamples(73);
  ExpectGeneration(mPage->DrumKitButton(), "Generate Drumkit Sample Map");
  EXPECT_EQ(Ranges().front(), "36-47");
  EXPECT_EQ(Ranges().back(), "119-119");
  mStatus.clear();
  FillSamples(74);
  ExpectGeneration(mPage->DrumKitButton(), "");
  ASSERT_EQ(StatusTexts(2).size(), 1u);
  EXPECT_NE(StatusTexts(2)[0].find("Up to 73 samples"), std::string::npos);

  // Layer: every sample on every note.
  FillSamples(4);
  // Narrows one zone first, so the layout has a range that it must widen again.
  Mapping(2).SetNoteRange(TRange<int>(10, 20));
  mSong->ClearUndoHistory();
  ExpectGeneration(mPage->LayerButton(), "Generate Layered Map");
  EXPECT_EQ(Ranges(), (std::vector<std::string>(4, "0-119")));
}

TEST_F(SampleSplitMapViewTest, TheNoteOffLayerAndASlicedInstrumentDisableTheirGenerators) {
  TKeyboardBindings& bindings = *mWindow->KeyBindings();
  // The keys are sent to the frame and not to the page, so the bindings must be registered with
  // the window before the first press.
  RegisterSampleKeyzonesKeyBindings(bindings);
  FillSamples(3);
  mPage->TakeFocus();
  const auto press = [this](int code, int modifiers) {
    return mFrame->OnKeyDown(TKeyboardKey(code, modifiers), 0, 0);
  };
  // Kit button, kit options, start note, distribute and layer, in that order in every comparison
  // below.
  const auto enabled = [this] {
    return std::vector<bool>{mPage->DrumKitButton().IsEnabled(), mPage->DrumKitOptionsButton().IsEnabled(),
                             mPage->DrumKitStartNoteBox().IsEnabled(), mPage->DistributeButton().IsEnabled(),
                             mPage->LayerButton().IsEnabled()};
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true}));

  // The chooser's second button shows the Note-Off layer: the three bindings do nothing there.
  const TRectT<int> chooser = mPage->LayerChooser().AbsoluteRect();
  // Three quarters of the width is the middle of the chooser's right half, which holds the second
  // button.
  Press(chooser.mX + chooser.mWidth * 3 / 4, chooser.mY + chooser.mHeight / 2);
  Release(chooser.mX + chooser.mWidth * 3 / 4, chooser.mY + chooser.mHeight / 2);
  EXPECT_EQ(mPage->ShownLayer(), TInstrumentTypes::kSampleSplitNoteOffLayer);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, false}));
  const std::vector<TZoneSnapshot> before = Zones();
  // 14 runs the drum kit and 15 the distribution, as the later presses show. Disabled buttons
  // alone would not prove this part, since a key reaches a generator without its button.
  for (const int key : {14, 15, 22}) {
    press(key, kControl);
  }
  EXPECT_EQ(Zones(), before);
  EXPECT_EQ(UndoSteps(), 0);

  // Back on Note-On the bindings run.
  mPage->SetShownLayer(TInstrumentTypes::kSampleSplitNoteOnLayer);
  EXPECT_TRUE(press(15, kControl));
  EXPECT_EQ(UndoName(), "Generate Distributed Range Map");
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"0-39", "40-79", "80-119"}));
  // The second argument marks this as a release, where press() passes 0. If releases ran bindings
  // too, each key stroke would generate twice.
  mFrame->OnKeyDown(TKeyboardKey(22, kControl), 1, 0);
  EXPECT_EQ(UndoName(), "Generate Distributed Range Map") << "a release runs nothing";

  // A sliced instrument keeps the drum kit (which lays out the slices) but not the others.
  FillSamples(1);
  TSample& master = *Generator().GetSample(0);
  // The buffer is created before the markers, whose positions 0, 12000 and 24000 are meant to lie
  // inside it.
  master.CreateSampleBuffer(48000, 1, 16, 44100);
  for (const int position : {0, 12000, 24000}) {
    master.SliceMarkers().AddMarker(new TSampleSliceMarker(position), false);
  }
  ASSERT_TRUE(Generator().IsSliced());
  EXPECT_FALSE(mPage->IsNotSliced());
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, false}));
  // Discards the steps of the setup, so the two refused keys can be checked against zero and the
  // drum kit against one.
  mSong->ClearUndoHistory();
  const std::vector<TZoneSnapshot> sliced = Zones();
  press(15, kControl);
  press(22, kControl);
  EXPECT_EQ(Zones(), sliced);
  EXPECT_EQ(UndoSteps(), 0);
  // A start note other than the 36 used elsewhere shows that the kit reads the preference at the
  // moment it runs.
  SetDrumKit(48, false, false);
  press(14, kControl);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(std::get<2>(Zone(0)), 48) << "the kit starts at the start note";

  // With the last marker gone the instrument counts as unsliced again, and the button is expected
  // to be enabled without an explicit refresh.
  master.SliceMarkers().DeleteAllMarkers(false);
  EXPECT_TRUE(mPage->IsNotSliced());
  EXPECT_TRUE(mPage->DistributeButton().IsEnabled());
}

TEST_F(SampleSplitMapViewTest, TheWheelZoomsAroundTheNoteUnderThePointerUpTo7200Pixels) {
  TSampleSplitMapContentView& content = mPage->ContentView();
  const TRectT<int> viewport = mPage->Scroller().GetViewportRect();
  ASSERT_GT(viewport.mWidth, 600);
  // Before zooming, the content fills the viewport exactly, so the starting width is also the
  // width with all 120 notes in view.
  EXPECT_EQ(content.Width(), viewport.mWidth);
  EXPECT_EQ(content.Height(), viewport.mHeight);

  // A third of the way across, not the middle: a zoom that merely kept the centre in place would
  // shift the note here and fail.
  const int x = viewport.mX + viewport.mWidth / 3;
  const int y = viewport.mY + viewport.mHeight / 2;
  const int note = NoteUnderPointer(x);
  int width = content.Width();
  // Forty steps go beyond the point where the limit is reached. The later ones leave the width
  // alone but must still be consumed, which is why the width is compared with "greater or equal".
  for (int step = 0; step < 40; ++step) {
    EXPECT_TRUE(Wheel(x, y, kMouseWheelUp));
    EXPECT_GE(content.Width(), width);
    width = content.Width();
    EXPECT_EQ(NoteUnderPointer(x), note) << step;
  }
  EXPECT_EQ(content.Width(), TSampleSplitMapContentView::kMaximumWidth);
  EXPECT_EQ(content.Height(), viewport.mHeight) << "the map zooms horizontally only";
  // At the limit of 7200 pixels each of the 120 notes is 60 pixels wide.
  EXPECT_NEAR(content.Container().Width() / 120.0, 60.0, 0.01);
  EXPECT_TRUE(Wheel(x, y, kMouseWheelDown));
  EXPECT_LT(content.Width(), TSampleSplitMapContentView::kMaximumWidth);
  EXPECT_EQ(NoteUnderPointer(x), note);

  // Over the velocity rulers or the properties strip the wheel does nothing.
  const int zoomed = content.Width();
  const TPointT<int> ruler = CentreOf(mPage->LeftVelocityRuler());
  // A false result means that the wheel was not consumed here, and the unchanged width below
  // confirms that it did not reach the map by another way.
  EXPECT_FALSE(Wheel(ruler.mX, ruler.mY, kMouseWheelUp));
  const TPointT<int> strip = CentreOf(mPage->PropertiesView());
  EXPECT_FALSE(Wheel(strip.mX, strip.mY, kMouseWheelUp));
  EXPECT_EQ(content.Width(), zoomed);
}

TEST_F(SampleSplitMapViewTest, TheVelocityRulersAlignWithTheZoneEditorOnlyWhenTheMapRowHasRoom) {
  const TRectT<int> editor = mPage->ContentView().Container().AbsoluteRect();
  const int rowHeight = mPage->MapRow().Height();
  // A precondition: the alignment is expected only when the row is higher than the space set aside
  // for its other parts.
  ASSERT_GT(rowHeight, TSampleSplitMapView::kMapRowChrome);
  for (TRulerView* ruler : {&mPage->LeftVelocityRuler(), &mPage->RightVelocityRuler()}) {
    EXPECT_EQ(ruler->AbsoluteRect().mY, editor.mY);
    EXPECT_EQ(ruler->Height(), editor.mHeight);
    EXPECT_EQ(ruler->Height(), rowHeight - 56);
    EXPECT_EQ(ruler->Width(), 24);
  }
  // The 128 velocity values are spread over the height of the ruler. With a row of 312 pixels the
  // ruler has 256, and each pixel stands for 0.5 values.
  EXPECT_DOUBLE_EQ(mPage->LeftVelocityRuler().Converter().mTimePerPixel, 128.0 / (rowHeight - 56));

  // A page so low that the map row is 56 pixels or less leaves the rulers as laid out.
  const TPtr<TSampleSplitMapView> low = PlaceView(new TSampleSplitMapView(mSong.Get()), {0, 430, 900, 100});
  // At 56 pixels or less, subtracting 56 leaves a height of zero or below, from which no scale can
  // be derived. The converter therefore has to keep its 1.0.
  ASSERT_LE(low->MapRow().Height(), 56);
  const double steps = low->LeftVelocityRuler().Converter().mTimePerPixel;
  EXPECT_EQ(steps, 1.0);
  EXPECT_NE(low->LeftVelocityRuler().Height(), low->MapRow().Height() - 56);
}

TEST_F(SampleSplitMapViewTest, TheDrumKitOptionsToggleThePreferencesWithoutRegenerating) {
  FillSamples(2);
  const std::vector<TZoneSnapshot> before = Zones();
  std::vector<TPtr<TMenuEntry>> entries = mPage->DrumKitOptionEntries();
  // Stops the test before the entries are indexed.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Utf8(entries[0]->mName), "Use White Keys Only");
  EXPECT_EQ(Utf8(entries[1]->mName), "First Octave for Transposing");
  EXPECT_FALSE(entries[0]->IsChecked());
  entries[0]->Invoke();
  EXPECT_TRUE(Prefs().mGenerateDrumKitWhiteKeysOnly.Value());
  EXPECT_TRUE(entries[0]->IsChecked());
  // Invoked twice, the entry must end where it began, which shows that it toggles and does not
  // just switch on.
  entries[1]->Invoke();
  entries[1]->Invoke();
  EXPECT_FALSE(Prefs().mGenerateDrumKitFirstOctaveTranspose.Value());
  // The options are read when a kit is generated, so changing them leaves an existing layout
  // alone.
  EXPECT_EQ(Zones(), before);

  // The start-note box reads note names and keeps the note inside the keys.
  TValueBox<int>& box = mPage->DrumKitStartNoteBox();
  // Checks the converter in both directions with the same pair, 48 and "C-4".
  EXPECT_EQ(Utf8(box.ValueConverter()->ValueToString(48, TRange<int>(0, 119))), "C-4");
  int parsed = 0;
  ASSERT_TRUE(box.ValueConverter()->StringToValue(parsed, TString(u"C-4"), TRange<int>(0, 119)));
  EXPECT_EQ(parsed, 48);
}

}  // namespace

namespace {

// Adds nothing to its base. The separate suite name lets a test filter pick or leave out the
// picture test.
class SampleSplitMapViewDrawingTest : public SampleSplitMapViewTest {};

TEST_F(SampleSplitMapViewDrawingTest, AKeyzonePageWithADrumKitOfTwelveSamples) {
  FillSamples(12);
  // The names run from "Drum A" to "Drum L", so each zone has a label of its own in the picture.
  for (int index = 0; index < 12; ++index) {
    Generator().GetSample(index)->mName =
        TString((u"Drum " + std::u16string(1, char16_t(u'A' + index))).c_str());
  }
  Click(mPage->DrumKitButton());
  // Ends the test here if no kit was generated, so the picture is not compared for a page with the
  // wrong zones.
  ASSERT_EQ(UndoName(), "Generate Drumkit Sample Map");
  // Brings the widgets up to date with the generated zones before they are drawn.
  mFrame->RefreshLinkedValues();
  const TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/KeyzonePageDrumKit");
}

}  // namespace
