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

struct TPresetChooserAnswers {
  static inline std::vector<std::string> sAsked;
  static bool Answer(const TString& title, const TString& defaultText, TString&) {
    sAsked.push_back(PresetUtf8(title) + ":" + PresetUtf8(defaultText));
    return false;
  }
};

class PresetChooserViewTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    char pattern[] = "/tmp/lumbo-chooser-XXXXXX";
    mSandbox = std::string(::mkdtemp(pattern)) + "/";
    TPresetTestNode::sRoot = mSandbox;
    for (const char* folder : {"Factory", "Installed", "User"}) {
      std::filesystem::create_directories(mSandbox + folder);
    }
    std::ofstream(mSandbox + "Factory/Warm.xkdp") << "<x/>";
    SetTextQuestionAnswerer(&TPresetChooserAnswers::Answer);
    TPresetChooserAnswers::sAsked.clear();
    mNode = new TPresetTestNode();
  }
  void TearDown() override {
    SetTextQuestionAnswerer(nullptr);
    mNode = nullptr;
    std::filesystem::remove_all(mSandbox);
    DeviceParameterWidgetTest::TearDown();
  }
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

TEST_F(PresetChooserViewTest, InitShowsThePlaceholderInTheBoxedStyleAndItsNameWhenFlat) {
  auto& boxed = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  EXPECT_EQ(boxed.Size(), TPointT<int>(160, 18));
  EXPECT_TRUE(boxed.DisplayText().IsEmpty());
  EXPECT_EQ(PresetUtf8(boxed.PlaceholderText()), "Test Presets");
  auto& flat = Put(new TPresetChooserView(mNode.Get(), 1), 10, 40);
  EXPECT_EQ(PresetUtf8(flat.DisplayText()), "Init");
  EXPECT_TRUE(flat.PlaceholderText().IsEmpty());
  mNode->MarkPresetModified();
  EXPECT_EQ(PresetUtf8(boxed.DisplayText()), "Init*") << "a modified Init is shown";
}

TEST_F(PresetChooserViewTest, TheMenuListsInitAndTheFactoryPresetsWithoutAUserSection) {
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  EXPECT_EQ(Names(chooser.PresetMenuEntries()),
            (std::vector<std::string>{"Init[x]", "Warm{Bundled Content}", "Save Preset", "Save Preset As...",
                                      "Delete Preset", "Rename Preset...", "Import Test...", "Export Test..."}));
  EXPECT_TRUE(chooser.IsSteppingEnabled());
}

TEST_F(PresetChooserViewTest, ASelectionInNoListStopsSteppingAndTicksNothing) {
  mNode->SetSelectedPreset(TString(u"Gone"), TString(u"User Library"));
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  EXPECT_FALSE(chooser.IsSteppingEnabled());
  EXPECT_FALSE(chooser.StepButtons()->IsEnabled());
  chooser.SelectNextPreset();
  EXPECT_EQ(PresetUtf8(mNode->GetSelectedPresetName()), "Gone") << "the arrows do nothing";
  for (const TPtr<TMenuEntry>& entry : chooser.PresetMenuEntries()) {
    EXPECT_FALSE(entry->mIsChecked) << PresetUtf8(entry->mName);
    if (entry->mName == u"Delete Preset" || entry->mName == u"Rename Preset...") {
      EXPECT_FALSE(entry->IsEnabled());
    }
  }
}

TEST_F(PresetChooserViewTest, SaveAsProposesUntitledForInitAndACancelCallsNothing) {
  auto& chooser = Put(new TPresetChooserView(mNode.Get(), 0), 10, 10);
  chooser.SavePresetAs();
  EXPECT_EQ(TPresetChooserAnswers::sAsked, std::vector<std::string>{"Save Preset as:Untitled"});
  EXPECT_TRUE(mNode->UserPresets().empty());
  EXPECT_EQ(PresetUtf8(PresetDisplayName(PresetText(mSandbox + "User/sub/name.xkdp"), mNode->PresetFolderName(),
                                         mNode->PresetFileExtensions())),
            "sub/name");
}

}  // namespace
