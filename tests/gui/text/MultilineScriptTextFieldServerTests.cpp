// The script editor field with a language server (the stand-in): keys typed through the
// window open and close the completion list, proposals are inserted as one undo step with
// their snippet placeholders, the server's copy of the document follows every edit, a hover tip
// comes after the mouse rested, and replies for a field that is gone or that cannot be read
// harm nothing.

#include "gui/text/MultilineScriptTextField.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/InputEvents.h"
#include "base/process/ChildProcess.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/text/ScriptCompletionWindow.h"
#include "gui/text/ScriptHoverWindow.h"
#include "gui/text/lsp/LspClient.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "tests/gui/support/MultilineTextFieldTestSupport.h"
#include "tests/gui/support/PopupWindowTestSupport.h"
#include "tests/gui/text/LspTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// Runs the real editor field against a child process that speaks the language-server protocol and
// takes its behaviour from a rules file. A test writes the rules, sends keys through the parent
// window, then waits until the reply has passed through the GUI role's queue, and compares the
// text, the pop-ups and the frames the server logged. The rules must be in place before the key
// that causes a request. SyncWithServer orders the two sides: when its own request is answered,
// earlier ones have been handled too. The last test swaps in servers that misbehave and checks
// that they are given up.
constexpr int kServerKeySpace = 37;
constexpr int kServerKeyReturn = 104;
constexpr int kServerKeyDelete = 102;

// Holds the parent window, document, settings and field of one test. The server is installed
// before any field exists, because the field's service starts it.
class ScriptFieldServerTest : public PopupWindowTest {
protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    // The completion list's rows and the hover tip load it.
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/Clear.bmp",
                               mResources + "Skin/Icons/Clear.bmp", std::filesystem::copy_options::overwrite_existing);
    InstallStandInServer(mResources);
    TBaseViewsPrefs::CreateInstance();
    mParent->Native().mHasFocus = true;
    mFolder = StandInFolder();
    mDocument = new TTextDocument();
    mSettings.RootPath = TString(u"/scripts/");
  }
  void TearDown() override {
    // The order matters: pop-ups and field go before the document whose lines the field edits,
    // then the services. The queue is pumped after that, while the preferences still exist, so
    // that callbacks still waiting run here and not in a later test.
    CloseScriptPopups();
    mField = nullptr;
    mDocument = nullptr;
    TLspService::ReleaseAll();
    PumpRole(kThreadRoleGui);
    TBaseViewsPrefs::DestroyInstance();
    PopupWindowTest::TearDown();
  }

  // An editable Lua field in the parent's frame, focused, its document open on the server.
  TPtr<TMultilineScriptTextField> MakeField(const char16_t* text) {
    TPtr<TMultilineScriptTextField> field =
        new TMultilineScriptTextField(mDocument->mLines, kScriptKindLuaScript, mSettings, TString(), nullptr);
    field->mReadOnly = false;
    field->mTextDirection = 0;
    field->SetPosition(10, 10);
    field->SetSize(300, 200);
    mParent->MainFrameView()->InsertChild(field.Get(), 0);
    field->SetText(TString(text));
    field->TakeFocus();
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. A test that
    // goes on from here can count on didOpen having been sent.
    EXPECT_TRUE(Pump([&] { return field->IsDocumentOpen(); }));
    return field;
  }
  bool Pump(const std::function<bool()>& condition) {
    return WaitUntil(condition, [] { PumpRole(kThreadRoleGui); });
  }
  // A press and its release through the parent window, as the keyboard handler sends them.
  void Type(const TKeyboardKey& key, bool repeat = false) {
    // The press goes first, then the release; only the press can carry the repeat flag.
    for (int released : {0, 1}) {
      TPtr<TKeyboardEvent> event = new TKeyboardEvent(key, released, released == 0 && repeat, mParent.Get());
      mParent->OnKeyEvent(event.Get());
    }
  }
  void TypeCharacter(char16_t character) { Type(TKeyboardKey(0, 0, character)); }
  void ReplyWith(const std::string& method, const json& result) {
    // For the completion method this writes
    // {"replies":{"textDocument/completion":{"result":...}}}. The whole file is replaced, so
    // earlier replies and other rules no longer apply.
    WriteStandInRules(mFolder, {{"replies", {{method, {{"result", result}}}}}});
  }
  // Every message the field's earlier requests caused has been dispatched once a later request
  // is answered: the server answers in order.
  void SyncWithServer() {
    // Shared with the callback, which may still run after a time-out has left this function; a
    // captured local would be gone by then.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    TLspService* service = mField->Service();
    service->Client()->SendRequest("test/sync", json(),
                                   {service->MessageHandler(), [answered](const json&) { *answered = true; }});
    // Waits without pumping, so the flag has to be set by another thread. Replies meant for the
    // field stay queued until the next line runs them.
    ASSERT_TRUE(WaitUntil([&] { return answered->load(); }, nullptr));
    PumpRole(kThreadRoleGui);
  }
  std::vector<json> Changes() const {
    std::vector<json> changes;
    for (const json& message : StandInMessages(mFolder, "textDocument/didChange")) {
      // Takes the first change of each notification, in the order the server logged them.
      changes.push_back(message["params"]["contentChanges"][0]);
    }
    return changes;
  }
  // The undo history belongs to the document and not to the field.
  TDocumentRoot& Root() { return *mDocument; }

  std::string mFolder;
  TPtr<TTextDocument> mDocument;
  TLspService::TSettings mSettings;
  TPtr<TMultilineScriptTextField> mField;
};

