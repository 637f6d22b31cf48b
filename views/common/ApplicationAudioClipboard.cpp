/*
 * Forwards the hook's calls to the application's audio clipboard, which a file-local lookup
 * fetches anew for each call instead of keeping a pointer. Without that clipboard the getters
 * answer false or an empty path, and the setters drop their argument.
 */
#include "views/common/ApplicationAudioClipboard.h"

#include "app/clipboard/Clipboards.h"

namespace {

// Null when the clipboard globals do not exist, so each caller tests the result before using it.
TClipboard* ApplicationAudioClipboard() {
  const TClipboardGlobals* clipboards = TClipboardGlobals::Instance();
  return clipboards ? clipboards->AudioClipboard() : nullptr;
}

}  // namespace

TApplicationAudioClipboard::TApplicationAudioClipboard() { Register(this); }

TApplicationAudioClipboard::~TApplicationAudioClipboard() { Unregister(this); }

bool TApplicationAudioClipboard::HasContent() const {
  const TClipboard* clipboard = ApplicationAudioClipboard();
  return clipboard && clipboard->HasContent();
}

void TApplicationAudioClipboard::SetContent(const std::vector<uint8_t>& bytes) {
  if (TClipboard* clipboard = ApplicationAudioClipboard()) {
    clipboard->SetContent(bytes.data(), bytes.size());
  }
}

TString TApplicationAudioClipboard::GetFilePath() const {
  const TClipboard* clipboard = ApplicationAudioClipboard();
  return clipboard ? clipboard->GetFilePath() : TString();
}

void TApplicationAudioClipboard::SetFilePath(const TString& path) {
  if (TClipboard* clipboard = ApplicationAudioClipboard()) {
    clipboard->SetFilePath(path);
  }
}
