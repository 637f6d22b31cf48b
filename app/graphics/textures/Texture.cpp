#include "app/graphics/textures/Texture.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/ObservableValue.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTextureEvictionAgeMs = 200.0f;
constexpr int32_t kTextureMaxUseCount = 100;

// Fills run only while there is a port (IsVisible), so it exists wherever this is called.
TGraphPort& TexturePort() { return *TGraphPort::Instance(); }

// Saves a surface's ratio and clip and switches it to pixels for the scope.
class TTexturePixelScope {
public:
  TTexturePixelScope(TSurface& surface, TRectT<int>* rect)
      : mSurface(surface), mRatio(surface.ScaleRatio()), mClip(surface.ClipRect()) {
    surface.ResetScale(rect);
  }
  ~TTexturePixelScope() { mSurface.SetScaleAndClip(mRatio, mClip); }
  TTexturePixelScope(const TTexturePixelScope&) = delete;
  TTexturePixelScope& operator=(const TTexturePixelScope&) = delete;

private:
  TSurface& mSurface;
  TRatio mRatio;
  TRectT<int> mClip;
};

}  // namespace

// ---- TTexture

TTexture::TTexture(const TString& fileName) : TObserver(kThreadRoleGui), mFileName(fileName), mCache(8) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCache.max_load_factor(1.0f);
}

size_t TTexture::TCacheKeyHash::operator()(const TCacheKey& key) const {
  size_t hash = 0;
  for (const int32_t value : {key.mX, key.mY, key.mRed, key.mGreen, key.mBlue}) {
    hash = hash * 1000003u ^ size_t(uint32_t(value));
  }
  return hash;
}

bool TTexture::IsVisible(const TSurface& target, const TRectT<int>& rect) {
  // Without a graph port there is nothing to load the images with: nothing is drawn.
  return rect.Intersects(target.ClipRect()) && TGraphPort::Instance();
}

TRectT<int> TTexture::CircleBox(const TPointT<float>& centre, float radius) {
  const int size = int(std::ceil(2.0f * radius));
  return {int(std::trunc(centre.mX - radius)), int(std::trunc(centre.mY - radius)), size, size};
}

std::function<void()> TTexture::LostCallback() {
  std::shared_ptr<bool> lost = mSurfacesLost;
  return [lost]() { *lost = true; };
}

void TTexture::ForgetLostSurfaces() {
  if (*mSurfacesLost) {
    DropSurfaceAndCache();
  }
}

void TTexture::DropSurfaceAndCache() {
  *mSurfacesLost = false;
  mSurface = nullptr;
  mCache.clear();
}

void TTexture::SetColor(const TColor& colour, bool clearCache) {
  if (colour == mTint) {
    return;
  }
  mTint = colour;
  mSurface = nullptr;
  if (clearCache) {
    mCache.clear();
  }
}

int TTexture::CacheUseCount(const TPointT<int>& pixelLength) const {
  const auto found = mCache.find({pixelLength.mX, pixelLength.mY, mTint.mRed, mTint.mGreen, mTint.mBlue});
  return found == mCache.end() ? -1 : found->second.mUseCount;
}

void TTexture::Load() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSurface = nullptr;
  if (!TGraphPort::Instance()) {
    return;
  }
  TGraphPort& port = TexturePort();
  if (!mLoadFailed) {
    try {
      const TString path =
          IsAbsolutePath(mFileName) ? mFileName : ResourceBaseDirectory().Path() + u"Skin/" + mFileName;
      mSurface = port.LoadImageSurface(path, 0, LostCallback(), true);
    } catch (const TReadableException&) {
      // The reinstall text below says what the user can do about it.
    }
  }
  if (mSurface) {
    return;
  }
  mSurface = port.CreateOffscreenSurface({10, 10}, 0, LostCallback());
  if (!mLoadFailed) {
    mLoadFailed = true;
    throw TReadableException(FormatWithString(
        TString(u"Failed to load the resource file: '%s'.\n\nPlease reinstall the application "
                u"using the latest installer from $MProductHomeURL!"),
        mFileName));
  }
}

