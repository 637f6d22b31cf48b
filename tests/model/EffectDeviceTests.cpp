/*
 * Checks how an effect device turns its name into a preset folder name, where it then looks for
 * presets, and how it answers for its side-chain input. The fixture points the user and installed
 * library paths at sandbox folders; the preset test writes manifests and preset files there,
 * scans, and compares the folders the device lists. The scan has to follow the writing of the
 * files, and the release afterwards ends what it found.
 */
#include "base/folders/KnownFolders.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/PresetLibraries.h"
#include "model/devices/ContentLibraries.h"
#include "tests/model/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TNamedEffectDevice : public TEffectDevice {
public:
  explicit TNamedEffectDevice(const TString& deviceName) : TEffectDevice(deviceName, TString(), TString()) {}
};

class EffectDeviceTest : public PresetTest {
protected:
  void SetUp() override {
    PresetTest::SetUp();
    SetConfiguredUserLibraryPath(SandboxFolder("User/"));
    SetConfiguredInstalledLibrariesPath(SandboxFolder("Installed/"));
  }
  void TearDown() override {
    // Both paths go back to empty before the base's own teardown, in the reverse of the order used
    // in SetUp.
    SetConfiguredUserLibraryPath(TDirectory());
    SetConfiguredInstalledLibrariesPath(TDirectory());
    PresetTest::TearDown();
  }
  static TPtr<TNamedEffectDevice> Device(const char16_t* name) {
    return TPtr<TNamedEffectDevice>(new TNamedEffectDevice(TString(name)));
  }
};

TEST_F(EffectDeviceTest, TheSubFolderLeavesOutHashesAndCharactersNoFileNameHolds) {
  struct TSubFolderCase {
    const char16_t* mDeviceName;
    const char* mSubFolder;
  };
  // The fifth case strings together nine punctuation characters that go and ten letters that stay.
  // Tab and newline go too, while the inner space, dot and hyphen of "Instr. MIDI-CC" are kept. A
  // name with nothing else in it gives an empty folder name.
  const TSubFolderCase cases[] = {
      {u"#Sidechain", "Sidechain"},
      {u"*Instr. MIDI-CC", "Instr. MIDI-CC"},
      {u"Filter 2", "Filter 2"},
      {u"#Multiband Send", "Multiband Send"},
      {u"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
      {u"Tab\tand\nline", "Tabandline"},
      {u"#*?", ""},
  };
  for (const TSubFolderCase& subFolderCase : cases) {
    EXPECT_EQ(PresetUtf8(Device(subFolderCase.mDeviceName)->PresetSubFolderName()), subFolderCase.mSubFolder)
        << PresetUtf8(TString(subFolderCase.mDeviceName));
  }
}

TEST_F(EffectDeviceTest, PresetsComeFromTheBundledFolderThenFromTheLibrariesThatHoldTheKind) {
  // Installed libraries are the folders whose manifest names them, in the order of the folders.
  const auto library = [this](const std::string& id, const std::string& name) {
    WriteFileQuietly("Installed/" + id + "/manifest.xml",
                     "<KorvaneContentLibrary><Id>" + id + "</Id><Name>" + name +
                         "</Name><Author>A</Author><Version>1</Version></KorvaneContentLibrary>");
  };
  library("com.test.gamma", "Gamma");
  library("com.test.alpha", "Alpha");
  library("com.test.beta", "Beta");
  WriteFileQuietly("Installed/com.test.gamma/Effect Presets/Sidechain/One.xkdp");
  WriteFileQuietly("Installed/com.test.alpha/Effect Presets/Sidechain/Two.xkdp");
  WriteFileQuietly("Installed/com.test.beta/Effect Presets/Delay/Three.xkdp");
  // Holds a Sidechain preset but no manifest, so it must not be listed. Beta is the opposite case:
  // it has a manifest, but its presets are for Delay.
  WriteFileQuietly("Installed/NoManifest/Effect Presets/Sidechain/Four.xkdp");
  ScanInstalledContentLibraries();
  const TPtr<TNamedEffectDevice> device = Device(u"#Sidechain");

  std::vector<std::string> folders;
  for (const TPresetFolder& folder : device->PresetFolderNames()) {
    folders.push_back(PresetUtf8(folder.library) + "=" + PresetUtf8(folder.folder.Path()));
  }
  const std::string bundled = PresetUtf8(GetFactoryLibraryPath().Path()) + "Effect Presets/Sidechain/";
  // Gamma was written first, so Alpha ahead of it shows that creation order does not count. The
  // user folder is not in this list; PresetFolderName gives it.
  EXPECT_EQ(folders, (std::vector<std::string>{"Bundled Content=" + bundled,
                                               "Alpha=" + SandboxPath("Installed/com.test.alpha/Effect Presets/Sidechain/"),
                                               "Gamma=" + SandboxPath("Installed/com.test.gamma/Effect Presets/Sidechain/")}));
  EXPECT_EQ(PresetUtf8(device->PresetFolderName().Path()), SandboxPath("User/Effect Presets/Sidechain/"));
  EXPECT_EQ(PresetUtf8(device->PresetTypeName()), "DSP Device");
  EXPECT_EQ(PresetUtf8(device->PresetFileFilter()), "*.xkdp");
  ASSERT_EQ(device->PresetFileExtensions().size(), 1u);
  EXPECT_EQ(PresetUtf8(device->PresetFileExtensions()[0]), "*.xkdp");

  ReleaseInstalledContentLibraries();
  // A kind without presets anywhere still names the bundled folder.
  const std::vector<TPresetFolder> lonely = Device(u"Gainer")->PresetFolderNames();
  ASSERT_EQ(lonely.size(), 1u);
  EXPECT_EQ(PresetUtf8(lonely[0].library), "Bundled Content");
}

TEST_F(EffectDeviceTest, TheSideChainInputIsConnectedOnlyWhileAQuerySaysSo) {
  const TPtr<TNamedEffectDevice> device = Device(u"Compressor");
  EXPECT_FALSE(device->HasSideChainInput());
  EXPECT_FALSE(device->IsSideChainInputConnected());
  bool connected = true;
  const auto answer = [](const void* context) { return *static_cast<const bool*>(context); };
  // The lambda reads the bool through the context pointer at each call, so changing connected
  // changes the answer without a new Install. The bool has to outlive the installed query.
  device->SideChainInputConnectedQuery().Install(answer, &connected);
  EXPECT_TRUE(device->IsSideChainInputConnected());
  connected = false;
  EXPECT_FALSE(device->IsSideChainInputConnected());
  // Only the context that installed the query takes it away.
  bool other = true;
  device->SideChainInputConnectedQuery().Remove(&other);
  // Back to true before the check: with connected still false, a query wrongly removed through
  // &other would give the same answer as one still installed.
  connected = true;
  EXPECT_TRUE(device->IsSideChainInputConnected());
  device->SideChainInputConnectedQuery().Remove(&connected);
  EXPECT_FALSE(device->IsSideChainInputConnected());
}

}  // namespace
