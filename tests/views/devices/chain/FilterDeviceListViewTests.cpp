// The device list: the tree it builds from the factory's descriptions (groups, names, order,
// dimmed rows, rodudi presets), what survives a rebuild, and the star, activation and drag
// driven with synthetic mouse events.

#include "app/graphics/port/GraphPortPrefs.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "tests/views/devices/chain/FilterDeviceListTestSupport.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceChainView.h"
#include "views/devices/chain/FilterDeviceListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TNames = std::vector<std::string>;
using TDeviceList = TFilterDeviceListView;

TDeviceDescription Kind(const char* path, const char* identifier, const TString& display,
                        const TString& shortName = TString()) {
  TDeviceDescription kind;
  kind.mDevicePath = TString(path);
  kind.mDeviceName = TString(identifier);
  kind.mDisplayName = display;
  kind.mShortDisplayName = shortName.IsEmpty() ? display : shortName;
  kind.mFavoriteDisplayName = kind.mDisplayName;
  return kind;
}

class FilterDeviceListViewTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    for (const char* name : {"Clear", "KeyAlt_Pc", "Node_Collapsed", "Node_Expanded"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    WriteGreyBmp("Skin/Icons/Node_Star.bmp", 9, 9, [](int x, int y) { return std::abs(x - 4) + std::abs(y - 4) <= 4 ? 255 : 0; });
    mFrame->SetSize(300, 600);
    TFilterDeviceFactory& factory = *TFilterDeviceFactory::Instance();
    factory.SetFavoriteHandler(TString(u"Audio/Effects/Native"),
                               [this](TDeviceDescription description, bool flag, const TString&, const TDeviceKey& key) {
                                 mFavoriteCalls.push_back(DeviceViewUtf8(description.mDeviceName) + "/" +
                                                          DeviceViewUtf8(key.mFirst) + (flag ? "+" : "-"));
                                 return true;
                               });
    TDeviceDescription panel = Kind("Audio/Effects/Native", "PanelTestDevice", u"Dev 10");
    panel.mTypeName = TString(u"TPanelTestDevice");
    panel.mCreator = [] { return TPtr<TFilterDevice>(new TPanelTestDevice()); };
    TDeviceDescription hidden = Kind("Audio/Effects/Native", "Zeta", u"Zeta Filter");
    hidden.mVisibility = TDeviceDescription::kHidden;
    hidden.mIsFavorite = true;
    TDeviceDescription rodudis = Kind("Audio/Effects/Native", "Rodudi", u"Rodudis");
    rodudis.mOwnerKeys = {{TString(u"Init"), TString(u"Bundled Content")},
                          {TString(u"Big/Wide"), TString(u"Lib X")},
                          {TString(u"Small"), TString(u"Lib X")},
                          {TString(u"Mine"), TString(u"User Library")}};
    rodudis.mFavoritePresets = {{TString(u"Small"), TString(u"Lib X")}};
    TDeviceDescription splitters = Kind("Audio/Effects/Native", "Splitter", u"Splitters");
    splitters.mOwnerKeys = {{TString(u"Init"), TString(u"Bundled Content")}};
    mNative = {panel,
               Kind("Audio/Effects/Native", "Dev2", u"Dev 2"),
               Kind("Audio/Effects/Native", "Lfo", u"*LFO"),
               Kind("Audio/Effects/Native", "Send", u"#Send"),
               Kind("Audio/Effects/Native", "LineIn", u"Routing: #Line Input", u"#Line Input"),
               hidden,
               rodudis,
               splitters,
               Kind("Audio/Effects/Native", "Aaa", u"Aaa")};
    factory.RegisterDevices(mNative, TString(u"Audio/Effects/Native"));
    factory.RegisterDevices({Kind("Audio/Effects/VST", "B", u"Beta: Gamma"), Kind("Audio/Effects/VST", "A", u"Alpha"),
                             Kind("Audio/Effects/VST", "Odd", u"::\x01:  :Odd\t")},
                            TString(u"Audio/Effects/VST"));
    factory.RegisterDevices({Kind("Audio/Effects/VST3", "O", u"Omega"), Kind("Audio/Effects", "Root", u"At Root")},
                            TString(u"Audio/Effects/VST3"));
  }
  void TearDown() override {
    if (mList) {
      mFrame->RemoveChild(mList.Get());
    }
    mList = nullptr;
    DeviceParameterWidgetTest::TearDown();
  }

  TDeviceList& ShowList(bool withValues = true, int height = 600) {
    mList = withValues ? new TDeviceList(TString(u"Audio/Effects"), &mShortNames, &mShowHidden)
                       : new TDeviceList(TString(u"Audio/Effects"), nullptr, nullptr);
    mList->SetPosition(0, 0);
    mList->SetSize(300, height);
    mFrame->InsertChild(mList.Get(), mFrame->ChildCount());
    return *mList;
  }
  // Every row, indented by depth; "~" marks a dimmed one.
  TNames Rows() const { return DeviceListRows(*mList); }
  int RowOf(const std::string& indentedText) const { return DeviceListRowOf(*mList, indentedText); }
  TNodeListViewNode& NodeAt(const std::string& indentedText) const {
    const int row = RowOf(indentedText);
    EXPECT_GE(row, 0) << indentedText;
    return *mList->NodeOfRow(std::max(row, 0));
  }
  void Unfold(const std::string& indentedText) {
    NodeAt(indentedText).Unfold();
    mList->RebuildRows();
  }
  TPointT<int> StarOf(int row) const {
    const TRectT<int> rect = mList->RowRect(row - mList->FirstRow());
    return {rect.mX + rect.mWidth - 6, rect.mY + rect.mHeight / 2};
  }
  void ClickAt(const TPointT<int>& at) {
    Press(at.mX, at.mY);
    Release(at.mX, at.mY);
  }

  TObservableBaseType<bool> mShortNames{false};
  TObservableBaseType<bool> mShowHidden{false};
  std::vector<TDeviceDescription> mNative;
  std::vector<std::string> mFavoriteCalls;
  TPtr<TDeviceList> mList;
};

