// The "*Vivuz" panel: the page table (rows, widths, arrows, a stored count out of range), the
// arrows as undo steps that stop at the ends, the input row's captions, the redraw of every
// Min and Max box after any output's destination changed, and the registry.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "dsp/converters/ValueConverter.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/meta/VivuzDevice.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/meta/InstrumentLinkControls.h"
#include "views/devices/meta/VivuzDeviceView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// NewVivuz gives a device with a chosen page count and an empty undo history, ShownRows tells
// which output rows are visible, and the dirt helpers tell which areas of the frame wait for a
// repaint. A redraw test clears the dirt, makes one change and then asks which boxes became dirty.
class VivuzDeviceViewTest : public MetaDeviceViewTest {
protected:
  void SetUp() override {
    MetaDeviceViewTest::SetUp();
    mFrame->SetSize(1800, 300);
  }
  void TearDown() override {
    // The views are closed first, while the frame and song of the base fixture still exist.
    CloseMeta();
    MetaDeviceViewTest::TearDown();
  }
  TVivuzDevice& NewVivuz(int pages) {
    TVivuzDevice& device = InsertMeta<TVivuzDevice>(Chain(), 1);
    device.mVisiblePages.SetValue(pages);
    // Setup must leave no undo step behind; the tests count steps and expect the first undo to
    // take back their own action.
    mSong->ClearUndoHistory();
    return device;
  }
  static std::vector<int> ShownRows(const TVivuzDeviceView& view) {
    std::vector<int> shown;
    for (int i = 0; i < TVivuzDeviceView::kRowCount; ++i) {
      if (view.DestinationRow(i)->IsVisible()) {
        shown.push_back(i);
      }
    }
    return shown;
  }
  // Edges that merely touch do not count: a rectangle at x 0 with width 10 and one at x 10 fail
  // the test 10 < 10. A dirty neighbour therefore does not make a box look dirty.
  static bool Overlaps(const TRectT<int>& a, const TRectT<int>& b) {
    return a.mX < b.mX + b.mWidth && b.mX < a.mX + a.mWidth && a.mY < b.mY + b.mHeight && b.mY < a.mY + a.mHeight;
  }
  // Painting uses up the frame's dirty rectangles. The pixels do not matter, so a 1 by 1 surface
  // is enough.
  void ClearFrameDirt() {
    const TPtr<TMemoryTestSurface> scratch = TMemoryTestSurface::Make(1, 1);
    mFrame->PaintDirtyRects(*scratch);
  }
  // The view's absolute rectangle is compared, as the dirty list belongs to the frame. One partly
  // overlapping rectangle is enough.
  bool IsDirty(const TView& view) const {
    const std::vector<TRectT<int>>& dirty = mFrame->DirtyRects();
    return std::any_of(dirty.begin(), dirty.end(),
                       [&](const TRectT<int>& rect) { return Overlaps(rect, view.AbsoluteRect()); });
  }
};

TEST_F(VivuzDeviceViewTest, ThePagesShowTheInputRowAndFourOrNineRowsAndTheWidthFollows) {
  struct TCase {
    int mStored;
    int mShown;
    std::vector<int> mRows;
    bool mLeft;
    bool mRight;
  };
  // The last two cases store counts outside 0 to 2: 9 is shown as 2 pages and -4 as none. The
  // first page holds rows 0 to 3, the second adds rows 4 to 8.
  for (const TCase& page : std::vector<TCase>{{0, 0, {}, false, true},
                                               {1, 1, {0, 1, 2, 3}, true, true},
                                               {2, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, false},
                                               {9, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, false},
                                               {-4, 0, {}, false, true}}) {
    SCOPED_TRACE(page.mStored);
    TVivuzDevice& device = NewVivuz(page.mStored);
    TVivuzDeviceView& view = ShowView<TVivuzDeviceView>(device);
    EXPECT_EQ(view.VisiblePages(), page.mShown);
    EXPECT_EQ(ShownRows(view), page.mRows);
    EXPECT_TRUE(view.InputRow()->IsVisible());
    const int slider = view.InputSlider()->Width();
    const int row = view.DestinationRow(0)->Width();
    // Pages stand 4 apart with no gap after the last, hence the - 4, and 8 is added around them.
    // With rows 200 wide, two pages give 2 * 204 - 4 = 404. With no page the term is -4, so the
    // input slider sets the width.
    const int column = std::max(slider, (row + 4) * page.mShown - 4) + 8;
    EXPECT_EQ(view.MainColumn()->Width(), column);
    EXPECT_EQ(view.PageArrows().LeftArrow()->IsVisible(), page.mLeft);
    EXPECT_EQ(view.PageArrows().RightArrow()->IsVisible(), page.mRight);
    // A visible left arrow takes 14 and pushes the right arrow over by that much; the same 14 is
    // the difference between 18 and 32 in the content width.
    EXPECT_EQ(view.PageArrows().RightArrow()->Position(), TPointT<int>(column + (page.mLeft ? 14 : 0), 124 - 24));
    EXPECT_EQ(view.ContentWidth(), column + (page.mLeft && page.mRight ? 32 : 18));
    EXPECT_EQ(device.mVisiblePages.Value(), page.mStored) << "showing stores nothing";
    // The view points at the device, so it is closed before the device leaves the chain. Clearing
    // the history keeps the removal out of the next case.
    CloseMeta();
    Chain().RemoveDevice(&device, true);
    mSong->ClearUndoHistory();
  }
}

