// The lower half of the effects page: the device list's width and its separator, the chain
// editor that follows the selected instrument and chain (and takes the keyboard focus over),
// the empty-state text, the list's offer, and the mixer bringing a device into view.

#include "views/instrument/effects/SampleEffectsView.h"

#include "app/graphics/surface/Surface.h"
#include "document/DocumentRoot.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/ResizeSeparator.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/views/devices/chain/FilterDeviceListTestSupport.h"
#include "tests/views/instrument/effects/SampleEffectsMixerRowTestSupport.h"
#include "views/devices/FilterDeviceView.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceListPopup.h"
#include "views/devices/chain/FilterDeviceListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
namespace {

// Each test runs against a song, frame and generator from the base fixture, with a page, mixer and
// chain list rebuilt here once device views can be made. Tests change the document through
// Generator(), call RefreshLinkedValues() so that the page takes up the new selection, and then
// read the page's list, editor and focus state.
class SampleEffectsViewTest : public SampleEffectsMixerRowTest {
protected:
  void SetUp() override {
    SampleEffectsMixerRowTest::SetUp();
    RegisterFilterDeviceViewFactory();
    // The creator is filed under the device's type name, so a chain editor that meets a
    // TPanelTestDevice gets a TPanelTestView for it.
    TFilterDeviceViewFactory::Instance()->RegisterViewCreators(
        {{TString(u"TPanelTestDevice"),
          [](TFilterDevice* device) { return TPtr<TFilterDeviceView>(new TPanelTestView(device)); }}});
    // The page made before the factory has no device views: made anew.
    mPage = new TSampleEffectsView(mSong.Get());
    // The mixer is handed the page and the list is handed the mixer, so replacing the page means
    // remaking both, in this order; otherwise they would still refer to the page from the base
    // SetUp.
    mMixer = new TSampleEffectsMixerView(mPage.Get(), mSong.Get());
    mList = new TSampleEffectsMixerDeviceChainScrollerView(mMixer.Get(), &Generator());
  }
  // This undoes SetUp backwards: the views go first, while the view factory and the base fixture's
  // objects still exist.
  void TearDown() override {
    ReleaseViews();
    ReleaseFilterDeviceViewFactory();
    SampleEffectsMixerRowTest::TearDown();
  }
  // Puts the current mPage into the frame as its last child. A test that needs a page built under
  // other conditions must replace mPage before calling this, because the returned reference is to
  // that same object.
  TSampleEffectsView& ShowPage(int width = 800, int height = 300) {
    mPage->SetPosition(0, 0);
    mPage->SetSize(width, height);
    mFrame->InsertChild(mPage.Get(), mFrame->ChildCount());
    mRows.push_back(mPage);
    return *mPage;
  }
  // Reads the preference itself rather than the panel, so a test can check the saved width
  // separately from the width on screen.
  static int StoredWidth() { return TKorvaneSongViewsPrefs::Instance()->mSampleEffectsListWidth.Value(); }
};

TEST_F(SampleEffectsViewTest, TheSeparatorCollapsesOpensAtFortyAndStopsAt320) {
  // The preference is set before the page is made, so that the new page starts from a stored width
  // of 0.
  TKorvaneSongViewsPrefs::Instance()->mSampleEffectsListWidth = 0;
  mPage = new TSampleEffectsView(mSong.Get());
  TSampleEffectsView& page = ShowPage();
  EXPECT_FALSE(page.ListPanel().IsVisible()) << "collapsed from the start";
  EXPECT_EQ(page.Separator().Style(), 2);

  struct TStep {
    int delta;
    int stored;
    bool shown;
  };
  // Each step starts from the width the previous one stored. From 0, +5 opens at the minimum of
  // 40, and +100 gives 140. Then -110 would leave 30, which is below 40 and so collapses to 0.
  // After +1 reopens at 40, +500 would be 540 and is held at 320, as is +10. Last, -285 would
  // leave 35 and collapses again. Reordering the rows changes the expected values.
  const TStep steps[] = {{+5, 40, true}, {+100, 140, true}, {-110, 0, false}, {+1, 40, true},
                         {+500, 320, true}, {+10, 320, true}, {-285, 0, false}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.delta);
    page.ResizeList(step.delta);
    EXPECT_EQ(StoredWidth(), step.stored);
    EXPECT_EQ(page.ListPanel().IsVisible(), step.shown);
    EXPECT_EQ(page.Separator().Style(), step.shown ? 4 : 2);
    // A collapsed panel is only required to be invisible; its width is compared only while it is
    // shown.
    if (step.shown) {
      EXPECT_EQ(page.ListPanel().Width(), step.stored);
    }
  }

