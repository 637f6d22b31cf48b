// What the song views application guards around files: names made safe for member files, no
// saving into the plug-in module's folder or below it, while a sibling sharing a prefix of its
// name is allowed, and no moving of the program's resource folder.

#include "views/files/SavePaths.h"

#include "base/desktop/StatusMessages.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(MakeSafeFileNameTest, ForbiddenCharactersBecomeUnderscoresAndBlankNamesUnnamed) {
  const struct {
    const char16_t* mName;
    const char* mSafe;
  } cases[] = {{u"???", "___"},       {u"", "Unnamed"},      {u"  ", "Unnamed"},        {u"a:b", "a_b"},
               {u"\tKick\t", "Kick"}, {u"a\tb", "a  b"},     {u"x/y\\z|w", "x_y_z_w"}, {u"Bass 01", "Bass 01"},
               {u"<\u0001>", "___"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(MakeSafeFileName(TString(c.mName))), c.mSafe) << Utf8(TString(c.mName));
  }
}

class CheckSaveDirectoryTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    mRoot = std::filesystem::temp_directory_path() / ("lumbo-save-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mRoot / "Plugin" / "Presets");
    std::filesystem::create_directories(mRoot / "PluginData");
    SetStatusHandler(&Record, this);
  }
  void TearDown() override {
    SetStatusHandler(nullptr, nullptr);
    std::filesystem::remove_all(mRoot);
    SongTest::TearDown();
  }
  static void Record(void* context, const TString& text, int severity) {
    static_cast<CheckSaveDirectoryTest*>(context)->mStatus.push_back(std::to_string(severity) + " " + Utf8(text));
  }
  TDirectory Folder(const std::string& relative) const {
    return TDirectory(TString((mRoot / relative).string().c_str()) + TString(u"/"));
  }

  std::filesystem::path mRoot;
  std::vector<std::string> mStatus;
};

TEST_F(CheckSaveDirectoryTest, TheModuleFolderAndItsChildrenAreRefusedASiblingIsNot) {
  const TDirectory module = Folder("Plugin");
  EXPECT_FALSE(CheckSaveDirectoryAgainst(module, module));
  ASSERT_EQ(mStatus.size(), 1u);
  EXPECT_EQ(mStatus[0].rfind("2 Cannot save into directory '" + (mRoot / "Plugin").string() + "/'.", 0), 0u)
      << mStatus[0];
  EXPECT_NE(mStatus[0].find("when installing new versions.\nPlease choose a different directory"), std::string::npos);
  EXPECT_FALSE(CheckSaveDirectoryAgainst(Folder("Plugin/Presets"), module));
  EXPECT_FALSE(CheckSaveDirectoryAgainst(Folder("Plugin/Presets/../Presets"), module)) << "normalised first";
  EXPECT_EQ(mStatus.size(), 3u);
  mStatus.clear();
  EXPECT_TRUE(CheckSaveDirectoryAgainst(Folder("PluginData"), module)) << "a prefix of the name is no parent";
  EXPECT_TRUE(CheckSaveDirectoryAgainst(Folder(""), module)) << "the folder above";
  EXPECT_TRUE(CheckSaveDirectoryAgainst(Folder("plugin"), module)) << "names compare case-sensitively";
  EXPECT_TRUE(mStatus.empty());
}

// What moving or deleting an entry would take from the program: the resource folder, anything in
// it, anything that holds it, and the link the program reads it through; never a sibling that
// shares a prefix of its name, nor a link that merely points at it.
TEST_F(CheckSaveDirectoryTest, TheResourceFolderWhatItHoldsAndWhatHoldsItAreNotMovable) {
  std::filesystem::create_directories(mRoot / "Plugin" / "Lumbo.res" / "Skin");
  std::filesystem::create_directories(mRoot / "Plugin" / "Lumbo.resources");
  std::filesystem::create_symlink(mRoot / "Plugin" / "Lumbo.res", mRoot / "Link to res");
  const TDirectory resources = Folder("Plugin/Lumbo.res");
  const struct {
    const char* mEntry;
    bool mMovable;
  } cases[] = {{"Plugin/Lumbo.res", false},
               {"Plugin/Lumbo.res/", false},
               {"Plugin/Lumbo.res/Skin", false},
               {"Plugin/Lumbo.res/Skin/x.bmp", false},
               {"Plugin", false},
               {"", false},
               {"Plugin/../Plugin/Lumbo.res", false},
               {"Plugin/Lumbo.resources", true},
               {"PluginData", true},
               {"Plugin/Presets", true},
               {"Link to res", true}};
  for (const auto& c : cases) {
    mStatus.clear();
    const TString path = TString((mRoot / c.mEntry).string().c_str());
    EXPECT_EQ(CheckMovablePathAgainst(path, resources), c.mMovable) << c.mEntry;
    EXPECT_EQ(mStatus.size(), c.mMovable ? 0u : 1u) << c.mEntry;
  }
  // Read through the link, the link is the program's too.
  const TDirectory linked(TString((mRoot / "Link to res").string().c_str()) + TString(u"/"));
  EXPECT_FALSE(CheckMovablePathAgainst(TString((mRoot / "Link to res").string().c_str()), linked));
  EXPECT_FALSE(CheckMovablePathAgainst(TString((mRoot / "Plugin").string().c_str()), linked))
      << "what it leads to";
  EXPECT_TRUE(CheckMovablePathAgainst(TString((mRoot / "Plugin/Presets").string().c_str()), linked));
}

}  // namespace
