/*
 * Turns a skin file name into a drawable surface, as late as the first time the picture is needed.
 * Draw drops an image that was reported lost, calls the virtual Load, which picks the file variant
 * for the port's UI scale, and passes the result to the virtual DrawOn. The derived kinds change
 * these steps: one recolours in DrawOn, one stretches after loading, one makes a blank surface
 * without a file. Two process-wide stores back this: the registry of living bitmaps, through which
 * ReleaseAllBitmapImages drops their images, and a cache of which files exist.
 */
#include "app/graphics/bitmaps/Bitmap.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/system/RuntimeRandom.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Plain pointers: a bitmap joins in its constructor and leaves in its destructor. Never
// destroyed, so that a bitmap that outlives the static objects can still leave.
std::deque<TBitmap*>& BitmapRegistry() {
  // Made on first use, so a bitmap that is itself a static object can join whatever the order of
  // initialisation.
  static auto* const registry = new std::deque<TBitmap*>();
  return *registry;
}

// The answers of SkinResourceExists by UTF-8 path, negative ones included: a file that appears
// later stays unknown until ForgetSkinResourceExistence.
std::unordered_map<std::string, bool>& BitmapExistenceCache() {
  static std::unordered_map<std::string, bool> cache;
  return cache;
}

bool sBitmapDebugShowUpscaled = false;

[[noreturn]] void BitmapThrowMissing(const TString& fileName) {
  throw TReadableException(FormatWithString(
      TString(u"Failed to load the resource file: '%s'.\n\nPlease reinstall the application using "
              u"the latest installer from $MProductHomeURL !"),
      fileName));
}

bool BitmapIsBmp(const TString& path) {
  return MatchesFilePatterns(ExtractFileName(path), TStringDeque{TString(u"*.bmp")});
}

// "1.5", "2", "1.125": the ratio as the "%.9g" conversion writes it.
TString BitmapScaleText(const TRatio& ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", ratio.Quotient());
  return TString(text);
}

// Half away from zero.
int BitmapRoundHalf(int twice) { return twice >= 0 ? (twice + 1) / 2 : -((-twice + 1) / 2); }

}  // namespace

// ---- TBitmap

TBitmap::TBitmap(const TString& fileName) : mFileName(fileName) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Checked before Register: a constructor that throws runs no ~TBitmap, so a pointer registered
  // earlier would stay behind in the registry. An empty name is accepted unchecked.
  if (!mFileName.IsEmpty() && !SkinResourceExists(ResolveSkinFile(mFileName))) {
    BitmapThrowMissing(mFileName);
  }
  Register();
}

TBitmap::TBitmap(TNoFileTag) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Register();
}

TBitmap::~TBitmap() {
  std::deque<TBitmap*>& registry = BitmapRegistry();
  const auto found = std::find(registry.begin(), registry.end(), this);
  if (found != registry.end()) {
    registry.erase(found);
  }
}

void TBitmap::Register() { BitmapRegistry().push_back(this); }

// A name that exists as given wins; otherwise it is taken as relative to the Skin folder, whether
// or not a file is there.
TString TBitmap::ResolveSkinFile(const TString& fileName) {
  if (SkinResourceExists(fileName)) {
    return fileName;
  }
  return ResourceBaseDirectory().Path() + u"Skin/" + fileName;
}

// The callback holds the bitmap weakly, so it may outlive it. It only sets a flag; the surface
// itself is let go by the next ForgetLostImage, outside the callback.
std::function<void()> TBitmap::LostCallback() {
  TWeakPtr<TBitmap> self(this);
  return [self]() {
    if (TBitmap* bitmap = self.Get()) {
      bitmap->mImageLost = true;
    }
  };
}

// Must run before mImage is tested, so that a lost image counts as none and is loaded again.
void TBitmap::ForgetLostImage() {
  if (mImageLost) {
    mImageLost = false;
    mImage = nullptr;
  }
}

void TBitmap::ReleaseImage() {
  mImageLost = false;
  mImage = nullptr;
}