// The kind decides how a lone proposal is treated: 14, a keyword, is inserted at once, while 15, a
// snippet, is shown in the list.
lsp::CompletionItem Item(const std::string& label, int kind = 3) {
  lsp::CompletionItem item;
  item.label = label;
  item.kind = kind;
  return item;
}

}  // namespace

// The closing checks follow the key without pumping, as the list has to close during the key event
// itself.
TEST_F(ScriptFieldServerTest, TypingATriggerOpensTheListAndABracketOrABlankClosesIt) {
  mField = MakeField(u"string");
  mField->SetCursorPosition({0, 6});
  ReplyWith("textDocument/completion", json::parse(R"({"isIncomplete":false,"items":[{"label":"format","kind":3},
                                                       {"label":"sub","kind":3}]})"));
  TypeCharacter(u'.');
  ASSERT_TRUE(Pump([&] { return mField->OpenCompletionWindow() != nullptr; }));
  EXPECT_EQ(mField->OpenCompletionWindow()->Content()->Items().size(), 2u);
  const json request = StandInMessages(mFolder, "textDocument/completion").back();
  // The caret stood at 6 and the point was typed before the request went out, hence 7.
  EXPECT_EQ(request["params"]["position"], json::parse(R"({"line":0,"character":7})"));
  EXPECT_TRUE(request["params"]["context"].is_null());

  TypeCharacter(u'(');
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr);
  TypeCharacter(u'.');
  ASSERT_TRUE(Pump([&] { return mField->OpenCompletionWindow() != nullptr; }));
  TypeCharacter(u' ');
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr);
  // Lets a reply that may still be under way arrive, which is when a late one could open the list
  // again.
  SyncWithServer();
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr) << "a reply to a request from before the blank opens nothing";
}

