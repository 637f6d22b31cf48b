// The ruler's ticks and labels in its four placements, recorded as line and label positions on
// a surface that notes what is drawn on it; gridding only the visible span; the velocity ruler
// that can label nothing but its ends.

#include "views/envelope_editor/RulerView.h"

#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "tests/app/SurfaceTestSupport.h"
#include "tests/gui/support/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One recorded tick. The defaulted comparison lets a whole expected vector be checked at once,
// which also fixes the order of drawing.
struct TLine {
  bool mVertical;
  int mX;
  int mY;
  int mLength;
  bool mMajor;
  bool operator==(const TLine&) const = default;
};

// Used by the test framework to print a mismatch: a major vertical tick at 10,20 with length 20
// reads "vM(10,20 20)".
std::ostream& operator<<(std::ostream& out, const TLine& line) {
  return out << (line.mVertical ? "v" : "h") << (line.mMajor ? "M" : "m") << "(" << line.mX << "," << line.mY
             << " " << line.mLength << ")";
}

struct TLabel {
  TRectT<int> mRect;
  std::string mText;
  bool operator==(const TLabel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TLabel& label) {
  return out << label.mText << "@(" << label.mRect.mX << "," << label.mRect.mY << " " << label.mRect.mWidth << "x"
             << label.mRect.mHeight << ")";
}

// Notes the tick lines drawn on it (by their colour: major or minor) before drawing them.
class TTickRecordingSurface : public THeadlessSurface {
public:
  TTickRecordingSurface(int width, int height, const TColor& major, const TColor& minor)
      : THeadlessSurface(width, height, 32, kPixelFormatBgra32), mMajor(major), mMinor(minor) {}

  // Both overrides record first and then draw through the base class, so the surface still behaves
  // like a normal headless one.
  void DrawVerticalLine(const TPointT<int>& point, int length, const TColor& colour, float alpha) override {
    Record(true, point, length, colour);
    THeadlessSurface::DrawVerticalLine(point, length, colour, alpha);
  }
  void DrawHorizontalLine(const TPointT<int>& point, int length, const TColor& colour, float alpha) override {
    Record(false, point, length, colour);
    THeadlessSurface::DrawHorizontalLine(point, length, colour, alpha);
  }

  std::vector<TLine> mLines;

private:
  // Lines in other colours are dropped, so the two colours given to the constructor must equal the
  // ruler's exactly, or no ticks are seen.
  void Record(bool vertical, const TPointT<int>& point, int length, const TColor& colour) {
    if (colour == mMajor || colour == mMinor) {
      mLines.push_back({vertical, point.mX, point.mY, length, colour == mMajor});
    }
  }
  TColor mMajor;
  TColor mMinor;
};

// Keeps the rectangle and text handed to DrawLabel, before any clipping on the surface, so a label
// reaching past the ruler's end is recorded in full.
class TLabelRecordingRuler : public TRulerView {
public:
  using TRulerView::TRulerView;
  std::vector<TLabel> mLabels;

protected:
  void DrawLabel(TSurface& surface, const TRectT<int>& rect, const TString& text, const TColor& colour) override {
    mLabels.push_back({rect, text.ToStdString()});
    TRulerView::DrawLabel(surface, rect, text, colour);
  }
};

// Labels every 20 units, ticks every 5, text "t<time>", 10 px wide.
class TTestGridConverter : public TPixelTimeConverter {
public:
  void GetGridSteps(double& labelStep, double& tickStep) override {
    labelStep = 20;
    tickStep = 5;
  }
  // The ruler adds 8 to this along its length, which gives the 18 in the expected label
  // rectangles.
  int LabelWidth() override { return 10; }
  TString TimeToText(double time) override { return TString(("t" + std::to_string(int(time))).c_str()); }
};

class RulerViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    mFrame = new TMainFrameView();
    mFrame->SetSize(600, 300);
    TColor back = mColours->mMain_Back.Value();
    // Both start as the grid colour and are blended with the background by different amounts. This
    // has to repeat the ruler's own mixing, since Record matches exact colours.
    mMajor = mMinor = mColours->mAutomation_Grid.Value();
    mMajor.Blend(back, 0.55f);
    mMinor.Blend(back, 0.3f);
  }
  void TearDown() override {
    mFrame = nullptr;
    ForgetGuiInputState();
    SkinTest::TearDown();
  }

  // The ruler becomes a child of the frame as well as being returned. A test that adds several has
  // to remove the earlier one itself.
  TPtr<TLabelRecordingRuler> AddRuler(TPixelTimeConverter* converter, int placement, const TRectT<int>& rect) {
    TPtr<TLabelRecordingRuler> ruler = new TLabelRecordingRuler(converter, placement);
    ruler->SetPosition(rect.mX, rect.mY);
    ruler->SetSize(rect.mWidth, rect.mHeight);
    mFrame->InsertChild(ruler.Get(), mFrame->ChildCount());
    return ruler;
  }
  // Draws the ruler directly instead of through the frame. The ticks still land at the ruler's
  // position in the frame, so expected coordinates include its origin, and the clip is given in
  // the same coordinates.
  TPtr<TTickRecordingSurface> Paint(TRulerView& ruler, const TRectT<int>& clip = {0, 0, 600, 300}) {
    TPtr<TTickRecordingSurface> surface = new TTickRecordingSurface(600, 300, mMajor, mMinor);
    surface->SetClipRect(clip);
    ruler.Draw(*surface);
    return surface;
  }
  int LineHeight() { return Port().Font(kFontRoleStandard)->LineHeight(*THeadlessSurface::Make(1, 1)); }

  TPtr<TMainFrameView> mFrame;
  TColor mMajor;
  TColor mMinor;
};