TEST_F(FilterDeviceListViewTest, GroupsAndRowsFollowTheirTwoOrdersWithRoutingAndPresetGroupsLast) {
  ShowList();
  // A description filed at the root path itself goes under the root's first component.
  EXPECT_EQ(Rows(), (TNames{"Audio/Effects",
                            "  Favorites",
                            "    Zeta Filter",
                            "    Rodudis > Small",
                            "  Native",
                            "    Routing",
                            "      #Line Input",
                            "    Rodudis",
                            "    Splitters",
                            "    Aaa",
                            "    Dev 2",
                            "    Dev 10",
                            "    *LFO",
                            "    #Send",
                            "  Audio",
                            "    At Root",
                            "  VST",
                            "    Beta",
                            "      Gamma",
                            "    Alpha",
                            "    Odd",
                            "  VST3",
                            "    Omega"}));
  // Short names: "#Line Input" without its group, directly in Native; the hidden favourite
  // shows dimmed in its group once hidden devices show.
  mShortNames.SetValue(true);
  mShowHidden.SetValue(true);
  const TNames rows = Rows();
  EXPECT_EQ(RowOf("    Routing"), -1);
  EXPECT_LT(RowOf("    Dev 10"), RowOf("    *LFO"));
  EXPECT_LT(RowOf("    *LFO"), RowOf("    #Line Input"));
  EXPECT_LT(RowOf("    #Line Input"), RowOf("    #Send"));
  EXPECT_NE(RowOf("    Zeta Filter~"), -1) << "dimmed in Native";
  EXPECT_NE(RowOf("    Zeta Filter"), -1) << "full in Favorites";
  EXPECT_EQ(dynamic_cast<TDeviceList::TDeviceInfoNode&>(NodeAt("    Zeta Filter~")).TextWeight(),
            TDeviceList::kHiddenTextWeight);
}

