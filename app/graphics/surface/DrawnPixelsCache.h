#pragma once

// TDrawnPixelsCache: what a drawing routine left in a software surface's clip, kept beside the
// pixels the clip held before and a key of everything else the routine reads (its arguments,
// colours, textures, fonts), so that the same drawing over the same pixels becomes a copy of
// the kept result. Exact by construction: every operation of a surface writes only inside its
// clip, so with the same key and the same pixels in the clip the routine would write what it
// wrote before. Routines that read pixels outside the clip must not use it.
//
//   TDrawnPixelsKey key;
//   key.Add(state);  key.Add(colour);  key.Add(caption);  ...
//   TDrawnPixelsCache::TScope memo(cache, surface, rect, key);
//   if (memo.Replayed()) return;
//   ... draw ...
//   memo.Keep();
//
// A cache made to wait for several sightings keeps a drawing only when the same look (key) is
// drawn that often: a look drawn once and then no more (a first paint, the paints of a resize)
// costs no copies. A collision of two keys' hashes at worst keeps a drawing a sighting early.
//
// Only a clip that reaches at most a few pixels beyond the drawn rectangle is kept (a large
// clip over a small drawing would cost more to compare than to draw), and only on a surface
// with locked memory and no alpha mask. The key also takes the clip, the scale ratio, the pixel
// format and the opaque fill area. A full cache drops the entries used longest ago.
//
// GUI thread only.

#include "base/values/Color.h"
#include "base/values/Rect.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TPixelCopySurface;
class TString;
class TSurface;

class TDrawnPixelsKey {
public:
  // Room for a usual key, so that adding to it allocates at most once: the room of a key spent
  // before on this thread when there is one (a paint makes a key for every control it draws).
  TDrawnPixelsKey();
  ~TDrawnPixelsKey() { Recycle(std::move(mWords)); }
  TDrawnPixelsKey(const TDrawnPixelsKey&) = default;
  TDrawnPixelsKey(TDrawnPixelsKey&&) = default;
  TDrawnPixelsKey& operator=(const TDrawnPixelsKey&) = default;
  TDrawnPixelsKey& operator=(TDrawnPixelsKey&&) = default;

  void Add(int64_t value) { mWords.push_back(uint64_t(value)); }
  void Add(int value) { Add(int64_t(value)); }
  void Add(bool value) { Add(int64_t(value ? 1 : 0)); }
  void Add(float value);
  void Add(const void* pointer) { mWords.push_back(uint64_t(reinterpret_cast<uintptr_t>(pointer))); }
  void Add(const TColor& colour);
  void Add(const TRectT<int>& rect);
  void Add(const TString& text);

  const std::vector<uint64_t>& Words() const { return mWords; }

  // Keeps the words' room for the next key made on this thread.
  static void Recycle(std::vector<uint64_t>&& words);

private:
  friend class TDrawnPixelsCache;
  static constexpr size_t kUsualWords = 32;
  // The rooms kept for keys to come, at most.
  static constexpr size_t kSpareRooms = 8;
  std::vector<uint64_t> mWords;
};

class TDrawnPixelsCache {
  // A key's words with their hash, worked out once for the look-up and the insertion.
  struct TStoredKey {
    std::vector<uint64_t> mWords;
    size_t mHash = 0;
    bool operator==(const TStoredKey& other) const { return mHash == other.mHash && mWords == other.mWords; }
  };

  // The region's pixels before a drawing and after it, one after the other in one block
  // (written before they are read: not zeroed).
  struct TPixels {
    std::unique_ptr<uint8_t[]> mBytes;
    size_t mHalf = 0;
    uint8_t* Before() const { return mBytes.get(); }
    uint8_t* After() const { return mBytes.get() + mHalf; }
    size_t ByteCount() const { return 2 * mHalf; }
  };

public:
  // How far the clip may reach beyond the drawn rectangle, in pixels.
  static constexpr int kClipMargin = 4;

  // With `sightings` above 1 a drawing is kept when its look has been drawn that many times
  // (counted among the last kMaxSightedKeys looks drawn and not kept).
  explicit TDrawnPixelsCache(size_t byteLimit, int sightings = 1)
      : mByteLimit(byteLimit), mSightings(sightings) {}

  class TScope {
  public:
    // Keeps nothing and copies nothing when not `usable` (a key that cannot stand for the
    // drawing). A scope that may keep takes the key's words: the key is spent.
    TScope(TDrawnPixelsCache& cache, TSurface& surface, const TRectT<int>& drawn, TDrawnPixelsKey& key,
           bool usable = true, int64_t maxPixels = INT64_MAX);
    ~TScope() { TDrawnPixelsKey::Recycle(std::move(mKey.mWords)); }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

    // The kept pixels were copied into the clip: the caller draws nothing.
    bool Replayed() const { return mReplayed; }
    // After the drawing: keeps what the clip holds now (nothing when the scope does not keep).
    void Keep();

  private:
    TDrawnPixelsCache& mCache;
    TPixelCopySurface* mSurface = nullptr;
    TRectT<int> mRegion;
    TStoredKey mKey;
    // The entry's pixels: before the drawing, then room for after it.
    TPixels mPixels;
    bool mReplayed = false;
    bool mKeeps = false;
  };

  void Clear();
  size_t ByteCount() const { return mBytes; }
  size_t EntryCount() const { return mEntries.size(); }
  // The scopes that copied a kept drawing, and those that kept a new one.
  uint64_t ReplayCount() const { return mReplays; }
  uint64_t KeepCount() const { return mKeeps; }

private:
  struct TKeyHash {
    size_t operator()(const TStoredKey& key) const { return key.mHash; }
  };
  static size_t HashOf(const std::vector<uint64_t>& words);
  struct TEntry {
    TRectT<int> mRegion;
    TPixels mPixels;
    uint64_t mLastUse = 0;
  };

  void Insert(TStoredKey&& key, TEntry&& entry);
  // Counts a drawing of the key's look; whether it may be kept.
  bool Sighted(size_t hash);

  static constexpr size_t kMaxSightedKeys = 8192;
  // The sighted keys in a table of their own, open and probed linearly, twice as large as it
  // ever holds: a first paint sights every look it draws, and a node allocated per sighting cost
  // more than the look-up.
  struct TSighting {
    size_t mHash = 0;
    int mTimes = 0;
  };
  static constexpr size_t kSightingSlots = 2 * kMaxSightedKeys;

  size_t mByteLimit;
  int mSightings;
  // The keys' hashes drawn fewer times than mSightings, with those times (0 in a free slot).
  std::vector<TSighting> mSighted;
  size_t mSightedCount = 0;
  size_t mBytes = 0;
  uint64_t mClock = 0;
  uint64_t mReplays = 0;
  uint64_t mKeeps = 0;
  std::unordered_map<TStoredKey, TEntry, TKeyHash> mEntries;
};
