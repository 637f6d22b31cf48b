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
// Nothing that writes waits for the server: every frame goes into a queue that the client's
// thread "LSP Writer" writes to the pipe. A server that takes no byte for the input time-out
// (TLspTransport::TimeOuts) while a frame waits, or that lets more than kMaximumQueuedBytes
// pile up, is given up: logged under "LSP-Transport" as "Giving up the language server: %s",
// ended at once and IsRunning false from then on, as after a crash. A change that replaces a
// document's whole text takes the place of such changes of that document that end the queue,
// which it makes void, so that a burst of them (every paragraph a text insertion adds sends
// the whole text) costs the queue one; every other frame goes out as it came.
//
// The document notifications and the three requests are sent from the GUI thread,
// "initialize" from the thread that makes the service; the event thread reads. Destroyed on
// the GUI thread; a child still running then gets 2000 ms (for what is queued, and to end by
// itself) before it is terminated.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "gui/text/lsp/LspProtocol.h"
#include "gui/text/lsp/LspTransport.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRedirectedProcessImpl;

class TLspClient : public TLspTransport {
public:
  TLspClient(const TString& executablePath, const TStringDeque& arguments);
  ~TLspClient() override;

  static constexpr size_t kMaximumQueuedBytes = 16 * 1024 * 1024;

  // ---- the transport's byte operations, over the child's pipes
  // False once the server ended or was given up.
  bool IsRunning() override;
  // Lets the writer write what is queued and the server end by itself within the time-out,
  // then terminates it; nothing is queued any more.
  void Stop(int timeoutMilliseconds) override;
  bool WaitForInput() override;
  std::string ReadLine(size_t maximumLength, int timeoutMilliseconds) override;
  std::string Read(size_t count, int timeoutMilliseconds) override;
  // Queues the bytes for the writer: their count, or 0 when the server no longer runs, was given
  // up, or is given up now because the queue would hold too much.
  size_t Write(const std::string& data) override;

  uint32_t ProcessId() const;
  // What waits in the queue, the frame being written included.
  size_t QueuedBytes() const;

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
  struct TWriter;
  struct TWriterStart;
  static uint32_t RunWriter(void* argument);
  // Queues a frame; one naming a document replaces its whole text and drops such frames of
  // that document that end the queue.
  size_t Enqueue(std::string frame, const std::string& replacedDocument);

  TPtr<TRedirectedProcessImpl> mProcess;
  // Shared with the writer thread.
  std::shared_ptr<TWriter> mWriter;
};
