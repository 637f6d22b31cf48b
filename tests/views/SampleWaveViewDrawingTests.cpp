// The wave view's drawing: the peak cache against a brute-force minimum and maximum of each
// column's frames, partial rebuilds after an overview change, golden images of the waveform
// (full scale, zoomed in, one channel selected, an alias, a sine too dense for its columns and
// the same resolved), each column at least a pixel high, and the play-position lines of a fake
// source with the strips they invalidate.

#include "views/sample_editor/SampleWaveView.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "views/instrument/SampleGeneratorView.h"
#include "views/sample_editor/SampleEditorView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The sample's peak of a value: truncated, saturated at the 16-bit ends.
int16_t PeakOf(float value) {
  // The clamp has to come before the cast, because converting a float outside the range of int16_t
  // is undefined. 40000 becomes 32767 and -1.9 becomes -1.
  return static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
}

// Starts with one instrument holding one sample without frames. mFrame and mView stay null until
// ShowInView, so Paint and ClearDirty need that call first, or a test that builds mFrame itself.
class SampleWaveViewDrawingTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The page's strips show switches.
    CopyShippedContextMenuPictures(mResources);
    TSkin::CreateInstance();
    RegisterSongTestClasses();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TPlayerPrefs::CreateInstance()->OnCreated();
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->SampleGenerator().InsertSample(0);
    mSong->Instruments().AppendNode(instrument.Get());
  }
  void TearDown() override {
    // Views and song are released before the preferences, the filter factory and the model
    // classes, the reverse of the order in SetUp.
    mView = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    ForgetGuiInputState();
    TPlayerPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    SkinTest::TearDown();
  }

  // The index must belong to an existing sample: 0 is there from SetUp, higher ones come from
  // InsertSample or from slice markers. The song keeps ownership of the result.
  TSample& Sample(int index = 0) const { return *mSong->Instruments().At(0)->SampleGenerator().GetSample(index); }
  // A sample of the frames and channels, each value from the function.
  TSample& MakeSample(unsigned frames, unsigned channels, const std::function<float(int, unsigned)>& value,
                      int index = 0) const {
    TSample& sample = Sample(index);
    EXPECT_TRUE(sample.CreateSampleBuffer(frames, channels, 16, 44100));
    for (unsigned channel = 0; channel < channels; ++channel) {
      float* data = sample.ChannelData(int(channel));
      for (unsigned i = 0; i < frames; ++i) {
        data[i] = value(int(channel), i);
      }
    }
    // Writing through ChannelData does not update the overview, and wide columns take their peaks
    // from it. Without this call they would show what the overview held before the frames were
    // filled.
    sample.RebuildOverview();
    sample.SetDisplayRange(0, int(frames));
    return sample;
  }
  // The view of the size in a frame of its size, showing the sample.
  TSampleWaveView& ShowInView(TSample* sample, int width, int height) {
    // Frame and view have the same size and origin, so dirty rectangles and pixel positions read
    // from the frame are also positions in the view. A second call replaces both.
    mFrame = new TMainFrameView();
    mFrame->SetSize(width, height);
    mView = new TSampleWaveView();
    mView->SetSize(width, height);
    mFrame->InsertChild(mView.Get(), 0);
    mView->ShowSample(sample);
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
  static TColor Pixel(const TSurface& surface, int x, int y) { return PixelAt(surface, x, y); }

  // The peaks the cache must hold for a column: the frames [start, start + length] for a
  // short column, the 256-frame blocks that cover the column for a long one.
  static void BruteForcePeak(const TSample& sample, int channel, int64_t start, int64_t length, int16_t& minimum,
                             int16_t& maximum) {
    const int64_t frames = sample.FrameCount();
    int64_t first = start;
    int64_t last = start + length;  // inclusive
    // A column of 600 frames starting at 600 begins at block 512 and takes (600 + 255) / 256 = 3
    // blocks, so frames 512 to 1279 count. Below 512 frames the column's own frames are used, and
    // as the end is inclusive, neighbours share a frame: at 200 a column, 0 to 200 and then 200 to
    // 400.
    if (length >= 512) {
      first = start / 256 * 256;
      last = std::min(first + (length + 255) / 256 * 256, frames) - 1;
    }
    const float* data = sample.ChannelData(channel);
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (int64_t i = std::max<int64_t>(first, 0); i <= std::min(last, frames - 1); ++i) {
      low = std::min(low, data[i]);
      high = std::max(high, data[i]);
    }
    minimum = PeakOf(low);
    maximum = PeakOf(high);
  }
  void ExpectPeaksMatchTheFrames(const char* what) const {
    const TSample& sample = *mView->ShownSample();
    const int columns = mView->PeakColumnCount();
    const double perColumn = double(sample.mDisplayLength.Value()) / columns;
    const int64_t start0 = sample.mDisplayStart.Value();
    int mismatches = 0;
    for (int channel = 0; channel < sample.ChannelCount(); ++channel) {
      for (int column = 0; column < columns; ++column) {
        // Both ends are cut to whole frames from a fractional width. With 300 frames over 1000
        // columns, columns 0 to 2 all start and end at offset 0, so their length is 0 and each
        // still reads one frame.
        const int64_t start = start0 + int64_t(column * perColumn);
        const int64_t end = start0 + int64_t((column + 1) * perColumn);
        // The end is inclusive, so a column that touches the sample's end gives up one frame:
        // starting at 599400 of 600000 frames, it has length 599 and stops at frame 599999.
        const int64_t length = end >= sample.FrameCount() ? sample.FrameCount() - start - 1 : end - start;
        int16_t minimum = 0;
        int16_t maximum = 0;
        BruteForcePeak(sample, channel, start, length, minimum, maximum);
        if (mView->PeakMinimum(channel, column) != minimum || mView->PeakMaximum(channel, column) != maximum) {
          // Prints the first four mismatches and counts the rest, so a broken cache does not flood
          // the log with thousands of lines.
          if (++mismatches < 5) {
            ADD_FAILURE() << what << ": channel " << channel << " column " << column << " holds ("
                          << mView->PeakMinimum(channel, column) << ", " << mView->PeakMaximum(channel, column)
                          << "), the frames (" << minimum << ", " << maximum << ")";
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << what;
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TSampleWaveView> mView;
};

// A wandering value that differs from frame to frame and channel to channel.
float Wander(int channel, unsigned i) {
  // The two sines add up to at most 29000, so nothing saturates. The slow one, about 9000 frames a
  // cycle, sets distant columns apart; the fast one, about 17 frames in channel 0, makes a peak
  // depend on exactly which frames were read.
  return float(20000.0 * std::sin(i * 0.0007 + channel) + 9000.0 * std::sin(i * 0.37 * (channel + 1)));
}

TEST_F(SampleWaveViewDrawingTest, PeakCacheHoldsTheMinimumAndMaximumOfEachColumnsFrames) {
  MakeSample(600000, 2, Wander);
  TSampleWaveView& view = ShowInView(&Sample(), 1012, 200);
  // 6 px on either side of the view carry no waveform, which leaves 1000 of the 1012.
  ASSERT_EQ(view.PeakColumnCount(), 1000);
  // 511 and 513 frames a column lie on either side of the 512 at which peaks switch from frames to
  // overview blocks. The start 77777 is no multiple of 256, so the rounding down to a block is
  // exercised too.
  const struct {
    int mStart;
    int mLength;
    const char* mWhat;
  } cases[] = {
      {0, 600000, "600 frames a column, from the overview"},
      {1234, 511000, "511 frames a column, from the frames"},
      {100000, 200000, "200 frames a column"},
      {77777, 513000, "513 frames a column"},
      {599000, 1000, "one frame a column at the end"},
      {300000, 300, "columns sharing frames"},
  };
  for (const auto& entry : cases) {
    // Nothing is painted between the cases: the peaks have to follow the display range by
    // themselves.
    Sample().SetDisplayRange(entry.mStart, entry.mStart + entry.mLength);
    ExpectPeaksMatchTheFrames(entry.mWhat);
  }
}

TEST_F(SampleWaveViewDrawingTest, TheCacheHasAColumnPerDevicePixelAtTheUserInterfaceScale) {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  ASSERT_TRUE(prefs);
  const auto previous = prefs->mUIScaleFactor.Value();
  // Set before the view exists. The 1000 px of wave area become 1000 * 1.5 = 1500 device columns
  // of 200 frames each.
  prefs->mUIScaleFactor.SetValue(TGraphPort::kScale150);
  MakeSample(300000, 1, Wander);
  TSampleWaveView& view = ShowInView(&Sample(), 1012, 100);
  EXPECT_EQ(view.PeakColumnCount(), 1500);
  ExpectPeaksMatchTheFrames("1000 px at 150%");
  // The view and frame are let go before the old scale returns, so they do not see it change. The
  // scale belongs to a shared instance and would otherwise carry over into later tests.
  mView = nullptr;
  mFrame = nullptr;
  prefs->mUIScaleFactor.SetValue(previous);
}

TEST_F(SampleWaveViewDrawingTest, AnOverviewChangeRecomputesAndRedrawsOnlyTheColumnsItTouches) {
  TSample& sample = MakeSample(100000, 1, [](int, unsigned) { return 0.0f; });
  TSampleWaveView& view = ShowInView(&sample, 1012, 100);
  ClearDirty();
  // New frames inside and outside the announced range: only the announced columns change.
  float* data = sample.ChannelData(0);
  // All frames change but just a part is announced. A column outside that part still holding 0
  // shows that it was not computed again.
  for (unsigned i = 0; i < 100000; ++i) {
    data[i] = 1000.0f;
  }
  sample.UpdateOverview(50000, 1000);  // announces the blocks over frames 49920 .. 51199
  // 100 frames a column: the columns whose frames reach into 49920 .. 51201.
  for (int column = 0; column < 1000; ++column) {
    // Column 499 reads frames 49900 to 50000 and so reaches 49920; column 498 ends at 49900 and
    // does not.
    const bool touched = column >= 499 && column <= 513;
    EXPECT_EQ(view.PeakMaximum(0, column), touched ? 1000 : 0) << column;
  }
  ASSERT_EQ(mFrame->DirtyRects().size(), 1u);
  const TRectT<int> dirty = mFrame->DirtyRects()[0];
  // Column 499 is drawn at x 6 + 499. The strip must cover the changed columns, while the bound of
  // 24 px leaves it a little slack but rules out a redraw of the whole width.
  EXPECT_LE(dirty.mX, 6 + 499);
  EXPECT_GE(dirty.mX + dirty.mWidth, 6 + 512);
  EXPECT_LT(dirty.mWidth, 24);
  EXPECT_EQ(dirty.mHeight, 100);
}

TEST_F(SampleWaveViewDrawingTest, FullScaleStereoSineFillsItsRows) {
  MakeSample(4000, 2, [](int channel, unsigned i) {
    return float(32767.0 * std::sin(2 * std::numbers::pi * i / (channel == 0 ? 1000.0 : 500.0)));
  });
  ShowInView(&Sample(), 212, 120);
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SampleWaveStereoSine");
  // Rows of 57 px: the waveform reaches row 1 and 58 above and below each centre, never the
  // divider row.
  const TColor wave = mColours->mMain_Font.Value();
  // Starting at opposite extremes makes the checks below fail if no waveform pixel is found. 20
  // frames a column give the left channel four full cycles, so both peaks occur in the range
  // scanned.
  int top = 120;
  int bottom = 0;
  for (int x = 6; x < 206; ++x) {
    for (int y = 0; y < 60; ++y) {
      if (Pixel(*surface, x, y) == wave) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_FALSE(Pixel(*surface, x, 61) == wave) << x;
  }
  EXPECT_EQ(top, 2);
  EXPECT_EQ(bottom, 58);
}

TEST_F(SampleWaveViewDrawingTest, ADenseSineIsOneSolidBandAndAResolvedOneReachesBothPeaksInEveryCycle) {
  // A second of a full-scale 440 Hz sine: whole (2.3 columns a cycle) above, a sixteenth of it
  // (37 columns a cycle) below.
  mSong->Instruments().At(0)->SampleGenerator().InsertSample(1);
  const auto sine = [](int, unsigned i) { return float(32767.0 * std::sin(2 * std::numbers::pi * 440.0 * i / 44100.0)); };
  MakeSample(44100, 1, sine, 0);
  // MakeSample shows all frames, so the range is narrowed afterwards to 2756 frames, about 2.7 for
  // each of the 1028 columns.
  MakeSample(44100, 1, sine, 1).SetDisplayRange(0, 44100 / 16);
  mFrame = new TMainFrameView();
  mFrame->SetSize(1040, 250);
  std::vector<TPtr<TSampleWaveView>> views;
  for (int index = 0; index < 2; ++index) {
    views.push_back(new TSampleWaveView());
    // The views are 120 px high and placed 130 px apart, which is why the lower one is measured
    // from row 130.
    views.back()->SetPosition(0, index * 130);
    views.back()->SetSize(1040, 120);
    mFrame->InsertChild(views.back().Get(), index);
    views.back()->ShowSample(&Sample(index));
  }
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SampleWaveSineTwoZooms");

  // Row of 118 px around y 60: the peaks lie 58 px above and below the centre.
  const TColor wave = mColours->mMain_Font.Value();
  // Gives the outermost waveform rows of a column, counted from the view's top, or -1 and -1 if it
  // has none.
  const auto extent = [&](int x, int top) {
    std::pair<int, int> rows{-1, -1};
    for (int y = top; y < top + 120; ++y) {
      if (Pixel(*surface, x, y) == wave) {
        rows = {rows.first == -1 ? y - top : rows.first, y - top};
      }
    }
    return rows;
  };
  int shortColumns = 0;
  for (int x = 6; x < 1034; ++x) {
    // A column spans about 43 frames, less than the 50 between a crest and a trough, so its own
    // frames cannot reach both peaks. Rows 2 to 118 in all columns therefore ask more of the
    // drawing than one bar from minimum to maximum per column.
    if (extent(x, 0) != std::make_pair(2, 118) && ++shortColumns < 5) {
      ADD_FAILURE() << "the dense sine's column " << x << " spans rows " << extent(x, 0).first << " to "
                    << extent(x, 0).second;
    }
  }
  EXPECT_EQ(shortColumns, 0);
  std::vector<std::pair<int, int>> resolved;
  for (int x = 6; x < 1034; ++x) {
    resolved.push_back(extent(x, 130));
    // A -1 would pass for a row number in the comparisons below, so the test stops at an empty
    // column.
    ASSERT_NE(resolved.back().first, -1) << x;
  }
  // Neighbouring columns meet (the zero line covers the centre row, 60).
  for (size_t x = 1; x < resolved.size(); ++x) {
    // Rows count downwards, so this is the lower of the two tops and the next line the higher of
    // the two bottoms. Spans of 20 to 30 and 31 to 40 give 31 and 30 and still touch. Tops at 61
    // and bottoms at 59 leave out just row 60, which the zero line fills.
    const int below = std::max(resolved[x].first, resolved[x - 1].first);
    const int above = std::min(resolved[x].second, resolved[x - 1].second);
    EXPECT_TRUE(below <= above + 1 || (below == 61 && above == 59))
        << "a gap between the resolved sine's columns " << x + 5 << " and " << x + 6;
  }
  // Slides a window about one cycle wide over the columns, so a single crest or trough that falls
  // short is caught wherever it lies.
  for (size_t x = 0; x + 37 <= resolved.size(); ++x) {
    int top = 120;
    int bottom = 0;
    for (size_t k = x; k < x + 37; ++k) {
      top = std::min(top, resolved[k].first);
      bottom = std::max(bottom, resolved[k].second);
    }
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(2, 118)) << "the cycle from column " << x + 6;
  }
}

TEST_F(SampleWaveViewDrawingTest, VerticalZoomClampsToTheRowsAndSkipsColumnsOutsideThem) {
  MakeSample(4000, 2, [](int channel, unsigned i) {
    // One channel is held high and the other low, so the stretch leaves its row past the top in
    // one and past the bottom in the other.
    if (i >= 2000 && i < 2400) {
      return channel == 0 ? 30000.0f : -30000.0f;  // wholly beyond the zoomed row
    }
    return float(32767.0 * std::sin(2 * std::numbers::pi * i / 1000.0));
  });
  Sample().SetVZoomFactor(0.25f);
  ShowInView(&Sample(), 212, 120);
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SampleWaveZoomedIn");
  // The column of the constant stretch (frames 2000 .. 2400 at 20 a column) is not drawn.
  const TColor wave = mColours->mMain_Font.Value();
  for (int y = 0; y < 120; ++y) {
    // Column 110 starts at frame 2200, in the middle of the stretch, so neighbouring columns that
    // still show the sine do not interfere.
    EXPECT_FALSE(Pixel(*surface, 6 + 110, y) == wave) << y;
  }
}

TEST_F(SampleWaveViewDrawingTest, LeftChannelSelectionFillsTheUpperHalfOnly) {
  MakeSample(4000, 2, [](int, unsigned i) { return float(20000.0 * std::sin(2 * std::numbers::pi * i / 800.0)); });
  Sample().SetSelectionRange(1000, 2000);
  Sample().SetSelectedChannel(TAudioTypes::kChannelMixLeft);
  ShowInView(&Sample(), 212, 120);
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SampleWaveLeftSelected");
  const TColor selection = mColours->mStandBy_Selection_Back.Value();
  // At 20 frames a column the selection covers columns 50 to 100: column 60 is inside, column 20
  // outside. Row 1 is in the left channel's band and row 118 in the right's. The view never takes
  // the focus here, hence the standby colour.
  EXPECT_EQ(Pixel(*surface, 6 + 60, 1), selection);
  EXPECT_FALSE(Pixel(*surface, 6 + 60, 118) == selection);
  EXPECT_FALSE(Pixel(*surface, 6 + 20, 1) == selection);
}

TEST_F(SampleWaveViewDrawingTest, AnAliasIsDrawnInFadedColours) {
  MakeSample(4000, 1, [](int, unsigned i) { return float(25000.0 * std::sin(2 * std::numbers::pi * i / 400.0)); });
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(0), true);
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(2000), true);
  TSample& slice = Sample(2);
  ASSERT_TRUE(slice.IsAlias());
  // MakeSample set the display range of sample 0 alone; the slice is a sample of its own and needs
  // one too.
  slice.SetDisplayRange(0, int(slice.FrameCount()));
  ShowInView(&slice, 212, 120);
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SampleWaveAlias");
  TColor faded = mColours->mMain_Font.Value();
  faded.Blend(mColours->mMain_Back.Value(), 0.5f);
  int fadedPixels = 0;
  for (int x = 6; x < 206; ++x) {
    // Row 30 is halfway up from the centre at 60, and the crests of 25000 rise past it. The count
    // of faded pixels proves that the waveform does cross this row, since the check for the full
    // colour would also hold on an empty one.
    EXPECT_FALSE(Pixel(*surface, x, 30) == mColours->mMain_Font.Value()) << x;
    fadedPixels += Pixel(*surface, x, 30) == faded;
  }
  EXPECT_GT(fadedPixels, 0);
}

TEST_F(SampleWaveViewDrawingTest, EveryColumnIsAtLeastAPixelHighWhenColumnsShareFrames) {
  // A small constant one pixel above the centre line, over fewer frames than columns.
  MakeSample(1000, 1, [](int, unsigned i) { return i % 2 ? 1000.0f : 1500.0f; });
  // 60 frames over 200 columns is 0.3 a column. Many columns then hold a single frame, where
  // minimum equals maximum and a bar drawn from their difference would have no height.
  Sample().SetDisplayRange(100, 160);
  ShowInView(&Sample(), 212, 200);
  const TPtr<TSurface> surface = Paint();
  // Row 197 px, divisor 332.7: 1000 and 1500 lie 3 and 4 px above the centre at 100.
  const TColor wave = mColours->mMain_Font.Value();
  for (int x = 6; x < 206; ++x) {
    // Rows 97 and 96 are 3 and 4 px above the centre. The zero line at 100 is left out, as it
    // would hide a missing column.
    const bool drawn = Pixel(*surface, x, 97) == wave || Pixel(*surface, x, 96) == wave;
    EXPECT_TRUE(drawn) << x;
  }
}

TEST_F(SampleWaveViewDrawingTest, EmptyStatesNameWhatIsMissing) {
  // No sample at all is one state; the sample from SetUp, which exists but has no frames, is the
  // other.
  ShowInView(nullptr, 212, 60);
  const TPtr<TSurface> none = Paint();
  ExpectSurfaceMatchesGoldenImage(*none, "views/SampleWaveNoSampleSelected");
  mView->ShowSample(&Sample());
  const TPtr<TSurface> empty = Paint();
  ExpectSurfaceMatchesGoldenImage(*empty, "views/SampleWaveNoSampleLoaded");
  // Guards against both states drawing the same picture, which two matching golden images would
  // not reveal.
  EXPECT_FALSE(CaptureSurfaceImage(*none) == CaptureSurfaceImage(*empty));
}

TEST_F(SampleWaveViewDrawingTest, PlayPositionsComeAndGoInOneUpdateAndInvalidateOnlyTheirStrips) {
  MakeSample(100000, 2, Wander);
  TSampleWaveView& view = ShowInView(&Sample(), 1012, 100);
  std::vector<TSampleWaveView::TPlayPosition> playing;
  view.SetPlayPositionSource(
      [&playing](const TSample&, std::vector<TSampleWaveView::TPlayPosition>& out) { out = playing; });
  ClearDirty();
  view.OnUpdate();
  EXPECT_TRUE(mFrame->DirtyRects().empty()) << "silence changes nothing";

  // Playback starts: frames 20000 (left only, x 206) and 70000 (both, x 706); one outside.
  playing = {{20000, 0.0f}, {70000, 0.5f}, {100000, 1.0f}};
  view.OnUpdate();
  // Frame 100000 is one past the last frame, 99999, so it is dropped and gets no strip either.
  EXPECT_EQ(view.PlayPositions(), (std::vector<TSampleWaveView::TPlayPosition>{{20000, 0.0f}, {70000, 0.5f}}));
  // 100 frames a column put frame 20000 at x 6 + 200 = 206. A strip is 128 px wide and centred on
  // its line, so it starts at 206 - 64 = 142.
  EXPECT_EQ(mFrame->DirtyRects(), (std::vector<TRectT<int>>{{142, 0, 128, 100}, {642, 0, 128, 100}}));
  TPtr<TSurface> surface = Paint();
  const TColor play = mColours->mAutomation_Marker_Play.Value();
  EXPECT_EQ(Pixel(*surface, 206, 10), play);
  EXPECT_FALSE(Pixel(*surface, 206, 90) == play) << "a left-only voice marks the upper half";
  EXPECT_EQ(Pixel(*surface, 706, 90), play);

  // One voice moves on: only its old and new strips.
  ClearDirty();
  playing = {{20000, 0.0f}, {70500, 0.5f}};
  view.OnUpdate();
  // The line moves from x 706 to 711; the new strip, at 647, comes before the old one, at 642. The
  // voice at 206 stays where it was and adds none.
  EXPECT_EQ(mFrame->DirtyRects(), (std::vector<TRectT<int>>{{647, 0, 128, 100}, {642, 0, 128, 100}}));

  // Playback stops: the lines go in the next update.
  ClearDirty();
  playing.clear();
  view.OnUpdate();
  EXPECT_TRUE(view.PlayPositions().empty());
  EXPECT_EQ(mFrame->DirtyRects().size(), 2u);
  surface = Paint();
  EXPECT_FALSE(Pixel(*surface, 206, 10) == play);
  EXPECT_FALSE(Pixel(*surface, 711, 90) == play);
}

TEST_F(SampleWaveViewDrawingTest, ACursorBlanksItsColumnAndDashesItInTheSelectionColour) {
  MakeSample(2000, 2, [](int, unsigned i) { return float(20000.0 * std::sin(i * 0.05)); });
  // Equal ends make the selection a cursor. Frame 1000 at 10 frames a column is column 100, or x
  // 106.
  Sample().SetSelectionRange(1000, 1000);
  Sample().SetSelectedChannel(TAudioTypes::kChannelMixRight);
  TSampleWaveView& view = ShowInView(&Sample(), 212, 120);
  // With the focus the dashes take the active selection colour; the standby colour belongs to a
  // view without it.
  view.TakeFocus();
  const TPtr<TSurface> surface = Paint();
  // Column 100 of the right channel's band (rows 62 .. 119): dashes of two every four.
  const TColor dash = mColours->mSelection_Back.Value();
  const TColor back = mColours->mMain_Back.Value();
  std::string column;
  for (int y = 60; y < 72; ++y) {
    const TColor pixel = Pixel(*surface, 106, y);
    // Any colour other than dash and background becomes a plus sign, so waveform left in the
    // blanked column would break the pattern. The first two rows, 60 and 61, lie above the right
    // channel's band and are cut off below.
    column += pixel == dash ? '#' : pixel == back ? '.' : '+';
  }
  EXPECT_EQ(column.substr(2), "##..##..##");
  EXPECT_FALSE(Pixel(*surface, 106, 20) == dash) << "the left channel's band keeps its waveform";
}

TEST_F(SampleWaveViewDrawingTest, NoticesNameWhyLoopsDoNotPlayAndThatPreviewsBypassTheInstrument) {
  // Silence draws nothing but the zero line at row 60, so any other coloured row between the
  // handles belongs to a notice.
  MakeSample(2000, 1, [](int, unsigned) { return 0.0f; });
  Sample().mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
  TSampleWaveView& view = ShowInView(&Sample(), 412, 120);
  const auto textRows = [this](const TSurface& surface) {
    std::vector<int> rows;
    const TColor back = mColours->mMain_Back.Value();
    // Between the loop handles at the wave area's ends.
    for (int y = 0; y < 120; ++y) {
      for (int x = 24; x < 388; ++x) {
        if (!(Pixel(surface, x, y) == back) && y != 60) {
          // The break adds a row once, however many pixels of text it holds, so two lists can be
          // compared directly.
          rows.push_back(y);
          break;
        }
      }
    }
    return rows;
  };
  EXPECT_TRUE(textRows(*Paint()).empty()) << "a loop that plays needs no notice";
  EXPECT_FALSE(view.IsLoopPlaybackDisabled());

  // The loop mode stays on forward. The one-shot trigger alone disables loop playback, and the
  // next paint shows it.
  Sample().mOneShotTrigger.SetValue(true);
  EXPECT_TRUE(view.IsLoopPlaybackDisabled());
  const TPtr<TSurface> oneShot = Paint();
  ExpectSurfaceMatchesGoldenImage(*oneShot, "views/SampleWaveLoopDisabledNotice");
  const std::vector<int> oneLine = textRows(*oneShot);
  ASSERT_FALSE(oneLine.empty());
  EXPECT_LT(oneLine.back(), 117);

  // The preview notice needs the focus and takes two lines, so it starts higher.
  TPlayerPrefs::Instance()->mSampleEditorPrehearSampleSelections.SetValue(true);
  // The preference alone must not change the rows. Painting before and after TakeFocus separates
  // the two conditions of the preview notice.
  EXPECT_EQ(textRows(*Paint()), oneLine) << "without the focus";
  view.TakeFocus();
  const std::vector<int> twoLines = textRows(*Paint());
  ASSERT_FALSE(twoLines.empty());
  EXPECT_LT(twoLines.front(), oneLine.front() - 8);
}

TEST_F(SampleWaveViewDrawingTest, TheWaveformPageShowsTheSongsSelectedSample) {
  mSong->Instruments().At(0)->SampleGenerator().InsertSample(1);
  // Fills sample 0 and leaves sample 1 without frames, so the page also has to follow the
  // selection to an empty sample.
  MakeSample(4000, 1, Wander);
  mSong->SelectSample(0);
  CopyShippedScrollBarArrows();
  const TPtr<TSampleWaveformPageView> page = new TSampleWaveformPageView(mSong.Get());
  page->SetSize(300, 100);
  // The sample was selected before the page was built, so the constructor has to pick up the
  // current selection. The later switch to sample 1 must then arrive without any call on the page.
  EXPECT_EQ(page->WaveView().ShownSample(), &Sample(0));
  EXPECT_EQ(page->Editor().Width(), 300) << "the editor page fills the page";
  EXPECT_EQ(&page->WaveView(), &page->Editor().WaveView());
  mSong->SelectSample(1);
  EXPECT_EQ(page->WaveView().ShownSample(), &Sample(1));
}

}  // namespace
