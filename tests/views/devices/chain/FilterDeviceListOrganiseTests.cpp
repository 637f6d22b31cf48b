// Organising the device list: the context menu by selection kind (captured from a right
// click), favourites, hiding, grouping, ungrouping and renaming through the device factory's
// handlers, the typed names' normalisation, and the failure of a handler part way through.

#include "app/application/MenuEntry.h"
#include "base/desktop/StatusMessages.h"
#include "gui/core/GuiInputState.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "tests/views/devices/chain/FilterDeviceListTestSupport.h"
#include "views/devices/chain/FilterDeviceListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

using TOrganiseNames = std::vector<std::string>;

// What the name questions answer, and what they were asked ("title|initial text").
struct TOrganiseQuestions {
  // Taken from the front, one for a question. An empty queue means that the user cancels, while an
  // empty string is an answer without text.
  std::deque<std::string> mAnswers;
  std::vector<std::string> mAsked;
};
// The answerer is a plain function without a context argument, so it shares its state with the
// tests through this static. It outlives a test, which is why SetUp resets it.
TOrganiseQuestions& OrganiseQuestions() {
  static TOrganiseQuestions questions;
  return questions;
}
bool AnswerOrganiseQuestion(const TString& title, const TString& defaultText, TString& answer) {
  TOrganiseQuestions& questions = OrganiseQuestions();
  // Noted before the answer is looked up, so a cancelled question is recorded as well.
  questions.mAsked.push_back(DeviceViewUtf8(title) + "|" + DeviceViewUtf8(defaultText));
  if (questions.mAnswers.empty()) {
    return false;
  }
  answer = TString(questions.mAnswers.front().c_str(), TString::kEncodingUtf8);
  questions.mAnswers.pop_front();
  return true;
}

void RecordOrganiseStatus(void* context, const TString& text, int severity) {
  // The context is the address of the fixture's mStatus, handed over in SetUp. The type in the
  // cast must match that member exactly.
  static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(DeviceViewUtf8(text),
                                                                                severity);
}

// The list's menus are captured instead of opened.
class TCapturingDeviceList : public TFilterDeviceListView {
public:
  using TFilterDeviceListView::TFilterDeviceListView;
  // Just the opening is replaced. Choosing the entries for the selection stays with the base
  // class, so the captured entries are the real ones and can be invoked.
  void OpenContextMenu(const TPointT<int>&, const TContextMenuEntries& entries) override {
    mMenus.push_back(entries);
  }
  std::vector<TContextMenuEntries> mMenus;
};

