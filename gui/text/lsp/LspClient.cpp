/*
 * Runs a language server as a child process: the message methods turn their arguments into JSON
 * frames, Enqueue appends a frame to the shared TWriter, and the thread in RunWriter takes frames
 * off the front and writes them to the pipe. Reading goes straight to the process, without the
 * queue or its lock. TWriter's mLock guards the queue, its byte counts and the end flags once the
 * thread runs, and mChanged tells both sides of a change. Stop and GiveUp both set mClosed, after
 * which no frame is taken, before the process is terminated.
 */
#include "gui/text/lsp/LspClient.h"

#include "base/core/LogEntry.h"
#include "base/process/ChildProcess.h"
#include "base/text/Formatting.h"
#include "base/threads/Thread.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

using json = nlohmann::json;

namespace {

// One counter for every client of the process: ids never repeat within it.
std::atomic<int32_t> gLspRequestCounter{0};

constexpr int kWriterPriority = 2;
// The writer looks between two pieces, and between two slices of a wait, whether the server is
// to be given up.
constexpr size_t kWritePieceSize = 65536;
// The longest one write call waits for the pipe, and so about the longest that a give-up by
// another thread goes unnoticed by the writer.
constexpr int kWriteSliceMilliseconds = 100;
constexpr int kWriterEndTimeoutMilliseconds = 2000;

void LogGivingUp(const std::string& reason) {
  WriteLogEntry(TString(u"LSP-Transport"), FormatWithString(TString(u"Giving up the language server: %s"),
                                                            TString(reason.c_str(), TString::kEncodingUtf8)));
}

// A size above INT_MAX would become a wrong, possibly negative int in a plain conversion; it is
// held at INT_MAX instead.
int ToInt(size_t count) { return int(std::min(count, size_t(INT_MAX))); }

// Both ends are included: (0, 25) gives 26 values. When first exceeds last the result is an empty
// array, not null.
json IntegerRange(int first, int last) {
  json values = json::array();
  for (int value = first; value <= last; ++value) {
    values.push_back(value);
  }
  return values;
}

json ClientCapabilities() {
  json capabilities = json::object();
  // Indexing a missing key inserts null and returns a reference to it; the first assignment
  // through the reference turns that null into an object.
  json& textDocument = capabilities["textDocument"];
  textDocument["publishDiagnostics"] = {
      {"categorySupport", true}, {"codeActionsInline", true}, {"relatedInformation", true}};
  textDocument["completion"] = {
      {"completionItem",
       {{"snippetSupport", true}, {"preselectSupport", true}, {"deprecatedSupport", true}, {"insertReplaceSupport", true}}},
      {"completionItemKind", {{"valueSet", IntegerRange(0, 25)}}},
      {"editsNearCursor", true}};
  textDocument["documentSymbol"] = {{"hierarchicalDocumentSymbolSupport", true}};
  // json::array is spelled out because the library otherwise chooses between array and object by
  // the shape of the braced list.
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

// The queue between the writers of frames and the writer thread, and what they tell each other.
struct TLspClient::TWriter {
  std::mutex mLock;
  std::condition_variable mChanged;
  struct TFrame {
    std::string mBytes;
    // The document a change replaces the whole text of; empty for every other message.
    std::string mReplacedDocument;
  };
  std::deque<TFrame> mQueue;
  // Sum of the sizes of the frames in mQueue; whatever changes the queue must adjust it under the
  // same lock.
  size_t mQueuedBytes = 0;
  // The frame the thread writes now (0: none).
  size_t mWritingBytes = 0;
  // No frame is taken any more; the thread writes what is queued and ends.
  bool mClosed = false;
  // Why the server is to be ended at once (empty: it is not).
  std::string mGiveUpReason;
  // Atomic because IsRunning and the writer's piece loop read it without the lock.
  std::atomic<bool> mGivenUp{false};
  // Set once the thread has let go of the process, or at once when no thread was started; the
  // destructor waits for it.
  bool mEnded = false;

  // Under the lock: nothing more goes out, and the thread ends the server.
  void GiveUp(std::string reason) {
    // Closing also wakes the writer: its wait ends on mClosed although the queue is emptied here.
    // The termination is left to that thread, so a caller inside Enqueue does not wait for it.
    mClosed = true;
    mGivenUp = true;
    mQueue.clear();
    mQueuedBytes = 0;
    if (mGiveUpReason.empty()) {
      mGiveUpReason = std::move(reason);
    }
    mChanged.notify_all();
  }
};

// What the writer thread holds.
struct TLspClient::TWriterStart {
  // The thread holds references of its own: should the destructor's wait run out, the queue and
  // the process still exist for it.
  std::shared_ptr<TWriter> mWriter;
  TPtr<TRedirectedProcessImpl> mProcess;
};

TLspClient::TLspClient(const TString& executablePath, const TStringDeque& arguments)
    : mProcess(new TRedirectedProcessImpl(executablePath, arguments)), mWriter(std::make_shared<TWriter>()) {
  if (!mProcess->IsRunning()) {
    // Without a writer thread mEnded must be set here, or the destructor would wait its full 2000
    // ms. No lock is needed, as no other thread knows the writer yet.
    mWriter->mClosed = true;
    mWriter->mEnded = true;
    return;
  }
  // The thread owns this once it starts: RunWriter puts the pointer into a unique_ptr, so it is
  // deleted here only when the start fails.
  auto* start = new TWriterStart{mWriter, mProcess};
  if (StartThread(&TLspClient::RunWriter, start, kThreadRoleNone, kWriterPriority, TString(u"LSP Writer")) == 0) {
    // Logged by StartThread. Nothing could reach the server: it is as good as one that failed.
    delete start;
    mWriter->mClosed = true;
    mWriter->mEnded = true;
    mWriter->mGivenUp = true;
    mProcess->Terminate(0);
  }
}

TLspClient::~TLspClient() {
  if (IsRunning()) {
    Stop(TRedirectedProcessImpl::kDestructionTimeoutMilliseconds);
  } else {
    // Ended or given up: a write still waiting returns at once.
    mProcess->Terminate(0);
  }
  // Stop may return as soon as the queue is drained, while the thread still runs, so the thread's
  // end is awaited separately. wait_for releases the lock meanwhile, which the thread needs to set
  // mEnded.
  std::unique_lock<std::mutex> lock(mWriter->mLock);
  mWriter->mClosed = true;
  mWriter->mChanged.notify_all();
  mWriter->mChanged.wait_for(lock, std::chrono::milliseconds(kWriterEndTimeoutMilliseconds),
                             [this] { return mWriter->mEnded; });
}

uint32_t TLspClient::RunWriter(void* argument) {
  std::unique_ptr<TWriterStart> start(static_cast<TWriterStart*>(argument));
  // A copy that outlasts start.reset() below, since the mutex and mEnded are used after it. The
  // lock is declared later and is therefore released before this reference goes.
  const std::shared_ptr<TWriter> writer = start->mWriter;
  TRedirectedProcessImpl& process = *start->mProcess;
  std::unique_lock<std::mutex> lock(writer->mLock);
  for (;;) {
    writer->mChanged.wait(lock, [&] { return !writer->mQueue.empty() || writer->mClosed; });
    // Looked at before the queue, and with the lock released around the termination so that other
    // threads are not held up. GiveUp left the queue empty and closed, so the loop ends right
    // after.
    if (!writer->mGiveUpReason.empty()) {
      const std::string reason = writer->mGiveUpReason;
      lock.unlock();
      LogGivingUp(reason);
      process.Terminate(0);
      lock.lock();
    }
    // Empty here means closed: a queue closed by Stop with frames left is written out first.
    if (writer->mQueue.empty()) {
      break;
    }
    const std::string frame = std::move(writer->mQueue.front().mBytes);
    writer->mQueue.pop_front();
    writer->mQueuedBytes -= frame.size();
    // Set under the same lock as the pop, so that Stop cannot take the queue for drained while
    // this frame is on its way.
    writer->mWritingBytes = frame.size();
    lock.unlock();
    // Written in slices of time, so that a server given up meanwhile is ended at once; the
    // server takes no input while no byte went for the input time-out.
    size_t written = 0;
    int stalledFor = 0;
    int timeOut = 0;
    bool stalled = false;
    while (written < frame.size() && !writer->mGivenUp.load()) {
      const int piece = ToInt(std::min(kWritePieceSize, frame.size() - written));
      const int done = process.Write(frame.data() + written, piece, kWriteSliceMilliseconds);
      written += size_t(std::max(done, 0));
      if (done == piece) {
        stalledFor = 0;
        continue;
      }
      if (!process.IsRunning()) {
        break;
      }
      // A slice that moved some bytes starts the count at 100 ms, one that moved none adds 100 ms.
      // With a time-out of 1000 ms, ten slices in a row without a byte give the server up, or nine
      // after a partly written piece.
      stalledFor = done > 0 ? kWriteSliceMilliseconds : stalledFor + kWriteSliceMilliseconds;
      timeOut = TLspTransport::TimeOuts().mInputMilliseconds;
      if (stalledFor >= timeOut) {
        stalled = true;
        break;
      }
    }
    lock.lock();
    writer->mWritingBytes = 0;
    // A frame cut short leaves the stream in the middle of a message, so no other frame may
    // follow: both branches empty the queue. If another thread gave the server up meanwhile,
    // GiveUp has done so already.
    if (written < frame.size() && !writer->mGivenUp.load()) {
      if (stalled) {
        writer->GiveUp("it took no input for " + std::to_string(timeOut) + " ms");
      } else {
        // Ended or stopped: nothing more can reach it.
        writer->mClosed = true;
        writer->mQueue.clear();
        writer->mQueuedBytes = 0;
      }
    }
    // Wakes Stop, which waits for an empty queue with nothing being written.
    writer->mChanged.notify_all();
  }
  lock.unlock();
  // Released before the end is told, so that the client's is the last reference.
  start.reset();
  lock.lock();
  writer->mEnded = true;
  writer->mChanged.notify_all();
  return 0;
}

bool TLspClient::IsRunning() { return !mWriter->mGivenUp.load() && mProcess->IsRunning(); }

// One deadline covers both phases: with 2000 ms, a queue drained after 500 ms leaves the process
// about 1500 ms to end by itself. A negative time-out counts as 0.
void TLspClient::Stop(int timeoutMilliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMilliseconds, 0));
  {
    std::unique_lock<std::mutex> lock(mWriter->mLock);
    mWriter->mClosed = true;
    mWriter->mChanged.notify_all();
    mWriter->mChanged.wait_until(lock, deadline, [this] {
      return mWriter->mEnded || (mWriter->mQueue.empty() && mWriter->mWritingBytes == 0);
    });
  }
  // Rounded up so that a rest below one millisecond is not cut to 0; a deadline already passed
  // gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  mProcess->Terminate(int(std::max<int64_t>(left, 0)));
}

