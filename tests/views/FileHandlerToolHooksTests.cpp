/*
 * Checks that import hooks registered by script tools reach the file handler, both as file
 * patterns and as imports. The tool bundles must be written to the user tools folder before
 * StartTools runs, because starting the tool application is what brings their hooks in. A hook
 * that is invoked writes its tag to the journal, from which the test reads which tool ran and in
 * what order.
 */
#include "tests/scripting/ScriptingToolTestSupport.h"
#include "views/files/FileHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The import hooks that running tools register reach the file handler through the tool
// application.
class FileHandlerToolHooksTest : public ScriptingToolTest {
protected:
  // The test starts the application itself in StartTools, once its bundles are in place.
  FileHandlerToolHooksTest() { mStartsApplication = false; }
  void SetUp() override {
    ScriptingToolTest::SetUp();
    TFileHandler::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    TFileHandler::DestroyInstance();
    mToolApp = nullptr;
    PumpUntilIdle();
    ScriptingToolTest::TearDown();
  }
  void StartTools() {
    mToolApp = new TScriptingToolApplication();
    mToolApp->SetToolApiVersion(kApiVersion);
    ASSERT_TRUE(mToolApp->Start(TStringDeque{TString(u"/usr/bin/host")}));
  }
  std::string UserTools() const { return SettingsFolder() + "Scripts/Tools/"; }
  // The extensions are pasted into a Lua table as they are, so the caller supplies the quotes, as
  // in "'abc', 'abd'". The hook returns true, which reports the import as done.
  static std::string HookTool(const std::string& tag, const std::string& category, const std::string& extensions) {
    return "local t = _G['korvane lumbo'].tool()\n"
           "t:add_file_import_hook { category = '" + category + "', extensions = {" + extensions +
           "}, invoke = function(path) journal('" + tag + "') return true end }\n";
  }

  TPtr<TScriptingToolApplication> mToolApp;
};

TEST_F(FileHandlerToolHooksTest, TheToolsHooksAreOfferedOnceInRegistrationOrderAndTheFirstImports) {
  WriteBundle("com.ann.first", HookTool("first", "Instrument", "'abc'"), UserTools());
  WriteBundle("com.ann.second", HookTool("second", "instrument", "'abc', 'abd'"), UserTools());
  StartTools();
  TFileHandler& handler = *TFileHandler::Instance();
  const TStringDeque patterns = handler.FileExtensionsOfKind(TFileHandlerHook::kFileKindInstrument);
  EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(u"*.abc")), 1);
  EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(u"*.abd")), 1);
  // Drops what the tools may have written while starting, so that the journal below holds the
  // imports alone.
  TakeJournal();
  EXPECT_TRUE(handler.ImportThroughHook(TFileHandlerHook::kFileKindInstrument, TDirectory(TString(u"/x/")),
                                        TString(u"kit.abc")));
  EXPECT_TRUE(handler.ImportThroughHook(TFileHandlerHook::kFileKindInstrument, TDirectory(TString(u"/x/")),
                                        TString(u"kit.abd")));
  // Both tools take "abc", but the first one registered ends the search; "abd" is known to the
  // second alone. The categories "Instrument" and "instrument" count as the same kind.
  EXPECT_EQ(TakeJournal(), (TToolJournal{"first", "second"}));
  EXPECT_TRUE(mBoxes.empty());
  // No other kind takes them.
  EXPECT_FALSE(handler.ImportThroughHook(TFileHandlerHook::kFileKindSample, TDirectory(TString(u"/x/")),
                                         TString(u"kit.abc")));
}

}  // namespace
