/*
 * Saves and loads documents through the entry points meant for scripts and checks what a script
 * would get back: true and nil on success, false and an error text on failure. No scripting engine
 * runs. A recording pusher, installed by the fixture, turns each pushed value into a string on the
 * fixture's stack, which a test then takes and compares. Failures of a file or of saving come back
 * as pushed values, whereas a node lacking a required type name raises an exception and pushes
 * nothing.
 */
#include "document/ScriptDocumentFiles.h"

#include "base/text/ReadableException.h"
#include "document/XmlDocument.h"
#include "tests/base/FileTestSupport.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A script-side node: typed ("Document.create") or untyped, allowed to go without a type name
// or not.
class TTestScriptNode : public TLuaDocumentNodeImpl {
public:
  TTestScriptNode(const char16_t* typeName, bool mayGoWithout) : mMayGoWithout(mayGoWithout) {
    AddObservableMember(mWidth, TString(u"Width"), kXmlReadWrite);
    XmlBinding().SetTypeName(TString(typeName));
  }
  bool MayBeStoredWithoutTypeName() const override { return mMayGoWithout; }
  // Throwing here makes a save fail on demand, without needing a folder that really is read-only.
  void OnBeforeSaving() override {
    if (mFailSaving) {
      throw TReadableException(TString(u"The preferences folder is read-only."));
    }
  }
  bool mFailSaving = false;
  // The default differs from the 800 that a test saves, so reading 800 in a fresh node proves that
  // the value came from the file.
  TObservableBaseType<int> mWidth{640};

private:
  bool mMayGoWithout;
};

namespace {

// The values pushed onto the stack of a state, as text: "true", "nil", "'text'".
std::vector<std::string>* gStack = nullptr;

// Only an identity to compare: the address of gStack serves as a distinct non-null pointer, and
// the recording pusher never follows it as a Lua state.
lua_State* FakeState() { return reinterpret_cast<lua_State*>(&gStack); }

// The callbacks capture nothing, so they reach the running test's stack through gStack, which must
// be set while this pusher is installed. Strings get single quotes, so the text 'nil' stays
// distinct from a pushed nil.
const TScriptValuePusher kRecordingPusher{
    [](lua_State* state, bool value) {
      ASSERT_EQ(state, FakeState());
      gStack->push_back(value ? "true" : "false");
    },
    [](lua_State*) { gStack->push_back("nil"); },
    [](lua_State*, const char* utf8, std::size_t length) {
      gStack->push_back("'" + std::string(utf8, length) + "'");
    },
};

class ScriptDocumentFilesTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    gStack = &mStack;
    SetScriptValuePusher(&kRecordingPusher);
  }
  void TearDown() override {
    // The pusher goes before gStack is cleared, the reverse of SetUp, so no callback can run with
    // a null stack.
    SetScriptValuePusher(nullptr);
    gStack = nullptr;
    DocumentFrameworkTest::TearDown();
  }
  // Empties the stack as it returns it, so each expectation sees only what was pushed since the
  // last take.
  std::vector<std::string> TakeStack() { return std::exchange(mStack, {}); }

  std::vector<std::string> mStack;
};

}  // namespace

TEST_F(ScriptDocumentFilesTest, LoadingAMissingFileGivesFalseAndTheFileErrorsText) {
  const TSandbox sandbox;
  const TPtr<TTestScriptNode> node(new TTestScriptNode(u"ToolPreferences", false));
  const TString missing = sandbox.Path("Preferences.xml");
  node->LoadFromFileForScript(missing, FakeState());
  EXPECT_EQ(TakeStack(),
            (std::vector<std::string>{"false", "'The XML file '" + Utf8(missing) + "' does not exist!'"}));

  // The same failure without a state: the result carries the bare text, and the outer quotes
  // expected above come from the recording pusher.
  const TScriptFileResult result = LoadDocumentForScript(*node, missing);
  EXPECT_FALSE(result.mSucceeded);
  EXPECT_EQ(Utf8(result.mErrorText), "The XML file '" + Utf8(missing) + "' does not exist!");
}

TEST_F(ScriptDocumentFilesTest, AFailedSaveGivesFalseAndItsText) {
  const TSandbox sandbox;
  const TPtr<TTestScriptNode> node(new TTestScriptNode(u"ToolPreferences", false));
  node->mFailSaving = true;
  node->SaveToFileForScript(sandbox.Path("Preferences.xml"), FakeState());
  EXPECT_EQ(TakeStack(), (std::vector<std::string>{"false", "'The preferences folder is read-only.'"}));
  EXPECT_FALSE(sandbox.Exists("Preferences.xml"));
}

