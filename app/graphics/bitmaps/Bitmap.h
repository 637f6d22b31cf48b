#pragma once

// Skin bitmaps: the editor's icons, button faces and other pictures, image files of the skin
// folder (resource folder + "Skin/") loaded lazily into surfaces and drawn at the UI scale.
//
//   TBitmap              a picture with an optional colour key, drawn at a point
//   TRecolorableBitmap   drawn tinted with a colour when asked (monochrome icons)
//   TStretchableBitmap   pre-stretched once to one requested logical size
//   TCustomBitmap        a black picture of a given size that its owner draws into
//
// A bitmap resolves its name when made (the name itself when that file exists, else under the
// skin folder) and throws the reinstall text when neither exists; it loads on its first Size,
// NaturalSize or Draw. Above 100 % it prefers a variant drawn for the UI scale, beside the
// picture: "<base>@<scale>x.<ext>" (the scale as "%.9g": "1.5", "2", "1.125"), then above
// 125 % "<base>@4x.<ext>", reduced once to the scale unless it has an alpha mask. Between
// 100 % and 125 % without a variant the picture keeps its pixels (native-pixel mode), centred
// in its layout box; otherwise the plain picture is stretched when drawn.
//
// Skin files are outside input: a damaged image gives the graph port's import texts to the
// caller of Size, NaturalSize or Draw, and the bitmap tries again at its next use.
//
// Every live bitmap is in one process-wide registry, so that the graph port's
// FlushImageCaches (a display or UI-scale change) makes all of them load again; that also
// forgets the process-wide cache of which skin files exist, so a skin changed on disk shows
// after the next scale change. A surface that reports its contents lost makes its bitmap load
// again at the next use.
//
// GUI thread only; the registry, the existence cache and the debug switch are process-wide
// and unguarded, as all instances' editors run on the host's GUI thread.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <functional>

class TGraphPort;
class TSurface;

class TBitmap : public TReferenceCountable, public TWeakReferenceable {
public:
  // Throws TReadableException when the name is not empty and names no skin file.
  explicit TBitmap(const TString& fileName);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Logical size, loading first: the image's pixels by its ratio, or in native-pixel mode its
  // pixels. (0, 0) when nothing could be loaded (no graph port).
  virtual TPointT<int> Size();
  virtual TPointT<int> NaturalSize();
  // Drops the image and loads it anew for the current UI scale.
  virtual void Load();
  // The image's sourceRect (its logical units) to the point: through its alpha mask when it has
  // one, else a copy that skips key pixels while the colour key is enabled.
  virtual void DrawOn(TSurface& target, const TPointT<int>& point, const TRectT<int>& sourceRect,
                      float alpha);

  // The whole picture at the point, loading first.
  void Draw(TSurface& target, const TPointT<int>& point, float alpha = 1.0f);

  // Enabling also keys an image already loaded; disabling only stops DrawOn from skipping key
  // pixels (the key stays in the image). Both survive reloads.
  void SetColorKey(bool enabled, const TColor& colour);
  bool IsColorKeyEnabled() const { return mColorKeyEnabled; }
  const TColor& ColorKey() const { return mColorKey; }

  const TString& FileName() const { return mFileName; }
  // False in native-pixel mode.
  bool IsScaled() const { return mScaled; }
  // The loaded image, or null.
  TSurface* Image() const { return mImage.Get(); }
  // Forgets the image; the next use loads again.
  void ReleaseImage();

  // The name itself when that file exists, else resource folder + "Skin/" + name.
  static TString ResolveSkinFile(const TString& fileName);

protected:
  struct TNoFileTag {};
  // A bitmap without a file (TCustomBitmap).
  explicit TBitmap(TNoFileTag);

  // Drops the image when its surface reported its contents lost since the last use.
  void ForgetLostImage();
  // The lost callback of this bitmap's surfaces.
  std::function<void()> LostCallback();
  // A load's first step: the image dropped, the bitmap scaled again; the graph port to load
  // through, null when there is none (then nothing is loaded). GUI thread only.
  TGraphPort* BeginLoad();

  TString mFileName;
  bool mColorKeyEnabled = false;
  TColor mColorKey;
  bool mScaled = true;
  TPtr<TSurface> mImage;

private:
  void Register();

  // Set by the lost callback; the surface is only dropped at the next use, never from inside
  // its own notification.
  bool mImageLost = false;
};

class TRecolorableBitmap : public TBitmap {
public:
  explicit TRecolorableBitmap(const TString& fileName);

  // With recolouring on, the picture covers by its brightness with the first colour; the second
  // is kept for the views that set both.
  void SetRecolor(bool enabled, const TColor& firstColour, const TColor& secondColour);
  bool IsRecolored() const { return mRecolor; }
  const TColor& FirstColor() const { return mFirstColour; }
  const TColor& SecondColor() const { return mSecondColour; }

  void DrawOn(TSurface& target, const TPointT<int>& point, const TRectT<int>& sourceRect,
              float alpha) override;

private:
  bool mRecolor = false;
  TColor mFirstColour = TColor(255, 255, 255);
  TColor mSecondColour = TColor(0, 0, 0);
};

class TStretchableBitmap : public TRecolorableBitmap {
public:
  // targetSize: logical units.
  TStretchableBitmap(const TString& fileName, const TPointT<int>& targetSize);

  // The target size.
  TPointT<int> Size() override;
  // The picture's own logical size, loading first.
  TPointT<int> NaturalSize() override;
  // The picture, stretched onto a surface of the target size (in pixels) unless its logical
  // size already is the target size.
  void Load() override;

private:
  TPointT<int> mTargetSize;
  TPointT<int> mNaturalSize;
};

class TCustomBitmap : public TBitmap {
public:
  // size: logical units.
  explicit TCustomBitmap(const TPointT<int>& size);

  // The given size.
  TPointT<int> Size() override;
  // A black surface of the size at the UI scale.
  void Load() override;

private:
  TPointT<int> mSize;
};

// Every registered bitmap drops its image (bitmaps that die meanwhile are skipped), and the
// existence cache of skin files is emptied. The graph port's FlushImageCaches calls it.
void ReleaseAllBitmapImages();
// The number of live bitmaps in the registry.
size_t RegisteredBitmapCount();

// FileExists for skin files, asked once per path and then answered from a process-wide map.
bool SkinResourceExists(const TString& path);
// Empties that map (also at the windowing shut-down).
void ForgetSkinResourceExistence();

// A debugging aid, off by default: bitmaps that are drawn scaled up (an image of a lower ratio
// than a target above 100 %) get a random green tint.
bool DebugShowUpscaledBitmaps();
void SetDebugShowUpscaledBitmaps(bool show);
