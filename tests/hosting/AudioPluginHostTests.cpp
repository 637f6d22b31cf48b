/*
 * Runs the plug-in host against a fake architecture, so scanning, caching, opening and crash
 * handling are tested without real plug-ins. Text files stand for plug-ins: the fake back end
 * finds them, TFakeFilePlugin reads its behaviour from them, and what happens is gathered in one
 * global record that the tests inspect. MakeHost replaces the host to imitate a new start of the
 * program, with the cache files on disk carrying over. SetUp registers the back end and redirects
 * the settings folder before a host is made, and TearDown removes the host before what it depends
 * on.
 */
#include "hosting/host/AudioPluginHost.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/threads/ThreadManager.h"
#include "document/Observer.h"
#include "hosting/cache/AudioPluginCache.h"
#include "hosting/cache/FailedAudioPluginCache.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/host/PluginCrashMarker.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string HostUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
TString HostText(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }

// Everything the fake plug-ins of a test did, and the log.
struct THostTestRecord {
  // Counts attempts, including those that fail, so it shows which files a scan really tried to
  // load.
  int mInstantiations = 0;
  std::vector<std::pair<std::string, std::string>> mLog;
  std::vector<std::pair<std::string, std::string>> mBoxes;  // text, caption
};
// Shared by the fake plug-ins, the log observer and the message box handler, none of which can
// reach the fixture. SetUp assigns an empty record, so counts do not leak between tests.
THostTestRecord& HostRecord() {
  static THostTestRecord record;
  return record;
}
void RecordHostLog(const TString& category, const TString& text) {
  HostRecord().mLog.emplace_back(HostUtf8(category), HostUtf8(text));
}

// A plug-in "file" of the fake architecture is a text file of "key=value" lines: name, product,
// synth=1, fail=1, crash=1 (aborts while opened) and shell=a,b (a container of a and b).
class TFakeFilePlugin : public TAudioPlugin {
public:
  // Counts the attempt first, so a plug-in that fails is included. The result depends on the file:
  // without a name, which is also the case when the file cannot be read, or with fail=1 the
  // plug-in does not open.
  bool Instantiate(const TString& path, const TString& subIdentifier, int) override {
    ++HostRecord().mInstantiations;
    std::ifstream file(HostUtf8(path));
    std::string line;
    while (std::getline(file, line)) {
      const std::size_t equals = line.find('=');
      // Cut at the first equals sign, so a value may contain further ones; lines without any are
      // passed over.
      if (equals != std::string::npos) {
        mValues[line.substr(0, equals)] = line.substr(equals + 1);
      }
    }
    if (mValues["crash"] == "1") {
      std::abort();
    }
    mSub = HostUtf8(subIdentifier);
    return !mValues["name"].empty() && mValues["fail"] != "1";
  }
  // Just the file opened without a sub-identifier counts as a container. Once "One" has been asked
  // for, the same file acts as an ordinary plug-in, which keeps the scan from descending again.
  bool IsShell() const override { return mSub.empty() && !Value("shell").empty(); }
  TStringDeque ContainedPlugins() const override { return HostText(Value("shell")).SplitAtChar(u','); }
  bool IsSynth() const override { return Value("synth") == "1"; }
  // A member gets its own name appended, so "Shell" opened as "Two" reports "Shell Two".
  TString PluginName() const override { return HostText(Value("name") + (mSub.empty() ? "" : " " + mSub)); }
  TString DisplayName() const override { return HostText("Acme: " + HostUtf8(PluginName())); }
  TString ProductName() const override { return HostText(Value("product")); }
  void Process(float* const*, float* const*, int) override {}

private:
  // Uses find because the method is const and operator[] would insert the missing key; an absent
  // key reads as empty text.
  std::string Value(const char* key) const {
    const auto found = mValues.find(key);
    return found == mValues.end() ? std::string() : found->second;
  }
  std::map<std::string, std::string> mValues;
  std::string mSub;
};

