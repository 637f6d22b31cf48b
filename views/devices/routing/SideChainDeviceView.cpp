/*
 * Builds the panel that edits where a side-chain device sends its signal, and keeps its two
 * pop-ups in step with the document. Both pop-ups work in entries one above the index held by the
 * parameter, with entry 0 for none, so the item lists need a row for each track, chain or device
 * in order. A choice goes from the pop-up through a setter into a parameter, whose notifier then
 * reselects the watched target device, rebuilds the lists and refreshes the shown values. The
 * constructor fills the lists before it attaches these notifiers, and the destructor detaches
 * them.
 */
#include "views/devices/routing/SideChainDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceTable.h"
#include "document/DocumentList.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SideChainDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <algorithm>

namespace {

constexpr int kSideChainWrapLength = 98;
constexpr int kSideChainIconMargin = 2;
// Width kept free beside the status text when it takes up the rest of its row.
constexpr int kSideChainStatusReserve = 64;
constexpr int kSideChainSwitchStyle = 0;

// A stepped parameter as an index: below 0 is none, else rounded with halves upwards.
int SideChainIndex(const TFilterDeviceParameter& parameter) {
  // The sign is tested before rounding, so -0.3 gives -1 and not 0, while 2.4 gives 2 and 2.5
  // gives 3.
  const float value = parameter.mValue.Value();
  return value < 0.0f ? -1 : static_cast<int>(value + 0.5f);
}

// A custom name wins over the display name. The result is returned by value, so it stays usable
// after the device is renamed.
TString SideChainDeviceName(TFilterDevice& device) {
  const TString& custom = device.mCustomDeviceName.Value();
  return custom.IsEmpty() ? device.GetDisplayName() : custom;
}

TRecolorableBitmap* SideChainIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TSideChainDeviceView, 0>(TString(path));
}

// The pop-up with its stepping buttons, mapping frame and edit reports, bound to a getter and
// a setter of the view.
TPtr<TPopUpMenu> NewSideChainChooser(TSideChainDeviceView* view, TFilterDeviceParameter& parameter,
                                     TDelegate<int()> getter, TDelegate<void(int)> setter, int width) {
  TPtr<TPopUpMenu> chooser = new TPopUpMenu();
  chooser->SetValue(new TLinkedViewValue<int>(view, getter, setter));
  chooser->SetShowIncDecButtons(true);
  AttachParameterMappingFrame(*chooser, &parameter);
  // The action below keeps this raw pointer, so the parameter must outlive the pop-up.
  TFilterDeviceParameter* edited = &parameter;
  chooser->mSelectionAction = [edited](int button) {
    // With none selected the parameter is negative and no edit is reported.
    if (edited->mValue.Value() >= 0.0f) {
      NotifyParameterEditHook({edited}, button != 0);
    }
  };
  chooser->SetSize(width, TSideChainDeviceView::kRowHeight);
  return chooser;
}

TPtr<TView> SideChainIndicator(TFilterDeviceParameter& parameter) {
  TPtr<TView> indicator = CreateParameterAutomationView(&parameter);
  indicator->SetSize(TSideChainDeviceView::kIndicatorSize, TSideChainDeviceView::kIndicatorSize);
  return indicator;
}

TPtr<TRowRack> NewSideChainRow() {
  TPtr<TRowRack> row = new TRowRack();
  row->SetUniformMargin(0);
  row->SetSpacing(0, 0);
  return row;
}

}  // namespace

