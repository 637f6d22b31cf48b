/*
 * Checks the VST3 back end at three depths. Plain tests call a TVst3Host on the stack and the
 * identifier functions with fixed inputs. Scan tests lay out bundles from copies of one module and
 * ask which processor types, module and bridge need follow. Back-end tests go through
 * TAudioPluginHost: SetUp points the environment at folders of the test's own, AddBundles fills
 * the search folder, MakeHost builds the host, and ScanPlugins fills lists and a cache that a
 * later host reads again. A log observer counts the bundles opened, which tells a scan answered
 * from the cache from one that loads.
 */
#include "hosting/vst3/Vst3Host.h"

#include "base/core/LogEntry.h"
#include "base/folders/KnownFolders.h"
#include "hosting/cache/AudioPluginCache.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/vst3/Vst3Plug.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace {

const std::string kEffectModule =
    std::string(LUMBO_VST3_TEST_PLUGIN_DIR) + "/TestEffect.vst3/Contents/x86_64-linux/TestEffect.so";

class Vst3HostScanTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/lumbo-vst3-scan-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    mRoot = pattern;
  }
  void TearDown() override { fs::remove_all(mRoot); }

  // The content is the same x86-64 module whatever the name, so cases that differ inside a bundle
  // differ by folder and file names alone.
  std::string Place(const std::string& relative) {
    const fs::path target = mRoot / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(kEffectModule, target, fs::copy_options::overwrite_existing);
    return target.string();
  }
  // A file holding only an ELF header for the machine (little-endian).
  std::string PlaceHeader(const std::string& relative, int machine, bool elf = true) {
    // Unlike Place this makes no parent folders, so the name has to lie directly in mRoot.
    const fs::path target = mRoot / relative;
    unsigned char header[64] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    if (!elf) {
      // Spoils the first magic byte alone. The machine number stays in place, so a reader that
      // skipped the magic would still find a processor type.
      header[0] = 'M';
    }
    // The machine number takes two bytes, low byte first: 183 is stored as 0xB7 and 0x00.
    header[18] = static_cast<unsigned char>(machine & 0xFF);
    header[19] = static_cast<unsigned char>(machine >> 8);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof(header));
    return target.string();
  }
  TString Path(const std::string& relative) const { return TString((mRoot / relative).string().c_str()); }

  fs::path mRoot;
};

}  // namespace

