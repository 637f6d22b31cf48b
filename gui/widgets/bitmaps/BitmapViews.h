#pragma once

// Bitmap views: TBitmapView shows one bitmap (centred vertically, placed by its horizontal
// alignment) and can act as an icon button with press and release actions for the three
// mouse buttons, an action that gets 0 on a press and 1 on a release, and auto-repeat.
// TRecolorableBitmapView draws its bitmap recoloured in two colours and switches to a
// brighter hover bitmap while the pointer is over it. TRecolorableMultiBitmapView shows the
// bitmap of a list that an observed integer value chooses (nothing for an index outside the
// list, or once the value died). Cached bitmaps are shared objects: the
// colours a view sets are written into them. GUI thread only.

#include "app/keyboard/KeyboardBindings.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Color.h"
#include "gui/widgets/Control.h"

#include <functional>
#include <vector>

class TBitmap;
class TObservable;
template <class T>
class TConstValue;

class TBitmapView : public TControl {
public:
  using TAction = std::function<void()>;

  TBitmapView();
  // Sized to the bitmap.
  explicit TBitmapView(TBitmap* bitmap);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnMiddleButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnMiddleButtonUp(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  // ---- slots, in order
  virtual TBitmap* CurrentBitmap() const { return mBitmap.Get(); }
  virtual void OnBitmapChanged() {}
  virtual bool ColorKeyEnabled() const;
  virtual TColor ColorKeyColor() const;
  virtual void SetColorKey(bool enabled, const TColor& colour);

  TBitmap* Bitmap() const { return mBitmap.Get(); }
  // An unsized view takes the new bitmap's size.
  void SetBitmap(TBitmap* bitmap);

  float mOpacity = 1.0f;
  int mAlignment = 2;
  TAction mLeftPressAction;
  TAction mRightPressAction;
  TAction mMiddlePressAction;
  TAction mLeftReleaseAction;
  TAction mRightReleaseAction;
  TAction mMiddleReleaseAction;
  TKeyBindingAction mAction;
  TKeyBindingAction mRightAction;
  TKeyBindingAction mMiddleAction;
  bool mAutoRepeat = false;

private:
  bool AcceptsButtonEvent(int modifiers) const;
  bool RunButton(int x, int y, int modifiers, bool released, const TKeyBindingAction& action,
                 const TAction& plain);

  TPtr<TBitmap> mBitmap;
};

// THoverBitmapView: the hover tracking of the recolourable bitmap views. While the view has a
// hover bitmap (HasHoverBitmap) the pointer entering an enabled view, leaving it, a released
// capture outside it, a move of the view and a change of its visibility set the hovered flag,
// unless another view holds the mouse capture; each change of the flag repaints the view.
class THoverBitmapView : public TBitmapView {
public:
  using TBitmapView::TBitmapView;

  void OnCaptureReleased(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void OnMoved() override;
  void OnVisibilityChanged() override;

  bool IsHovered() const { return mHovered; }

protected:
  virtual bool HasHoverBitmap() const = 0;
  void SetHovered(bool hovered);
  // Without repainting: the caller repaints.
  void ClearHovered() { mHovered = false; }

private:
  bool mHovered = false;
};

// TRecolorableViewBase: the recolouring and colour key a recolourable view keeps and hands to
// each of its bitmaps, the plain ones at factor 1, the hover ones at the hover factor.
class TRecolorableViewBase : public THoverBitmapView {
public:
  using THoverBitmapView::THoverBitmapView;

  bool ColorKeyEnabled() const override { return mColorKeyOn; }
  TColor ColorKeyColor() const override { return mColorKey; }
  void SetColorKey(bool enabled, const TColor& colour) override;
  // Switches recolouring on: the bitmaps in (first, second), the hover bitmaps in
  // (first × hover factor, second).
  void SetColors(const TColor& first, const TColor& second);
  const TColor& FirstColor() const { return mFirstColour; }
  const TColor& SecondColor() const { return mSecondColour; }

protected:
  // Calls visit with each bitmap (null ones too) and its factor.
  virtual void ForEachBitmap(const std::function<void(TBitmap*, float)>& visit) const = 0;
  // Takes the bitmap's recolouring and colour key.
  void TakeLook(TBitmap* bitmap);
  void ApplyColors(TBitmap* bitmap, float factor) const;
  // The colour key and the recolouring on a bitmap, if there is one.
  void ApplyLook(TBitmap* bitmap, float factor) const;

  bool mRecolorOn = false;
  TColor mFirstColour{255, 255, 255};
  TColor mSecondColour{0, 0, 0};
  bool mColorKeyOn = false;
  TColor mColorKey{0, 0, 0};
  float mHoverFactor = 1.25f;
};

class TRecolorableBitmapView : public TRecolorableViewBase {
public:
  // Takes the bitmap's recolouring and colour key.
  explicit TRecolorableBitmapView(TBitmap* bitmap);

  TBitmap* CurrentBitmap() const override;
  void OnBitmapChanged() override;

  void SetHoverBitmap(TBitmap* bitmap, float factor);
  // Drops the hover bitmap and the hovered flag.
  void ClearHoverBitmap();
  TBitmap* HoverBitmap() const { return mHoverBitmap.Get(); }

protected:
  bool HasHoverBitmap() const override { return mHoverBitmap.Get() != nullptr; }
  void ForEachBitmap(const std::function<void(TBitmap*, float)>& visit) const override;

private:
  TPtr<TBitmap> mHoverBitmap;
};

class TRecolorableMultiBitmapView : public TRecolorableViewBase {
public:
  // Sized to the largest width and height of the bitmaps; takes the first bitmap's
  // recolouring and colour key.
  TRecolorableMultiBitmapView(TConstValue<int>* index, const std::vector<TPtr<TBitmap>>& bitmaps);
  ~TRecolorableMultiBitmapView() override;

  // Null for an index below 0 or not below the number of bitmaps; a hover list shorter than
  // the bitmap list has no hover bitmap for the missing indexes (they show the plain one).
  TBitmap* CurrentBitmap() const override;
  void OnBitmapChanged() override;

  void SetHoverBitmaps(const std::vector<TPtr<TBitmap>>& bitmaps, float factor);
  const std::vector<TPtr<TBitmap>>& Bitmaps() const { return mBitmaps; }
  const std::vector<TPtr<TBitmap>>& HoverBitmaps() const { return mHoverBitmaps; }

protected:
  bool HasHoverBitmap() const override { return !mHoverBitmaps.empty(); }
  void ForEachBitmap(const std::function<void(TBitmap*, float)>& visit) const override;

private:
  std::vector<TPtr<TBitmap>> mBitmaps;
  TWeakPtr<TConstValue<int>> mIndexValue;
  std::vector<TPtr<TBitmap>> mHoverBitmaps;
};