TEST_F(ScriptFieldServerTest, AManualRequestInsertsALoneKeywordAtOnceAndShowsALoneSnippet) {
  // Set before the field is made and before a character is typed, so typing is in manual mode from
  // the start.
  TBaseViewsPrefs::Instance()->mScriptingEditorCompletionMode.SetEnumValue(TBaseViewsPrefs::kCompletionManual);
  mField = MakeField(u"x = fun");
  mField->SetCursorPosition({0, 7});
  // A bare array here and an object with "items" in the test before: the field accepts both shapes
  // of result.
  ReplyWith("textDocument/completion", json::parse(R"([{"label":"function","kind":14}])"));
  TypeCharacter(u'c');
  SyncWithServer();
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr) << "typing asks nothing in manual mode";
  Type(TKeyboardKey(kServerKeySpace, TKeyboardKey::kControlModifier));
  // The proposal replaces the typed "func", not just the caret position: 4 characters of "x = "
  // and 8 of "function" put the caret at 12.
  ASSERT_TRUE(Pump([&] { return mField->ParagraphText(0) == TString(u"x = function"); }));
  // The key's own request and the refresh that follows it are both answered.
  SyncWithServer();
  EXPECT_EQ(mField->CursorPosition(), (TTextPosition{0, 12}));
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr);
  ASSERT_TRUE(Root().CanUndo());
  Root().Undo();
  EXPECT_EQ(Paragraphs(*mField), std::vector<TString>{u"x = func"}) << "one undo step restores the typed text";

  ReplyWith("textDocument/completion", json::parse(R"([{"label":"for","kind":15,"insertText":"for ${1:i} = 1, $2 do"}])"));
  // Behind the "func" that the undo brought back, so that the snippet replaces that word.
  mField->SetCursorPosition({0, 8});
  Type(TKeyboardKey(kServerKeySpace, TKeyboardKey::kControlModifier));
  ASSERT_TRUE(Pump([&] { return mField->OpenCompletionWindow() != nullptr; }));
  Type(TKeyboardKey(kServerKeyReturn, 0));
  EXPECT_EQ(Paragraphs(*mField), std::vector<TString>{u"x = for i = 1,  do"}) << "Return accepts the row";
  // "x = " and "for i = 1, " are 4 + 11 = 15 characters; the caret goes to the bare $2, not to
  // ${1:i}.
  EXPECT_EQ(mField->CursorPosition(), (TTextPosition{0, 15}));
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr);
}

// Hands the proposals straight to the field, so the table tests the insertion alone, without a
// reply or a list.
TEST_F(ScriptFieldServerTest, ProposalsReplaceTheTypedWordOrTheirRangeAndPlaceTheCaretAtTheFirstPlaceholder) {
  struct TRow {
    const char* mWhat;
    const char16_t* mText;
    TTextPosition mCursor;
    lsp::CompletionItem mItem;
    std::vector<TString> mAfter;
    TTextPosition mCaret;
  };
  lsp::CompletionItem edit = Item("print");
  // Only the text is set; the range keeps its zero default, which the field takes as no range, so
  // the typed word is replaced.
  edit.textEdit.newText = "print";
  lsp::CompletionItem ranged = Item("io");
  // Covers the "xx" of "a.xx.b", while the caret stands at 6, outside it; the caret ends behind
  // the inserted text at 4.
  ranged.textEdit = {{{0, 2}, {0, 4}}, "io"};
  lsp::CompletionItem outside = Item("tail");
  outside.textEdit = {{{5, 0}, {9, 3}}, "tail"};
  const auto inserting = [](const std::string& text) {
    lsp::CompletionItem item = Item("snippet", 15);
    item.insertText = text;
    return item;
  };
  const TRow rows[] = {
      {"a label replaces the typed word", u"pr", {0, 2}, Item("print"), {u"print"}, {0, 5}},
      {"a (0,0)-(0,0) edit replaces the typed word", u"x pr", {0, 4}, edit, {u"x print"}, {0, 7}},
      {"$1 puts the caret inside", u"pri", {0, 3}, inserting("print($1)"), {u"print()"}, {0, 6}},
      {"$n is found before ${n:default}", u"", {0, 0}, inserting("foo(${1:x}, $2)"), {u"foo(x, )"}, {0, 7}},
      {"a lone default leaves the caret at the end", u"", {0, 0}, inserting("${1:name}"), {u"name"}, {0, 4}},
      {"a head over two lines", u"", {0, 0}, inserting("if x then\n  $1\nend"), {u"if x then", u"  ", u"end"}, {1, 2}},
      {"an unknown syntax stays as written", u"", {0, 0}, inserting("${1|a,b|}"), {u"${1|a,b|}"}, {0, 9}},
      {"a text edit's range", u"a.xx.b", {0, 6}, ranged, {u"a.io.b"}, {0, 4}},
      {"a range outside the text is held to it", u"x", {0, 0}, outside, {u"xtail"}, {0, 5}},
  };
  mField = MakeField(u"");
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mWhat);
    mField->SetText(TString(row.mText));
    mField->SetCursorPosition(row.mCursor);
    // SetText is itself an edit; without clearing the history, the undo below could not show that
    // the proposal is a single step.
    Root().ClearUndoHistory();
    mField->ApplyCompletionItem(row.mItem);
    EXPECT_EQ(Paragraphs(*mField), row.mAfter);
    EXPECT_EQ(mField->CursorPosition(), row.mCaret);
    ASSERT_TRUE(Root().CanUndo());
    Root().Undo();
    EXPECT_EQ(Paragraphs(*mField), std::vector<TString>{row.mText}) << "one undo step, the text exactly restored";
  }
}