// The fake architecture's back end: "*.so" files; files below a "bridged" folder are 32-bit.
class TFakeHostImpl : public TAudioPluginHostImpl {
public:
  explicit TFakeHostImpl(int type) : TAudioPluginHostImpl(type) {}
  TString PluginNameFromPath(const TString& path, TAudioPluginCache*) override { return ExtractFileName(path); }
  // Judged by the path alone, so a test chooses bridging by the folder it writes the file to.
  bool NeedsBridge(const TString& path, TAudioPluginCache*, std::vector<TString>*) override {
    return path.Find(TString(u"/bridged/")) >= 0;
  }
  bool PluginExists(const TString& path) override { return !path.IsEmpty() && TFile(path).Exists(); }
  TPtr<TAudioPlugin> CreateLocalPlugin() override { return TPtr<TAudioPlugin>(new TFakeFilePlugin()); }
  bool IsEnabled() const override { return true; }
  bool ScanPlugins() override { return SearchPluginFiles(sFolders, {TString(u"*.so")}); }

  // Static, as the host creates the back end through a registered function and the test has no
  // object to hand the folders to. A test may replace them before it scans.
  static inline std::vector<TDirectory> sFolders;
};

// Acts as an Escape key that is held from a given question on. With 2 the first question is
// answered no, the second and later ones yes. The counter is mutable because the hook's method is
// const.
class TEscapeAfter : public TPluginScanKeyStateHook {
public:
  explicit TEscapeAfter(int files) : mFiles(files) {}
  bool IsEscapeHeld() const override { return ++mAsked >= mFiles; }
  int mFiles;
  mutable int mAsked = 0;
};

// Counts notifications that carry code 3 and ignores the others, so a test can state how often a
// list was reported as changed.
class TListChanges : public TObserver {
public:
  TListChanges() : TObserver(kThreadRoleGui) {}
  void OnChanged(TObservable*, int code) {
    if (code == 3) {
      ++mCount;
    }
  }
  int mCount = 0;
};

// Gives a test its own settings folder, a recording log and message box handler, and the fake back
// end for the VST type. A test writes its plug-in files first and then calls MakeHost.
class AudioPluginHostTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Sends the settings into the temporary folder, so the tests neither read nor write the user's
    // own. The known folders are remembered once looked up, so they must be forgotten after the
    // variable has changed.
    mConfigHome = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", TemporaryFolder() + "config");
    ForgetKnownFolderCaches();
    HostRecord() = THostTestRecord();
    SetLogEntryObserver(&RecordHostLog);
    // Answers every box with OK at once, so nothing waits for a user, and keeps the text and
    // caption for the checks.
    SetMessageBoxHandler([](TString& result, int, const TString& text, const TString& caption,
                            const std::vector<TString>&, const TString&) {
      HostRecord().mBoxes.emplace_back(HostUtf8(text), HostUtf8(caption));
      result = TString(u"OK");
    });
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
    // Registers a function, not an object, so a host made later gets a back end of its own and a
    // second start does not share state with the first.
    RegisterAudioPluginHostBackend(TAudioPlugin::kVST,
                                   [] { return TPtr<TAudioPluginHostImpl>(new TFakeHostImpl(TAudioPlugin::kVST)); });
    TFakeHostImpl::sFolders = {Folder("native"), Folder("bridged")};
  }
  void TearDown() override {
    // The host goes first, while the back ends, preferences and device factory it was built on
    // still exist.
    TAudioPluginHost::DestroyInstance();
    TFakeHostImpl::sFolders.clear();
    // clear() keeps the allocated storage; this asks for it to be released too, as a static vector
    // would otherwise hold on to it past the test.
    TFakeHostImpl::sFolders.shrink_to_fit();
    RegisterAudioPluginHostBackend(TAudioPlugin::kVST, nullptr);
    // One test adds this back end; clearing it here does no harm to the others.
    RegisterAudioPluginHostBackend(TAudioPlugin::kDSSI, nullptr);
    // Hosting is a global switch that one test turns off, so it is put back for the next.
    SetPluginHostingEnabled(true);
    TAudioPluginHostPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    SetMessageBoxHandler({});
    SetLogEntryObserver(nullptr);
    ForgetKnownFolderCaches();
    mConfigHome.reset();
    ModelTest::TearDown();
  }

  // Creates the folder when needed, so it can be named before any plug-in is written to it.
  TDirectory Folder(const std::string& name) const {
    std::filesystem::create_directories(TemporaryFolder() + name);
    return TDirectory(HostText(TemporaryFolder() + name));
  }
  // Replaces a file that already exists, which a test uses to turn a scanned effect into a synth.
  // The stream is a temporary, so the content is written and closed before the path is returned.
  TString WritePlugin(const std::string& folder, const std::string& file, const std::string& content) const {
    Folder(folder);
    const std::string path = TemporaryFolder() + folder + "/" + file;
    std::ofstream(path) << content;
    return HostText(path);
  }
  // The old host is destroyed before the new one is created, so every reference from an earlier
  // call is dead afterwards. What the new host still knows comes from the files in the settings
  // folder.
  static TAudioPluginHost& MakeHost() {
    TAudioPluginHost::DestroyInstance();
    TAudioPluginHost::CreateInstance()->OnCreated();
    return *TAudioPluginHost::Instance();
  }
  static std::vector<std::string> Names(const std::vector<TAudioPluginInfo>& list) {
    std::vector<std::string> names;
    for (const TAudioPluginInfo& info : list) {
      names.push_back(HostUtf8(info.mDocumentIdentifier));
    }
    return names;
  }
  // Compares the whole text and leaves the category aside, so a message that merely contains the
  // text is not counted.
  static int LogCount(const std::string& text) {
    int count = 0;
    for (const auto& entry : HostRecord().mLog) {
      count += entry.second == text ? 1 : 0;
    }
    return count;
  }
  // The name is appended directly, relying on the folder's path to end with a separator. It needs
  // a living host, since the folder is asked of the instance.
  static std::string SettingsPath(const std::string& name) {
    return HostUtf8(TAudioPluginHost::Instance()->SettingsFolder().Path()) + name;
  }
  // Searches below the whole configuration folder, so a database in an unexpected place is found
  // as well. That folder must exist, or the iterator throws.
  std::vector<std::string> SettingsFiles(const char* extension) const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TemporaryFolder() + "config")) {
      if (entry.path().extension() == extension) {
        files.push_back(entry.path().filename().string());
      }
    }
    return files;
  }
  // The common set: one effect, two synths and one file that refuses to open. A first scan
  // therefore makes four attempts and ends with three rows and one failure.
  void WriteStandardPlugins() const {
    WritePlugin("native", "3BandEQ.so", "name=3 Band EQ\nproduct=3BandEQ\n");
    WritePlugin("native", "Kars.so", "name=Kars\nproduct=Kars\nsynth=1\n");
    WritePlugin("native", "Nekobi.so", "name=Nekobi\nproduct=Nekobi\nsynth=1\n");
    WritePlugin("native", "Broken.so", "name=Broken\nfail=1\n");
  }

  std::unique_ptr<TScopedVariable> mConfigHome;
  // Gives the test's thread the GUI role for the fixture's whole life, including SetUp and
  // TearDown; the TListChanges observers are tied to that role.
  const TScopedThreadRole mGuiRole{kThreadRoleGui};
};

