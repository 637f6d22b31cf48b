// The device list pop-up: opened by the "More" button with the small list's state and
// handing it back on close, its height, its four tool-bar buttons, choosing a device in it,
// a second "More" click, and the list cache of each plug-in instance.

#include "base/globals/GlobalStorage.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "tests/views/devices/chain/FilterDeviceListTestSupport.h"
#include "views/devices/chain/FilterDeviceListPopup.h"
#include "views/devices/chain/FilterDeviceListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TPopupNames = std::vector<std::string>;

class FilterDeviceListPopupTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    InstallNativeWindowSystem(&mSystem);
    RegisterFilterDeviceListPopupCache();
    mFrame->SetSize(400, 700);
    TFilterDeviceFactory& factory = *TFilterDeviceFactory::Instance();
    const TString vst(u"Audio/Effects/VST");
    factory.SetNameHandler(vst, [](TDeviceDescription, int, const TString&) { return true; });
    factory.SetFavoriteHandler(
        vst, [this](TDeviceDescription description, bool add, const TString&, const TDeviceKey&) {
          mFavorites.push_back(DeviceViewUtf8(description.mDeviceName) + (add ? "+" : "-"));
          return true;
        });
    std::vector<TDeviceDescription> plugins;
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta", "Tools: Epsilon"}) {
      plugins.push_back(DeviceListKind("Audio/Effects/VST", (std::string("VST: ") + name).c_str(), name));
    }
    factory.RegisterDevices(plugins, vst);
    factory.RegisterDevices({DeviceListKind("Audio/Effects/Native", "Plain", "Plain Filter")},
                            TString(u"Audio/Effects/Native"));
    factory.RegisterDevices({DeviceListKind("Modulation/Sample", "Lfo", "LFO")},
                            TString(u"Modulation/Sample"));
  }
  void TearDown() override {
    if (TFilterDeviceListPopup* popup = TFilterDeviceListPopup::Instance();
        popup && popup->HasNativeWindow()) {
      popup->DestroyNativeWindow();
    }
    if (mList) {
      mFrame->RemoveChild(mList.Get());
    }
    mList = nullptr;
    ReleaseFilterDeviceListPopupCache();
    InstallNativeWindowSystem(nullptr);
    PumpRole(kThreadRoleGui);
    DeviceParameterWidgetTest::TearDown();
  }

  TFilterDeviceListView& ShowList(const char* path = "Audio/Effects", int height = 600, int width = 200) {
    mList = new TFilterDeviceListView(TString(path), &mShortNames, &mShowHidden, &OpenFilterDeviceListPopup);
    mList->SetPosition(10, 20);
    mList->SetSize(width, height);
    mFrame->InsertChild(mList.Get(), mFrame->ChildCount());
    mList->mActivationHandler = [this](const TFilterDeviceListView::TDeviceSelection& chosen) {
      mChosen.push_back(DeviceViewUtf8(chosen.mDescription.mDeviceName));
    };
    return *mList;
  }
  TFilterDeviceListPopup& ClickMore() {
    TButton* more = mList->MoreButton();
    EXPECT_NE(more, nullptr);
    const TRectT<int> rect = more->AbsoluteRect();
    Press(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    Release(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    TFilterDeviceListPopup* popup = TFilterDeviceListPopup::Instance();
    EXPECT_NE(popup, nullptr);
    return *popup;
  }
  static TPopupNames SelectedTexts(const TFilterDeviceListView& list) {
    TPopupNames texts;
    for (const int row : list.SelectedRows()) {
      texts.push_back(DeviceViewUtf8(list.NodeOfRow(row)->DisplayText()));
    }
    return texts;
  }
  static int Row(const TFilterDeviceListView& list, const std::string& text) {
    const int row = DeviceListRowOf(list, text);
    EXPECT_GE(row, 0) << text;
    return row;
  }

  TFakeDialogWindowSystem mSystem;
  TObservableBaseType<bool> mShortNames{false};
  TObservableBaseType<bool> mShowHidden{false};
  std::vector<std::string> mFavorites;
  std::vector<std::string> mChosen;
  TPtr<TFilterDeviceListView> mList;
};

TEST_F(FilterDeviceListPopupTest, ThePopupStartsInTheListsStateAndHandsItsOwnBackOnClose) {
  TFilterDeviceListView& small = ShowList();
  small.SetDescriptionFilter([](const TDeviceDescription& kind) { return kind.mDisplayName != u"Gamma"; });
  small.NodeOfRow(Row(small, "  Native"))->SetFolded(true);
  small.RebuildRows();
  small.SetSelectedRows({Row(small, "    Beta")});
  const TPtr<TFilterDeviceListPopup> popup(&ClickMore());
  ASSERT_TRUE(popup->HasNativeWindow());
  EXPECT_EQ(DeviceViewUtf8(popup->Title().Value()), "Select/organize Plugins");
  TFilterDeviceListView& list = *popup->List();
  EXPECT_NE(&list, &small);
  EXPECT_EQ(DeviceListRows(list), DeviceListRows(small));
  EXPECT_EQ(DeviceListRowOf(list, "    Gamma"), -1) << "the owner's filter too";
  EXPECT_EQ(SelectedTexts(list), TPopupNames{"Beta"});
  EXPECT_TRUE(list.HasFocus());
  EXPECT_EQ(list.RowHeight(), 14);
  EXPECT_EQ(list.MoreButton(), nullptr);

  // In the pop-up: a group opened, another shut, a filter typed, a device selected.
  list.NodeOfRow(Row(list, "  Native"))->Unfold();
  list.NodeOfRow(Row(list, "    Tools"))->SetFolded(true);
  list.RebuildRows();
  list.SearchText().SetValue(TString(u"e"));
  list.SetSelectedRows({Row(list, "    Delta")});
  const TPopupNames rows = DeviceListRows(list);
  ASSERT_TRUE(popup->RequestClose());
  EXPECT_EQ(TFilterDeviceListPopup::Instance(), popup.Get()) << "until it goes";
  EXPECT_EQ(DeviceViewUtf8(small.SearchText().Value()), "e");
  EXPECT_EQ(DeviceListRows(small), rows);
  EXPECT_EQ(SelectedTexts(small), TPopupNames{"Delta"});
  EXPECT_EQ(list.Parent(), nullptr) << "the cached list left the window";
  EXPECT_EQ(TFilterDeviceListPopupCache::Instance()->Find(TString(u"Audio/Effects")), &list);
}

TEST_F(FilterDeviceListPopupTest, ThePopupIsEightRowsHighForASmallTreeAndNeverTallerThanTheList) {
  TFilterDeviceListView& small = ShowList("Modulation", 600, 150);
  ASSERT_EQ(DeviceListRows(small), (TPopupNames{"Modulation", "  Sample", "    LFO"}));
  const TRectT<int> area = small.AbsoluteRect();
  const TPointT<int> origin = mWindow->WindowToScreen({area.mX, area.mY});
  // The rectangle taken from the list: its content would cover the list, 4 pixels around.
  const int rectBottom = origin.mY - 4 - 23 + area.mHeight + 8 + 24;
  const TPtr<TFilterDeviceListPopup> popup(&ClickMore());
  EXPECT_EQ(popup->Content()->Size().mY, 8 * 14 + 42);
  EXPECT_EQ(popup->Content()->Size().mX, 180 + 8) << "at least 180 wide";
  const TPointT<int> position = popup->GetScreenPosition();
  const TPointT<int> size = popup->NativeWindow()->GetSize();
  EXPECT_EQ(position.mY + size.mY, rectBottom) << "the bottom edge stays";
  EXPECT_EQ(position.mX, origin.mX - 4 - 1);
  popup->RequestClose();

  // A long tree under a short list: the list's rectangle bounds it.
  mFrame->RemoveChild(mList.Get());
  TFilterDeviceListView& shortList = ShowList("Audio/Effects", 100);
  const TRectT<int> shortArea = shortList.AbsoluteRect();
  const TPtr<TFilterDeviceListPopup> bounded(&ClickMore());
  EXPECT_EQ(bounded->NativeWindow()->GetSize().mY, shortArea.mHeight + 8 + 24);
  EXPECT_EQ(bounded->GetScreenPosition().mY, mWindow->WindowToScreen({0, shortArea.mY}).mY - 4 - 23);
}

TEST_F(FilterDeviceListPopupTest, TheToolBarButtonsFollowTheSelection) {
  ShowList();
  const TPtr<TFilterDeviceListPopup> popup(&ClickMore());
  TFilterDeviceListView& list = *popup->List();
  using TIndex = TFilterDeviceListPopup::TButtonIndex;
  const auto states = [&popup] {
    std::string text;
    for (const TIndex index :
         {TFilterDeviceListPopup::kRenameButton, TFilterDeviceListPopup::kGroupButton,
          TFilterDeviceListPopup::kUngroupButton, TFilterDeviceListPopup::kFavoriteButton}) {
      text += popup->Button(index)->IsEnabled() ? "1" : "0";
    }
    return text;
  };
  EXPECT_EQ(states(), "0000") << "nothing selected";
  list.SetSelectedRows({Row(list, "      Epsilon")});
  EXPECT_EQ(states(), "1111");
  list.SetSelectedRows({Row(list, "    Alpha"), Row(list, "    Beta")});
  EXPECT_EQ(states(), "0101") << "rename and ungroup take one row";
  mShortNames.SetValue(true);
  list.SetSelectedRows({Row(list, "    Alpha")});
  EXPECT_EQ(states(), "1001") << "no groups while short names show";
  EXPECT_EQ(DeviceViewUtf8(popup->Button(TFilterDeviceListPopup::kFavoriteButton)->Tooltip()),
            "Add selected item(s) to favorites.");
  EXPECT_EQ(DeviceViewUtf8(popup->Button(TFilterDeviceListPopup::kRenameButton)->Tooltip()),
            "Rename the selected item.");

  mShortNames.SetValue(false);
  list.SetSelectedRows({Row(list, "    Alpha"), Row(list, "    Beta")});
  const TRectT<int> favorite = popup->Button(TFilterDeviceListPopup::kFavoriteButton)->AbsoluteRect();
  TMouseDriver mouse(*popup->Frame());
  mouse.Send(favorite.mX + 5, favorite.mY + 5, kMouseLeftDown, kMouseLeftHeld);
  mouse.Send(favorite.mX + 5, favorite.mY + 5, kMouseLeftUp, 0);
  EXPECT_EQ(mFavorites, (TPopupNames{"VST: Alpha+", "VST: Beta+"}));
}

TEST_F(FilterDeviceListPopupTest, ChoosingADeviceInThePopupInsertsItThroughTheListAndClosesThePopup) {
  TFilterDeviceListView& small = ShowList();
  const TPtr<TFilterDeviceListPopup> popup(&ClickMore());
  TFilterDeviceListView& list = *popup->List();
  const int gamma = Row(list, "    Gamma");
  list.SetSelectedRows({gamma});
  list.OnRowActivated(gamma, 0);
  EXPECT_EQ(mChosen, TPopupNames{"VST: Gamma"});
  EXPECT_FALSE(popup->HasNativeWindow());
  EXPECT_EQ(SelectedTexts(small), TPopupNames{"Gamma"});
  // In the small list itself activation only inserts.
  small.OnRowActivated(Row(small, "    Alpha"), 0);
  EXPECT_EQ(mChosen, (TPopupNames{"VST: Gamma", "VST: Alpha"}));
}

TEST_F(FilterDeviceListPopupTest, ASecondMoreClickClosesThePopupAndOpensANewOneOnTheSameList) {
  TFilterDeviceListView& small = ShowList();
  const TPtr<TFilterDeviceListPopup> first(&ClickMore());
  TFilterDeviceListView* list = first->List();
  list->SetSelectedRows({Row(*list, "    Alpha")});
  small.SetSelectedRows({Row(small, "    Beta")});
  const TPtr<TFilterDeviceListPopup> second(&ClickMore());
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_FALSE(first->HasNativeWindow());
  EXPECT_TRUE(second->HasNativeWindow());
  EXPECT_EQ(second->List(), list) << "the cached list again";
  EXPECT_EQ(TFilterDeviceListPopupCache::Instance()->ListCount(), 1u);
  // The first one's close handed "Alpha" back; the new one starts from there.
  EXPECT_EQ(SelectedTexts(*list), TPopupNames{"Alpha"});
}

TEST_F(FilterDeviceListPopupTest, EachInstanceHasItsOwnListCacheThatGoesWithIt) {
  TFilterDeviceListView& small = ShowList();
  TFilterDeviceListPopupCache* own = TFilterDeviceListPopupCache::Instance();
  TFilterDeviceListView* ownList = own->ListFor(small);
  const int other = CreateGlobalStorage();
  TWeakPtr<TFilterDeviceListView> otherList;
  {
    const TGlobalStorageScope scope(other);
    TFilterDeviceListPopupCache* cache = TFilterDeviceListPopupCache::Instance();
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(cache, own);
    EXPECT_EQ(cache->Find(small.Path()), nullptr) << "never handed another instance's list";
    otherList = cache->ListFor(small);
    EXPECT_NE(otherList.Get(), ownList);
    ForgetGuiInputState();
  }
  EXPECT_EQ(own->ListFor(small), ownList);
  ASSERT_NE(otherList.Get(), nullptr);
  DestroyGlobalStorage(other);
  EXPECT_EQ(otherList.Get(), nullptr) << "gone with its instance";
  EXPECT_EQ(own->Find(small.Path()), ownList);
}

TEST_F(FilterDeviceListPopupTest, GoldenPopupWithItsListAndToolBar) {
  TFilterDeviceListView& small = ShowList("Audio/Effects", 300, 180);
  small.SetSelectedRows({Row(small, "    Beta")});
  const TPtr<TFilterDeviceListPopup> popup(&ClickMore());
  TDialogMainFrameView& frame = *popup->Frame();
  const TPtr<TSurface> canvas = Canvas(frame.Width(), frame.Height());
  frame.DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/DeviceListPopup");
}

}  // namespace
