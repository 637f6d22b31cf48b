#pragma once

// TBitmapCache: the bitmaps that the views of one plug-in instance share. A view looks its
// picture up under "<view class>:<file name>" (Key), makes it (usually a TRecolorableBitmap)
// when the key is missing, stores it in the first of the entry's three slots and shares it
// from then on; the other two slots hold variants the view keeps beside it.
//
//   TBitmapCache::TSlots& slots = TBitmapCache::Instance()->Slots(TBitmapCache::Key("TIcon", name));
//   if (!slots[0]) slots[0] = new TRecolorableBitmap(name);
//
// GUI thread only.

#include "app/AppGlobalStorageSlots.h"
#include "base/core/Ptr.h"
#include "base/core/Singleton.h"

#include <array>
#include <string>
#include <unordered_map>

class TBitmap;
class TString;

class TBitmapCache : public TSingleton<TBitmapCache> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotBitmapCache;
  using TSlots = std::array<TPtr<TBitmap>, 3>;

  TBitmapCache();
  ~TBitmapCache() override;

  static TString Key(const char* className, const TString& fileName);

  // The entry of the key, made empty when missing.
  TSlots& Slots(const TString& key);
  // The entry, or null when missing.
  TSlots* Find(const TString& key);
  size_t EntryCount() const { return mEntries.size(); }
  void Clear() { mEntries.clear(); }

private:
  std::unordered_map<std::string, TSlots> mEntries;
};