// The factory's handlers log into mCalls through Handle and decide there whether they succeed. A
// test can thus compare three things after an action: the calls made, the names the factory stored
// and the rows the list shows.
class FilterDeviceListOrganiseTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    // The icon files are written before a test makes its list.
    for (const char* name : {"Clear", "KeyAlt_Pc", "Node_Collapsed", "Node_Expanded", "Node_Star"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9,
                   [](int x, int y) { return x == y ? 255 : 0; });
    }
    OrganiseQuestions() = TOrganiseQuestions();
    SetTextQuestionAnswerer(&AnswerOrganiseQuestion);
    // The handler keeps a pointer to a member of this fixture, so TearDown has to take it back
    // before the fixture goes.
    SetStatusHandler(&RecordOrganiseStatus, &mStatus);
    mFrame->SetSize(300, 600);
    TFilterDeviceFactory& factory = *TFilterDeviceFactory::Instance();
    const TString native(u"Audio/Effects/Native");
    // Native devices get a favourite and a name handler but none for visibility. That is why the
    // menu test expects their "Hide" entry disabled.
    factory.SetFavoriteHandler(
        native, [this](TDeviceDescription description, bool add, const TString& name, const TDeviceKey&) {
          // Reads like "favorite Plain+Plain Filter": the identifier, "+" for adding or "-" for
          // removing, then the name passed along.
          return Handle("favorite " + DeviceViewUtf8(description.mDeviceName) + (add ? "+" : "-") +
                        DeviceViewUtf8(name));
        });
    factory.SetNameHandler(native, [this](TDeviceDescription description, int which, const TString& text) {
      return Handle("name " + DeviceViewUtf8(description.mDeviceName) + " " + std::to_string(which) + " " +
                    DeviceViewUtf8(text));
    });
    const TString vst(u"Audio/Effects/VST");
    // The plug-in path gets all three handlers, so its devices can be renamed, hidden and made
    // favourites.
    factory.SetNameHandler(vst, [this](TDeviceDescription description, int which, const TString& text) {
      return Handle("name " + DeviceViewUtf8(description.mDeviceName) + " " + std::to_string(which) + " " +
                    DeviceViewUtf8(text));
    });
    factory.SetVisibilityHandler(vst, [this](TDeviceDescription description, int state) {
      return Handle("visible " + DeviceViewUtf8(description.mDeviceName) + " " + std::to_string(state));
    });
    factory.SetFavoriteHandler(
        vst, [this](TDeviceDescription description, bool add, const TString& name, const TDeviceKey&) {
          return Handle("favorite " + DeviceViewUtf8(description.mDeviceName) + (add ? "+" : "-") +
                        DeviceViewUtf8(name));
        });
    TDeviceDescription favorite = DeviceListKind("Audio/Effects/Native", "Fav", "Fav Filter");
    favorite.mIsFavorite = true;
    TDeviceDescription rodudis = DeviceListKind("Audio/Effects/Native", "Rodudi", "Rodudis");
    // Both owners become rows below "Rodudis" once it is unfolded. The first shows as "Init", the
    // first text of its pair, the second as "Lib X", the second text of its pair.
    rodudis.mOwnerKeys = {{TString(u"Init"), TString(u"Bundled Content")},
                          {TString(u"Small"), TString(u"Lib X")}};
    factory.RegisterDevices(
        {favorite, DeviceListKind("Audio/Effects/Native", "Plain", "Plain Filter"), rodudis}, native);
    // The part of a display name before ": " is a group. "Tools: Gamma" therefore appears as
    // "Gamma" below a "Tools" row, while Alpha and Beta stand directly below "VST".
    factory.RegisterDevices({DeviceListKind("Audio/Effects/VST", "VST: Alpha", "Alpha"),
                             DeviceListKind("Audio/Effects/VST", "VST: Beta", "Beta"),
                             DeviceListKind("Audio/Effects/VST", "VST: Gamma", "Tools: Gamma")},
                            vst);
    // This path has no handler at all, so its device shows what the menu offers when nothing can
    // be changed.
    factory.RegisterDevices({DeviceListKind("Audio/Effects/Other", "Odd", "Odd One")},
                            TString(u"Audio/Effects/Other"));
  }
  void TearDown() override {
    // The list was given the addresses of mShortNames and mShowHidden, so it is let go while both
    // still exist.
    if (mList) {
      mFrame->RemoveChild(mList.Get());
    }
    mList = nullptr;
    SetStatusHandler(nullptr, nullptr);
    SetTextQuestionAnswerer(nullptr);
    DeviceParameterWidgetTest::TearDown();
  }

  // A handler answers false once the call count reaches mFailAt (1-based; 0 never).
  bool Handle(const std::string& call) {
    // Logged before it is judged, so the failing call counts too. With mFailAt 2 the first call
    // succeeds, and the second and all later ones fail. Clearing mCalls starts the count again.
    mCalls.push_back(call);
    return mFailAt == 0 || static_cast<int>(mCalls.size()) < mFailAt;
  }

  // Call this before the helpers below, which use mList without a check.
  TCapturingDeviceList& ShowList() {
    mList = new TCapturingDeviceList(TString(u"Audio/Effects"), &mShortNames, &mShowHidden);
    mList->SetPosition(0, 0);
    mList->SetSize(300, 600);
    mFrame->InsertChild(mList.Get(), mFrame->ChildCount());
    return *mList;
  }
  TOrganiseNames Rows() const { return DeviceListRows(*mList); }
  // The text must match with its indent, two spaces a level, and -1 means no such row. "    Fav
  // Filter" stands in the tree twice with the same indent, below "Favorites" and below "Native";
  // the tests count on getting the one in "Favorites".
  int RowOf(const std::string& indentedText) const { return DeviceListRowOf(*mList, indentedText); }
  void Select(const std::vector<std::string>& rows) {
    std::vector<int> indices;
    for (const std::string& text : rows) {
      indices.push_back(RowOf(text));
      // Reports a missing row by its text, since the index -1 alone would not tell which one was
      // meant.
      EXPECT_GE(indices.back(), 0) << text;
    }
    mList->SetSelectedRows(indices);
  }
  // The menu a right click on the last selected row opens: "|" marks a separator above, "-" a
  // disabled entry and "*" a checked one.
  TOrganiseNames RightClickMenu() {
    // Without a selection the click goes to the top row.
    const int row = mList->SelectedRows().empty() ? 0 : mList->SelectedRows().back();
    // RowRect counts from the first row in view, so the scroll offset is taken off the absolute
    // index.
    const TRectT<int> rect = mList->RowRect(row - mList->FirstRow());
    const size_t before = mList->mMenus.size();
    mList->OnRightButtonUp(rect.mX + 20, rect.mY + 5, 0);
    // One click opens one menu. Without this check back() below could return the menu of an
    // earlier click.
    EXPECT_EQ(mList->mMenus.size(), before + 1);
    TOrganiseNames names;
    for (const TPtr<TMenuEntry>& entry : mList->mMenus.back()) {
      // For example "|Hide-" is a disabled "Hide" below a separator, and "Show Short Names*" a
      // switch that is on.
      names.push_back((entry->mBeginsGroup ? "|" : "") + DeviceViewUtf8(entry->mName) +
                      (entry->IsEnabled() ? "" : "-") + (entry->IsChecked() ? "*" : ""));
    }
    return names;
  }
  // Works on the menu captured last, so call RightClickMenu first. The name is given without the
  // marks: "Hide Selected", not "|Hide Selected".
  void Invoke(const std::string& name) {
    ASSERT_FALSE(mList->mMenus.empty());
    for (const TPtr<TMenuEntry>& entry : mList->mMenus.back()) {
      if (DeviceViewUtf8(entry->mName) == name) {
        entry->Invoke();
        return;
      }
    }
    ADD_FAILURE() << "no entry " << name;
  }
  // Asks the factory and not the list, so it shows what was stored whatever the list displays. The
  // numbers of "which" are those the name handler receives: 0 the display name, 1 the short one, 2
  // the favourite one. An unknown identifier gives "?".
  std::string StoredName(const char* path, const char* identifier, int which) const {
    for (const TDeviceDescription& kind : TFilterDeviceFactory::Instance()->GetDevices(TString(path))) {
      if (kind.mDeviceName == TString(identifier)) {
        return DeviceViewUtf8(which == 0   ? kind.mDisplayName
                              : which == 1 ? kind.mShortDisplayName
                                           : kind.mFavoriteDisplayName);
      }
    }
    return "?";
  }

  // The list watches this switch and the next one, so the tests just set a value and then read the
  // changed rows or menu.
  TObservableBaseType<bool> mShortNames{false};
  TObservableBaseType<bool> mShowHidden{false};
  std::vector<std::string> mCalls;
  int mFailAt = 0;
  std::vector<std::pair<std::string, int>> mStatus;
  TPtr<TCapturingDeviceList> mList;
};

