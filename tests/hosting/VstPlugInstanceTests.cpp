// The hosted VST2 plug-in on its own: the order in which it is opened, the rules for known
// plug-ins, value conversions, program names, chunks, the floating-point state per thread and
// the faults of plug-ins (hardware faults included) caught in every kind of call.

#include "hosting/vst2/VstPlug.h"

#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/threads/ProcessorCounts.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/vst2/VstHost.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/hosting/KeptFloatingPointModes.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <locale.h>
#include <unistd.h>
#include <xmmintrin.h>

#if defined(LUMBO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Bit 6 of the SSE control and status register MXCSR. The tests look for it in the plug-in's state
// and in the calling thread's own.
constexpr uint32_t kVstPlugInstanceDenormalsAreZero = 0x40;

// A locale whose decimal point is ','; when none is installed, one is built from the system's
// locale sources into a temporary folder (package "locales"). Null when neither works.
locale_t VstPlugInstanceDecimalCommaLocale() {
  // An installed locale is preferred, which avoids running localedef. In both cases the caller
  // owns the result and has to free it.
  if (const locale_t installed = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr))) {
    return installed;
  }
  // The process number in the name keeps test processes running side by side out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumbo-vst2-locales-" + std::to_string(::getpid()));
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' 2>/dev/null";
  locale_t built = nullptr;
  // Errors of the folder calls are dropped: if the folder cannot be made, localedef fails and the
  // function returns null.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (std::system(command.c_str()) == 0) {
    const char* previous = std::getenv("LOCPATH");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer is just tested for null, which decides between restoring the variable and removing
    // it.
    const std::string saved = previous ? previous : "";
    ::setenv("LOCPATH", folder.c_str(), 1);
#if defined(LUMBO_ADDRESS_SANITIZER)
    // The C library keeps the locale path it read from LOCPATH for good.
    __lsan_disable();
#endif
    built = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
#if defined(LUMBO_ADDRESS_SANITIZER)
    // Ends the exemption right after newlocale, so that other allocations stay under the leak
    // check.
    __lsan_enable();
#endif
    if (previous) {
      ::setenv("LOCPATH", saved.c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
  }
  // Runs whether or not the build worked, so a half-written locale does not stay on disk either.
  std::filesystem::remove_all(folder, ignored);
  return built;
}

std::string VstPlugInstanceUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
TString VstPlugInstanceText(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }

// How often a log entry under the category began with the text.
int VstPlugInstanceLogged(const TLogRecorder& log, const std::u16string& category, const std::u16string& prefix) {
  int count = 0;
  for (const auto& [entryCategory, entryText] : log.Recorded()) {
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. A match adds 1, anything else 0.
    count += entryCategory == category && entryText.rfind(prefix, 0) == 0;
  }
  return count;
}

// Our test plug-ins opened one at a time through the real VST2 back end of the host.
class VstPlugInstanceTest : public ModelTest {
protected:
  // Declared first, so it is constructed before the other members of this fixture and destroyed
  // after them.
  const TKeptFloatingPointModes mKeptModes;

  // The order matters: the configuration folder is redirected before anything looks it up, and the
  // plug-in folder is entered in the preferences before the host is created from them.
  void SetUp() override {
    ModelTest::SetUp();
    mConfigHome = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", TemporaryFolder() + "config");
    ForgetKnownFolderCaches();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
    mFolder = TemporaryFolder() + "vst/";
    std::filesystem::create_directories(mFolder);
    TAudioPluginHostPrefs& prefs = *TAudioPluginHostPrefs::Instance();
    // The scan tests put their copies into this folder, which is how ScanPlugins comes to find
    // them.
    prefs.mVstDirPath64Bit.SetValue(TDirectory(VstPlugInstanceText(mFolder)));
    prefs.mVstDirPathIsEnabled64Bit.SetValue(true);
    TAudioPluginHost::CreateInstance()->OnCreated();
    // Replaces the real box: caption and text are kept, joined by '|', and the answer is OK. Tests
    // pump the message queue before they look at mBoxes.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(VstPlugInstanceUtf8(caption) + "|" + VstPlugInstanceUtf8(text));
      result = TString(u"OK");
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed before anything else is taken down.
    SetMessageBoxHandler({});
    TAudioPluginHost::DestroyInstance();
    TAudioPluginHostPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    ForgetKnownFolderCaches();
    mConfigHome.reset();
    ModelTest::TearDown();
  }

  static std::string Kind(const std::string& kind) { return std::string(LUMBO_TEST_VST2_FOLDER) + "LumboTest-" + kind + ".so"; }
  // A copy of a test plug-in under another file name, in the plug-in folder.
  std::string Copy(const std::string& kind, const std::string& fileName) const {
    // Overwriting lets a test copy to the same name again without an error.
    std::filesystem::copy_file(Kind(kind), mFolder + fileName, std::filesystem::copy_options::overwrite_existing);
    return mFolder + fileName;
  }
  // Opened for use (1) or for scanning (0); null when it did not open.
  TPtr<TAudioPlugin> Open(const std::string& path, int forUse = 1, const char16_t* sub = u"") {
    // Opens at 44100 samples per second with blocks of 256, figures that some expected texts
    // depend on. A plug-in that fails is closed here; one that opens must be closed by the test.
    TPtr<TAudioPlugin> plugin = TAudioPluginHost::Instance()->Backend(TAudioPlugin::kVST)->CreateLocalPlugin();
    if (!plugin->Open(VstPlugInstanceText(path), TString(sub), nullptr, forUse, 44100, 256)) {
      plugin->Close();
      return TPtr<TAudioPlugin>();
    }
    return plugin;
  }
  // Needs an opened plug-in, since the pointer is dereferenced. A plug-in of another class would
  // make the cast throw.
  static TVstPlug& Vst(const TPtr<TAudioPlugin>& plugin) { return dynamic_cast<TVstPlug&>(*plugin); }
  // The calls the test plug-in recorded since it was made or last asked.
  static std::string Calls(const TPtr<TAudioPlugin>& plugin) {
    // The answer of the dispatcher call is an address carried in an integer. Zero becomes the
    // empty string.
    const auto* text = reinterpret_cast<const char*>(Vst(plugin).Dispatch(effVendorSpecific, 201, 0, nullptr, 0.0f));
    return text ? text : "";
  }
  static void SetFault(const TPtr<TAudioPlugin>& plugin, int where) {
    // The plug-in keeps faulting at the chosen place until it is told 0, so tests clear the fault
    // before they check or close it.
    Vst(plugin).Dispatch(effVendorSpecific, 200, where, nullptr, 0.0f);
  }
  static uint32_t PluginMxcsr(const TPtr<TAudioPlugin>& plugin) {
    // The register as the plug-in sees it during the call, which can differ from what the calling
    // thread has before and after.
    return static_cast<uint32_t>(Vst(plugin).Dispatch(effVendorSpecific, 2, 0, nullptr, 0.0f));
  }