TEST(Vst3Host, HostApplicationNamesItselfAndMakesMessagesAndAttributeLists) {
  TVst3Host host(TString("Lumbo"));
  Vst::String128 name{};
  EXPECT_EQ(host.getName(name), kResultOk);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Lumbo");
  // The count is a constant, not a tally: this host lives on the stack, and a release that reached
  // zero must not delete it.
  EXPECT_EQ(host.addRef(), 1000u);
  EXPECT_EQ(host.release(), 1000u);

  // Starts as a non-null pointer, so that the null found after the refused query was written by
  // the call.
  void* object = &object;
  EXPECT_EQ(host.queryInterface(Vst::IEditController::iid, &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(host.queryInterface(Vst::IHostApplication::iid, &object), kResultOk);
  // The cast matters: an interface pointer may differ from the object's own address when a class
  // has several bases.
  EXPECT_EQ(object, static_cast<Vst::IHostApplication*>(&host));

  TUID messageId, listId, controllerId;
  Vst::IMessage::iid.toTUID(messageId);
  Vst::IAttributeList::iid.toTUID(listId);
  Vst::IEditController::iid.toTUID(controllerId);

  // Non-null again before the next refusal. Differing class and interface ids are an invalid
  // argument, while a matching pair the host cannot make is not implemented.
  object = &object;
  EXPECT_EQ(host.createInstance(messageId, listId, &object), kInvalidArgument);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(host.createInstance(controllerId, controllerId, &object), kNotImplemented);
  EXPECT_EQ(object, nullptr);

  ASSERT_EQ(host.createInstance(messageId, messageId, &object), kResultOk);
  auto* message = static_cast<Vst::IMessage*>(object);
  message->setMessageID("ping");
  // The attribute list is there before anything has been stored in the message.
  ASSERT_NE(message->getAttributes(), nullptr);
  EXPECT_EQ(message->release(), 0u) << "the caller owns the only reference";

  ASSERT_EQ(host.createInstance(listId, listId, &object), kResultOk);
  auto* list = static_cast<Vst::IAttributeList*>(object);
  int64 value = 0;
  list->setInt("x", 5);
  EXPECT_EQ(list->getInt("x", value), kResultOk);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(list->release(), 0u);
}

// Hosts may nest. The newest is the reachable one, and its end brings back the one before it, not
// null; the last one's end leaves null.
TEST(Vst3Host, HostIsReachableWhileItLives) {
  EXPECT_EQ(TVst3Host::Instance(), nullptr);
  {
    TVst3Host outer(TString("a"));
    {
      TVst3Host inner(TString("b"));
      EXPECT_EQ(TVst3Host::Instance(), &inner);
    }
    EXPECT_EQ(TVst3Host::Instance(), &outer);
  }
  EXPECT_EQ(TVst3Host::Instance(), nullptr);
}

// Each 32-bit group becomes eight upper-case digits with its leading zeros kept, so 0x00FF10A0
// ends the text as 00FF10A0.
TEST(Vst3Host, ClassIdTextIsTheIdsGroupsInHexadecimal) {
  const FUID id(0x0123ABCD, 0x4567EF01, 0x89ABCDEF, 0x00FF10A0);
  TUID raw;
  id.toTUID(raw);
  EXPECT_EQ(Vst3ClassIdString(raw), TString("0123ABCD4567EF0189ABCDEF00FF10A0"));
  // Room for 32 digits and the terminating zero.
  char8 sdkText[33];
  id.toString(sdkText);
  EXPECT_EQ(Vst3ClassIdString(raw), TString(sdkText)) << "the same text as the SDK's on this platform";
}

// A slash separates a sub-plug-in only when a plug-in file stands before it: A.vst3/0123... and
// Shell.so/1234 are split, while /plugins/dir/file stays whole.
TEST(Vst3Host, FileIdentifiersSplitAfterThePluginFile) {
  const struct {
    const char* identifier;
    const char* path;
    const char* sub;
  } kCases[] = {
      {"a", "a", ""},
      {"/plugins/A.vst3", "/plugins/A.vst3", ""},
      {"/plugins/A.vst3/0123ABCD4567EF0189ABCDEF00FF10A0", "/plugins/A.vst3", "0123ABCD4567EF0189ABCDEF00FF10A0"},
      {"/plugins/Shell.so/1234", "/plugins/Shell.so", "1234"},
      {"/plugins/dir/file", "/plugins/dir/file", ""},
  };
  for (const auto& entry : kCases) {
    const TFileIdentifier split = SplitFileIdentifier(TString(entry.identifier));
    EXPECT_EQ(split.mPath, TString(entry.path)) << entry.identifier;
    EXPECT_EQ(split.mSubPluginIdentifier, TString(entry.sub)) << entry.identifier;
    // Joining the two parts has to give back the identifier they came from, also where the second
    // part is empty and no slash may be added.
    EXPECT_EQ(MakeFileIdentifier(split.mPath, split.mSubPluginIdentifier), TString(entry.identifier));
  }
  EXPECT_EQ(MakeFileIdentifier(TString("/p/A.vst3"), TString()), TString("/p/A.vst3"));
}

// For a bundle the architecture folders under Contents decide, not the binaries: Old.vst3 holds an
// x86-64 file, yet counts as i386. For a single file the ELF header decides. A bridge is needed
// when i386 is offered without x86_64, so Both.vst3 needs none, and neither do an unknown machine
// or an empty list.
TEST_F(Vst3HostScanTest, CpuTypesBridgeNeedAndModulesOfBundlesAndFiles) {
  Place("Linux.vst3/Contents/x86_64-linux/Linux.so");
  Place("Windows.vst3/Contents/x86_64-win/Windows.vst3");
  Place("Old.vst3/Contents/i386-linux/Old.so");
  Place("Both.vst3/Contents/i386-linux/Both.so");
  Place("Both.vst3/Contents/x86_64-linux/Both.so");
  Place("Single.vst3");
  PlaceHeader("Single32.vst3", 3);
  PlaceHeader("Arm.vst3", 183);
  PlaceHeader("NotElf.vst3", 62, false);

  TVst3Host host(TString("Lumbo"));
  const struct {
    const char* path;
    std::vector<TCpuType> types;
    bool bridge;
    const char* module;  // relative; "" when none, "=" when the path itself
  } kCases[] = {
      {"Linux.vst3", {TCpuType::kX86_64}, false, "Linux.vst3/Contents/x86_64-linux/Linux.so"},
      {"Windows.vst3", {}, false, ""},
      {"Old.vst3", {TCpuType::kI386}, true, ""},
      {"Both.vst3", {TCpuType::kI386, TCpuType::kX86_64}, false, "Both.vst3/Contents/x86_64-linux/Both.so"},
      {"Single.vst3", {TCpuType::kX86_64}, false, "="},
      {"Single32.vst3", {TCpuType::kI386}, true, "="},
      {"Arm.vst3", {TCpuType::kUnknown}, false, "="},
      {"NotElf.vst3", {}, false, "="},
      {"Missing.vst3", {}, false, "="},
  };
  for (const auto& entry : kCases) {
    // The list starts with a stale entry to show that the call replaces its content, also when it
    // finds no type at all, as for Windows.vst3.
    std::vector<TString> names{TString(u"ppc")};
    EXPECT_EQ(host.NeedsBridge(Path(entry.path), nullptr, &names), entry.bridge) << entry.path;
    EXPECT_EQ(Vst3CpuTypesFromNames(names), entry.types) << entry.path;
    EXPECT_EQ(names, Vst3CpuTypeNames(entry.types)) << entry.path;
    const std::string module = entry.module;
    // A single file is its own module, even if it is missing or no ELF file. A bundle without an
    // x86_64-linux folder gives an empty path.
    const TString expected = module == "=" ? Path(entry.path) : module.empty() ? TString() : Path(module);
    EXPECT_EQ(Vst3ModulePath(Path(entry.path)), expected) << entry.path;
  }
  // A trailing slash must not turn the name into an empty one.
  EXPECT_EQ(host.PluginNameFromPath(Path("Linux.vst3") + TString("/")), TString("Linux.vst3"));
  EXPECT_EQ(host.PluginNameFromPath(Path("Single.vst3")), TString("Single.vst3"));
  EXPECT_TRUE(host.PluginExists(Path("Linux.vst3")));
  EXPECT_TRUE(host.PluginExists(Path("Single.vst3")));
  EXPECT_FALSE(host.PluginExists(Path("Missing.vst3")));
}

// A .vst3 file inside a bundle is refused when its architecture folder belongs to another
// platform. The Windows bundle's own folder still passes here, and the comparison ignores case, as
// i386-LINUX shows.
TEST_F(Vst3HostScanTest, ScanTakesBundlesAndFilesButNotOtherPlatformsModules) {
  Place("Linux.vst3/Contents/x86_64-linux/Inner.vst3");
  Place("Windows.vst3/Contents/x86_64-win/Windows.vst3");
  Place("Mixed.vst3/Contents/i386-LINUX/Mixed.vst3");
  Place("Single.vst3");
  Place("Deep/Folder/Of/Plugins/Single.vst3");
  const struct {
    const char* path;
    bool accepted;
  } kCases[] = {
      {"Linux.vst3", true},
      {"Windows.vst3", true},
      {"Linux.vst3/Contents/x86_64-linux/Inner.vst3", true},
      {"Windows.vst3/Contents/x86_64-win/Windows.vst3", false},
      {"Mixed.vst3/Contents/i386-LINUX/Mixed.vst3", true},
      {"Single.vst3", true},
      {"Deep/Folder/Of/Plugins/Single.vst3", true},
  };
  for (const auto& entry : kCases) {
    EXPECT_EQ(AcceptVst3ScanPath(Path(entry.path)), entry.accepted) << entry.path;
  }
}

namespace {

std::string Vst3HostTestUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Static because the log observer is a plain function and has no object to keep its findings in.
// The list outlives a test, so SetUp empties it.
std::vector<std::string>& Vst3HostTestLoads() {
  static std::vector<std::string> loads;
  return loads;
}
// The line logged on instantiating a plug-in stands for one bundle being opened. Other categories
// and texts are dropped.
void RecordVst3HostTestLog(const TString& category, const TString& text) {
  if (category == u"Vst3Plugs" && text.StartsWith(TString(u"Instantiating: "))) {
    Vst3HostTestLoads().push_back(Vst3HostTestUtf8(text));
  }
}

// The plug-in host with hosting switched on and its real VST3 back end, whose only search
// folder (VST3_PATH, with a home of its own) holds copies of the team's VST3 test bundles.
class Vst3HostBackendTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    mFolder = TemporaryFolder() + "vst3/";
    fs::create_directories(mFolder);
    mConfigHome = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", TemporaryFolder() + "config");
    mHome = std::make_unique<TScopedVariable>("HOME", TemporaryFolder() + "home");
    mSearchPath = std::make_unique<TScopedVariable>("VST3_PATH", mFolder);
    // Known folders are remembered once looked up, so they are forgotten after the variables
    // change. Otherwise the host could search the folders of the previous environment.
    ForgetKnownFolderCaches();
    Vst3HostTestLoads().clear();
    SetLogEntryObserver(&RecordVst3HostTestLog);
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
  }
  // The host goes before the preferences and the factory that SetUp made ahead of it. The folder
  // caches are forgotten only after the variables are released, so that later lookups see the
  // environment as it is then.
  void TearDown() override {
    TAudioPluginHost::DestroyInstance();
    TAudioPluginHostPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    SetLogEntryObserver(nullptr);
    mSearchPath.reset();
    mHome.reset();
    mConfigHome.reset();
    ForgetKnownFolderCaches();
    ModelTest::TearDown();
  }
  // Copies whole bundle folders into the search folder. A kind can be added once per test, because
  // the copy has no overwrite option and throws on a file that exists.
  void AddBundles(const std::vector<std::string>& kinds) const {
    for (const std::string& kind : kinds) {
      const std::string bundle = "Test" + kind + ".vst3";
      fs::copy(std::string(LUMBO_VST3_TEST_PLUGIN_DIR) + "/" + bundle, mFolder + bundle, fs::copy_options::recursive);
    }
  }
  // Replaces the host if there is one, so references to the earlier host or its back end must not
  // be used after this call. What that host stored in the cache stays for the new one.
  static TAudioPluginHost& MakeHost() {
    TAudioPluginHost::DestroyInstance();
    TAudioPluginHost::CreateInstance()->OnCreated();
    return *TAudioPluginHost::Instance();
  }
  // Null when the host has no VST3 back end, which is the case with hosting switched off.
  static TVst3Host* Backend(TAudioPluginHost& host) {
    return dynamic_cast<TVst3Host*>(host.Backend(TAudioPlugin::kVST3));
  }
  static std::vector<std::string> Files(const std::vector<TAudioPluginInfo>& list) {
    std::vector<std::string> names;
    for (const TAudioPluginInfo& info : list) {
      names.push_back(Vst3HostTestUtf8(info.mFileName));
    }
    return names;
  }

  std::string mFolder;
  std::unique_ptr<TScopedVariable> mConfigHome;
  std::unique_ptr<TScopedVariable> mHome;
  std::unique_ptr<TScopedVariable> mSearchPath;
  // As a member the role is held from before SetUp until after TearDown, so making and destroying
  // the host happen under it too.
  const TScopedThreadRole mGuiRole{kThreadRoleGui};
};

}  // namespace

