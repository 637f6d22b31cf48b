// The language-server client on the wire: what the stand-in server read for each message the
// client sends (requests, the document notifications, "initialize" with its capabilities), and
// one round trip with clangd, a real server.

#include "gui/text/lsp/LspClient.h"

#include "base/process/ChildProcess.h"
#include "base/threads/Thread.h"
#include "gui/text/lsp/DocumentUri.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "tests/gui/text/LspServiceTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

using json = nlohmann::json;

// Returns the match numbered `occurrence`, counted from zero in log order. The count drops only on
// frames whose method matches, because `&&` skips the decrement otherwise: with 1, the first match
// compares 1 == 0 and leaves 0, and the second match is returned. Every frame must have parsed to
// an object, since `value` throws on anything else.
json Message(const std::vector<TLspLoggedFrame>& frames, const std::string& method, int occurrence = 0) {
  for (const TLspLoggedFrame& frame : frames) {
    if (frame.mMessage.value("method", std::string()) == method && occurrence-- == 0) {
      return frame.mMessage;
    }
  }
  // Null stands for "not found". A caller's `["params"]` on it yields null again, so a message
  // that never arrived shows as a failed comparison instead of an exception.
  return json();
}

}  // namespace

using LspClientTest = LspServiceTest;

TEST_F(LspClientTest, RequestsAndNotificationsReachTheServerExactlyAsFramed) {
  const TPtr<TLspClient> first = StartStandIn();
  const TPtr<TLspClient> second = StartStandIn();
  ASSERT_TRUE(first->IsRunning());
  // The two requests must follow each other directly: any other request between them would take an
  // id from the shared counter and break the difference of one.
  const json one = first->SendRequest("test/one", json());
  const json two = second->SendRequest("test/two", json());
  EXPECT_EQ(two.get<int>(), one.get<int>() + 1) << "one counter for every client of the process";

  const std::string uri = "untitled:KVN_9";
  // No root and no workspace folders: the checks below expect null for the first and an empty
  // array, not null, for the second.
  first->Initialize(std::nullopt, {});
  // The bytes c3 a9 are one character in UTF-8 but two bytes, so a length that counted characters
  // would come out one short for this frame.
  first->DidOpen(uri, "local s = \"\xc3\xa9\"", "lua");
  first->Completion(uri, {1, 2}, std::nullopt);
  // In the protocol, trigger kind 2 is a typed trigger character and 1 an explicit invocation,
  // which carries no character.
  first->Completion(uri, {1, 3}, lsp::CompletionContext{2, "."});
  first->Completion(uri, {1, 4}, lsp::CompletionContext{1, std::nullopt});
  first->DidChange(uri, {{lsp::Range{{0, 0}, {1, 0}}, std::nullopt, "x\n"}}, std::nullopt);
  first->DidChange(uri, {{std::nullopt, std::nullopt, "all\n"}}, true);
  first->Hover(uri, {0, 1});
  first->Definition(uri, {0, 2});
  first->DidClose(uri);
  // This is the last message of the first client so far, and a pipe keeps its order, so once it is
  // logged all the earlier ones are too. Nothing below depends on the second client's request
  // having been read.
  ASSERT_TRUE(WaitForMessage("textDocument/didClose"));
  for (const TPtr<TLspClient>& client : {first, second}) {
    client->SendNotification("exit", json());
  }

  const std::vector<TLspLoggedFrame> frames = ReadStandInFrames(mFolder);
  for (const TLspLoggedFrame& frame : frames) {
    EXPECT_EQ(frame.mAnnouncedLength, frame.mBody.size()) << "the length counts bytes: " << frame.mBody;
  }
  // Without this flag a lost "test/one" would go unnoticed, as the comparison inside the loop
  // would simply not run.
  bool sawOne = false;
  for (const TLspLoggedFrame& frame : frames) {
    if (frame.mMessage.value("method", std::string()) == "test/one") {
      sawOne = true;
      // The body is compared as text: the JSON library writes keys in alphabetical order without
      // spaces, and null parameters are written out, not dropped. For id 7 it reads
      // {"id":7,"jsonrpc":"2.0","method":"test/one","params":null}.
      EXPECT_EQ(frame.mBody, R"({"id":)" + one.dump() + R"(,"jsonrpc":"2.0","method":"test/one","params":null})");
    }
    if (frame.mMessage.value("method", std::string()) == "textDocument/didOpen") {
      EXPECT_NE(frame.mBody.find("\xc3\xa9"), std::string::npos) << "UTF-8 as it is, not escaped";
    }
  }
  EXPECT_TRUE(sawOne);
  EXPECT_EQ(Message(frames, "textDocument/didOpen")["params"],
            json::parse(R"({"textDocument":{"languageId":"lua","text":"local s = \"\u00e9\"","uri":"untitled:KVN_9","version":0}})"));
  EXPECT_EQ(Message(frames, "textDocument/completion", 0)["params"],
            json::parse(R"({"context":null,"position":{"character":2,"line":1},"textDocument":{"uri":"untitled:KVN_9"}})"));
  EXPECT_EQ(Message(frames, "textDocument/completion", 1)["params"]["context"],
            json::parse(R"({"triggerCharacter":".","triggerKind":2})"));
  EXPECT_EQ(Message(frames, "textDocument/completion", 2)["params"]["context"],
            json::parse(R"({"triggerCharacter":null,"triggerKind":1})"));
  // Optional fields without a value travel as explicit nulls, here `rangeLength` and
  // `wantDiagnostics`.
  EXPECT_EQ(Message(frames, "textDocument/didChange", 0)["params"],
            json::parse(R"({"contentChanges":[{"range":{"end":{"character":0,"line":1},"start":{"character":0,"line":0}},
                            "rangeLength":null,"text":"x\n"}],"textDocument":{"uri":"untitled:KVN_9"},"wantDiagnostics":null})"));
  EXPECT_EQ(Message(frames, "textDocument/didChange", 1)["params"]["wantDiagnostics"], json(true));
  EXPECT_EQ(Message(frames, "textDocument/hover")["params"],
            json::parse(R"({"position":{"character":1,"line":0},"textDocument":{"uri":"untitled:KVN_9"}})"));
  EXPECT_EQ(Message(frames, "textDocument/definition")["params"]["position"], json::parse(R"({"character":2,"line":0})"));
  EXPECT_EQ(Message(frames, "textDocument/didClose")["params"], json::parse(R"({"textDocument":{"uri":"untitled:KVN_9"}})"));

  const json initialize = Message(frames, "initialize")["params"];
  EXPECT_EQ(initialize["processId"], json(uint32_t(::getpid())));
  EXPECT_TRUE(initialize["rootUri"].is_null());
  EXPECT_EQ(initialize["workspaceFolders"], json::array());
  EXPECT_EQ(initialize["initializationOptions"],
            json::parse(R"({"clangdFileStatus":false,"compilationDatabasePath":null,
                            "configSettings":{"compilationDatabaseChanges":{}},"fallbackFlags":[]})"));
  // A reference into a const value: lookups through it insert nothing, so each key named below has
  // to be present.
  const json& capabilities = initialize["capabilities"];
  json kinds = json::array();
  // The completion kinds start at 0 and the symbol kinds at 1, so both lists have 26 entries, 0 to
  // 25 and 1 to 26.
  for (int kind = 0; kind <= 25; ++kind) {
    kinds.push_back(kind);
  }
  json symbols = json::array();
  for (int kind = 1; kind <= 26; ++kind) {
    symbols.push_back(kind);
  }
  // The whole object is compared, so an added completion capability fails here as well; the checks
  // after it look at single values.
  EXPECT_EQ(capabilities["textDocument"]["completion"],
            json({{"completionItem",
                   {{"deprecatedSupport", true}, {"insertReplaceSupport", true}, {"preselectSupport", true},
                    {"snippetSupport", true}}},
                  {"completionItemKind", {{"valueSet", kinds}}},
                  {"editsNearCursor", true}}));
  EXPECT_EQ(capabilities["workspace"]["symbol"]["symbolKind"]["valueSet"], symbols);
  EXPECT_EQ(capabilities["offsetEncoding"], json::array({"utf-16"}));
  EXPECT_EQ(capabilities["textDocument"]["hover"]["contentFormat"], json::array({"markdown"}));
  EXPECT_EQ(capabilities["workspace"]["workspaceFolders"], json(true));
  EXPECT_EQ(capabilities["workspace"]["applyEdit"], json(false));
  EXPECT_EQ(capabilities["textDocument"]["signatureHelp"]["signatureInformation"]["parameterInformation"]["labelOffsetSupport"],
            json(true));
}

