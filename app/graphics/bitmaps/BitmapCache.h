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

#include "app/events/AppGlobalStorageSlots.h"
#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"

#include <array>
#include <string>
#include <typeinfo>
#include <unordered_map>

class TBitmap;
class TRecolorableBitmap;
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

  // The owner class's shared recolourable bitmap of the file in the slot (0, 1 or 2), made on
  // the first lookup; never null. Each slot of an entry is filled by its own lookup, so an
  // owner that shows one picture in differently coloured states takes one slot per state.
  template <class TOwner, int kSlot>
  TRecolorableBitmap* GetRecolorableBitmap(const TString& fileName) {
    static_assert(kSlot >= 0 && kSlot < 3, "the cache has three slots");
    return RecolorableBitmapInSlot(typeid(TOwner).name(), fileName, kSlot);
  }
  TRecolorableBitmap* RecolorableBitmapInSlot(const char* className, const TString& fileName, int slot);
  // The same bitmap of the current instance's cache for a picture the skin may lack: null
  // without a cache or when the file cannot be read (a view then shows no picture). The one
  // find-or-null of the views.
  //
  //   if (TBitmap* icon = TBitmapCache::FindRecolorableBitmap<TMyView, 0>(TString(u"Icons/Options.bmp"))) {
  //     button->SetBitmaps(icon, icon, true);
  //   }
  template <class TOwner, int kSlot>
  static TRecolorableBitmap* FindRecolorableBitmap(const TString& fileName) {
    static_assert(kSlot >= 0 && kSlot < 3, "the cache has three slots");
    return RecolorableBitmapOrNull(typeid(TOwner).name(), fileName, kSlot);
  }
  static TRecolorableBitmap* RecolorableBitmapOrNull(const char* className, const TString& fileName,
                                                     int slot);
  void Clear() { mEntries.clear(); }

private:
  std::unordered_map<std::string, TSlots> mEntries;
};
