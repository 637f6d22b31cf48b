/*
 * Drives the host's VST2 back end with real shared objects through scanning, caching, opening,
 * processing, failing and releasing, then checks the static naming and settings rules, which need
 * no plug-in. The fixture points the preferences at a temporary folder. A test fills that folder,
 * calls MakeHost, scans, and then reads the cached lists or opens an entry. A log observer turns
 * the back end's messages into lists of loads and unknown requests, which is how a test tells a
 * cache hit from a real load. Calling MakeHost again stands for a restart of the program, so
 * whatever the new host already knows has outlived the old one.
 */
#include "hosting/vst2/VstPlug.h"

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "hosting/cache/FailedAudioPluginCache.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/host/PluginCrashMarker.h"
#include "hosting/vst2/VstEffectRouting.h"
#include "hosting/vst2/VstHost.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/hosting/KeptFloatingPointModes.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/LoadedLibraryPins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <xmmintrin.h>
#include <unistd.h>

namespace {

std::string PlugUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
TString PlugText(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }

// RecordPlugLog is a plain function without access to the fixture, so its lines go into function
// statics that outlive a single test. SetUp empties this list, and a test empties it again before
// the stretch whose loads it counts.
std::vector<std::string>& PlugLoads() {
  static std::vector<std::string> loads;
  return loads;
}
// This list also lives as long as the process. The tests that print it clear it just before they
// make their host.
std::vector<std::string>& PlugUnknownRequests() {
  static std::vector<std::string> requests;
  return requests;
}
// Both openings must match the logged texts to the letter, because the load counts of the tests
// rest on them. Lines of other categories are ignored even when they start the same way.
void RecordPlugLog(const TString& category, const TString& text) {
  if (category == u"VstPlugs" && text.StartsWith(TString(u"Trying to instantiate "))) {
    PlugLoads().push_back(PlugUtf8(text));
  }
  if (category == u"VstPlugs" && text.StartsWith(TString(u"Unknown audioMaster opcode"))) {
    PlugUnknownRequests().push_back(PlugUtf8(text));
  }
}

// The team's own VST 2.4 test plug-ins, copied into a plug-in folder of the preferences, with
// the real VST2 back end of the host.
class VstPlugTest : public ModelTest {
protected:
  // As a member it is built before SetUp and destroyed after TearDown, so it spans every plug-in
  // load and call of the test.
  const TKeptFloatingPointModes mKeptModes;

  // Leaves the host unmade on purpose of order: the preferences must hold the folder, and the test
  // must have put its plug-ins there, before MakeHost and a scan. The config home is redirected
  // before the known-folder caches are dropped, so that the next lookup resolves to this test's
  // own folder.
  void SetUp() override {
    ModelTest::SetUp();
    mConfigHome = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", TemporaryFolder() + "config");
    ForgetKnownFolderCaches();
    PlugLoads().clear();
    SetLogEntryObserver(&RecordPlugLog);
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
    // The trailing slash is part of the value, since paths are formed as mFolder + file with no
    // separator in between.
    mFolder = TemporaryFolder() + "vst/";
    std::filesystem::create_directories(mFolder);
    TAudioPluginHostPrefs& prefs = *TAudioPluginHostPrefs::Instance();
    prefs.mVstDirPath64Bit.SetValue(TDirectory(PlugText(mFolder)));
    prefs.mVstDirPathIsEnabled64Bit.SetValue(true);
  }
  // The host goes before the preferences and the device factory that were set up ahead of it. The
  // observer stays until all three are gone, so lines logged while they shut down still have a
  // receiver.
  void TearDown() override {
    TAudioPluginHost::DestroyInstance();
    TAudioPluginHostPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    SetLogEntryObserver(nullptr);
    ForgetKnownFolderCaches();
    mConfigHome.reset();
    ModelTest::TearDown();
  }
  // Copies of installed plug-ins; false when one is missing.
  bool AddInstalledPlugins(const std::vector<std::string>& files) const {
    for (const std::string& file : files) {
      std::error_code error;
      // The overload with an error code reports a missing file instead of throwing, which lets the
      // caller skip the test. Copying stops at the first failure, and files copied before it stay
      // in the folder. Parent folders are not created, so a file inside a subfolder needs that
      // folder made first.
      std::filesystem::copy(std::string("/usr/lib/vst/") + file, mFolder + file,
                            std::filesystem::copy_options::recursive, error);
      if (error) {
        return false;
      }
      // Kept loaded for the rest of the process, so that the leak check still knows the
      // plug-in's own leftovers by their module.
      if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0) {
        ::dlopen((mFolder + file).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
      }
    }
    return true;
  }
  // Turns a kind such as "gain" into LumboTest-gain.so. Here copy_file throws when the source is
  // missing or the target already exists, so each kind can be added only once per test and a
  // plug-in that was not built fails the test instead of skipping it.
  void AddPlugins(const std::vector<std::string>& kinds) const {
    for (const std::string& kind : kinds) {
      const std::string file = "LumboTest-" + kind + ".so";
      std::filesystem::copy_file(std::string(LUMBO_TEST_VST2_FOLDER) + file, mFolder + file);
    }
  }
  // Works whether or not a host exists, as the first call of a test has none to destroy. A
  // reference from an earlier call is dead afterwards, so a test must go on with the new one.
  static TAudioPluginHost& MakeHost() {
    TAudioPluginHost::DestroyInstance();
    TAudioPluginHost::CreateInstance()->OnCreated();
    return *TAudioPluginHost::Instance();
  }
  // Keeps the order of the list, so comparing the result with a literal vector checks the order as
  // well as the contents. It takes the document identifier, not the display name.
  static std::vector<std::string> Names(const std::vector<TAudioPluginInfo>& list) {
    std::vector<std::string> names;
    for (const TAudioPluginInfo& info : list) {
      names.push_back(PlugUtf8(info.mDocumentIdentifier));
    }
    return names;
  }

