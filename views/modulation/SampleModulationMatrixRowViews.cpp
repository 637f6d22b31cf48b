#include "views/modulation/SampleModulationMatrixRowViews.h"

#include "app/graphics/surface/Surface.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "document/Serializable.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/InstrumentTypes.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/phrase/SampleModulationSet.h"
#include "views/modulation/SampleModulationMatrixEdits.h"
#include "views/modulation/SampleModulationView.h"

namespace {

// An active parameter above this counts as switched on.
constexpr float kSampleModulationOverviewActiveThreshold = 0.5f;
constexpr float kSampleModulationOverviewDotRadius = 3.0f;
// "CanDrag.cur" in the cursor table.
constexpr int kSampleModulationSetHeaderCanDragCursor = 2;

TRectT<int> SampleModulationOverviewInset(const TRectT<int>& rect, int by) {
  return {rect.mX + by, rect.mY + by, rect.mWidth - 2 * by, rect.mHeight - 2 * by};
}

}  // namespace

// ---- the set header

TSampleModulationMatrixSetHeaderView::TSampleModulationMatrixSetHeaderView(TView* dragSource,
                                                                           TInstrumentSampleGenerator* generator,
                                                                           TConstValue<int>* index,
                                                                           TValue<TString>* name,
                                                                           TValue<bool>* selected)
    : TSampleDeviceChainHeaderView(index, name, selected), mDragSource(dragSource), mGenerator(generator) {
  if (index) {
    SetCursor(kSampleModulationSetHeaderCanDragCursor);
  }
}

TSampleModulationMatrixSetHeaderView::~TSampleModulationMatrixSetHeaderView() = default;

bool TSampleModulationMatrixSetHeaderView::OnMouseDrag(int x, int y, int) {
  const TConstValue<int>* index = IndexValue();
  if (!index) {
    // The "None" row has nothing to drag.
    return false;
  }
  TInstrumentSampleGenerator* generator = mGenerator.Get();
  if (generator && IsDragGesture(x, y) && index->Value() >= 0 &&
      index->Value() < generator->GetModulationSetCount()) {
    const TPtr<TSampleModulationSetDragContent> content(new TSampleModulationSetDragContent(
        mDragSource.Get(), generator->ModulationSets().At(index->Value())));
    SetCurrentDragContent(content.Get());
  }
  return true;
}

// ---- the target cell

TSampleModulationTargetOverviewView::TSampleModulationTargetOverviewView(TSampleModulationView* page,
                                                                         TInstrumentSampleGenerator* generator,
                                                                         TSampleModulationSet* set, int target)
    : mPage(page), mGenerator(generator), mSet(set), mTarget(target) {
  SetSize(kWidth, kHeight);
  Watch(true);
}

TSampleModulationTargetOverviewView::~TSampleModulationTargetOverviewView() { Watch(false); }

void TSampleModulationTargetOverviewView::Watch(bool watch) {
  using TSelf = TSampleModulationTargetOverviewView;
  const auto follow = [this, watch](TObservable& observable) {
    if (watch) {
      observable.AddNotifier(this, &TSelf::OnChanged, TObservable::kDeliverDirect);
    } else {
      observable.RemoveNotifier(this, &TSelf::OnChanged);
    }
  };
  if (TSampleModulationView* page = mPage.Get()) {
    follow(page->CurrentTarget());
  }
  if (mGenerator) {
    follow(mGenerator->SelectedModulationSetChangedObservable());
  }
  if (mSet) {
    follow(mSet->mFilterType);
    follow(mSet->ActiveStateObservable());
    follow(mSet->Devices().GetAddedRemovedOrSwappedObservable());
  }
}

void TSampleModulationTargetOverviewView::OnChanged(TObservable*, int code) {
  // Not for attaching (0), detaching (1) or the announcement before a change (2).
  if (code > TObservable::kWillChange) {
    Invalidate();
  }
}

bool TSampleModulationTargetOverviewView::IsSelectedSet() const {
  return mGenerator && mSet && mGenerator->GetSelectedModulationSet() == mSet.Get();
}

bool TSampleModulationTargetOverviewView::IsFramed() const {
  const TSampleModulationView* page = mPage.Get();
  return page && page->CurrentTarget().Value() == mTarget && IsSelectedSet();
}

bool TSampleModulationTargetOverviewView::IsCrossedOut() const {
  return mSet && mSet->mFilterType.Value() == 0 &&
         (mTarget == TInstrumentTypes::kModulationTargetCutoff ||
          mTarget == TInstrumentTypes::kModulationTargetResonance ||
          mTarget == TInstrumentTypes::kModulationTargetDrive);
}

TSampleModulationTargetOverviewView::EDevices TSampleModulationTargetOverviewView::DeviceState() const {
  if (!mSet) {
    return kNoDevices;
  }
  EDevices state = kNoDevices;
  for (int i = 0; i < mSet->DeviceCount(); ++i) {
    const auto* device = dynamic_cast<const TSampleModulationDevice*>(mSet->GetDevice(i));
    if (!device || device->mTarget.Value() != mTarget) {
      continue;
    }
    const TFilterDeviceIsActiveParameter* active = device->IsActiveParameter();
    if (!active || active->mValue.Value() > kSampleModulationOverviewActiveThreshold) {
      return kActiveDevices;
    }
    state = kInactiveDevices;
  }
  return state;
}

bool TSampleModulationTargetOverviewView::OnLeftButtonDown(int, int, int) {
  if (TSampleModulationView* page = mPage.Get()) {
    page->CurrentTarget().SetValue(mTarget);
  }
  return true;
}

void TSampleModulationTargetOverviewView::OnFocusChanged(TFocusRootView*, TFocusRootView*, bool) {
  if (IsSelectedSet()) {
    Invalidate();
  }
}

void TSampleModulationTargetOverviewView::Draw(TSurface& port) {
  if (!mSet) {
    return;
  }
  const TRectT<int> r = SampleModulationOverviewInset(AbsoluteRect(), 2);
  if (IsFramed()) {
    DrawSampleDeviceChainSelectionFrame(port, r, IsInFocusChain());
  }
  const TColor darkened = SampleDeviceChainSkinColour(&TSkinColors::mBody_Back) * kBrightnessSunken;
  const EDevices devices = DeviceState();
  if (devices != kNoDevices) {
    const TColor fill =
        devices == kActiveDevices ? SampleDeviceChainSkinColour(&TSkinColors::mBody_Font) : darkened;
    const float radius = kSampleModulationOverviewDotRadius;
    port.FillRoundRect(SampleModulationOverviewInset(r, 4), fill, 1.0f, radius, radius, radius, radius);
  }
  if (IsCrossedOut()) {
    port.DrawHorizontalLine({r.mX, r.mY + r.mHeight / 2}, r.mWidth + 1, darkened, 1.0f);
  }
}