  // Held by pointer so that TearDown can restore the variable at a chosen moment, before the base
  // class is taken down.
  std::unique_ptr<TScopedVariable> mConfigHome;
  std::string mFolder;
  std::vector<std::string> mBoxes;
  const TScopedThreadRole mGuiRole{kThreadRoleGui};
};

using VstPlugInstanceDeathTest = VstPlugInstanceTest;

TEST_F(VstPlugInstanceTest, OpeningCallsThePluginInItsFixedOrder) {
  // It exports "main" too, which makes no effect: "VSTPluginMain" is taken.
  const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
  // In the recorded text, d with a number is a dispatcher call with that opcode and g with a
  // number is a read of that parameter's value. So d10;d11; sets rate and block size, and g0;g1;
  // reads the two parameters of this plug-in.
  ASSERT_TRUE(plugin);
  // Entry; names; version and category; MIDI questions; value conversions and editor scale;
  // rate and size, effOpen, rate and size again; the speaker arrangement and the pin
  // properties of the bus layout; switched on (it suspends itself: no effStartProcess); every
  // value, then the program.
  EXPECT_EQ(Calls(plugin),
            "entry;d47;d58;d35;d51;d51;d51;d51;d51;d50;d50;d51;d50;d10;d11;d0;d10;d11;d42;d33;d34;d12;g0;g1;d3;");
  EXPECT_TRUE(plugin->IsActive());
  // Level 5 stands for an answer of 2400 or slightly above, see the table in
  // VersionAnswersGiveTheInterfaceLevel.
  EXPECT_EQ(Vst(plugin).VstVersionLevel(), 5);
  EXPECT_EQ(Vst(plugin).DpiMode(), 0) << "the process counts as DPI unaware without the display's answer";
  plugin->Close();
  EXPECT_EQ(Calls(plugin), "") << "nothing is called once released";

  // Opened for use without an identifier, a container fails once it has listed its members;
  // opened for a scan it answers them without being asked for its values.
  EXPECT_FALSE(Open(Kind("shell"), 1));
  const TPtr<TAudioPlugin> shell = Open(Kind("shell"), 0);
  ASSERT_TRUE(shell);
  EXPECT_TRUE(shell->IsShell());
  EXPECT_EQ(shell->ContainedPlugins(), (TStringDeque{TString(u"1001"), TString(u"1002")}));
  // Entries end with a semicolon, so this finds a value read that follows any earlier entry.
  EXPECT_EQ(Calls(shell).find(";g"), std::string::npos);
  shell->Close();
}

TEST_F(VstPlugInstanceTest, FilesAreProbedBeforeTheyAreLoaded) {
  // This file exists but cannot be loaded, while Missing.so is not created at all. Both are probed
  // as unreadable; the error number in the log tells them apart, 0 here and 2 (no such file)
  // there.
  std::ofstream(mFolder + "Text.so") << "not an object file";
  const struct {
    std::string path;
    TVstPlug::EProbe probe;
    std::vector<std::u16string> logged;
  } kCases[] = {
      {Kind("gain"), TVstPlug::EProbe::kPlugin, {u"Instantiate OK"}},
      {Kind("bridge"), TVstPlug::EProbe::kBridge, {u"Ignoring jBridge bootstrap dll"}},
      {"/lib/x86_64-linux-gnu/libm.so.6", TVstPlug::EProbe::kNoEntry, {u"Instantiate FAILED (DLL is no VST Plug)"}},
      {mFolder + "Text.so", TVstPlug::EProbe::kUnreadable,
       {u"Instantiate FAILED (failed to load the DLL - Error:'0')", u"Instantiate FAILED (failed to access the DLL)"}},
      {mFolder + "Missing.so", TVstPlug::EProbe::kUnreadable,
       {u"Instantiate FAILED (failed to load the DLL - Error:'2')", u"Instantiate FAILED (failed to access the DLL)"}},
  };
  for (const auto& entry : kCases) {
    EXPECT_EQ(TVstPlug::ProbeFile(VstPlugInstanceText(entry.path)), entry.probe) << entry.path;
    // Started after the probe, so the counts below cover what Open logs and nothing from
    // ProbeFile.
    TLogRecorder log;
    const TPtr<TAudioPlugin> plugin = Open(entry.path);
    // Of the four probe results just kPlugin leads to an open plug-in; a bridge is refused
    // although it was recognised.
    EXPECT_EQ(static_cast<bool>(plugin), entry.probe == TVstPlug::EProbe::kPlugin) << entry.path;
    for (const std::u16string& text : entry.logged) {
      EXPECT_EQ(CountLogged(log, u"VstPlugs", text), 1) << entry.path;
    }
    if (plugin) {
      plugin->Close();
    }
  }
}