  // Driven by the mouse: a drag of the separator to the right opens the list.
  const TPointT<int> at = CentreOf(page.Separator());
  // The steps above ended collapsed, which the drag relies on: 20 pixels to the right is less than
  // the minimum, yet the list opens at 40, just as it did for ResizeList(+5).
  LetTimePass();
  Press(at.mX, at.mY);
  Drag(at.mX + 20, at.mY);
  Release(at.mX + 20, at.mY);
  EXPECT_EQ(StoredWidth(), 40);
  EXPECT_TRUE(page.ListPanel().IsVisible());
}

TEST_F(SampleEffectsViewTest, ThePageShowsTheSelectedChainsEditorOrSaysThereIsNone) {
  Generator().InsertDeviceChain(1);
  Generator().SelectDeviceChain(0);
  TSampleEffectsView& page = ShowPage();
  page.RefreshLinkedValues();
  // The page keeps one chain list per instrument. The last one is the list of the instrument under
  // test, which is why the tests reach it through ListCount() - 1.
  ASSERT_EQ(page.ListCount(), mSong->Instruments().Count());
  ASSERT_EQ(page.List(page.ListCount() - 1)->EditorCount(), 2);
  ASSERT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  ASSERT_NE(page.List(page.ListCount() - 1)->ShownEditor(), nullptr);
  ASSERT_NE(page.ShownEditor(), nullptr);
  EXPECT_EQ(page.ShownEditor()->Chain(), &SampleChain(0));
  EXPECT_TRUE(page.PageRow().IsVisible());
  EXPECT_EQ(Text(page.ShownEditor()->Content()->Title()), "DSP Chain");
  // The comparison is order-sensitive: the device list comes first, then the shown editor.
  EXPECT_EQ(page.GetFocusViews(), (std::vector<TFocusRootView*>{&page.DeviceList(), page.ShownEditor()}));

  Generator().SelectDeviceChain(1);
  page.RefreshLinkedValues();
  EXPECT_EQ(page.ShownEditor()->Chain(), &SampleChain(1));

  // Renders the whole frame and samples the pixel row at y 150, halfway down the 300 pixel high
  // page. Any pixel that differs from the leftmost one counts as something drawn, so a row of one
  // colour gives false.
  const auto drawn = [&] {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    std::vector<TColor> row;
    for (int x = 0; x < 800; ++x) {
      row.push_back(PixelAt(*canvas, x, 150));
    }
    return std::any_of(row.begin(), row.end(), [&](const TColor& c) { return !(c == row[0]); });
  };
  Generator().SelectDeviceChain(-1);
  page.RefreshLinkedValues();
  EXPECT_EQ(page.ShownEditor(), nullptr);
  EXPECT_FALSE(page.PageRow().IsVisible());
  // With no chain selected the device list leaves the focus order too, not just the editor.
  EXPECT_TRUE(page.GetFocusViews().empty());
  EXPECT_TRUE(drawn()) << "\"No Sample FX chain assigned or selected.\"";

  // Without any chain the mixer speaks for the page.
  const TManeuverScope step(mSong.Get());
  // The higher index goes first: deleting chain 0 first would move the other chain down to 0 and
  // leave no chain 1 to delete.
  Generator().DeleteDeviceChain(1);
  Generator().DeleteDeviceChain(0);
  page.RefreshLinkedValues();
  EXPECT_FALSE(drawn());
}

TEST_F(SampleEffectsViewTest, SwitchingChainsHandsTheFocusToTheNewEditorAndEditorsFollowTheChains) {
  Generator().InsertDeviceChain(1);
  Generator().SelectDeviceChain(0);
  TSampleEffectsView& page = ShowPage();
  page.RefreshLinkedValues();
  TSampleEffectChainListView& list = *page.List(page.ListCount() - 1);
  ASSERT_EQ(list.EditorCount(), 2);
  TSampleEffectChainView* first = page.ShownEditor();
  // The focus has to be on the old editor before the switch, since what is tested is that it is
  // passed on.
  first->SetFocus(true);
  ASSERT_TRUE(first->HasFocus());

  Generator().SelectDeviceChain(1);
  page.RefreshLinkedValues();
  TSampleEffectChainView* second = page.ShownEditor();
  ASSERT_NE(second, first);
  EXPECT_TRUE(second->HasFocus());
  EXPECT_EQ(second->DeviceList(), &page.DeviceList());

  // A swap of the chains swaps their editors; the editor at i always edits chain i.
  {
    const TManeuverScope step(mSong.Get());
    Generator().SwapDeviceChains(0, 1);
  }
  // No RefreshLinkedValues() comes between the swap and this loop, so the editors must have
  // followed the change in the document by themselves.
  for (int i = 0; i < list.EditorCount(); ++i) {
    EXPECT_EQ(list.Editor(i)->Chain(), &SampleChain(i));
  }
  {
    const TManeuverScope step(mSong.Get());
    Generator().InsertDeviceChain(2);
  }
  ASSERT_EQ(list.EditorCount(), 3);
  EXPECT_EQ(list.Editor(2)->Chain(), &SampleChain(2));
  // The swap and the insertion were made in separate scopes, so one undo takes back only the third
  // chain and leaves the swap in place.
  mSong->Undo();
  EXPECT_EQ(list.EditorCount(), 2);
}

