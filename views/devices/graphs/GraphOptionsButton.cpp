/*
 * Builds the options button that the graphs share and opens its context menu. Creation colours the
 * button at once but leaves its position to PlaceGraphOptionsButton, which needs the graph's size.
 * The menu is anchored to the button's absolute position, so the button has to be placed first.
 */
#include "views/devices/graphs/GraphOptionsButton.h"

#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "views/devices/graphs/DeviceThemeColor.h"

namespace {

constexpr float kGraphOptionsHoverBrightness = 1.25f;
constexpr int kGraphOptionsButtonInset = 2;
constexpr int kGraphOptionsMenuOffset = 14;

}  // namespace

TPtr<TRecolorableBitmapView> NewGraphOptionsButton(const char* ownerClass, std::function<void()> showMenu,
                                                   bool everyButton) {
  TBitmap* bitmap = nullptr;
  if (TBitmapCache* cache = TBitmapCache::Instance()) {
    bitmap = cache->RecolorableBitmapInSlot(ownerClass, TString(u"Icons/Options.bmp"), 0);
  }
  const TPtr<TRecolorableBitmapView> button = new TRecolorableBitmapView(bitmap);
  // Without a bitmap cache the button is still made, only with a null bitmap and no hover picture.
  if (bitmap) {
    button->SetHoverBitmap(bitmap, kGraphOptionsHoverBrightness);
  }
  button->SetTooltip(ExpandProductPlaceholders(TString(u"Configure view options.")));
  button->SetSize(kGraphOptionsButtonSize, kGraphOptionsButtonSize);
  if (everyButton) {
    button->mRightReleaseAction = showMenu;
    button->mMiddleReleaseAction = showMenu;
  }
  // Moved last, because the right and middle actions above still need to copy showMenu.
  button->mLeftReleaseAction = std::move(showMenu);
  ColourGraphOptionsButton(*button);
  return button;
}

void ColourGraphOptionsButton(TRecolorableBitmapView& button) {
  TColor first = DeviceThemeColor(&TSkinColors::mMain_Font);
  first.Blend(DeviceThemeColor(&TSkinColors::mMain_Back), 0.5f);
  button.SetColors(first, DeviceThemeColor(&TSkinColors::mMain_Back));
}

void PlaceGraphOptionsButton(const TView& graph, TView& button) {
  // In a graph of 200 by 100 this gives (180, 80), from 200 - 18 - 2 and 100 - 18 - 2.
  button.SetPosition(graph.Width() - kGraphOptionsButtonSize - kGraphOptionsButtonInset,
                     graph.Height() - kGraphOptionsButtonSize - kGraphOptionsButtonInset);
}

void ShowGraphOptionsMenu(TView& graph, const TView& button, const TContextMenuEntries& entries) {
  const TPointT<int>& at = button.AbsolutePosition();
  new TContextMenu(&graph, TString(), entries,
                   {at.mX + kGraphOptionsMenuOffset, at.mY + kGraphOptionsMenuOffset}, true);
}
