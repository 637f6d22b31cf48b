/*
 * Shows the mappings of the macro selected by the device's mapping index and rebuilds its rows
 * whenever that macro's mapping list or the index changes. The list holds notifiers on one macro
 * at a time, moved by AttachToMacro, and creates new rows on each rebuild instead of patching old
 * ones. A row resolves its target once, when it is built, and watches the target's names and
 * converter until it is destroyed. Deleting from a row changes the macro, and the macro's
 * notification brings the list up to date.
 */
#include "views/devices/routing/SubChainDeviceMacroMappingListView.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentNode.h"
#include "document/DocumentRoot.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueField.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "views/common/FollowObservables.h"
#include "views/devices/MacroMappingListParts.h"

#include <initializer_list>
#include <utility>

namespace {

// The macro that holds the mapping: its first ancestor past the document lists.
TSubChainDeviceMacroParameter* SubChainMappingListOwningMacro(TSubChainDeviceMacroMapping& mapping) {
  TDocumentNode* node = mapping.Parent();
  while (node && node->IsDocumentList()) {
    node = node->Parent();
  }
  // Null for a mapping that has no parent, or whose first ancestor outside the lists is not a
  // macro.
  return dynamic_cast<TSubChainDeviceMacroParameter*>(node);
}

}  // namespace

// ---- TMappingRow

TSubChainDeviceMacroMappingListView::TMappingRow::TMappingRow(TSubChainDeviceMacroMapping* mapping,
                                                              TSubChainDeviceMacroMappingListView* list)
    : TMacroMappingRowFrame(
          mapping->mMin, mapping->mMax, mapping->mScaling,
          [held = TWeakPtr<TSubChainDeviceMacroMapping>(mapping)] {
            // Captures the mapping and not the row, because the row's own members are not yet
            // initialized while the base constructor runs. The weak pointer makes a late call
            // return null once the mapping is gone.
            TSubChainDeviceMacroMapping* at = held.Get();
            return at ? at->GetDestinationParameter() : nullptr;
          },
          [this] {
            // The row can outlive its list for a moment, so the list is held weakly and tested on
            // each click.
            if (TSubChainDeviceMacroMappingListView* owner = mList.Get()) {
              owner->ScrollToParameter(mpMapping->GetDestinationParameter());
            }
          },
          [this] { DeleteMapping(); }),
      mpMapping(mapping),
      mList(list) {
  // Needs mpMapping, which is initialized only after the base class.
  WatchTarget(true);
  RefreshLinkText();
}

TSubChainDeviceMacroMappingListView::TMappingRow::~TMappingRow() { WatchTarget(false); }

// Adds the notifiers for true and removes them for false. Removal uses the stored device and
// parameter and does not ask the mapping again, so that it reaches the objects the notifiers were
// put on even if the mapping resolves differently by then.
void TSubChainDeviceMacroMappingListView::TMappingRow::WatchTarget(bool watch) {
  if (watch) {
    mWatchedParameter = mpMapping->GetDestinationParameter();
    mWatchedDevice = mpMapping->GetDestinationDevice();
  }
  if (TFilterDevice* device = mWatchedDevice.Get()) {
    // The link has a long and a short text, built from different names of the device, so a change
    // to any of these names refreshes both.
    FollowObservables({&device->DisplayNameObservable(), &device->ShortNameObservable(), &device->NumberedDisplayName(),
                       &device->NumberedShortName(), &device->mCustomDeviceName, &device->NameChangedObservable()},
                      watch, TObservable::BindDidChange<&TMappingRow::RefreshLinkText>(this));
  }
  if (TFilterDeviceParameter* parameter = mWatchedParameter.Get()) {
    FollowObservable(parameter->DisplayName(), watch, TObservable::BindDidChange<&TMappingRow::RefreshLinkText>(this));
    FollowObservable(parameter->ConverterChangedObservable(), watch,
                     TObservable::BindDidChange<&TMappingRow::FollowTargetConverter>(this));
  }
  if (!watch) {
    mWatchedDevice = nullptr;
    mWatchedParameter = nullptr;
  }
}

void TSubChainDeviceMacroMappingListView::TMappingRow::RefreshLinkText() {
  TFilterDeviceParameter* parameter = mpMapping->GetDestinationParameter();
  TFilterDevice* device = mpMapping->GetDestinationDevice();
  // A mapping may lose its target while the row exists; the last text then stays.
  if (!parameter || !device) {
    return;
  }
  const TString separator(u": ");
  const TString& parameterName = parameter->DisplayName().Value();
  // The numbered short name is preferred. If it is empty and the plain short name is "Flt", a
  // parameter "Gain" gives the short text "Flt: Gain".
  TString shortName = device->NumberedShortName().Value();
  if (shortName.IsEmpty()) {
    shortName = device->ShortName();
  }
  SetMacroMappingLinkText(*Link(), device->GetDisplayName() + separator + parameterName,
                          shortName + separator + parameterName);
}

void TSubChainDeviceMacroMappingListView::TMappingRow::DeleteMapping() {
  // Without an owning macro there is nothing to remove the mapping from, and no maneuver is
  // started.
  TSubChainDeviceMacroParameter* macro = SubChainMappingListOwningMacro(*mpMapping);
  if (!macro) {
    return;
  }
  // Removing the mapping rebuilds the list, which drops this row.
  const TPtr<TMappingRow> keep(this);
  // Declared after keep, so the maneuver ends while the row is still held.
  const TManeuverScope step(macro->GetDocumentRoot());
  macro->RemoveMapping(mpMapping.Get());
}

