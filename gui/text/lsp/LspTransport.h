#pragma once

// TLspTransport: the message channel to a language server. JSON-RPC 2.0 messages travel as
// frames: a "Content-Length: " header line with the body's byte count, an empty line, and the
// body as compact UTF-8 JSON. A derived class supplies the byte operations (TLspClient does so
// over a child process's pipes); the framing, parsing and the message loop are here.
//
//   RunLspMessageLoop(*client, *handler);   // on the "LSP Events" thread, until the peer stops
//
// Reading: header lines up to the empty line; the count comes from the "Content-Length" line
// in any letter case, every other header line is skipped, so a frame with a content-type line
// is read like any other. A count of 0 or none and a body that is no JSON are logged under
// "LSP-Transport" and the frame is dropped. Everything the server sends is outside input, and
// some of it leaves no way back into step with the frames: a count above
// kMaximumContentLength (refused before anything is allocated), a header line longer than
// kMaximumHeaderLineLength, and a frame that is not complete within the frame time-out once its
// first byte came. Each raises TLspBrokenStreamError; the loop then gives the server up
// (stops it, as if it had crashed: the service starts a new one when next asked).
//
// Writing: requests are {"id", "jsonrpc", "method", "params"}, notifications {"jsonrpc",
// "method", "params"} and answers to the server's requests {"id", "jsonrpc", "result"}, the
// members in ascending key order as the JSON library keeps them; params default to null.
// One lock per transport keeps every frame whole although the GUI thread and the event thread
// both write.

#include "base/core/ReferenceCountable.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

class TLspMessageHandler;

// The server's output can no longer be read as frames.
class TLspBrokenStreamError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A frame announced a body longer than the transport takes.
class TLspContentTooLongError : public TLspBrokenStreamError {
public:
  using TLspBrokenStreamError::TLspBrokenStreamError;
};

class TLspTransport : public TReferenceCountable {
public:
  static constexpr uint32_t kMaximumContentLength = 16 * 1024 * 1024;
  static constexpr size_t kMaximumHeaderLineLength = 4096;

  // How long a server may take: to complete a frame once its first byte came, and to take the
  // next byte of what is written to it (TLspClient gives up a server that takes none for so long).
  struct TTimeOuts {
    int mFrameMilliseconds = 10000;
    int mInputMilliseconds = 10000;
  };
  static TTimeOuts TimeOuts();
  // For the whole process (tests shorten them).
  static void SetTimeOuts(const TTimeOuts& timeOuts);

  ~TLspTransport() override = default;

  // ---- the byte operations of the peer
  // While the peer can still deliver and accept bytes.
  virtual bool IsRunning() = 0;
  // Waits up to the time-out for the peer to end by itself, then ends it and closes both
  // channels, so that blocked reads return.
  virtual void Stop(int timeoutMilliseconds) = 0;
  // Waits, as long as the peer runs, until it has bytes to read: false when it stopped first.
  virtual bool WaitForInput() = 0;
  // The next line with its "\n", of at most maximumLength bytes (of a longer one its first
  // maximumLength bytes, without "\n"); when the time-out (-1: none) runs out, what arrived,
  // without "\n"; what arrived when the peer ended first.
  virtual std::string ReadLine(size_t maximumLength, int timeoutMilliseconds) = 0;
  // count bytes; fewer only when the peer ended, reading failed or the time-out ran out.
  virtual std::string Read(size_t count, int timeoutMilliseconds) = 0;
  // All bytes; the number written (fewer on failure).
  virtual size_t Write(const std::string& data) = 0;

  // ---- messages
  // One frame into message (reset first); false when none could be read (logged, except when
  // the peer stopped). Waits without bound for a frame to begin, then at most the frame
  // time-out for the rest of it. May throw TLspBrokenStreamError and std::bad_alloc.
  bool ReadMessage(nlohmann::json& message);
  // Frames and writes the message in one Write under the write lock; true when a byte went
  // out. Invalid UTF-8 in a string throws the library's type error.
  bool WriteMessage(const nlohmann::json& message);
  void WriteNotification(std::string_view method, nlohmann::json params);
  void WriteRequest(const nlohmann::json& id, std::string_view method, nlohmann::json params);

  // The frame of a message as it goes on the wire.
  static std::string Frame(const nlohmann::json& message);
  // The message of a notification.
  static nlohmann::json Notification(std::string_view method, nlohmann::json params);

private:
  std::mutex mWriteLock;
};

// Reads and dispatches messages on the calling thread while the transport runs, until an
// answer or request with the id "shutdown" was handled. Requests are answered with the
// handler's result. A broken stream is logged as "Giving up the language server: %s", the
// transport is stopped at once and the loop ends; any other standard exception in a pass is
// logged as "Caught read exception: %s" and the next pass goes on. Holds a reference to both
// while it runs; answers 0.
uint32_t RunLspMessageLoop(TLspTransport& transport, TLspMessageHandler& handler);