TEST_F(VstPlugInstanceTest, VersionAnswersGiveTheInterfaceLevel) {
  // Below 2400 the answers count when they match exactly: 2300 gives 4, but 2399 gives 0 and not
  // 4. From 2400 on a higher answer is accepted, so 2401 gives 5 like 2400.
  const std::pair<VstIntPtr, int> levels[] = {{0, 0}, {1, 0}, {2, 1}, {2100, 2}, {2200, 3}, {2300, 4},
                                              {2399, 0}, {2400, 5}, {2401, 5}, {-5, 0}};
  for (const auto& [answer, level] : levels) {
    EXPECT_EQ(TVstPlug::VstVersionLevelFor(answer), level) << answer;
  }
  // The same rule seen through a real opening, with the plug-in told by the variable what to
  // answer. The log shows the raw answer, not the level derived from it.
  for (const auto& [answer, level] : {std::pair<const char*, int>{"2399", 0}, {"2401", 5}}) {
    const TScopedVariable version("LUMBO_TEST_VST2_VERSION", answer);
    TLogRecorder log;
    const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(Vst(plugin).VstVersionLevel(), level) << answer;
    EXPECT_EQ(VstPlugInstanceLogged(log, u"VstPlugs",
                                    std::u16string(u"Analyzing VST plugin 'Lumbo Test: LumboTest-gain', Unique ID:80168759, Version:") +
                                        VstPlugInstanceText(answer).Chars()),
              1);
    plugin->Close();
  }
}

TEST_F(VstPlugInstanceTest, NamesComeFromTheFileTheVendorOrItsGuess) {
  // A prefix before an underscore wins over the vendor string, so mda_Piano becomes "mda: Piano".
  // An empty vendor gives "Unknown Vendor". "Acme's Synth" with the vendor "Acme Software" is
  // split into "Acme" and "Synth", while WavesPlug keeps its full name after the vendor.
  const struct {
    const char* file;
    const char* vendor;
    const char16_t* displayName;
  } kCases[] = {
      {"mda_Piano.so", "Vendor String", u"mda: Piano"},
      {"Foo.so", "", u"Unknown Vendor: Foo"},
      {"Acme's Synth.so", "Acme Software", u"Acme: Synth"},
      {"WavesPlug.so", "Waves", u"Waves: WavesPlug"},
  };
  for (const auto& entry : kCases) {
    const TScopedVariable vendor("LUMBO_TEST_VST2_VENDOR", entry.vendor);
    // The display name depends on the file name, so the same plug-in is copied under the name of
    // the case.
    const TPtr<TAudioPlugin> plugin = Open(Copy("gain", entry.file));
    ASSERT_TRUE(plugin) << entry.file;
    EXPECT_EQ(plugin->DisplayName(), entry.displayName) << entry.file;
    plugin->Close();
  }
}

TEST_F(VstPlugInstanceTest, KnownPluginsAreHandledByTheirUniqueIdentifier) {
  {
    // The variable must be set before the opening, because the identifier decides how the plug-in
    // is treated from then on. The gain plug-in has two parameters; taking off two leaves 0.
    const TScopedVariable id("LUMBO_TEST_VST2_UNIQUE_ID", "DPol");
    const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->ParameterCount(), 0) << "it reports two parameters too many";
    plugin->Close();
  }
  {
    const TScopedVariable id("LUMBO_TEST_VST2_UNIQUE_ID", "CWam");
    TLogRecorder log;
    const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(plugin->ForcesStereoBuses());
    EXPECT_EQ(VstPlugInstanceLogged(log, u"VstPlugs", u"Enforcing Stereo IO bus routing for plugin 'Lumbo Test: "), 1);
    plugin->Close();
  }
  {
    const TScopedVariable id("LUMBO_TEST_VST2_UNIQUE_ID", "NMph");
    const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
    ASSERT_TRUE(plugin);
    EXPECT_FALSE(plugin->ReplacesOutputs()) << "the accumulating function is used";
    plugin->Close();
  }
  {
    const TScopedVariable id("LUMBO_TEST_VST2_UNIQUE_ID", "JVST");
    TLogRecorder log;
    const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(plugin->UsesStaticBuffers());
    EXPECT_FALSE(plugin->CanAutoSuspend());
    EXPECT_FALSE(plugin->SupportsMultiProcessing());
    // The 256 samples are the block size that the fixture's Open passes.
    EXPECT_EQ(VstPlugInstanceLogged(log, u"VstPlugs", u"Forced static processing buffers (256 Samples) for plug"), 1);
    // d12 switches the plug-in on and d71 starts processing. In the ordinary opening order d71 is
    // absent, because that plug-in may be suspended.
    EXPECT_NE(Calls(plugin).find("d12;d71;"), std::string::npos) << "it is never suspended, so it processes";
    plugin->Close();
  }
  {
    // Not asked for its values after a program change.
    const TScopedVariable id("LUMBO_TEST_VST2_UNIQUE_ID", "2900");
    const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
    ASSERT_TRUE(plugin);
    // Asking empties the record, so the next answer holds nothing but the program change.
    Calls(plugin);
    plugin->SetCurrentProgram(1);
    // Opcode 2 selects the program. A g0;g1; behind it would mean that the values were read again.
    EXPECT_EQ(Calls(plugin), "d2;");
    plugin->Close();
  }
  for (const char* id : {"6563", "gain"}) {
    // These select their program again after a chunk was set.
    const TScopedVariable unique("LUMBO_TEST_VST2_UNIQUE_ID", id);
    const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
    ASSERT_TRUE(plugin);
    // Taken before the record is emptied, so the calls that make the chunk do not appear among
    // those checked.
    std::vector<uint8_t> chunk = plugin->GetStateChunk();
    Calls(plugin);
    plugin->SetStateChunk(chunk);
    const std::string calls = Calls(plugin);
    // Both identifiers set the chunk (opcode 24) and then read the two values again.
    EXPECT_EQ(calls.rfind("d24;g0;g1;", 0), 0u) << calls;
    // The program selection d2 is expected for 6563 alone. The identifier "gain" goes through the
    // same steps as the counterexample and must not show it.
    EXPECT_EQ(calls.find("d2;") != std::string::npos, std::string(id) == "6563") << id << ": " << calls;
    plugin->Close();
  }
}