TEST_F(FilterDeviceListViewTest, RodudiPresetsListInitDirectlyAndOtherLibrariesInFoldersOrFlat) {
  ShowList();
  Unfold("    Rodudis");
  Unfold("      Lib X");
  Unfold("        Big");
  const TNames rows = Rows();
  const int first = RowOf("    Rodudis");
  ASSERT_GE(first, 0);
  EXPECT_EQ(TNames(rows.begin() + first, rows.begin() + first + 7),
            (TNames{"    Rodudis", "      Init", "      Lib X", "        Big", "          Wide", "        Small",
                    "      User Library"}));
  // A library node made while short names are on lists flat.
  mFrame->RemoveChild(mList.Get());
  mShortNames.SetValue(true);
  ShowList();
  Unfold("    Rodudis");
  Unfold("      Lib X");
  const int library = RowOf("      Lib X");
  ASSERT_GE(library, 0);
  const TNames flat = Rows();
  EXPECT_EQ(TNames(flat.begin() + library, flat.begin() + library + 3),
            (TNames{"      Lib X", "        Big/Wide", "        Small"}));
}

TEST_F(FilterDeviceListViewTest, ACollapsedGroupStaysCollapsedAndAShorterListKeepsItsLastPageInView) {
  ShowList(true, 14 * 20 + 40);
  NodeAt("  VST").SetFolded(true);
  mList->RebuildRows();
  TFilterDeviceFactory& factory = *TFilterDeviceFactory::Instance();
  factory.RegisterDevices({Kind("Audio/Effects/VST", "A", u"Alpha"), Kind("Audio/Effects/VST", "C", u"Gamma")},
                          TString(u"Audio/Effects/VST"));
  EXPECT_EQ(RowOf("    Alpha"), -1) << "still collapsed";
  EXPECT_NE(RowOf("  VST"), -1);

  const auto many = [](int count) {
    std::vector<TDeviceDescription> kinds;
    for (int i = 0; i < count; ++i) {
      const std::string name = "Plug " + std::to_string(i);
      kinds.push_back(Kind("Audio/Effects/VST3", name.c_str(), TString(name.c_str())));
    }
    return kinds;
  };
  factory.RegisterDevices(many(200), TString(u"Audio/Effects/VST3"));
  ASSERT_GT(mList->ItemCount(), 200);
  mList->ScrollToRow(180);
  mList->SetFirstRow(180);
  factory.RegisterDevices(many(150), TString(u"Audio/Effects/VST3"));
  EXPECT_EQ(mList->FirstRow(), mList->ItemCount() - mList->VisibleRowCount());
}

TEST_F(FilterDeviceListViewTest, AStarClickSelectsTheRowAloneAndTogglesItsFavoriteOnlyWhenPressAndReleaseMeet) {
  TDeviceList& list = ShowList();
  list.TakeFocus();
  const int aaa = RowOf("    Aaa");
  const int dev2 = RowOf("    Dev 2");
  list.SetSelectedRows({dev2});
  ClickAt(StarOf(aaa));
  EXPECT_EQ(mFavoriteCalls, (TNames{"Aaa/+"}));
  // The row gained a twin in "Favorites" above it: the selection moved with it.
  EXPECT_EQ(list.SelectedRows(), (std::vector<int>{aaa + 1}));
  EXPECT_EQ(DeviceViewUtf8(list.NodeOfRow(aaa + 1)->DisplayText()), "Aaa");

  mFavoriteCalls.clear();
  const int row = RowOf("    Dev 2");
  Press(StarOf(row).mX, StarOf(row).mY);
  Release(StarOf(row + 1).mX, StarOf(row + 1).mY);
  const TRectT<int> rect = list.RowRect(row - list.FirstRow());
  ClickAt({rect.mX + 20, rect.mY + 5});
  EXPECT_TRUE(mFavoriteCalls.empty()) << "released elsewhere, or left of the stars";

  // The VST kinds have no favourite handler: no star, the click only selects.
  const int alpha = RowOf("    Alpha");
  ClickAt(StarOf(alpha));
  EXPECT_EQ(list.SelectedRows(), (std::vector<int>{alpha}));
  EXPECT_TRUE(mFavoriteCalls.empty());
}