  // Held by pointer so that the variable can be set in the middle of SetUp and given back at a
  // chosen point in TearDown.
  std::unique_ptr<TScopedVariable> mConfigHome;
  std::string mFolder;
  // Makes the test body run in the GUI role. Blocks that need the audio or file role declare
  // another TScopedThreadRole, which lasts to the end of that block.
  const TScopedThreadRole mGuiRole{kThreadRoleGui};
};

TEST_F(VstPlugTest, AScanCachesOurPluginsByKindAndASecondScanLoadsNone) {
  AddPlugins({"gain", "synth", "shell"});
  TAudioPluginHost& host = MakeHost();
  // Proves that the real VST2 back end is installed and not a substitute, which the rest of the
  // test relies on.
  ASSERT_NE(dynamic_cast<TVstHost*>(host.Backend(TAudioPlugin::kVST)), nullptr);
  ASSERT_TRUE(host.Backend(TAudioPlugin::kVST)->ScanPlugins());
  // The shell appears only through its members: its own file name is in neither list.
  EXPECT_EQ(Names(host.CachedEffects(TAudioPlugin::kVST)),
            (std::vector<std::string>{"LumboTest-gain", "Shell One", "Shell Two"}));
  EXPECT_EQ(Names(host.CachedGenerators(TAudioPlugin::kVST)), std::vector<std::string>{"LumboTest-synth"});
  const TAudioPluginInfo gain = host.CachedEffects(TAudioPlugin::kVST)[0];
  EXPECT_EQ(gain.mDisplayName, u"Lumbo Test: LumboTest-gain") << "the vendor's ending is cut";
  EXPECT_EQ(gain.mFileName, u"LumboTest-gain.so");
  // Index 2 is "Shell Two" by the order checked above. A member is identified by its file, a slash
  // and its number within the shell, here 1002.
  EXPECT_EQ(host.CachedEffects(TAudioPlugin::kVST)[2].FileIdentifier(), u"LumboTest-shell.so/1002");
  EXPECT_EQ(PlugLoads().size(), 5u) << "three files and the shell's two members";
  EXPECT_TRUE(host.VstInstances().empty()) << "every scanned instance was released";

  PlugLoads().clear();
  TAudioPluginHost& again = MakeHost();
  ASSERT_TRUE(again.Backend(TAudioPlugin::kVST)->ScanPlugins());
  // Only the container is opened again, to list its members; they come from the cache.
  ASSERT_EQ(PlugLoads().size(), 1u);
  EXPECT_NE(PlugLoads()[0].find("LumboTest-shell.so"), std::string::npos);
  // One load still yields three effects: the gain plug-in and both shell members.
  EXPECT_EQ(Names(again.CachedEffects(TAudioPlugin::kVST)).size(), 3u);
}

TEST_F(VstPlugTest, AnOpenedPluginProcessesAndAnswersItsCallbacks) {
  AddPlugins({"gain", "shell"});
  TAudioPluginHost& host = MakeHost();
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  // The identifier is accepted with the "VST: " prefix here and without it for the shell member
  // further down.
  const TPtr<TAudioPlugin> plugin = host.OpenPlugin(TAudioPlugin::kVST, TString(u"VST: LumboTest-gain"), 48000, 64);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(host.VstInstances(), std::vector<TAudioPlugin*>{plugin.Get()});
  EXPECT_FALSE(plugin->IsSynth());
  EXPECT_TRUE(plugin->ReceivesMidi());
  EXPECT_EQ(plugin->ParameterCount(), 2);
  EXPECT_FLOAT_EQ(plugin->CachedParameterValue(0), 0.5f);
  auto& vst = dynamic_cast<TVstPlug&>(*plugin);
  EXPECT_EQ(vst.ParameterInfo(0).mName, u"Gain") << "trimmed";
  EXPECT_EQ(vst.ParameterInfo(1).mName, u"Parameter: 1");
  EXPECT_TRUE(vst.ParameterLabel(0).IsEmpty()) << "\"unknown\" in any case";
  EXPECT_EQ(vst.ParameterLabel(1), u"dB");
  EXPECT_EQ(vst.ParameterDisplay(0, 0.5f), u"half");
  EXPECT_EQ(vst.ParameterDisplay(1, 0.25f), u"0.250000");
  EXPECT_EQ(vst.CurrentProgramName(), u"Init");
  // The name is cut to 24 characters: "A name longer than " takes 19, which leaves room for
  // "twent".
  vst.SetCurrentProgramName(TString(u"A name longer than twenty-four characters"));
  EXPECT_EQ(vst.CurrentProgramName(), u"A name longer than twent");
  ASSERT_TRUE(vst.UsesChunks());
  std::vector<uint8_t> chunk = vst.GetStateChunk();
  // This plug-in's whole state is one float, its gain, so overwriting these four bytes is enough
  // to change parameter 0 without a parameter call.
  ASSERT_EQ(chunk.size(), sizeof(float));
  const float quarter = 0.25f;
  std::memcpy(chunk.data(), &quarter, sizeof(float));
  vst.SetStateChunk(chunk);
  EXPECT_FLOAT_EQ(plugin->CachedParameterValue(0), 0.25f) << "the values are read again";
  // Moves the gain from 0.25 back to 0.5. The processing check below depends on it, as its
  // expected samples are the input times 0.5.
  plugin->HandleParameterAutomated(0, 0.5f);

  // The plug-in's floating-point modes stay its own on this thread; the host's are untouched.
  const unsigned hostState = _mm_getcsr();
  // The index picks what the test plug-in does: 2 reports the register as the plug-in sees it, 1
  // switches on bit 0x40, and 3 fails. The mask keeps flush-to-zero (0x8000) and
  // denormals-are-zero (0x40), so 0x8000 means the first is on and the second still off.
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 2, 0, nullptr, 0.0f) & 0x8040, 0x8000) << "flush-to-zero from the start";
  vst.Dispatch(effVendorSpecific, 1, 0, nullptr, 0.0f);
  EXPECT_EQ(_mm_getcsr(), hostState);
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 2, 0, nullptr, 0.0f) & 0x40, 0x40);
  {
    // Same thread, different role: the 0x40 bit set in the GUI role does not show up here, so the
    // modes are kept per role and not just per thread.
    const TScopedThreadRole file(kThreadRoleFile);
    EXPECT_EQ(vst.Dispatch(effVendorSpecific, 2, 0, nullptr, 0.0f) & 0x40, 0) << "another role has its own";
  }

  // A call that fails answers 0; the fatal message is shown once per instance, on the GUI role.
  std::vector<std::string> boxes;
  // The handler holds a reference to the local vector, so it is removed again before the test
  // ends. It fills in "OK" itself, so no real box waits for a user.
  SetMessageBoxHandler([&boxes](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
    boxes.push_back(PlugUtf8(caption) + "|" + PlugUtf8(text));
    result = TString(u"OK");
  });
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 3, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 3, 0, nullptr, 0.0f), 0);
  // The message arrives through the GUI queue, so the boxes can be counted only after pumping.
  // Both failing calls come first, which makes a count of one prove that the second stayed silent.
  PumpUntilIdle();
  SetMessageBoxHandler({});
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 is a test for a prefix, so the text after 'Dispatch' is left open.
  EXPECT_EQ(boxes[0].rfind("Fatal VST Plugin Error|Ouch. The VST plugin 'Lumbo Test: LumboTest-gain (from Lumbo "
                           "Test)' crashed in VST event/function: 'Dispatch'",
                           0),
            0u)
      << boxes[0];
  // Still called and answering, from the reset state (0x1F80) the crash left its slot in.
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 2, 0, nullptr, 0.0f) & 0xFFC0, 0x1F80) << "still usable";

  // The callback finds the instance by its effect record without allocating (it comes on the
  // audio threads too).
  {
    // Calls the callback the way a plug-in does, with nothing but its effect record. The checks
    // between the two counter reads fall into the counted stretch too, so whatever is added there
    // must not allocate.
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    // 48000 is the rate passed to OpenPlugin, so the answer comes from this instance.
    EXPECT_EQ(TVstEffectRouting::StaticAudioMaster(vst.Effect(), audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 48000);
    EXPECT_NE(TVstEffectRouting::StaticAudioMaster(vst.Effect(), audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  }
  EXPECT_EQ(TVstEffectRouting::FindPlugByEffect(vst.Effect()), &vst);
  plugin->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  float left[64];
  float right[64];
  std::fill(std::begin(left), std::end(left), 1.0f);
  std::fill(std::begin(right), std::end(right), -1.0f);
  // The same array serves as input and output, so the plug-in processes in place.
  float* buffers[] = {left, right};
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    plugin->ProcessBlock(buffers, buffers, nullptr, 64);
  }
  // 1.0 times the gain of 0.5 gives 0.5, and -1.0 gives -0.5. Opposite signs would reveal swapped
  // channels, and index 63 is the last frame of the block.
  EXPECT_FLOAT_EQ(left[10], 0.5f);
  EXPECT_FLOAT_EQ(right[63], -0.5f);
  plugin->SetProcessing(false);

  const TPtr<TAudioPlugin> member = host.OpenPlugin(TAudioPlugin::kVST, TString(u"Shell Two"), 44100, 256);
  ASSERT_TRUE(member);
  EXPECT_EQ(member->PluginName(), u"Shell Two");
  EXPECT_EQ(member->SubIdentifier(), u"1002");
  // Fetched before Close, because afterwards the pointer serves only as a key for the lookup and
  // must not be dereferenced.
  AEffect* const effect = dynamic_cast<TVstPlug&>(*plugin).Effect();
  plugin->Close();
  member->Close();
  EXPECT_TRUE(host.VstInstances().empty());
  EXPECT_EQ(TVstEffectRouting::FindPlugByEffect(effect), nullptr) << "forgotten when released";
}

TEST_F(VstPlugTest, APluginCrashingInItsEntryLeavesTheMarkerAndIsBlacklistedAtTheNextStart) {
  AddPlugins({"gain", "crash"});
  // This host is made only to learn where the marker lies. It is destroyed before the fork, so the
  // child starts a host of its own and the parent holds none meanwhile.
  MakeHost();
  const std::string marker = PlugUtf8(TAudioPluginHost::Instance()->CrashMarkerPath());
  TAudioPluginHost::DestroyInstance();
  // The scan runs in a child process, so the crash ends that process and not the test run. The
  // child inherits the preferences and the config home, and therefore writes the marker where the
  // parent looks for it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    MakeHost().Backend(TAudioPlugin::kVST)->ScanPlugins();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that survived the scan would leave through _exit(0) and fail here, as that is a normal
  // exit and not a signal.
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_TRUE(std::filesystem::exists(marker));

  // Starting the next host uses up the marker: the file disappears and the plug-in it stood for is
  // recorded as having caused a crash.
  TAudioPluginHost& host = MakeHost();
  EXPECT_FALSE(std::filesystem::exists(marker));
  const TString crashed = PlugText(mFolder + "LumboTest-crash.so");
  EXPECT_TRUE(host.FailedPluginCache(TAudioPlugin::kVST)->CausedCrash(crashed));
  // The child's loads were recorded in its own copy of the list, so only the parent's scan counts
  // from here. The gain plug-in must still be found although the earlier scan was cut short.
  PlugLoads().clear();
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  EXPECT_EQ(Names(host.CachedEffects(TAudioPlugin::kVST)), std::vector<std::string>{"LumboTest-gain"});
  for (const std::string& load : PlugLoads()) {
    EXPECT_EQ(load.find("crash"), std::string::npos) << load;
  }
}

TEST_F(VstPlugTest, InstalledPluginsAreScannedByKindAndServedFromTheCacheAfterwards) {
  // The bundle folder must exist before ProM.so is copied into it.
  std::filesystem::create_directories(mFolder + "ProM.vst");
  if (!AddInstalledPlugins({"3BandEQ-vst.so", "Kars-vst.so", "Nekobi-vst.so"})) {
    GTEST_SKIP() << "dpf-plugins-vst is not installed (scripts/install-deps installs it)";
  }
  AddInstalledPlugins({"ProM.vst/ProM.so"});
  PlugUnknownRequests().clear();
  TAudioPluginHost& host = MakeHost();
  ASSERT_TRUE(host.Backend(TAudioPlugin::kVST)->ScanPlugins());
  const std::vector<std::string> effects = Names(host.CachedEffects(TAudioPlugin::kVST));
  EXPECT_NE(std::find(effects.begin(), effects.end(), "3BandEQ-vst"), effects.end());
  EXPECT_NE(std::find(effects.begin(), effects.end(), "ProM"), effects.end()) << "found inside its bundle folder";
  EXPECT_EQ(Names(host.CachedGenerators(TAudioPlugin::kVST)), (std::vector<std::string>{"Kars-vst", "Nekobi-vst"}));
  const std::size_t loads = PlugLoads().size();
  EXPECT_GE(loads, 3u);
  // Printed for information only; no expectation depends on which requests an installed plug-in
  // makes.
  for (const std::string& request : PlugUnknownRequests()) {
    std::cout << "asked: " << request << "\n";
  }

  const TPtr<TAudioPlugin> eq = host.OpenPlugin(TAudioPlugin::kVST, TString(u"VST: 3BandEQ-vst"), 44100, 256);
  ASSERT_TRUE(eq);
  EXPECT_GT(eq->ParameterCount(), 0);
  eq->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  std::vector<float> left(256, 0.5f);
  std::vector<float> right(256, 0.5f);
  float* buffers[] = {left.data(), right.data()};
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    eq->ProcessBlock(buffers, buffers, nullptr, 256);
  }
  // The exact output depends on the installed plug-in, so the check asks only that the last frame
  // is neither infinite nor NaN.
  EXPECT_TRUE(std::isfinite(left[255]));
  eq->SetProcessing(false);
  eq->Close();

  PlugLoads().clear();
  TAudioPluginHost& again = MakeHost();
  ASSERT_TRUE(again.Backend(TAudioPlugin::kVST)->ScanPlugins());
  // No container is among these files, so unlike the scan with a shell the second one loads
  // nothing at all. The front() after the check is evaluated only when the check fails, and then
  // the list has an entry.
  EXPECT_TRUE(PlugLoads().empty()) << PlugLoads().front();
  EXPECT_EQ(Names(again.CachedGenerators(TAudioPlugin::kVST)).size(), 2u);
}