TEST_F(VivuzDeviceViewTest, TheArrowsStepThePagesAsUndoStepsWithinNoneToTwo) {
  TVivuzDevice& device = NewVivuz(1);
  TVivuzDeviceView& view = ShowView<TVivuzDeviceView>(device);
  // The captions name the columns of the rows below.
  std::vector<std::string> captions;
  // The whole list is compared, so the number and order of the captions are checked along with
  // their words.
  for (TTextView* text : ViewsOf<TTextView>(*view.InputRow())) {
    captions.push_back(Text(text->CurrentText()));
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Min", "Max", "Scaling"}));

  UserClick(*view.PageArrows().LeftArrow());
  EXPECT_EQ(device.mVisiblePages.Value(), 0);
  EXPECT_FALSE(view.PageArrows().LeftArrow()->IsVisible());
  EXPECT_EQ(view.MainColumn()->Width(), view.InputSlider()->Width() + 8) << "only the input slider";
  // The left arrow is hidden at page 0, so its offset of 14 is gone and the right arrow sits
  // directly at the column's edge.
  EXPECT_EQ(view.PageArrows().RightArrow()->Position().mX, view.MainColumn()->Width());
  UserClick(*view.PageArrows().RightArrow(), true);
  EXPECT_EQ(device.mVisiblePages.Value(), 0) << "right clicks do nothing";
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mVisiblePages.Value(), 1);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  EXPECT_EQ(ShownRows(view), (std::vector<int>{0, 1, 2, 3}));

  UserClick(*view.PageArrows().RightArrow());
  EXPECT_EQ(device.mVisiblePages.Value(), 2);
  EXPECT_FALSE(view.PageArrows().RightArrow()->IsVisible());
  // The arrow is hidden on the last page and cannot be clicked, so its action is called directly.
  // The limit must hold in the action itself and not depend on the arrow being hidden.
  view.PageArrows().RightArrow()->mLeftClickAction();
  EXPECT_EQ(device.mVisiblePages.Value(), 2) << "no third page";
}

TEST_F(VivuzDeviceViewTest, ADestinationChangeOfAnyOutputRedrawsEveryMinAndMaxBox) {
  TWidgetTestDevice& target = NewDevice({{u"Cutoff", TFilterDeviceParameter::kRamped, 20, 20000, 1000}});
  Parameter(0).SetValueConverter(new TValueConverter<float>(TRange<float>(20.0f, 20000.0f), TString(u"Hz"), TString(),
                                                            TString(u"%.1f"), TString(u"%g")));
  TVivuzDevice& device = NewVivuz(2);
  TVivuzDeviceView& view = ShowView<TVivuzDeviceView>(device);
  // Index 5 lies on the second page, which is why the device is opened with two pages.
  TMetaDeviceLinkViewCreator& six = *view.LinkViewCreators()[5];
  // Opening the view dirties the frame. Without this the boxes could count as redrawn before
  // anything changed; the loop below confirms that the Min boxes start out unmarked.
  ClearFrameDirt();
  for (const TPtr<TMetaDeviceLinkViewCreator>& creator : view.LinkViewCreators()) {
    EXPECT_FALSE(IsDirty(*creator->MinValueBox()));
  }
  ChooseIn(*six.EffectChooser(), Chain().IndexOfDevice(&target) + 1);
  six.ParameterChooser()->mBeforeOpenAction();
  ChooseIn(*six.ParameterChooser(), 2);
  ASSERT_EQ(device.Link(5).GetDestinationParameter(), &Parameter(0));
  // Only output 5 got a destination, yet all nine rows must be marked, since one change redraws
  // the boxes of the other outputs too.
  for (int i = 0; i < TVivuzDeviceView::kRowCount; ++i) {
    SCOPED_TRACE(i);
    const TMetaDeviceLinkViewCreator& creator = *view.LinkViewCreators()[size_t(i)];
    EXPECT_TRUE(IsDirty(*creator.MinValueBox()));
    EXPECT_TRUE(IsDirty(*creator.MaxValueBox()));
  }
  // The link's Max now formats in the unit of the destination, which is the text the redrawn box
  // has to show.
  TFilterDeviceParameter& max = device.Link(5).Max();
  EXPECT_NE(Text(max.ValueConverter()->ValueToString(max.mValue.Value(), max.ValueRange())).find("Hz"),
            std::string::npos);
}

TEST_F(VivuzDeviceViewTest, TheRegistryBuildsThePanelWithOneRowPerOutput) {
  ExpectKindMakesView<TVivuzDeviceView, TVivuzDevice>(u"TVivuzDevice");
  TVivuzDevice& device = NewVivuz(1);
  const TPtr<TVivuzDeviceView> view(new TVivuzDeviceView(&device));
  ASSERT_EQ(view->LinkViewCreators().size(), 9u);
  std::vector<TTextView*> texts = ViewsOf<TTextView>(*view->DestinationRow(8));
  ASSERT_FALSE(texts.empty());
  // Rows are counted from 0 but labelled from 1, so row 8 is "Out 9".
  EXPECT_EQ(Text(texts[0]->CurrentText()), "Out 9");
  EXPECT_GT(view->LinkViewCreators()[0]->RebuildCounts().mParameter, 0) << "the menus are filled";
}

}  // namespace
