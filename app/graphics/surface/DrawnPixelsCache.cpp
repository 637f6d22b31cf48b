/*
 * Replays a drawing by comparing and copying pixels instead of running the routine again. A scope
 * completes the caller's key with the surface's state and looks it up: if the entry's earlier
 * pixels match the clip, its later pixels are copied in; otherwise the clip may be saved as the
 * "before" half, and Keep() adds the "after" half once the caller has drawn. The surface's pixel
 * memory must therefore stay available from the scope's construction until Keep(). Entries share
 * one byte budget and one clock, and spent key buffers go back to a pool per thread.
 */
#include "app/graphics/surface/DrawnPixelsCache.h"

#include "app/graphics/surface/PixelCopySurface.h"
#include "base/text/String.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace {

int BytesPerPixel(const TPixelCopySurface& surface) {
  const int depth = surface.PixelCopy()->Format().mBitDepth;
  // Every depth other than 32 and 24 counts as two bytes.
  return depth == 32 ? 4 : (depth == 24 ? 3 : 2);
}

// With a pitch of 4096 and 4 bytes per pixel, row 2 of a region at (10, 5) starts at 7 · 4096 + 40
// = 28712. The casts to ptrdiff_t come first so that the products are not formed in int.
uint8_t* RowOf(const TPixelCopySurface& surface, const TRectT<int>& region, int row, int bytesPerPixel) {
  return surface.Pixels() + ptrdiff_t(region.mY + row) * surface.Pitch() +
         ptrdiff_t(region.mX) * bytesPerPixel;
}

// Kept pixels are packed without the surface's row padding, so this is the stride within a kept
// block, while RowOf steps by the pitch.
size_t RowBytes(const TPixelCopySurface& surface, const TRectT<int>& region) {
  return size_t(region.mWidth) * size_t(BytesPerPixel(surface));
}

void CopyOut(const TPixelCopySurface& surface, const TRectT<int>& region, uint8_t* pixels) {
  const int bytes = BytesPerPixel(surface);
  const size_t rowBytes = RowBytes(surface, region);
  for (int row = 0; row < region.mHeight; ++row) {
    std::memcpy(pixels + rowBytes * size_t(row), RowOf(surface, region, row, bytes), rowBytes);
  }
}

bool Holds(const TPixelCopySurface& surface, const TRectT<int>& region, const uint8_t* pixels, size_t size) {
  const int bytes = BytesPerPixel(surface);
  const size_t rowBytes = RowBytes(surface, region);
  // Checked first, as the comparison below would read past a block made for a smaller region or a
  // shallower format.
  if (size != rowBytes * size_t(region.mHeight)) {
    return false;
  }
  for (int row = 0; row < region.mHeight; ++row) {
    if (std::memcmp(pixels + rowBytes * size_t(row), RowOf(surface, region, row, bytes), rowBytes) != 0) {
      return false;
    }
  }
  return true;
}

void CopyIn(const TPixelCopySurface& surface, const TRectT<int>& region, const uint8_t* pixels) {
  const int bytes = BytesPerPixel(surface);
  const size_t rowBytes = RowBytes(surface, region);
  for (int row = 0; row < region.mHeight; ++row) {
    std::memcpy(RowOf(surface, region, row, bytes), pixels + rowBytes * size_t(row), rowBytes);
  }
}

}  // namespace

// ---- TDrawnPixelsKey

namespace {

// On the heap: a plug-in's thread-local storage comes from the loader's small static block.
std::vector<std::vector<uint64_t>>& SpareKeyRooms() {
  thread_local std::unique_ptr<std::vector<std::vector<uint64_t>>> rooms;
  if (!rooms) {
    rooms = std::make_unique<std::vector<std::vector<uint64_t>>>();
  }
  return *rooms;
}

}  // namespace

TDrawnPixelsKey::TDrawnPixelsKey() {
  std::vector<std::vector<uint64_t>>& rooms = SpareKeyRooms();
  if (rooms.empty()) {
    mWords.reserve(kUsualWords);
    return;
  }
  // A pooled buffer was emptied by Recycle but kept its capacity of at least kUsualWords, so the
  // key starts empty either way.
  mWords = std::move(rooms.back());
  rooms.pop_back();
}

void TDrawnPixelsKey::Recycle(std::vector<uint64_t>&& words) {
  std::vector<std::vector<uint64_t>>& rooms = SpareKeyRooms();
  // Both the key's and the scope's destructors come here, often with a vector whose words were
  // moved away; the capacity test keeps such empty shells out of the pool.
  if (words.capacity() < kUsualWords || rooms.size() >= kSpareRooms) {
    return;
  }
  words.clear();
  rooms.push_back(std::move(words));
}

// The bit pattern is compared, not the value: 0.0 and -0.0 make different keys, which costs at
// most a missed replay.
void TDrawnPixelsKey::Add(float value) { mWords.push_back(std::bit_cast<uint32_t>(value)); }

