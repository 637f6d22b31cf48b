/*
 * Stores a small record naming a plug-in in a file, and takes it back later. The layout is a
 * 32-bit architecture number followed by two UTF-8 texts, each behind its 32-bit byte count, all
 * low byte first. Encoding and decoding must keep the same field order, since nothing in the file
 * labels the fields.
 */
#include "hosting/host/PluginCrashMarker.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

void CrashMarkerPutU32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
}

bool CrashMarkerGetU32(const std::vector<uint8_t>& bytes, std::size_t& position, uint32_t& value) {
  // Callers keep position within the size, so the subtraction cannot wrap.
  if (bytes.size() - position < 4) {
    return false;
  }
  value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(bytes[position + i]) << (8 * i);
  }
  position += 4;
  return true;
}

bool CrashMarkerGetText(const std::vector<uint8_t>& bytes, std::size_t& position, TString& text) {
  uint32_t length = 0;
  // Compares with the bytes left instead of adding to position, so a huge damaged length is
  // refused before anything is read.
  if (!CrashMarkerGetU32(bytes, position, length) || length > bytes.size() - position) {
    return false;
  }
  text = TString();
  if (length > 0) {
    text.AssignBytes(bytes.data() + position, static_cast<int>(length), TString::kEncodingUtf8);
  }
  position += length;
  return true;
}

void CrashMarkerPutText(std::vector<uint8_t>& bytes, const TString& text) {
  const std::vector<uint8_t> utf8 = text.ToBytes(TString::kEncodingUtf8);
  CrashMarkerPutU32(bytes, static_cast<uint32_t>(utf8.size()));
  bytes.insert(bytes.end(), utf8.begin(), utf8.end());
}

}  // namespace

std::vector<uint8_t> TPluginCrashMarker::Encode() const {
  // Type 2, key "ab" and an empty text take 4 + 4 + 2 + 4 = 14 bytes.
  std::vector<uint8_t> bytes;
  CrashMarkerPutU32(bytes, static_cast<uint32_t>(mPluginType));
  CrashMarkerPutText(bytes, mFailureKey);
  CrashMarkerPutText(bytes, mDisplayText);
  return bytes;
}

bool TPluginCrashMarker::Decode(const std::vector<uint8_t>& bytes) {
  std::size_t position = 0;
  uint32_t type = 0;
  // Stops at the first field that fails, so on false the key may already be replaced while the
  // type is unchanged. Bytes after the last text are ignored.
  if (!CrashMarkerGetU32(bytes, position, type) || !CrashMarkerGetText(bytes, position, mFailureKey) ||
      !CrashMarkerGetText(bytes, position, mDisplayText)) {
    return false;
  }
  // Read as signed, then clamped into the architectures.
  const int32_t signedType = static_cast<int32_t>(type);
  // A stored 0xFFFFFFFF reads as -1 and becomes 0; 9 becomes 4.
  mPluginType = signedType < 0 ? 0 : (signedType > 4 ? 4 : signedType);
  return true;
}

bool WritePluginCrashMarker(const TString& path, const TPluginCrashMarker& marker) {
  const std::vector<uint8_t> bytes = marker.Encode();
  const int file = ::open(path.CString(TString::kEncodingUtf8), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) {
    return false;
  }
  bool written = ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The sync comes first in the expression so that it runs even after a short write; either
  // failure makes the result false.
  written = ::fsync(file) == 0 && written;
  ::close(file);
  return written;
}

TPluginCrashMarkerRead TakePluginCrashMarker(const TString& path, TPluginCrashMarker& marker) {
  const std::string native = path.ToStdString(TString::kEncodingUtf8);
  std::FILE* file = std::fopen(native.c_str(), "rb");
  if (!file) {
    return TPluginCrashMarkerRead::kNone;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  std::size_t count = 0;
  // A marker is small; anything beyond a megabyte is damaged anyway.
  while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0 && bytes.size() < (1u << 20)) {
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  std::fclose(file);
  // Deleted before decoding, so a damaged marker is reported once and not met again on the next
  // start.
  std::remove(native.c_str());
  return marker.Decode(bytes) ? TPluginCrashMarkerRead::kRead : TPluginCrashMarkerRead::kDamaged;
}

void RemovePluginCrashMarker(const TString& path) { std::remove(path.ToStdString(TString::kEncodingUtf8).c_str()); }