// These end the menu while both switches are off. When a switch is on its entry carries a "*", so
// those cases spell the whole menu out.
const TOrganiseNames kOrganiseTreeEntries{"|Collapse Whole Tree", "Expand Whole Tree", "|Show Hidden Devices",
                                          "Show Short Names"};

TOrganiseNames WithTreeEntries(TOrganiseNames names) {
  names.insert(names.end(), kOrganiseTreeEntries.begin(), kOrganiseTreeEntries.end());
  return names;
}

TEST_F(FilterDeviceListOrganiseTest, TheMenuOffersWhatTheSelectionKindAllows) {
  ShowList();
  mList->NodeOfRow(RowOf("    Rodudis"))->Unfold();
  // Unfolding the node changes the tree alone. The rows are made from it here, and without this
  // "Init" and "Lib X" could not be selected below.
  mList->RebuildRows();
  // Rows with children come before plain ones, which puts "Rodudis" and "Tools" at the top of
  // their folders. A favourite is listed in "Favorites" and again in its own folder.
  ASSERT_EQ(Rows(),
            (TOrganiseNames{"Audio/Effects", "  Favorites", "    Fav Filter", "  Native", "    Rodudis",
                            "      Init", "      Lib X", "    Fav Filter", "    Plain Filter", "  Other",
                            "    Odd One", "  VST", "    Tools", "      Gamma", "    Alpha", "    Beta"}));
  struct TCase {
    std::vector<std::string> mSelection;
    TOrganiseNames mMenu;
  };
  const TCase cases[] = {
      // A native device outside "Favorites": its favourite, but no hiding, grouping or renaming.
      {{"    Plain Filter"}, WithTreeEntries({"Add to Favorites", "|Hide-"})},
      // A favourite and a non-favourite: adding.
      {{"    Fav Filter", "    Plain Filter"}, WithTreeEntries({"Add to Favorites", "|Hide Selected-"})},
      {{"  Native"}, WithTreeEntries({"Hide Selected-"})},
      // A library row takes the favourites entry away and disables the visibility entry.
      {{"      Lib X", "    Plain Filter"}, WithTreeEntries({"Hide Selected-"})},
      {{"      Lib X"}, WithTreeEntries({"Unhide-"})},
      // A kind without handlers.
      {{"    Odd One"}, WithTreeEntries({"Hide-"})},
      // A hosted plug-in, with and without a group in its name.
      {{"    Alpha"}, WithTreeEntries({"Add to Favorites", "|Add to group", "|Rename...", "Hide"})},
      {{"      Gamma"},
       WithTreeEntries({"Add to Favorites", "|Add to group", "Ungroup", "|Rename...", "Hide"})},
      {{"    Alpha", "    Beta"}, WithTreeEntries({"Add to Favorites", "|Add to group", "|Hide Selected"})},
      {{"    Tools"},
       WithTreeEntries({"Add to Favorites", "|Add to group", "Ungroup", "|Rename...", "Hide Selected"})},
      // In "Favorites" a native device is renamed and grouped through its favourite name.
      {{"    Fav Filter"},
       WithTreeEntries({"Remove from Favorites", "|Add to group", "|Rename...", "Hide-"})},
  };
  // The menus are opened but nothing in them is invoked, so the cases do not affect each other and
  // can be reordered.
  for (const TCase& one : cases) {
    Select(one.mSelection);
    EXPECT_EQ(RightClickMenu(), one.mMenu) << one.mSelection.front();
  }
  // The favourite one of the two is skipped; the added one goes under its shown name.
  Select({"    Fav Filter", "    Plain Filter"});
  RightClickMenu();
  Invoke("Add to Favorites");
  // Two rows were selected and one call is made, as "Fav" already is a favourite.
  EXPECT_EQ(mCalls, (TOrganiseNames{"favorite Plain+Plain Filter"}));
  EXPECT_TRUE(mList->SelectedRows().empty());
  EXPECT_NE(RowOf("    Plain Filter"), RowOf("    Fav Filter"));

  // Short names: no grouping; checked switches; the unhide entry once hidden devices show.
  mShortNames.SetValue(true);
  mShowHidden.SetValue(true);
  Select({"    Alpha"});
  EXPECT_EQ(RightClickMenu(),
            (TOrganiseNames{"Add to Favorites", "|Rename...", "Hide", "|Collapse Whole Tree",
                            "Expand Whole Tree", "|Show Hidden Devices*", "Show Short Names*"}));
  // One visible device offers just "Hide". Several rows offer both directions once hidden devices
  // show, whether or not one of them is hidden.
  Select({"    Alpha", "    Beta"});
  EXPECT_EQ(RightClickMenu(),
            (TOrganiseNames{"Add to Favorites", "|Hide Selected", "Unhide Selected", "|Collapse Whole Tree",
                            "Expand Whole Tree", "|Show Hidden Devices*", "Show Short Names*"}));
}