TEST_F(VstPlugTest, LargerInstalledPluginsAreAnsweredWhileScannedAndOpened) {
  std::filesystem::create_directories(mFolder + "lsp-plugins");
  if (!AddInstalledPlugins({"lsp-plugins/compressor-stereo.so", "ZynAddSubFX.so"})) {
    GTEST_SKIP() << "lsp-plugins-vst or zynaddsubfx-vst is not installed (scripts/install-deps installs them)";
  }
  PlugUnknownRequests().clear();
  TAudioPluginHost& host = MakeHost();
  ASSERT_TRUE(host.Backend(TAudioPlugin::kVST)->ScanPlugins());
  // The copies' real library and its toolkit, which the scan loaded, stay loaded too.
  TestEnvironment::PinSystemLibraries();
  EXPECT_EQ(Names(host.CachedEffects(TAudioPlugin::kVST)), std::vector<std::string>{"compressor-stereo"});
  EXPECT_EQ(Names(host.CachedGenerators(TAudioPlugin::kVST)), std::vector<std::string>{"ZynAddSubFX"});
  for (const std::string& request : PlugUnknownRequests()) {
    std::cout << "asked: " << request << "\n";
  }
  // Opens one effect and one generator, so both cached lists are shown to lead to a plug-in that
  // can be opened.
  for (const char16_t* name : {u"compressor-stereo", u"ZynAddSubFX"}) {
    const TPtr<TAudioPlugin> plugin = host.OpenPlugin(TAudioPlugin::kVST, TString(name), 48000, 512);
    ASSERT_TRUE(plugin) << PlugUtf8(TString(name));
    EXPECT_GT(plugin->ParameterCount(), 0);
    plugin->Close();
  }
  EXPECT_TRUE(host.VstInstances().empty());
}