TEST_F(VstPlugInstanceTest, ParameterChangesOfAnActivePluginReadItsLatencyAgain) {
  const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->IsActive());
  // Attached after the opening, so notifications sent while the plug-in was being opened are not
  // recorded.
  TModelBangRecorder latency(plugin->LatencyChangedObservable());
  // Parameter 1 of the test plug-in controls its latency: the value 0.064 makes it report 64
  // samples.
  plugin->HandleParameterAutomated(1, 0.064f);
  EXPECT_EQ(plugin->Latency(), 64);
  EXPECT_EQ(latency.TakeCodes(), std::vector<int>{3});
  // 64 samples at 44100 per second last 64 / 44100 s, about 1.4512 ms.
  EXPECT_NE(VstPlugInstanceUtf8(Vst(plugin).LogInfo()).find("Latency: 64 Samples (1.45124717 ms)\n"), std::string::npos);
  plugin->SetProcessing(false);
  // Would mean 128 samples if it were read. The cached 64 has to stay, because the plug-in is
  // switched off.
  plugin->HandleParameterAutomated(1, 0.128f);
  EXPECT_EQ(plugin->Latency(), 64) << "not read while switched off";
  plugin->Close();
}

TEST_F(VstPlugInstanceTest, ParameterCountsBeyondTheMaximumAreRefusedAtOpenAndCutLater) {
  {
    // The largest 32-bit signed number. The opening has to fail on the reported count itself,
    // before a cache of that size is set up.
    const TScopedVariable count("LUMBO_TEST_RECORDER_REPORTED_PARAMS", "2147483647");
    TLogRecorder log;
    EXPECT_FALSE(Open(Kind("recorder")));
    EXPECT_EQ(
        CountLogged(log, u"VstPlugs",
                    u"Instantiate FAILED (The plug-in reports 2147483647 parameters; at most 100000 are "
                    u"supported.)"),
        1);
    EXPECT_EQ(CountLogged(log, u"VstPlugs", u"Instantiate OK"), 0);
  }
  {
    // At the maximum it opens, with a value cached for every parameter.
    const TScopedVariable count("LUMBO_TEST_RECORDER_REPORTED_PARAMS", "100000");
    const TPtr<TAudioPlugin> plugin = Open(Kind("recorder"));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->ParameterCount(), TAudioPlugin::kMaxParameterCount);
    EXPECT_EQ(plugin->CachedParameterCount(), TAudioPlugin::kMaxParameterCount);
    plugin->Close();
  }
  // A plug-in that grows its count once open is taken with the maximum at most.
  const TPtr<TAudioPlugin> plugin = Open(Kind("recorder"));
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->ParameterCount(), 4);
  // Written straight into the plug-in's own structure, as a plug-in would do that changes its
  // count while open. The host has to apply the limit at later reads too, not just at the opening.
  Vst(plugin).Effect()->numParams = 2147483647;
  EXPECT_EQ(plugin->ParameterCount(), TAudioPlugin::kMaxParameterCount);
  plugin->UpdateParameterValues(true, false);
  EXPECT_EQ(plugin->CachedParameterCount(), TAudioPlugin::kMaxParameterCount);
  // Valid indexes run from 0 to the maximum less one, so the maximum is the first index outside.
  // It yields an empty name.
  EXPECT_EQ(plugin->ParameterInfo(TAudioPlugin::kMaxParameterCount).mName, TString())
      << "past the maximum: none";
  // The real count is put back so that closing works with the four parameters that exist.
  Vst(plugin).Effect()->numParams = 4;
  plugin->Close();
}

TEST_F(VstPlugInstanceTest, AnyValueIsConvertedToTextAndBackWhenThePluginCan) {
  TLogRecorder log;
  const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
  ASSERT_TRUE(plugin);
  TVstPlug& vst = Vst(plugin);
  EXPECT_EQ(VstPlugInstanceLogged(log, u"VstPlugs", u"Plugin supports extended string<>parameter conversions"), 1);
  EXPECT_EQ(VstPlugInstanceLogged(log, u"VstPlugs",
                                  u"Applied custom VST2 HiDPI scaling support for plugin 'Lumbo Test: LumboTest-gain'"),
            1);
  // The plug-in reports the scale it was given in thousandths: 8/8 is 1.0, which reads 1000.
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 203, 0, nullptr, 0.0f), 1000) << "the scale 8/8 as a factor";
  EXPECT_TRUE(vst.CanConvertParameterValues(0));
  // The displayed number is ten times the value, so 0.25 shows as 2.5. The parameter itself stands
  // at 0.5 meanwhile.
  EXPECT_EQ(vst.ParameterDisplayForValue(0, 0.25f), u"2.5 dB");
  float value = -1.0f;
  // Text is divided by ten and held to the range 0 to 1: "3" gives 0.3, "50" would be 5 and
  // becomes 1, "-4" becomes 0. Text that is no number is refused.
  const struct {
    const char16_t* text;
    bool converts;
    float value;
  } kTexts[] = {{u"3", true, 0.3f}, {u"50", true, 1.0f}, {u"-4", true, 0.0f}, {u"loud", false, -1.0f}};
  for (const auto& entry : kTexts) {
    // Set anew for every text. As -1 lies outside the parameter range, it shows that a refused
    // conversion leaves the output untouched.
    value = -1.0f;
    EXPECT_EQ(vst.ParameterValueFromString(0, TString(entry.text), value), entry.converts)
        << VstPlugInstanceUtf8(TString(entry.text));
    EXPECT_FLOAT_EQ(value, entry.value) << VstPlugInstanceUtf8(TString(entry.text));
  }
  EXPECT_FLOAT_EQ(plugin->ParameterValue(0), 0.5f) << "converting leaves the parameter alone";
  // Unlike the conversion above, this changes the plug-in: "2" becomes 0.2, both in the plug-in
  // and in the cached copy.
  EXPECT_TRUE(vst.SetParameterFromString(0, TString(u"2")));
  EXPECT_FLOAT_EQ(plugin->ParameterValue(0), 0.2f);
  EXPECT_FLOAT_EQ(plugin->CachedParameterValue(0), 0.2f);
  EXPECT_FALSE(vst.SetParameterFromString(0, TString(u"loud")));
  // The refused text has left the value of the previous successful call in place.
  EXPECT_FLOAT_EQ(plugin->ParameterValue(0), 0.2f);
  plugin->Close();
}