// A typed node is saved with every member and loaded back; both push true and nil.
TEST_F(ScriptDocumentFilesTest, ATypedNodeIsSavedAndLoaded) {
  const TSandbox sandbox;
  const TPtr<TTestScriptNode> node(new TTestScriptNode(u"ToolPreferences", false));
  node->mWidth.SetValue(800);
  const TString path = sandbox.Path("Preferences.xml");
  node->SaveToFileForScript(path, FakeState());
  EXPECT_EQ(TakeStack(), (std::vector<std::string>{"true", "nil"}));
  const std::vector<uint8_t> bytes = sandbox.ReadBytes("Preferences.xml");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ToolPreferences doc_version=\"0\">\n  <Width>800</Width>\n"
            "</ToolPreferences>\n");

  const TPtr<TTestScriptNode> loaded(new TTestScriptNode(u"ToolPreferences", false));
  loaded->LoadFromFileForScript(path, FakeState());
  EXPECT_EQ(TakeStack(), (std::vector<std::string>{"true", "nil"}));
  EXPECT_EQ(loaded->mWidth.Value(), 800);

  // Same class and members as the saved node; only the type name differs, so the root element's
  // name alone causes the refusal.
  const TPtr<TTestScriptNode> other(new TTestScriptNode(u"OtherTool", false));
  const TScriptFileResult refused = LoadDocumentForScript(*other, path);
  EXPECT_FALSE(refused.mSucceeded);
  EXPECT_EQ(Utf8(refused.mErrorText), "'" + Utf8(path) +
                                          "' is not a Korvane Lumbo OtherTool file. Expected a 'OtherTool' root "
                                          "node, but found a 'ToolPreferences' root node.");
}

TEST_F(ScriptDocumentFilesTest, SuccessPushesTrueAndNil) {
  PushScriptFileResult(FakeState(), TScriptFileResult{});
  EXPECT_EQ(TakeStack(), (std::vector<std::string>{"true", "nil"}));
  // The length handed to the pusher must count UTF-8 bytes, not characters: this word has five
  // characters but six bytes.
  PushScriptFileResult(FakeState(), TScriptFileResult{false, TString(u"\u00c4rger")});
  EXPECT_EQ(TakeStack(), (std::vector<std::string>{"false", "'\u00c4rger'"})) << "the text in UTF-8";
  SetScriptValuePusher(nullptr);
  PushScriptFileResult(FakeState(), TScriptFileResult{});
  EXPECT_TRUE(TakeStack().empty()) << "without a scripting engine nothing is pushed";
}

// An untyped node is refused before any file is touched, unless it may go without a type name.
TEST_F(ScriptDocumentFilesTest, NodesWithoutATypeNameAreRefused) {
  const TSandbox sandbox;
  const TPtr<TTestScriptNode> untyped(new TTestScriptNode(u"", false));
  for (const bool save : {false, true}) {
    try {
      if (save) {
        untyped->SaveToFileForScript(sandbox.Path("out.xml"), FakeState());
      } else {
        untyped->LoadFromFileForScript(sandbox.Path("out.xml"), FakeState());
      }
      // Reached only if the call returned normally; it ends the test at once.
      FAIL() << "no exception";
    } catch (const TScriptUsageError& error) {
      EXPECT_STREQ(
          error.what(),
          "can not load/save a document node which have no type name set. please either use "
          "'Document.create(\"TypeName\"){}' to create typed nodes, or inherit from Document.DocumentNode.");
    }
  }
  EXPECT_TRUE(TakeStack().empty());
  EXPECT_FALSE(sandbox.Exists("out.xml"));

  const TPtr<TTestScriptNode> allowed(new TTestScriptNode(u"", true));
  EXPECT_NO_THROW(CheckScriptDocumentTypeName(*allowed));
  allowed->LoadFromFileForScript(sandbox.Path("missing.xml"), FakeState());
  // Only the first value matters here: a pushed false shows that the type name check let the node
  // through and that loading then failed on the absent file.
  EXPECT_EQ(TakeStack().front(), "false") << "it gets as far as the file";
  const TPtr<TTestScriptNode> typed(new TTestScriptNode(u"ToolPreferences", false));
  EXPECT_NO_THROW(CheckScriptDocumentTypeName(*typed));
}