TEST_F(FilterDeviceListViewTest, ActivationNeedsAHandlerAndOnlySingleDeviceRowsDrag) {
  TDeviceList& list = ShowList();
  const int dev10 = RowOf("    Dev 10");
  list.OnRowActivated(dev10, 0);
  EXPECT_EQ(RowOf("    Dev 10"), dev10) << "no handler: nothing";
  std::vector<std::string> chosen;
  list.mActivationHandler = [&chosen](const TDeviceList::TDeviceSelection& selection) {
    chosen.push_back(DeviceViewUtf8(selection.mDescription.mDeviceName) + "/" +
                     DeviceViewUtf8(selection.mPreset.mPresetName) + (selection.mFavoriteRow ? "*" : ""));
  };
  list.OnRowActivated(dev10, 0);
  list.OnRowActivated(RowOf("    Rodudis > Small"), 0);
  EXPECT_EQ(chosen, (TNames{"PanelTestDevice/", "Rodudi/Small*"}));
  const int vst = RowOf("  VST");
  list.OnRowActivated(vst, 0);
  EXPECT_EQ(RowOf("    Alpha"), -1) << "a group row folds";

  EXPECT_FALSE(list.CanDragRows({RowOf("  Native")}));
  EXPECT_FALSE(list.CanDragRows({dev10, RowOf("    Dev 2")}));
  ASSERT_TRUE(list.CanDragRows({dev10}));
  const TPtr<TDragContent> content = list.CreateDragContent({dev10});
  auto* created = dynamic_cast<TNewFilterDeviceDragContent*>(content.Get());
  ASSERT_NE(created, nullptr);
  EXPECT_NE(dynamic_cast<TPanelTestDevice*>(created->Device()), nullptr);
  EXPECT_TRUE(created->DeviceInfo().IsEmpty());
  EXPECT_EQ(content->Source(), &list);
  EXPECT_TRUE(list.AcceptsDrop(0, 0, content.Get(), 0)) << "its own drag, dropped back to no effect";
  EXPECT_EQ(list.CreateDragContent({RowOf("    Aaa")}), nullptr) << "a kind without creator";
}

TEST_F(FilterDeviceListViewTest, AListWithoutDisplayValuesOffersNeitherSwitch) {
  const auto names = [](const TContextMenuEntries& entries) {
    TNames result;
    for (const TPtr<TMenuEntry>& entry : entries) {
      result.push_back(DeviceViewUtf8(entry->mName));
    }
    return result;
  };
  EXPECT_EQ(names(ShowList(false).ContextMenuEntries()),
            (TNames{"Unhide", "Collapse Whole Tree", "Expand Whole Tree"}));
  EXPECT_EQ(RowOf("    Zeta Filter~"), -1);
  mFrame->RemoveChild(mList.Get());
  EXPECT_EQ(names(ShowList(true).ContextMenuEntries()),
            (TNames{"Unhide", "Collapse Whole Tree", "Expand Whole Tree", "Show Hidden Devices", "Show Short Names"}));
}