TEST_F(FilterDeviceListOrganiseTest, GroupingUngroupingAndRenamingAGroupRewriteTheNames) {
  ShowList();
  Select({"    Alpha", "    Beta"});
  // The question is asked and answered within GroupSelection, so the answer has to be queued
  // before the call.
  OrganiseQuestions().mAnswers = {"G"};
  mList->GroupSelection();
  EXPECT_EQ(OrganiseQuestions().mAsked, (TOrganiseNames{"New group|New Group"}));
  // The group goes in front of the old name with ": ", and 0 says that the display name is
  // changed. The identifier "VST: Alpha" stays, although it holds a colon too.
  EXPECT_EQ(mCalls, (TOrganiseNames{"name VST: Alpha 0 G: Alpha", "name VST: Beta 0 G: Beta"}));
  const int group = RowOf("    G");
  ASSERT_GE(group, 0);
  // Members stand directly below their group, one level deeper.
  EXPECT_EQ(Rows()[static_cast<size_t>(group) + 1], "      Alpha");
  EXPECT_EQ(Rows()[static_cast<size_t>(group) + 2], "      Beta");
  EXPECT_EQ(mList->SelectedRows(), (std::vector<int>{group})) << "the new group is selected";

  // Ungrouping one row gives back its old name.
  Select({"      Alpha"});
  // Beta stays behind, so the group "G" still exists for the next step.
  mList->UngroupSelection();
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Alpha", 0), "Alpha");
  EXPECT_NE(RowOf("    Alpha"), -1);

  // Renaming the group renames every member; then the group of both is ungrouped.
  Select({"    Alpha"});
  OrganiseQuestions().mAnswers = {"G"};
  // Typing the name of an existing group joins it: Alpha comes back to Beta below the one "G".
  mList->GroupSelection();
  Select({"    G"});
  OrganiseQuestions().mAnswers = {"H"};
  mList->RenameSelection();
  EXPECT_EQ(OrganiseQuestions().mAsked.back(), "Rename Selection|G");
  // Just the group part is replaced, so "G: Alpha" becomes "H: Alpha" and the device's own part is
  // kept.
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Alpha", 0), "H: Alpha");
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Beta", 0), "H: Beta");
  Select({"    H"});
  // With the group row selected, the group is taken from both members in one action.
  mList->UngroupSelection();
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Alpha", 0), "Alpha");
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Beta", 0), "Beta");

  // A group of the group: it goes after the outer group's part.
  Select({"      Gamma"});
  OrganiseQuestions().mAnswers = {"Inner"};
  mList->GroupSelection();
  // "Inner" goes between "Tools" and "Gamma" because the selected row lies within "Tools". The
  // failure test below selects Gamma together with rows outside that group, and there the new
  // group goes in front of everything.
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Gamma", 0), "Tools: Inner: Gamma");
  EXPECT_NE(RowOf("        Gamma"), -1);
}