// An instrument of many chains costs the page one editor at a time: none while the page is
// not shown (made, hidden, or its chains replaced meanwhile), the selected chain's once it shows,
// and each further chain's when it is selected.
TEST_F(SampleEffectsViewTest, ChainEditorsAreMadeWhenTheirChainShows) {
  constexpr int kChains = 24;
  while (Generator().DeviceChains().Count() < kChains) {
    Generator().InsertDeviceChain(Generator().DeviceChains().Count());
  }
  Generator().SelectDeviceChain(5);
  mPage = new TSampleEffectsView(mSong.Get());
  // Adds up the editors actually built over all lists of the page. EditorCount() differs in that
  // it gives one place per chain, whether or not its editor has been built.
  const auto made = [this] {
    int count = 0;
    for (int list = 0; list < mPage->ListCount(); ++list) {
      count += mPage->List(list)->MadeEditorCount();
    }
    return count;
  };
  // This reference stays good for the rest of the test because ShowPage() shows this same page and
  // mPage is not replaced again.
  TSampleEffectChainListView& list = *mPage->List(mPage->ListCount() - 1);
  EXPECT_EQ(list.EditorCount(), kChains);
  EXPECT_EQ(made(), 0) << "a page not shown";

  TSampleEffectsView& page = ShowPage();
  page.SetVisible(false);
  {
    const TManeuverScope step(mSong.Get());
    // One chain is added at the end and one removed at the front, so the count passes through 25
    // back to 24 while every remaining chain moves down by one index.
    Generator().InsertDeviceChain(kChains);
    Generator().DeleteDeviceChain(0);
    Generator().SelectDeviceChain(4);
  }
  page.RefreshLinkedValues();
  EXPECT_EQ(made(), 0) << "a hidden page";
  EXPECT_EQ(list.EditorCount(), kChains);

  // Showing the page is enough to build the selected chain's editor; no refresh is needed in
  // between.
  page.SetVisible(true);
  EXPECT_EQ(made(), 1);
  ASSERT_NE(page.ShownEditor(), nullptr);
  EXPECT_EQ(page.ShownEditor()->Chain(), &SampleChain(4));
  EXPECT_TRUE(page.ShownEditor()->IsVisibleInTree());

  Generator().SelectDeviceChain(kChains - 1);
  page.RefreshLinkedValues();
  EXPECT_EQ(made(), 2);
  ASSERT_NE(page.ShownEditor(), nullptr);
  EXPECT_EQ(page.ShownEditor()->Chain(), &SampleChain(kChains - 1));
  // The editor asked for is made for its own chain; a swap keeps each with its chain.
  EXPECT_EQ(list.Editor(0)->Chain(), &SampleChain(0));
  {
    const TManeuverScope step(mSong.Get());
    Generator().SwapDeviceChains(0, kChains - 1);
  }
  EXPECT_EQ(list.Editor(0)->Chain(), &SampleChain(0));
  EXPECT_EQ(list.Editor(kChains - 1)->Chain(), &SampleChain(kChains - 1));
  // The three are the editor for the chain selected on showing, the one for the last chain, and
  // the one built by asking for Editor(0). The swap moved two of these between the ends and built
  // none.
  EXPECT_EQ(made(), 3);
}