TEST_F(AudioPluginHostTest, WithHostingSwitchedOffNothingOpensAndNoCacheIsMade) {
  SetPluginHostingEnabled(false);
  TAudioPluginHost& host = MakeHost();
  EXPECT_EQ(host.Backend(TAudioPlugin::kVST), nullptr);
  EXPECT_FALSE(host.OpenPlugin(TAudioPlugin::kVST, TString(u"3 Band EQ"), 44100, 256));
  // The message puts the type and the name together without a space, so "VST3" here is "VST"
  // followed by "3 Band EQ" and not the VST3 type.
  EXPECT_EQ(LogCount("Failed to open plug VST3 Band EQ (Plugin Architecture VST not available on this platform)"), 1);
  EXPECT_EQ(TAudioPluginHostHook::Instance(), &host) << "the devices reach the host through the hook";
  EXPECT_TRUE(SettingsFiles(".db").empty());
}

TEST_F(AudioPluginHostTest, AScanCachesEffectsAndGeneratorsAndASecondScanLoadsNothing) {
  WriteStandardPlugins();
  TAudioPluginHost& host = MakeHost();
  // The scan therefore loads the files in this very process, which is why the crash test further
  // down forks.
  EXPECT_EQ(LogCount("Plugin server does not exist. Will scan without sandboxing."), 1);
  ASSERT_TRUE(host.Backend(TAudioPlugin::kVST)->ScanPlugins());
  EXPECT_EQ(Names(host.CachedEffects(TAudioPlugin::kVST)), std::vector<std::string>{"3 Band EQ"});
  EXPECT_EQ(Names(host.CachedGenerators(TAudioPlugin::kVST)), (std::vector<std::string>{"Kars", "Nekobi"}));
  // One for each file, the failing one included.
  EXPECT_EQ(HostRecord().mInstantiations, 4);
  // A failed load is remembered under the file's full path, and separately from a crash, so the
  // two can be told apart later.
  EXPECT_TRUE(host.FailedPluginCache(TAudioPlugin::kVST)->Contains(HostText(TemporaryFolder() + "native/Broken.so")));
  EXPECT_FALSE(host.FailedPluginCache(TAudioPlugin::kVST)->CausedCrash(HostText(TemporaryFolder() + "native/Broken.so")));
  // The marker names the file being loaded. If it survived a normal load, the next start would
  // take that file for the cause of a crash.
  EXPECT_FALSE(std::filesystem::exists(SettingsPath("LastLoadedPlug.txt"))) << "removed after each file";
  const TAudioPluginInfo eq = host.CachedEffects(TAudioPlugin::kVST)[0];
  EXPECT_EQ(eq.mFileName, u"3BandEQ.so");
  EXPECT_EQ(eq.mDisplayName, u"Acme: 3 Band EQ");
  // The short name comes from the plug-in's product name, while the display name carries the maker
  // in front.
  EXPECT_EQ(eq.mShortDisplayName, u"3BandEQ");
  EXPECT_FALSE(eq.mIsBridged);

  // A new start: the same files come from the cache, the failed one is skipped.
  HostRecord().mInstantiations = 0;
  // The earlier host is gone now, so host must not be used below; the counter was reset to count
  // this start alone.
  TAudioPluginHost& again = MakeHost();
  ASSERT_TRUE(again.Backend(TAudioPlugin::kVST)->ScanPlugins());
  // Zero needs both databases: three files are known from the plug-in cache and Broken.so from the
  // failed one.
  EXPECT_EQ(HostRecord().mInstantiations, 0);
  EXPECT_EQ(Names(again.CachedGenerators(TAudioPlugin::kVST)), (std::vector<std::string>{"Kars", "Nekobi"}));
  EXPECT_TRUE(std::filesystem::exists(SettingsPath("CachedVSTs_x64.db")));
  EXPECT_TRUE(std::filesystem::exists(SettingsPath("CachedFailedVSTs_x64.db")));
}

