/*
 * Shows a macro area with an inner device chain to its right, and reveals devices of that chain on
 * request. The constructor sizes the frame once, and UpdateLayout() later recomputes the chain's
 * position and the width from the macro area and the edit mode. Revealing works on the views'
 * parent links: the device is looked up in the inner chain, but the outermost chain is scrolled.
 */
#include "views/devices/routing/RodudiDeviceView.h"

#include "base/threads/ThreadManager.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"

#include <algorithm>

namespace {

// The outermost chain view around the view: the one whose row the user scrolls.
TFilterDeviceChainView* RodudiTopLevelChainView(TView* view) {
  // The walk goes on past the first hit, each further chain view replacing the last, so an inner
  // chain gives way to the one around it.
  TFilterDeviceChainView* found = nullptr;
  for (TView* at = view; at; at = at->Parent()) {
    if (auto* chainView = dynamic_cast<TFilterDeviceChainView*>(at)) {
      found = chainView;
    }
  }
  return found;
}

}  // namespace

TRodudiDeviceChainView::TRodudiDeviceChainView(TRodudiDeviceView* owner, TFilterDeviceContainer* chain)
    : TSubChainDeviceChainView(owner, chain) {}

TRodudiDeviceView::TRodudiDeviceView(TRodudiDevice* device)
    : TSubChainDeviceView(device, u"Enable/disable editing the Rodudi:\nEdit mode allows mapping macro buttons and "
                                  u"its internal devices.") {
  mInnerChainView = new TRodudiDeviceChainView(this, &device->Chain(0));
  mInnerChainView->SetPosition(MacroArea()->Width(), 0);
  mInnerChainView->SetVisible(IsEditing());
  const int areaWidth = MacroArea()->Width();
  // Only the first width depends on the edit mode; the title width leaves the inner chain out
  // either way.
  BuildFrame(areaWidth + (IsEditing() ? mInnerChainView->Width() : kEditOffPadding),
             areaWidth - kHeaderWidthReserve);
  AddToContent(MacroArea());
  AddToContent(mInnerChainView.Get());
  AttachSubChainNotifiers();
  UpdateLayout();
}

// The base ends a mapping mode this view runs.
TRodudiDeviceView::~TRodudiDeviceView() = default;

void TRodudiDeviceView::UpdateLayout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Leaves the layout alone while the chain view is not built or the view has no size.
  if (!mInnerChainView || Width() < 1 || Height() < 1) {
    return;
  }
  const int areaWidth = LayoutMacroArea();
  mInnerChainView->SetPosition(areaWidth, mInnerChainView->Position().mY);
  SetContentWidth(areaWidth + (IsEditing() ? mInnerChainView->Width() : kEditOffPadding),
                  areaWidth - kHeaderWidthReserve);
}

void TRodudiDeviceView::RevealMappedParameter(TFilterDeviceParameter* parameter) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RevealSubChainDevice(*mInnerChainView, parameter);
}

// Sets the visibility only; UpdateLayout() reads the edit mode itself for the width.
void TRodudiDeviceView::OnEditModeChanged() { mInnerChainView->SetVisible(IsEditing()); }

void RevealSubChainDevice(TFilterDeviceChainView& chainView, TFilterDeviceParameter* parameter) {
  TFilterDevice* device = SubChainParameterOwnerDevice(parameter);
  TFilterDeviceView* deviceView = device ? chainView.Content()->FindDeviceView(device) : nullptr;
  if (!deviceView) {
    return;
  }
  // Comes before the measuring, so that a width changed at once by maximising is already counted.
  if (!device->mIsMaximized.Value()) {
    device->mIsMaximized = true;
  }
  TFilterDeviceChainView* top = RodudiTopLevelChainView(deviceView);
  if (!top) {
    return;
  }
  TFilterDeviceChainContentView& content = *top->Content();
  const TView* parent = deviceView->Parent();
  // A sliding view is measured at its destination, not at a point along the way.
  const int deviceX = deviceView->IsSliding() ? deviceView->TargetPosition().mX : deviceView->Position().mX;
  const TScrollerView* scroller = top->Scroller();
  const int viewportWidth = scroller && scroller->Width() >= 1 && scroller->Height() >= 1
                                ? scroller->GetViewportRect().mWidth
                                : 0;
  // Centres the device in the viewport, in content coordinates. Parent at 400, device at 50 and
  // 200 wide, viewport 600, content at 100: 400 + 50 - 200 - 100 = 150.
  int x = (parent ? parent->AbsolutePosition().mX : 0) + deviceX - (viewportWidth - deviceView->Width()) / 2 -
          content.AbsolutePosition().mX;
  if (x + deviceView->Width() > content.Width()) {
    x = content.Width() - deviceView->Width();
  }
  // The content's own y, negated, keeps the vertical scroll as it is.
  content.ScrollTo({x, -content.Position().mY});
}
