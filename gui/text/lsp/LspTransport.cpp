/*
 * Turns a peer's byte stream into JSON messages and back, and hands what arrives to a handler.
 * RunLspMessageLoop calls ReadMessage, which is built on the virtual WaitForInput, ReadLine and
 * Read, and sends its answers through WriteMessage, the path requests and notifications take too.
 * The outcome of a read steers the loop: true brings a message, false leads to another pass if the
 * peer still runs, and TLspBrokenStreamError stops the transport. Writers share one lock per
 * transport, while the time-outs are held once for the process.
 */
#include "gui/text/lsp/LspTransport.h"

#include "base/core/LogEntry.h"
#include "base/core/Ptr.h"
#include "base/text/Formatting.h"
#include "base/text/String.h"
#include "gui/text/lsp/LspMessageHandler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

namespace {

using json = nlohmann::json;

constexpr const char16_t* kTransportCategory = u"LSP-Transport";
// Kept in lower case, since StartsWithIgnoringCase lowers only the text it is compared with.
constexpr std::string_view kContentLengthName = "content-length:";

void LogTransport(const char16_t* text) { WriteLogEntry(TString(kTransportCategory), TString(text)); }

void LogTransport(const char16_t* messageTemplate, const char* detail) {
  WriteLogEntry(TString(kTransportCategory),
                FormatWithString(TString(messageTemplate), TString(detail, TString::kEncodingUtf8)));
}

// ASCII only and independent of the locale: 'A' (65) becomes 'a' (97), and bytes outside A to Z
// pass unchanged.
char LowerAscii(char character) { return character >= 'A' && character <= 'Z' ? char(character + 32) : character; }

// The prefix must already be in lower case; a capital letter in it would match nothing.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (size_t index = 0; index < prefix.size(); ++index) {
    if (LowerAscii(text[index]) != prefix[index]) {
      return false;
    }
  }
  return true;
}

// Removes "\n" and "\r\n" alike. The result is a view into the caller's line, which has to outlive
// it.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// The decimal count after the header name: leading blanks skipped, reading stops at the first
// non-digit. A count beyond 64 bits is held at the largest, so that it is refused as too long
// rather than read modulo some power of two.
uint64_t ParseContentLength(std::string_view value) {
  size_t index = 0;
  while (index < value.size() && (value[index] == ' ' || value[index] == '\t')) {
    ++index;
  }
  constexpr uint64_t kLargest = UINT64_MAX;
  uint64_t count = 0;
  for (; index < value.size() && value[index] >= '0' && value[index] <= '9'; ++index) {
    const uint64_t digit = uint64_t(value[index] - '0');
    // The test comes before the multiplication, so the sum cannot wrap. For "42" the count goes 0,
    // 4, 42; once it is held at the largest value, further digits leave it there.
    count = count > (kLargest - digit) / 10 ? kLargest : count * 10 + digit;
  }
  return count;
}

// Atomic because SetTimeOuts may run on one thread while another reads a frame. ReadMessage loads
// the frame time-out once per frame, so a change takes effect with the next frame.
std::atomic<int> gFrameTimeOutMilliseconds{TLspTransport::TTimeOuts().mFrameMilliseconds};
std::atomic<int> gInputTimeOutMilliseconds{TLspTransport::TTimeOuts().mInputMilliseconds};

// The end of a frame's time once its first byte came.
class TFrameDeadline {
public:
  explicit TFrameDeadline(int milliseconds)
      : mMilliseconds(milliseconds), mEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)) {}
  int Remaining() const {
    // Rounded up, so that 0.3 ms left still gives a wait of 1 ms and 0 means the time is really
    // over. The clamp below matters too: a negative value such as -1 would ask ReadLine for a wait
    // without end.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(mEnd - std::chrono::steady_clock::now()).count();
    return int(std::max<int64_t>(left, 0));
  }
  [[noreturn]] void Expired() const {
    throw TLspBrokenStreamError("no complete frame within " + std::to_string(mMilliseconds) + " ms");
  }

private:
  int mMilliseconds;
  std::chrono::steady_clock::time_point mEnd;
};

}  // namespace

TLspTransport::TTimeOuts TLspTransport::TimeOuts() {
  TTimeOuts timeOuts;
  timeOuts.mFrameMilliseconds = gFrameTimeOutMilliseconds.load();
  timeOuts.mInputMilliseconds = gInputTimeOutMilliseconds.load();
  return timeOuts;
}

void TLspTransport::SetTimeOuts(const TTimeOuts& timeOuts) {
  gFrameTimeOutMilliseconds = timeOuts.mFrameMilliseconds;
  gInputTimeOutMilliseconds = timeOuts.mInputMilliseconds;
}

std::string TLspTransport::Frame(const json& message) {
  const std::string body = message.dump();
  // The length counts UTF-8 bytes, not characters: {"a":"é"} has 9 characters but is announced as
  // 10.
  std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  frame += body;
  return frame;
}

bool TLspTransport::WriteMessage(const json& message) {
  // Built before the lock is taken: other writers wait only for the write itself, and a message
  // that cannot be dumped throws before a byte went out.
  const std::string frame = Frame(message);
  const std::lock_guard<std::mutex> lock(mWriteLock);
  return Write(frame) > 0;
}

json TLspTransport::Notification(std::string_view method, json params) {
  json message = json::object();
  message["jsonrpc"] = "2.0";
  message["method"] = method;
  message["params"] = std::move(params);
  return message;
}

void TLspTransport::WriteNotification(std::string_view method, json params) {
  WriteMessage(Notification(method, std::move(params)));
}

