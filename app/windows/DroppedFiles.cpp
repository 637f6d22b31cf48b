/*
 * Turns the URI list of a drag and drop into local file paths. ParseDroppedUriList splits the text
 * into lines and passes each URI to DroppedUriToPath, which checks the scheme and host, decodes
 * percent escapes and verifies the result as UTF-8. An empty string signals a refused URI; the
 * refusal is logged and the remaining lines are still read.
 */
#include "app/windows/DroppedFiles.h"

#include "base/core/LogEntry.h"

#include <string>

namespace {

void LogDropRefusal(const std::string& what, std::string_view uri) {
  // The URI goes to the log cut short: a hostile list must not flood it.
  constexpr size_t kShownLength = 200;
  const std::string shown(uri.substr(0, kShownLength));
  WriteLogEntry(TString(u"Application"),
                TString(("Dropped file skipped (" + what + "): " + shown).c_str(), TString::kEncodingUtf8));
}

// Returns -1 for anything but a hex digit, which the escape decoder uses as its error mark.
int HexDigitValue(char character) {
  if (character >= '0' && character <= '9') {
    return character - '0';
  }
  if (character >= 'a' && character <= 'f') {
    return character - 'a' + 10;
  }
  if (character >= 'A' && character <= 'F') {
    return character - 'A' + 10;
  }
  return -1;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no NUL.
bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead == 0) {
      return false;
    }
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // Checked before the loop below, which would otherwise read past the end of a sequence that is
    // cut short.
    if (i + length > text.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length, this is the smallest code that needs that many bytes. The bytes
    // C0 AF decode to 0x2F, below the 0x80 required for length 2, and are refused as overlong; E2
    // 82 AC gives 0x20AC and passes.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

TString DroppedUriToPath(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() || uri.substr(0, kScheme.size()) != kScheme) {
    LogDropRefusal("not a file URI", uri);
    return TString();
  }
  const std::string_view rest = uri.substr(kScheme.size());
  const size_t slash = rest.find('/');
  const std::string_view host = rest.substr(0, slash);
  if (slash == std::string_view::npos || !(host.empty() || host == "localhost")) {
    LogDropRefusal("not a local file", uri);
    return TString();
  }
  const std::string_view encoded = rest.substr(slash);
  std::string path;
  path.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      path.push_back(encoded[i]);
      continue;
    }
    // Both digits must lie inside the text, and the second is read only when the first is valid.
    // "%20" gives 2 * 16 + 0 = 32, a space.
    const int high = i + 2 < encoded.size() ? HexDigitValue(encoded[i + 1]) : -1;
    const int low = high >= 0 ? HexDigitValue(encoded[i + 2]) : -1;
    if (low < 0) {
      LogDropRefusal("bad percent escape", uri);
      return TString();
    }
    path.push_back(static_cast<char>(high * 16 + low));
    // Steps over the two digits; the loop's own increment steps over the percent sign.
    i += 2;
  }
  // Tested after decoding, since escapes can produce any byte. It also stops "%00", which would
  // end the path early in the c_str() call below.
  if (!IsValidUtf8(path)) {
    LogDropRefusal("not UTF-8", uri);
    return TString();
  }
  return TString(path.c_str(), TString::kEncodingUtf8);
}

TStringDeque ParseDroppedUriList(std::string_view list) {
  TStringDeque paths;
  // A list that is too long is refused whole, not cut, so no path is taken from a line that was
  // split in the middle.
  if (list.size() > kMaxDroppedUriListBytes) {
    WriteLogEntry(TString(u"Application"), TString(u"Dropped file list refused: larger than 1 MB"));
    return paths;
  }
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string_view::npos) {
      end = list.size();
    }
    std::string_view line = list.substr(start, end - start);
    // Moved on before the skips below, so that continue cannot repeat a line. For a last line
    // without a line feed this lands past the end and finishes the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // In a URI list, lines that begin with '#' are comments.
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const TString path = DroppedUriToPath(line);
    if (!path.IsEmpty()) {
      paths.push_back(path);
    }
  }
  return paths;
}