void TSubChainDeviceMacroMappingListView::TMappingRow::FollowTargetConverter() {
  for (TValueField<float>* field : {MinField(), MaxField()}) {
    // Each field keeps its converter object; setting it again has the field take in the target's
    // new units.
    field->SetValueConverter(field->ValueConverter());
  }
}

// ---- TSubChainDeviceMacroMappingListView

TSubChainDeviceMacroMappingListView::TSubChainDeviceMacroMappingListView(TSubChainDevice* device,
                                                                         TScrollToParameter scrollToParameter)
    : TMacroMappingListFrame({kSpacerWidthWithoutBar, kSpacerWidthWithBar, kInitialSpacerWidth, 4, 2, 3, 1}),
      mpDevice(device),
      mScrollToParameter(std::move(scrollToParameter)) {
  // The index is observed first, then the current macro is attached and its rows are built, since
  // Rebuild reads mMacro and not the index.
  mpDevice->mMappingMacroIndex.AddNotifier(this, &TSubChainDeviceMacroMappingListView::OnMappingIndexChanged);
  AttachToMacro(MappedMacro());
  Rebuild();
  ScrollToTop();
}

TSubChainDeviceMacroMappingListView::~TSubChainDeviceMacroMappingListView() {
  mpDevice->mMappingMacroIndex.RemoveNotifier(this, &TSubChainDeviceMacroMappingListView::OnMappingIndexChanged);
  // Attaching to null takes this list's notifiers off the macro, which may live on after the list.
  AttachToMacro(nullptr);
}

TSubChainDeviceMacroParameter* TSubChainDeviceMacroMappingListView::MappedMacro() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int index = mpDevice->mMappingMacroIndex.Value();
  // With 8 macros the indices 0 to 7 give a macro, while -1 and 8 give null.
  return index >= 0 && index < mpDevice->MacroCount() ? &mpDevice->Macro(index) : nullptr;
}

void TSubChainDeviceMacroMappingListView::ScrollToParameter(TFilterDeviceParameter* parameter) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An empty callback is allowed; calling an empty std::function would throw.
  if (parameter && mScrollToParameter) {
    mScrollToParameter(parameter);
  }
}

void TSubChainDeviceMacroMappingListView::AttachToMacro(TSubChainDeviceMacroParameter* macro) {
  // Returning for the same macro keeps its notifiers from being registered twice, which would
  // rebuild the list twice for one change.
  if (macro == mMacro.Get()) {
    return;
  }
  // A macro that was destroyed in the meantime reads as null here and needs no removal.
  if (TSubChainDeviceMacroParameter* old = mMacro.Get()) {
    old->Mappings()
        .AddedObservable()
        .RemoveDidChangeNotifier<&TSubChainDeviceMacroMappingListView::OnMappingAdded>(this);
    old->Mappings()
        .RemovedObservable()
        .RemoveDidChangeNotifier<&TSubChainDeviceMacroMappingListView::Rebuild>(this);
  }
  mMacro = macro;
  if (macro) {
    macro->Mappings()
        .AddedObservable()
        .AddDidChangeNotifier<&TSubChainDeviceMacroMappingListView::OnMappingAdded>(this);
    macro->Mappings().RemovedObservable().AddDidChangeNotifier<&TSubChainDeviceMacroMappingListView::Rebuild>(
        this);
  }
}

void TSubChainDeviceMacroMappingListView::Rebuild() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  BeginRowsRebuild();
  // With no macro attached the rebuild still runs from begin to end and leaves the list without
  // rows.
  if (TSubChainDeviceMacroParameter* macro = mMacro.Get()) {
    for (const TPtr<TSubChainDeviceMacroMapping>& mapping : macro->GetMappings()) {
      const TPtr<TMappingRow> row = new TMappingRow(mapping.Get(), this);
      AppendRow(row.Get());
    }
  }
  EndRowsRebuild();
}

TString TSubChainDeviceMacroMappingListView::OverlayText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSubChainDeviceMacroParameter* macro = mMacro.Get();
  // The hint needs an attached macro with no mappings; otherwise the overlay is empty.
  if (!macro || macro->MappingCount() > 0) {
    return TString();
  }
  return FormatWithString(
      TString(u"No mappings present.\nClick on a highlited parameter within the %s to create a mapping."),
      mpDevice->DeviceName());
}

void TSubChainDeviceMacroMappingListView::OnMappingIndexChanged(TObservable*, int code) {
  // Before the change the list lets go of the old macro, and after it attaches to the one the new
  // index names. The rows stay until the rebuild in the second step.
  if (code == TObservable::kWillChange) {
    AttachToMacro(nullptr);
  } else if (code == TObservable::kDidChange) {
    AttachToMacro(MappedMacro());
    Rebuild();
    ScrollToTop();
  }
}

void TSubChainDeviceMacroMappingListView::OnMappingAdded() {
  // The row has to exist before the list can scroll down to it.
  Rebuild();
  ScrollToBottom();
}
