// The preset chooser: what the field shows, the stepping state at a selection in no list, the
// menu's sections and ticks, and the name "Save Preset As..." proposes.

#include "views/presets/PresetChooserView.h"

#include "app/application/MenuEntry.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/menus/PopUpMenuDummy.h"
#include "gui/windows/MessageDialog.h"
#include "tests/model/PresetTestSupport.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Stands in for the text question box. It logs what was asked and hands out prepared answers in
// order. Its state is static because a plain function pointer is installed, so SetUp has to clear
// it between tests.
struct TPresetChooserAnswers {
  static inline std::vector<std::string> sAsked;
  static inline std::vector<std::string> sAnswers;
  static bool Answer(const TString& title, const TString& defaultText, TString& answer) {
    // Logged before the answer is chosen, so a cancelled question is recorded too, for example as
    // "Save Preset as:Untitled".
    sAsked.push_back(PresetUtf8(title) + ":" + PresetUtf8(defaultText));
    // An empty queue plays the user who cancels, which is what a test gets when it sets no
    // answers.
    if (sAnswers.empty()) {
      return false;
    }
    answer = PresetText(sAnswers.front());
    sAnswers.erase(sAnswers.begin());
    return true;
  }
};

class PresetChooserViewTest : public DeviceParameterWidgetTest {
protected:
  // Leaves one Factory preset and no user presets, so the node's list is "Init" at 0 and "Warm" at
  // 1. Tests that write further files must tell mNode with NotifyPresetListChanged.
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    char pattern[] = "/tmp/lumbo-chooser-XXXXXX";
    mSandbox = std::string(::mkdtemp(pattern)) + "/";
    TPresetTestNode::sRoot = mSandbox;
    for (const char* folder : {"Factory", "Installed", "User"}) {
      std::filesystem::create_directories(mSandbox + folder);
    }
    WritePreset("Factory/Warm.xkdp");
    // TearDown sets this back to nullptr, so that later fixtures do not inherit the prepared
    // answers.
    SetTextQuestionAnswerer(&TPresetChooserAnswers::Answer);
    TPresetChooserAnswers::sAsked.clear();
    TPresetChooserAnswers::sAnswers.clear();
    mNode = new TPresetTestNode();
  }
  void TearDown() override {
    SetTextQuestionAnswerer(nullptr);
    mNode = nullptr;
    std::filesystem::remove_all(mSandbox);
    DeviceParameterWidgetTest::TearDown();
  }
  // A preset file of a fresh node, below the sandbox.
  void WritePreset(const std::string& relative) {
    const TPtr<TPresetTestNode> writer(new TPresetTestNode());
    ASSERT_TRUE(writer->SavePreset(PresetText(mSandbox + relative)));
  }
  // Folds name, tick and section title into one string: a ticked "sub" that opens the user section
  // reads "sub[x]{User Library}".
  static std::vector<std::string> Names(const std::vector<TPtr<TMenuEntry>>& entries) {
    std::vector<std::string> names;
    for (const TPtr<TMenuEntry>& entry : entries) {
      names.push_back(PresetUtf8(entry->mName) + (entry->mIsChecked ? "[x]" : "") +
                      (entry->mGroupTitle.IsEmpty() ? "" : "{" + PresetUtf8(entry->mGroupTitle) + "}"));
    }
    return names;
  }
  std::string mSandbox;
  TPtr<TPresetTestNode> mNode;
};

// Style 0 leaves the text empty for an unmodified Init and shows the placeholder. Style 1 shows
// the name and has no placeholder.
TEST_F(PresetChooserViewTest, InitShowsThePlaceholderInTheBoxedStyleAndItsNameWhenFlat) {
  auto& boxed = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  EXPECT_EQ(boxed.Size(), TPointT<int>(160, 18));
  EXPECT_TRUE(boxed.DisplayText().IsEmpty());
  EXPECT_EQ(PresetUtf8(boxed.PlaceholderText()), "Test Presets");
  auto& flat = Put(new TPresetChooserView(mNode.Get(), 1), 10, 40);
  EXPECT_EQ(PresetUtf8(flat.DisplayText()), "Init");
  EXPECT_TRUE(flat.PlaceholderText().IsEmpty());
  // Both choosers share this node. The change makes the boxed one give up its empty text for
  // "Init*".
  mNode->MarkPresetModified();
  EXPECT_EQ(PresetUtf8(boxed.DisplayText()), "Init*") << "a modified Init is shown";
}

