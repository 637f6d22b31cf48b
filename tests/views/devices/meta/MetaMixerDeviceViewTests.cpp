// The Meta Mixer view and its weight graph: the segments the weights give, their drawing
// (boundaries, letters, "No output"), the graph following a box edit and its undo at once, the
// captions over the destination boxes, the registry's view.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "app/graphics/surface/Surface.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MetaMixerDevice.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/MetaMixerDeviceView.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using TSegment = TMetaMixerWeightGraphView::TSegment;

// Follows three mixer weights from numbers to pixels, from the bare arithmetic up to a live device
// view. The segment arithmetic is tested through static functions, then the graph is drawn alone
// into a small surface and probed pixel by pixel, and last the whole device view is shown to check
// repainting, undo and layout. A graph takes its weights from the device when it is attached, so
// the drawing tests set the weights first and draw afterwards. Dirty rectangles belong to the
// shared frame, so a repaint check starts by painting away what is already pending.
class MetaMixerDeviceViewTest : public MetaDeviceViewTest {
protected:
  static TColor Theme(TObservableBaseType<TColor> TSkinColors::*member) { return (TSkinColors::Instance()->*member).Value(); }
  // Segments are expected at a share of 0.5 and the empty bar at 0.75. Both mix the same two theme
  // colours, so the expected pixels follow the skin.
  static TColor Blended(float share) {
    TColor colour = Theme(&TSkinColors::mMain_Back);
    colour.Blend(Theme(&TSkinColors::mAutomation_Line_Fill), share);
    return colour;
  }
  // The graph drawn alone at (10, 10); its inner area starts at (11, 11).
  TPtr<TSurface> DrawGraph(TMetaMixerDevice& device) {
    // A new graph is made on each call, at the same place, so a second drawing shows the weights
    // set since the first.
    mGraph = new TMetaMixerWeightGraphView(&device);
    Put(mGraph.Get(), 10, 10);
    TPtr<TSurface> canvas = Canvas(200, 100);
    mFrame->DrawTree(*canvas);
    return canvas;
  }
  // The pixels in the inner rows 2 .. h - 3 of the columns [from, to) that differ from the colour.
  static int Differing(TSurface& canvas, int from, int to, const TColor& colour) {
    int count = 0;
    for (int x = from; x < to; ++x) {
      // With a height of 51 the inner area has 49 rows, and this visits rows 2 to 46, which keeps
      // the outline at the top and bottom out of the count.
      for (int y = 11 + 2; y < 11 + TMetaMixerWeightGraphView::kHeight - 2 - 2; ++y) {
        count += canvas.GetPixel({x, y}) != colour ? 1 : 0;
      }
    }
    return count;
  }
  // The weights go straight into the parameters. The narrow-segment case relies on 111 and 2 being
  // kept as they are, because their ratio is what gives B two pixels.
  static void SetWeights(TMetaMixerDevice& device, float a, float b, float c) {
    device.WeightParameter(0).mValue = a;
    device.WeightParameter(1).mValue = b;
    device.WeightParameter(2).mValue = c;
  }

  // One overlapping rectangle is enough, so a repaint asked for by something else that covers the
  // view counts too. The answer means something only after the pending rectangles have been
  // painted.
  bool IsDirty(const TView& view) const {
    for (const TRectT<int>& dirty : mFrame->DirtyRects()) {
      if (dirty.Intersects(view.AbsoluteRect())) {
        return true;
      }
    }
    return false;
  }
  // The canvas is thrown away. What matters is that painting empties the frame's dirty list, so
  // that a later IsDirty sees new requests alone.
  void PaintDirty() {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->PaintDirtyRects(*canvas);
  }

  TPtr<TMetaMixerWeightGraphView> mGraph;
};

