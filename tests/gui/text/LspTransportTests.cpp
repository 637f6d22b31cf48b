// The language-server transport: frames as they go on the wire, the reader fed with good and
// broken frames (every server byte is outside input), and the dispatch of requests,
// notifications, results and errors by the message loop and the map handler.

#include "gui/text/lsp/LspTransport.h"

#include "base/core/Ptr.h"
#include "base/globals/GlobalStorage.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "tests/gui/text/LspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// Builds Content-Length frames and feeds them to the real message loop through a transport whose
// input is a fixed string, then checks which handler calls, written frames, stops and log entries
// come out. The loop pulls lines and bodies from the text transport, hands parsed messages to a
// recording or map handler, and writes a request's answer back through the same transport. The
// tests call the loop directly, so it has returned before they read the recorded state without a
// lock. It ends because the text transport reports itself stopped once its input is used up.
std::string FrameOf(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A peer whose output is a fixed text: it ends when the text is read; what the loop writes is
// kept. A short read may be asked for once, as a failing pipe gives it.
class TTextTransport : public TLspTransport {
public:
  explicit TTextTransport(std::string input) : mInput(std::move(input)) {}

  bool IsRunning() override { return mRunning; }
  // Counts its calls, so a test can tell a peer that was given up (1) from one whose input simply
  // ran out (0).
  void Stop(int) override {
    mRunning = false;
    ++mStops;
  }
  bool WaitForInput() override {
    // The end of the text takes the place of a closed pipe; without this the loop would wait for
    // input that cannot come.
    if (mAt >= mInput.size()) {
      mRunning = false;
    }
    return mRunning;
  }
  std::string ReadLine(size_t maximumLength, int) override {
    mLongestLine = std::max(mLongestLine, maximumLength);
    const size_t end = mInput.find('\n', mAt);
    // The line break counts towards the limit: a line fits if its bytes including the break number
    // at most maximumLength.
    if (end != std::string::npos && end - mAt < maximumLength) {
      std::string line = mInput.substr(mAt, end + 1 - mAt);
      mAt = end + 1;
      return line;
    }
    // At the limit the line comes back cut off, without its break and with the peer still running,
    // which is how the loop can recognise an overlong header line.
    if (mInput.size() - mAt >= maximumLength) {
      std::string part = mInput.substr(mAt, maximumLength);
      mAt += maximumLength;
      return part;
    }
    // Fewer bytes are left than the limit and no break follows, so the peer has ended in the
    // middle of a line.
    std::string rest = mInput.substr(mAt);
    mAt = mInput.size();
    mRunning = false;
    return rest;
  }
  std::string Read(size_t count, int) override {
    // Notes the count asked for, before a short read reduces it, because the table test checks
    // what the loop was willing to read.
    mLargestRead = std::max(mLargestRead, count);
    if (mShortReadNext) {
      mShortReadNext = false;
      // Leaves mRunning true: one byte is missing although the peer still lives, unlike the branch
      // below, where the input has ended.
      count -= 1;
    } else if (mInput.size() - mAt < count) {
      mRunning = false;
    }
    std::string bytes = mInput.substr(mAt, count);
    mAt += bytes.size();
    return bytes;
  }
  size_t Write(const std::string& data) override {
    mWritten += data;
    return data.size();
  }

  // The frames written, parsed.
  std::vector<json> WrittenMessages() const {
    std::vector<json> messages;
    size_t at = 0;
    while (at < mWritten.size()) {
      const size_t headerEnd = mWritten.find("\r\n\r\n", at);
      // The digits begin after the 16 characters of "Content-Length: " and end at the blank line.
      // The stream must therefore consist of whole frames whose first header is spelled exactly
      // so.
      const size_t length = std::stoul(mWritten.substr(at + 16, headerEnd - at - 16));
      messages.push_back(json::parse(mWritten.substr(headerEnd + 4, length)));
      at = headerEnd + 4 + length;
    }
    return messages;
  }

  std::string mInput;
  size_t mAt = 0;
  bool mRunning = true;
  bool mShortReadNext = false;
  size_t mLargestRead = 0;
  size_t mLongestLine = 0;
  int mStops = 0;
  std::string mWritten;
};

// Records what the loop hands over; a method "throw" throws.
class TRecordingHandler : public TLspMessageHandler {
public:
  void OnNotification(const std::string& method, const json& params) override {
    // Throws before anything is recorded, so such a call leaves its trace in the log and not in
    // mCalls.
    if (method == "throw") {
      throw std::runtime_error("handler failed");
    }
    mCalls.push_back("notification " + method + " " + params.dump());
  }
  json OnRequest(const std::string& method, const json& id, const json& params) override {
    mCalls.push_back("request " + method + " " + id.dump() + " " + params.dump());
    // The method inside the result lets a test match each written answer to the request that
    // caused it.
    return json{{"answered", method}};
  }
  void OnResponse(const json& id, const json& result) override {
    mCalls.push_back("result " + id.dump() + " " + result.dump());
  }
  void OnError(const json& id, const json& error) override { mCalls.push_back("error " + id.dump() + " " + error.dump()); }

  // One list for the four kinds of call, so that comparing it also checks their order across
  // kinds. dump() writes compactly with sorted keys, which keeps the texts comparable.
  std::vector<std::string> mCalls;
};

// Placed behind other input, this frame shows whether the loop found the start of the next frame
// again.
const std::string kGoodFrame = FrameOf(R"({"jsonrpc":"2.0","method":"ping","params":{"n":1}})");
// What TRecordingHandler records for kGoodFrame; the two must be changed together.
const std::string kGoodCall = R"(notification ping {"n":1})";

}  // namespace