// Widgets are created top to bottom, then laid out, framed and filled; notifiers come last, so no
// handler can meet a pop-up or status view that does not exist yet.
TSideChainDeviceView::TSideChainDeviceView(TSideChainDevice* device) : TFilterDeviceView(device), mSideChain(device) {
  mColumn = NewEffectSliderColumn(kSideChainWrapLength);

  // 1. Mode.
  mModeSwitch = new TSwitchButton<bool>(&device->mMuteSource, kSideChainSwitchStyle);
  mModeSwitch->SetTexts(ExpandProductPlaceholders(u"Mute Source"), ExpandProductPlaceholders(u"Keep Source"));
  mModeSwitch->SetSize(kModeSwitchWidth, kRowHeight);
  const TPtr<TView> modeRow(new TViewPair(ExpandProductPlaceholders(u"Mode"), mModeSwitch.Get(), kLabelWidth));
  AppendChildView(*mColumn, modeRow.Get());

  // 2, 3. Amount and panning.
  const std::vector<TPtr<TFilterDeviceSlider>> sliders =
      AppendEffectSliders(*mColumn, {&device->SendAmount(), &device->SendPan()});
  // The sliders come back in the order in which the parameters were passed: amount, then panning.
  mAmountSlider = sliders[0];
  mPanningSlider = sliders[1];

  // 4. Receiver and device.
  TFilterDeviceParameter& track = device->DestChainIndex();
  TFilterDeviceParameter& effect = device->DestEffectIndex();
  mReceiverPopUp = NewSideChainChooser(this, track, {this, &TSideChainDeviceView::ReceiverEntry},
                                       {this, &TSideChainDeviceView::ChooseReceiverEntry}, kReceiverWidth);
  const TPtr<TView> trackIndicator = SideChainIndicator(track);
  const TPtr<TView> effectIndicator = SideChainIndicator(effect);
  // The device chooser is wider than the receiver chooser: with an indicator 14 wide it gets 72 /
  // 2 + 92 + 14 = 142.
  mDevicePopUp = NewSideChainChooser(this, effect, {this, &TSideChainDeviceView::DeviceEntry},
                                     {this, &TSideChainDeviceView::ChooseDeviceEntry},
                                     kReceiverWidth / 2 + kDeviceChooserWidth + effectIndicator->Width());
  // Only the targeted device has its name watched directly, so the list is built afresh on opening
  // to pick up new names of the other devices in the chain.
  mDevicePopUp->mBeforeOpenAction = [this] { RebuildDeviceItems(); };
  const TPtr<TRowRack> choosers = NewSideChainRow();
  AppendChildView(*choosers, mReceiverPopUp.Get());
  AppendChildView(*choosers, trackIndicator.Get());
  AppendChildView(*choosers, mDevicePopUp.Get());
  AppendChildView(*choosers, effectIndicator.Get());
  const TPtr<TView> receiverRow(new TViewPair(ExpandProductPlaceholders(u"Receiver"), choosers.Get(), kLabelWidth));
  AppendChildView(*mColumn, receiverRow.Get());

  // 5. Warning icon and status text.
  mWarningIcon = new TRecolorableBitmapView(SideChainIcon(u"Icons/Warning.bmp"));
  // Without a size from its bitmap the icon would take no room in the row, so it falls back to the
  // size of the indicators.
  if (mWarningIcon->IsUnsized()) {
    mWarningIcon->SetSize(kIndicatorSize, kIndicatorSize);
  }
  const TPtr<TColumnRack> iconWrapper = new TColumnRack();
  iconWrapper->SetUniformMargin(kSideChainIconMargin);
  AppendChildView(*iconWrapper, mWarningIcon.Get());
  mStatusText = new TTextView(&device->StatusText(), 1, 0);
  const TPtr<TRowRack> statusRow = NewSideChainRow();
  AppendChildView(*statusRow, iconWrapper.Get());
  AppendChildView(*statusRow, mStatusText.Get());
  AppendChildView(*mColumn, statusRow.Get());
  // The first pass settles the column width, from which the status text gets what the icon and the
  // reserve leave over. A column 320 wide with an icon wrapper 18 wide gives 320 - 18 - 64 = 238,
  // and the result never drops below kLabelWidth. The second pass places the row with its new
  // size.
  mColumn->LayoutChildren();
  mStatusText->SetSize(std::max(kLabelWidth, mColumn->Width() - iconWrapper->Width() - kSideChainStatusReserve),
                       kRowHeight);
  mColumn->LayoutChildren();

  BuildFrame(mColumn->Width(), mColumn->Width() - kHeaderWidthReserve);
  PlaceEffectSliderColumn(*this, *mColumn);

  // Filled by hand because the owner, track and effect handlers react to kDidChange alone and so
  // do nothing on being attached. The warning icon needs no such call: OnStatusTextChanged also
  // accepts kNotifierAttached.
  RebuildReceiverItems();
  ReselectObservedTarget();
  RebuildDeviceItems();
  device->StatusText().AddNotifier(this, &TSideChainDeviceView::OnStatusTextChanged);
  track.mValue.AddNotifier(this, &TSideChainDeviceView::OnDestTrackChanged);
  effect.mValue.AddNotifier(this, &TSideChainDeviceView::OnDestEffectChanged);
  AttachOwnerNotifiers();
}

