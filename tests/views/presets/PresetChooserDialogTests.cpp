// The preset chooser dialog: its folders and presets, the "Init" entry, subfolder rows, applying
// with and without auto-close, the rebuild after a save elsewhere, the restored size, Escape,
// and one dialog per instance.

#include "views/presets/PresetChooserDialog.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "gui/core/BaseViewsPrefs.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/model/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Opts in to the dialog: Open() calls ShowPresetMenu and expects a dialog instance afterwards,
// which rests on this override.
class TDialogPresetTestNode : public TPresetTestNode {
public:
  bool UsesPresetChooserDialog() const override { return true; }
};

// Each test starts from the same sandbox: Warm in Factory, nothing in Installed, Top in User and
// Deep in User/sub. The expected row lists below are derived from these files, so adding a preset
// here changes them.
class PresetChooserDialogTest : public DialogTest {
protected:
  // The order matters: the base class comes first, the preferences exist before a dialog can open,
  // and the sandbox is filled before the node and its chooser are made.
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    // The shipped pictures: the skin folder outlives the test, and other tests read these too.
    const std::filesystem::path icons = mResources + "Skin/Icons";
    // copy_file does not create folders, so the target has to exist first. An existing one is no
    // error.
    std::filesystem::create_directories(icons);
    for (const char* name : {"ArrowLeft", "ArrowRight", "ArrowDown", "ArrowUp", "SwitchOn", "SwitchOff",
                             "Browser_Library", "Browser_UserLibrary", "Folder_closed", "Folder_open", "Clear",
                             "Node_Collapsed", "Node_Expanded"}) {
      const std::string file = std::string(name) + ".bmp";
      // From the second test on, the files are already there, and copy_file would throw without
      // overwrite_existing.
      std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + file, icons / file,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // mkdtemp writes the generated name over the X's, so the pattern is a writable array and not a
    // string literal.
    char pattern[] = "/tmp/lumbo-chooser-dialog-XXXXXX";
    mSandbox = std::string(::mkdtemp(pattern)) + "/";
    // The root is static and so holds for all preset test nodes, including the short-lived writers
    // in WritePreset.
    TPresetTestNode::sRoot = mSandbox;
    for (const char* folder : {"Factory", "Installed", "User/sub"}) {
      std::filesystem::create_directories(mSandbox + folder);
    }
    // TearDown deletes the broadcast again, after the chooser and the node have been released.
    CreatePresetListChangedBroadcast();
    WritePreset("Factory/Warm.xkdp");
    WritePreset("User/Top.xkdp");
    WritePreset("User/sub/Deep.xkdp");
    mNode = new TDialogPresetTestNode();
    mChooser = new TPresetChooserView(mNode.Get(), 0);
  }
  // Takes things down from the outside in: dialogs, queued GUI work, chooser, node, broadcast, and
  // then the files and preferences they worked with.
  void TearDown() override {
    for (TPresetChooserDialog* dialog = TPresetChooserDialog::Instance(); dialog;
         dialog = TPresetChooserDialog::Instance()) {
      // Keeps the window alive through its own destruction, so that the comparison below still has
      // a valid object to compare with.
      const TPtr<TWindow> keep(dialog);
      dialog->DestroyNativeWindow();
      // If destroying the window did not change the instance, another turn would meet the same
      // dialog and the loop would not end.
      if (TPresetChooserDialog::Instance() == dialog) {
        break;
      }
    }
    // Runs what is still queued for the GUI role while the chooser and the node exist.
    PumpRole(kThreadRoleGui);
    // The chooser was built on the node's pointer, so it is released before the node.
    mChooser = nullptr;
    mNode = nullptr;
    DeletePresetListChangedBroadcast();
    // The list views' icons written here must not stand in for the next tests' own.
    if (TBitmapCache* cache = TBitmapCache::Instance()) {
      cache->Clear();
    }
    std::filesystem::remove_all(mSandbox);
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }
  // Saves a fresh node's state under a path relative to the sandbox. A failed assertion leaves
  // this helper, not the SetUp that called it.
  void WritePreset(const std::string& relative) {
    const TPtr<TPresetTestNode> writer(new TPresetTestNode());
    ASSERT_TRUE(writer->SavePreset(PresetText(mSandbox + relative)));
  }
  // Goes through the chooser as a click would, then fetches the dialog from Instance(), since
  // ShowPresetMenu hands none back. Calling it again replaces an open dialog, as the two-clicks
  // test shows.
  TPresetChooserDialog& Open() {
    mChooser->ShowPresetMenu();
    TPresetChooserDialog* dialog = TPresetChooserDialog::Instance();
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // Collects the display texts from top to bottom, so one comparison checks content and order
  // together.
  static std::vector<std::string> Rows(const TNodeListView& list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list.ItemCount(); ++row) {
      rows.push_back(PresetUtf8(list.NodeOfRow(row)->DisplayText()));
    }
    return rows;
  }
  // Gives the first row with that text, or -1. The index holds for the list's present content:
  // after a change of folder it has to be looked up again.
  static int RowNamed(const TNodeListView& list, const std::string& name) {
    const std::vector<std::string> rows = Rows(list);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == name) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  std::string mSandbox;
  TPtr<TDialogPresetTestNode> mNode;
  TPtr<TPresetChooserView> mChooser;
};

