/*
 * Converts between TString and the fixed-size UTF-8 buffers of the host interface, bounding both
 * the write and the read.
 */
#include "shell/vst2/VstTexts.h"

#include <algorithm>
#include <cstring>
#include <string>

void CopyVstText(const TString& text, char* buffer, int size) {
  if (!buffer || size <= 0) {
    return;
  }
  const std::string bytes = text.ToStdString(TString::kEncodingUtf8);
  std::size_t length = std::min(bytes.size(), static_cast<std::size_t>(size - 1));
  if (length < bytes.size()) {
    // Back to the start of the character that does not fit whole.
    while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) {
      // With size 3, "aé" (61 C3 A9) starts at length 2; A9 is a continuation byte, so only "a" is
      // copied.
      --length;
    }
  }
  std::memcpy(buffer, bytes.data(), length);
  buffer[length] = 0;
}

TString ReadVstText(const char* text, int limit) {
  if (!text) {
    return TString();
  }
  const std::size_t length = strnlen(text, static_cast<std::size_t>(limit));
  return TString(std::string(text, length).c_str(), TString::kEncodingUtf8);
}