TEST_F(Vst3HostBackendTest, TheHostsVst3BackEndIsTheReachableHostApplication) {
  TAudioPluginHost& host = MakeHost();
  TVst3Host* backend = Backend(host);
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(TVst3Host::Instance(), backend);
  EXPECT_EQ(backend->PluginType(), TAudioPlugin::kVST3);
  EXPECT_EQ(backend->ScanMode(), 2) << "bundle folders and single files";
  TAudioPluginHost::DestroyInstance();
  EXPECT_EQ(TVst3Host::Instance(), nullptr) << "gone with the host";

  // The switch is set before a new host is made, and that host then comes without a VST3 back end.
  SetPluginHostingEnabled(false);
  EXPECT_EQ(Backend(MakeHost()), nullptr);
}

TEST_F(Vst3HostBackendTest, AScanListsTheSynthAsGeneratorAndTheEffectAsEffectAndASecondScanLoadsNone) {
  AddBundles({"Synth", "Effect"});
  TAudioPluginHost& host = MakeHost();
  ASSERT_NE(Backend(host), nullptr);
  ASSERT_TRUE(host.Backend(TAudioPlugin::kVST3)->ScanPlugins());
  EXPECT_FALSE(Backend(host)->IsScanning()) << "set only while scanning";
  EXPECT_EQ(Files(host.CachedGenerators(TAudioPlugin::kVST3)), std::vector<std::string>{"TestSynth.vst3"});
  EXPECT_EQ(Files(host.CachedEffects(TAudioPlugin::kVST3)), std::vector<std::string>{"TestEffect.vst3"});
  EXPECT_EQ(Vst3HostTestLoads().size(), 2u) << "each bundle opened once";
  EXPECT_TRUE(host.CachedEffects(TAudioPlugin::kVST).empty()) << "nothing found for VST2";

  // The bundles' processor types are in the cache's file table now.
  std::vector<TString> cpuTypes;
  const TString synthPath = host.CachedGenerators(TAudioPlugin::kVST3)[0].mLocalFilePath;
  ASSERT_TRUE(host.PluginCache(TAudioPlugin::kVST3)->FindLocalFileInfo(synthPath, cpuTypes));
  EXPECT_EQ(cpuTypes, std::vector<TString>{TString(u"x86_64")});

  // Forgets the two loads above, so that what is recorded from here on belongs to the second host.
  // The reference host is dead after the next line.
  Vst3HostTestLoads().clear();
  TAudioPluginHost& again = MakeHost();
  ASSERT_TRUE(again.Backend(TAudioPlugin::kVST3)->ScanPlugins());
  EXPECT_TRUE(Vst3HostTestLoads().empty()) << "both come from the cache";
  EXPECT_EQ(Files(again.CachedGenerators(TAudioPlugin::kVST3)), std::vector<std::string>{"TestSynth.vst3"});
  EXPECT_EQ(Files(again.CachedEffects(TAudioPlugin::kVST3)), std::vector<std::string>{"TestEffect.vst3"});
}