// A folder's list takes in the presets of its subfolders: "User Library" shows "sub/Deep" as well
// as its own "Top".
TEST_F(PresetChooserDialogTest, FoldersHoldingPresetsAndInitOnlyUnderTheBundledContent) {
  TPresetChooserDialogMainFrameView& frame = *Open().Content();
  EXPECT_EQ(Rows(*frame.FolderTree()), (std::vector<std::string>{"Bundled Content", "User Library", "sub"}))
      << "the installed library holds nothing";
  EXPECT_EQ(PresetUtf8(frame.SelectedFolder()->Name()), "User Library") << "\"Init\" has no path";
  EXPECT_EQ(Rows(*frame.PresetList()), (std::vector<std::string>{"sub/Deep", "Top"})) << "subfolders first";

  // Row 0 of the tree is "Bundled Content", whose list puts "Init" ahead of the one Factory
  // preset.
  frame.FolderTree()->SetSelectedIndex(0);
  ASSERT_EQ(Rows(*frame.PresetList()), (std::vector<std::string>{"Init", "Warm"}));
  frame.PresetList()->SetSelectedIndex(0);
  EXPECT_EQ(PresetUtf8(frame.TitleText()), "Init");
  EXPECT_EQ(PresetUtf8(frame.DescriptionText()), "Reset everything to default.");
  // Warm was saved from a fresh node that was given no description, so the fallback text appears.
  frame.PresetList()->SetSelectedIndex(1);
  EXPECT_EQ(PresetUtf8(frame.DescriptionText()), "No description available.");
  frame.PresetList()->ClearSelection();
  EXPECT_EQ(PresetUtf8(frame.TitleText()), "No preset selected.");
}

TEST_F(PresetChooserDialogTest, SubfolderRowsNameTheirFolderFirst) {
  TPresetChooserDialogMainFrameView& frame = *Open().Content();
  // The row's display text keeps the slash. The split into "sub - " and "Deep" is seen in
  // RowTextParts alone.
  const int deep = RowNamed(*frame.PresetList(), "sub/Deep");
  ASSERT_GE(deep, 0);
  const std::vector<TString> parts = frame.PresetList()->RowTextParts(deep);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(PresetUtf8(parts[0]), "sub - ");
  EXPECT_EQ(PresetUtf8(parts[1]), "Deep");
  // Selecting "sub" refills the preset list, so the index in deep no longer applies and row 0 is
  // used below.
  frame.FolderTree()->SetSelectedIndex(RowNamed(*frame.FolderTree(), "sub"));
  ASSERT_EQ(frame.PresetList()->ItemCount(), 1);
  EXPECT_EQ(frame.PresetList()->RowTextParts(0).size(), 1u) << "below its own folder by its name alone";
}

// The menu keeps its three entries for both kinds of preset. What changes is whether the last two
// are enabled.
TEST_F(PresetChooserDialogTest, OnlyUserPresetsOfferDeleteAndRename) {
  TPresetChooserDialogMainFrameView& frame = *Open().Content();
  EXPECT_EQ(PresetUtf8(frame.FolderMenuEntries().at(0)->mName), "Reveal in File Manager...");
  struct TCase {
    const char* mFolder;
    const char* mPreset;
    bool mUser;
  };
  for (const TCase& c : {TCase{"Bundled Content", "Warm", false}, TCase{"User Library", "sub/Deep", true}}) {
    // The folder goes first, because the preset's row is looked up in the list that this selection
    // fills.
    frame.FolderTree()->SetSelectedIndex(RowNamed(*frame.FolderTree(), c.mFolder));
    frame.PresetList()->SetSelectedIndex(RowNamed(*frame.PresetList(), c.mPreset));
    const std::vector<TPtr<TMenuEntry>> entries = frame.PresetMenuEntries();
    ASSERT_EQ(entries.size(), 3u) << c.mPreset;
    EXPECT_EQ(PresetUtf8(entries[0]->mName), "Reveal in File Manager...");
    EXPECT_EQ(PresetUtf8(entries[1]->mName), "Delete");
    EXPECT_EQ(entries[1]->IsEnabled(), c.mUser) << c.mPreset;
    EXPECT_EQ(PresetUtf8(entries[2]->mName), "Rename...");
    EXPECT_EQ(entries[2]->IsEnabled(), c.mUser) << c.mPreset;
  }
}