bool TLspClient::WaitForInput() { return mProcess->WaitForOutput(TProcess::TRedirected::kWaitWithoutBound); }

std::string TLspClient::ReadLine(size_t maximumLength, int timeoutMilliseconds) {
  return mProcess->ReadLine(ToInt(maximumLength), timeoutMilliseconds);
}

std::string TLspClient::Read(size_t count, int timeoutMilliseconds) {
  // The transport caps what it asks for far below this.
  return count > size_t(INT_MAX) ? std::string() : mProcess->Read(int(count), timeoutMilliseconds);
}

// Names no document: while these bytes wait, no change removes them, and changes queued before
// them are no longer replaced.
size_t TLspClient::Write(const std::string& data) { return Enqueue(data, std::string()); }

size_t TLspClient::Enqueue(std::string frame, const std::string& replacedDocument) {
  // Asked without the lock, so mClosed is tested again under it: Stop or GiveUp may come in
  // between.
  if (frame.empty() || !IsRunning()) {
    return 0;
  }
  const std::lock_guard<std::mutex> lock(mWriter->mLock);
  if (mWriter->mClosed) {
    return 0;
  }
  if (!replacedDocument.empty()) {
    // Only frames at the end go. With a change, a hover and another change of one document queued,
    // a new full text removes the last change and stops at the hover, which still meets the text
    // it was sent for. The frame being written has left the queue and is not touched.
    while (!mWriter->mQueue.empty() && mWriter->mQueue.back().mReplacedDocument == replacedDocument) {
      mWriter->mQueuedBytes -= mWriter->mQueue.back().mBytes.size();
      mWriter->mQueue.pop_back();
    }
  }
  const size_t size = frame.size();
  // Counted after the dropping above, so a replaced change does not weigh on the limit. 10 MiB
  // being written plus 7 MiB new exceed the 16 MiB and give the server up; exactly 16 MiB is still
  // taken. A single larger frame has the same effect even on an empty queue.
  if (mWriter->mQueuedBytes + mWriter->mWritingBytes + size > kMaximumQueuedBytes) {
    mWriter->GiveUp("more than " + std::to_string(kMaximumQueuedBytes) + " bytes wait to be written to it");
    return 0;
  }
  mWriter->mQueue.push_back({std::move(frame), replacedDocument});
  mWriter->mQueuedBytes += size;
  mWriter->mChanged.notify_all();
  return size;
}