// The tick sits on "Init" because a fresh node starts there. With User empty, no entry carries the
// "User Library" title.
TEST_F(PresetChooserViewTest, TheMenuListsInitAndTheFactoryPresetsWithoutAUserSection) {
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  EXPECT_EQ(Names(chooser.PresetMenuEntries()),
            (std::vector<std::string>{"Init[x]", "Warm{Bundled Content}", "Save Preset", "Save Preset As...",
                                      "Delete Preset", "Rename Preset...", "Import Test...", "Export Test..."}));
  EXPECT_TRUE(chooser.IsSteppingEnabled());
}

TEST_F(PresetChooserViewTest, ASelectionInNoListStopsSteppingAndTicksNothing) {
  // No file called Gone exists. The node keeps the name all the same, but it matches nothing in
  // the list, so there is no position to step from.
  mNode->SetSelectedPreset(TString(u"Gone"), TString(u"User Library"));
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  EXPECT_FALSE(chooser.IsSteppingEnabled());
  EXPECT_FALSE(chooser.StepButtons()->IsEnabled());
  chooser.SelectNextPreset();
  EXPECT_EQ(PresetUtf8(mNode->GetSelectedPresetName()), "Gone") << "the arrows do nothing";
  for (const TPtr<TMenuEntry>& entry : chooser.PresetMenuEntries()) {
    EXPECT_FALSE(entry->mIsChecked) << PresetUtf8(entry->mName);
    // Both stay disabled although the selection names the user library: there is no listed preset
    // to act on.
    if (entry->mName == u"Delete Preset" || entry->mName == u"Rename Preset...") {
      EXPECT_FALSE(entry->IsEnabled());
    }
  }
}

TEST_F(PresetChooserViewTest, SaveAsProposesUntitledForInitAndACancelCallsNothing) {
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  // No answer is queued, so the question is logged and then cancelled, and the user list must stay
  // empty.
  chooser.SavePresetAs();
  EXPECT_EQ(TPresetChooserAnswers::sAsked, std::vector<std::string>{"Save Preset as:Untitled"});
  EXPECT_TRUE(mNode->UserPresets().empty());
  // The path up to the user folder and the extension are dropped, while the subfolder stays part
  // of the name.
  EXPECT_EQ(PresetUtf8(PresetDisplayName(PresetText(mSandbox + "User/sub/name.xkdp"), mNode->PresetFolderName(),
                                         mNode->PresetFileExtensions())),
            "sub/name");
}

TEST_F(PresetChooserViewTest, UserPresetsFormTheirSectionWithSubfoldersFirst) {
  std::filesystem::create_directories(mSandbox + "User/sub");
  WritePreset("User/sub/Deep.xkdp");
  WritePreset("User/Top.xkdp");
  // The files were written by other nodes, so mNode is told to refresh its list before the lookup.
  mNode->NotifyPresetListChanged();
  const int deep = mNode->FindPresetIndex(TString(u"sub/Deep"), TString(u"User Library"));
  // "Init" and "Warm" take indices 0 and 1, so a user preset has to come after them.
  ASSERT_GT(deep, 1);
  mNode->SetSelectedPreset(TString(u"sub/Deep"), TString(u"User Library"));
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  const std::vector<TPtr<TMenuEntry>> entries = chooser.PresetMenuEntries();
  ASSERT_GE(entries.size(), 4u);
  // Entry 2 follows "Init" and "Warm". The section title sits on the first entry of its section,
  // which is why "Top" at 3 has none.
  EXPECT_EQ(Names(entries)[2], "sub[x]{User Library}") << "the subfolder holds the selection";
  EXPECT_EQ(Names(entries)[3], "Top");
  // Inside the submenu the folder part is dropped from the name.
  EXPECT_EQ(Names(entries[2]->mSubEntries), std::vector<std::string>{"Deep[x]"});
  for (const TPtr<TMenuEntry>& entry : entries) {
    if (entry->mName == u"Delete Preset" || entry->mName == u"Rename Preset...") {
      EXPECT_TRUE(entry->IsEnabled());
    }
  }

  // Both questions are cancelled for want of answers, so the selection is unchanged when the
  // second one is asked. Both propose the full name with its subfolder.
  chooser.SavePresetAs();
  chooser.RenameSelectedPreset();
  EXPECT_EQ(TPresetChooserAnswers::sAsked,
            (std::vector<std::string>{"Save Preset as:sub/Deep", "Rename Preset:sub/Deep"}));
}

