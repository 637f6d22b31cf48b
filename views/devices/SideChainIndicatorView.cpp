#include "views/devices/SideChainIndicatorView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "model/devices/EffectDevice.h"

namespace {

constexpr const char16_t* kSideChainConnectedTooltip =
    u"This device's side-chain input currently is connected.\n"
    u"Open the mixer view and select this device, to see what feeds the side-chain.";
constexpr const char16_t* kSideChainFreeTooltip =
    u"This device's side-chain can be feed from other tracks with a #Sidechain device.";

TBitmap* SideChainIconBitmap() {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TSideChainIndicatorView, 0>(TString(u"Icons/SideChain.bmp")) : nullptr;
}

}  // namespace

TSideChainIndicatorView::TSideChainIndicatorView(TEffectDevice* device) : mDevice(device) {
  TBitmap* bitmap = SideChainIconBitmap();
  int width = 2 * kIconMargin;
  int height = 2 * kIconMargin;
  if (bitmap) {
    mIcon = new TRecolorableBitmapView(bitmap);
    mIcon->SetPosition(kIconMargin, kIconMargin);
    InsertChild(mIcon.Get(), ChildCount());
    width += mIcon->Width();
    height += mIcon->Height();
  }
  SetSize(width, height);
  mConnected = new TConstLinkedViewValue<bool>(this, {this, &TSideChainIndicatorView::AskConnected});
  mConnected->AddNotifier(this, &TSideChainIndicatorView::OnConnectedChanged);
  UpdateLook();
}

TSideChainIndicatorView::~TSideChainIndicatorView() {
  mConnected->RemoveNotifier(this, &TSideChainIndicatorView::OnConnectedChanged);
}

bool TSideChainIndicatorView::AskConnected() const { return mDevice && mDevice->IsSideChainInputConnected(); }

bool TSideChainIndicatorView::IsConnected() const { return mConnected->Value(); }

void TSideChainIndicatorView::OnConnectedChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    UpdateLook();
  }
}

void TSideChainIndicatorView::OnSkinChanged() { UpdateLook(); }

void TSideChainIndicatorView::UpdateLook() {
  const bool connected = IsConnected();
  const TString tooltip =
      ExpandProductPlaceholders(TString(connected ? kSideChainConnectedTooltip : kSideChainFreeTooltip));
  SetTooltip(tooltip);
  if (!mIcon) {
    return;
  }
  mIcon->SetTooltip(tooltip);
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    if (connected) {
      mIcon->SetColors(colours->mSelected_Button_Font.Value(), colours->mSelected_Button_Back.Value());
    } else {
      mIcon->SetColors(colours->mMain_Font.Value(), colours->mMain_Back.Value());
    }
  }
  mIcon->Invalidate();
}