TEST_F(RulerViewTest, PlacesTicksAndLabelsOnTheEdgesOfEachPlacement) {
  const TPtr<TTestGridConverter> converter = new TTestGridConverter();
  converter->mTimePerPixel = 0.5;  // a tick every 10 px, a label every 40
  const int lineHeight = LineHeight();
  ASSERT_GT(lineHeight, 0);
  for (int placement = 0; placement < 4; ++placement) {
    // Placements 0 and 1 are horizontal with vertical ticks, 2 and 3 are vertical with horizontal
    // ticks. The rectangles are the same with width and height swapped.
    const bool horizontal = placement < 2;
    const TRectT<int> rect = horizontal ? TRectT<int>{10, 20, 95, 20} : TRectT<int>{10, 20, 20, 95};
    const TPtr<TLabelRecordingRuler> ruler = AddRuler(converter.Get(), placement, rect);
    const TPtr<TTickRecordingSurface> surface = Paint(*ruler);
    std::vector<TLine> lines;
    std::vector<TLabel> labels;
    // Times 0 .. 45 over 95 px: the grid ends at the last whole tick before 47.5 + 5.
    for (int tick = 0; tick < 10; ++tick) {
      const int along = (horizontal ? 10 : 20) + tick * 10;
      // Labels lie 20 units apart and ticks 5, so one tick in four is major: ticks 0, 4 and 8.
      const bool major = tick % 4 == 0;
      // Major ticks cross the whole 20 pixels. Minor ones take 10 and touch the near edge in
      // placements 0 and 2, the far edge in 1 and 3: in placement 1 they start at 30 and end at 20
      // + 20 = 40.
      const int crossStart = major || placement == 0 || placement == 2 ? (horizontal ? 20 : 10)
                                                                         : (horizontal ? 30 : 20);
      const int length = major ? 20 : 10;
      lines.push_back(horizontal ? TLine{true, along, crossStart, length, major}
                                 : TLine{false, crossStart, along, length, major});
      if (major) {
        const std::string text = "t" + std::to_string(tick * 5);
        // Labels sit at the edge away from the minor ticks. Where that is the far edge, the line
        // height is subtracted from it (40 or 30), so the expectation follows the font in use.
        switch (placement) {
          case 0: labels.push_back({{along, 40 - lineHeight, 18, 10}, text}); break;
          case 1: labels.push_back({{along, 20, 18, 10}, text}); break;
          case 2: labels.push_back({{30 - lineHeight, along, 14, 18}, text}); break;
          default: labels.push_back({{10, along, 14, 18}, text}); break;
        }
      }
    }
    EXPECT_EQ(surface->mLines, lines) << "placement " << placement;
    EXPECT_EQ(ruler->mLabels, labels) << "placement " << placement;
    mFrame->RemoveChild(ruler.Get());
  }
}

