#pragma once

// The crash marker "LastLoadedPlug.txt": written just before a plug-in file is opened for
// scanning and removed right after, so that a crash inside the plug-in leaves it behind for
// the next start. Its bytes: the architecture index as a 32-bit little-endian number, then two
// strings, each a 32-bit little-endian byte count and that many UTF-8 bytes without a
// terminator: the failure key (the plug-in path, or "path(sub identifier)" for a member of a
// container file), then the text shown to the user.
//
// The file is outside input: every length is checked against the bytes the file holds.

#include "base/text/String.h"

#include <cstdint>
#include <vector>

struct TPluginCrashMarker {
  static constexpr const char16_t* kFileName = u"LastLoadedPlug.txt";

  int32_t mPluginType = 0;
  TString mFailureKey;
  TString mDisplayText;

  std::vector<uint8_t> Encode() const;
  // False when the bytes are short or a length field claims more than they hold. An
  // architecture outside 0 .. 4 is clamped into it.
  bool Decode(const std::vector<uint8_t>& bytes);
};

enum class TPluginCrashMarkerRead : int { kNone = 0, kRead = 1, kDamaged = 2 };

// Writes the marker and flushes it to disk; false when the file could not be written.
bool WritePluginCrashMarker(const TString& path, const TPluginCrashMarker& marker);
// Reads and deletes the marker; kNone when there is none.
TPluginCrashMarkerRead TakePluginCrashMarker(const TString& path, TPluginCrashMarker& marker);
void RemovePluginCrashMarker(const TString& path);
