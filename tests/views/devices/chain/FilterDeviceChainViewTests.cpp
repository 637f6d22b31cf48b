/*
 * Compares the row of device views with the filter chain it mirrors: order, positions, undo, drop
 * hint, scrolling and drawn pixels. A test that needs the chain calls ShowChain first, then
 * changes the chain and reads the outcome from the content view, often through Row. The other
 * tests fill a content view by hand, so placement can be checked without a chain behind it. Views
 * come from creators registered in SetUp, and TearDown lets the shown view go before it releases
 * the view factory.
 */
#include "views/devices/chain/FilterDeviceChainView.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "views/devices/DefaultFilterDeviceView.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The panels get their test view (300 wide), the mixer the generic one.
class FilterDeviceChainViewTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    RegisterFilterDeviceViewFactory();
    TFilterDeviceViewFactory::Instance()->RegisterViewCreators(
        {{TString(u"TPanelTestDevice"),
          [](TFilterDevice* device) { return TPtr<TFilterDeviceView>(new TPanelTestView(device)); }}});
    TGraphPortPrefs::Instance()->mVisualEffects.SetValue(false);
  }
  void TearDown() override {
    // A test that did not call ShowChain leaves this null and has nothing to take out of the
    // frame.
    if (mChainView) {
      mFrame->RemoveChild(mChainView.Get());
    }
    mChainView = nullptr;
    ReleaseFilterDeviceViewFactory();
    DeviceParameterWidgetTest::TearDown();
  }

  // Call this before Content or Row, which use mChainView without a check. Call it once a test: a
  // second call would replace the pointer while the first view stays in the frame, where TearDown
  // no longer finds it.
  TFilterDeviceChainView& ShowChain(int width = 400) {
    mChainView = new TFilterDeviceChainView(&Chain());
    mChainView->SetPosition(0, 0);
    mChainView->SetSize(width, 146);
    mFrame->InsertChild(mChainView.Get(), mFrame->ChildCount());
    return *mChainView;
  }
  TFilterDeviceChainContentView& Content() const { return *mChainView->Content(); }
  // The custom names of the devices of the views, in row order, with their x.
  std::vector<std::string> Row() const {
    std::vector<std::string> row;
    for (const TPtr<TFilterDeviceView>& view : Content().DeviceViews()) {
      const TString name = view->Device()->mCustomDeviceName.Value();
      // A device without a custom name reads "Mixer", so the mixer at the left margin gives
      // "Mixer@4". A panel that lost its name would show up here as a second "Mixer".
      row.push_back((name.IsEmpty() ? std::string("Mixer") : DeviceViewUtf8(name)) + "@" +
                    std::to_string(view->Position().mX));
    }
    return row;
  }

  TPtr<TFilterDeviceChainView> mChainView;
};

TEST_F(FilterDeviceChainViewTest, TheRowMirrorsTheChainsInsertsRemovalsAndSwapsAndTheirUndo) {
  ShowChain();
  const int mixer = Content().DeviceViews().front()->Width();
  // Left margin 4, the mixer, then a gap of 8. A panel takes 300 + 8 = 308, so with a mixer 100
  // wide A stands at 112 and B at 420.
  const int a = 4 + mixer + 8;
  EXPECT_EQ(Row(), (std::vector<std::string>{"Mixer@4", "A@" + std::to_string(a), "B@" + std::to_string(a + 308),
                                             "C@" + std::to_string(a + 616), "D@" + std::to_string(a + 924)}));
  // Four panels with their gaps, less the last gap of 8, plus the right margin of 4.
  EXPECT_EQ(Content().Width(), a + 4 * 308 - 8 + 4) << "the trailing spacing becomes the margin";

  // Held, so that the view made anew after the undo cannot take the old one's address.
  const TPtr<TFilterDeviceView> viewOfB = Content().FindDeviceView(&Device(2));
  {
    // The block ends the scope before Undo is called, so the removal is a finished step by then.
    const TManeuverScope step(mSong.Get());
    Chain().RemoveDevice(&Device(2), true);
  }
  EXPECT_EQ(Row(), (std::vector<std::string>{"Mixer@4", "A@" + std::to_string(a), "C@" + std::to_string(a + 308),
                                             "D@" + std::to_string(a + 616)}));
  mSong->Undo();
  EXPECT_EQ(Row().at(2), "B@" + std::to_string(a + 308));
  EXPECT_NE(Content().FindDeviceView(&Device(2)), viewOfB.Get()) << "a new view from the factory";

  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    // A and C trade places around B. The panels are equally wide, so the x values stay and just
    // the names at them change.
    Chain().SwapDevices(&Device(1), &Device(3));
  }
  EXPECT_EQ(Row().at(1), "C@" + std::to_string(a));
  EXPECT_EQ(Row().at(3), "A@" + std::to_string(a + 616));
  EXPECT_EQ(Content().ChildAt(1), Content().DeviceViews().at(1).Get()) << "children follow the list";
  mSong->Undo();
  EXPECT_EQ(Row().at(1), "A@" + std::to_string(a));
}