TEST_F(Vst3HostBackendTest, TheCachesCpuTypesDecideTheBridgeWithoutReadingTheBundle) {
  AddBundles({"Effect"});
  TAudioPluginHost& host = MakeHost();
  TVst3Host& backend = *Backend(host);
  TAudioPluginCache* cache = host.PluginCache(TAudioPlugin::kVST3);
  ASSERT_NE(cache, nullptr);
  const TString bundle(std::string(mFolder + "TestEffect.vst3").c_str(), TString::kEncodingUtf8);
  std::vector<TString> cpuTypes;
  // The cache knows nothing of this bundle yet, so the call reads the bundle and stores x86_64.
  EXPECT_FALSE(backend.NeedsBridge(bundle, cache, &cpuTypes));
  EXPECT_EQ(cpuTypes, std::vector<TString>{TString(u"x86_64")}) << "read from the bundle and stored";
  // The stored list answers while the bundle is unchanged, even against what the folders say.
  cache->StoreLocalFileInfo(bundle, {TString(u"i386")});
  // The stored i386 now asks for a bridge although the folder holds an x86_64 module, which proves
  // that the answer came from the cache.
  EXPECT_TRUE(backend.NeedsBridge(bundle, cache, &cpuTypes));
  EXPECT_EQ(cpuTypes, std::vector<TString>{TString(u"i386")});
  EXPECT_FALSE(backend.NeedsBridge(bundle, nullptr, nullptr)) << "without a cache the bundle is read";
}