TEST_F(VstPlugTest, FilesWithoutAVstEntryAreRefusedWithoutBeingLoaded) {
  AddPlugins({"gain", "main"});
  EXPECT_TRUE(TVstPlug::ExportsVstEntry(PlugText(mFolder + "LumboTest-main.so"))) << "the old entry name";
  EXPECT_TRUE(TVstPlug::ExportsVstEntry(PlugText(mFolder + "LumboTest-gain.so")));
  std::ofstream(mFolder + "Text.so") << "not an object file";
  // A real shared object without the entry: the system's C math library.
  std::error_code error;
  std::filesystem::copy_file("/lib/x86_64-linux-gnu/libm.so.6", mFolder + "Library.so", error);
  // Begins like an ELF file but ends after 7 bytes, inside the 16-byte identification, so the
  // check has to cope with a header that stops early.
  const std::vector<unsigned char> truncated = {0x7f, 'E', 'L', 'F', 2, 1, 1};
  std::ofstream(mFolder + "Short.so", std::ios::binary).write(reinterpret_cast<const char*>(truncated.data()), 7);
  EXPECT_FALSE(TVstPlug::ExportsVstEntry(PlugText(mFolder + "Text.so")));
  EXPECT_FALSE(TVstPlug::ExportsVstEntry(PlugText(mFolder + "Short.so")));
  EXPECT_FALSE(TVstPlug::ExportsVstEntry(PlugText(mFolder + "Missing.so")));
  // Where the math library lies elsewhere the copy fails and only this check is dropped. The scan
  // below expects the same two names either way.
  if (!error) {
    EXPECT_FALSE(TVstPlug::ExportsVstEntry(PlugText(mFolder + "Library.so")));
  }
  TAudioPluginHost& host = MakeHost();
  host.Backend(TAudioPlugin::kVST)->ScanPlugins();
  EXPECT_EQ(Names(host.CachedEffects(TAudioPlugin::kVST)),
            (std::vector<std::string>{"LumboTest-gain", "LumboTest-main"}));
  // A refused file is remembered as failed but not as a crash; the two are kept apart in the same
  // cache.
  EXPECT_TRUE(host.FailedPluginCache(TAudioPlugin::kVST)->Contains(PlugText(mFolder + "Text.so")));
  EXPECT_FALSE(host.FailedPluginCache(TAudioPlugin::kVST)->CausedCrash(PlugText(mFolder + "Text.so")));
}

