/*
 * Holds clipboard bytes in memory so that tests can inspect and replace what the model copies.
 * Registering a document type name adds an empty clipboard under it, and the model and the tests
 * then reach the same object through that name. The hook is registered from its constructor to its
 * destructor, so it must be alive while the tested code uses the clipboard.
 */
#pragma once

// The application's clipboards as the model tests see them: a hook that keeps one in-memory
// clipboard per registered document type name and counts every write.

#include "base/text/String.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMemoryClipboard : public TApplicationClipboard {
public:
  bool HasContent() const override { return !mBytes.empty(); }
  std::vector<uint8_t> GetContent() const override { return mBytes; }
  void SetContent(const std::vector<uint8_t>& bytes) override {
    mBytes = bytes;
    ++mWrites;
  }

  std::string Text() const { return std::string(mBytes.begin(), mBytes.end()); }
  // Leaves mWrites alone, so a test can plant content and still count just the writes made through
  // SetContent.
  void SetText(const std::string& text) { mBytes.assign(text.begin(), text.end()); }

  std::vector<uint8_t> mBytes;
  int mWrites = 0;
};

// Registers itself for the current instance while it lives.
class TMemoryClipboardHook : public TApplicationClipboardHook {
public:
  TMemoryClipboardHook() { Register(this); }
  ~TMemoryClipboardHook() override { Unregister(this); }
  TMemoryClipboardHook(const TMemoryClipboardHook&) = delete;
  TMemoryClipboardHook& operator=(const TMemoryClipboardHook&) = delete;

  void RegisterClipboardType(const TString& documentTypeName) override {
    // Both vectors grow together, so one index finds a name and its clipboard. A name registered
    // twice gets a second clipboard that Find does not reach, because the first match wins.
    mNames.push_back(documentTypeName.ToStdString(TString::kEncodingUtf8));
    mClipboards.push_back(std::make_unique<TMemoryClipboard>());
  }
  TApplicationClipboard* FindClipboardOfType(const TString& documentTypeName) override {
    return Find(documentTypeName.ToStdString(TString::kEncodingUtf8));
  }
  int SelectedSlot() const override { return mSelectedSlot; }
  TMemoryClipboard* Find(const std::string& name) const {
    for (std::size_t i = 0; i < mNames.size(); ++i) {
      if (mNames[i] == name) {
        return mClipboards[i].get();
      }
    }
    return nullptr;
  }

  std::vector<std::string> mNames;
  // Held by pointer so that a clipboard already handed out keeps its address when the vector
  // grows.
  std::vector<std::unique_ptr<TMemoryClipboard>> mClipboards;
  int mSelectedSlot = 0;
};