TGraphPort* TBitmap::BeginLoad() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ReleaseImage();
  // An earlier load at another scale may have left this false.
  mScaled = true;
  return TGraphPort::Instance();
}

void TBitmap::Load() {
  TGraphPort* port = BeginLoad();
  if (!port) {
    return;
  }
  const TString path = ResolveSkinFile(mFileName);
  const TRatio scale = port->GetUIScaleFactor();
  const TString folder = ExtractDirectory(path).Path();
  const TString base = ExtractFileBaseName(path);
  const TString extension = TString(u".") + ExtractFileExtension(mFileName);

  if (RatioGreater(scale, TRatio{1, 1})) {
    const TString variant = folder + base + u"@" + BitmapScaleText(scale) + u"x" + extension;
    if (SkinResourceExists(variant)) {
      mImage = port->LoadImageSurface(variant, 0, LostCallback(), BitmapIsBmp(variant));
      if (mImage) {
        mImage->SetScaleRatio(scale);
      }
    }
  }
  if (!mImage && RatioGreater(scale, TRatio{5, 4})) {
    const TString variant = folder + base + u"@4x" + extension;
    if (SkinResourceExists(variant)) {
      mImage = port->LoadImageSurface(variant, 0, LostCallback(), BitmapIsBmp(variant));
      if (mImage) {
        mImage->SetScaleRatio(TRatio{4, 1});
      }
      if (mImage && !mImage->AlphaMask()) {
        // Reduced once to the scale; a failure leaves the fourfold image in use.
        const TPointT<int> logical = ScaleByRatio(mImage->Size(), TRatio{4, 1});
        // A fourfold image 400 pixels wide is 100 logical units; at scale 3/2 the reduced surface
        // is 150 pixels wide. An image with an alpha mask stays fourfold, as this surface is made
        // without a mask.
        TPtr<TSurface> reduced =
            port->CreateOffscreenSurface(UnscaleByRatio(logical, scale), 0, LostCallback());
        if (reduced) {
          reduced->SetScaleRatio(scale);
          // Drawn without the colour key, so that key pixels are copied too and the key set at the
          // end still finds them.
          reduced->DrawSurface({0, 0}, *mImage, {0, 0, logical.mX, logical.mY}, 1.0f, false);
          mImage = reduced;
        }
      }
    }
  }
  // Up to 5/4 the plain file is not enlarged but keeps its pixels, which Draw then centres.
  if (!mImage && RatioGreater(scale, TRatio{1, 1}) && !RatioGreater(scale, TRatio{5, 4})) {
    mScaled = false;
  }
  if (!mImage) {
    mImage = port->LoadImageSurface(path, 0, LostCallback(), BitmapIsBmp(mFileName));
    if (mImage && !mScaled) {
      mImage->SetScaleRatio(scale);
    }
  }
  // A port that could make no image leaves the bitmap empty: it measures 0 × 0 and draws
  // nothing.
  if (!mImage) {
    return;
  }
  if (mColorKeyEnabled) {
    mImage->SetColorKey(mColorKey);
  }
}

// Measuring may load the image. A fourfold image 400 pixels wide measures 100, while an unscaled
// one measures its pixel count.
TPointT<int> TBitmap::Size() {
  ForgetLostImage();
  if (!mImage) {
    Load();
  }
  if (!mImage) {
    return {0, 0};
  }
  return mScaled ? ScaleByRatio(mImage->Size(), mImage->ScaleRatio()) : mImage->Size();
}

TPointT<int> TBitmap::NaturalSize() { return Size(); }

void TBitmap::DrawOn(TSurface& target, const TPointT<int>& point, const TRectT<int>& sourceRect,
                     float alpha) {
  if (!mImage) {
    return;
  }
  // An alpha mask takes precedence: the colour key is then not consulted.
  if (mImage->AlphaMask()) {
    target.DrawSurfaceMasked(point, *mImage, sourceRect, alpha);
  } else {
    target.DrawSurface(point, *mImage, sourceRect, alpha, mColorKeyEnabled);
  }
}