TEST(VstPlugRules, KnownPluginsGetTheirProcessingSettings) {
  // The arguments are the plug-in's number, vendor and name. The fillers 1 and "Any" match no
  // rule, as the 0 at the end of this group shows, so a non-zero answer comes from the remaining
  // arguments. A match on part of the name is enough: "My EWQL Player" gives 1.
  EXPECT_EQ(TVstPlug::StaticBufferRule(0x4A565354, TString(u"Any"), TString(u"Any")), 1);
  EXPECT_EQ(TVstPlug::StaticBufferRule(1, TString(u"KORG Inc."), TString(u"M1")), 1);
  EXPECT_EQ(TVstPlug::StaticBufferRule(1, TString(u"Any"), TString(u"My EWQL Player")), 1);
  EXPECT_EQ(TVstPlug::StaticBufferRule(0x56435020, TString(u"Any"), TString(u"Any")), -1);
  EXPECT_EQ(TVstPlug::StaticBufferRule(1, TString(u"Any"), TString(u"xtc mode")), -1);
  EXPECT_EQ(TVstPlug::StaticBufferRule(1, TString(u"Any"), TString(u"Any")), 0);
  EXPECT_TRUE(TVstPlug::DisablesAutoSuspend(1, TString(u"Any"), TString(u"Reaktor 6")));
  EXPECT_TRUE(TVstPlug::DisablesAutoSuspend(1, TString(u"Any"), TString(u"Thing (z)")));
  EXPECT_TRUE(TVstPlug::DisablesAutoSuspend(0x6D646154, TString(u"Any"), TString(u"Any")));
  EXPECT_FALSE(TVstPlug::DisablesAutoSuspend(1, TString(u"Any"), TString(u"Any")));
  EXPECT_TRUE(TVstPlug::DisablesMultiProcessing(0x7273667A));
  EXPECT_FALSE(TVstPlug::DisablesMultiProcessing(1));
}