TEST(ScriptSnippetTest, PlaceholdersBecomeTheirDefaultsAndAVeryLongTextIsTakenAsWritten) {
  using TSnippet = TMultilineScriptTextField::TSnippetText;
  // mText is the whole expansion and mHead the part in front of the bare placeholder. As $0 stands
  // last here, the two are equal.
  EXPECT_EQ(TMultilineScriptTextField::ExpandSnippetPlaceholders("f(${1:a}, ${2:b})$0").mText, "f(a, b)");
  EXPECT_EQ(TMultilineScriptTextField::ExpandSnippetPlaceholders("f(${1:a}, ${2:b})$0").mHead, "f(a, b)");
  const std::string longText = "${1:" + std::string(200000, 'a') + "}";
  const TSnippet taken = TMultilineScriptTextField::ExpandSnippetPlaceholders(longText);
  // Placeholders in a text of this length, 200005 characters, are left unexpanded, and the empty
  // head names no caret position.
  EXPECT_EQ(taken.mText, longText) << "no expression runs over it (it would exhaust the stack)";
  EXPECT_TRUE(taken.mHead.empty());
}

TEST_F(ScriptFieldServerTest, TheServersCopyFollowsEveryEditAndAFieldMadeWhileTheServiceStartsOpensOnce) {
  mField = MakeField(u"local a = 1\nlocal b = 2");
  // didOpen has been sent by now, but it is certain to be in the server's log only after this.
  SyncWithServer();
  const std::vector<json> opened = StandInMessages(mFolder, "textDocument/didOpen");
  ASSERT_EQ(opened.size(), 1u) << "opened when the service became ready, once";
  EXPECT_EQ(opened[0]["params"]["textDocument"]["text"], "local a = 1\nlocal b = 2");
  EXPECT_EQ(opened[0]["params"]["textDocument"]["uri"].get<std::string>().rfind("untitled:KVN_", 0), 0u);
  // Setting up the field may already have sent changes; they are skipped below.
  const size_t before = Changes().size();

  mField->SetCursorPosition({1, 11});
  TypeCharacter(u'0');
  Type(TKeyboardKey(kServerKeyReturn, 0));
  // The selection runs over the first paragraph and its line break, so Delete removes a whole
  // paragraph and not just its text.
  mField->SetSelection({0, 0}, {1, 0});
  Type(TKeyboardKey(kServerKeyDelete, 0));
  SyncWithServer();
  const std::vector<json> all = Changes();
  const std::vector<json> changes(all.begin() + long(before), all.end());
  // The checks below take the first and the last element, which an empty list does not have.
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes[0], json::parse(R"({"range":{"start":{"line":1,"character":0},"end":{"line":2,"character":0}},
                                        "rangeLength":null,"text":"local b = 20\n"})"))
      << "an edit inside a paragraph sends that paragraph";
  EXPECT_TRUE(changes.back()["range"].is_null());
  EXPECT_EQ(changes.back()["text"], "local b = 20\n\n") << "a removed paragraph sends the whole text";

  // Read before the field is released, as its close message can be told from others only by this
  // name.
  const std::string uri = mField->DocumentUri().ToStdString(TString::kEncodingUtf8);
  // The parent's reference and the test's both have to go before the field ends and closes its
  // document.
  mParent->MainFrameView()->RemoveChild(mField.Get());
  mField = nullptr;
  ASSERT_TRUE(Pump([&] {
    for (const json& message : StandInMessages(mFolder, "textDocument/didClose")) {
      if (message["params"]["textDocument"]["uri"] == uri) {
        return true;
      }
    }
    return false;
  }));
}

