#include "app/graphics/bitmaps/BitmapCache.h"

#include "app/graphics/bitmaps/Bitmap.h"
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