TEST_F(AudioPluginHostTest, ContainersAreScannedPerMember) {
  WritePlugin("native", "Shell.so", "name=Shell\nshell=One,Two\n");
  TAudioPluginHost& host = MakeHost();
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  const std::vector<TAudioPluginInfo> effects = host.CachedEffects(TAudioPlugin::kVST);
  // The container itself gets no entry. Its members share the file and differ in the
  // sub-identifier, as "Shell.so/Two" shows.
  EXPECT_EQ(Names(effects), (std::vector<std::string>{"Shell One", "Shell Two"}));
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(effects[1].FileIdentifier(), u"Shell.so/Two");
  TAudioPluginInfo found;
  EXPECT_TRUE(host.PluginCache(TAudioPlugin::kVST)->FindByFileIdentifier(TString(u"Shell.so"), TString(u"One"), found));
}

TEST_F(AudioPluginHostTest, OpenPluginFindsDocumentIdentifiersWithOrWithoutTheTypePrefix) {
  WriteStandardPlugins();
  TAudioPluginHost& host = MakeHost();
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  // The row is stored as "3 Band EQ"; the "VST: " in front is taken off before the search, so
  // names from a device list and bare names both work.
  const TPtr<TAudioPlugin> eq = host.OpenPlugin(TAudioPlugin::kVST, TString(u"VST: 3 Band EQ"), 48000, 512);
  ASSERT_TRUE(eq);
  EXPECT_EQ(eq->ForUse(), 1);
  EXPECT_EQ(eq->OpenSampleRate(), 48000);
  EXPECT_EQ(eq->PluginPath(), HostText(TemporaryFolder() + "native/3BandEQ.so"));
  EXPECT_TRUE(host.OpenPlugin(TAudioPlugin::kVST, TString(u"kars"), 44100, 256)) << "letter case is ignored";

  HostRecord().mLog.clear();
  EXPECT_FALSE(host.OpenPlugin(TAudioPlugin::kVST, TString(u"VST: Nothing"), 44100, 256));
  EXPECT_FALSE(host.OpenPlugin(TAudioPlugin::kVST, TString(u"Nothing Else"), 44100, 256));
  // Both messages show the prefix exactly once, whether or not the caller gave it.
  EXPECT_EQ(LogCount("Failed to open plug VST: Nothing"), 1);
  EXPECT_EQ(LogCount("Failed to open plug VST: Nothing Else"), 1);

  // A file that vanished: a warning and no instance.
  std::filesystem::remove(TemporaryFolder() + "native/Nekobi.so");
  // Reset after the file is removed, so the zero below shows that the host did not even try to
  // load it, although its row is still in the cache.
  HostRecord().mInstantiations = 0;
  EXPECT_FALSE(host.OpenPlugin(TAudioPlugin::kVST, TString(u"Nekobi"), 44100, 256));
  EXPECT_EQ(HostRecord().mInstantiations, 0);
}

