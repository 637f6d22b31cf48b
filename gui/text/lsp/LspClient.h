#pragma once

// TLspClient: the connection to one language-server process. It starts the server as a child
// with redirected standard input and output (started with an argument vector, never through a
// shell), carries the transport's byte operations over the pipes, and offers one call per
// message that the script editor sends:
//
//   TPtr<TLspClient> client = new TLspClient(path, {TString(u"--logpath"), logFolder});
//   const nlohmann::json id = client->Hover(uri, {3, 7}, {handler, [](const nlohmann::json& result) {...}});
//
// Request ids come from one counter for the whole process (1, 2, ... across all clients),
// taken atomically. A request's reply handlers are registered under its id before the request
// is written. A child that could not be started gives a client whose IsRunning is false:
// writes deliver nothing, and requests still take an id whose handlers never run.
//
// "initialize" carries the client's fixed capability set: snippets, markdown hover contents,
// UTF-16 offsets, the completion item kinds 0 to 25, the symbol kinds 1 to 26, workspace folders.
//
// The document notifications and the three requests are sent from the GUI thread,
// "initialize" from the thread that makes the service; the event thread reads. Destroyed on
// the GUI thread; a child still running then gets 2000 ms before it is terminated.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "gui/text/lsp/LspProtocol.h"
#include "gui/text/lsp/LspTransport.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRedirectedProcessImpl;

class TLspClient : public TLspTransport {
public:
  TLspClient(const TString& executablePath, const TStringDeque& arguments);
  ~TLspClient() override;

  // ---- the transport's byte operations, over the child's pipes
  bool IsRunning() override;
  void Stop(int timeoutMilliseconds) override;
  std::string ReadLine() override;
  std::string Read(size_t count) override;
  size_t Write(const std::string& data) override;

  uint32_t ProcessId() const;

  // ---- messages
  // Takes the next id, registers the reply handlers under it and writes the request; the id
  // (a JSON integer) whether or not the write reached the server.
  nlohmann::json SendRequest(std::string_view method, nlohmann::json params, const TLspReplyHandlers& replies = {});
  void SendNotification(std::string_view method, nlohmann::json params);

  nlohmann::json Initialize(const std::optional<std::string>& rootUri,
                            const std::vector<lsp::WorkspaceFolder>& workspaceFolders,
                            const TLspReplyHandlers& replies = {});
  // Version 0.
  void DidOpen(const std::string& uri, std::string_view text, std::string_view languageId);
  void DidClose(const std::string& uri);
  void DidChange(const std::string& uri, const std::vector<lsp::TextDocumentContentChangeEvent>& changes,
                 std::optional<bool> wantDiagnostics);
  nlohmann::json Completion(const std::string& uri, const lsp::Position& position,
                            const std::optional<lsp::CompletionContext>& context, const TLspReplyHandlers& replies = {});
  nlohmann::json Definition(const std::string& uri, const lsp::Position& position,
                            const TLspReplyHandlers& replies = {});
  nlohmann::json Hover(const std::string& uri, const lsp::Position& position, const TLspReplyHandlers& replies = {});

  // The params of "initialize" (the process id of this process).
  static nlohmann::json InitializeParams(const std::optional<std::string>& rootUri,
                                         const std::vector<lsp::WorkspaceFolder>& workspaceFolders);

private:
  TPtr<TRedirectedProcessImpl> mProcess;
};