TEST_F(ScriptFieldServerTest, AFieldBuiltWhileItsServiceStartsOpensItsDocumentWhenTheServiceIsReady) {
  mSettings.RootPath = TString(u"/starting/");
  WriteStandInRules(mFolder, {{"holdInitialize", true}});
  // Built by hand because MakeField waits for an open document, which cannot come while the
  // handshake is held back.
  mField = new TMultilineScriptTextField(mDocument->mLines, kScriptKindLuaScript, mSettings, TString(), nullptr);
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(mField->IsDocumentOpen());
  // Empty rules lift the hold, so the handshake can finish and the service becomes ready.
  WriteStandInRules(mFolder, nlohmann::json::object());
  ASSERT_TRUE(Pump([&] { return mField->IsDocumentOpen(); }));
  SyncWithServer();
  const std::string uri = mField->DocumentUri().ToStdString(TString::kEncodingUtf8);
  int opens = 0;
  // Counts by document name, so that only this field's announcement matters.
  for (const json& message : StandInMessages(mFolder, "textDocument/didOpen")) {
    opens += message["params"]["textDocument"]["uri"] == uri ? 1 : 0;
  }
  EXPECT_EQ(opens, 1);
}

TEST_F(ScriptFieldServerTest, AHoverTipComesAfterTheMouseRestedHalfASecond) {
  mField = MakeField(u"print(1)");
  ReplyWith("textDocument/hover", json::parse(R"({"contents":{"kind":"markdown","value":"**print**"}})"));
  // Puts the parent's native window under the mouse for as long as the test needs it; it is reset
  // at the end, before the window goes.
  mSystem.mUnder = &mParent->Native();
  TMouseDriver mouse(*mParent->MainFrameView());
  Frame(1000);  // long after the field was made
  // The same point twice: on the screen here, with the window's offset of 100 in both directions,
  // and in the frame's coordinates for the move.
  PointAt({100 + 30, 100 + 16});
  mouse.Move(30, 16);
  Frame(100);
  EXPECT_FALSE(mField->IsHoverRequestPending()) << "the mouse rested 100 ms";
  // The frames add up: 100, then 400, then 600 ms of rest, so the request falls between the last
  // two.
  Frame(300);
  EXPECT_FALSE(mField->IsHoverRequestPending()) << "400 ms";
  Frame(200);
  ASSERT_TRUE(mField->IsHoverRequestPending()) << "600 ms";
  EXPECT_EQ(mField->LastHoverPosition().Paragraph, 0);
  ASSERT_TRUE(Pump([&] { return mField->OpenHoverWindow() != nullptr; }));
  EXPECT_EQ(mField->OpenHoverWindow()->Text(), TString(u"**print**"));
  EXPECT_EQ(mField->OpenHoverWindow()->MarkupKind(), 1);
  const json request = StandInMessages(mFolder, "textDocument/hover").back();
  EXPECT_EQ(request["params"]["position"]["line"], 0);
  // The window is destroyed in the teardown and must not stay behind as the one under the mouse.
  mSystem.mUnder = nullptr;
}

