#include "views/modulation/SampleModulationMatrixRowViews.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/Placeholders.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "document/Serializable.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/LinkedViewValue.h"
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

#include <utility>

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

// ---- the row

TSampleModulationMatrixSetView::TSampleModulationMatrixSetView(TView* list, TInstrumentSampleGenerator* generator,
                                                               TSampleModulationSet* set, TSampleModulationView* page,
                                                               TListSelection listSelection)
    : mGenerator(generator), mSet(set), mListSelection(std::move(listSelection)) {
  using TSelf = TSampleModulationMatrixSetView;
  auto* assigned = new TLinkedViewValue<bool>(this, {this, &TSelf::IsAssigned}, {this, &TSelf::Assign});
  mChooser = new TSampleDeviceChainChooserView(assigned);
  mChooser->SetSize(kChooserWidth, kRowHeight);
  mChooser->SetEnableCondition([this] { return HasReferenceSample(); });
  mChooser->SetTooltip(ExpandProductPlaceholders(
      TString(u"Indicates to which modulation set chain the currently selected sample is assigned to. Click to "
              u"change the assignment.")));
  InsertChild(mChooser.Get(), ChildCount());

  auto* selected = new TLinkedViewValue<bool>(this, {this, &TSelf::IsSelected}, {this, &TSelf::Select});
  if (set) {
    auto* index = new TConstLinkedViewValue<int>(this, {this, &TSelf::SetIndex});
    mHeader = new TSampleModulationMatrixSetHeaderView(list, generator, index, &set->mName, selected);
  } else {
    mHeader = new TSampleModulationMatrixSetHeaderView(list, generator, nullptr, nullptr, selected);
  }
  mHeader->SetSize(kHeaderWidth, kRowHeight);
  InsertChild(mHeader.Get(), ChildCount());

  if (set) {
    for (int target = 0; target < sample_modulation_matrix::kTargetCount; ++target) {
      mCells[size_t(target)] = new TSampleModulationTargetOverviewView(page, generator, set, target);
      mCells[size_t(target)]->SetTooltip(ExpandProductPlaceholders(
          TString(u"Indicates if modulation devices are present and activated. Click to change the focus.")));
      InsertChild(mCells[size_t(target)].Get(), ChildCount());
    }
  }
  const int width = kChooserWidth + kHeaderWidth +
                    (set ? sample_modulation_matrix::kTargetCount * TSampleModulationTargetOverviewView::kWidth : 0);
  SetSize(width, kRowHeight + kBottomMargin);
}

TSampleModulationMatrixSetView::~TSampleModulationMatrixSetView() {
  // The condition reads this row: a chooser that someone still holds must not call it.
  mChooser->SetEnableCondition(nullptr);
}

int TSampleModulationMatrixSetView::SetIndex() const {
  return mSet && mGenerator ? mGenerator->IndexOfModulationSet(mSet.Get()) : -1;
}

std::optional<std::vector<TSample*>> TSampleModulationMatrixSetView::ListSelection() const {
  return mListSelection ? mListSelection() : std::nullopt;
}

bool TSampleModulationMatrixSetView::HasReferenceSample() const {
  if (!mGenerator) {
    return false;
  }
  const std::optional<std::vector<TSample*>> selection = ListSelection();
  return sample_modulation_matrix::ReferenceSample(*mGenerator, selection ? &*selection : nullptr) != nullptr;
}

bool TSampleModulationMatrixSetView::IsAssigned() {
  if (!mGenerator || (mSet && SetIndex() < 0)) {
    return false;
  }
  const std::optional<std::vector<TSample*>> selection = ListSelection();
  return sample_modulation_matrix::IsReferenceSampleOnSet(*mGenerator, selection ? &*selection : nullptr,
                                                          SetIndex());
}

void TSampleModulationMatrixSetView::Assign(bool) {
  if (!mGenerator || (mSet && SetIndex() < 0)) {
    return;
  }
  const std::optional<std::vector<TSample*>> selection = ListSelection();
  sample_modulation_matrix::AssignSamplesToSet(*mGenerator, selection ? &*selection : nullptr, SetIndex());
}

bool TSampleModulationMatrixSetView::IsSelected() {
  return mGenerator && mGenerator->GetSelectedModulationSetIndex() == SetIndex() && (!mSet || SetIndex() >= 0);
}

void TSampleModulationMatrixSetView::Select(bool on) {
  if (on && mGenerator) {
    mGenerator->SelectModulationSet(SetIndex());
  }
}

bool TSampleModulationMatrixSetView::OnLeftButtonDown(int, int, int) {
  Select(true);
  RefreshLinkedValues();
  // Not handled: the header below goes on with renaming and dragging.
  return false;
}

void TSampleModulationMatrixSetView::OnResized() {
  mChooser->SetPosition(0, 0);
  mHeader->SetPosition(kChooserWidth, 0);
  for (int target = 0; target < sample_modulation_matrix::kTargetCount; ++target) {
    if (mCells[size_t(target)]) {
      mCells[size_t(target)]->SetPosition(
          kChooserWidth + kHeaderWidth + target * TSampleModulationTargetOverviewView::kWidth, 0);
    }
  }
}
