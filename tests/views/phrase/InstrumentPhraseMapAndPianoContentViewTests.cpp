// The phrase map and piano content in its arrow scroller: how wide the content gets for a
// viewport, the octave snapping of resizes and arrow steps, the keys of the instrument's scale
// and the keys that trigger nothing (beside a plug-in device kept without its plug-in too), and
// the piano setting the current mapping's base note.

#include "document/UndoChain.h"
#include "dsp/converters/NoteScale.h"
#include "gui/widgets/buttons/Button.h"
#include "model/InstrumentTypes.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/common/PianoView.h"
#include "views/phrase/InstrumentPhraseMapAndPianoContentView.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMapView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An opened plug-in that renders nothing.
class TSilentPianoTestPlugin : public TAudioPlugin {
protected:
  // Leaves the buffers as they are; the dimming test needs an instance to hand to the device, not
  // sound.
  void Process(float* const*, float* const*, int) override {}
};

// Builds on the base fixture's frame, song and generator. The content exists from SetUp on, while
// the scroller is created on first use, so tests about scales or dimming run on a content that was
// never placed in the frame.
class InstrumentPhraseMapAndPianoContentViewTest : public PhraseEditorViewTest {
protected:
  // The base runs first because the frame, the song and the generator come from it. The frame is
  // wider than the largest scroller asked for here, 960 + 36 = 996 px.
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    mFrame->SetSize(1400, 300);
    Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
    mContent = new TInstrumentPhraseMapAndPianoContentView(mSong.Get());
  }
  // Lets go of the scroller and the content before the base takes down the frame and song they
  // were built on.
  void TearDown() override {
    mScroller = nullptr;
    mContent = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  // The scroller with a viewport of the width (the arrows take 36 px).
  TInstrumentPhraseMapAndPianoScrollerView& ScrollerWithViewport(int width) {
    // Only the first call wraps the content; later calls resize the same scroller. The scroll
    // position therefore lives on from one width to the next, which the resize test relies on.
    if (!mScroller) {
      mScroller = PlaceView(new TInstrumentPhraseMapAndPianoScrollerView(mContent.Get()),
                            {0, 0, width + 36, mContent->Height()});
    } else {
      mScroller->SetSize(width + 36, mScroller->Height());
    }
    return *mScroller;
  }
  TInstrumentGlobalProperties& Properties() const { return mSong->SelectedInstrument()->GlobalProperties(); }
  // Takes the note view query as a member pointer, so one loop serves both the highlight and the
  // dimming. The result lists keys 0 to 119 in ascending order, so two results can be compared as
  // whole vectors.
  std::vector<int> Marked(bool (TPianoView::TNoteView::*query)() const) const {
    std::vector<int> keys;
    for (int k = 0; k < 120; ++k) {
      if ((mContent->Piano().NoteView(k)->*query)()) {
        keys.push_back(k);
      }
    }
    return keys;
  }
  // A scroll position counts as a boundary when it lies one pixel to the right of one the piano
  // reports. Position 0 is accepted up front, because the formula would ask the piano about -1.
  bool IsOctaveBoundary(int position) const {
    return position == 0 || mContent->Piano().NearestOctaveBoundary(position - 1) + 1 == position;
  }

  TPtr<TInstrumentPhraseMapAndPianoContentView> mContent;
  // Null until a test asks for a viewport through ScrollerWithViewport.
  TPtr<TInstrumentPhraseMapAndPianoScrollerView> mScroller;
};

