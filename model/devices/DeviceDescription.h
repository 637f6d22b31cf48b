#pragma once

// TDeviceDescription: the record of one device kind in the device factory: where it is filed
// (the device path, "Audio/Effects/Native" for the native effects, "Audio/Effects/VST" for
// hosted VST effects), its name within that path, the names the device lists show, its
// visibility and favourite state, the document class its devices have, and the creator that
// makes a new device of the kind. A plain value, copied freely.
//
// A device key is a pair of texts: (path, name) when it names a kind, two texts chosen by the
// path's owner when it names one of the kind's presets.

#include "base/core/Ptr.h"
#include "base/text/String.h"

#include <cstdint>
#include <functional>
#include <vector>

class TFilterDevice;

struct TDeviceKey {
  TString mFirst;
  TString mSecond;

  bool operator==(const TDeviceKey& other) const {
    return mFirst == other.mFirst && mSecond == other.mSecond;
  }
};

// A preset of a device kind, named by its preset and its library; both empty for the device
// without a preset.
struct TDevicePresetRef {
  TString mPresetName;
  TString mLibraryName;

  bool IsEmpty() const { return mPresetName.IsEmpty() && mLibraryName.IsEmpty(); }
};

struct TDeviceDescription {
  // Makes a new device of the kind; the factory's creation context tells it which kind.
  using TCreator = std::function<TPtr<TFilterDevice>()>;

  // Visibility: kept only for old songs, hidden by the user, shown.
  static constexpr int32_t kCompatibilityOnly = 0;
  static constexpr int32_t kHidden = 1;
  static constexpr int32_t kVisible = 2;

  TString mDevicePath;
  TString mDeviceName;
  TString mDisplayName;
  TString mShortDisplayName;
  TString mFavoriteDisplayName;
  int32_t mVisibility = kVisible;
  bool mIsFavorite = false;
  std::vector<TDeviceKey> mFavoritePresets;
  // Carried with the record for its owner; the factory does not read it.
  std::vector<TDeviceKey> mOwnerKeys;
  // Hosted plug-ins: the plug-in runs in the separate server process.
  uint64_t mBridged = 0;
  // The class name of the documents the creator makes ("TFilter2Device"); hosted plug-ins
  // share one.
  TString mTypeName;
  TCreator mCreator;

  TDeviceKey Key() const { return {mDevicePath, mDeviceName}; }
};

// The description's path lies at or below `path`: as many "/" and equal, or more "/" and
// beginning with it (case matters). "Audio/Effects" matches "Audio/Effects/Native" and
// "Audio/Effects/VST", never "Audio/Generators/VST"; "Audio/Effects/Native" matches itself only.
bool PathMatches(const TString& path, const TString& descriptionPath);
inline bool PathMatches(const TString& path, const TDeviceDescription& description) {
  return PathMatches(path, description.mDevicePath);
}

// The kind is a favourite, or the key equals one of its favourite presets (both texts exactly).
bool IsFavorite(const TDeviceDescription& description, const TDeviceKey& presetKey);
// The description's path and name equal the key's texts exactly.
bool SameKey(const TDeviceDescription& description, const TDeviceKey& key);
inline bool DifferentKey(const TDeviceDescription& description, const TDeviceKey& key) {
  return !SameKey(description, key);
}
// By the first text, then by the second, comparing UTF-16 units.
bool DescriptionKeyLess(const TDeviceKey& a, const TDeviceKey& b);
// The trimmed part after the last ':' ("VST: Synth 1" gives "Synth 1"); the whole text when it
// has no ':' or ends with it. Device headers show plug-in names with it.
TString NameAfterLastColon(const TString& text);
