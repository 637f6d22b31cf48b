/*
 * Shows a recolourable icon inside a rack that gives it a margin, and keeps its tool tip and
 * colours in step with the device. The linked value mConnected gets its state from AskConnected
 * and runs UpdateLook when it attaches or changes. UpdateLook reads the state back through
 * IsConnected, and a skin change goes through the same method.
 */
#include "views/devices/SideChainIndicatorView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/EffectDevice.h"

namespace {

TRecolorableBitmap* SideChainIndicatorIcon() {
  return TBitmapCache::FindRecolorableBitmap<TSideChainIndicatorView, 0>(TString(u"Icons/SideChain.bmp"));
}

}  // namespace

TSideChainIndicatorView::TSideChainIndicatorView(TEffectDevice* device) : mDevice(device) {
  mIcon = new TRecolorableBitmapView(SideChainIndicatorIcon());
  // The icon's size has to be settled before the rack goes around it, because the view takes its
  // own size from the rack. A bitmap without a size falls back to 12 by 12.
  if (mIcon->IsUnsized()) {
    mIcon->SetSize(kIconSize, kIconSize);
  }
  const TPtr<TColumnRack> wrapper = new TColumnRack();
  wrapper->SetUniformMargin(kIconMargin);
  wrapper->InsertChild(mIcon.Get(), 0);
  mWrapper = wrapper.Get();
  InsertChild(wrapper.Get(), 0);
  SetSize(wrapper->Width(), wrapper->Height());
  mConnected = new TConstLinkedViewValue<bool>(this, {this, &TSideChainIndicatorView::AskConnected});
  mConnected->AddAttachAndDidChangeNotifier<&TSideChainIndicatorView::UpdateLook>(this);
}

TSideChainIndicatorView::~TSideChainIndicatorView() {
  // Runs while mConnected still exists: linked values die with the view's base part, after this
  // body. The binding must match the one added in the constructor.
  mConnected->RemoveNotifier(TObservable::BindAttachAndDidChange<&TSideChainIndicatorView::UpdateLook>(this));
}

TString TSideChainIndicatorView::ConnectedTooltip() {
  return ExpandProductPlaceholders(
      TString(u"This device's side-chain input currently is connected.\nOpen the mixer view and select this device, "
              u"to see what feeds the side-chain."));
}

TString TSideChainIndicatorView::NotConnectedTooltip() {
  return ExpandProductPlaceholders(
      TString(u"This device's side-chain can be feed from other tracks with a #Sidechain device."));
}

// A null device counts as not connected.
bool TSideChainIndicatorView::AskConnected() const { return mDevice && mDevice->IsSideChainInputConnected(); }

bool TSideChainIndicatorView::IsConnected() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mConnected->Value();
}

void TSideChainIndicatorView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateLook();
}

void TSideChainIndicatorView::UpdateLook() {
  const bool connected = IsConnected();
  SetTooltip(connected ? ConnectedTooltip() : NotConnectedTooltip());
  mIcon->SetTooltip(TooltipText());
  // Without skin colours the icon keeps its last colours; the tool tips have changed already.
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    if (connected) {
      mIcon->SetColors(colours->mButton_Highlight_Font.Value(), colours->mSelected_Button_Back.Value());
    } else {
      mIcon->SetColors(colours->mBody_Font.Value(), colours->mBody_Back.Value());
    }
  }
  Invalidate();
}
