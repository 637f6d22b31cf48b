#include "gui/text/lsp/LspClient.h"

#include "base/process/ChildProcess.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <utility>

using json = nlohmann::json;

namespace {

// One counter for every client of the process: ids never repeat within it.
std::atomic<int32_t> gLspRequestCounter{0};

json IntegerRange(int first, int last) {
  json values = json::array();
  for (int value = first; value <= last; ++value) {
    values.push_back(value);
  }
  return values;
}

json ClientCapabilities() {
  json capabilities = json::object();
  json& textDocument = capabilities["textDocument"];
  textDocument["publishDiagnostics"] = {
      {"categorySupport", true}, {"codeActionsInline", true}, {"relatedInformation", true}};
  textDocument["completion"] = {
      {"completionItem",
       {{"snippetSupport", true}, {"preselectSupport", true}, {"deprecatedSupport", true}, {"insertReplaceSupport", true}}},
      {"completionItemKind", {{"valueSet", IntegerRange(0, 25)}}},
      {"editsNearCursor", true}};
  textDocument["documentSymbol"] = {{"hierarchicalDocumentSymbolSupport", true}};
  textDocument["hover"] = {{"contentFormat", json::array({"markdown"})}};
  textDocument["signatureHelp"] = {
      {"signatureInformation", {{"parameterInformation", {{"labelOffsetSupport", true}}}}}};
  capabilities["workspace"] = {{"symbol", {{"symbolKind", {{"valueSet", IntegerRange(1, 26)}}}}},
                               {"applyEdit", false},
                               {"workspaceFolders", true},
                               {"workspaceEdit", {{"documentChanges", false}}}};
  capabilities["offsetEncoding"] = json::array({"utf-16"});
  return capabilities;
}

}  // namespace

TLspClient::TLspClient(const TString& executablePath, const TStringDeque& arguments)
    : mProcess(new TRedirectedProcessImpl(executablePath, arguments)) {}

TLspClient::~TLspClient() = default;

bool TLspClient::IsRunning() { return mProcess->IsRunning(); }

void TLspClient::Stop(int timeoutMilliseconds) { mProcess->Terminate(timeoutMilliseconds); }

std::string TLspClient::ReadLine() { return mProcess->ReadLine(); }

std::string TLspClient::Read(size_t count) {
  // The transport caps what it asks for far below this.
  return count > size_t(INT_MAX) ? std::string() : mProcess->Read(int(count));
}

size_t TLspClient::Write(const std::string& data) {
  if (data.size() > size_t(INT32_MAX)) {
    return 0;
  }
  const int written = mProcess->Write(data.data(), int32_t(data.size()));
  return written > 0 ? size_t(written) : 0;
}

uint32_t TLspClient::ProcessId() const { return mProcess->ProcessId(); }

json TLspClient::SendRequest(std::string_view method, json params, const TLspReplyHandlers& replies) {
  const json id = gLspRequestCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  if (replies.mHandler) {
    replies.mHandler->SetResponseHandlers(id, replies.mOnResult, replies.mOnError);
  }
  WriteRequest(id, method, std::move(params));
  return id;
}

void TLspClient::SendNotification(std::string_view method, json params) { WriteNotification(method, std::move(params)); }

json TLspClient::InitializeParams(const std::optional<std::string>& rootUri,
                                  const std::vector<lsp::WorkspaceFolder>& workspaceFolders) {
  json params = json::object();
  params["processId"] = static_cast<uint32_t>(::getpid());
  params["rootUri"] = rootUri ? json(*rootUri) : json();
  params["initializationOptions"] = {{"configSettings", {{"compilationDatabaseChanges", json::object()}}},
                                     {"compilationDatabasePath", nullptr},
                                     {"fallbackFlags", json::array()},
                                     {"clangdFileStatus", false}};
  params["capabilities"] = ClientCapabilities();
  json folders = json::array();
  for (const lsp::WorkspaceFolder& folder : workspaceFolders) {
    folders.push_back(folder);
  }
  params["workspaceFolders"] = std::move(folders);
  return params;
}

json TLspClient::Initialize(const std::optional<std::string>& rootUri,
                            const std::vector<lsp::WorkspaceFolder>& workspaceFolders, const TLspReplyHandlers& replies) {
  return SendRequest("initialize", InitializeParams(rootUri, workspaceFolders), replies);
}

void TLspClient::DidOpen(const std::string& uri, std::string_view text, std::string_view languageId) {
  SendNotification("textDocument/didOpen", {{"textDocument", lsp::TextDocumentItem{uri, languageId, 0, text}}});
}

void TLspClient::DidClose(const std::string& uri) {
  SendNotification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
}

void TLspClient::DidChange(const std::string& uri, const std::vector<lsp::TextDocumentContentChangeEvent>& changes,
                           std::optional<bool> wantDiagnostics) {
  SendNotification("textDocument/didChange", lsp::DidChangeTextDocumentParams{uri, changes, wantDiagnostics});
}

json TLspClient::Completion(const std::string& uri, const lsp::Position& position,
                            const std::optional<lsp::CompletionContext>& context, const TLspReplyHandlers& replies) {
  return SendRequest("textDocument/completion", lsp::CompletionParams{uri, position, context}, replies);
}

json TLspClient::Definition(const std::string& uri, const lsp::Position& position, const TLspReplyHandlers& replies) {
  return SendRequest("textDocument/definition", lsp::TextDocumentPositionParams{uri, position}, replies);
}

json TLspClient::Hover(const std::string& uri, const lsp::Position& position, const TLspReplyHandlers& replies) {
  return SendRequest("textDocument/hover", lsp::TextDocumentPositionParams{uri, position}, replies);
}