TEST_F(FilterDeviceListOrganiseTest, TypedNamesAreNormalisedAndACancelChangesNothing) {
  // Typed text on the left, stored text on the right. White space around colons, tabs included,
  // becomes the single form ": ", and empty parts fall away, so "A::B" gives two parts and " : "
  // none. Quotes are kept.
  const std::pair<const char*, const char*> names[] = {{"A :  B", "A: B"},           {"A::B", "A: B"},
                                                       {" A: B ", "A: B"},           {"A\t:B", "A: B"},
                                                       {"It's \"x\"", "It's \"x\""}, {" : ", ""}};
  for (const auto& [typed, stored] : names) {
    EXPECT_EQ(
        DeviceViewUtf8(TFilterDeviceListView::NormalizedGroupName(TString(typed, TString::kEncodingUtf8))),
        stored)
        << typed;
  }
  ShowList();
  Select({"    Alpha"});
  OrganiseQuestions().mAnswers = {"X ::Y'"};
  mList->GroupSelection();
  // One answer can make nested groups: "X ::Y'" becomes "X: Y'", and Alpha ends up two levels
  // down.
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Alpha", 0), "X: Y': Alpha");

  // The grouping above made a call. From here on the log has to stay empty through three attempts:
  // a cancel, an empty answer and an unchanged name.
  mCalls.clear();
  Select({"    Beta"});
  mList->GroupSelection();  // cancelled
  // Unlike the cancel above, this question is answered, but with no text. It must not rename Beta
  // to nothing.
  OrganiseQuestions().mAnswers = {""};
  mList->RenameSelection();
  OrganiseQuestions().mAnswers = {"Beta"};
  mList->RenameSelection();  // unchanged
  EXPECT_TRUE(mCalls.empty());
  // Giving up is not a failure, so no status message appears either.
  EXPECT_TRUE(mStatus.empty());

  // A device's own name part is renamed, its groups kept; with short names the short name.
  Select({"      Gamma"});
  OrganiseQuestions().mAnswers = {"Delta"};
  mList->RenameSelection();
  // The question starts with the device's own part, not with "Tools: Gamma", and the answer
  // replaces that part alone.
  EXPECT_EQ(OrganiseQuestions().mAsked.back(), "New Device Name|Gamma");
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Gamma", 0), "Tools: Delta");
  mShortNames.SetValue(true);
  Select({"    Beta"});
  OrganiseQuestions().mAnswers = {"B: eta"};
  mList->RenameSelection();
  // While short names show, the rename goes to field 1. The colon in "B: eta" is kept as typed,
  // and the display name checked next does not change.
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Beta", 1), "B: eta");
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Beta", 0), "Beta");
  // A native favourite is renamed in its favourite name.
  mShortNames.SetValue(false);
  Select({"    Fav Filter"});
  OrganiseQuestions().mAnswers = {"Mine"};
  mList->RenameSelection();
  // The new name is stored in field 2. The display name stays, so the device is still called "Fav
  // Filter" outside "Favorites".
  EXPECT_EQ(StoredName("Audio/Effects/Native", "Fav", 2), "Mine");
  EXPECT_EQ(StoredName("Audio/Effects/Native", "Fav", 0), "Fav Filter");
}

