// The sample ruler converter: grid steps and labels of the four formats at chosen zooms, with
// the label width fixed so the steps follow the zoom alone.

#include "views/sample_editor/SampleTimeRuler.h"

#include "model/instrument/Sample.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace {

class TFixedWidthSampleConverter : public TSampleTimePixelConverter {
public:
  TFixedWidthSampleConverter(TKorvaneSong* song, int format, int width)
      : TSampleTimePixelConverter(song, format), mWidth(width) {}
  int LabelWidth() override { return mWidth; }
  int mWidth;
};

class SampleTimeRulerTest : public SongTest {
protected:
  void SetUp() override {
    // The base fixture comes first because the song is built on it. The selected sample has no
    // frames until a test calls MakeFrames, and the empty-sample test relies on that.
    SongTest::SetUp();
    mSong = NewSong();
    AppendInstrument(*mSong, u"one");
    mSong->SelectSample(0);
  }
  void TearDown() override {
    mSong.Reset();
    SongTest::TearDown();
  }
  void MakeFrames(unsigned frames, int rate = 44100) {
    // A failed ASSERT leaves this helper but not the test that called it. The default rate of
    // 44100 matters to the minute and beat tests, whose expected steps are counted in frames at
    // that rate.
    ASSERT_TRUE(mSong->GetSelectedSample()->CreateSampleBuffer(frames, 1, 16, rate));
  }
  // The first value is the distance between labels, the second the distance between ticks, both in
  // frames. The zoom goes straight into mTimePerPixel, so no view is needed.
  std::pair<double, double> Steps(int format, int width, double zoom) {
    const TPtr<TFixedWidthSampleConverter> converter = new TFixedWidthSampleConverter(mSong.Get(), format, width);
    converter->mTimePerPixel = zoom;
    // No real step is negative, so a -1 in a failure message means that GetGridSteps left that
    // output unwritten.
    std::pair<double, double> steps{-1, -1};
    converter->GetGridSteps(steps.first, steps.second);
    return steps;
  }
  // Uses the plain converter and sets no zoom: the expected texts depend on the frame, the format
  // and the song alone.
  std::string Text(int format, double frame) {
    const TPtr<TSampleTimePixelConverter> converter = new TSampleTimePixelConverter(mSong.Get(), format);
    return SongUtf8(converter->TimeToText(frame));
  }

  TPtr<TKorvaneSong> mSong;
};

TEST_F(SampleTimeRulerTest, EffectFormatSplitsTheSampleIn256WithTheEndReadingFF) {
  MakeFrames(1000);
  // 1000 / 16 = 62.5 and 1000 / 256 = 3.90625. At zoom 1 a label covers 10 frames, more than one
  // tick, so labels fall back to every sixteenth tick. At zoom 0.1 it covers a single frame and
  // fits on each tick.
  EXPECT_EQ(Steps(kSampleRulerFormatEffect, 10, 1.0), std::make_pair(62.5, 3.90625));
  // One tick wider than a label: every tick labelled.
  EXPECT_EQ(Steps(kSampleRulerFormatEffect, 10, 0.1), std::make_pair(3.90625, 3.90625));
  std::string labels;
  for (int label = 0; label < 16; ++label) {
    labels += Text(kSampleRulerFormatEffect, label * 62.5) + " ";
  }
  EXPECT_EQ(labels, "00 10 20 30 40 50 60 70 80 90 A0 B0 C0 D0 E0 F0 ");
  // The end works out at 1000 * 256 / 1000 = 256, one more than two hex digits can show, so it
  // reads FF instead of 100.
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 1000), "FF");
}

TEST_F(SampleTimeRulerTest, EffectFormatInCompatibilityModeCountsPagesOf256Frames) {
  MakeFrames(100000);
  // The unit is now a fixed 256 frames, whatever the sample's length. Frame 65535 is in page 255,
  // or FF; frame 65536 would be page 256, and its text is empty instead of being held at FF. The
  // sample is longer than 65536 frames so that this case lies inside it.
  mSong->GlobalSongData().mSampleOffsetCompatibilityMode = true;
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 0), "00");
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 65535), "FF");
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 65536), "");
  // A label covers 10, 300 and 5000 frames in turn. 10 fit in a page of 256; 300 do not, so labels
  // go to every 16th page, 4096 frames; 5000 exceed that too, and the step of 1e14 puts the next
  // grid line far beyond the sample's end.
  const struct {
    double mZoom;
    std::pair<double, double> mSteps;
  } cases[] = {{1, {256, 256}}, {30, {4096, 256}}, {500, {1e14, 1e14}}};
  for (const auto& entry : cases) {
    EXPECT_EQ(Steps(kSampleRulerFormatEffect, 10, entry.mZoom), entry.mSteps) << entry.mZoom;
  }
}