TEST_F(VstPlugInstanceTest, ProgramsAreNamedByIndexOrByVisitingThem) {
  const TPtr<TAudioPlugin> synth = Open(Kind("synth"));
  ASSERT_TRUE(synth);
  // Empties the record of the opening, so that the calls for the name stand alone.
  Calls(synth);
  EXPECT_EQ(Vst(synth).ProgramName(2), u"Third");
  // Opcode 29 asks for a name by index. No d2 appears, so the current program was not changed for
  // it.
  EXPECT_EQ(Calls(synth), "d29;") << "asked by index only";
  synth->Close();

  // The gain effect cannot name programs by index: the program is visited and left again.
  const TPtr<TAudioPlugin> gain = Open(Kind("gain"));
  ASSERT_TRUE(gain);
  TVstPlug& vst = Vst(gain);
  EXPECT_EQ(vst.ProgramName(0), u"Init");
  EXPECT_EQ(vst.ProgramName(2), u"Third");
  EXPECT_EQ(vst.ProgramName(1), u"Second");
  // Programs 2 and 1 were visited for their names; the one that was current before has to be
  // selected again.
  EXPECT_EQ(gain->CurrentProgram(), 0);
  EXPECT_EQ(vst.CurrentProgramName(), u"Init");
  // Looks through the temporary folder for a preset file that the visits could have left there.
  for (const auto& entry : std::filesystem::directory_iterator(VstPlugInstanceUtf8(TemporaryDirectory().Path()))) {
    EXPECT_NE(entry.path().extension(), ".fxp") << "the temporary preset is gone: " << entry.path();
  }
  gain->Close();
}

TEST_F(VstPlugInstanceTest, ChunksAreMadeAndReadInTheCLocaleOfTheCallingThread) {
  const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
  ASSERT_TRUE(plugin);
  TVstPlug& vst = Vst(plugin);
  const std::vector<uint8_t> chunk = plugin->GetStateChunk();
  // Private request 202 tells whether the latest chunk call ran in the locale the host switches
  // to. It gives 1 after GetStateChunk.
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 202, 0, nullptr, 0.0f), 1);
  // With a null argument uselocale changes nothing and returns the current setting.
  // LC_GLOBAL_LOCALE means that the thread has no locale of its own.
  EXPECT_EQ(::uselocale(static_cast<locale_t>(0)), LC_GLOBAL_LOCALE) << "the thread's locale is back";
  // Sent straight through Dispatch, the same opcode bypasses GetStateChunk and with it the change
  // of locale, so request 202 gives 0.
  vst.Dispatch(effGetChunk, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 202, 0, nullptr, 0.0f), 0) << "other calls run in the thread's own";
  plugin->SetStateChunk(chunk);
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 202, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(::uselocale(static_cast<locale_t>(0)), LC_GLOBAL_LOCALE);

  // A thread printing numbers with a decimal comma: the chunk calls print them with a point.
  const locale_t comma = VstPlugInstanceDecimalCommaLocale();
  // The checks above have run by now. The plug-in is closed first because the skip macro returns
  // from the test.
  if (comma == static_cast<locale_t>(0)) {
    plugin->Close();
    GTEST_SKIP() << "no locale with a decimal comma can be had (package locales)";
  }
  // Applies to this thread alone. The previous setting is kept because it must be in force again
  // before the comma locale is freed.
  const locale_t previous = ::uselocale(comma);
  // Request 205 reports the decimal character of an ordinary call made now; 204 reports the one
  // met in the latest chunk call. After a chunk call they therefore differ, ',' against '.'.
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 205, 0, nullptr, 0.0f), ',');
  plugin->GetStateChunk();
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 204, 0, nullptr, 0.0f), '.');
  EXPECT_EQ(::uselocale(static_cast<locale_t>(0)), comma) << "the thread's own locale is back";
  plugin->SetStateChunk(chunk);
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 204, 0, nullptr, 0.0f), '.');
  EXPECT_EQ(vst.Dispatch(effVendorSpecific, 205, 0, nullptr, 0.0f), ',');
  ::uselocale(previous);
  ::freelocale(comma);
  plugin->Close();
}

TEST_F(VstPlugInstanceTest, LogInfoListsTheCapabilitiesAndIsTheInfoTextOfTheDevice) {
  const TPtr<TAudioPlugin> plugin = Open(Kind("synth"));
  ASSERT_TRUE(plugin);
  const std::string path = Kind("synth");
  // The whole text is compared, so its wording, order and line breaks are fixed here. The path is
  // the one part that depends on the build.
  const std::string expected =
      "Name: 'Lumbo Test: LumboTest-synth'\nVendor: 'Lumbo Test'\nUnique ID: '80168759'\nLoaded from: '" + path +
      "'\nNumber of Parameters: 2\nNumber of Audio Input & Output Busses: 0, 1\nLatency: 0 Samples (0 ms)\n"
      "Is Synth: 'YES', Receives MIDI: 'YES'\nCan AutoSuspend: 'NO', Static Buffers: 'NO', Supports MP: "
      "'YES'\nAuto-scale Editor: 'NO'\nIs Bridged: 'NO'";
  EXPECT_EQ(VstPlugInstanceUtf8(Vst(plugin).LogInfo()), expected);
  // What the device's options button shows, asked of the plug-in as the device knows it.
  const TAudioPlugin& asDevice = *plugin;
  EXPECT_EQ(VstPlugInstanceUtf8(asDevice.InfoText()), expected);
  plugin->Close();
}