TEST_F(FilterDeviceListViewTest, ARowDraggedOntoALinkedChainInsertsItsDeviceAndTheChainOffersTheFavorites) {
  RegisterFilterDeviceViewFactory();
  TFilterDeviceViewFactory::Instance()->RegisterViewCreators(
      {{TString(u"TPanelTestDevice"),
        [](TFilterDevice* device) { return TPtr<TFilterDeviceView>(new TPanelTestView(device)); }}});
  TGraphPortPrefs::Instance()->mVisualEffects.SetValue(false);
  mNative.front().mIsFavorite = true;
  mNative.front().mFavoriteDisplayName = TString(u"Best: Dev 10");
  TFilterDeviceFactory::Instance()->RegisterDevices(mNative, TString(u"Audio/Effects/Native"));
  TDeviceList& list = ShowList(true, 300);
  const TPtr<TFilterDeviceChainView> chain(new TFilterDeviceChainView(&Chain()));
  chain->SetPosition(0, 310);
  chain->SetSize(1600, 146);
  mFrame->SetSize(1600, 500);
  mFrame->InsertChild(chain.Get(), mFrame->ChildCount());
  chain->SetDeviceList(&list, list.Path());
  list.SetLinkedChainView(chain.Get());

  const TPtr<TDragContent> drag = list.CreateDragContent({RowOf("    Dev 10")});
  ASSERT_NE(drag, nullptr);
  TFilterDeviceChainContentView& content = *chain->Content();
  const TRectT<int> a = content.FindDeviceView(&Device(1))->AbsoluteRect();
  const TPointT<int> at{a.mX + a.mWidth - 10, a.mY + 60};
  ASSERT_TRUE(content.AcceptsDrop(at.mX, at.mY, drag.Get(), 0));
  content.OnDrop(at.mX, at.mY, drag.Get(), 0);
  ASSERT_EQ(Chain().DeviceCount(), 6);
  EXPECT_EQ(Chain().GetDevice(2), dynamic_cast<TNewFilterDeviceDragContent&>(*drag).Device());
  EXPECT_TRUE(Chain().GetDevice(2)->mIsSelected.Value());
  mSong->Undo();
  EXPECT_EQ(Chain().DeviceCount(), 5);

  // The favourites, grouped by the colon of their names.
  const TContextMenuEntries entries = content.ChainMenuEntries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(DeviceViewUtf8(entries.front()->mName), "Add Favorites");
  TNames favorites;
  for (const TFilterDeviceChainContentView::TFavoriteEntry& entry : content.FavoriteEntries()) {
    favorites.push_back(DeviceViewUtf8(entry.mText));
  }
  EXPECT_EQ(favorites, (TNames{"Best: Dev 10", "Zeta Filter", "Rodudis > Small"})) << "in factory order";
  Chain().SelectDevice(&Device(2));
  content.InsertFavoriteDevice(0);
  ASSERT_EQ(Chain().DeviceCount(), 6);
  EXPECT_NE(dynamic_cast<TPanelTestDevice*>(Chain().GetDevice(3)), nullptr) << "after the selected device";
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 3);

  // Tab goes back and forth between the two, unless the focus is locked to the middle frame.
  chain->FocusDeviceList();
  EXPECT_TRUE(list.HasFocus());
  TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(false);
  EXPECT_TRUE(list.HandleRawKey(TKeyboardKey(92, 0), 0, 0));
  EXPECT_TRUE(chain->HasFocus());
  chain->FocusDeviceList();
  TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(true);
  list.HandleRawKey(TKeyboardKey(92, 0), 0, 0);
  EXPECT_FALSE(chain->HasFocus());
  mFrame->RemoveChild(chain.Get());
  ReleaseFilterDeviceViewFactory();
}

TEST_F(FilterDeviceListViewTest, ANewTopLevelGroupStartsCollapsedOnARepopulateUnlessItIsTheFavorites) {
  ShowList();
  TFilterDeviceFactory& factory = *TFilterDeviceFactory::Instance();
  TDeviceDescription added = Kind("Audio/Effects/AU", "X", u"Xenon");
  factory.RegisterDevices({added}, TString(u"Audio/Effects/AU"));
  EXPECT_NE(RowOf("    Xenon"), -1) << "a full replace opens new groups";
  // One description changes: the root repopulates, and a group it makes now stays shut.
  TDeviceDescription moved = Kind("Audio/Effects/LADSPA", "Y", u"Yttrium");
  mList->Root()->mDescriptions.insert(moved);
  mList->Root()->Populate();
  mList->RebuildRows();
  EXPECT_NE(RowOf("  LADSPA"), -1);
  EXPECT_EQ(RowOf("    Yttrium"), -1);
  EXPECT_NE(RowOf("    Xenon"), -1) << "the reused group keeps its state";
}

TEST_F(FilterDeviceListViewTest, GoldenTreeWithFavoriteDimmedRowAndOpenRodudiLibrary) {
  ShowList(true, 14 * 30);
  mShowHidden.SetValue(true);
  Unfold("    Rodudis");
  Unfold("      Lib X");
  NodeAt("  VST").SetFolded(true);
  NodeAt("  VST3").SetFolded(true);
  mList->RebuildRows();
  const TPtr<TSurface> canvas = Canvas(300, 14 * 30);
  mFrame->SetSize(300, 14 * 30);
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/DeviceListTree");
}

}  // namespace