// The cache says effect, but the opened plug-in says synth. The host has to trust the plug-in,
// correct the row and both lists, tell the observers and warn the user, and still return the
// opened instance.
TEST_F(AudioPluginHostTest, AnEffectThatOpensAsASynthIsListedAmongTheGenerators) {
  WriteStandardPlugins();
  TAudioPluginHost& host = MakeHost();
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  TListChanges generators;
  host.GeneratorsChangedObservable(TAudioPlugin::kVST).AddNotifier(&generators, &TListChanges::OnChanged);
  // Rewritten after the scan and without a new one, so the cached row is out of date when the
  // plug-in is opened.
  WritePlugin("native", "3BandEQ.so", "name=3 Band EQ\nproduct=3BandEQ\nsynth=1\n");
  HostRecord().mBoxes.clear();
  ASSERT_TRUE(host.OpenPlugin(TAudioPlugin::kVST, TString(u"3 Band EQ"), 44100, 256));
  ASSERT_EQ(HostRecord().mBoxes.size(), 1u);
  // Just the beginning is compared, because the text goes on with a part this test does not fix.
  EXPECT_EQ(HostRecord().mBoxes[0].first.rfind("The plugin 'Acme: 3 Band EQ' was cached as an effect but seems to be "
                                               "a synth.\nPlease rescan all plugins in the preferences dialog or "
                                               "restart ",
                                               0),
            0u)
      << HostRecord().mBoxes[0].first;
  EXPECT_EQ(HostRecord().mBoxes[0].second, "Plugin-cache was updated");
  EXPECT_TRUE(host.CachedEffects(TAudioPlugin::kVST).empty());
  EXPECT_EQ(Names(host.CachedGenerators(TAudioPlugin::kVST)), (std::vector<std::string>{"3 Band EQ", "Kars", "Nekobi"}));
  // At least one, as the number of notifications is not part of what is promised here.
  EXPECT_GE(generators.mCount, 1);
  TAudioPluginInfo row;
  // The correction reaches the database as well as the lists in memory, so it survives a new
  // start.
  ASSERT_TRUE(host.PluginCache(TAudioPlugin::kVST)->FindByDocumentIdentifier(TString(u"3 Band EQ"), row));
  EXPECT_TRUE(row.mIsSynth);
  // The observer is a local object and the host outlives it, so it has to be taken off before the
  // test ends.
  host.GeneratorsChangedObservable(TAudioPlugin::kVST).RemoveNotifier(&generators, &TListChanges::OnChanged);
}

TEST_F(AudioPluginHostTest, ANativeFileIsScannedBeforeABridgedOneOfTheSameNameAndStays) {
  // The bridged folder comes first in the folder list and its file is newer.
  TFakeHostImpl::sFolders = {Folder("bridged"), Folder("native")};
  WritePlugin("native", "Dup.so", "name=Dup\n");
  WritePlugin("bridged", "Dup.so", "name=Dup\n");
  TAudioPluginHost& host = MakeHost();
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  // Both files carry the name Dup.so and thus the same file identifier. The native one is loaded
  // first despite the folder order, and its row then answers for the bridged one.
  ASSERT_EQ(host.CachedEffects(TAudioPlugin::kVST).size(), 1u);
  EXPECT_EQ(host.CachedEffects(TAudioPlugin::kVST)[0].mLocalFilePath, HostText(TemporaryFolder() + "native/Dup.so"));
  EXPECT_FALSE(host.CachedEffects(TAudioPlugin::kVST)[0].mIsBridged);
  EXPECT_EQ(HostRecord().mInstantiations, 1) << "the bridged one is found in the cache";
}

