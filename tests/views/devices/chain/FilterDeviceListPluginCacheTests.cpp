// Organising hosted plug-ins in the device list writes the plug-in host's cache: grouping,
// ungrouping and renaming two scanned fixture plug-ins, read back from the cache's database
// file, with a typed name that holds quotes and SQL stored as it was typed.

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "formats/sqlite/SqliteDatabase.h"
#include "gui/windows/MessageDialog.h"
#include "hosting/cache/AudioPluginCache.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "tests/views/devices/chain/FilterDeviceListTestSupport.h"
#include "views/devices/chain/FilterDeviceListView.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fixture plug-in is any "*.so" file; its name is the file's base name.
class TCacheFixturePlugin : public TAudioPlugin {
public:
  bool Instantiate(const TString& path, const TString&, int) override {
    // The path ".../Alpha.so" gives the name "Alpha". The file is not opened, so its content does
    // not matter.
    mName = ExtractFileName(path);
    mName.RemoveLast(TString(u".so"));
    return true;
  }
  bool IsShell() const override { return false; }
  TStringDeque ContainedPlugins() const override { return {}; }
  bool IsSynth() const override { return false; }
  TString PluginName() const override { return mName; }
  // The plug-in is scanned and named here but plays nothing, so the buffers are left alone.
  void Process(float* const*, float* const*, int) override {}

private:
  TString mName;
};

class TCacheFixtureHostImpl : public TAudioPluginHostImpl {
public:
  TCacheFixtureHostImpl() : TAudioPluginHostImpl(TAudioPlugin::kVST) {}
  TString PluginNameFromPath(const TString& path, TAudioPluginCache*) override {
    return ExtractFileName(path);
  }
  bool NeedsBridge(const TString&, TAudioPluginCache*, std::vector<TString>*) override { return false; }
  bool PluginExists(const TString& path) override { return !path.IsEmpty() && TFile(path).Exists(); }
  TPtr<TAudioPlugin> CreateLocalPlugin() override { return TPtr<TAudioPlugin>(new TCacheFixturePlugin()); }
  bool IsEnabled() const override { return true; }
  // Searches sFolder, so the folder must be set before a scan.
  bool ScanPlugins() override { return SearchPluginFiles({TDirectory(sFolder)}, {TString(u"*.so")}); }

  // Static because the registered callback makes the host without arguments. It outlives a test,
  // so TearDown empties it.
  static inline TString sFolder;
};

std::deque<TString>& CacheFixtureAnswers() {
  // Shared by the test and the answerer, which is a plain function without a context. SetUp clears
  // it, as answers left over would reach the next test.
  static std::deque<TString> answers;
  return answers;
}
bool AnswerCacheFixtureQuestion(const TString&, const TString&, TString& answer) {
  // No answer left counts as a cancelled question.
  if (CacheFixtureAnswers().empty()) {
    return false;
  }
  answer = CacheFixtureAnswers().front();
  CacheFixtureAnswers().pop_front();
  return true;
}

class FilterDeviceListPluginCacheTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    for (const char* name : {"Clear", "KeyAlt_Pc", "Node_Collapsed", "Node_Expanded", "Node_Star"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9,
                   [](int x, int y) { return x == y ? 255 : 0; });
    }
    const std::string base = std::filesystem::path(mResources).parent_path().parent_path().string() + "/";
    mConfigHome = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", (base + "config").c_str());
    // Known folders are remembered once looked up. Forgetting them after the variable is set makes
    // the next lookup use the test's own folder, and this has to come before the host and its
    // cache are made.
    ForgetKnownFolderCaches();
    std::filesystem::create_directories(base + "plugins");
    for (const char* name : {"Alpha", "Beta"}) {
      // Any content will do, since the fixture plug-in takes its name from the path.
      std::ofstream(base + "plugins/" + name + ".so") << "fixture";
    }
    TCacheFixtureHostImpl::sFolder = TString((base + "plugins").c_str(), TString::kEncodingUtf8);
    // A message box is answered with "OK" at once, so none can hold up the run.
    SetMessageBoxHandler([](TString& result, int, const TString&, const TString&, const std::vector<TString>&,
                            const TString&) { result = TString(u"OK"); });
    CacheFixtureAnswers().clear();
    SetTextQuestionAnswerer(&AnswerCacheFixtureQuestion);
    // The preferences come first, then the backend's callback, then the host that is to use both.
    // TearDown goes the other way and destroys the host before them.
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
    RegisterAudioPluginHostBackend(TAudioPlugin::kVST,
                                   [] { return TPtr<TAudioPluginHostImpl>(new TCacheFixtureHostImpl()); });
    TAudioPluginHost::CreateInstance()->OnCreated();
    TAudioPluginHost& host = *TAudioPluginHost::Instance();
    // The scan has to come before CachedEffects below, which lists what is in the cache.
    host.Backend(TAudioPlugin::kVST)->ScanPlugins();
    // The kinds as the plug-in device factory files them.
    std::vector<TDeviceDescription> kinds;
    for (const TAudioPluginInfo& info : host.CachedEffects(TAudioPlugin::kVST)) {
      TDeviceDescription kind;
      kind.mDevicePath = EffectDevicePath(TAudioPlugin::kVST);
      // The identifier is the cache's document identifier with "VST: " in front, so the cache's
      // "Alpha" is "VST: Alpha" in the factory.
      kind.mDeviceName = TString(u"VST: ") + info.mDocumentIdentifier;
      kind.mDisplayName = info.mDisplayName;
      // A plug-in without a short name shows its display name instead, so the row is not left
      // blank.
      kind.mShortDisplayName = info.mShortDisplayName.IsEmpty() ? info.mDisplayName : info.mShortDisplayName;
      kind.mFavoriteDisplayName = info.mDisplayName;
      kinds.push_back(kind);
    }
    TFilterDeviceFactory::Instance()->RegisterDevices(kinds, EffectDevicePath(TAudioPlugin::kVST));
    mFrame->SetSize(300, 600);
    // Without the two switches: this list has no short names and no hidden devices to turn on.
    mList = new TFilterDeviceListView(TString(u"Audio/Effects"), nullptr, nullptr);
    mList->SetSize(300, 600);
    mFrame->InsertChild(mList.Get(), 0);
  }
  void TearDown() override {
    // No null check is needed once SetUp has run through, as it makes the list for every test.
    mFrame->RemoveChild(mList.Get());
    mList = nullptr;
    TAudioPluginHost::DestroyInstance();
    RegisterAudioPluginHostBackend(TAudioPlugin::kVST, nullptr);
    TCacheFixtureHostImpl::sFolder = TString();
    TAudioPluginHostPrefs::DestroyInstance();
    SetTextQuestionAnswerer(nullptr);
    SetMessageBoxHandler({});
    // The variable is put back first and the remembered folders are dropped after it. The other
    // way round, a lookup in between could keep the test's folder for later tests.
    mConfigHome.reset();
    ForgetKnownFolderCaches();
    DeviceParameterWidgetTest::TearDown();
  }

  // DocumentIdentifier -> DisplayName, as the cache's file holds them.
  std::map<std::string, std::string> StoredDisplayNames() const {
    // Opens the file by its path instead of asking the host, so a name that was changed just in
    // memory would not pass.
    TSqliteDatabase database(TAudioPluginHost::Instance()->PluginCache(TAudioPlugin::kVST)->Path());
    TSqliteStatement rows(database, "SELECT DocumentIdentifier, DisplayName FROM CachedPlugins;");
    std::map<std::string, std::string> names;
    while (rows.Step()) {
      // The map sorts by identifier, so the comparisons do not depend on the order of the rows in
      // the table.
      names[DeviceViewUtf8(rows.ColumnText(0))] = DeviceViewUtf8(rows.ColumnText(1));
    }
    return names;
  }
  void Select(const std::vector<std::string>& rows) {
    std::vector<int> indices;
    for (const std::string& text : rows) {
      indices.push_back(DeviceListRowOf(*mList, text));
      // Leaves Select at the first missing row, before the selection is changed. The test itself
      // goes on.
      ASSERT_GE(indices.back(), 0) << text;
    }
    mList->SetSelectedRows(indices);
  }

  std::unique_ptr<TScopedVariable> mConfigHome;
  TPtr<TFilterDeviceListView> mList;
};

TEST_F(FilterDeviceListPluginCacheTest, GroupsAndNamesGoIntoThePluginCacheAsTyped) {
  // After the scan the display name equals the identifier, so any later difference comes from an
  // action in the list.
  ASSERT_EQ(StoredDisplayNames(), (std::map<std::string, std::string>{{"Alpha", "Alpha"}, {"Beta", "Beta"}}));
  Select({"    Alpha", "    Beta"});
  CacheFixtureAnswers() = {TString(u"G")};
  mList->GroupSelection();
  // Just the display name gets the group. The identifier stays "Alpha" and still finds the
  // plug-in's row in the cache.
  EXPECT_EQ(StoredDisplayNames(),
            (std::map<std::string, std::string>{{"Alpha", "G: Alpha"}, {"Beta", "G: Beta"}}));
  const int group = DeviceListRowOf(*mList, "    G");
  ASSERT_GE(group, 0);
  EXPECT_EQ(mList->SelectedRows(), std::vector<int>{group});
  EXPECT_EQ(DeviceListRowOf(*mList, "      Alpha"), group + 1);

  Select({"      Alpha"});
  mList->UngroupSelection();
  EXPECT_EQ(StoredDisplayNames().at("Alpha"), "Alpha");
  Select({"    Alpha"});
  CacheFixtureAnswers() = {TString(u"G")};
  // Alpha joins Beta in the "G" that is still there, so the rename below has two rows of the table
  // to change.
  mList->GroupSelection();
  Select({"    G"});
  CacheFixtureAnswers() = {TString(u"H")};
  mList->RenameSelection();
  EXPECT_EQ(StoredDisplayNames(),
            (std::map<std::string, std::string>{{"Alpha", "H: Alpha"}, {"Beta", "H: Beta"}}));

  // The apostrophe would end a text literal if the name were pasted into a statement, and the rest
  // would be read as SQL. There is no colon in it, so normalising the name changes nothing either.
  const char* typed = "It's \"B\"; DROP TABLE CachedPlugins; --";
  Select({"      Beta"});
  CacheFixtureAnswers() = {TString(typed, TString::kEncodingUtf8)};
  mList->RenameSelection();
  // Beta keeps its group "H" and takes the typed text character for character. Reading both rows
  // back also shows that the table still exists and that Alpha's row was not touched.
  EXPECT_EQ(StoredDisplayNames(), (std::map<std::string, std::string>{{"Alpha", "H: Alpha"},
                                                                      {"Beta", std::string("H: ") + typed}}));
}

}  // namespace
