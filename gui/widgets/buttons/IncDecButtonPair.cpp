/*
 * Builds two recolourable arrow views inside a row view and keeps their pictures, colours and
 * enabled state in step with the pair's own state and the skin. One helper makes both arrows, with
 * bitmaps fetched from the cache by slot. Construction and each change of the enabled state end in
 * OnSkinChanged, which gives the arrows their colours.
 */
#include "gui/widgets/buttons/IncDecButtonPair.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"

#include <limits>

namespace {

constexpr const char16_t* kIncDecLeftArrow = u"Icons/ArrowLeft.bmp";
constexpr const char16_t* kIncDecRightArrow = u"Icons/ArrowRight.bmp";

// The slot is a template argument of the cache call and must be known at compile time, so callers
// name it literally and branch between slots.
template <int kSlot>
TRecolorableBitmap* IncDecBitmap(const char16_t* file) {
  return TBitmapCache::Instance()->GetRecolorableBitmap<TIncDecButtonPair, kSlot>(TString(file));
}

TPtr<TRecolorableBitmapView> IncDecMakeArrow(const char16_t* file) {
  TPtr<TRecolorableBitmapView> arrow = new TRecolorableBitmapView(IncDecBitmap<0>(file));
  arrow->mAlignment = 2;
  arrow->mAutoRepeat = true;
  arrow->SetColorKey(true, TColor(0, 0, 0));
  arrow->SetHoverBitmap(IncDecBitmap<2>(file), 1.25f);
  // An arrow may grow without limit but not shrink below its picture's width; its height stays at
  // 18.
  arrow->SetLengthPolicies(new TDynamicLength(arrow->Width(), std::numeric_limits<int>::max()),
                           new TFixedLength(18));
  return arrow;
}

}  // namespace

TIncDecButtonPair::TIncDecButtonPair() {
  mRow = new TDynamicRowLayoutView();
  mRow->SetMargins(3, 3, 0, 0);
  mRow->SetBackgroundStyle(20);
  mDecrement = IncDecMakeArrow(kIncDecLeftArrow);
  mIncrement = IncDecMakeArrow(kIncDecRightArrow);
  mRow->InsertChild(mDecrement.Get(), mRow->ChildCount());
  mRow->InsertChild(mIncrement.Get(), mRow->ChildCount());
  InsertChild(mRow.Get(), ChildCount());
  // Has to come after mRow is made, because OnResized uses it without a check.
  SetSize(27, 18);
  OnSkinChanged();
}

void TIncDecButtonPair::SetRowBackgroundStyle(int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mRow->SetBackgroundStyle(style);
}

void TIncDecButtonPair::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TControl::OnResized();
  mRow->SetSize(Width(), Height());
}

void TIncDecButtonPair::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  // Without skin colours the arrows keep those they have.
  if (!colours) {
    return;
  }
  TColor first = colours->mValueBox_Font_Icons.Value();
  const TColor second = colours->mValueBox_Back.Value();
  if (!IsEnabled()) {
    // Blends the local copy only; the skin's own colour stays as it is.
    first.Blend(second, 0.35f);
  }
  mDecrement->SetColors(first, second);
  mIncrement->SetColors(first, second);
}

void TIncDecButtonPair::OnEnabledChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool enabled = IsEnabled();
  for (auto [arrow, file] :
       {std::pair{mDecrement.Get(), kIncDecLeftArrow}, std::pair{mIncrement.Get(), kIncDecRightArrow}}) {
    if (enabled) {
      arrow->SetBitmap(IncDecBitmap<0>(file));
      arrow->SetHoverBitmap(IncDecBitmap<2>(file), 1.25f);
      arrow->SetEnabled(true);
    } else {
      arrow->SetBitmap(IncDecBitmap<1>(file));
      // A disabled arrow has no hover picture, so it does not react to the pointer passing over.
      arrow->ClearHoverBitmap();
      arrow->SetEnabled(false);
    }
  }
  // Comes after the swap, so the colours are set with the new bitmaps in place.
  OnSkinChanged();
}