TEST_F(Vst3HostBackendTest, SwitchedOffInThePreferencesTheBackEndScansNothing) {
  AddBundles({"Synth", "Effect"});
  TAudioPluginHostPrefs::Instance()->mUseVst3Plugs.SetValue(false);
  // With the preference off the back end still exists but is not enabled. Its scan does nothing
  // and reports success, since being switched off is no failure.
  TAudioPluginHost& host = MakeHost();
  ASSERT_NE(Backend(host), nullptr);
  EXPECT_FALSE(host.Backend(TAudioPlugin::kVST3)->IsEnabled());
  EXPECT_TRUE(host.Backend(TAudioPlugin::kVST3)->ScanPlugins());
  EXPECT_TRUE(Vst3HostTestLoads().empty());
  EXPECT_TRUE(host.CachedGenerators(TAudioPlugin::kVST3).empty());
  EXPECT_TRUE(host.CachedEffects(TAudioPlugin::kVST3).empty());

  // The same host follows the preference at once, without being made again.
  TAudioPluginHostPrefs::Instance()->mUseVst3Plugs.SetValue(true);
  EXPECT_TRUE(host.Backend(TAudioPlugin::kVST3)->IsEnabled());
  ASSERT_TRUE(host.Backend(TAudioPlugin::kVST3)->ScanPlugins());
  EXPECT_EQ(host.CachedGenerators(TAudioPlugin::kVST3).size(), 1u);
}