TEST_F(SampleTimeRulerTest, SampleFormatStepsFollowTheFramesUnderOneLabel) {
  MakeFrames(1000);
  // Steps never go below one frame, even at 0.01, where a label covers a tenth of a frame. 5
  // frames under a label choose 10, but 57 choose 50, so the chosen step can be slightly narrower
  // than the label.
  const struct {
    double mZoom;
    std::pair<double, double> mSteps;
  } cases[] = {{0.1, {1, 1}}, {0.01, {1, 1}}, {0.5, {10, 1}}, {1.0, {10, 1}}, {5.7, {50, 5}}, {100, {1000, 100}}};
  for (const auto& entry : cases) {
    EXPECT_EQ(Steps(kSampleRulerFormatSamples, 10, entry.mZoom), entry.mSteps) << entry.mZoom;
  }
  // The fraction of a frame is cut off, not rounded: 123.9 stays 123.
  EXPECT_EQ(Text(kSampleRulerFormatSamples, 123.9), "123");
}

TEST_F(SampleTimeRulerTest, MinuteFormatLabelsMinutesSecondsAndMilliseconds) {
  // 70 seconds, so that the label at 65.25 seconds, 1 minute 5 seconds and 250 milliseconds, lies
  // inside the sample.
  MakeFrames(44100 * 70);
  EXPECT_EQ(Text(kSampleRulerFormatMinutes, 0), "00.00.000");
  EXPECT_EQ(Text(kSampleRulerFormatMinutes, 65.25 * 44100), "01.05.250");
  // A millisecond wider than a label, then seconds divided by the first fitting entry.
  EXPECT_EQ(Steps(kSampleRulerFormatMinutes, 10, 0.001), std::make_pair(44.1, 44.1));
  // At 44.1 frames a pixel, one pixel is a millisecond: a label covers 10 ms, or 441 frames, with
  // ticks every 2 ms, or 88.2 frames.
  EXPECT_EQ(Steps(kSampleRulerFormatMinutes, 10, 44.1), std::make_pair(441.0, 88.2));
  // The zoom comes to 8820 frames a pixel, so a label covers 88200 frames, exactly 2 seconds, and
  // ticks stand 0.2 seconds apart.
  EXPECT_EQ(Steps(kSampleRulerFormatMinutes, 10, 44100.0 * 60 / 10 / 30), std::make_pair(44100.0 * 2, 44100.0 * 0.2));
}

TEST_F(SampleTimeRulerTest, BeatFormatDividesLinesByPowersOfTwo) {
  // At line / 30 a label covers a third of a line, so half lines fit and quarters do not. At one
  // line a pixel it covers 10 lines, or 2.5 beats; the next power of two is 4 beats, with a tick
  // every 4 lines, which is one beat.
  MakeFrames(44100 * 4);
  // 120 bpm, 4 lines per beat: a beat is 22050 frames, a line 5512.5.
  const double line = 5512.5;
  // Three label widths per line: two labels per line.
  EXPECT_EQ(Steps(kSampleRulerFormatBeats, 10, line / 30).first, line / 2);
  // Beats labelled in multiples of 4 when a line is narrower than a label.
  EXPECT_EQ(Steps(kSampleRulerFormatBeats, 10, line), std::make_pair(4 * 22050.0, 4 * line));
  // Beats count from 1, lines within the beat from 0, and the last part is in 256ths of a line.
  // One beat plus two and a half lines therefore reads 2.2.128.
  EXPECT_EQ(Text(kSampleRulerFormatBeats, 0), "1.0.0");
  EXPECT_EQ(Text(kSampleRulerFormatBeats, 22050 + line * 2 + line / 2), "2.2.128");
}