TEST_F(SampleEffectsViewTest, TheListOffersNoInstrumentControlsAndAppendsWhatIsActivated) {
  TDeviceDescription macros;
  // Both descriptions share this path, so the device name alone must make the difference between
  // refused and offered.
  macros.mDevicePath = TString(u"Audio/Effects/Native");
  macros.mDeviceName = TString(u"*Instr. Macros");
  EXPECT_FALSE(IsSampleFxChainDevice(macros));
  TDeviceDescription panel;
  panel.mDevicePath = TString(u"Audio/Effects/Native");
  panel.mDeviceName = TString(u"PanelTestDevice");
  EXPECT_TRUE(IsSampleFxChainDevice(panel));
  TSampleEffectsView& page = ShowPage();
  // Stops the test here if no filter is set, before the next lines call it.
  ASSERT_TRUE(page.DeviceList().DescriptionFilter());
  EXPECT_FALSE(page.DeviceList().DescriptionFilter()(macros));
  EXPECT_TRUE(page.DeviceList().DescriptionFilter()(panel));

  panel.mTypeName = TString(u"TPanelTestDevice");
  panel.mCreator = [] { return TPtr<TFilterDevice>(new TPanelTestDevice()); };
  TFilterDeviceFactory::Instance()->RegisterDevices({panel}, panel.mDevicePath);
  page.RefreshLinkedValues();
  TFilterDeviceListView::TDeviceSelection chosen;
  chosen.mDescription = panel;
  // No TManeuverScope is opened around this call, so the page has to make its own undo step. The
  // device lands at index 5, behind the five already there, and is selected.
  page.InsertListDevice(chosen);
  ASSERT_EQ(SampleChain().DeviceCount(), 6);
  EXPECT_TRUE(SampleChain().GetDevice(5)->mIsSelected.Value());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(SampleChain().DeviceCount(), 5);
  // Nothing is left to undo after a single undo, which shows that inserting and selecting the
  // device formed one step.
  EXPECT_FALSE(mSong->CanUndo());
}

// The narrow list beside the chain opens its larger copy; a device chosen there lands in the
// chain shown beside the list, as one undo step, and the pop-up closes.
TEST_F(SampleEffectsViewTest, TheListsMoreButtonOpensThePopupWhoseChoiceInsertsIntoTheChain) {
  TFakeDialogWindowSystem windows;
  // The fake window system must be in place before the click that opens the pop-up, and is taken
  // out at the end because it is a local of this test.
  InstallNativeWindowSystem(&windows);
  RegisterFilterDeviceListPopupCache();
  TDeviceDescription panel = DeviceListKind("Audio/Effects/Native", "PanelTestDevice", "Panel");
  panel.mTypeName = TString(u"TPanelTestDevice");
  panel.mCreator = [] { return TPtr<TFilterDevice>(new TPanelTestDevice()); };
  TFilterDeviceFactory::Instance()->RegisterDevices({panel}, panel.mDevicePath);
  TSampleEffectsView& page = ShowPage();
  page.RefreshLinkedValues();
  TButton* more = page.DeviceList().MoreButton();
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(more->IsVisibleInTree());
  UserClick(*more);
  const TPtr<TFilterDeviceListPopup> popup(TFilterDeviceListPopup::Instance());
  ASSERT_TRUE(popup && popup->HasNativeWindow());
  TFilterDeviceListView& list = *popup->List();
  const int row = DeviceListRowOf(list, "    Panel");
  ASSERT_GE(row, 0);
  list.SetSelectedRows({row});
  // The count before the insertion is also the index at which an appended device will be found.
  const int before = SampleChain().DeviceCount();
  {
    const TManeuverScope step(mSong.Get());
    list.OnRowActivated(row, 0);
  }
  EXPECT_FALSE(popup->HasNativeWindow());
  ASSERT_EQ(SampleChain().DeviceCount(), before + 1);
  EXPECT_NE(dynamic_cast<TPanelTestDevice*>(SampleChain().GetDevice(before)), nullptr);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(SampleChain().DeviceCount(), before);
  EXPECT_FALSE(mSong->CanUndo());
  ReleaseFilterDeviceListPopupCache();
  InstallNativeWindowSystem(nullptr);
}

TEST_F(SampleEffectsViewTest, ASlotClickInTheMixerShowsTheChainAndCentresTheDevice) {
  // The extra panels make the chain wider than the 700 pixel page, as otherwise there would be
  // nothing to scroll.
  for (const char* label : {"E", "F", "G", "H"}) {
    AppendPanel(SampleChain(), label);
  }
  Generator().InsertDeviceChain(1);
  // The other chain is selected first, so the click on a slot of the first chain has to change the
  // selection as well as scroll.
  Generator().SelectDeviceChain(1);
  TSampleEffectsView& page = ShowPage(700, 300);
  page.RefreshLinkedValues();
  TSampleEffectsMixerDeviceChainView& row = ShowRow(&SampleChain(), 320);
  UserClick(*row.Slots().at(3));
  ASSERT_EQ(Generator().GetSelectedDeviceChainIndex(), 0);
  ASSERT_NE(page.ShownEditor(), nullptr);
  EXPECT_EQ(page.ShownEditor()->Chain(), &SampleChain(0));
  // Only a scroll away from the left end is required, not an exact centre position; the widths in
  // the message help to explain a failure.
  EXPECT_GT(page.ShownEditor()->Content()->GetScrollPosition().mX, 0) << "scrolled to D " << page.ShownEditor()->Width() << " " << page.ShownEditor()->Content()->Width() << " " << page.EditorSwitch().Width() << " " << page.PageRow().Width()<< " " << page.PageRow().IsVisible();
}

}  // namespace