TEST_F(VstPlugInstanceTest, EachThreadSlotKeepsThePluginsFloatingPointState) {
  // A machine of two logical processors: two worker slots.
  const TProcessorCounts counts = ProcessorCounts();
  TProcessorCounts two = counts;
  two.mLogicalProcessors = 2;
  // The plug-in sizes its table of worker slots while it opens, so the count of two is needed for
  // that call alone and is put back before the assertion.
  SetProcessorCounts(two);
  const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
  SetProcessorCounts(counts);
  ASSERT_TRUE(plugin);
  const uint32_t host = _mm_getcsr();
  // Worker 0 switches denormals-are-zero on and finds it again; other slots do not see it.
  std::thread([&] {
    // The threads are nested so that the outer ones still hold their worker numbers while the
    // inner ones take theirs. This yields 0, 1 and 2 in a fixed order; threads run one after
    // another could get the same number again.
    const TScopedAudioSlave worker;
    ASSERT_EQ(worker.SlaveIndex(), 0);
    const uint32_t own = _mm_getcsr();
    // Private request 1 makes the plug-in switch denormals-are-zero on and return without undoing
    // it.
    Vst(plugin).Dispatch(effVendorSpecific, 1, 0, nullptr, 0.0f);
    EXPECT_EQ(_mm_getcsr(), own) << "the worker's own state is back";
    // A separate call: the setting can be there just because the slot kept it, since the line
    // above showed that the worker's own register is unchanged.
    EXPECT_NE(PluginMxcsr(plugin) & kVstPlugInstanceDenormalsAreZero, 0u);
    std::thread([&] {
      const TScopedAudioSlave second;
      EXPECT_EQ(PluginMxcsr(plugin) & kVstPlugInstanceDenormalsAreZero, 0u) << "worker 1 has its own";
      Vst(plugin).Dispatch(effVendorSpecific, 1, 0, nullptr, 0.0f);
      std::thread([&] {
        const TScopedAudioSlave third;
        // With two slots, numbers 0 and 1 have a place in the table and 2 does not. This worker
        // must not pick up the setting of either of the others.
        ASSERT_EQ(third.SlaveIndex(), 2);
        EXPECT_EQ(PluginMxcsr(plugin) & kVstPlugInstanceDenormalsAreZero, 0u) << "beyond the table: its own state";
      }).join();
    }).join();
  }).join();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(PluginMxcsr(plugin) & kVstPlugInstanceDenormalsAreZero, 0u) << "the Audio role has its own";
  }
  // The mask joins flush-to-zero (0x8000) and denormals-are-zero (0x40). The result 0x8000 means
  // the first is on and the second, set by two workers above, has not reached this role.
  EXPECT_EQ(PluginMxcsr(plugin) & 0x8040u, 0x8000u) << "flush-to-zero from the start on the GUI role";
  EXPECT_EQ(_mm_getcsr(), host);
  // A thread without a slot calls under its own state and leaves nothing behind.
  std::thread([&] {
    // This thread has neither a role nor a worker number, so the plug-in is expected to see
    // exactly what the thread sets in its own register.
    _mm_setcsr(_mm_getcsr() | kVstPlugInstanceDenormalsAreZero);
    EXPECT_NE(PluginMxcsr(plugin) & kVstPlugInstanceDenormalsAreZero, 0u);
    _mm_setcsr(_mm_getcsr() & ~kVstPlugInstanceDenormalsAreZero);
    Vst(plugin).Dispatch(effVendorSpecific, 1, 0, nullptr, 0.0f);
    EXPECT_EQ(_mm_getcsr() & kVstPlugInstanceDenormalsAreZero, 0u) << "its own state is back";
    // The plug-in switched the bit on in the call before. Seeing it clear again shows that the
    // setting was not kept for threads without a slot.
    EXPECT_EQ(PluginMxcsr(plugin) & kVstPlugInstanceDenormalsAreZero, 0u) << "nothing was recorded";
  }).join();
  plugin->Close();
}

// ---- installed plug-ins (scripts/install-deps installs them)