void TDrawnPixelsKey::Add(const TColor& colour) {
  // The step through uint32_t stops a negative component from spreading its sign bits over the
  // other half of the word.
  mWords.push_back(uint64_t(uint32_t(colour.mRed)) | uint64_t(uint32_t(colour.mGreen)) << 32);
  mWords.push_back(uint64_t(uint32_t(colour.mBlue)));
}

void TDrawnPixelsKey::Add(const TRectT<int>& rect) {
  mWords.push_back(uint64_t(uint32_t(rect.mX)) | uint64_t(uint32_t(rect.mY)) << 32);
  mWords.push_back(uint64_t(uint32_t(rect.mWidth)) | uint64_t(uint32_t(rect.mHeight)) << 32);
}

void TDrawnPixelsKey::Add(const TString& text) {
  const char16_t* characters = text.Chars();
  const size_t length = size_t(text.Length());
  // The length goes first so that neighbouring texts cannot run together: "ab" then "c" differs
  // from "a" then "bc". Five characters take three words: the length, four characters, then one.
  // An empty text adds just the 0.
  mWords.push_back(length);
  for (size_t i = 0; i < length; i += 4) {
    uint64_t word = 0;
    for (size_t j = i; j < length && j < i + 4; ++j) {
      word |= uint64_t(characters[j]) << (16 * (j - i));
    }
    mWords.push_back(word);
  }
}

// ---- TDrawnPixelsCache

size_t TDrawnPixelsCache::HashOf(const std::vector<uint64_t>& words) {
  // Four chains over every fourth word, mixed at the end: each step waits on its own chain's
  // multiply only, and a paint hashes every drawing's key.
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t lanes[4] = {14695981039346656037ull, 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                       0x165667B19E3779F9ull};
  const size_t count = words.size();
  size_t i = 0;
  // Ten words make two rounds over the four chains; words 8 and 9 go into the tail below, which
  // starts from the count. Equal hashes cannot replay a wrong drawing, because TStoredKey also
  // compares the words.
  for (; i + 4 <= count; i += 4) {
    for (size_t lane = 0; lane < 4; ++lane) {
      lanes[lane] = (lanes[lane] ^ words[i + lane]) * kPrime;
      lanes[lane] ^= lanes[lane] >> 29;
    }
  }
  uint64_t hash = count;
  for (; i < count; ++i) {
    hash = (hash ^ words[i]) * kPrime;
    hash ^= hash >> 29;
  }
  for (const uint64_t lane : lanes) {
    hash = (hash ^ lane) * kPrime;
    hash ^= hash >> 29;
  }
  return size_t(hash);
}

// The clock and the replay and keep counters run on; only the entries, the sightings and their
// totals are reset.
void TDrawnPixelsCache::Clear() {
  mEntries.clear();
  std::fill(mSighted.begin(), mSighted.end(), TSighting{});
  mSightedCount = 0;
  mBytes = 0;
}

namespace {

// Folds higher bits of the hash into the low ones that the mask keeps.
size_t SightingHome(size_t hash, size_t mask) { return (hash ^ hash >> 17) & mask; }

}  // namespace

bool TDrawnPixelsCache::Sighted(size_t hash) {
  if (mSightings <= 1) {
    return true;
  }
  // Allocated at the first sighting. When half the slots are taken the whole table is forgotten
  // and counting starts again, so a free slot always remains and the probing loops come to an end.
  if (mSighted.empty() || mSightedCount >= kMaxSightedKeys) {
    mSighted.assign(kSightingSlots, TSighting{});
    mSightedCount = 0;
  }
  constexpr size_t kMask = kSightingSlots - 1;
  static_assert((kSightingSlots & kMask) == 0);
  size_t slot = SightingHome(hash, kMask);
  while (mSighted[slot].mTimes != 0 && mSighted[slot].mHash != hash) {
    slot = (slot + 1) & kMask;
  }
  TSighting& sighting = mSighted[slot];
  if (sighting.mTimes == 0) {
    sighting.mHash = hash;
    ++mSightedCount;
  }
  // With mSightings at 3, the first two drawings return false and the third returns true and
  // leaves the table. If its entry is dropped later, the look has to be counted from the start
  // again.
  if (++sighting.mTimes < mSightings) {
    return false;
  }
  // Out of the table: each later entry of the run moves up into the freed slot unless its home
  // lies after that slot, so that every entry stays reachable from its home.
  --mSightedCount;
  size_t free = slot;
  for (size_t next = (free + 1) & kMask; mSighted[next].mTimes != 0; next = (next + 1) & kMask) {
    const size_t home = SightingHome(mSighted[next].mHash, kMask);
    // The second form serves a run that wraps past the end. With slot 16383 free and next at 0, an
    // entry whose home is 16383 moves back, while one whose home is 0 stays.
    const bool stays = free <= next ? (free < home && home <= next) : (free < home || home <= next);
    if (!stays) {
      mSighted[free] = mSighted[next];
      free = next;
    }
  }
  mSighted[free] = TSighting{};
  return true;
}