// The id counter advances even when there is no process to write to, so a caller gets a distinct
// id and no error from the call itself; only `IsRunning` and the zero from `Write` tell.
TEST_F(LspClientTest, AServerThatCannotStartTakesIdsAndDeliversNothing) {
  const TPtr<TLspClient> client = new TLspClient(TString(u"/nonexistent/lua-language-server"), {});
  EXPECT_FALSE(client->IsRunning());
  const json first = client->SendRequest("a", json());
  EXPECT_EQ(client->SendRequest("b", json()).get<int>(), first.get<int>() + 1);
  EXPECT_EQ(client->Write("bytes"), 0u);
}

// A server that reads nothing: every frame handed over is queued and the call returns, though
// far more waits than the pipe holds (no write of it could have finished); the frame that would
// let more than the bound wait is refused and gives the server up at once, as a crashed one.
TEST_F(LspClientTest, FramesForAServerThatReadsNothingWaitInABoundedQueueWhoseOverflowGivesTheServerUp) {
  WriteStandInRules(mFolder, {{"stopReadingAfter", "test/hold"}});
  const TPtr<TLspClient> client = StartStandIn();
  // Kept from before the give-up, so that the process can still be asked about afterwards.
  const pid_t server = pid_t(client->ProcessId());
  client->SendNotification("test/hold", json());
  // The server stops reading only after this message. Frames sent earlier could still be drained
  // and would blur the count.
  ASSERT_TRUE(WaitForMessage("test/hold"));
  const std::string frame(size_t(1) << 20, 'f');
  size_t accepted = 0;
  size_t queuedBeforeRefusal = 0;
  // Up to 64 MiB are offered, four times the 16777216 bytes named in the log text below, so the
  // loop is meant to end by the refusal and not by its count.
  for (int index = 0; index < 64; ++index) {
    // Read before each write because the refusal empties the queue; afterwards the size that led
    // to it could not be seen.
    queuedBeforeRefusal = client->QueuedBytes();
    if (client->Write(frame) == 0) {
      break;
    }
    accepted += frame.size();
  }
  const size_t pipe = size_t(TRedirectedProcessImpl::kPipeBufferSize);
  EXPECT_GT(accepted, 8 * pipe) << "far more than the pipe holds was taken";
  EXPECT_GT(queuedBeforeRefusal + frame.size(), TLspClient::kMaximumQueuedBytes) << "refused only past the bound";
  EXPECT_FALSE(client->IsRunning()) << "given up at once";
  // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
  // has waited for still exists, so a failure here also means it was reaped.
  ASSERT_TRUE(WaitUntil([&] { return ::kill(server, 0) != 0; }, nullptr)) << "the server was ended";
  EXPECT_EQ(client->QueuedBytes(), 0u);
  EXPECT_EQ(client->Write("late"), 0u);
  EXPECT_EQ(mLog.Count("LSP-Transport", "Giving up the language server: more than 16777216 bytes wait to be written to it"),
            1);
}