TEST(VstPlugNames, VendorsAreCleanedGuessedAndLeftOutOfTheProduct) {
  // Pairs of raw and cleaned text. In the first, the outer spaces go along with both "GmbH" and
  // "Software", so more than one ending can be removed; in the second, the colon inside the name
  // is dropped as well.
  const std::pair<const char16_t*, const char16_t*> vendors[] = {
      {u"  Acme Software GmbH ", u"Acme"}, {u"Foo:Bar, Inc.", u"FooBar"}, {u"Zap Ltd", u"Zap"},
      {u"one @ two", u"one@two"},          {u"[jBridge]Qux", u"Qux"}};
  for (const auto& [raw, clean] : vendors) {
    EXPECT_EQ(TVstPlug::CleanVendorString(TString(raw)), clean) << PlugUtf8(TString(raw));
  }
  EXPECT_EQ(TVstPlug::GuessVendorFromName(TString(u"mda Piano")), u"mda");
  EXPECT_EQ(TVstPlug::GuessVendorFromName(TString(u"Dexters_Delay")), u"Dexter");
  // A name that gives no hint yields this fixed text, never an empty vendor.
  EXPECT_EQ(TVstPlug::GuessVendorFromName(TString(u"Something")), u"Unknown Vendor");
  // A vendor at the start of the name is cut together with what joins it to the product: a space
  // here, a hyphen or "'s " in the next cases.
  EXPECT_EQ(TVstPlug::BuildDisplayName(TString(u"mda Piano"), TString(u"mda")), u"mda: Piano");
  EXPECT_EQ(TVstPlug::BuildDisplayName(TString(u"Acme-Verb"), TString(u"Acme")), u"Acme: Verb");
  EXPECT_EQ(TVstPlug::BuildDisplayName(TString(u"Acme's Synth"), TString(u"Acme")), u"Acme: Synth");
  EXPECT_EQ(TVstPlug::BuildDisplayName(TString(u"Foo"), TVstPlug::GuessVendorFromName(TString(u"Foo"))),
            u"Unknown Vendor: Foo");
  // Nothing separates the vendor from the rest of this name, so the name stays whole.
  EXPECT_EQ(TVstPlug::BuildDisplayName(TString(u"WavesPlug"), TString(u"Waves")), u"Waves: WavesPlug");
  // Cutting the vendor here would leave no product name, so it is kept.
  EXPECT_EQ(TVstPlug::BuildDisplayName(TString(u"Acme"), TString(u"Acme")), u"Acme: Acme");
  // Keeps the vendor in the product although a space follows it, unlike "mda Piano" above. A
  // change to the cutting rule has to preserve both results.
  EXPECT_EQ(TVstPlug::BuildDisplayName(TString(u"Waves Q10"), TString(u"Waves")), u"Waves: Waves Q10");
}

}  // namespace