TEST_F(MetaMixerDeviceViewTest, TheWeightsShareTheInnerWidthTruncatedAndNothingSumsToNoOutput) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Segments are given as weight index, offset and width, in pixels of the inner area.
  struct TCase {
    std::array<float, 3> mWeights;
    std::vector<TSegment> mSegments;
    bool mOutput;
  };
  // Each width is the weight's share of 113, cut to whole pixels, and the next offset adds the cut
  // widths. For 0.5 three times, 113 / 3 = 37.67 gives 37, so the offsets are 0, 37 and 74 and two
  // pixels stay over. For 0.25 and 0.75 the shares 28.25 and 84.75 give 28 and 84. A weight whose
  // width comes to zero has no entry, yet the others keep their index.
  const TCase cases[] = {
      {{0.5f, 0.5f, 0.5f}, {{0, 0, 37}, {1, 37, 37}, {2, 74, 37}}, true},
      {{1.0f, 0.0f, 0.0f}, {{0, 0, 113}}, true},
      {{0.0f, 0.25f, 0.75f}, {{1, 0, 28}, {2, 28, 84}}, true},
      {{1.0f, 0.001f, 0.0f}, {{0, 0, 112}}, true},  // B's share truncates to nothing
      {{0.0f, 0.0f, 0.0f}, {}, false},
      {{-0.5f, 0.2f, 0.1f}, {}, false},
      {{kNan, 0.5f, 0.5f}, {}, false},
      {{kInf, 0.5f, 0.5f}, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mWeights[0]) + " " + std::to_string(c.mWeights[1]) + " " +
                 std::to_string(c.mWeights[2]));
    EXPECT_EQ(TMetaMixerWeightGraphView::Segments(c.mWeights, 113), c.mSegments);
    // The four cases without output have sums of zero, about -0.2, NaN and infinity, none of which
    // can serve as a divisor for the shares.
    EXPECT_EQ(TMetaMixerWeightGraphView::HasOutput(c.mWeights), c.mOutput);
  }
}

TEST_F(MetaMixerDeviceViewTest, TheDefaultsDrawThreeLetteredSegmentsWithBoundaries) {
  TMetaMixerDevice& device = InsertMeta<TMetaMixerDevice>(Chain(), 1);
  const TPtr<TSurface> canvas = DrawGraph(device);
  EXPECT_EQ(mGraph->Weights(), (std::array<float, 3>{0.5f, 0.5f, 0.5f})) << "filled when attached";
  const TColor edge = Theme(&TSkinColors::mAutomation_Line_Edge);
  const TColor back = Theme(&TSkinColors::mMain_Back);
  const TColor fill = Blended(0.5f);
  const int y = 11 + 20;
  EXPECT_EQ(canvas->GetPixel({10, y}), back) << "the view's own edge";
  EXPECT_EQ(canvas->GetPixel({11, y}), edge);
  // Boundaries at inner offsets 37 and 74: edge, background, edge.
  for (int o : {37, 74}) {
    // A boundary is three pixels wide and centred on the offset where the next segment begins: the
    // one at 37 covers offsets 36 to 38.
    EXPECT_EQ(canvas->GetPixel({11 + o - 1, y}), edge) << o;
    EXPECT_EQ(canvas->GetPixel({11 + o, y}), back) << o;
    EXPECT_EQ(canvas->GetPixel({11 + o + 1, y}), edge) << o;
  }
  // 113 - 111 pixels lost by the truncation keep the fill before the outline.
  EXPECT_EQ(canvas->GetPixel({11 + 111, y}), fill);
  EXPECT_EQ(canvas->GetPixel({11 + 112, y}), edge) << "the outline";
  // Each segment carries its letter.
  EXPECT_GT(Differing(*canvas, 11 + 2, 11 + 36, fill), 0);
  // The column ranges leave out the boundary pixels 36 to 38 and 73 to 75, since those differ from
  // the fill as well and would pass for a letter.
  EXPECT_GT(Differing(*canvas, 11 + 39, 11 + 73, fill), 0);
  EXPECT_GT(Differing(*canvas, 11 + 76, 11 + 111, fill), 0);
}