// Changes that replace a document's whole text make void such changes of that document that
// end the queue: a burst of them waits as one, and nothing else is dropped or reordered.
TEST_F(LspClientTest, AWholeTextChangeTakesThePlaceOfTheWholeTextChangesOfItsDocumentAtTheQueuesEnd) {
  WriteStandInRules(mFolder, {{"pauseReading", true}});
  const TPtr<TLspClient> client = StartStandIn();
  client->SendNotification("test/pause", json());
  // The pause must have begun before the filler is sent, or the server could read the following
  // changes one by one and leave nothing to merge.
  ASSERT_TRUE(WaitForMessage("test/pause"));
  // More than the pipe holds: the frames after it wait in the queue.
  client->SendNotification("test/filler", std::string(size_t(TRedirectedProcessImpl::kPipeBufferSize) + 65536, 'f'));
  const std::string uri = "untitled:KVN_7";
  const auto whole = [&](const std::string& text) { client->DidChange(uri, {{std::nullopt, std::nullopt, text}}, std::nullopt); };
  // v2 replaces v1. The ranged "x" then ends the queue, so v3 is added after it and v2 stays. The
  // other document's change shields v3 from v4 in the same way, and the hover shields v4 from v5.
  // Finally v6 replaces v5.
  whole("v1");
  whole("v2");
  client->DidChange(uri, {{lsp::Range{{0, 0}, {0, 1}}, std::nullopt, "x"}}, std::nullopt);
  whole("v3");
  client->DidChange("untitled:KVN_8", {{std::nullopt, std::nullopt, "other"}}, std::nullopt);
  whole("v4");
  client->Hover(uri, {0, 1});
  whole("v5");
  whole("v6");
  // Clearing the rules lets the server read on.
  WriteStandInRules(mFolder, json::object());
  // The last frame is read once the log ends in it.
  ASSERT_TRUE(WaitUntilGui([&] {
    // Only the tail is read, as the filler makes the log large and this runs at every poll. A log
    // that cannot be opened gives a size of -1 and counts as not ready.
    std::ifstream log(mFolder + "frames.log", std::ios::binary | std::ios::ate);
    const std::streamoff size = log.tellg();
    if (size < 200) {
      return false;
    }
    std::string tail(200, '\0');
    log.seekg(size - 200);
    log.read(tail.data(), 200);
    return tail.find("\"v6\"") != std::string::npos;
  }));
  std::vector<std::string> arrived;
  for (const TLspLoggedFrame& frame : ReadStandInFrames(mFolder)) {
    const std::string method = frame.mMessage.value("method", std::string());
    arrived.push_back(method == "textDocument/didChange" ? frame.mMessage["params"]["contentChanges"][0]["text"].get<std::string>()
                                                          : method);
  }
  EXPECT_EQ(arrived, (std::vector<std::string>{"test/pause", "test/filler", "v2", "x", "v3", "other", "v4",
                                               "textDocument/hover", "v6"}));
}

