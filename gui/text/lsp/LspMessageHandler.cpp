/*
 * Keeps callbacks in maps and calls the one that fits each message of the server. Registration
 * stores a callback with the caller's global storage index; dispatch finds the entry under the
 * map's mutex, releases the mutex, enters the stored context and calls. Notification and request
 * entries are copied and stay for the next message, while result and error entries are taken out.
 */
#include "gui/text/lsp/LspMessageHandler.h"

#include "base/globals/GlobalStorage.h"

#include <utility>

using json = nlohmann::json;

void TLspMapMessageHandler::SetConfigurationRequestHandler(TRequestHandler handler) {
  const std::lock_guard<std::mutex> lock(mRequestLock);
  if (!handler) {
    mRequestHandlers.erase(kConfigurationMethod);
    return;
  }
  // try_emplace keeps a handler that is already there, so replacing one takes two calls: an empty
  // function first, then the new handler.
  mRequestHandlers.try_emplace(kConfigurationMethod, TEntry<TRequestHandler>{std::move(handler), CurrentGlobalStorageIndex()});
}

void TLspMapMessageHandler::SetResponseHandlers(const json& id, TResultHandler onResult, TErrorHandler onError) {
  const int32_t context = CurrentGlobalStorageIndex();
  if (onResult) {
    const std::lock_guard<std::mutex> lock(mResultLock);
    // The JSON library compares numbers by value, so the signed 5 stored here is found by the
    // unsigned 5 that parsing a reply gives; the string "5" would be another key.
    mResultHandlers.try_emplace(id, TEntry<TResultHandler>{std::move(onResult), context});
  }
  if (onError) {
    const std::lock_guard<std::mutex> lock(mErrorLock);
    mErrorHandlers.try_emplace(id, TEntry<TErrorHandler>{std::move(onError), context});
  }
}

bool TLspMapMessageHandler::HasResponseHandlers(const json& id) const {
  {
    const std::lock_guard<std::mutex> lock(mResultLock);
    if (mResultHandlers.count(id) != 0) {
      return true;
    }
  }
  const std::lock_guard<std::mutex> lock(mErrorLock);
  return mErrorHandlers.count(id) != 0;
}

template <class TCallback>
TLspMapMessageHandler::TEntry<TCallback> TLspMapMessageHandler::Take(std::mutex& lock,
                                                                     std::map<json, TEntry<TCallback>>& map,
                                                                     const json& id) {
  // Finding, moving out and erasing happen under one lock, so of two calls for the same id only
  // one gets the callback.
  const std::lock_guard<std::mutex> guard(lock);
  const auto found = map.find(id);
  if (found == map.end()) {
    return {};
  }
  TEntry<TCallback> entry = std::move(found->second);
  map.erase(found);
  return entry;
}

void TLspMapMessageHandler::OnNotification(const std::string& method, const json& params) {
  TEntry<TNotificationHandler> entry;
  {
    const std::lock_guard<std::mutex> lock(mNotificationLock);
    const auto found = mNotificationHandlers.find(method);
    if (found == mNotificationHandlers.end()) {
      return;
    }
    // Copied, not moved, since the entry serves later notifications too; the copy stays callable
    // if the map changes during the call.
    entry = found->second;
  }
  const TGlobalStorageScope scope(entry.mContext);
  entry.mCallback(params);
}

json TLspMapMessageHandler::OnRequest(const std::string& method, const json& id, const json& params) {
  TEntry<TRequestHandler> entry;
  {
    const std::lock_guard<std::mutex> lock(mRequestLock);
    const auto found = mRequestHandlers.find(method);
    if (found == mRequestHandlers.end()) {
      return json();
    }
    entry = found->second;
  }
  const TGlobalStorageScope scope(entry.mContext);
  return entry.mCallback(id, params);
}

template <class TCallback, class TOther>
void TLspMapMessageHandler::Answer(std::mutex& lock, std::map<json, TEntry<TCallback>>& map, std::mutex& otherLock,
                                   std::map<json, TEntry<TOther>>& other, const json& id, const json& value) {
  // Both entries go before the callback runs: a later answer for the id finds nothing, and the
  // callback may register handlers of its own.
  TEntry<TCallback> entry = Take(lock, map, id);
  // The counterpart is destroyed uncalled, after its map's mutex is released.
  Take(otherLock, other, id);
  if (entry.mCallback) {
    const TGlobalStorageScope scope(entry.mContext);
    entry.mCallback(value);
  }
}

void TLspMapMessageHandler::OnResponse(const json& id, const json& result) {
  Answer(mResultLock, mResultHandlers, mErrorLock, mErrorHandlers, id, result);
}

void TLspMapMessageHandler::OnError(const json& id, const json& error) {
  // The pairs go in the opposite order to OnResponse. The two cannot deadlock, because Take holds
  // one mutex at a time.
  Answer(mErrorLock, mErrorHandlers, mResultLock, mResultHandlers, id, error);
}
