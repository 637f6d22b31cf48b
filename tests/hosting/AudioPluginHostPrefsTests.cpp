/*
 * Checks the preferences of plug-in hosting: their defaults, the layout of the XML they are saved
 * as, the way back from that XML, and the choice of the default plug-in folder. The fixture makes
 * the singleton anew for every test, so changed settings do not carry over. The saved text is
 * examined with xmllint as well as by loading it again.
 */
#include "hosting/host/AudioPluginHostPrefs.h"

#include "tests/document/XmllintSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace {

class AudioPluginHostPrefsTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
  }
  // Reverse order of SetUp: the preferences go before the model they were created on.
  void TearDown() override {
    TAudioPluginHostPrefs::DestroyInstance();
    ModelTest::TearDown();
  }
  // Asks for the instance at every call, because a test may replace it; a reference kept from
  // before the replacement would dangle.
  static TAudioPluginHostPrefs& HostPrefs() { return *TAudioPluginHostPrefs::Instance(); }
};

TEST_F(AudioPluginHostPrefsTest, AFreshDocumentListsTheGroupsInOrderWithTheirDefaults) {
  TAudioPluginHostPrefs& prefs = HostPrefs();
  EXPECT_EQ(prefs.DocumentTypeName(), u"AudioPluginHostPrefs");
  EXPECT_TRUE(prefs.mScanForNewPluginsOnStartup.Value());
  EXPECT_TRUE(prefs.mRescanPreviouslyFailedPlugs.Value());
  EXPECT_EQ(prefs.mPluginSandboxing.Value(), TAudioPluginHostPrefs::kSandboxingWhenScanning);
  EXPECT_TRUE(prefs.mShowPluginEditorsSticky.Value());
  EXPECT_FALSE(prefs.mVstDirPathIsEnabled.Value());
  EXPECT_FALSE(prefs.IsVstEnabled());
  EXPECT_TRUE(prefs.mUseVst3Plugs.Value());
  // Compares addresses, not values: the general name and the 64-bit one are the same member, so
  // setting one sets the other.
  EXPECT_EQ(&prefs.mVstDirPath, &prefs.mVstDirPath64Bit);
  EXPECT_EQ(prefs.mVstDirPath64Bit.Value().Path(), TAudioPluginHostPrefs::DefaultVstFolder().Path());

  const std::string path = WrittenFile("AudioPluginHostPrefs.xml", SavedText(prefs, TDocumentNode::kSaveAllMembers));
  ExpectXmllintAccepts(path);
  EXPECT_EQ(XmllintValue(path, "count(//comment())"), "3");
  // Pairs a group's comment with the first element behind it. Adding or moving a setting at the
  // head of a group changes this table.
  const std::pair<const char*, const char*> groups[] = {
      {"Plugins", "ScanForNewPluginsOnStartup"}, {"VST", "VstDirShowPermissionsWarning"}, {"VST3", "UseVst3Plugs"}};
  for (int i = 0; i < 3; ++i) {
    // XPath counts from 1, hence i + 1. The outer brackets number the comments over the whole
    // document instead of within each parent.
    const std::string comment = "(//comment())[" + std::to_string(i + 1) + "]";
    EXPECT_EQ(XmllintValue(path, "string(" + comment + ")"), groups[i].first);
    EXPECT_EQ(XmllintValue(path, "name(" + comment + "/following-sibling::*[1])"), groups[i].second);
  }
  EXPECT_EQ(XmllintValue(path, "string(//PluginSandboxing)"), "When Scanning");
}

TEST_F(AudioPluginHostPrefsTest, SavedSettingsReadBack) {
  TAudioPluginHostPrefs& prefs = HostPrefs();
  prefs.mPluginSandboxing.SetValue(TAudioPluginHostPrefs::kSandboxingWhenNeeded);
  // The main folder's own switch stays at its default of off, so the later IsVstEnabled check
  // shows that the secondary folders alone are enough.
  prefs.mSecondaryVstDirPathsAreEnabled.SetValue(true);
  prefs.mSecondaryVstDirPaths.Insert(TDirectory(TString(u"/opt/vst")), 0);
  prefs.mUseVst3Plugs.SetValue(false);
  const std::string text = SavedText(prefs, 0);
  // From here on prefs refers to a destroyed object; the text was saved before, and HostPrefs() is
  // used instead.
  TAudioPluginHostPrefs::DestroyInstance();
  TAudioPluginHostPrefs::CreateInstance()->OnCreated();
  LoadText(HostPrefs(), text);
  EXPECT_EQ(HostPrefs().mPluginSandboxing.Value(), TAudioPluginHostPrefs::kSandboxingWhenNeeded);
  EXPECT_TRUE(HostPrefs().IsVstEnabled());
  ASSERT_EQ(HostPrefs().mSecondaryVstDirPaths.Count(), 1);
  EXPECT_EQ(HostPrefs().mSecondaryVstDirPaths.At(0)->Value().Path(), TDirectory(TString(u"/opt/vst")).Path());
  EXPECT_FALSE(HostPrefs().mUseVst3Plugs.Value());
}

// The colon-separated list is searched before the fallback folders, and missing folders are passed
// over in both. A null list goes straight to the fallbacks.
TEST_F(AudioPluginHostPrefsTest, TheDefaultFolderIsTheFirstExistingOne) {
  const std::string existing = TemporaryFolder() + "vst";
  std::filesystem::create_directories(existing);
  const std::string list = "/no/such/vst:" + existing;
  EXPECT_EQ(TAudioPluginHostPrefs::FirstExistingFolder(list.c_str(), {TString(u"/no/other")}).Path(),
            TDirectory(TString(existing.c_str(), TString::kEncodingUtf8)).Path());
  EXPECT_EQ(TAudioPluginHostPrefs::FirstExistingFolder(nullptr, {TString(u"/no/other"),
                                                                 TString(existing.c_str(), TString::kEncodingUtf8)})
                .Path(),
            TDirectory(TString(existing.c_str(), TString::kEncodingUtf8)).Path());
  EXPECT_TRUE(TAudioPluginHostPrefs::FirstExistingFolder("", {TString(u"~/.no-such-vst-folder"), TString(u"/no/other")})
                  .Path()
                  .IsEmpty())
      << "without any folder the main folders stay empty";
}

}  // namespace