TEST_F(Vst3HostBackendTest, APluginOpenedByItsIdentifierIsAnInProcessVst3Plug) {
  AddBundles({"Synth", "Effect"});
  TAudioPluginHost& host = MakeHost();
  ASSERT_TRUE(host.Backend(TAudioPlugin::kVST3)->ScanPlugins());
  ASSERT_EQ(host.CachedGenerators(TAudioPlugin::kVST3).size(), 1u);
  // A copy, so that the identifier does not depend on the host's list while the plug-in is open.
  const TAudioPluginInfo synth = host.CachedGenerators(TAudioPlugin::kVST3)[0];
  {
    TPtr<TAudioPlugin> plugin = host.OpenPlugin(TAudioPlugin::kVST3, synth.mDocumentIdentifier, 44100, 256);
    ASSERT_TRUE(plugin);
    auto* plug = dynamic_cast<TVst3Plug*>(plugin.Get());
    ASSERT_NE(plug, nullptr);
    EXPECT_TRUE(plug->IsOpened());
    EXPECT_TRUE(plug->IsSynth());
    EXPECT_EQ(plug->PluginName(), synth.mDocumentIdentifier);
  }
  // An unknown identifier gives an empty pointer.
  EXPECT_FALSE(host.OpenPlugin(TAudioPlugin::kVST3, TString(u"No Such Plugin"), 44100, 256));
}
