// The sample preview: the whole-sample thumbnail from the peak cache, one row with the first
// channel only, the loop flags inside the view, the editor's cursor at the left edge, no redraw
// for editor state it does not show, only the touched columns rebuilt after an overview change,
// play positions, the click callback through the mouse, and the removal of the shown sample
// through the document (and its undo), as golden images on the shipped skin.

#include "views/sample_editor/SamplePreviewView.h"

#include "document/Maneuver.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 36;

class SamplePreviewViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TSkin::CreateInstance();
    RegisterSongTestClasses();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->SampleGenerator().InsertSample(0);
    instrument->SampleGenerator().InsertSample(1);
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    mMouse.reset();
    mView = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    ForgetGuiInputState();
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    SkinTest::TearDown();
  }

  TInstrumentSampleGenerator& Generator() const { return mSong->Instruments().At(0)->SampleGenerator(); }
  TSample& Sample(int index = 1) const { return *Generator().GetSample(index); }
  TSample& MakeSample(unsigned frames, unsigned channels, const std::function<float(int, unsigned)>& value) const {
    TSample& sample = Sample();
    EXPECT_TRUE(sample.CreateSampleBuffer(frames, channels, 16, 44100));
    for (unsigned channel = 0; channel < channels; ++channel) {
      float* data = sample.ChannelData(int(channel));
      for (unsigned i = 0; i < frames; ++i) {
        data[i] = value(int(channel), i);
      }
    }
    sample.RebuildOverview();
    sample.SetDisplayRange(0, int(frames));
    return sample;
  }
  // The preview on the navigator's background (style 2), 2 px in from the frame's corner; the
  // flags are set before the sample, as the owner sets them.
  TSamplePreviewView& ShowInView(TSample* sample, const std::function<void(TSamplePreviewView&)>& configure = {}) {
    mFrame = new TMainFrameView();
    mFrame->SetSize(kPreviewWidth + 4, kPreviewHeight + 4);
    auto* background = new TBackgroundView(2);
    background->SetSize(kPreviewWidth + 4, kPreviewHeight + 4);
    mFrame->InsertChild(background, 0);
    mView = new TSamplePreviewView();
    mView->SetPosition(2, 2);
    mView->SetSize(kPreviewWidth, kPreviewHeight);
    background->InsertChild(mView.Get(), 0);
    if (configure) {
      configure(*mView);
    }
    mView->SetSample(sample);
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    return *mView;
  }
  TPtr<TSurface> Paint() {
    TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*surface);
    return surface;
  }
  void ClearDirty() {
    TPtr<TSurface> scratch = Canvas(1, 1);
    mFrame->PaintDirtyRects(*scratch);
  }
  // The rows of the preview's column x (view coordinates) in the colour: '#' in it, '.' not.
  std::string ColumnPattern(const TSurface& surface, int x, const TColor& colour) const {
    std::string pattern;
    for (int y = 0; y < kPreviewHeight; ++y) {
      pattern += PixelAt(surface, 2 + x, 2 + y) == colour ? '#' : '.';
    }
    return pattern;
  }
  int CountInRows(const TSurface& surface, int firstRow, int lastRow, const TColor& colour) const {
    int count = 0;
    for (int y = firstRow; y <= lastRow; ++y) {
      for (int x = 0; x < kPreviewWidth; ++x) {
        count += PixelAt(surface, 2 + x, 2 + y) == colour;
      }
    }
    return count;
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TSamplePreviewView> mView;
  std::unique_ptr<TMouseDriver> mMouse;
};

// A loud left channel, a quiet right one.
float LoudLeftQuietRight(int channel, unsigned i) {
  return float((channel == 0 ? 32000.0 : 3000.0) * std::sin(2 * std::numbers::pi * i / 2000.0));
}