TEST_F(RulerViewTest, GridsOnlyTheVisibleSpan) {
  const TPtr<TTestGridConverter> converter = new TTestGridConverter();
  converter->mTimePerPixel = 0.5;
  const TPtr<TLabelRecordingRuler> ruler = AddRuler(converter.Get(), TRulerView::kTopTicks, {10, 20, 280, 20});
  // Pixels 100 .. 140 of the ruler: times 50 .. 70, the tick at 60 the only labelled one.
  const TPtr<TTickRecordingSurface> surface = Paint(*ruler, {110, 0, 40, 300});
  std::vector<int> ticks;
  for (const TLine& line : surface->mLines) {
    ticks.push_back(line.mX);
  }
  // The clip runs from 110 to 150 and the ruler starts at 10. The tick at 150 lies on the clip's
  // end and is still drawn.
  EXPECT_EQ(ticks, (std::vector<int>{110, 120, 130, 140, 150}));
  ASSERT_EQ(ruler->mLabels.size(), 1u);
  EXPECT_EQ(ruler->mLabels[0].mText, "t60");
  EXPECT_EQ(ruler->mLabels[0].mRect.mX, 130);
}

TEST_F(RulerViewTest, TightVelocityRulerLabelsBothEnds) {
  const TPtr<TVelocityPixelTimeConverter> velocity = new TVelocityPixelTimeConverter();
  // A height of 31 leaves 30 pixels between first and last, and 30 × 128 / 30 = 128, so the whole
  // range just fits. The values fall downwards: 128, shown as hexadecimal 80, is at y = 5 and 0 at
  // y = 5 + 30 = 35.
  velocity->mTimePerPixel = 128.0 / 30.0;
  const TPtr<TLabelRecordingRuler> ruler = AddRuler(velocity.Get(), TRulerView::kRightTicks, {5, 5, 20, 31});
  const TPtr<TTickRecordingSurface> surface = Paint(*ruler);
  ASSERT_EQ(ruler->mLabels.size(), 2u);
  EXPECT_EQ(ruler->mLabels[0].mText, "80");
  EXPECT_EQ(ruler->mLabels[0].mRect.mY, 5);
  EXPECT_EQ(ruler->mLabels[1].mText, "0");
  EXPECT_EQ(ruler->mLabels[1].mRect.mY, 35);
  // With so little room the two labelled ends are the only ticks, both at the full length of 20.
  EXPECT_EQ(surface->mLines, (std::vector<TLine>{{false, 5, 5, 20, true}, {false, 5, 35, 20, true}}));
}

TEST_F(RulerViewTest, NoteRulerLabelsEachOctave) {
  const TPtr<TNotePixelTimeConverter> notes = new TNotePixelTimeConverter();
  notes->mTimePerPixel = 0.25;  // 480 px for the ten octaves
  const TPtr<TLabelRecordingRuler> ruler = AddRuler(notes.Get(), TRulerView::kBottomTicks, {0, 0, 480, 24});
  Paint(*ruler);
  std::vector<std::string> texts;
  for (const TLabel& label : ruler->mLabels) {
    texts.push_back(label.mText);
    EXPECT_EQ(label.mRect.mWidth, notes->LabelWidth() + 8);
  }
  // 480 × 0.25 = 120 notes make ten octaves of 12, hence ten C labels. The eleventh marks the last
  // note, B-9, instead of a C beyond the range.
  EXPECT_EQ(texts, (std::vector<std::string>{"C-0", "C-1", "C-2", "C-3", "C-4", "C-5", "C-6", "C-7", "C-8", "C-9",
                                             "B-9"}));
}

}  // namespace