void TBitmap::Draw(TSurface& target, const TPointT<int>& point, float alpha) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ForgetLostImage();
  if (!mImage) {
    Load();
  }
  if (!mImage) {
    return;
  }
  // Virtual: the stretched and custom kinds answer their fixed size here.
  const TPointT<int> size = Size();
  if (mScaled) {
    DrawOn(target, point, {0, 0, size.mX, size.mY}, alpha);
  } else {
    // The picture keeps its pixels, centred in a layout box of its pixel size in logical units.
    const TPointT<int> pixels = mImage->Size();
    // With 100 pixels at 5/4, shrunk is 80 and the offset 10 logical units, or 12.5 pixels: half
    // of what 100 pixels leave free in a box of 125.
    const TPointT<int> shrunk = ScaleByRatio(pixels, mImage->ScaleRatio());
    TRectT<int> rect(point.mX + BitmapRoundHalf(pixels.mX - shrunk.mX),
                     point.mY + BitmapRoundHalf(pixels.mY - shrunk.mY), pixels.mX, pixels.mY);
    const TRatio targetRatio = target.ScaleRatio();
    const TRectT<int> targetClip = target.ClipRect();
    const TRatio imageRatio = mImage->ScaleRatio();
    const TRectT<int> imageClip = mImage->ClipRect();
    target.ResetScale(&rect);
    mImage->ResetScale();
    DrawOn(target, {rect.mX, rect.mY}, {0, 0, pixels.mX, pixels.mY}, alpha);
    // Both surfaces get their scale and clip back. Left reset, the image would yield an offset of
    // 0 at the next Draw.
    mImage->SetScaleAndClip(imageRatio, imageClip);
    target.SetScaleAndClip(targetRatio, targetClip);
  }
  // Marks pictures with fewer pixels than the target wants; the random shade makes each redraw
  // visible.
  if (sBitmapDebugShowUpscaled && RatioGreater(target.ScaleRatio(), TRatio{1, 1}) &&
      RatioLess(mImage->ScaleRatio(), target.ScaleRatio())) {
    const int green = RuntimeRandom() % 200 + 55;
    target.FillRect({point.mX, point.mY, size.mX, size.mY}, TColor(0, green, 0), 0.25f);
  }
}

// The key is remembered because every Load makes a new surface and must set it again. Switching it
// off needs no change to the image, as DrawOn passes the flag with each draw.
void TBitmap::SetColorKey(bool enabled, const TColor& colour) {
  mColorKeyEnabled = enabled;
  mColorKey = colour;
  if (enabled && mImage) {
    mImage->SetColorKey(colour);
  }
}

// ---- TRecolorableBitmap

TRecolorableBitmap::TRecolorableBitmap(const TString& fileName) : TBitmap(fileName) {}

void TRecolorableBitmap::SetRecolor(bool enabled, const TColor& firstColour, const TColor& secondColour) {
  mRecolor = enabled;
  mFirstColour = firstColour;
  mSecondColour = secondColour;
}

void TRecolorableBitmap::DrawOn(TSurface& target, const TPointT<int>& point, const TRectT<int>& sourceRect,
                                float alpha) {
  if (!mRecolor || !mImage) {
    TBitmap::DrawOn(target, point, sourceRect, alpha);
  } else if (mImage->AlphaMask()) {
    target.DrawSurfaceRecoloredMasked(point, mFirstColour, alpha, *mImage, sourceRect);
  } else {
    target.DrawSurfaceRecolored(point, mFirstColour, alpha, *mImage, sourceRect);
  }
}

// ---- TStretchableBitmap

TStretchableBitmap::TStretchableBitmap(const TString& fileName, const TPointT<int>& targetSize)
    : TRecolorableBitmap(fileName), mTargetSize(targetSize) {}

TPointT<int> TStretchableBitmap::Size() { return mTargetSize; }