TEST_F(MetaMixerDeviceViewTest, OneWeightFillsTheBarNarrowSegmentsLoseTheirLetterAndNothingSaysNoOutput) {
  TMetaMixerDevice& device = InsertMeta<TMetaMixerDevice>(Chain(), 1);
  const TColor edge = Theme(&TSkinColors::mAutomation_Line_Edge);
  const TColor back = Theme(&TSkinColors::mMain_Back);
  const TColor fill = Blended(0.5f);

  SetWeights(device, 1.0f, 0.0f, 0.0f);
  TPtr<TSurface> canvas = DrawGraph(device);
  EXPECT_EQ(Differing(*canvas, 11 + 2, 11 + 40, fill), 0) << "no boundary on the left half";
  EXPECT_EQ(Differing(*canvas, 11 + 70, 11 + 111, fill), 0) << "no boundary on the right half";
  // The one segment spans the whole bar, so its letter is centred near offset 56, inside the range
  // that the two checks before leave out.
  EXPECT_GT(Differing(*canvas, 11 + 40, 11 + 70, fill), 0) << "the letter A in the middle";

  // B: int(2 / 113 * 113)... a share of 2 pixels, narrower than the letter + 1.
  SetWeights(device, 111.0f, 2.0f, 0.0f);
  // A gets 111 pixels, so B starts at offset 111 and its boundary covers 110 to 112. The last of
  // these is also the column of the outline.
  canvas = DrawGraph(device);
  const int y = 11 + 20;
  EXPECT_EQ(canvas->GetPixel({11 + 110, y}), edge);
  EXPECT_EQ(canvas->GetPixel({11 + 111, y}), back);
  EXPECT_EQ(canvas->GetPixel({11 + 112, y}), edge);
  // Differing would count the boundary here, so this looks for pixels that are neither edge,
  // background nor fill.
  int letterPixels = 0;
  for (int row = 11 + 2; row < 11 + 47; ++row) {
    for (int x = 11 + 109; x < 11 + 113; ++x) {
      const TColor pixel = canvas->GetPixel({x, row});
      letterPixels += pixel != edge && pixel != back && pixel != fill ? 1 : 0;
    }
  }
  EXPECT_EQ(letterPixels, 0) << "no letter in a 2-pixel segment";

  SetWeights(device, 0.0f, 0.0f, 0.0f);
  canvas = DrawGraph(device);
  const TColor none = Blended(0.75f);
  // If both shares gave the same colour, the probes below could not tell the empty bar from a
  // filled one.
  EXPECT_NE(none, fill);
  EXPECT_EQ(canvas->GetPixel({11 + 3, 11 + 3}), none);
  EXPECT_EQ(canvas->GetPixel({11, 11 + 20}), edge);
  const int text = Differing(*canvas, 11 + 2, 11 + 111, none);
  EXPECT_GT(text, 0) << "\"No output\"";
  // The two margins mirror each other: offsets 2 to 19 on the left and 93 to 110 on the right of
  // 113 columns.
  EXPECT_EQ(Differing(*canvas, 11 + 2, 11 + 20, none), 0) << "centred, away from the left edge";
  EXPECT_EQ(Differing(*canvas, 11 + 93, 11 + 111, none), 0) << "centred, away from the right edge";
}