TEST_F(SamplePreviewViewTest, TheThumbnailShowsTheWholeSampleFromThePeakCache) {
  MakeSample(40000, 2, LoudLeftQuietRight);
  TSamplePreviewView& view = ShowInView(&Sample());
  ASSERT_EQ(view.PeakColumnCount(), kPreviewWidth);
  EXPECT_DOUBLE_EQ(view.FramesPerPixel(), 200.0);
  // 200 frames a column: each column holds the minimum and maximum of its frames.
  for (int channel = 0; channel < 2; ++channel) {
    for (int column = 0; column < kPreviewWidth; column += 37) {
      float low = 1e9f;
      float high = -1e9f;
      const int last = std::min(column * 200 + 200, 40000 - 1);
      for (int frame = column * 200; frame <= last; ++frame) {
        low = std::min(low, Sample().ChannelData(channel)[frame]);
        high = std::max(high, Sample().ChannelData(channel)[frame]);
      }
      EXPECT_EQ(view.PeakMinimum(channel, column), int16_t(std::trunc(low))) << channel << " " << column;
      EXPECT_EQ(view.PeakMaximum(channel, column), int16_t(std::trunc(high))) << channel << " " << column;
    }
  }
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SamplePreviewStereo");
  // Two rows of 18 px: the loud left channel stays in the upper one.
  const TColor wave = mColours->mMain_Font.Value();
  EXPECT_GT(CountInRows(*surface, 0, 17, wave), 0);
  EXPECT_EQ(CountInRows(*surface, 0, 17, wave) > 4 * CountInRows(*surface, 18, 35, wave), true);
}

TEST_F(SamplePreviewViewTest, TheFirstChannelOnlyIsOneFullHeightRow) {
  MakeSample(40000, 2, LoudLeftQuietRight);
  TSamplePreviewView& view = ShowInView(&Sample(), [](TSamplePreviewView& preview) { preview.mFirstChannelOnly = true; });
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SamplePreviewFirstChannelOnly");
  // Row of 36 px centred on row 17: the left channel's full-scale peak reaches 17 px above and
  // below it; the right channel is neither measured nor drawn.
  const TColor wave = mColours->mMain_Font.Value();
  int top = kPreviewHeight;
  int bottom = -1;
  for (int y = 0; y < kPreviewHeight; ++y) {
    if (CountInRows(*surface, y, y, wave) > 0) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 34);
  for (int column = 0; column < view.PeakColumnCount(); ++column) {
    EXPECT_EQ(view.PeakMaximum(1, column), 0) << column;
  }
}

TEST_F(SamplePreviewViewTest, LoopFlagsStayInsideTheViewForALoopEndingAtTheLastFrame) {
  MakeSample(40000, 1, [](int, unsigned i) { return float(12000.0 * std::sin(i * 0.01)); });
  Sample().mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
  Sample().mLoopStart.SetValue(10000);
  Sample().mLoopEnd.SetValue(40000);
  ShowInView(&Sample());
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SamplePreviewLoopFlags");
  const TColor flag = mColours->mAutomation_Marker_Pair.Value();
  // The start at column 50 with its flag at the top; the end at the last column with its
  // flag at the bottom, drawn leftwards.
  EXPECT_EQ(ColumnPattern(*surface, 50, flag), std::string(kPreviewHeight, '#'));
  EXPECT_EQ(ColumnPattern(*surface, 56, flag), std::string(8, '#') + std::string(kPreviewHeight - 8, '.'));
  EXPECT_EQ(ColumnPattern(*surface, kPreviewWidth - 1, flag), std::string(kPreviewHeight, '#'));
  EXPECT_EQ(ColumnPattern(*surface, kPreviewWidth - 7, flag),
            std::string(kPreviewHeight - 8, '.') + std::string(8, '#'));
  EXPECT_EQ(ColumnPattern(*surface, kPreviewWidth - 8, flag).substr(kPreviewHeight - 8),
            std::string(1, '.') + std::string(6, '#') + std::string(1, '.'));

  // Switching the loop off redraws without it.
  ClearDirty();
  Sample().mLoopMode.SetValue(TAudioTypes::kLoopModeOff);
  EXPECT_FALSE(mFrame->DirtyRects().empty());
  EXPECT_EQ(ColumnPattern(*Paint(), kPreviewWidth - 1, flag), std::string(kPreviewHeight, '.'));
}

