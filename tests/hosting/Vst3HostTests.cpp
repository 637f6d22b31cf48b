#include "hosting/vst3/Vst3Host.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace {

const char* const kEffectModule = LUMBO_VST3_TEST_PLUGIN_DIR "/TestEffect.vst3/Contents/x86_64-linux/TestEffect.so";

class Vst3HostScanTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/lumbo-vst3-scan-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    mRoot = pattern;
  }
  void TearDown() override { fs::remove_all(mRoot); }

  std::string Place(const std::string& relative) {
    const fs::path target = mRoot / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(kEffectModule, target, fs::copy_options::overwrite_existing);
    return target.string();
  }
  // A file holding only an ELF header for the machine (little-endian).
  std::string PlaceHeader(const std::string& relative, int machine, bool elf = true) {
    const fs::path target = mRoot / relative;
    unsigned char header[64] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    if (!elf) {
      header[0] = 'M';
    }
    header[18] = static_cast<unsigned char>(machine & 0xFF);
    header[19] = static_cast<unsigned char>(machine >> 8);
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
  EXPECT_EQ(host.addRef(), 1000u);
  EXPECT_EQ(host.release(), 1000u);

  void* object = &object;
  EXPECT_EQ(host.queryInterface(Vst::IEditController::iid, &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(host.queryInterface(Vst::IHostApplication::iid, &object), kResultOk);
  EXPECT_EQ(object, static_cast<Vst::IHostApplication*>(&host));

  TUID messageId, listId, controllerId;
  Vst::IMessage::iid.toTUID(messageId);
  Vst::IAttributeList::iid.toTUID(listId);
  Vst::IEditController::iid.toTUID(controllerId);

  object = &object;
  EXPECT_EQ(host.createInstance(messageId, listId, &object), kInvalidArgument);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(host.createInstance(controllerId, controllerId, &object), kNotImplemented);
  EXPECT_EQ(object, nullptr);

  ASSERT_EQ(host.createInstance(messageId, messageId, &object), kResultOk);
  auto* message = static_cast<Vst::IMessage*>(object);
  message->setMessageID("ping");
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

TEST(Vst3Host, ClassIdTextIsTheIdsGroupsInHexadecimal) {
  const FUID id(0x0123ABCD, 0x4567EF01, 0x89ABCDEF, 0x00FF10A0);
  TUID raw;
  id.toTUID(raw);
  EXPECT_EQ(Vst3ClassIdString(raw), TString("0123ABCD4567EF0189ABCDEF00FF10A0"));
  char8 sdkText[33];
  id.toString(sdkText);
  EXPECT_EQ(Vst3ClassIdString(raw), TString(sdkText)) << "the same text as the SDK's on this platform";
}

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
    EXPECT_EQ(MakeFileIdentifier(split.mPath, split.mSubPluginIdentifier), TString(entry.identifier));
  }
  EXPECT_EQ(MakeFileIdentifier(TString("/p/A.vst3"), TString()), TString("/p/A.vst3"));
}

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
    std::vector<TCpuType> types{TCpuType::kPpc};
    EXPECT_EQ(host.NeedsBridge(Path(entry.path), types), entry.bridge) << entry.path;
    EXPECT_EQ(types, entry.types) << entry.path;
    const std::string module = entry.module;
    const TString expected = module == "=" ? Path(entry.path) : module.empty() ? TString() : Path(module);
    EXPECT_EQ(Vst3ModulePath(Path(entry.path)), expected) << entry.path;
  }
  EXPECT_EQ(host.PluginNameFromPath(Path("Linux.vst3") + TString("/")), TString("Linux.vst3"));
  EXPECT_EQ(host.PluginNameFromPath(Path("Single.vst3")), TString("Single.vst3"));
  EXPECT_TRUE(host.PluginExists(Path("Linux.vst3")));
  EXPECT_TRUE(host.PluginExists(Path("Single.vst3")));
  EXPECT_FALSE(host.PluginExists(Path("Missing.vst3")));
}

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