TEST_F(FilterDeviceListOrganiseTest, HidingRemovesTheRowUnlessHiddenDevicesShow) {
  ShowList();
  Select({"    Alpha"});
  RightClickMenu();
  Invoke("Hide");
  // The last number is the state handed to the visibility handler, which is 1 for hiding.
  EXPECT_EQ(mCalls, (TOrganiseNames{"visible VST: Alpha 1"}));
  EXPECT_EQ(RowOf("    Alpha"), -1);
  EXPECT_TRUE(mList->SelectedRows().empty());

  mShowHidden.SetValue(true);
  // The "~" in a row's text marks a hidden device that is shown all the same.
  EXPECT_NE(RowOf("    Alpha~"), -1) << "dimmed";
  Select({"    Beta"});
  RightClickMenu();
  Invoke("Hide");
  EXPECT_NE(RowOf("    Beta~"), -1);
  // Beta's row stays while hidden devices show, so it stays selected. Alpha's row disappeared
  // above and took the selection with it.
  EXPECT_EQ(mList->SelectedRows().size(), 1u);
  Select({"    Alpha~", "    Beta~"});
  RightClickMenu();
  Invoke("Unhide Selected");
  EXPECT_NE(RowOf("    Alpha"), -1);
  EXPECT_NE(RowOf("    Beta"), -1);
  // Hiding a group hides every device below it.
  mShowHidden.SetValue(false);
  mCalls.clear();
  Select({"    Tools"});
  // False hides. Gamma is the one device below "Tools", so a single call is made, and the group's
  // row goes too because nothing visible is left in it.
  mList->SetSelectionVisibility(false);
  EXPECT_EQ(mCalls, (TOrganiseNames{"visible VST: Gamma 1"}));
  EXPECT_EQ(RowOf("    Tools"), -1);
  EXPECT_TRUE(mList->SelectedRows().empty());
}

