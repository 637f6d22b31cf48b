// The theme browser as the theme pane shows it: the bundled and user folders on disk, rows in
// natural order, double clicks that fold folders or load themes into the live skin colours.

#include "views/prefs/ThemeBrowserView.h"

#include "app/application/MenuEntry.h"
#include "base/desktop/StatusMessages.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/SkinColors.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The context is the pointer given to SetStatusHandler and must point to a vector of exactly this
// pair type, since the cast is unchecked.
void RecordThemeBrowserStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(Utf8(text), severity);
}

}  // namespace

class ThemeBrowserViewTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    SetThemeFilePattern(TString(u"*.xkvc"));
    SetStatusHandler(&RecordThemeBrowserStatus, &mStatus);
    std::filesystem::create_directories(Bundled());
    mFrame = new TMainFrameView();
    mFrame->SetSize(300, 300);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
  }
  void TearDown() override {
    // The mouse driver was built on the frame, so it goes before the frame does; the browser then
    // leaves the frame, and the frame the window, before either is released.
    mMouse.reset();
    if (mBrowser) {
      mFrame->RemoveChild(mBrowser.Get());
      mBrowser = nullptr;
    }
    mWindow->SetFrame(nullptr);
    mWindow->DestroyNativeWindow();
    mWindow = nullptr;
    mFrame = nullptr;
    // The handler writes into mStatus, a member, so it is removed before the fixture goes.
    SetStatusHandler(nullptr, nullptr);
    DialogTest::TearDown();
  }

  std::string Bundled() const { return mResources + "Themes/"; }
  std::string User() const { return SettingsFolder() + "Themes/"; }
  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteTextFile(path, text);
  }
  // Puts a new browser into the frame and logs the path of each theme it loads. Files written
  // after this call show up once the test calls Rebuild.
  TThemeBrowser& Show() {
    mBrowser = new TThemeBrowser();
    mBrowser->SetPosition(0, 0);
    mBrowser->SetSize(280, 280);
    mFrame->InsertChild(mBrowser.Get(), 0);
    mBrowser->mThemeLoaded = [this](const TString& path) { mLoaded.push_back(Utf8(path)); };
    return *mBrowser;
  }
  // Gives the rows shown now, indented by two spaces per level, so a node at depth 2 gets four
  // spaces; nodes inside a folded folder are missing.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < mBrowser->ItemCount(); ++row) {
      const TNodeListViewNode* node = mBrowser->NodeOfRow(row);
      rows.push_back(std::string(size_t(2 * node->Depth()), ' ') + Utf8(node->DisplayText()));
    }
    return rows;
  }
  // Finds the first shown row with this text; -1 can also mean that the row is folded away.
  int RowOf(const char* text) const {
    for (int row = 0; row < mBrowser->ItemCount(); ++row) {
      if (Utf8(mBrowser->NodeOfRow(row)->DisplayText()) == text) {
        return row;
      }
    }
    return -1;
  }
  void DoubleClick(int row) {
    mBrowser->ScrollToRow(row);
    // RowRect counts from the first row in view, so with row 12 wanted and row 10 at the top it is
    // asked for 2. Scrolling comes first to bring the row into view.
    const TRectT<int> rect = mBrowser->RowRect(row - mBrowser->FirstRow());
    const int x = rect.mX + rect.mWidth - 20;
    const int y = rect.mY + rect.mHeight / 2;
    // A double click reaches a view as press, release, double-click event and release, so the
    // whole sequence is sent.
    mMouse->Press(x, y);
    mMouse->Release(x, y);
    mMouse->Send(x, y, kMouseLeftDoubleClick, kMouseLeftHeld);
    mMouse->Release(x, y);
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TThemeBrowser> mBrowser;
  std::vector<std::pair<std::string, int>> mStatus;
  std::vector<std::string> mLoaded;
};

TEST_F(ThemeBrowserViewTest, AnEmptyUserFolderIsHiddenAndTheBundledOneShownEvenWhenEmpty) {
  std::filesystem::create_directories(User());
  Show();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Themes", "  Bundled"}));

  Write(User() + "Mine.xkvc", ThemeXml(12, "<Main_Back>1,2,3</Main_Back>"));
  mBrowser->Rebuild();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Themes", "  Bundled", "  User", "    Mine"}));

  std::filesystem::remove_all(Bundled());
  mBrowser->Rebuild();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Themes", "  User", "    Mine"})) << "a missing folder is not shown";
}