TEST_F(InstrumentPhraseMapAndPianoContentViewTest, TheViewportShowsAnOctavePerHundredPixelsOfTenInTheContent) {
  struct TCase {
    int viewport;
    int content;
  };
  // The expected widths follow from the nearest whole number of octaves at 100 px each. For 640
  // that is 6 octaves, and 640 * 10 / 6 rounds to 1067, plus 1 px gives 1068. At 949 there are
  // still 9 octaves (1054 + 1), while 950 rounds to 10 and the content equals the viewport. Below
  // 50 the count would round to 0, and the width is 100.
  for (const TCase& c : {TCase{640, 1068}, TCase{949, 1055}, TCase{950, 950}, TCase{1300, 1300}, TCase{149, 1491},
                         TCase{49, 100}, TCase{0, 100}}) {
    EXPECT_EQ(TInstrumentPhraseMapAndPianoContentView::ContentWidthFor(c.viewport), c.content) << c.viewport;
  }
  ScrollerWithViewport(640);
  EXPECT_EQ(mContent->Width(), 1068);
  EXPECT_EQ(mContent->VisibleOctaves(), 6);
  EXPECT_EQ(mContent->Height(), mContent->GetViewportRect().mHeight);
  // Resizes the scroller made above: 960 rounds to ten octaves, so the content shrinks from 1068
  // to the viewport's width and nothing is left to scroll.
  ScrollerWithViewport(960);
  EXPECT_EQ(mContent->Width(), 960);
  EXPECT_FALSE(mContent->CanScrollHorizontally(1)) << "all ten octaves fit";
}

TEST_F(InstrumentPhraseMapAndPianoContentViewTest, ResizesAndArrowsLandOnOctaveBoundaries) {
  TInstrumentPhraseMapAndPianoScrollerView& scroller = ScrollerWithViewport(300);
  // Three octaves in 300 px make ten octaves 1000 px wide, plus 1 px. The steps below depend on
  // this width, hence the assertion.
  ASSERT_EQ(mContent->Width(), 1001);
  scroller.ScrollRight();
  const int first = mContent->GetScrollPosition().mX;
  EXPECT_GT(first, 0);
  EXPECT_TRUE(IsOctaveBoundary(first));
  scroller.ScrollRight();
  EXPECT_EQ(mContent->GetScrollPosition().mX - first, mContent->Piano().OctaveWidth());
  // Puts the position 37 px past a boundary, where no arrow step would leave it, so that the
  // resize has something to snap.
  mContent->ScrollTo({first + 37, 0});
  ScrollerWithViewport(420);
  EXPECT_TRUE(IsOctaveBoundary(mContent->GetScrollPosition().mX)) << mContent->GetScrollPosition().mX;
  // Four steps are more than the octaves left of the position, so the last ones also check that
  // scrolling stops at 0.
  scroller.ScrollLeft();
  scroller.ScrollLeft();
  scroller.ScrollLeft();
  scroller.ScrollLeft();
  EXPECT_EQ(mContent->GetScrollPosition().mX, 0);
}

TEST_F(InstrumentPhraseMapAndPianoContentViewTest, TheScaleMarksRepeatPerOctaveFromTheScaleKey) {
  EXPECT_TRUE(Marked(&TPianoView::TNoteView::IsHighlighted).empty()) << "no scale";
  // The scale type is an index into ScaleTable(); the expected degrees below are read from the
  // same entry, 1.
  Properties().mScale.SetEnumValue(TNoteScale::TScaleType(1));
  Properties().mScaleKey.SetEnumValue(TNoteScale::TScaleKey::kD);
  const std::vector<int> keys = Marked(&TPianoView::TNoteView::IsHighlighted);
  ASSERT_EQ(keys.size(), 70u) << "seven keys in each of ten octaves";
  const int8_t* degrees = ScaleTable()[1].mDegrees;
  for (int k = 0; k < 120; ++k) {
    // Adding 10 is subtracting D's 2 modulo 12 without going negative. Key 2 reads degree 0, the
    // root, and key 0 reads degree 10, which a major scale lacks.
    EXPECT_EQ(mContent->Piano().NoteView(k)->IsHighlighted(), degrees[(k + 10) % 12] != 0) << k;
  }
  EXPECT_TRUE(mContent->Piano().NoteView(2)->IsHighlighted()) << "the key itself";
  EXPECT_FALSE(mContent->Piano().NoteView(0)->IsHighlighted()) << "C is no degree of D major";
  // MTS-ESP without a master, or a loaded tuning, marks nothing.
  Properties().mMtsEspTuning = true;
  EXPECT_TRUE(Marked(&TPianoView::TNoteView::IsHighlighted).empty());
  // Scale and key were not touched in between, so the 70 marks must return by themselves.
  Properties().mMtsEspTuning = false;
  EXPECT_EQ(Marked(&TPianoView::TNoteView::IsHighlighted).size(), 70u);
}