TEST_F(MetaMixerDeviceViewTest, AWeightBoxEditRepaintsTheGraphAtOnceAndUndoFollows) {
  TMetaMixerDevice& device = InsertMeta<TMetaMixerDevice>(Chain(), 1);
  TMetaMixerDeviceView& view = ShowView<TMetaMixerDeviceView>(device);
  TMetaMixerWeightGraphView& graph = *view.WeightGraph();
  EXPECT_EQ(graph.Weights()[1], 0.5f);
  // Showing the view leaves rectangles pending, which have to go before the graph can be seen as
  // clean.
  PaintDirty();
  EXPECT_FALSE(IsDirty(graph));
  const float raised = ExpectValueBoxDragEditsOneUndoStep(*view.WeightBox(1), device.WeightParameter(1));
  EXPECT_GT(raised, 0.5f);
  EXPECT_EQ(graph.Weights()[1], 0.5f) << "the undo reached the graph";
  EXPECT_EQ(graph.Weights()[0], 0.5f) << "only B's notifier wrote";

  PaintDirty();
  // The write goes to the parameter and not through the box, so the repaint has to come from the
  // graph following its device.
  device.WeightParameter(1).mValue = 0.0f;
  EXPECT_EQ(graph.Weights()[1], 0.0f);
  EXPECT_TRUE(IsDirty(graph)) << "the graph asked for a repaint";
  // Every input slider edits its input as one step.
  ExpectEverySliderEditsOneUndoStep(view, 3);
}

TEST_F(MetaMixerDeviceViewTest, TheCaptionsStandOverTheDestinationBoxesAndTheTooltipsAreTheMixersOwn) {
  TMetaMixerDevice& device = InsertMeta<TMetaMixerDevice>(Chain(), 1);
  TMetaMixerDeviceView& view = ShowView<TMetaMixerDeviceView>(device);
  TMetaDeviceLinkViewCreator& creator = *view.LinkViewCreators()[0];
  // An ASSERT, because the box is dereferenced next and a null one has to end the test here.
  ASSERT_NE(creator.MinValueBox(), nullptr);
  const TRectT<int> minimum = creator.MinValueBox()->AbsoluteRect();
  const TRectT<int> maximum = creator.MaxValueBox()->AbsoluteRect();
  struct TCase {
    int mIndex;
    const char* mText;
    int mX;
    int mY;
  };
  // The captions stand 18 pixels above the boxes. "Scaling" is placed from the right edge of the
  // maximum box, 17 pixels further on.
  const TCase cases[] = {{0, "Min", minimum.mX, minimum.mY - 18},
                         {1, "Max", maximum.mX, maximum.mY - 18},
                         {2, "Scaling", maximum.mX + maximum.mWidth + 17, maximum.mY - 18}};
  for (const TCase& c : cases) {
    TTextView* caption = view.RangeCaption(c.mIndex);
    ASSERT_NE(caption, nullptr) << c.mText;
    EXPECT_EQ(Text(caption->CurrentText()), c.mText);
    EXPECT_EQ(caption->AbsolutePosition(), TPointT<int>(c.mX, c.mY)) << c.mText;
    EXPECT_EQ(caption->Alignment(), 1);
  }
  EXPECT_EQ(Text(view.WeightGraph()->Tooltip()),
            "Output = A*WeightA + B*WeightB + C*WeightC) / (WeightA + WeightB + WeightC).");
  // One pixel of edge on each side leaves the 113 by 49 inner area that the segment and pixel
  // tests count in.
  EXPECT_EQ(view.WeightGraph()->Size(), TPointT<int>(115, 51));
  EXPECT_EQ(Text(view.InputSlider(2)->Tooltip()),
            "Connect the outputs of other Meta Devices to these inputs, then mix them together using the Weight "
            "controls.");
  // The tooltip is read from the box's parent, not from the box itself.
  EXPECT_EQ(Text(view.WeightBox(1)->Parent()->Tooltip()), "Determines how much of Input B is mixed into the final output.");
  // The graph sits right of the input rows, the meter right of the main column.
  EXPECT_GT(view.WeightGraph()->AbsolutePosition().mX, view.WeightBox(0)->AbsoluteRect().mX + 90);
}

TEST_F(MetaMixerDeviceViewTest, TheRegistryBuildsTheMixerView) {
  // The kind is passed as text beside the two types, so renaming the device kind means changing
  // this string too.
  ExpectKindMakesView<TMetaMixerDeviceView, TMetaMixerDevice>(u"TMetaMixerDevice");
}

}  // namespace