// Does not wait for the answer. That arrives in RunLspMessageLoop, which passes its id to
// OnResponse or OnError, so the caller needs an id it can recognise. The id "shutdown" is reserved
// for the request whose answer ends the loop.
void TLspTransport::WriteRequest(const json& id, std::string_view method, json params) {
  json message = json::object();
  message["id"] = id;
  message["jsonrpc"] = "2.0";
  message["method"] = method;
  message["params"] = std::move(params);
  WriteMessage(message);
}

bool TLspTransport::ReadMessage(json& message) {
  message = json();
  // A server is idle most of the time: the wait for a frame to begin has no bound, the rest of
  // the frame has.
  if (!WaitForInput()) {
    return false;
  }
  // One deadline covers the header and the body. Each read gets only what is left of it, so a peer
  // that sends many short lines cannot stretch the time.
  const TFrameDeadline deadline(TimeOuts().mFrameMilliseconds);
  // The header: lines up to the empty one. Only the length counts; a server may add others
  // (a content type), and a frame without a usable length is dropped once its header ended.
  bool sawHeader = false;
  uint64_t count = 0;
  for (;;) {
    const std::string line = ReadLine(kMaximumHeaderLineLength, deadline.Remaining());
    // Asked before the line is judged: a peer that ended also leaves a line without "\n", and that
    // is a normal end, not a broken stream.
    if (!IsRunning()) {
      return false;
    }
    if (line.empty() || line.back() != '\n') {
      // Two causes leave a line without its "\n": it reached the length limit, or the time ran
      // out. The size tells them apart.
      if (line.size() >= kMaximumHeaderLineLength) {
        throw TLspBrokenStreamError("a header line longer than " + std::to_string(kMaximumHeaderLineLength) +
                                    " bytes");
      }
      deadline.Expired();
    }
    const std::string_view text = WithoutLineEnd(line);
    if (text.empty()) {
      if (sawHeader) {
        break;
      }
      // A lone line break where a header should start: no frame.
      LogTransport(u"Failed to read content length");
      return false;
    }
    sawHeader = true;
    if (StartsWithIgnoringCase(text, kContentLengthName)) {
      count = ParseContentLength(text.substr(kContentLengthName.size()));
      // Refused at once: what follows is a body that will not be read.
      if (count > kMaximumContentLength) {
        throw TLspContentTooLongError("content length " + std::to_string(count) + " exceeds the limit of " +
                                      std::to_string(kMaximumContentLength) + " bytes");
      }
    }
  }
  if (count == 0) {
    LogTransport(u"Failed to read content length");
    return false;
  }
  // The cast loses nothing, as the count is at most kMaximumContentLength here.
  const std::string body = Read(size_t(count), deadline.Remaining());
  if (!IsRunning()) {
    return false;
  }
  if (body.size() < count) {
    LogTransport(u"Failed to read content");
    deadline.Expired();
  }
  try {
    message = json::parse(body);
  } catch (const json::parse_error& error) {
    // The whole body has been consumed by now, so the next read starts at a frame boundary and
    // only this message is lost.
    message = json();
    LogTransport(u"Failed to unserialize content: %s", error.what());
    return false;
  }
  return true;
}

uint32_t RunLspMessageLoop(TLspTransport& transport, TLspMessageHandler& handler) {
  // The references keep both objects alive until the loop returns, even if their other owners let
  // go meanwhile.
  const TPtr<TLspTransport> keepTransport = &transport;
  const TPtr<TLspMessageHandler> keepHandler = &handler;
  json message;
  while (transport.IsRunning()) {
    try {
      // False covers a dropped frame as well as a stopped peer; the loop condition tells which, by
      // asking IsRunning again.
      if (!transport.ReadMessage(message)) {
        continue;
      }
      if (!message.is_object()) {
        continue;
      }
      // A message with an id is a request from the server if it also has a method, otherwise an
      // answer to one of ours. Without an id it is a notification and gets no answer.
      if (const auto idMember = message.find("id"); idMember != message.end()) {
        const json id = *idMember;
        if (const auto method = message.find("method"); method != message.end()) {
          const std::string name = method->get<std::string>();
          const auto params = message.find("params");
          const json result = handler.OnRequest(name, id, params != message.end() ? *params : json());
          json answer = json::object();
          answer["id"] = id;
          answer["jsonrpc"] = "2.0";
          answer["result"] = result;
          transport.WriteMessage(answer);
        } else if (const auto result = message.find("result"); result != message.end()) {
          handler.OnResponse(id, *result);
        } else if (const auto error = message.find("error"); error != message.end()) {
          handler.OnError(id, *error);
        }
        // Tested after the dispatch, so the handler still sees the last answer. Only the string
        // matches; a numeric id never does.
        if (id == json("shutdown")) {
          break;
        }
      } else if (const auto method = message.find("method"); method != message.end()) {
        const std::string name = method->get<std::string>();
        if (const auto params = message.find("params"); params != message.end()) {
          handler.OnNotification(name, *params);
        }
      }
    } catch (const TLspBrokenStreamError& error) {
      // Nothing after this is a frame boundary one could trust: as though the server crashed.
      LogTransport(u"Giving up the language server: %s", error.what());
      // No grace period: the peer is ended at once, which also lets blocked reads return.
      transport.Stop(0);
      break;
    } catch (const std::exception& exception) {
      // Reached, for instance, when "method" is not a string and get throws, or when the handler
      // throws. In both cases the frame was already read whole, so the loop can go on with the
      // next one.
      LogTransport(u"Caught read exception: %s", exception.what());
    }
  }
  return 0;
}