TEST_F(FilterDeviceListOrganiseTest, AFailingHandlerStopsTheActionAndKeepsTheChangesBeforeIt) {
  ShowList();
  mFailAt = 2;
  // In row order: the group "Tools" lies above the plain rows.
  Select({"    Alpha", "    Beta", "      Gamma"});
  OrganiseQuestions().mAnswers = {"G"};
  mList->GroupSelection();
  // Gamma succeeds, Alpha is the second call and fails, and Beta is not tried.
  EXPECT_EQ(mCalls, (TOrganiseNames{"name VST: Gamma 0 G: Tools: Gamma", "name VST: Alpha 0 G: Alpha"}));
  EXPECT_EQ(mStatus, (std::vector<std::pair<std::string, int>>{
                         {"Failed to group a device (probably because of a file I/O error)!", 2}}));
  // The change made before the failure is not taken back.
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Gamma", 0), "G: Tools: Gamma");
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Alpha", 0), "Alpha");
  // Eight spaces are "G", then "Tools", then "Gamma", so the rows follow the stored names even
  // though the action stopped half way.
  EXPECT_NE(RowOf("        Gamma"), -1);

  const struct {
    const char* mEntry;
    const char* mText;
  } failures[] = {
      {"Add to Favorites", "Failed to change a device favorite flag (probably because of a file I/O error)!"},
      {"Hide Selected", "Failed to change a device visibility flag (probably because of a file I/O error)!"},
  };
  for (const auto& failure : failures) {
    // mFailAt is still 2. Clearing the log restarts the count, so in both rounds the first of the
    // two rows succeeds and the second fails with one message.
    mCalls.clear();
    mStatus.clear();
    Select({"    Alpha", "    Beta"});
    RightClickMenu();
    Invoke(failure.mEntry);
    EXPECT_EQ(mCalls.size(), 2u) << failure.mEntry;
    EXPECT_EQ(mStatus, (std::vector<std::pair<std::string, int>>{{failure.mText, 2}})) << failure.mEntry;
  }
  mCalls.clear();
  mStatus.clear();
  // Now the first call fails already, which a rename of one row needs as it makes no second one.
  mFailAt = 1;
  Select({"    Beta"});
  OrganiseQuestions().mAnswers = {"Other"};
  mList->RenameSelection();
  EXPECT_EQ(mStatus, (std::vector<std::pair<std::string, int>>{
                         {"Failed to rename a device (probably because of a file I/O error)!", 2}}));
  // The one-row actions: the star's toggle, hiding, ungrouping.
  const struct {
    const char* mRow;
    // A pointer to a member function lets the three actions share the loop below. They take no
    // argument and work on the current selection.
    void (TFilterDeviceListView::*mAction)();
    const char* mText;
  } single[] = {
      {"    Alpha", &TFilterDeviceListView::ToggleFavorite,
       "Failed to change a device favorite flag (probably because of a file I/O error)!"},
      {"    Alpha", &TFilterDeviceListView::ToggleVisibility,
       "Failed to change a device visibility flag (probably because of a file I/O error)!"},
      {"        Gamma", &TFilterDeviceListView::UngroupSelection,
       "Failed to ungroup a device (probably because of a file I/O error)!"},
  };
  for (const auto& one : single) {
    mStatus.clear();
    mCalls.clear();
    Select({one.mRow});
    (mList.Get()->*one.mAction)();
    // mFailAt is still 1, so the single call fails, and the message must name the action that was
    // tried.
    EXPECT_EQ(mCalls.size(), 1u) << one.mText;
    EXPECT_EQ(mStatus, (std::vector<std::pair<std::string, int>>{{one.mText, 2}}));
  }
  // A failed ungrouping leaves the name with both its groups.
  EXPECT_EQ(StoredName("Audio/Effects/VST", "VST: Gamma", 0), "G: Tools: Gamma");
}

}  // namespace