TEST_F(VstPlugInstanceTest, InstalledPluginsKeepTheirParametersProgramsAndState) {
  // Two plug-ins hold values in steps of 1/127. For 0.25 the neighbouring steps are 31/127, about
  // 0.2441, and 32/127, about 0.2520, both within 1/127 of it. The others are held to 0.0001.
  const struct {
    const char* path;
    const char16_t* displayName;
    bool synth;
    // A continuous parameter, and the steps of the plug-in's own value grid where it has one.
    int parameter;
    float tolerance;
  } kPlugins[] = {
      {"/usr/lib/vst/3BandEQ-vst.so", u"DISTRHO: 3BandEQ-vst", false, 0, 1e-4f},
      {"/usr/lib/vst/Kars-vst.so", u"falkTX: Kars-vst", true, 2, 1e-4f},
      {"/usr/lib/vst/MVerb-vst.so", u"Martin Eastwood, falkTX: MVerb-vst", false, 0, 1e-4f},
      {"/usr/lib/vst/ZynAddSubFX.so", u"ZynAddSubFX Team: ZynAddSubFX", true, 0, 1e-4f},
      {"/usr/lib/vst/ZynAlienWah.so", u"ZynAddSubFX Team: ZynAlienWah", false, 0, 1.0f / 127},
      {"/usr/lib/vst/ZynReverb.so", u"ZynAddSubFX Team: ZynReverb", false, 0, 1.0f / 127},
      {"/usr/lib/lxvst/DragonflyRoomReverb-vst.so", u"Michael Willis: DragonflyRoomReverb-vst", false, 0, 1e-4f},
  };
  int tested = 0;
  for (const auto& entry : kPlugins) {
    // A plug-in that is absent is reported and passed over, so the test works with whichever part
    // of the list is installed.
    if (!std::filesystem::exists(entry.path)) {
      std::cout << "not installed: " << entry.path << "\n";
      continue;
    }
    ++tested;
    // Kept loaded for the rest of the process, so that the leak check still knows the
    // plug-in's own leftovers by their module.
    ::dlopen(entry.path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    const TPtr<TAudioPlugin> plugin = Open(entry.path);
    ASSERT_TRUE(plugin) << entry.path;
    TVstPlug& vst = Vst(plugin);
    EXPECT_EQ(plugin->DisplayName(), entry.displayName);
    EXPECT_EQ(plugin->IsSynth(), entry.synth) << entry.path;
    ASSERT_GT(plugin->ParameterCount(), 0) << entry.path;
    EXPECT_FALSE(vst.ParameterInfo(0).mName.IsEmpty()) << entry.path;
    // Just the first line is compared, as the rest of the text varies with the plug-in.
    EXPECT_EQ(VstPlugInstanceUtf8(vst.LogInfo()).rfind("Name: '" + VstPlugInstanceUtf8(TString(entry.displayName)) + "'\n", 0),
              0u);
    // Set and read back.
    plugin->HandleParameterAutomated(entry.parameter, 0.25f);
    // The value is read from the plug-in and then from the host's cache, since a change has to
    // reach both.
    EXPECT_NEAR(plugin->ParameterValue(entry.parameter), 0.25f, entry.tolerance) << entry.path;
    EXPECT_NEAR(plugin->CachedParameterValue(entry.parameter), 0.25f, entry.tolerance) << entry.path;
    // Programs.
    ASSERT_GE(plugin->ProgramCount(), 1) << entry.path;
    EXPECT_EQ(plugin->CurrentProgram(), 0) << entry.path;
    // The name found by index has to agree with the name of the current program, whichever way the
    // plug-in can be asked.
    EXPECT_EQ(vst.ProgramName(0), vst.CurrentProgramName()) << entry.path;
    EXPECT_FALSE(vst.ProgramName(0).IsEmpty()) << entry.path;
    // The state: saved, changed, restored.
    if (plugin->UsesChunks()) {
      const std::vector<uint8_t> chunk = plugin->GetStateChunk();
      ASSERT_FALSE(chunk.empty()) << entry.path;
      // Read while the plug-in is still in the state stored in the chunk, before the parameter is
      // moved to 0.75.
      std::vector<float> saved;
      for (int i = 0; i < plugin->ParameterCount(); ++i) {
        saved.push_back(plugin->ParameterValue(i));
      }
      plugin->HandleParameterAutomated(entry.parameter, 0.75f);
      plugin->SetStateChunk(chunk);
      // Every parameter is compared, not just the one that was moved, so a restore that disturbs
      // another one is noticed as well.
      for (int i = 0; i < plugin->ParameterCount(); ++i) {
        EXPECT_NEAR(plugin->ParameterValue(i), saved[static_cast<std::size_t>(i)], entry.tolerance)
            << entry.path << " parameter " << i;
        EXPECT_NEAR(plugin->CachedParameterValue(i), saved[static_cast<std::size_t>(i)], entry.tolerance)
            << entry.path << " parameter " << i;
      }
      // The length alone is compared; the bytes of the two chunks may differ.
      EXPECT_EQ(plugin->GetStateChunk().size(), chunk.size()) << entry.path;
    }
    plugin->Close();
  }
  // Without this a machine that has none of the plug-ins would count as a pass.
  if (tested == 0) {
    GTEST_SKIP() << "no VST2 plug-ins installed (scripts/install-deps installs them)";
  }
}

// ---- faults: each test in a process of its own

TEST_F(VstPlugInstanceDeathTest, FaultsInEveryKindOfCallAnswerTheFailureValueAndTheBoxComesOnce) {
  const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
  ASSERT_TRUE(plugin);
  TVstPlug& vst = Vst(plugin);
  float left[64];
  float right[64];
  float* buffers[] = {left, right};
  plugin->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  const struct {
    int fault;
    const char16_t* logText;
    std::function<bool()> call;
    // A plug-in that crashed in its process function is not called again (until switched on).
    int logged = 2;
  } kCases[] = {
      {1, u"Caught exception in VSTPlug::ParameterValue", [&] { return plugin->ParameterValue(0) == 0.0f; }},
      {2, u"Caught exception in VSTPlug::SetParameterValue",
       [&] {
         plugin->ApplyParameterValue(0, 0.75f);
         return true;
       }},
      {3, u"Caught exception in VSTPlug::Dispatch",
       [&] { return vst.Dispatch(effGetProgram, 0, 0, nullptr, 0.0f) == 0; }},
      {5, u"Caught exception in VSTPlug::Dispatch", [&] { return plugin->CurrentProgramName().IsEmpty(); }},
      {6, u"Caught exception in VSTPlug::Dispatch", [&] { return plugin->GetStateChunk().empty(); }},
      // The audio process function logs its crashes as the processing does (up to a limit).
      {4, u"Plugin 'Lumbo Test: LumboTest-gain' crashed in its audio process function!",
       [&] {
         // Input and output are the same arrays. Filling them with 1 first means that zeros
         // afterwards were written by the host, not left over.
         std::fill(std::begin(left), std::end(left), 1.0f);
         std::fill(std::begin(right), std::end(right), 1.0f);
         // The processing case runs under the Audio role, while the other cases run on the GUI
         // role of the fixture.
         const TScopedThreadRole audio(kThreadRoleAudio);
         plugin->ProcessBlock(buffers, buffers, nullptr, 64);
         return left[0] == 0.0f && right[63] == 0.0f;
       },
       1},
  };
  // Taken before the first fault. A crash cuts the plug-in's call short, and the caller's register
  // still has to come back unchanged.
  const uint32_t host = _mm_getcsr();
  for (const auto& entry : kCases) {
    TLogRecorder log;
    // The recorder starts with each case, so entries of earlier faults do not count towards this
    // one.
    SetFault(plugin, entry.fault);
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(entry.call()) << entry.fault;
      EXPECT_EQ(_mm_getcsr(), host) << entry.fault;
    }
    // Cleared before the checks below, which call the plug-in again and would otherwise run into
    // the same fault.
    SetFault(plugin, 0);
    EXPECT_EQ(CountLogged(log, u"VstPlugs", entry.logText), entry.logged)
        << entry.fault << ": logged once per call";
    // The plug-in is still called, and answers.
    EXPECT_FLOAT_EQ(plugin->ParameterValue(0), 0.5f) << entry.fault;
    // A slot starts with flush-to-zero on, as EachThreadSlotKeepsThePluginsFloatingPointState
    // shows. Finding it off means that the state was reset after the crash.
    EXPECT_EQ(PluginMxcsr(plugin) & 0x8000u, 0u) << entry.fault << ": the crashed slot starts from the reset state";
  }
  // Going into bypass and out again switches the plug-in on anew, which lifts the block set by the
  // crash in the process function.
  plugin->SetBypassed(true);
  plugin->SetBypassed(false);
  std::fill(std::begin(left), std::end(left), 1.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    plugin->ProcessBlock(buffers, buffers, nullptr, 64);
  }
  // Input 1.0 times the gain value 0.5.
  EXPECT_FLOAT_EQ(left[5], 0.5f) << "switched on again, it processes again";
  plugin->SetProcessing(false);
  // The box comes through the message queue, so it has to be pumped before the boxes are counted.
  PumpUntilIdle();
  ASSERT_EQ(mBoxes.size(), 1u) << "one box for the first fault of the instance";
  // The text names the first case of the table, a value read on the GUI thread. The later faults
  // were logged but added no box.
  EXPECT_EQ(mBoxes[0].rfind("Fatal VST Plugin Error|Ouch. The VST plugin 'Lumbo Test: LumboTest-gain (from Lumbo "
                            "Test)' crashed in VST event/function: 'GetParameterValue', Thread: 'GUI'",
                            0),
            0u)
      << mBoxes[0];
  // The report works once per instance: showing the box disarmed it.
  EXPECT_FALSE(vst.IsFatalReportArmed());
  plugin->Close();
}

