#pragma once

// The fixture of the client and service tests: a settings folder and resource folder of the
// test's own with the stand-in server installed as the bundled one, the thread system with
// this thread in the GUI role (replies reach it through the role's queue), a log recorder,
// and the message boxes recorded instead of shown.

#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "gui/text/lsp/LspClient.h"
#include "gui/text/lsp/LspService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/gui/text/LspTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TRecordedMessageBox {
  std::string mCaption;
  std::string mText;
};

class LspServiceTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    mResources = SettingsFolder() + "resources/";
    std::filesystem::create_directories(mResources);
    mResourceVariable = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, mResources.c_str());
    ForgetKnownFolderCaches();
    InstallStandInServer(mResources);
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    TLspService::ForgetShownWarnings();
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mMessageBoxes.push_back({Utf8Of(caption), Utf8Of(text)});
      result = TString();
    });
    mFolder = StandInFolder();
  }
  void TearDown() override {
    TLspService::ReleaseAll();
    PumpRole(kThreadRoleGui);
    SetMessageBoxHandler(nullptr);
    mRole.reset();
    mResourceVariable.reset();
    AppFrameworkTest::TearDown();
  }

  // Settings for the root folder.
  static TLspService::TSettings Settings(const char16_t* root) {
    TLspService::TSettings settings;
    settings.RootPath = TString(root);
    return settings;
  }
  bool WaitUntilGui(const std::function<bool()>& condition, int timeoutMilliseconds = 20000) {
    return WaitUntil(condition, [] { PumpRole(kThreadRoleGui); }, timeoutMilliseconds);
  }
  bool WaitForMessage(const std::string& method) {
    return WaitUntilGui([&] { return !StandInMessages(mFolder, method).empty(); });
  }
  // A client on the stand-in, outside any service.
  TPtr<TLspClient> StartStandIn() const {
    return new TLspClient(TString(LUMBO_LSP_STANDIN_SERVER),
                          {TString(u"--logpath"), TString(mFolder.c_str(), TString::kEncodingUtf8)});
  }

  std::string mResources;
  std::string mFolder;
  std::vector<TRecordedMessageBox> mMessageBoxes;
  TLspLogRecorder mLog;

private:
  std::unique_ptr<TScopedVariable> mResourceVariable;
  std::unique_ptr<TScopedThreadRole> mRole;
};