TEST_F(ScriptFieldServerTest, RepliesForADestroyedFieldAndUnreadableRepliesHarmNothing) {
  mField = MakeField(u"str");
  mField->SetCursorPosition({0, 3});
  // A well-formed message whose "items" is a number: it passes the transport and fails only where
  // the field reads the list.
  ReplyWith("textDocument/completion", json::parse(R"({"items":5})"));
  const TLspLogRecorder log;
  Type(TKeyboardKey(kServerKeySpace, TKeyboardKey::kControlModifier));
  SyncWithServer();
  // At least one, as the key's request and the refresh after it can both receive the unreadable
  // reply.
  EXPECT_GE(log.Count("ScriptEditor", "Failed to parse completion result: "), 1);
  EXPECT_EQ(mField->OpenCompletionWindow(), nullptr);
  TypeCharacter(u'x');
  EXPECT_EQ(Paragraphs(*mField), std::vector<TString>{u"strx"}) << "the field stays usable";

  ReplyWith("textDocument/completion", json::parse(R"([{"label":"string"}])"));
  // Keeps the service alive after the field has gone, so that the reply still has a way in.
  // SyncWithServer cannot be used then, as it goes through mField.
  TPtr<TLspService> service = mField->Service();
  Type(TKeyboardKey(kServerKeySpace, TKeyboardKey::kControlModifier));
  // Removed after the request was sent and before the queue is pumped, so the reply meets a field
  // that no longer exists.
  mParent->MainFrameView()->RemoveChild(mField.Get());
  mField = nullptr;
  const auto answered = std::make_shared<std::atomic<bool>>(false);
  service->Client()->SendRequest("test/sync", json(),
                                 {service->MessageHandler(), [answered](const json&) { *answered = true; }});
  ASSERT_TRUE(WaitUntil([&] { return answered->load(); }, nullptr));
  // Runs whatever the reply left in the queue; the check below means something only after this.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(TScriptCompletionWindow::Instance(), nullptr) << "the reply found no field";
}

TEST_F(ScriptFieldServerTest, AReadyServiceAddsTheHoverAndCompletionMenus) {
  mField = MakeField(u"x");
  std::vector<std::string> names;
  TPtr<TMenuEntry> manual;
  for (const TPtr<TMenuEntry>& entry : mField->ContextMenuEntries()) {
    names.push_back(Utf8Of(entry->mName));
    if (entry->mName == TString(u"Autocomplete")) {
      // Takes the last entry of the submenu and holds it beyond the list it came from, so that it
      // can be invoked later.
      manual = entry->mSubEntries.back();
    }
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "Hover Hints"), names.end());
  ASSERT_TRUE(manual);
  EXPECT_EQ(manual->mName, TString(u"Manual (Control + Space)"));
  // Invoking the entry has to change the shared preference itself, not just a state of this field.
  manual->Invoke();
  EXPECT_EQ(TBaseViewsPrefs::Instance()->mScriptingEditorCompletionMode.EnumValue(), TBaseViewsPrefs::kCompletionManual);
}

