#include "gui/text/lsp/DocumentUri.h"

namespace lsp {

namespace {

constexpr std::string_view kFileScheme = "file://";

bool IsPlainPathByte(unsigned char byte) {
  // Byte classification of our own: the C library's would follow a locale a script may change.
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '.' || byte == '_' || byte == '-' || byte == '*';
}

int HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return 0;
}

}  // namespace

std::string PercentEncodePath(std::string_view path) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(path.size());
  for (const char character : path) {
    const auto byte = static_cast<unsigned char>(character == '\\' ? '/' : character);
    if (byte == '/') {
      if (result.empty() || result.back() != '/') {
        result.push_back('/');
      }
    } else if (IsPlainPathByte(byte)) {
      result.push_back(static_cast<char>(byte));
    } else {
      // A space too: a "+" would read back as a plus sign in the server and name another file.
      result.push_back('%');
      result.push_back(kHexDigits[byte >> 4]);
      result.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return result;
}

std::string PathToUri(std::string_view path) {
  if (path.empty()) {
    return std::string();
  }
  std::string encoded = PercentEncodePath(path);
  // The URI's own slash before the path is the absolute path's leading one.
  if (encoded.empty() || encoded.front() != '/') {
    encoded.insert(encoded.begin(), '/');
  }
  return std::string(kFileScheme) + encoded;
}

std::string PercentDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t index = 0; index < text.size(); ++index) {
    const char character = text[index];
    if (character == '%' && text.size() - index > 2) {
      result.push_back(static_cast<char>(HexDigitValue(text[index + 1]) * 16 + HexDigitValue(text[index + 2])));
      index += 2;
    } else if (character == '+') {
      result.push_back(' ');
    } else {
      result.push_back(character);
    }
  }
  return result;
}

std::string UriToPath(std::string_view uri) {
  std::string decoded = PercentDecode(uri);
  const std::string_view text(decoded);
  if (!text.starts_with("file:///")) {
    return decoded;
  }
  // "file:////home/x" as well as "file:///home/x" name /home/x.
  const size_t pathStart = text.find_first_not_of('/', kFileScheme.size());
  const std::string_view path = pathStart == std::string_view::npos ? std::string_view() : text.substr(pathStart);
  return "/" + std::string(path);
}

bool IsSameDocumentUri(std::string_view a, std::string_view b) {
  // Byte for byte: a conversion to text would make distinct undecodable names equal.
  return UriToPath(a) == UriToPath(b);
}

}  // namespace lsp
