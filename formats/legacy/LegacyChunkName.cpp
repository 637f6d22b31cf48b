#include "formats/legacy/LegacyChunkName.h"

#include "base/files/File.h"

#include <cstdint>
#include <vector>

bool ReadChunkName(const TString& name, TFile& file) {
  const int length = name.Length();
  const auto markerSize = static_cast<int64_t>(length) + 1;
  const int64_t start = file.Position();
  if (static_cast<int64_t>(file.Size()) - start < markerSize) {
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(markerSize));
  file.ReadExactly(bytes.data(), bytes.size());
  bool matches = bytes[static_cast<std::size_t>(length)] == 0;
  for (int i = 0; matches && i < length; ++i) {
    matches = name[i] == static_cast<char16_t>(bytes[static_cast<std::size_t>(i)]);
  }
  if (!matches) {
    file.Seek(start);
  }
  return matches;
}