TEST_F(AudioPluginHostTest, EscapeStopsAfterTheCurrentFileAndKeepsWhatWasScanned) {
  WriteStandardPlugins();
  // Escape is asked about once per file, so 2 means no after 3BandEQ.so and yes after Broken.so.
  TEscapeAfter escape(2);
  TPluginScanKeyStateHook::Register(&escape);
  TAudioPluginHost& host = MakeHost();
  // A stopped scan returns false, although the entries made so far stay valid.
  EXPECT_FALSE(host.Backend(TAudioPlugin::kVST)->ScanPlugins());
  // The hook points to a local object, so it is removed as soon as the scan is over.
  TPluginScanKeyStateHook::Unregister(&escape);
  // File name order: 3BandEQ.so, Broken.so, then stopped.
  EXPECT_EQ(HostRecord().mInstantiations, 2);
  // The second file was tried but failed to open, which leaves one entry from two attempts; the
  // synths come later by name and were never reached.
  EXPECT_EQ(Names(host.CachedEffects(TAudioPlugin::kVST)), std::vector<std::string>{"3 Band EQ"});
  EXPECT_TRUE(host.CachedGenerators(TAudioPlugin::kVST).empty());
  TAudioPluginInfo row;
  // Rows are written while the scan runs and not at its end, or the stopped scan would have lost
  // this one.
  EXPECT_TRUE(host.PluginCache(TAudioPlugin::kVST)->FindByDocumentIdentifier(TString(u"3 Band EQ"), row));
}

TEST_F(AudioPluginHostTest, TheFactoryHandlersUpdateTheRowAndTellTheKindsObservers) {
  WriteStandardPlugins();
  TAudioPluginHost& host = MakeHost();
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  TFilterDeviceFactory& factory = *TFilterDeviceFactory::Instance();
  // Handlers are expected for every type, also for those without a back end in this test.
  for (int type = 0; type < TAudioPluginHost::kPluginTypeCount; ++type) {
    EXPECT_TRUE(factory.HasNameHandler(GeneratorDevicePath(type)));
    EXPECT_TRUE(factory.HasFavoriteHandler(EffectDevicePath(type)));
  }
  EXPECT_EQ(EffectDevicePath(TAudioPlugin::kVST3), u"Audio/Effects/VST3");
  TListChanges effects;
  host.EffectsChangedObservable(TAudioPlugin::kVST).AddNotifier(&effects, &TListChanges::OnChanged);
  TDeviceDescription device;
  device.mDevicePath = EffectDevicePath(TAudioPlugin::kVST);
  device.mDeviceName = TString(u"VST: 3 Band EQ");
  // The number picks the name to change: with 1 it is the short one, as the row shows below.
  EXPECT_TRUE(host.SetPluginDisplayName(device, 1, TString(u"EQ")));
  EXPECT_TRUE(host.SetPluginVisibility(device, TDeviceDescription::kHidden));
  EXPECT_TRUE(host.SetPluginFavorite(device, true, TString(u"My EQ")));
  // One notification for each of the three successful changes.
  EXPECT_EQ(effects.mCount, 3);
  TAudioPluginInfo row;
  ASSERT_TRUE(host.PluginCache(TAudioPlugin::kVST)->FindByDocumentIdentifier(TString(u"3 Band EQ"), row));
  EXPECT_EQ(row.mShortDisplayName, u"EQ");
  EXPECT_FALSE(row.mIsVisible);
  EXPECT_TRUE(row.mIsFavorite);
  EXPECT_EQ(row.mFavoriteDisplayName, u"My EQ");
  // Read from the list in memory, to show that it follows the database row without a new scan.
  const TAudioPluginInfo listed = host.CachedEffects(TAudioPlugin::kVST)[0];
  EXPECT_EQ(listed.mShortDisplayName, u"EQ");
  EXPECT_FALSE(listed.mIsVisible);

  // Neither an unknown plug-in nor a device path outside the plug-in folders is an error; the
  // calls return false, and the unchanged count shows that nobody is notified.
  device.mDeviceName = TString(u"Unknown");
  EXPECT_FALSE(host.SetPluginVisibility(device, TDeviceDescription::kVisible));
  device.mDevicePath = TString(u"Audio/Effects/Native");
  device.mDeviceName = TString(u"3 Band EQ");
  EXPECT_FALSE(host.SetPluginDisplayName(device, 0, TString(u"x")));
  EXPECT_EQ(effects.mCount, 3);
  host.EffectsChangedObservable(TAudioPlugin::kVST).RemoveNotifier(&effects, &TListChanges::OnChanged);
}