void TDrawnPixelsCache::Insert(TStoredKey&& key, TEntry&& entry) {
  const size_t bytes = entry.mPixels.ByteCount();
  // Both halves count. The limit of a quarter keeps one large drawing from emptying the cache, and
  // ensures that the eviction loop below can always make enough room.
  if (bytes > mByteLimit / 4) {
    return;
  }
  // A key has one entry at most: the same look over different earlier pixels replaces the former
  // one. Its bytes are taken off first, so they do not cause needless evictions.
  if (auto found = mEntries.find(key); found != mEntries.end()) {
    mBytes -= found->second.mPixels.ByteCount();
    mEntries.erase(found);
  }
  while (!mEntries.empty() && mBytes + bytes > mByteLimit) {
    auto oldest = mEntries.begin();
    for (auto candidate = mEntries.begin(); candidate != mEntries.end(); ++candidate) {
      if (candidate->second.mLastUse < oldest->second.mLastUse) {
        oldest = candidate;
      }
    }
    mBytes -= oldest->second.mPixels.ByteCount();
    mEntries.erase(oldest);
  }
  entry.mLastUse = ++mClock;
  mBytes += bytes;
  mEntries.emplace(std::move(key), std::move(entry));
}

TDrawnPixelsCache::TScope::TScope(TDrawnPixelsCache& cache, TSurface& surface, const TRectT<int>& drawn,
                                  TDrawnPixelsKey& key, bool usable, int64_t maxPixels)
    : mCache(cache) {
  auto* software = dynamic_cast<TPixelCopySurface*>(&surface);
  if (!usable || !software || !software->Pixels() || !software->PixelCopy() || software->AlphaMask()) {
    return;
  }
  const TRectT<int> region = software->PixelClip();
  const TRectT<int> pixels = software->RectToPixels(drawn);
  // A drawing at (50, 50) of 100 by 20 pixels gives a reach from (46, 46) of 108 by 28. A clip
  // starting at x = 46 can still pass, one starting at 45 cannot.
  const TRectT<int> reach(pixels.mX - kClipMargin, pixels.mY - kClipMargin, pixels.mWidth + 2 * kClipMargin,
                          pixels.mHeight + 2 * kClipMargin);
  if (region.IsEmpty() || !reach.Contains(region) || int64_t(region.mWidth) * region.mHeight > maxPixels) {
    return;
  }
  key.Add(region);
  const TRatio ratio = software->ScaleRatio();
  key.Add(int64_t(ratio.mNumerator) << 32 | int64_t(uint32_t(ratio.mDenominator)));
  key.Add(software->PixelCopy()->Format().mFormatCode);
  key.Add(software->PixelCopy()->Format().mBitDepth);
  // The number of pieces goes before the pieces, so lists of different lengths stay distinct.
  key.Add(int(surface.OpaqueFillArea().size()));
  for (const TRectT<int>& piece : surface.OpaqueFillArea()) {
    key.Add(piece);
  }
  mSurface = software;
  mRegion = region;
  // Taken only after the tests above, so a scope that declines leaves the caller's key intact.
  mKey.mWords = std::move(key.mWords);
  mKey.mHash = HashOf(mKey.mWords);
  if (auto found = cache.mEntries.find(mKey); found != cache.mEntries.end()) {
    TEntry& entry = found->second;
    // The same key is not enough, as the result may depend on what lay underneath. On a mismatch
    // the code goes on as for an unknown look, and Insert later replaces this entry.
    if (entry.mRegion == region && Holds(*software, region, entry.mPixels.Before(), entry.mPixels.mHalf)) {
      CopyIn(*software, region, entry.mPixels.After());
      entry.mLastUse = ++cache.mClock;
      mReplayed = true;
      ++cache.mReplays;
      return;
    }
  }
  if (!cache.Sighted(mKey.mHash)) {
    return;
  }
  // Must happen before the caller draws. The block has room for both halves at once, and the
  // second stays unwritten until Keep().
  mPixels.mHalf = RowBytes(*software, region) * size_t(region.mHeight);
  mPixels.mBytes.reset(new uint8_t[mPixels.ByteCount()]);
  CopyOut(*software, region, mPixels.Before());
  mKeeps = true;
}

void TDrawnPixelsCache::TScope::Keep() {
  if (!mKeeps) {
    return;
  }
  // Key and pixels are moved away below, so a second call must do nothing. A caller that leaves
  // without calling Keep() stores nothing.
  mKeeps = false;
  TEntry entry;
  entry.mRegion = mRegion;
  CopyOut(*mSurface, mRegion, mPixels.After());
  entry.mPixels = std::move(mPixels);
  ++mCache.mKeeps;
  mCache.Insert(std::move(mKey), std::move(entry));
}