// Compares the raw bytes, so member order, spacing and the header are all fixed. A null params is
// written as null and not left out.
TEST(LspTransportTest, MessagesGoOutAsCompactFramesWithTheirMembersInKeyOrder) {
  const TPtr<TTextTransport> transport = new TTextTransport("");
  transport->WriteRequest(json(1), "textDocument/hover", json());
  transport->WriteNotification("exit", json());
  EXPECT_EQ(transport->mWritten,
            FrameOf(R"({"id":1,"jsonrpc":"2.0","method":"textDocument/hover","params":null})") +
                FrameOf(R"({"jsonrpc":"2.0","method":"exit","params":null})"));

  transport->mWritten.clear();
  transport->WriteNotification("note", json{{"text", "\u00e9"}});
  const std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"note\",\"params\":{\"text\":\"\xc3\xa9\"}}";
  EXPECT_EQ(transport->mWritten, "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)
      << "the length counts the two bytes of the UTF-8 character, which is not escaped";
  // The prefix is 16 characters of header name, two digits and the line break, 20 in all.
  EXPECT_EQ(transport->mWritten.substr(0, 20), "Content-Length: 56\r\n") << "55 characters, 56 bytes";
}

// Every row puts one odd or broken frame in front of a good one. A frame that is merely unreadable
// costs a log entry and the good frame still arrives; once the frame borders are lost, the peer is
// stopped and the good frame stays unread.
TEST(LspTransportTest, TheReaderDropsBrokenFramesButGivesUpAStreamThatLeftTheFrames) {
  struct TRow {
    const char* mWhat;
    std::string mFrame;
    std::vector<const char*> mLogged;  // the starts of the "LSP-Transport" entries
    bool mEndsStream = false;          // the peer is stopped and the next good frame never read
    bool mShortRead = false;
    bool mDispatchesItself = false;
  };
  // In the short-body row the read of 10 bytes yields the 9 of "123456789"; without the short read
  // the tenth byte would be the "C" of the next header. The count of twenty nines does not fit 64
  // bits either, so that row compares the entry only up to the number. The 42 in the first two
  // rows is the exact size of their body.
  const TRow rows[] = {
      {"a lower-case header", "content-length: 42\r\n\r\n" + std::string(R"({"jsonrpc":"2.0","method":"a","params":[]})"),
       {}, false, false, true},
      {"a content-type line after the length",
       "Content-Length: 42\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" +
           std::string(R"({"jsonrpc":"2.0","method":"a","params":[]})"),
       {}, false, false, true},
      {"a count of 0", "Content-Length: 0\r\n\r\n", {"Failed to read content length"}},
      {"letters instead of digits", "Content-Length: abc\r\n\r\n", {"Failed to read content length"}},
      {"no length line", "Content-Type: text\r\n\r\n", {"Failed to read content length"}},
      {"a lone line break", "\r\n", {"Failed to read content length"}},
      {"a body that is no JSON", "Content-Length: 5\r\n\r\n{bad}", {"Failed to unserialize content: "}},
      {"a short body",
       "Content-Length: 10\r\n\r\n123456789",
       {"Failed to read content", "Giving up the language server: no complete frame within"},
       true,
       true},
      {"a 1 GiB count, refused before its body",
       "Content-Length: 1073741824\r\n" + std::string(100000, 'x'),
       {"Giving up the language server: content length 1073741824 exceeds the limit of 16777216 bytes"},
       true},
      {"a count beyond 32 bits", "Content-Length: 99999999999999999999\r\n\r\n",
       {"Giving up the language server: content length"}, true},
      {"bytes without a line break", std::string(1000000, 'x') + "\r\n\r\n",
       {"Giving up the language server: a header line longer than 4096 bytes"}, true},
      {"a second header line without end", "Content-Length: 5\r\nX-" + std::string(5000, 'y') + "\r\n\r\n",
       {"Giving up the language server: a header line longer than 4096 bytes"}, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mWhat);
    // A recorder for each row: its constructor empties the shared entries, so an earlier row's log
    // cannot count here.
    const TLspLogRecorder log;
    const TPtr<TTextTransport> transport = new TTextTransport(row.mFrame + kGoodFrame);
    transport->mShortReadNext = row.mShortRead;
    const TPtr<TRecordingHandler> handler = new TRecordingHandler();
    EXPECT_EQ(RunLspMessageLoop(*transport, *handler), 0u);

    std::vector<std::string> expected;
    // A row's own message comes first, as calls are recorded in stream order.
    if (row.mDispatchesItself) {
      expected.push_back("notification a []");
    }
    if (!row.mEndsStream) {
      expected.push_back(kGoodCall);
    }
    EXPECT_EQ(handler->mCalls, expected) << "the next good frame is dispatched unless the stream was given up";
    EXPECT_EQ(transport->mStops, row.mEndsStream ? 1 : 0);
    const std::vector<std::string> logged = log.Texts("LSP-Transport");
    // The sizes must agree before the loop indexes both lists. This also holds a broken header and
    // its blank line to one entry together.
    ASSERT_EQ(logged.size(), row.mLogged.size());
    for (size_t index = 0; index < logged.size(); ++index) {
      EXPECT_EQ(logged[index].rfind(row.mLogged[index], 0), 0u) << logged[index];
    }
    // The limit is checked against the largest count asked for, so an oversized body would show
    // even if the input held fewer bytes.
    EXPECT_LE(transport->mLargestRead, size_t(TLspTransport::kMaximumContentLength)) << "nothing oversized was read";
    EXPECT_LE(transport->mLongestLine, TLspTransport::kMaximumHeaderLineLength);
  }
}

// Counterpart of the short-body row above: there the peer was still running and the loss was
// logged, here the read itself finds the end of the peer and the loop leaves quietly.
TEST(LspTransportTest, APeerThatStopsDuringAReadEndsTheLoopWithoutALogLine) {
  const TLspLogRecorder log;
  // The first input ends between the header lines, the second after 4 of the 30 announced bytes.
  for (const std::string& input : {std::string("Content-Length: 30\r\n"), std::string("Content-Length: 30\r\n\r\n{\"a\"")}) {
    const TPtr<TTextTransport> transport = new TTextTransport(input);
    const TPtr<TRecordingHandler> handler = new TRecordingHandler();
    RunLspMessageLoop(*transport, *handler);
    EXPECT_TRUE(handler->mCalls.empty());
  }
  EXPECT_TRUE(log.Texts("LSP-Transport").empty());
}

// Ten frames in one stream, five of which reach mCalls. The frame with id 7 has no method, result
// or error and calls nothing; a request without params is still handed over, with null in their
// place.
TEST(LspTransportTest, TheLoopRoutesEachKindOfMessageAndAnswersRequestsWithTheirOwnId) {
  const TPtr<TTextTransport> transport = new TTextTransport(
      FrameOf(R"({"id":"abc","jsonrpc":"2.0","method":"client/registerCapability","params":{"x":1}})") +
      FrameOf(R"({"id":4,"jsonrpc":"2.0","method":"workspace/configuration"})") +
      FrameOf(R"({"id":5,"jsonrpc":"2.0","result":{"r":2}})") +
      FrameOf(R"({"id":6,"jsonrpc":"2.0","error":{"code":-1}})") + FrameOf(R"({"id":7,"jsonrpc":"2.0"})") +
      FrameOf(R"({"jsonrpc":"2.0","method":"window/logMessage"})") + FrameOf(R"([1,2])") + FrameOf(R"("text")") +
      FrameOf(R"({"jsonrpc":"2.0","method":"throw","params":{}})") + kGoodFrame);
  const TPtr<TRecordingHandler> handler = new TRecordingHandler();
  const TLspLogRecorder log;
  RunLspMessageLoop(*transport, *handler);
  EXPECT_EQ(handler->mCalls, (std::vector<std::string>{
                                 R"(request client/registerCapability "abc" {"x":1})",
                                 "request workspace/configuration 4 null",
                                 R"(result 5 {"r":2})",
                                 R"(error 6 {"code":-1})",
                                 kGoodCall,
                             }))
      << "a notification without params, arrays and scalars are dropped";
  // The string id comes back as a string and the number as a number. Results, errors and
  // notifications write nothing.
  EXPECT_EQ(transport->WrittenMessages(),
            (std::vector<json>{json::parse(R"({"id":"abc","jsonrpc":"2.0","result":{"answered":"client/registerCapability"}})"),
                               json::parse(R"({"id":4,"jsonrpc":"2.0","result":{"answered":"workspace/configuration"}})")}));
  EXPECT_EQ(log.Texts("LSP-Transport"), std::vector<std::string>{"Caught read exception: handler failed"})
      << "a throwing handler abandons its pass only";
}

// The id decides here, not the method: the request is dispatched and answered, then the loop
// returns with the good frame still unread.
TEST(LspTransportTest, AMessageWithTheIdShutdownIsHandledAndEndsTheLoop) {
  const TPtr<TTextTransport> transport = new TTextTransport(
      FrameOf(R"({"id":"shutdown","jsonrpc":"2.0","method":"server/stop"})") + kGoodFrame);
  const TPtr<TRecordingHandler> handler = new TRecordingHandler();
  RunLspMessageLoop(*transport, *handler);
  EXPECT_EQ(handler->mCalls, std::vector<std::string>{R"(request server/stop "shutdown" null)"});
  ASSERT_EQ(transport->WrittenMessages().size(), 1u) << "answered before the loop ended";
  EXPECT_TRUE(transport->mRunning) << "the peer itself was not stopped";
}

// Runs the real map handler behind the loop, with repeated, late and unexpected answers in one
// stream.
TEST(LspTransportTest, TheMapHandlerAnswersEachIdOnceAndUnknownRequestsWithNull) {
  const TPtr<TLspMapMessageHandler> handler = new TLspMapMessageHandler();
  std::vector<std::string> calls;
  handler->SetResponseHandlers(json(7), [&](const json& result) { calls.push_back("result 7 " + result.dump()); },
                               [&](const json& error) { calls.push_back("error 7 " + error.dump()); });
  // Without an error callback an error for id 8 is passed to nobody, yet it still uses up the
  // registration, so the result 4 that follows finds nothing.
  handler->SetResponseHandlers(json(8), [&](const json& result) { calls.push_back("result 8 " + result.dump()); },
                               nullptr);
  // An id that is already registered keeps its first callbacks; this one must not run.
  handler->SetResponseHandlers(json(7), [&](const json&) { calls.push_back("second registration"); }, nullptr);
  json configurationParams;
  handler->SetConfigurationRequestHandler([&](json id, const json& params) {
    configurationParams = params;
    // Carries the id back, so the written answer {"for":10} shows that the handler ran and which
    // id it was given.
    return json{{"for", id}};
  });

  const TPtr<TTextTransport> transport = new TTextTransport(
      FrameOf(R"({"id":7,"jsonrpc":"2.0","result":1})") + FrameOf(R"({"id":7,"jsonrpc":"2.0","result":2})") +
      FrameOf(R"({"id":7,"jsonrpc":"2.0","error":{}})") + FrameOf(R"({"id":8,"jsonrpc":"2.0","error":{"code":3}})") +
      FrameOf(R"({"id":8,"jsonrpc":"2.0","result":4})") +
      FrameOf(R"({"id":9,"jsonrpc":"2.0","method":"client/registerCapability","params":{}})") +
      FrameOf(R"({"id":10,"jsonrpc":"2.0","method":"workspace/configuration"})") +
      FrameOf(R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{}})"));
  RunLspMessageLoop(*transport, *handler);

  EXPECT_EQ(calls, std::vector<std::string>{"result 7 1"})
      << "the first answer consumes both entries; an error removes the result handler unasked";
  EXPECT_FALSE(handler->HasResponseHandlers(json(7)));
  EXPECT_FALSE(handler->HasResponseHandlers(json(8)));
  EXPECT_TRUE(configurationParams.is_null()) << "a request without params hands null";
  EXPECT_EQ(transport->WrittenMessages(),
            (std::vector<json>{json::parse(R"({"id":9,"jsonrpc":"2.0","result":null})"),
                               json::parse(R"({"id":10,"jsonrpc":"2.0","result":{"for":10}})")}));

  // Taking the handler away turns configuration requests back into unknown ones, answered with
  // null.
  handler->SetConfigurationRequestHandler(nullptr);
  EXPECT_TRUE(handler->OnRequest("workspace/configuration", json(11), json()).is_null());
}

// The callbacks are registered inside a storage scope and called after it has closed, so the index
// they see must come from the registration.
TEST(LspTransportTest, CallbacksRunInTheContextTheyWereRegisteredIn) {
  const int32_t instance = CreateGlobalStorage();
  const TPtr<TLspMapMessageHandler> handler = new TLspMapMessageHandler();
  std::vector<int32_t> seen;
  {
    const TGlobalStorageScope scope(instance);
    handler->SetResponseHandlers(json(1), [&](const json&) { seen.push_back(CurrentGlobalStorageIndex()); }, nullptr);
    handler->SetResponseHandlers(json(2), [&](const json&) {
      seen.push_back(CurrentGlobalStorageIndex());
      throw std::runtime_error("failed");
    }, nullptr);
  }
  // Read after the scope has closed, as the value that has to be current again after both calls.
  const int32_t outside = CurrentGlobalStorageIndex();
  handler->OnResponse(json(1), json());
  // The map handler lets the exception through; in the transport it is the message loop that
  // catches and logs it.
  EXPECT_THROW(handler->OnResponse(json(2), json()), std::runtime_error);
  EXPECT_EQ(seen, (std::vector<int32_t>{instance, instance}));
  EXPECT_EQ(CurrentGlobalStorageIndex(), outside) << "restored, also after a throw";
  // Destroyed last, since the registered callbacks enter this storage when they run.
  DestroyGlobalStorage(instance);
}