TEST_F(InstrumentPhraseMapAndPianoContentViewTest, KeysOutsideTheSampleZonesAreDimmedOnlyWithSampleData) {
  // The marks are read only after an explicit UpdatePlayableKeys, here and after each change to
  // the instrument below.
  mContent->UpdatePlayableKeys();
  EXPECT_TRUE(Marked(&TPianoView::TNoteView::IsDimmed).empty()) << "no samples, plug-in or MIDI device";
  TInstrumentSampleGenerator& samples = mSong->SelectedInstrument()->SampleGenerator();
  samples.InsertSample(0);
  ASSERT_TRUE(samples.GetSample(0)->CreateSampleBuffer(64, 1, 16, 44100));
  samples.GetSample(0)->Mapping().SetNoteRange(TRange<int>(48, 59));
  // Without sample data no key would be dimmed and the zone could not show, so this is settled
  // before the keys are counted.
  ASSERT_TRUE(samples.HasSampleData());
  mContent->UpdatePlayableKeys();
  const std::vector<int> dimmed = Marked(&TPianoView::TNoteView::IsDimmed);
  // The zone 48..59 includes both ends: 12 keys play and 120 - 12 = 108 are dimmed.
  EXPECT_EQ(dimmed.size(), 108u);
  EXPECT_FALSE(mContent->Piano().NoteView(48)->IsDimmed());
  EXPECT_TRUE(mContent->Piano().NoteView(60)->IsDimmed());
  // A plug-in device kept without its plug-in (from an instrument saved where hosting was on)
  // renders nothing: the samples' zones still decide. An opened plug-in plays every key.
  const TPtr<TAudioPluginDevice> device(
      new TAudioPluginDevice(TAudioPlugin::kVST, TString(u"5A6B7C8D"), TString(u"Far Synth"), TString(u"Synth"), false));
  mSong->SelectedInstrument()->PluginGenerator().PluginDevice().SetNode(device.Get());
  mContent->UpdatePlayableKeys();
  // Compares the keys themselves, not just their number, so a shifted zone would fail too.
  EXPECT_EQ(Marked(&TPianoView::TNoteView::IsDimmed), dimmed) << "a device without its plug-in";
  device->SetPluginInstance(TPtr<TAudioPlugin>(new TSilentPianoTestPlugin()).Get());
  // The sample zone 48..59 is still there; with the plug-in open it no longer dims anything.
  mContent->UpdatePlayableKeys();
  EXPECT_TRUE(Marked(&TPianoView::TNoteView::IsDimmed).empty()) << "an opened plug-in";
}

TEST_F(InstrumentPhraseMapAndPianoContentViewTest, ThePianoShowsAndSetsTheCurrentBaseNote) {
  TInstrumentPhraseMap& map = Generator().PhraseMap();
  TInstrumentPhraseMapping* mapping = map.InsertNewPhrase(0, nullptr);
  mapping->SetNoteRange(0, 23);
  mapping->TriggerOptions().mBaseNote = 12;
  // Inserting the mapping and setting its range are not to be counted, as the test expects exactly
  // one step from the piano's change.
  mSong->ClearUndoHistory();
  ScrollerWithViewport(640);
  // The selection comes before the refresh, so that the piano is read after it had the chance to
  // follow the new current mapping. Without a bound note the pointer may be null, which is why it
  // is asserted before use.
  mContent->MapView().Strip().SelectMapping(mapping, true);
  mFrame->RefreshLinkedValues();
  ASSERT_NE(mContent->Piano().BoundNote(), nullptr);
  EXPECT_EQ(mContent->Piano().BoundNote()->Value(), 12);
  // Writes through the piano's bound value instead of the model. The new note must arrive in the
  // trigger options as one undo step.
  mContent->Piano().BoundNote()->SetValue(17);
  EXPECT_EQ(mapping->TriggerOptions().mBaseNote.Value(), 17);
  EXPECT_EQ(mSong->UndoChain().Count(), 1);
  mSong->Undo();
  EXPECT_EQ(mapping->TriggerOptions().mBaseNote.Value(), 12);
}

}  // namespace