TEST_F(SamplePreviewViewTest, ACursorAtTheFirstFrameIsADottedLineAtTheLeftEdge) {
  MakeSample(40000, 2, LoudLeftQuietRight);
  ShowInView(&Sample(), [](TSamplePreviewView& preview) { preview.mShowEditorRanges = true; });
  const TColor dots = mColours->mStandBy_Selection_Back.Value();
  EXPECT_EQ(ColumnPattern(*Paint(), 0, dots), std::string(kPreviewHeight, '.')) << "no selection, no cursor";

  Sample().SetSelectionRange(0, 0);
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SamplePreviewCursorAtStart");
  std::string dotted;
  for (int y = 0; y < kPreviewHeight; ++y) {
    dotted += y % 2 == 0 ? '#' : '.';
  }
  EXPECT_EQ(ColumnPattern(*surface, 0, dots), dotted);
  EXPECT_EQ(ColumnPattern(*surface, 1, dots), std::string(kPreviewHeight, '.'));

  // Without the editor's ranges the same cursor is not drawn.
  mView = nullptr;
  ShowInView(&Sample());
  EXPECT_EQ(ColumnPattern(*Paint(), 0, dots), std::string(kPreviewHeight, '.'));
}

TEST_F(SamplePreviewViewTest, EditorStateRedrawsOnlyAPreviewThatShowsIt) {
  MakeSample(40000, 2, LoudLeftQuietRight);
  const struct {
    bool mShowEditorRanges;
    std::function<void(TSample&)> mChange;
    const char* mWhat;
  } cases[] = {
      {false, [](TSample& sample) { sample.SetSelectionRange(1000, 9000); }, "selection"},
      {false, [](TSample& sample) { sample.SetSelectedChannel(TAudioTypes::kChannelMixRight); }, "selected channel"},
      {false, [](TSample& sample) { sample.SetDisplayRange(5000, 7000); }, "display range"},
      {true, [](TSample& sample) { sample.SetSelectionRange(1000, 9000); }, "selection"},
      {true, [](TSample& sample) { sample.SetSelectedChannel(TAudioTypes::kChannelMixRight); }, "selected channel"},
      {true, [](TSample& sample) { sample.SetDisplayRange(5000, 7000); }, "display range"},
  };
  for (const auto& entry : cases) {
    Sample().SetSelectionRange(-1, -1);
    Sample().SetSelectedChannel(TAudioTypes::kChannelMixLeftAndRight);
    Sample().SetDisplayRange(0, 40000);
    ShowInView(&Sample(), [&entry](TSamplePreviewView& preview) { preview.mShowEditorRanges = entry.mShowEditorRanges; });
    ClearDirty();
    entry.mChange(Sample());
    EXPECT_EQ(mFrame->DirtyRects().empty(), !entry.mShowEditorRanges)
        << entry.mWhat << (entry.mShowEditorRanges ? " with" : " without") << " the editor's ranges";
  }
  // The selection with the ranges shown: the right channel's band, its waveform highlighted;
  // frames outside both the selection and the display range faded.
  Sample().SetSelectionRange(2000, 9000);
  Sample().SetSelectedChannel(TAudioTypes::kChannelMixRight);
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SamplePreviewEditorRanges");
  const TColor back = mColours->mStandBy_Selection_Back.Value();
  EXPECT_EQ(PixelAt(*surface, 2 + 20, 2 + 30), back);
  EXPECT_FALSE(PixelAt(*surface, 2 + 20, 2 + 2) == back);
}

TEST_F(SamplePreviewViewTest, AnOverviewChangeRebuildsOnlyTheColumnsItTouches) {
  TSample& sample = MakeSample(40000, 1, [](int, unsigned) { return 0.0f; });
  TSamplePreviewView& view = ShowInView(&sample);
  float* data = sample.ChannelData(0);
  for (unsigned i = 0; i < 40000; ++i) {
    data[i] = 1000.0f;
  }
  ClearDirty();
  sample.UpdateOverview(20000, 1000);  // the blocks over frames 19968 .. 21247
  for (int column = 0; column < kPreviewWidth; ++column) {
    const bool touched = column >= 99 && column <= 107;
    EXPECT_EQ(view.PeakMaximum(0, column), touched ? 1000 : 0) << column;
  }
  EXPECT_FALSE(mFrame->DirtyRects().empty());
  // A new buffer is measured whole.
  MakeSample(40000, 1, [](int, unsigned) { return -2000.0f; });
  sample.NotifyBufferChanged();
  EXPECT_EQ(view.PeakMinimum(0, 0), -2000);
  EXPECT_EQ(view.PeakMinimum(0, kPreviewWidth - 1), -2000);
}

