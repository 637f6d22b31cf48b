#pragma once

// The receivers of a language server's messages. TLspMessageHandler is what the message loop
// (LspTransport.h) hands every request, notification, result and error to; TLspMapMessageHandler
// routes them to callbacks by method name or request id:
//
//   handler->SetResponseHandlers(id, [](const nlohmann::json& result) { ... }, nullptr);
//
// Each callback runs on the thread of the loop ("LSP Events") inside the plug-in instance
// context that was current where it was registered, so that it sees that instance's
// singletons; a callback that touches views posts to the GUI role. Each id is answered at
// most once: its first result or error removes both of its entries, later ones find nothing.
// A server request without a handler is answered with null; notifications are dropped.
//
// Registering (GUI thread) and dispatching (event thread) run side by side: one mutex guards
// each map, and none is held while a callback runs.

#include "base/core/ReferenceCountable.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class TLspMessageHandler : public TReferenceCountable {
public:
  ~TLspMessageHandler() override = default;

  virtual void OnNotification(const std::string& method, const nlohmann::json& params) = 0;
  // The result the server's request is answered with.
  virtual nlohmann::json OnRequest(const std::string& method, const nlohmann::json& id,
                                   const nlohmann::json& params) = 0;
  virtual void OnResponse(const nlohmann::json& id, const nlohmann::json& result) = 0;
  virtual void OnError(const nlohmann::json& id, const nlohmann::json& error) = 0;
};

class TLspMapMessageHandler : public TLspMessageHandler {
public:
  using TNotificationHandler = std::function<void(const nlohmann::json& params)>;
  using TRequestHandler = std::function<nlohmann::json(nlohmann::json id, const nlohmann::json& params)>;
  using TResultHandler = std::function<void(const nlohmann::json& result)>;
  using TErrorHandler = std::function<void(const nlohmann::json& error)>;

  static constexpr const char* kConfigurationMethod = "workspace/configuration";

  TLspMapMessageHandler() = default;

  // Adds the answer to "workspace/configuration" unless one is registered; an empty function
  // removes it.
  void SetConfigurationRequestHandler(TRequestHandler handler);
  // Adds each non-empty handler under the id unless one is registered there.
  void SetResponseHandlers(const nlohmann::json& id, TResultHandler onResult, TErrorHandler onError);
  // Whether a result or error handler waits under the id.
  bool HasResponseHandlers(const nlohmann::json& id) const;

  void OnNotification(const std::string& method, const nlohmann::json& params) override;
  nlohmann::json OnRequest(const std::string& method, const nlohmann::json& id,
                           const nlohmann::json& params) override;
  void OnResponse(const nlohmann::json& id, const nlohmann::json& result) override;
  void OnError(const nlohmann::json& id, const nlohmann::json& error) override;

private:
  template <class TCallback>
  struct TEntry {
    TCallback mCallback;
    // The global storage index of the registering thread.
    int32_t mContext = 0;
  };
  // Removes the entry under the id from the map and answers it (an empty callback when none).
  template <class TCallback>
  static TEntry<TCallback> Take(std::mutex& lock, std::map<nlohmann::json, TEntry<TCallback>>& map,
                                const nlohmann::json& id);
  // Takes both entries under the id and calls the one of the first map with the value.
  template <class TCallback, class TOther>
  static void Answer(std::mutex& lock, std::map<nlohmann::json, TEntry<TCallback>>& map, std::mutex& otherLock,
                     std::map<nlohmann::json, TEntry<TOther>>& other, const nlohmann::json& id,
                     const nlohmann::json& value);

  mutable std::mutex mNotificationLock;
  std::map<std::string, TEntry<TNotificationHandler>> mNotificationHandlers;
  mutable std::mutex mRequestLock;
  std::map<std::string, TEntry<TRequestHandler>> mRequestHandlers;
  mutable std::mutex mResultLock;
  std::map<nlohmann::json, TEntry<TResultHandler>> mResultHandlers;
  mutable std::mutex mErrorLock;
  std::map<nlohmann::json, TEntry<TErrorHandler>> mErrorHandlers;
};

// Where a request's reply goes: registered under the request's id before the request is
// written, so that no answer can come before its handler.
struct TLspReplyHandlers {
  TLspMapMessageHandler* mHandler = nullptr;
  TLspMapMessageHandler::TResultHandler mOnResult;
  TLspMapMessageHandler::TErrorHandler mOnError;
};
