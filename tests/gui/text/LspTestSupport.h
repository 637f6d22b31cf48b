#pragma once

// What the language-server tests share: a recorder of log entries, the frames the stand-in
// server (tests/gui/text/peers/LspStandInServer.cpp) logged and its rules file, the stand-in
// installed as the resource folder's bundled server, and waiting on a condition with a
// deadline while the GUI role's queue is pumped (replies reach the views through it).

#include "base/core/LogEntry.h"
#include "base/text/String.h"
#include "gui/text/ScriptCompletionWindow.h"
#include "gui/text/ScriptHoverWindow.h"
#include "gui/text/lsp/LspService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Every log entry while it lives (any thread).
class TLspLogRecorder {
public:
  TLspLogRecorder() {
    const std::lock_guard<std::mutex> lock(Lock());
    Entries().clear();
    SetLogEntryObserver(&Record);
  }
  ~TLspLogRecorder() { SetLogEntryObserver(nullptr); }
  TLspLogRecorder(const TLspLogRecorder&) = delete;
  TLspLogRecorder& operator=(const TLspLogRecorder&) = delete;

  // The texts logged under the category.
  std::vector<std::string> Texts(const std::string& category) const {
    const std::lock_guard<std::mutex> lock(Lock());
    std::vector<std::string> texts;
    for (const auto& [entryCategory, text] : Entries()) {
      if (entryCategory == category) {
        texts.push_back(text);
      }
    }
    return texts;
  }
  // How many texts of the category start with the prefix.
  int Count(const std::string& category, const std::string& prefix) const {
    int count = 0;
    for (const std::string& text : Texts(category)) {
      count += text.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
  }
  void Clear() {
    const std::lock_guard<std::mutex> lock(Lock());
    Entries().clear();
  }

private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::pair<std::string, std::string>>& Entries() {
    static std::vector<std::pair<std::string, std::string>> entries;
    return entries;
  }
  static void Record(const TString& category, const TString& text) {
    const std::lock_guard<std::mutex> lock(Lock());
    Entries().emplace_back(category.ToStdString(TString::kEncodingUtf8), text.ToStdString(TString::kEncodingUtf8));
  }
};

// One frame as the stand-in read it: the announced length, the body and the body parsed.
struct TLspLoggedFrame {
  size_t mAnnouncedLength = 0;
  std::string mBody;
  nlohmann::json mMessage;
};

// The frames in the stand-in's log, complete ones only, in arrival order.
inline std::vector<TLspLoggedFrame> ReadStandInFrames(const std::string& folder) {
  std::ifstream file(folder + "frames.log", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<TLspLoggedFrame> frames;
  size_t at = 0;
  for (;;) {
    const size_t headerEnd = text.find("\r\n\r\n", at);
    if (headerEnd == std::string::npos) {
      break;
    }
    const std::string header = text.substr(at, headerEnd - at);
    const size_t length = std::stoul(header.substr(header.find(':') + 1));
    if (headerEnd + 4 + length > text.size()) {
      break;
    }
    TLspLoggedFrame frame;
    frame.mAnnouncedLength = length;
    frame.mBody = text.substr(headerEnd + 4, length);
    frame.mMessage = nlohmann::json::parse(frame.mBody, nullptr, false);
    frames.push_back(std::move(frame));
    at = headerEnd + 4 + length;
  }
  return frames;
}

// The logged messages with the method.
inline std::vector<nlohmann::json> StandInMessages(const std::string& folder, const std::string& method) {
  std::vector<nlohmann::json> messages;
  for (const TLspLoggedFrame& frame : ReadStandInFrames(folder)) {
    if (frame.mMessage.is_object() && frame.mMessage.value("method", std::string()) == method) {
      messages.push_back(frame.mMessage);
    }
  }
  return messages;
}

// The logged message that answers the server's request with the id.
inline nlohmann::json StandInAnswer(const std::string& folder, const nlohmann::json& id) {
  for (const TLspLoggedFrame& frame : ReadStandInFrames(folder)) {
    if (frame.mMessage.is_object() && !frame.mMessage.contains("method") && frame.mMessage.value("id", nlohmann::json()) == id) {
      return frame.mMessage;
    }
  }
  return nlohmann::json();
}

inline void WriteStandInRules(const std::string& folder, const nlohmann::json& rules) {
  std::filesystem::create_directories(folder);
  const std::string temporary = folder + "standin.json.new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << rules.dump();
  }
  std::filesystem::rename(temporary, folder + "standin.json");
}

// The stand-in as the bundled server of the resource folder (ending in '/').
inline void InstallStandInServer(const std::string& resources) {
  const std::filesystem::path folder = resources + "3rdParty/LuaLS/bin";
  std::filesystem::create_directories(folder);
  std::error_code ignored;
  std::filesystem::remove(folder / "lua-language-server", ignored);
  std::filesystem::create_symlink(LUMBO_LSP_STANDIN_SERVER, folder / "lua-language-server");
}

// The server's log folder of the test's settings folder, with its '/'.
inline std::string StandInFolder() { return TLspService::LogFolder().ToStdString(TString::kEncodingUtf8); }

// Runs pump and checks the condition until it holds; false after the time-out.
inline bool WaitUntil(const std::function<bool()>& condition, const std::function<void()>& pump,
                      int timeoutMilliseconds = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    if (pump) {
      pump();
    }
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline std::string Utf8Of(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Closes the script editor's pop-ups of the instance that are still shown.
inline void CloseScriptPopups() {
  for (TViewWindow* window : std::initializer_list<TViewWindow*>{TScriptCompletionWindow::Instance(),
                                                                 TScriptHoverWindow::Instance()}) {
    if (window && window->HasNativeWindow()) {
      window->DestroyNativeWindow();
    }
  }
}