TSurface& TTexture::TintedImage() {
  ForgetLostSurfaces();
  if (!mSurface) {
    Load();
    const TPointT<int> pixels = mSurface->Size();
    mSurface->Recolor({0, 0, pixels.mX, pixels.mY}, mTint, TColor(0, 0, 0), 0.5f);
  }
  return *mSurface;
}

void TTexture::FillRect(TSurface& target, const TRectT<int>& rect) {
  if (IsVisible(target, rect)) {
    target.TileSurface(rect, {0, 0}, TintedImage(), 1.0f);
  }
}

void TTexture::FillRoundRect(TSurface& target, const TRectT<int>& rect, float topLeft, float topRight,
                             float bottomLeft, float bottomRight) {
  if (IsVisible(target, rect)) {
    target.FillRoundRectWithSurface(rect, {0, 0}, TintedImage(), 1.0f, topLeft, topRight, bottomLeft,
                                    bottomRight);
  }
}

void TTexture::FillCircle(TSurface& target, const TPointT<float>& centre, float radius) {
  if (IsVisible(target, CircleBox(centre, radius))) {
    target.FillCircleWithSurface(centre, radius, {0.0f, 0.0f}, TintedImage(), 1.0f);
  }
}

TTexture::TCacheEntry& TTexture::InsertIntoCache(const TCacheKey& key, TPtr<TSurface> surface) {
  if (int(mCache.size()) >= CacheLimit() && !mCache.empty()) {
    auto victim = mCache.end();
    // Among the entries past the age limit the one used least; when none is, the oldest.
    for (auto entry = mCache.begin(); entry != mCache.end(); ++entry) {
      if (entry->second.mAge.ElapsedMilliseconds() > kTextureEvictionAgeMs &&
          (victim == mCache.end() || entry->second.mUseCount < victim->second.mUseCount)) {
        victim = entry;
      }
    }
    if (victim == mCache.end()) {
      float oldest = -1.0f;
      for (auto entry = mCache.begin(); entry != mCache.end(); ++entry) {
        const float age = entry->second.mAge.ElapsedMilliseconds();
        if (age > oldest) {
          oldest = age;
          victim = entry;
        }
      }
    }
    mCache.erase(victim);
  }
  TCacheEntry& entry = mCache[key];
  entry.mSurface = std::move(surface);
  entry.mAge.Restart();
  entry.mUseCount = 0;
  return entry;
}

// ---- TPanelTexture

TPanelTexture::TPanelTexture(const TString& fileName, int orientation, TObservableBaseType<float>* strength)
    : TTexture(fileName), mOrientation(orientation), mStrength(strength) {
  if (strength) {
    strength->AddDidChangeNotifier<&TPanelTexture::DropSurfaceAndCache>(this);
  }
}

TPointT<int> TPanelTexture::LengthOf(const TPointT<int>& areaSize) const {
  return IsHorizontal() ? TPointT<int>{areaSize.mX, 0} : TPointT<int>{0, areaSize.mY};
}

TPointT<int> TPanelTexture::GeneratedSize(const TPointT<int>& areaSize,
                                          const TPointT<int>& imagePixels) const {
  return IsHorizontal() ? TPointT<int>{areaSize.mX, imagePixels.mY}
                        : TPointT<int>{imagePixels.mX, areaSize.mY};
}

TSurface& TPanelTexture::SurfaceFor(TSurface& target, const TPointT<int>& areaSize) {
  ForgetLostSurfaces();
  const TPointT<int> length = UnscaleByRatio(LengthOf(areaSize), target.ScaleRatio());
  const TCacheKey key{length.mX, length.mY, mTint.mRed, mTint.mGreen, mTint.mBlue};
  auto found = mCache.find(key);
  TCacheEntry* entry = nullptr;
  if (found != mCache.end()) {
    entry = &found->second;
  } else {
    entry = &InsertIntoCache(key, Generate(target, areaSize));
  }
  entry->mUseCount = std::min(entry->mUseCount + 1, kTextureMaxUseCount);
  mSurface = entry->mSurface;
  return *mSurface;
}