TEST_F(VstPlugInstanceDeathTest, APluginFaultingInEffOpenFailsToOpenIsUnloadedAndRecordedAsFailed) {
  // Passed by variable because the fault must already be set during the opening, before a test
  // could call SetFault.
  const TScopedVariable fault("LUMBO_TEST_VST2_FAULT", "7");
  {
    TLogRecorder log;
    EXPECT_FALSE(Open(Kind("gain")));
    EXPECT_EQ(CountLogged(log, u"VstPlugs", u"Instantiate FAILED (caught structured exception) !!!"), 1);
    EXPECT_EQ(CountLogged(log, u"VstPlugs", u"Instantiate OK"), 0);
    // Cleaning up after the failed opening must not run into a second fault.
    EXPECT_EQ(CountLogged(log, u"VstPlugs", u"Caught structured exception while cleaning up !!!"), 0);
    // Unloaded: the library is no longer mapped in the process.
    EXPECT_EQ(::dlopen(Kind("gain").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
  const std::string path = Copy("gain", "LumboTest-gain.so");
  TAudioPluginHost& host = *TAudioPluginHost::Instance();
  // The scan itself succeeds although its one plug-in fails.
  ASSERT_TRUE(host.Backend(TAudioPlugin::kVST)->ScanPlugins());
  EXPECT_TRUE(host.CachedEffects(TAudioPlugin::kVST).empty());
  EXPECT_TRUE(host.FailedPluginCache(TAudioPlugin::kVST)->Contains(VstPlugInstanceText(path)));
  // The host survived the fault, so the file is listed as failed but not as the cause of a crash.
  EXPECT_FALSE(host.FailedPluginCache(TAudioPlugin::kVST)->CausedCrash(VstPlugInstanceText(path)));
  // Pumped before checking, so that a box still waiting in the queue would be noticed.
  PumpUntilIdle();
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(VstPlugInstanceDeathTest, PluginsFaultingWhileScannedOrLoadedShowNoBoxAndTheHostGoesOn) {
  {
    // Every value read faults, the first ones during the scan: logged, but never boxed.
    const TScopedVariable fault("LUMBO_TEST_VST2_FAULT", "1");
    Copy("gain", "LumboTest-gain.so");
    TLogRecorder log;
    ASSERT_TRUE(TAudioPluginHost::Instance()->Backend(TAudioPlugin::kVST)->ScanPlugins());
    EXPECT_EQ(TAudioPluginHost::Instance()->CachedEffects(TAudioPlugin::kVST).size(), 1u);
    // One entry for each of the two parameters of the gain plug-in, whose values are read once in
    // the scan.
    EXPECT_EQ(CountLogged(log, u"VstPlugs", u"Caught exception in VSTPlug::ParameterValue"), 2);
    PumpUntilIdle();
    EXPECT_TRUE(mBoxes.empty());
    // Opened for use, the same faults show the box.
    const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
    ASSERT_TRUE(plugin);
    PumpUntilIdle();
    EXPECT_EQ(mBoxes.size(), 1u);
    // Cleared first, so that closing does not meet the fault.
    SetFault(plugin, 0);
    plugin->Close();
  }
  {
    const TScopedVariable fault("LUMBO_TEST_VST2_FAULT", "-1");
    TLogRecorder log;
    // With this setting the plug-in does not open at all, unlike the faulting value reads above.
    EXPECT_FALSE(Open(Kind("gain")));
    EXPECT_EQ(CountLogged(log, u"VstPlugs", u"Instantiate FAILED (caught structured exception) !!!"), 1);
    EXPECT_EQ(CountLogged(log, u"VstPlugs", u"Caught structured exception while cleaning up !!!"), 0);
  }
  // The host goes on.
  const TPtr<TAudioPlugin> plugin = Open(Kind("gain"));
  ASSERT_TRUE(plugin);
  EXPECT_FLOAT_EQ(plugin->ParameterValue(0), 0.5f);
  plugin->Close();
  PumpUntilIdle();
  // Still the box from the first block: neither the failed loading nor this opening has added
  // another.
  EXPECT_EQ(mBoxes.size(), 1u);
}

}  // namespace