// A real server: clangd (Debian's) reads the same initialize, answers with capabilities the
// records read, and answers a hover on a C file it was given.
TEST_F(LspClientTest, ClangdAnswersInitializeAndAHoverOnAnOpenedFile) {
  const TString clangd = FindExecutableInSearchPath(TString(u"clangd"));
  ASSERT_FALSE(clangd.IsEmpty()) << "clangd is a test peer of scripts/install-deps";
  const std::string folder = SettingsFolder() + "clangd-project";
  std::filesystem::create_directories(folder);
  const TPtr<TLspClient> client = new TLspClient(clangd, {TString(u"--log=error")});
  const TPtr<TLspMapMessageHandler> handler = new TLspMapMessageHandler();
  // The lambda holds its own references to the client and the handler, so both last as long as the
  // loop runs.
  std::thread events([client, handler] { RunLspMessageLoop(*client, *handler); });

  // The reply handlers run on the event thread, so this mutex guards both optionals; an empty one
  // means that no reply has come yet.
  std::mutex lock;
  std::optional<lsp::InitializeResult> initialized;
  std::optional<lsp::Hover> hover;
  client->Initialize(lsp::PathToUri(folder), {{"project", lsp::PathToUri(folder)}},
                     {handler.Get(), [&](const json& result) {
                        const std::lock_guard<std::mutex> guard(lock);
                        initialized = result.get<lsp::InitializeResult>();
                      }});
  ASSERT_TRUE(WaitUntil([&] {
    const std::lock_guard<std::mutex> guard(lock);
    return initialized.has_value();
  }, nullptr));
  {
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_FALSE(initialized->capabilities.completionTriggerCharacters.empty());
    EXPECT_NE(std::find(initialized->capabilities.completionTriggerCharacters.begin(),
                        initialized->capabilities.completionTriggerCharacters.end(), "."),
              initialized->capabilities.completionTriggerCharacters.end());
    ASSERT_TRUE(initialized->serverInfo.has_value());
    EXPECT_NE(initialized->serverInfo->name.find("clangd"), std::string::npos);
  }
  // The protocol wants this notification after the reply to "initialize" and before any document
  // message.
  client->SendNotification("initialized", json::object());
  const std::string uri = lsp::PathToUri(folder + "/square.c");
  client->DidOpen(uri, "int square(int x) { return x * x; }\nint nine = square(3);\n", "c");
  // clangd may answer null while it still parses: ask until the answer names the function.
  ASSERT_TRUE(WaitUntil([&] {
    {
      // This scope ends before the wait below: the reply handler takes the same mutex and could
      // not finish while it was held here.
      const std::lock_guard<std::mutex> guard(lock);
      if (hover && hover->contents.value.find("square") != std::string::npos) {
        return true;
      }
    }
    // Shared with the handler, so that a reply arriving after the five seconds still finds a live
    // flag.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    client->Hover(uri, {1, 12}, {handler.Get(), [&lock, &hover, answered](const json& result) {
                                   const std::lock_guard<std::mutex> guard(lock);
                                   hover = result.get<lsp::Hover>();
                                   *answered = true;
                                 }});
    // Each request gets up to 5 seconds within the 30 of the outer wait. The answer is judged at
    // the start of the next round, hence the plain false.
    WaitUntil([&] { return answered->load(); }, nullptr, 5000);
    return false;
  }, nullptr, 30000));
  {
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(hover->contents.kind, lsp::Markdown);
  }
  // The protocol's order for ending a server is "shutdown", then "exit". `Stop` comes before the
  // join because the event loop ends with the server.
  client->SendRequest("shutdown", json());
  client->SendNotification("exit", json());
  client->Stop(2000);
  events.join();
}