TEST_F(FilterDeviceChainViewTest, InsertingInFrontPlacesAtTheMarginAndAWidthChangeMovesOnlyTheFollowers) {
  const TPtr<TFilterDeviceChainContentView> row = new TFilterDeviceChainContentView();
  mFrame->InsertChild(row.Get(), mFrame->ChildCount());
  const TPtr<TFilterDeviceView> first = new TPanelTestView(&Device(1));
  row->InsertDeviceView(first.Get(), 0);
  const TPtr<TFilterDeviceView> second = new TPanelTestView(&Device(2));
  // Index 0 again, so the view already there has to make room: it goes from 4 to 4 + 300 + 8 =
  // 312.
  row->InsertDeviceView(second.Get(), 0);
  EXPECT_EQ(second->Position().mX, 4);
  EXPECT_EQ(first->Position().mX, 4 + second->Width() + 8);

  const TPtr<TFilterDeviceView> third = new TPanelTestView(&Device(3));
  // Index 2 equals the number of views and appends. The row order is now second, first, third.
  row->InsertDeviceView(third.Get(), 2);
  const int before = second->Position().mX;
  const int firstBefore = first->Position().mX;
  second->ToggleMaximized();  // minimised: narrower
  ASSERT_LT(second->Width(), 300);
  EXPECT_EQ(second->Position().mX, before);
  EXPECT_EQ(first->Position().mX, 4 + second->Width() + 8);
  EXPECT_LT(first->Position().mX, firstBefore);
  // The first view still has its full 300, so the distance to the third stays 308 although both
  // moved left.
  EXPECT_EQ(third->Position().mX, first->Position().mX + 308);
  // TearDown knows just mChainView, so a row made by the test is taken out here.
  mFrame->RemoveChild(row.Get());
}

TEST_F(FilterDeviceChainViewTest, TheDropHintNeedsTheFlagNoVisibleDeviceAndNoShownMixer) {
  const TPtr<TFilterDeviceChainContentView> empty = new TFilterDeviceChainContentView();
  EXPECT_FALSE(empty->IsShowingDropHint()) << "not enabled";
  empty->SetDropHintEnabled(true);
  EXPECT_TRUE(empty->IsShowingDropHint());
  empty->SetFitToContent(true);
  EXPECT_EQ(empty->Width(), 60) << "fit to content keeps room for the hint";
  const TPtr<TFilterDeviceView> view = new TPanelTestView(&Device(1));
  empty->InsertDeviceView(view.Get(), 0);
  EXPECT_FALSE(empty->IsShowingDropHint());

  TFilterDeviceChainView& chainView = ShowChain();
  // Index 0 is the mixer and stays. The devices behind a removed one move up, so index 1 is the
  // next to go until one device is left.
  while (Chain().DeviceCount() > 1) {
    Chain().RemoveDevice(&Device(1), true);
  }
  Content().SetDropHintEnabled(true);
  EXPECT_FALSE(Content().IsShowingDropHint()) << "the mixer shows";
  chainView.HideMixerDevice();
  // Hiding keeps the mixer's view in the list, so the hint depends on visible views and not on an
  // empty list.
  EXPECT_FALSE(Content().DeviceViews().front()->IsVisible());
  EXPECT_TRUE(Content().IsShowingDropHint());
}