TSideChainDeviceView::~TSideChainDeviceView() {
  // The list does not record which of the two handlers an observable was given, so both are
  // removed from each.
  for (TObservable* observable : mOwnerObservables) {
    observable->RemoveNotifier(this, &TSideChainDeviceView::OnOwnerChanged);
    observable->RemoveNotifier(this, &TSideChainDeviceView::OnOwnerNamesChanged);
  }
  if (mObservedTarget) {
    mObservedTarget->NameChangedObservable().RemoveNotifier(this, &TSideChainDeviceView::OnTargetNameChanged);
  }
  // Members are destroyed after this body, so mSideChain can still be used to reach the
  // observables.
  mSideChain->StatusText().RemoveNotifier(this, &TSideChainDeviceView::OnStatusTextChanged);
  mSideChain->DestChainIndex().mValue.RemoveNotifier(this, &TSideChainDeviceView::OnDestTrackChanged);
  mSideChain->DestEffectIndex().mValue.RemoveNotifier(this, &TSideChainDeviceView::OnDestEffectChanged);
}

TSideChainDevice* TSideChainDeviceView::SideChainDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSideChain.Get();
}

// The change handlers test this first, and the target lookups ask the device for a target only
// when it holds.
bool TSideChainDeviceView::IsInChain() const { return TFilterDevice::GetOwningDeviceContainer(mSideChain.Get()) != nullptr; }

// Besides the type of the chain, this checks that the song or the sample generator behind it can
// be reached, and answers kNone otherwise. Callers rely on that: after kTracks they cast the
// document root statically, and after kSampleChains they use the generator without a null test.
TSideChainDeviceView::TOwnerKind TSideChainDeviceView::OwnerKind() const {
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(mSideChain.Get());
  if (dynamic_cast<const TTrackFilterDeviceChain*>(chain)) {
    return dynamic_cast<const TKorvaneSong*>(chain->GetDocumentRoot()) ? TOwnerKind::kTracks : TOwnerKind::kNone;
  }
  if (dynamic_cast<const TSampleFilterDeviceChain*>(chain)) {
    return GetOwningSampleGenerator(chain) ? TOwnerKind::kSampleChains : TOwnerKind::kNone;
  }
  return TOwnerKind::kNone;
}

// ---- items

void TSideChainDeviceView::RebuildReceiverItems() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Both vectors grow together and start with the row for none, so track or chain i is at entry i
  // + 1. Skipping a row, even for a receiver that is not available, would make ReceiverEntry and
  // ChooseReceiverEntry point at the wrong one.
  std::vector<TString> entries = {ExpandProductPlaceholders(u"None")};
  std::vector<TString> shortTexts = {ExpandProductPlaceholders(u"N/A")};
  const int own = mSideChain->GetOwnChainIndex();
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(mSideChain.Get());
  switch (OwnerKind()) {
    case TOwnerKind::kTracks: {
      const auto* song = static_cast<const TKorvaneSong*>(chain->GetDocumentRoot());
      int sendNumber = 0;
      for (int i = 0; i < song->Tracks().Count(); ++i) {
        const TSequencerTrack* track = song->Tracks().At(i);
        const TString& name = track->mName.Value();
        const TSequencerTrack::TTrackKind kind = track->TrackKind();
        // Sends are counted before the availability test, so their numbers do not depend on where
        // the device sits. With sends at tracks 1 and 2 and the device on track 1, the first is
        // listed as not available and the second still becomes S2.
        if (kind == TSequencerTrack::kTrackKindSend) {
          ++sendNumber;
        }
        if (i <= own) {
          entries.push_back(name + ExpandProductPlaceholders(u" (N/A)"));
          shortTexts.push_back(ExpandProductPlaceholders(u"N/A"));
          continue;
        }
        TString number;
        if (kind == TSequencerTrack::kTrackKindMaster) {
          number = ExpandProductPlaceholders(u"Mst");
        } else if (kind == TSequencerTrack::kTrackKindSend) {
          number = FormatInt(sendNumber, TString(u"S%01d"));
        } else {
          // Other tracks show their position counted from one: index 4 gives "05", and a track
          // named Bass is listed as "05: Bass".
          number = FormatInt(i + 1, TString(u"%02d"));
        }
        entries.push_back(number + TString(u": ") + name);
        shortTexts.push_back(number);
      }
      break;
    }
    case TOwnerKind::kSampleChains: {
      const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(chain);
      for (int i = 0; i < generator->DeviceChains().Count(); ++i) {
        const TString& name = generator->DeviceChains().At(i)->mName.Value();
        if (i <= own) {
          entries.push_back(name + ExpandProductPlaceholders(u" (N/A)"));
          shortTexts.push_back(ExpandProductPlaceholders(u"N/A"));
        } else {
          // Unlike tracks, FX chains are listed by name alone; the number appears in the short
          // text only, such as "03" for index 2.
          entries.push_back(name);
          shortTexts.push_back(FormatInt(i + 1, TString(u"%02ld")));
        }
      }
      break;
    }
    case TOwnerKind::kNone:
      break;
  }
  mReceiverPopUp->SetItems(entries, shortTexts);
  mReceiverPopUp->SetPlaceholderText(ExpandProductPlaceholders(u"NA"));
}