// Without MakeFrames the selected sample has no buffer. Both formats then give no text at all, not
// the 00 or 00.00.000 that frame 0 has in a filled sample.
TEST_F(SampleTimeRulerTest, TextsOfAnEmptySampleAreEmpty) {
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 0), "");
  EXPECT_EQ(Text(kSampleRulerFormatMinutes, 0), "");
}

}  // namespace

// ---- the ruler view ------------------------------------------------------------------------------

#include "app/windows/Window.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/Skin.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

namespace {

// Records where ticks and labels go instead of drawing them.
class TRecordingTimeView : public TSampleEditorTimeView {
public:
  using TSampleEditorTimeView::TSampleEditorTimeView;
  void DrawLabelledTick(TSurface& surface, int x, const TString& text) override {
    TSampleEditorTimeView::DrawLabelledTick(surface, x, text);
    // A label starting within 20 px of the ruler's right end is recorded with an empty text, so
    // its position can still be checked.
    mLabels.emplace_back(x, x + 20 < Width() ? SongUtf8(text) : std::string());
  }
  void DrawTick(TSurface& surface, int x) override {
    TSampleEditorTimeView::DrawTick(surface, x);
    mTicks.push_back(x);
  }
  std::vector<std::pair<int, std::string>> mLabels;
  std::vector<int> mTicks;
};

// Both rulers share one song and one frame but have their own format preference. They are 30 px
// high at y 0 and y 50, so the y of a dirty rectangle tells which of them asked to be redrawn.
class SampleEditorTimeViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The context menu's scroll arrows and check marks.
    CopyShippedContextMenuPictures(mResources);
    TSkin::CreateInstance();
    RegisterSongTestClasses();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->SampleGenerator().InsertSample(0);
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->SelectSample(0);
    TSample& sample = *mSong->GetSelectedSample();
    EXPECT_TRUE(sample.CreateSampleBuffer(1000, 1, 16, 44100));
    sample.SetDisplayRange(0, 1000);
    mFrame = new TMainFrameView();
    mFrame->SetSize(600, 100);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    TSampleEditorPrefs& prefs = *TSampleEditorPrefs::Instance();
    mUpper = AddRuler(&prefs.mUpperRulerFormat, true, 0);
    mLower = AddRuler(&prefs.mLowerRulerFormat, false, 50);
  }
  void TearDown() override {
    // Menus, rulers, window, frame and song go before the preferences and model classes. The
    // rulers were given pointers to members of the preferences, which must outlive them.
    CloseContextMenus();
    mUpper = mLower = nullptr;
    mWindow = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    ForgetGuiInputState();
    TSampleEditorPrefs::DestroyInstance();
    ReleaseSongModelClasses();
    SkinTest::TearDown();
  }
  TPtr<TRecordingTimeView> AddRuler(TObservableEnum<TSampleRulerFormat>* preference, bool upper, int y) {
    TPtr<TRecordingTimeView> ruler = new TRecordingTimeView(mSong.Get(), preference, upper);
    ruler->SetPosition(0, y);
    // The margins are added on top so that exactly 512 px remain for the time axis: 1000 displayed
    // frames make 1.953125 frames a pixel.
    ruler->SetSize(512 + 2 * TSampleEditorTimeView::kFrameMargin, 30);
    mFrame->InsertChild(ruler.Get(), mFrame->ChildCount());
    return ruler;
  }
  void Paint(TRecordingTimeView& ruler) {
    ruler.mLabels.clear();
    ruler.mTicks.clear();
    const TPtr<THeadlessSurface> surface = THeadlessSurface::Make(600, 100);
    ruler.Draw(*surface);
  }
  void ClearDirty() {
    // Painting uses up the pending rectangles and the picture is thrown away, so a one-pixel
    // surface will do. What DirtyRects holds afterwards comes from the step under test.
    const TPtr<THeadlessSurface> scratch = THeadlessSurface::Make(1, 1);
    mFrame->PaintDirtyRects(*scratch);
  }
  static TPtr<TMenuEntry> Entry(TSampleEditorTimeView& ruler, const char* name) {
    // The entries are asked for at each lookup, so a check mark is read after a change and not
    // from an entry fetched before it.
    return FindMenuEntry(ruler.ContextMenuEntries(), name);
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  TPtr<TRecordingTimeView> mUpper;
  TPtr<TRecordingTimeView> mLower;
};