TEST_F(ThemeBrowserViewTest, SubFoldersComeBeforeThemesBothInNaturalOrderAndOnlyThemeFilesShow) {
  std::filesystem::create_directories(Bundled() + "x10");
  Write(Bundled() + "x2/Inner.xkvc", ThemeXml(12, ""));
  for (const char* name : {"b10.xkvc", "b2.xkvc", "a.xml", "c.txt", "d.xkvc.bak"}) {
    Write(Bundled() + name, ThemeXml(12, ""));
  }
  Show();
  // Natural order compares digits as numbers: 2 comes before 10, where a plain text comparison
  // would put x10 before x2. The .xml file is listed although the pattern names *.xkvc, and x2
  // starts folded, so Inner is missing.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Themes", "  Bundled", "    x2", "    x10", "    a", "    b2", "    b10"}));
  mBrowser->SetSelectedIndex(RowOf("b2"));
  EXPECT_EQ(Utf8(mBrowser->SelectedThemePath()), Bundled() + "b2.xkvc");
  mBrowser->SetSelectedIndex(RowOf("x2"));
  EXPECT_EQ(Utf8(mBrowser->SelectedThemePath()), "") << "a folder row is no theme";
  EXPECT_TRUE(mBrowser->ThemeMenuEntries().empty());
}

TEST_F(ThemeBrowserViewTest, ActivatingAFolderRowOnlyFoldsItAndAThemeRowLoadsTheTheme) {
  Write(Bundled() + "Sub/Deep.xkvc", ThemeXml(12, "<Main_Back>9,9,9</Main_Back>"));
  Write(Bundled() + "Red.xkvc", ThemeXml(12, "<Main_Back>200,10,10</Main_Back>"));
  Show();
  const TColor before = TSkinColors::Instance()->mMain_Back.Value();
  // Sub starts folded, so the first double click opens it and the second closes it again.
  DoubleClick(RowOf("Sub"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Themes", "  Bundled", "    Sub", "      Deep", "    Red"}));
  DoubleClick(RowOf("Sub"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Themes", "  Bundled", "    Sub", "    Red"}));
  EXPECT_EQ(TSkinColors::Instance()->mMain_Back.Value(), before) << "a folder loads nothing";
  EXPECT_TRUE(mLoaded.empty());

  DoubleClick(RowOf("Red"));
  EXPECT_EQ(TSkinColors::Instance()->mMain_Back.Value(), TColor(200, 10, 10));
  // One entry means that the two clicks of the double click loaded the theme once.
  EXPECT_EQ(mLoaded, std::vector<std::string>{Bundled() + "Red.xkvc"});
  ASSERT_FALSE(mStatus.empty());
  EXPECT_EQ(mStatus.back(), (std::pair<std::string, int>{"Loaded theme 'Red.xkvc'.", 0}));
  ASSERT_EQ(mBrowser->ThemeMenuEntries().size(), 1u);
  EXPECT_EQ(Utf8(mBrowser->ThemeMenuEntries()[0]->mName).rfind("Reveal in ", 0), 0u);
}

TEST_F(ThemeBrowserViewTest, AFileThatIsNoThemeIsReportedAndTheColoursStay) {
  Write(Bundled() + "Broken.xkvc", "this is no XML");
  // Well-formed XML with another root element, so the refusal cannot rest on the parser alone.
  Write(Bundled() + "Other.xkvc", "<?xml version=\"1.0\"?>\n<KeyBindings doc_version=\"1\"/>\n");
  Show();
  // A colour neither file holds, so a change made by a failed load would show.
  TSkinColors::Instance()->mMain_Back.SetValue(TColor(1, 2, 3));
  for (const char* name : {"Broken", "Other"}) {
    SCOPED_TRACE(name);
    mStatus.clear();
    DoubleClick(RowOf(name));
    ASSERT_EQ(mStatus.size(), 1u);
    EXPECT_EQ(mStatus[0].second, 2);
    EXPECT_FALSE(mStatus[0].first.empty());
    EXPECT_EQ(TSkinColors::Instance()->mMain_Back.Value(), TColor(1, 2, 3));
  }
  EXPECT_TRUE(mLoaded.empty());
}

TEST_F(ThemeBrowserViewTest, SelectUserThemeUnfoldsUserAndSelectsTheLastRowOfThatName) {
  Write(User() + "Alpha.xkvc", ThemeXml(12, ""));
  Write(User() + "Alpha.xml", ThemeXml(12, ""));
  Write(User() + "Beta.xkvc", ThemeXml(12, ""));
  Show();
  // User starts unfolded, so this double click folds it and the selection below has to open it
  // again.
  DoubleClick(RowOf("User"));
  ASSERT_EQ(RowOf("Beta"), -1) << "folded";
  mBrowser->SelectUserTheme(TString(u"Alpha"));
  // Both files show as "Alpha", and the .xml one is listed after the .xkvc one, so it is the last
  // match.
  EXPECT_EQ(Utf8(mBrowser->SelectedThemePath()), User() + "Alpha.xml");
}
