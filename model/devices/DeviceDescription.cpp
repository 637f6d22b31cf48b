/*
 * Compares device paths and keys for filtering, favourites and sorting, and shortens names for
 * display. The functions keep no state and work only on their arguments.
 */
#include "model/devices/DeviceDescription.h"

#include "base/text/TextOrdering.h"

bool PathMatches(const TString& path, const TString& descriptionPath) {
  const int pathSlashes = path.CountChar(u'/');
  const int descriptionSlashes = descriptionPath.CountChar(u'/');
  // At equal depth a mere prefix is not enough. A description with fewer slashes than the path
  // never matches.
  if (descriptionSlashes == pathSlashes) {
    return descriptionPath == path;
  }
  // The empty path begins every path: it names the whole catalogue.
  return descriptionSlashes > pathSlashes && (path.IsEmpty() || descriptionPath.StartsWith(path));
}

bool IsFavorite(const TDeviceDescription& description, const TDeviceKey& presetKey) {
  // A favourite kind makes every preset key count as favourite, so the list is not searched.
  if (description.mIsFavorite) {
    return true;
  }
  for (const TDeviceKey& key : description.mFavoritePresets) {
    if (key == presetKey) {
      return true;
    }
  }
  return false;
}

bool SameKey(const TDeviceDescription& description, const TDeviceKey& key) {
  return description.mDevicePath == key.mFirst && description.mDeviceName == key.mSecond;
}

// The second texts decide only when the first are equal: ("A", "Z") comes before ("B", "A").
bool DescriptionKeyLess(const TDeviceKey& a, const TDeviceKey& b) {
  const int first = CompareStrings(a.mFirst, b.mFirst);
  return first != 0 ? first < 0 : CompareStrings(a.mSecond, b.mSecond) < 0;
}

TString NameAfterLastColon(const TString& text) {
  const int colon = text.FindChar(u':', text.Length() - 1, true);
  if (colon < 0 || colon == text.Length() - 1) {
    return text;
  }
  TString name = text.SubString(colon + 1);
  name.Trim();
  return name;
}