size_t TLspClient::QueuedBytes() const {
  const std::lock_guard<std::mutex> lock(mWriter->mLock);
  return mWriter->mQueuedBytes + mWriter->mWritingBytes;
}

uint32_t TLspClient::ProcessId() const { return mProcess->ProcessId(); }

json TLspClient::SendRequest(std::string_view method, json params, const TLspReplyHandlers& replies) {
  // fetch_add returns the value before the addition, so the first id is 1. Relaxed order is enough
  // because only the uniqueness of the number matters.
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
  // Without a root the key is sent as null, not left out.
  params["rootUri"] = rootUri ? json(*rootUri) : json();
  params["initializationOptions"] = {{"configSettings", {{"compilationDatabaseChanges", json::object()}}},
                                     {"compilationDatabasePath", nullptr},
                                     {"fallbackFlags", json::array()},
                                     {"clangdFileStatus", false}};
  params["capabilities"] = ClientCapabilities();
  json folders = json::array();
  // Each folder is converted by its to_json; without folders an empty array is sent.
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
  // all_of is true for an empty list, hence the extra test: such a change carries no text and must
  // not displace a queued full text. One event with a range also rules the replacement out, since
  // a range refers to the text that earlier changes made.
  const bool replacesDocument =
      !changes.empty() && std::all_of(changes.begin(), changes.end(), [](const lsp::TextDocumentContentChangeEvent& change) {
        return !change.range;
      });
  // Calls Enqueue directly because SendNotification has no way to name the replaced document.
  Enqueue(Frame(Notification("textDocument/didChange", lsp::DidChangeTextDocumentParams{uri, changes, wantDiagnostics})),
          replacesDocument ? uri : std::string());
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
