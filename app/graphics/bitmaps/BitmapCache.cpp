/*
 * Looks up shared bitmaps by a text key and creates them on demand. The throwing lookup goes
 * through Slots, which inserts an empty entry for an unknown key, while Find leaves the map as it
 * is. The static variant wraps the throwing one and turns an absent cache or an unreadable picture
 * into null.
 */
#include "app/graphics/bitmaps/BitmapCache.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"

TBitmapCache::TBitmapCache() : mEntries(8) { mEntries.max_load_factor(1.0f); }

TBitmapCache::~TBitmapCache() = default;

TString TBitmapCache::Key(const char* className, const TString& fileName) {
  return TString(className) + u":" + fileName;
}

TBitmapCache::TSlots& TBitmapCache::Slots(const TString& key) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mEntries[key.ToStdString(TString::kEncodingUtf8)];
}

TBitmapCache::TSlots* TBitmapCache::Find(const TString& key) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = mEntries.find(key.ToStdString(TString::kEncodingUtf8));
  return found == mEntries.end() ? nullptr : &found->second;
}

TRecolorableBitmap* TBitmapCache::RecolorableBitmapInSlot(const char* className, const TString& fileName,
                                                          int slot) {
  // The reference stays valid because nothing below touches the map. If the constructor throws,
  // the slot keeps what it held, so the next lookup tries the file again.
  TPtr<TBitmap>& held = Slots(Key(className, fileName))[size_t(slot)];
  if (auto* bitmap = dynamic_cast<TRecolorableBitmap*>(held.Get())) {
    return bitmap;
  }
  auto* bitmap = new TRecolorableBitmap(fileName);
  // The slot's counted pointer owns the bitmap; callers get a plain pointer.
  held = bitmap;
  return bitmap;
}

TRecolorableBitmap* TBitmapCache::RecolorableBitmapOrNull(const char* className, const TString& fileName,
                                                          int slot) {
  TBitmapCache* cache = Instance();
  if (!cache) {
    return nullptr;
  }
  try {
    return cache->RecolorableBitmapInSlot(className, fileName, slot);
  } catch (const TReadableException&) {
    return nullptr;
  }
}