TEST_F(FilterDeviceChainViewTest, ScrollingIntoViewCentresOnlyWhatIsNotFullyVisibleAndTheWheelScrolls64) {
  TFilterDeviceChainView& chainView = ShowChain(500);
  // If the row fitted into 500, the scroll position could not move and the checks below would say
  // nothing.
  ASSERT_TRUE(Content().ExceedsViewport());
  Content().ScrollDeviceIntoView(&Device(0), false);
  EXPECT_EQ(Content().GetScrollPosition().mX, 0) << "the mixer is fully visible";

  const TFilterDeviceView& c = *Content().FindDeviceView(&Device(3));
  Content().ScrollDeviceIntoView(&Device(3), false);
  // The free space is split evenly: a panel of 300 in 500 gets 100 on both sides, so the row
  // scrolls to the panel's x less 100.
  EXPECT_EQ(Content().GetScrollPosition().mX, c.Position().mX - (500 - c.Width()) / 2);
  const int centred = Content().GetScrollPosition().mX;
  Content().ScrollDeviceIntoView(&Device(3), false);
  EXPECT_EQ(Content().GetScrollPosition().mX, centred) << "now fully visible";

  Content().ScrollDeviceIntoView(&Device(4), false);
  // Centring D would need its x less 100, which is a + 824 in the terms of the first test, but the
  // row ends at a + 1228 and allows a + 728 at most.
  EXPECT_EQ(Content().GetScrollPosition().mX, Content().Width() - 500) << "no further than the content's end";

  // Starting at 200 leaves room for a step of 64 in both directions, so neither end cuts it short.
  Content().ScrollTo({200, 0});
  EXPECT_TRUE(chainView.OnWheelDown(100, 60, 0));
  EXPECT_EQ(Content().GetScrollPosition().mX, 264);
  EXPECT_TRUE(chainView.OnWheelUp(100, 60, 0));
  EXPECT_EQ(Content().GetScrollPosition().mX, 200);
  EXPECT_FALSE(chainView.OnWheelUp(100, 200, 0)) << "below the row";

  // A multi-line field of a device keeps the wheel while it has the focus.
  TMultilineTextField::TTextList lines;
  const TPtr<TMultilineTextField> field = new TMultilineTextField(lines);
  TFilterDeviceView& mixerView = *Content().DeviceViews().front();
  Content().ScrollTo({0, 0});
  field->SetPosition(10, 40);
  field->SetSize(80, 60);
  mixerView.AddToContent(field.Get());
  const TPointT<int> overField = CentreOf(*field);
  EXPECT_TRUE(chainView.OnWheelDown(overField.mX, overField.mY, 0));
  EXPECT_EQ(Content().GetScrollPosition().mX, 64) << "an unfocused field without scroll bar";
  field->SetFocus(true);
  ASSERT_TRUE(field->HasFocus());
  // The wheel moved the row by 64, and the field with it. The old centre would now lie outside the
  // field, which reaches just 40 to either side of its middle.
  const TPointT<int> overMovedField = CentreOf(*field);
  chainView.OnWheelDown(overMovedField.mX, overMovedField.mY, 0);
  EXPECT_EQ(Content().GetScrollPosition().mX, 64) << "the focused field takes it";
}

}  // namespace

namespace {

TEST_F(FilterDeviceChainViewTest, GoldenThreeDeviceRow) {
  NewDevice({});
  // The next NewDevice puts its device into mDevice, so the first one is held here.
  TPtr<TFilterDevice> plain = mDevice;
  NewDevice({{u"Drive", TFilterDeviceParameter::kRamped, 0.0f, 1.0f, 0.3f},
             {u"Tone", TFilterDeviceParameter::kRamped, 0.0f, 1.0f, 0.7f},
             {u"Lock", TFilterDeviceParameter::kSwitch, 0.0f, 1.0f, 1.0f}});
  const TPtr<TFilterDeviceChainContentView> row = new TFilterDeviceChainContentView();
  mFrame->InsertChild(row.Get(), mFrame->ChildCount());
  const TPtr<TFilterDeviceView> generic = new TDefaultFilterDeviceView(plain.Get());
  const TPtr<TFilterDeviceView> sliders = new TDefaultFilterDeviceView(mDevice.Get());
  // Set before the view is made, so that the view starts out minimised.
  Device(1).mIsMaximized = false;
  const TPtr<TFilterDeviceView> minimised = new TPanelTestView(&Device(1));
  row->InsertDeviceView(generic.Get(), 0);
  row->InsertDeviceView(sliders.Get(), 1);
  row->InsertDeviceView(minimised.Get(), 2);
  // The row has worked out its width from the three views, and frame and canvas follow it. A
  // changed view width therefore changes the size of the image too.
  mFrame->SetSize(row->Width(), 130);
  const TPtr<TSurface> canvas = Canvas(row->Width(), 130);
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/DeviceChainRow");
  mFrame->RemoveChild(row.Get());
}

}  // namespace