// Device i of the target chain becomes entry i + 1. Devices that are no TEffectDevice, or have no
// side-chain input, keep their row with a suffix so that the later entries stay aligned. Without a
// target chain only the entry for none remains.
void TSideChainDeviceView::RebuildDeviceItems() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TString> entries = {ExpandProductPlaceholders(u"None")};
  if (const TFilterDeviceContainer* target = IsInChain() ? mSideChain->GetTargetChain() : nullptr) {
    for (int i = 0; i < target->DeviceCount(); ++i) {
      TFilterDevice* device = target->GetDevice(i);
      const auto* effect = dynamic_cast<const TEffectDevice*>(device);
      const TString name = SideChainDeviceName(*device);
      entries.push_back(effect && effect->HasSideChainInput() ? name : name + ExpandProductPlaceholders(u" (N/A)"));
    }
  }
  mDevicePopUp->SetItems(entries);
  mDevicePopUp->SetPlaceholderText(ExpandProductPlaceholders(u"None"));
}

// ---- values

int TSideChainDeviceView::ReceiverEntry() const {
  // A parameter value of -1 gives entry 0 and a value of 3 gives entry 4; ChooseReceiverEntry is
  // the inverse.
  const int track = SideChainIndex(mSideChain->DestChainIndex());
  return track < 0 ? 0 : track + 1;
}

// A negative entry means no choice and changes nothing, while entry 0 stores -1 and entry 4 stores
// 3. The device is reset even when the same receiver is chosen again. As the track is written
// last, its handler rebuilds the device list against the new receiver.
void TSideChainDeviceView::ChooseReceiverEntry(int entry) {
  if (entry < 0) {
    return;
  }
  mSideChain->DestEffectIndex().mValue.SetValue(-1.0f);
  mSideChain->DestChainIndex().mValue.SetValue(static_cast<float>(entry - 1));
}

int TSideChainDeviceView::DeviceEntry() const {
  const int effect = SideChainIndex(mSideChain->DestEffectIndex());
  return effect < 0 ? 0 : effect + 1;
}

// Entry 0 stores -1, which clears the target device but leaves the receiver as it is; a negative
// entry is ignored.
void TSideChainDeviceView::ChooseDeviceEntry(int entry) {
  if (entry >= 0) {
    mSideChain->DestEffectIndex().mValue.SetValue(static_cast<float>(entry - 1));
  }
}

// ---- events

void TSideChainDeviceView::ReselectObservedTarget() {
  // Outside a chain the target counts as null, which also drops an earlier one.
  TFilterDevice* target = IsInChain() ? mSideChain->GetTargetDevice() : nullptr;
  // Returning early for an unchanged target keeps the handler from being added to the same device
  // twice.
  if (target == mObservedTarget.Get()) {
    return;
  }
  // The old device must be released before the pointer is replaced, since afterwards nothing here
  // could reach it to remove the handler.
  if (mObservedTarget) {
    mObservedTarget->NameChangedObservable().RemoveNotifier(this, &TSideChainDeviceView::OnTargetNameChanged);
  }
  mObservedTarget = target;
  if (target) {
    target->NameChangedObservable().AddNotifier(this, &TSideChainDeviceView::OnTargetNameChanged);
  }
}

