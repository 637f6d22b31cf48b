#include "formats/legacy/LegacyChunkName.h"

#include "base/files/File.h"
#include "base/text/ReadableException.h"

#include <algorithm>
#include <cstdint>
#include <vector>

bool ReadChunkName(const TString& name, TFile& file) {
  const int length = name.Length();
  const auto markerSize = static_cast<int64_t>(length) + 1;
  const int64_t start = file.Position();
  const int64_t left = std::max<int64_t>(static_cast<int64_t>(file.Size()) - start, 0);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min(left, markerSize)));
  if (!bytes.empty()) {
    file.ReadExactly(bytes.data(), bytes.size());
  }
  // The marker's characters and its NUL, as far as the file holds them.
  bool matches = true;
  for (std::size_t i = 0; matches && i < bytes.size(); ++i) {
    const char16_t expected = static_cast<int>(i) < length ? name[static_cast<int>(i)] : u'\0';
    matches = expected == static_cast<char16_t>(bytes[i]);
  }
  if (matches && static_cast<int64_t>(bytes.size()) == markerSize) {
    return true;
  }
  file.Seek(start);
  // The file ends inside the marker: it was cut short, not written in the older layout.
  if (matches && !bytes.empty()) {
    throw TReadableException(UnexpectedEndOfFileText());
  }
  return false;
}