TEST_F(PresetChooserDialogTest, ApplyingMovesTheTickAndClosesOnlyWithAutoClose) {
  // Set explicitly, so that the first half does not depend on the preference's default.
  TBaseViewsPrefs::Instance()->mPresetChooserDialogAutoClose = false;
  TPresetChooserDialog& dialog = Open();
  TPresetChooserDialogMainFrameView& frame = *dialog.Content();
  const int top = RowNamed(*frame.PresetList(), "Top");
  ASSERT_GE(top, 0);
  EXPECT_FALSE(frame.PresetList()->IsTickedRow(top));
  frame.PresetList()->OnRowActivated(top, 0);
  EXPECT_EQ(PresetUtf8(mNode->GetSelectedPresetName()), "Top");
  EXPECT_TRUE(frame.PresetList()->IsTickedRow(top));
  EXPECT_TRUE(dialog.IsOpen());

  // Changed while the dialog is open: the next activation already follows it, so the preference is
  // not fixed at opening time.
  TBaseViewsPrefs::Instance()->mPresetChooserDialogAutoClose = true;
  frame.PresetList()->OnRowActivated(RowNamed(*frame.PresetList(), "sub/Deep"), 0);
  EXPECT_EQ(PresetUtf8(mNode->GetSelectedPresetName()), "sub/Deep");
  EXPECT_FALSE(dialog.IsOpen());
}

TEST_F(PresetChooserDialogTest, ASaveElsewhereRebuildsBothListsAndKeepsTheFolder) {
  TPresetChooserDialogMainFrameView& frame = *Open().Content();
  frame.FolderTree()->SetSelectedIndex(RowNamed(*frame.FolderTree(), "sub"));
  // Saves through the node and not through the dialog, which has to learn of the new file by
  // notification.
  ASSERT_TRUE(mNode->SaveUserPresetAs(TString(u"sub/Added"), false));
  // The rebuild is checked after the GUI role's queue has run. The folder was selected by row, yet
  // it must be found again by what it is.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(PresetUtf8(frame.SelectedFolder()->Name()), "sub");
  EXPECT_EQ(Rows(*frame.PresetList()), (std::vector<std::string>{"sub/Added", "sub/Deep"}));
}

TEST_F(PresetChooserDialogTest, OpeningWithAUserPresetSelectsItsFolderAndRow) {
  // Applied before the dialog opens, so the selection below comes from opening and not from a
  // later update.
  mNode->ApplyPresetByName(TString(u"sub/Deep"), TString(u"User Library"));
  TPresetChooserDialogMainFrameView& frame = *Open().Content();
  EXPECT_EQ(PresetUtf8(frame.SelectedFolder()->Name()), "sub");
  ASSERT_NE(frame.SelectedPreset(), nullptr);
  EXPECT_EQ(PresetUtf8(frame.SelectedPreset()->Entry().mName), "sub/Deep");
}

TEST_F(PresetChooserDialogTest, TheSizeIsRestoredAndRaisedToTheInitialOne) {
  TBaseViewsPrefs& prefs = *TBaseViewsPrefs::Instance();
  // The two axes are treated separately: a width of 10 is raised to the initial width, while the
  // height of 900 is kept.
  prefs.mPresetChooserDialogSize = TPointT<int>{10, 900};
  TPresetChooserDialog& first = Open();
  const TPointT<int> initial = first.Content()->InitialSize();
  EXPECT_EQ(first.Content()->Size(), (TPointT<int>{initial.mX, 900}));
  first.Content()->SetSize(initial.mX + 50, 700);
  // Closing is what writes the size to the preferences, and the next Open() reads it back from
  // there.
  ASSERT_TRUE(first.RequestClose());
  EXPECT_EQ(prefs.mPresetChooserDialogSize.Value(), (TPointT<int>{initial.mX + 50, 700}));
  EXPECT_EQ(Open().Content()->Size(), (TPointT<int>{initial.mX + 50, 700}));
  // With -1 on both axes, both are raised and the result is the initial size itself.
  EXPECT_EQ(TPresetChooserDialog::RestoredSize({-1, -1}, initial), initial);
}

TEST_F(PresetChooserDialogTest, TwoClicksLeaveOneDialogAndEscapeClosesIt) {
  TPresetChooserDialog& first = Open();
  // The second click closes the first dialog. This reference keeps the object, so that it can
  // still be asked whether it is open.
  const TPtr<TWindow> keepFirst(&first);
  TPresetChooserDialog& second = Open();
  EXPECT_NE(&first, &second);
  EXPECT_FALSE(first.IsOpen());
  EXPECT_TRUE(second.IsOpen());
  // False means the dialog did not use the key, while Escape below returns true.
  EXPECT_FALSE(Key(second, 'A')) << "other keys go on to the (absent) main window";
  EXPECT_TRUE(second.IsOpen());
  EXPECT_TRUE(Key(second, kEscape));
  EXPECT_FALSE(second.IsOpen());
}

}  // namespace