// ---- the crash marker

TEST(PluginCrashMarker, BytesRoundTripAndDamagedFieldsAreRefused) {
  TPluginCrashMarker marker;
  marker.mPluginType = 2;
  marker.mFailureKey = TString(u"/p/Shell.so(Zw\u00f6lf)");
  marker.mDisplayText = TString(u"Zw\u00f6lf");
  const std::vector<uint8_t> bytes = marker.Encode();
  // The type takes 4 bytes and each text a 4-byte length plus its UTF-8 bytes. The letter ö needs
  // two bytes, so the key of 18 characters takes 19 and the display text of 5 takes 6, 37 in
  // total.
  ASSERT_EQ(bytes.size(), 4u + 4u + 19u + 4u + 6u);
  // Numbers are stored with the lowest byte first: type 2, then length 19.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{2, 0, 0, 0, 19, 0, 0, 0}));
  TPluginCrashMarker read;
  ASSERT_TRUE(read.Decode(bytes));
  EXPECT_EQ(read.mPluginType, 2);
  EXPECT_EQ(read.mFailureKey, marker.mFailureKey);
  EXPECT_EQ(read.mDisplayText, marker.mDisplayText);

  struct TDamage {
    const char* mWhat;
    std::vector<uint8_t> mBytes;
  };
  std::vector<uint8_t> oversized = bytes;
  // Byte 4 is the lowest byte of the key's length, which grows from 19 to 255 and so reaches past
  // the end of the 37 bytes.
  oversized[4] = 0xff;
  // Each entry breaks off at another point of the layout or claims more than is there. The huge
  // length is 4294967295, which a 32-bit sum with the current position would wrap to a small
  // number, so it must be compared with what remains.
  const TDamage damaged[] = {{"empty", {}},
                             {"short type", {1, 0}},
                             {"missing text", {1, 0, 0, 0, 3, 0, 0, 0, 'a'}},
                             {"oversized length", oversized},
                             {"huge length", {1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}},
                             {"second string cut", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)}};
  for (const TDamage& damage : damaged) {
    TPluginCrashMarker out;
    EXPECT_FALSE(out.Decode(damage.mBytes)) << damage.mWhat;
  }
  // A type out of range does not spoil the marker; it is brought to the nearest valid one, so 7
  // becomes 4 while 4 and 0 stay.
  const std::pair<uint8_t, int> clamps[] = {{7, 4}, {4, 4}, {0, 0}};
  for (const auto& [stored, expected] : clamps) {
    std::vector<uint8_t> withType = bytes;
    withType[0] = stored;
    ASSERT_TRUE(read.Decode(withType));
    EXPECT_EQ(read.mPluginType, expected) << int(stored);
  }
  std::vector<uint8_t> negative = bytes;
  // Sets the highest byte of the type, which makes the signed number negative; that is raised to
  // 0.
  negative[3] = 0xff;
  ASSERT_TRUE(read.Decode(negative));
  EXPECT_EQ(read.mPluginType, 0);
}