TEST_F(SamplePreviewViewTest, PlayPositionsFollowTheVoicesInOneUpdate) {
  MakeSample(40000, 2, LoudLeftQuietRight);
  TSamplePreviewView& view = ShowInView(&Sample());
  std::vector<TSampleVoicePosition> playing;
  view.SetPlayPositionSource([&playing](const TSample&, std::vector<TSampleVoicePosition>& out) { out = playing; });
  ClearDirty();
  view.OnUpdate();
  EXPECT_TRUE(mFrame->DirtyRects().empty()) << "silence changes nothing";

  playing = {{4000, 0.0f}, {20000, 1.0f}, {30000, 0.5f}};
  view.OnUpdate();
  EXPECT_EQ(view.PlayPositions(), playing);
  EXPECT_FALSE(mFrame->DirtyRects().empty());
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SamplePreviewPlayPositions");
  const TColor play = mColours->mAutomation_Marker_Play.Value();
  const std::string upper = std::string(17, '#') + std::string(19, '.');
  const std::string lower = std::string(19, '.') + std::string(17, '#');
  EXPECT_EQ(ColumnPattern(*surface, 20, play), upper);
  EXPECT_EQ(ColumnPattern(*surface, 100, play), lower);
  EXPECT_EQ(ColumnPattern(*surface, 150, play), std::string(kPreviewHeight, '#'));

  ClearDirty();
  view.OnUpdate();
  EXPECT_TRUE(mFrame->DirtyRects().empty()) << "the same voices change nothing";
  playing.clear();
  view.OnUpdate();
  EXPECT_TRUE(view.PlayPositions().empty());
  EXPECT_EQ(ColumnPattern(*Paint(), 150, play), std::string(kPreviewHeight, '.'));
}

TEST_F(SamplePreviewViewTest, AClickRunsTheCallbackOnlyWhenOneIsSet) {
  MakeSample(4000, 1, [](int, unsigned) { return 0.0f; });
  int clicks = 0;
  ShowInView(&Sample());
  mMouse->Press(50, 20);
  mMouse->Release(50, 20);
  EXPECT_EQ(MouseCaptureView(), nullptr);
  mView->mClickCallback = [&clicks] { ++clicks; };
  mMouse->Press(50, 20);
  EXPECT_EQ(clicks, 0) << "the release clicks";
  EXPECT_EQ(MouseCaptureView(), mView.Get());
  mMouse->Release(50, 20);
  EXPECT_EQ(clicks, 1);
}

TEST_F(SamplePreviewViewTest, RemovingTheShownSampleShowsNoSampleSelectedAndUndoBringsItBack) {
  MakeSample(40000, 2, LoudLeftQuietRight);
  Sample().mName.SetValue(TString(u"Kick"));
  mSong->ClearUndoHistory();
  TSamplePreviewView& view = ShowInView(&Sample(1));

  {
    // One step, as the navigator's minus button makes it.
    const TManeuverScope step(mSong.Get());
    Generator().DeleteSample(1, true, false);
  }
  EXPECT_EQ(mSong->UndoChain().Count(), 1);
  EXPECT_EQ(view.Sample(), nullptr);
  EXPECT_EQ(Utf8(view.EmptyStateText()), "No sample selected");
  const TPtr<TSurface> removed = Paint();
  ExpectSurfaceMatchesGoldenImage(*removed, "views/SamplePreviewNoSampleSelected");

  mSong->Undo();
  ASSERT_EQ(Generator().GetSampleCount(), 2);
  EXPECT_EQ(Utf8(Sample(1).mName.Value()), "Kick");
  // The restored sample is observed again once its owner shows it.
  view.SetSample(&Sample(1));
  EXPECT_EQ(view.Sample(), &Sample(1));
  ClearDirty();
  Sample(1).mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
  EXPECT_FALSE(mFrame->DirtyRects().empty());

  // Removing another sample leaves the preview alone; a sample without data says so.
  {
    const TManeuverScope step(mSong.Get());
    Generator().DeleteSample(0, true, false);
  }
  EXPECT_EQ(view.Sample(), &Sample(0));
  view.SetSample(&Sample(0));
  Sample(0).Clear();
  EXPECT_EQ(Utf8(view.EmptyStateText()), "No sample loaded");
}

}  // namespace