// Hostile servers, each turning hostile at the handshake's end: one that reads nothing more,
// one that announces a body of 1 GiB and sends bytes without end, one that sends bytes without
// a line break, one that begins a frame and never ends it. The field announces a script of 1.5 MB, more than the pipe holds; to the server
// that reads nothing, no write of it could finish, and yet the call returns while most of it
// still waits: nothing on the GUI thread waits on the pipe. Each server is given up as a
// crashed one: the field's service is no longer ready, the server ended, what waited for it is
// gone, and the next field on the root gets a new server.
TEST_F(ScriptFieldServerTest, AHostileServerIsGivenUpAsACrashedOneWhileNoCallOfTheGuiThreadWaitsForIt) {
  struct TRow {
    const char* mWhat;
    json mRules;
    const char* mLogged;
    bool mReadsNothing;
    int mFrameMilliseconds = 0;  // the frame time-out while it runs; 0: as it is
  };
  // The first row fails on the writing side and the others on the reading side. The flood prefix
  // precedes the endless bytes in the second row; in the last it is a frame of 50 announced bytes
  // that stops after its first few.
  const TRow rows[] = {
      {"a server that stops reading", {{"stopReadingAfter", "initialized"}},
       "Giving up the language server: it took no input for 300 ms", true},
      {"a 1 GiB length, then bytes without end",
       {{"floodAfter", "initialized"}, {"floodPrefix", "Content-Length: 1073741824\r\n\r\n"}},
       "Giving up the language server: content length 1073741824 exceeds the limit of 16777216 bytes", false},
      {"bytes without a line break", {{"floodAfter", "initialized"}},
       "Giving up the language server: a header line longer than 4096 bytes", false},
      {"a frame begun and never ended",
       {{"stallAfter", "initialized"}, {"floodPrefix", "Content-Length: 50\r\n\r\n{\"jsonrpc\""}},
       "Giving up the language server: no complete frame within 300 ms", false, 300},
  };
  TStringDeque script;
  size_t scriptBytes = 0;
  for (int line = 0; line < 6000; ++line) {
    // 19 characters, 230 dashes and a line break make 250 bytes a line, so 6000 lines come to
    // 1500000 bytes. The text is ASCII, so its length in characters is its length in bytes.
    script.push_back(TString((u"local value = 1 -- " + std::u16string(230, u'-')).c_str()));
    scriptBytes += size_t(script.back().Length()) + 1;
  }
  const TLspTransport::TTimeOuts defaults = TLspTransport::TimeOuts();
  int rowNumber = 0;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mWhat);
    const TLspLogRecorder log;
    // A root of its own: the service of the one before is a good one.
    mSettings.RootPath = TString(("/hostile/" + std::to_string(++rowNumber) + "/").c_str(), TString::kEncodingUtf8);
    if (row.mFrameMilliseconds > 0) {
      // Shortened before the field is made, so that it already holds when the server begins its
      // unfinished frame.
      TLspTransport::SetTimeOuts({row.mFrameMilliseconds, defaults.mInputMilliseconds});
    }
    // The script is in place before the service is ready: it goes out whole, in the announcement.
    json holding = row.mRules;
    holding["holdInitialize"] = true;
    WriteStandInRules(mFolder, holding);
    // Outside any frame, the field lays out none of its lines.
    mField = new TMultilineScriptTextField(mDocument->mLines, kScriptKindLuaScript, mSettings, TString(), nullptr);
    mField->mReadOnly = false;
    mField->SetLines(script);
    // The same rules without the hold: the handshake finishes and the server then turns hostile.
    WriteStandInRules(mFolder, row.mRules);
    TLspService* service = mField->Service();
    TLspClient* client = service->Client();
    // Taken while the server is running, because the check for its end below needs the number
    // afterwards.
    const pid_t server = pid_t(client->ProcessId());
    // A server may be given up before the open document is noticed, so either outcome ends the
    // wait.
    ASSERT_TRUE(Pump([&] { return mField->IsDocumentOpen() || !client->IsRunning(); }));
    if (row.mReadsNothing) {
      ASSERT_TRUE(mField->IsDocumentOpen());
      // The input time-out is still the default here; shortening it earlier could empty the queue
      // before it is measured.
      EXPECT_GT(client->QueuedBytes(), scriptBytes / 2) << "the call returned while most of the script waits";
      mField->SetCursorPosition({0, 5});
      // A further edit behind the full pipe: it too has to return at once instead of waiting for
      // the server.
      mField->InsertText(TString(u"x."));
      // The writer gives up once no byte went for this long.
      TLspTransport::SetTimeOuts({defaults.mFrameMilliseconds, 300});
    }

    // Signal 0 delivers nothing and only asks whether the process exists. An ended child exists
    // until its parent has collected it, so this also waits for that.
    ASSERT_TRUE(Pump([&] { return !service->IsReady() && ::kill(server, 0) != 0; })) << "given up and ended";
    // Restored before the next server starts, so that a good one is not measured by 300 ms.
    TLspTransport::SetTimeOuts(defaults);
    EXPECT_EQ(log.Count("LSP-Transport", row.mLogged), 1);
    EXPECT_EQ(client->QueuedBytes(), 0u) << "what waited is gone";
    // Editing has to go on working without a server, and must not fill a queue that nobody
    // empties.
    mField->InsertText(TString(u"y"));
    EXPECT_EQ(client->QueuedBytes(), 0u) << "nothing more is queued for it";

    // Holding the old service keeps its address in use, so a new one cannot happen to get the same
    // pointer and upset the comparison below.
    const TPtr<TLspService> old = service;
    mField = nullptr;
    // A fresh document, since the old one still holds the 6000 lines.
    mDocument = new TTextDocument();
    WriteStandInRules(mFolder, json::object());
    mField = MakeField(u"local b = 2");
    EXPECT_NE(mField->Service(), old.Get()) << "a new server for the next field";
    EXPECT_TRUE(mField->Service()->IsReady());
    // Its server has read all it was sent before the next row's rules come.
    SyncWithServer();
    mParent->MainFrameView()->RemoveChild(mField.Get());
    mField = nullptr;
  }
}
