#pragma once

// What the VST 2.4 shell's tests share: one instance's process as the factory finds it (the
// start-up fixture) with a resource folder that holds the skin, shells made through the
// instance factory with a host callback that answers VST 2.4 and records what the effect
// asks (MIDI lists sent, I/O changes and the role they came on), and dispatching to a shell.

#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/instance/PluginInstanceFactory.h"
#include "shell/vst2/VstPluginShell.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/shell/ApiStartupTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <cstring>
#include <string>
#include <vector>

// What the effect asked the host, opcode by opcode; the event counts of its MIDI lists; its
// I/O changes and whether the last came on the GUI role.
inline std::vector<int32_t> gVstShellHostOpcodes;
inline std::vector<int> gVstShellSentCounts;
inline std::vector<float> gVstShellAutomatedValues;
inline int gVstShellIoChanges = 0;
inline bool gVstShellIoChangeOnGuiRole = false;

inline VstIntPtr VstShellTestHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void* ptr, float opt) {
  gVstShellHostOpcodes.push_back(opcode);
  switch (opcode) {
    case audioMasterAutomate:
      gVstShellAutomatedValues.push_back(opt);
      return 1;
    case audioMasterVersion:
      return 2400;
    case audioMasterProcessEvents:
      gVstShellSentCounts.push_back(static_cast<VstEvents*>(ptr)->numEvents);
      return 1;
    case audioMasterIOChanged:
      ++gVstShellIoChanges;
      gVstShellIoChangeOnGuiRole = CurrentThreadRole() == kThreadRoleGui;
      return 1;
    default:
      return 0;
  }
}

class VstShellTest : public ApiStartupFixture {
protected:
  void SetUp() override {
    ApiStartupFixture::SetUp();
    std::filesystem::create_directories(mSandbox + "Resources/Skin");
    // The editor frame's lists and switches load the skin's pictures.
    std::filesystem::copy(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons", mSandbox + "Resources/Skin/Icons",
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    mResources.emplace("LUMBO_RESOURCE_DIR", mSandbox + "Resources");
    // Reserved ahead: the host records on the audio thread too.
    gVstShellHostOpcodes.clear();
    gVstShellHostOpcodes.reserve(4096);
    gVstShellSentCounts.clear();
    gVstShellSentCounts.reserve(16);
    gVstShellIoChanges = 0;
  }
  void TearDown() override {
    for (TAudioPluginShell* shell : mShells) {
      ReleasePluginShellInstance(shell);
    }
    SetPluginCreationProbeForTesting(nullptr);
    ApiStartupFixture::TearDown();
    mResources.reset();
  }

  // One instance per test: every instance needs a global storage of its own.
  TVstPluginShell& NewShell() {
    TAudioPluginShell* shell =
        CreatePluginShellInstance(EPluginShellKind::kVst2, reinterpret_cast<void*>(&VstShellTestHost));
    EXPECT_NE(shell, nullptr);
    mShells.push_back(shell);
    return *static_cast<TVstPluginShell*>(shell);
  }
  static VstIntPtr Dispatch(TVstPluginShell& shell, int32_t opcode, int32_t index = 0, VstIntPtr value = 0,
                            void* ptr = nullptr, float opt = 0.0f) {
    return shell.dispatcher(opcode, index, value, ptr, opt);
  }
  static std::string Text(TVstPluginShell& shell, int32_t opcode, int32_t index = 0, VstIntPtr value = 0) {
    char text[256];
    std::memset(text, 'x', sizeof(text));
    text[255] = 0;
    Dispatch(shell, opcode, index, value, text);
    return text;
  }
  static std::vector<std::string> LoggedUnder(const TLogRecorder& log, const std::u16string& category) {
    std::vector<std::string> lines;
    for (const auto& [entryCategory, text] : log.Recorded()) {
      if (entryCategory == category) {
        lines.push_back(Utf8(TString(text.c_str())));
      }
    }
    return lines;
  }

  std::vector<TAudioPluginShell*> mShells;

private:
  std::optional<TScopedVariable> mResources;
};