// The status text alone decides: the icon shows exactly while the text is not empty.
void TSideChainDeviceView::UpdateWarningIcon() {
  mWarningIcon->SetVisible(!mSideChain->StatusText().Value().IsEmpty());
}

// Sorts the owner's observables by how much has to be redone. Those in lists can shift indices or
// change the target, so they lead to a full rebuild; those in names only alter labels of the
// receiver list. With kNone nothing is watched.
void TSideChainDeviceView::AttachOwnerNotifiers() {
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(mSideChain.Get());
  std::vector<TObservable*> lists;
  std::vector<TObservable*> names;
  switch (OwnerKind()) {
    case TOwnerKind::kTracks: {
      auto* song = static_cast<TKorvaneSong*>(chain->GetDocumentRoot());
      lists = {&song->Tracks().GetAddedRemovedOrSwappedObservable(), &song->TrackDevicesChangedObservable()};
      names = {&song->TrackNameChangedObservable()};
      break;
    }
    case TOwnerKind::kSampleChains: {
      TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(chain);
      lists = {&generator->DeviceChains().GetAddedRemovedOrSwappedObservable()};
      // The generator relays no device changes of its chains: each chain's list is watched.
      for (int i = 0; i < generator->DeviceChains().Count(); ++i) {
        lists.push_back(&generator->DeviceChains().At(i)->Devices().GetAddedRemovedOrSwappedObservable());
      }
      names = {&generator->DeviceChainNameChangedObservable()};
      break;
    }
    case TOwnerKind::kNone:
      break;
  }
  for (TObservable* observable : lists) {
    observable->AddNotifier(this, &TSideChainDeviceView::OnOwnerChanged);
    // Both loops record their observable here because the destructor works from this list and does
    // not look the owner up again.
    mOwnerObservables.push_back(observable);
  }
  for (TObservable* observable : names) {
    observable->AddNotifier(this, &TSideChainDeviceView::OnOwnerNamesChanged);
    mOwnerObservables.push_back(observable);
  }
}

void TSideChainDeviceView::OnStatusTextChanged(TObservable*, int code) {
  if (code == TObservable::kNotifierAttached || (code == TObservable::kDidChange && IsInChain())) {
    UpdateWarningIcon();
  }
}

// The target is reselected first, since devices may have moved under an unchanged index. The
// refresh comes last so that the pop-ups read their entries against the rebuilt items.
void TSideChainDeviceView::OnOwnerChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && IsInChain()) {
    ReselectObservedTarget();
    RebuildReceiverItems();
    RebuildDeviceItems();
    RefreshLinkedValues();
  }
}

// A new name moves no index, so neither the target nor the device list is touched.
void TSideChainDeviceView::OnOwnerNamesChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && IsInChain()) {
    RebuildReceiverItems();
  }
}

void TSideChainDeviceView::OnDestTrackChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && IsInChain()) {
    ReselectObservedTarget();
    RebuildReceiverItems();
    RebuildDeviceItems();
    RefreshLinkedValues();
  }
}

// The receiver stays the same here, so its list is not rebuilt.
void TSideChainDeviceView::OnDestEffectChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && IsInChain()) {
    ReselectObservedTarget();
    RebuildDeviceItems();
    RefreshLinkedValues();
  }
}

void TSideChainDeviceView::OnTargetNameChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && IsInChain()) {
    RebuildDeviceItems();
  }
}

namespace {

// Gives null for a device of another type, and for a null device, because dynamic_cast yields null
// in both cases.
TReferenceCountable* NewSideChainDeviceView(TFilterDevice* device) {
  auto* own = dynamic_cast<TSideChainDevice*>(device);
  return own ? new TSideChainDeviceView(own) : nullptr;
}

}  // namespace

void BindSideChainDeviceView() {
  const int row = NativeDeviceRowIndexOf(TString(u"TSideChainDevice"));
  if (row >= 0) {
    // The lookup counts rows from 0 while the binding takes a number one higher, so row 0 is bound
    // as 1. A negative row means that no such device was found, and nothing is bound.
    BindNativeDeviceView(row + 1, &NewSideChainDeviceView);
  }
}