TEST_F(AudioPluginHostTest, AMarkerLeftByACrashWarnsAndBlacklistsTheFile) {
  // The stored type 7 below is clamped to the last one, which is DSSI, so that type needs a back
  // end with a failed cache to receive the entry.
  RegisterAudioPluginHostBackend(TAudioPlugin::kDSSI,
                                 [] { return TPtr<TAudioPluginHostImpl>(new TFakeHostImpl(TAudioPlugin::kDSSI)); });
  Folder("config");
  { TAudioPluginHost& host = MakeHost(); (void)host; }
  // The first host is there to say where the marker belongs; it found none itself.
  const std::string markerPath = HostUtf8(TAudioPluginHost::Instance()->CrashMarkerPath());
  TPluginCrashMarker marker;
  marker.mPluginType = 7;
  marker.mFailureKey = TString(u"/p/Crashy.so");
  marker.mDisplayText = TString(u"Crashy.so");
  // Written while that host is running, as if the process had died during a load. The next
  // MakeHost destroys it and reads the marker at its start.
  ASSERT_TRUE(WritePluginCrashMarker(HostText(markerPath), marker));
  HostRecord().mBoxes.clear();
  TAudioPluginHost& host = MakeHost();
  // Taken away once read, so the same crash is not reported at every start.
  EXPECT_FALSE(std::filesystem::exists(markerPath));
  ASSERT_EQ(HostRecord().mBoxes.size(), 1u);
  EXPECT_NE(HostRecord().mBoxes[0].first.find("while trying to initialize the Audio plugin:\n'Crashy.so' "
                                              "('/p/Crashy.so')!"),
            std::string::npos);
  EXPECT_NE(HostRecord().mBoxes[0].first.find("CachedFailedDSSIs_x64.db"), std::string::npos);
  EXPECT_EQ(HostRecord().mBoxes[0].second, "Korvane Lumbo");
  EXPECT_TRUE(host.FailedPluginCache(TAudioPlugin::kDSSI)->CausedCrash(TString(u"/p/Crashy.so")));

  // A truncated marker is only logged.
  std::ofstream(markerPath, std::ios::binary).write("\x01\x00\x00\x00\x09\x00", 6);
  HostRecord().mBoxes.clear();
  HostRecord().mLog.clear();
  MakeHost();
  EXPECT_TRUE(HostRecord().mBoxes.empty());
  // The six bytes hold a complete type but half of the 4-byte length, so decoding refuses them. No
  // box appears and no file is blamed, yet the marker is removed all the same.
  EXPECT_EQ(LogCount("Ignoring the damaged crash marker '" + markerPath + "'."), 1);
  EXPECT_FALSE(std::filesystem::exists(markerPath));
}

TEST_F(AudioPluginHostTest, APluginCrashingWhileScannedLeavesTheMarkerAndIsSkippedLater) {
  WritePlugin("native", "Crashy.so", "name=Crashy\ncrash=1\n");
  WritePlugin("native", "Fine.so", "name=Fine\n");
  // Needed for its settings folder, whose path SettingsPath asks of the running host.
  MakeHost();
  const std::string markerPath = SettingsPath("LastLoadedPlug.txt");
  // Closed before the fork, because an open SQLite connection must not be carried into a child
  // process. Parent and child each make their own host.
  TAudioPluginHost::DestroyInstance();
  // The scan runs in a forked child, which the plug-in takes down.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child is expected to die inside ScanPlugins. Should it survive, _exit ends it without
  // running the test framework's remaining work a second time, and the signal check in the parent
  // fails.
  if (child == 0) {
    TAudioPluginHost& host = MakeHost();
    host.Backend(TAudioPlugin::kVST)->ScanPlugins();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // abort() ends the process by a signal, so a normal exit would mean that the plug-in was never
  // loaded.
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_TRUE(std::filesystem::exists(markerPath));
  TPluginCrashMarker marker;
  // Taking the marker also removes the file, so it is written back further down for the next start
  // to find.
  ASSERT_EQ(TakePluginCrashMarker(HostText(markerPath), marker), TPluginCrashMarkerRead::kRead);
  EXPECT_EQ(marker.mPluginType, TAudioPlugin::kVST);
  // The key is the full path under which the failure is recorded; the display text is the bare
  // file name for the user.
  EXPECT_EQ(marker.mFailureKey, HostText(TemporaryFolder() + "native/Crashy.so"));
  EXPECT_EQ(marker.mDisplayText, u"Crashy.so");
  ASSERT_TRUE(WritePluginCrashMarker(HostText(markerPath), marker));

  // The child's count stayed in its own memory; this reset prepares the parent's count for the
  // scan below.
  HostRecord().mInstantiations = 0;
  TAudioPluginHost& host = MakeHost();
  EXPECT_TRUE(host.FailedPluginCache(TAudioPlugin::kVST)->CausedCrash(marker.mFailureKey));
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  // Crashy.so is now in the failed cache and skipped. Fine.so comes after it by name, so the child
  // never got to it and it has to be loaded here.
  EXPECT_EQ(HostRecord().mInstantiations, 1) << "only the fine one";
  EXPECT_EQ(Names(host.CachedEffects(TAudioPlugin::kVST)), std::vector<std::string>{"Fine"});
}

}  // namespace