// Needs the image loaded, since Load measures it before the stretched surface takes its place.
TPointT<int> TStretchableBitmap::NaturalSize() {
  ForgetLostImage();
  if (!mImage) {
    Load();
  }
  return mNaturalSize;
}

void TStretchableBitmap::Load() {
  TBitmap::Load();
  if (!mImage) {
    return;
  }
  mNaturalSize = ScaleByRatio(mImage->Size(), mImage->ScaleRatio());
  if (mNaturalSize == mTargetSize) {
    return;
  }
  // An image exists, so the base Load has found a port.
  TGraphPort* port = TGraphPort::Instance();
  TPtr<TSurface> stretched = port->CreateOffscreenSurface(mTargetSize, 0, LostCallback());
  if (!stretched) {
    return;
  }
  // The mask must exist before the stretched draw, which fills it along with the colours.
  if (mImage->AlphaMask()) {
    stretched->CreateAlphaMask(1.0f);
  }
  const TPointT<int> pixels = mImage->Size();
  const TRatio imageRatio = mImage->ScaleRatio();
  const TRectT<int> imageClip = mImage->ClipRect();
  // Without its scale the source is addressed in pixels, so a fourfold variant gives all its
  // detail to the stretch.
  mImage->ResetScale();
  stretched->DrawSurfaceStretched({0, 0, mTargetSize.mX, mTargetSize.mY}, *mImage,
                                  {0, 0, pixels.mX, pixels.mY}, 1.0f);
  mImage->SetScaleAndClip(imageRatio, imageClip);
  mImage = stretched;
  // The base Load may have chosen the centred, unscaled way, which would not fill mTargetSize.
  mScaled = true;
  // The key goes along, or a keyed picture would draw its key pixels once stretched.
  if (mColorKeyEnabled) {
    mImage->SetColorKey(mColorKey);
  }
}

// ---- TCustomBitmap

TCustomBitmap::TCustomBitmap(const TPointT<int>& size) : TBitmap(TNoFileTag{}), mSize(size) {}

TPointT<int> TCustomBitmap::Size() { return mSize; }

// Starts black each time, so whatever was drawn into the surface is gone after a loss or release.
// A size of 100 × 40 at scale 3/2 makes 150 × 60 pixels.
void TCustomBitmap::Load() {
  TGraphPort* port = BeginLoad();
  if (!port) {
    return;
  }
  const TRatio scale = port->GetUIScaleFactor();
  TPtr<TSurface> surface = port->CreateOffscreenSurface(UnscaleByRatio(mSize, scale), 0, LostCallback());
  surface->SetScaleRatio(scale);
  surface->Fill(TColor(0, 0, 0));
  mImage = surface;
  if (mColorKeyEnabled) {
    mImage->SetColorKey(mColorKey);
  }
}

// ---- the registries

void ReleaseAllBitmapImages() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Weak pointers first: releasing one bitmap's image may end another bitmap.
  std::vector<TWeakPtr<TBitmap>> bitmaps(BitmapRegistry().begin(), BitmapRegistry().end());
  for (const TWeakPtr<TBitmap>& bitmap : bitmaps) {
    if (TBitmap* live = bitmap.Get()) {
      live->ReleaseImage();
    }
  }
  // Scale variants are then looked up on disk again at the next load.
  ForgetSkinResourceExistence();
}

size_t RegisteredBitmapCount() { return BitmapRegistry().size(); }

bool SkinResourceExists(const TString& path) {
  std::unordered_map<std::string, bool>& cache = BitmapExistenceCache();
  const std::string key = path.ToStdString(TString::kEncodingUtf8);
  const auto found = cache.find(key);
  if (found != cache.end()) {
    return found->second;
  }
  const bool exists = FileExists(path);
  cache.emplace(key, exists);
  return exists;
}

void ForgetSkinResourceExistence() { BitmapExistenceCache().clear(); }

bool DebugShowUpscaledBitmaps() { return sBitmapDebugShowUpscaled; }
void SetDebugShowUpscaledBitmaps(bool show) { sBitmapDebugShowUpscaled = show; }