TEST_F(SampleEditorTimeViewTest, SwitchingTheUpperRulerThroughItsMenuLeavesTheLowerAlone) {
  TMouseDriver mouse(*mFrame);
  // A release that moved two pixels is no click: no menu.
  mouse.RightPress(100, 10);
  mouse.Send(102, 10, kMouseRightUp);
  EXPECT_EQ(OpenContextMenuCount(), 0);
  mouse.RightPress(100, 10);
  EXPECT_TRUE(mouse.Send(101, 10, kMouseRightUp));
  EXPECT_EQ(OpenContextMenuCount(), 1);
  CloseContextMenus();

  EXPECT_TRUE(Entry(*mUpper, "0S Effect")->IsChecked());
  EXPECT_TRUE(Entry(*mLower, "Beats")->IsChecked());
  ClearDirty();
  Entry(*mUpper, "Minutes")->Invoke();
  TSampleEditorPrefs& prefs = *TSampleEditorPrefs::Instance();
  EXPECT_EQ(prefs.mUpperRulerFormat.Value(), kSampleRulerFormatMinutes);
  EXPECT_EQ(prefs.mLowerRulerFormat.Value(), kSampleRulerFormatBeats);
  EXPECT_EQ(mUpper->Converter().mRulerFormat, kSampleRulerFormatMinutes);
  EXPECT_EQ(mLower->Converter().mRulerFormat, kSampleRulerFormatBeats);
  EXPECT_TRUE(Entry(*mUpper, "Minutes")->IsChecked());
  // Stops here if nothing was invalidated, as the loop below would then pass without checking
  // anything.
  ASSERT_FALSE(mFrame->DirtyRects().empty());
  for (const TRectT<int>& rect : mFrame->DirtyRects()) {
    EXPECT_LT(rect.mY, 30) << "only the upper ruler redraws";
  }
  Paint(*mUpper);
  ASSERT_FALSE(mUpper->mLabels.empty());
  EXPECT_EQ(mUpper->mLabels.front().second, "00.00.000");
}

TEST_F(SampleEditorTimeViewTest, ATempoChangeRedrawsTheBeatRuler) {
  ClearDirty();
  // New songs draw their tempo at random: a change it must be.
  TObservableBaseType<float>& tempo = mSong->GlobalSongData().mBeatsPerMin;
  // Assigning the value it already has would be no change, so 95 stands in when the tempo happens
  // to be 90.
  tempo = tempo.Value() == 90.0f ? 95.0f : 90.0f;
  bool lowerDirty = false;
  for (const TRectT<int>& rect : mFrame->DirtyRects()) {
    lowerDirty = lowerDirty || rect.mY >= 50;
  }
  EXPECT_TRUE(lowerDirty);
}

TEST_F(SampleEditorTimeViewTest, EffectRulerLabelsSixteenthsButNotNearTheRightEnd) {
  // 1000 frames over 512 pixels: labels every 62.5 frames, 32 px apart.
  Paint(*mUpper);
  ASSERT_EQ(mUpper->mLabels.size(), 17u);
  EXPECT_EQ(mUpper->mLabels[1], std::make_pair(32, std::string("10")));
  EXPECT_EQ(mUpper->mLabels[15], std::make_pair(480, std::string("F0")));
  // The end's tick is drawn, its label is not.
  EXPECT_EQ(mUpper->mLabels[16], std::make_pair(512, std::string()));
  EXPECT_EQ(mUpper->Converter().mTimePerPixel, 1000.0 / 512);
}

TEST_F(SampleEditorTimeViewTest, SlicedSampleShowsSliceNumbersAtLeastThirteenPixelsApart) {
  TSampleSliceMarkerList& markers = mSong->GetSelectedSample()->SliceMarkers();
  // At 1000 frames over 512 px the markers fall at x 0, 51, 56 and 256. The third is 5 px from the
  // second, so it gets a plain tick at 56; the fourth keeps its own number, 04, instead of moving
  // up to 03.
  for (const uint32_t position : {0u, 100u, 110u, 500u}) {
    markers.AddMarker(new TSampleSliceMarker(position), false);
  }
  Paint(*mUpper);
  std::vector<std::string> labels;
  for (const auto& label : mUpper->mLabels) {
    labels.push_back(label.second);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"01", "02", "04"}));
  EXPECT_EQ(mUpper->mTicks, std::vector<int>{56});
}

}  // namespace