TPtr<TSurface> TPanelTexture::Generate(const TSurface& target, const TPointT<int>& areaSize) {
  Load();
  TGraphPort& port = TexturePort();
  const TPointT<int> imagePixels = mSurface->Size();
  const TPointT<int> pixels = UnscaleByRatio(GeneratedSize(areaSize, imagePixels), target.ScaleRatio());
  TPtr<TSurface> generated = mSurface;
  if (pixels != imagePixels) {
    const TRectT<int> whole(0, 0, imagePixels.mX, imagePixels.mY);
    TPtr<TSurface> copy = port.CreateOffscreenSurface(imagePixels, 0, nullptr);
    copy->DrawSurface({0, 0}, *mSurface, whole, 1.0f, false);
    generated = port.CreateOffscreenSurface(pixels, 0, LostCallback());
    generated->DrawSurfaceStretched({0, 0, pixels.mX, pixels.mY}, *copy, whole, 1.0f);
  }
  const TObservableBaseType<float>* strength = mStrength.Get();
  // Without its skin value the texture shows untinted (as at 10).
  const float value = strength ? strength->Value() : 10.0f;
  const TPointT<int> size = generated->Size();
  generated->FillRect({0, 0, size.mX, size.mY}, mTint, 1.0f - std::log10(value));
  return generated;
}

void TPanelTexture::FillRect(TSurface& target, const TRectT<int>& rect) {
  if (IsVisible(target, rect)) {
    TSurface& strip = SurfaceFor(target, {rect.mWidth, rect.mHeight});
    target.TileSurface(rect, {rect.mX, rect.mY}, strip, 1.0f);
  }
}

void TPanelTexture::FillRoundRect(TSurface& target, const TRectT<int>& rect, float topLeft, float topRight,
                                  float bottomLeft, float bottomRight) {
  if (IsVisible(target, rect)) {
    TSurface& strip = SurfaceFor(target, {rect.mWidth, rect.mHeight});
    target.FillRoundRectWithSurface(rect, {rect.mX, rect.mY}, strip, 1.0f, topLeft, topRight, bottomLeft,
                                    bottomRight);
  }
}

void TPanelTexture::FillCircle(TSurface& target, const TPointT<float>& centre, float radius) {
  const TRectT<int> box = CircleBox(centre, radius);
  if (IsVisible(target, box)) {
    TSurface& strip = SurfaceFor(target, {box.mWidth, box.mHeight});
    target.FillCircleWithSurface(centre, radius, {float(box.mX), float(box.mY)}, strip, 1.0f);
  }
}

// ---- TRoundButtonTexture

void TRoundButtonTexture::FillRect(TSurface& target, const TRectT<int>& rect) {
  if (!IsVisible(target, rect)) {
    return;
  }
  TSurface& face = SurfaceFor(target, {rect.mWidth, rect.mHeight});
  const TPointT<int> pixels = face.Size();
  TRectT<int> area = rect;
  const TTexturePixelScope pixelUnits(target, &area);
  target.DrawSurface({area.mX, area.mY}, face, {0, 0, pixels.mX, pixels.mY}, 1.0f, false);
}

// ---- TVoidRecolorableTexture

TVoidRecolorableTexture::TVoidRecolorableTexture() : TTexture(TString()) {}

void TVoidRecolorableTexture::FillRect(TSurface& target, const TRectT<int>& rect) {
  target.FillRect(rect, mTint, 1.0f);
}

void TVoidRecolorableTexture::FillRoundRect(TSurface& target, const TRectT<int>& rect, float topLeft,
                                            float topRight, float bottomLeft, float bottomRight) {
  target.FillRoundRect(rect, mTint, 1.0f, topLeft, topRight, bottomLeft, bottomRight);
}

void TVoidRecolorableTexture::FillCircle(TSurface& target, const TPointT<float>& centre, float radius) {
  target.FillCircle(centre, radius, mTint, 1.0f);
}