// The selection still counts as a user preset after its file is gone. SavePreset then asks for a
// name, as "Save As" does, instead of writing the old file again.
TEST_F(PresetChooserViewTest, SavingAUserPresetWhoseFileWentAwayAsksForAName) {
  WritePreset("User/Gone.xkdp");
  mNode->NotifyPresetListChanged();
  mNode->SetSelectedPreset(TString(u"Gone"), TString(u"User Library"));
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  ASSERT_TRUE(mNode->IsUserPresetSelected());
  // Removed without a NotifyPresetListChanged, so the node's list is not told about it.
  std::filesystem::remove(mSandbox + "User/Gone.xkdp");
  TPresetChooserAnswers::sAnswers = {"Kept"};
  chooser.SavePreset();
  EXPECT_EQ(TPresetChooserAnswers::sAsked, std::vector<std::string>{"Save Preset as:Gone"});
  EXPECT_TRUE(std::filesystem::exists(mSandbox + "User/Kept.xkdp"));
  EXPECT_EQ(PresetUtf8(mNode->GetSelectedPresetName()), "Kept");
}

// The first two names both resolve from User to Outside.xkdp directly in the sandbox:
// "sub/../../Outside" goes down one level and up two. The third is absolute and is checked after
// the loop.
TEST_F(PresetChooserViewTest, NamesClimbingOutOfTheUserFolderAreRefused) {
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  for (const char* name : {"../Outside", "sub/../../Outside", "/tmp/Outside"}) {
    // One answer per turn: a further question within the same save would be cancelled.
    TPresetChooserAnswers::sAnswers = {name};
    chooser.SavePresetAs();
    EXPECT_FALSE(std::filesystem::exists(mSandbox + "Outside.xkdp")) << name;
  }
  EXPECT_TRUE(mNode->UserPresets().empty());
  EXPECT_FALSE(std::filesystem::exists("/tmp/Outside.xkdp"));
}

// The full name with its star has 40 characters. A shorter text that still ends in '*' shows that
// the star is added after the name is cut.
TEST_F(PresetChooserViewTest, AModifiedPresetKeepsItsStarWhenShortened) {
  WritePreset("Factory/A very long preset name that cannot fit.xkdp");
  mNode->NotifyPresetListChanged();
  mNode->SetSelectedPreset(TString(u"A very long preset name that cannot fit"), TString(u"Bundled Content"));
  mNode->MarkPresetModified();
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  const std::string text = PresetUtf8(chooser.DisplayText());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '*');
  EXPECT_LT(text.size(), std::string("A very long preset name that cannot fit*").size()) << "shortened first";
}

// The list has two entries, so the second step forward passes the end and returns to "Init", and
// one step back from there gives "Warm".
TEST_F(PresetChooserViewTest, StepsThroughTheListAndFollowsAReplacedNode) {
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 1), 10, 10);
  chooser.SelectNextPreset();
  EXPECT_EQ(PresetUtf8(chooser.DisplayText()), "Warm");
  chooser.SelectNextPreset();
  EXPECT_EQ(PresetUtf8(chooser.DisplayText()), "Init") << "wraps around";
  chooser.SelectPreviousPreset();
  EXPECT_EQ(PresetUtf8(chooser.DisplayText()), "Warm");

  const TPtr<TPresetTestNode> other(new TPresetTestNode());
  // The new node starts at "Init", so the changed text shows that the chooser reads from it at
  // once.
  chooser.SetPresetNode(other.Get());
  EXPECT_EQ(PresetUtf8(chooser.DisplayText()), "Init");
  TPresetBangCounter counter;
  chooser.PresetListEvent().AddNotifier(&counter, &TPresetBangCounter::OnBang);
  // Counts are compared with this baseline, so notifications from before it do not matter.
  const int before = counter.mCount;
  other->PresetListChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(counter.mCount, before + 1) << "the new node's list changes reach the dialog's event";
  mNode->PresetListChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(counter.mCount, before + 1) << "the old node's do not";
  // The counter is a local, so it comes off the event before it goes out of scope.
  chooser.PresetListEvent().RemoveNotifier(&counter, &TPresetBangCounter::OnBang);
}

}  // namespace
