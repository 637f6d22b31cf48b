/*
 * Builds the controls for one link of a meta device and translates between menu entries and the
 * link's stored indices. Track, effect and parameter form a chain: the track picks a device chain,
 * the effect a device in it, the parameter a value of that device, so a change at one level resets
 * and rebuilds the levels after it. Stored values are floats in which anything negative means
 * current or none, and entry 0 of each menu stands for that. A create method builds the choosers,
 * inserts them and then attaches the notifiers; the menus are filled by the rebuild methods, which
 * run on changes and before opening.
 */
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"

#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceAddressing.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceView.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <cmath>

namespace {

constexpr int kIndicatorVerticalMargin = 2;
constexpr int kSpacerSize = 4;
constexpr int kDestinationSpacerWidth = 18;
constexpr int kDestinationSpacerHeight = 9;
constexpr int kLinearMeterMode = 4;

// A stepped value as an index: anything below 0 is "none".
int AsIndex(float value) { return value < 0.0f ? -1 : static_cast<int>(value + 0.5f); }

TString NotAvailable(const TString& name) { return name + ExpandProductPlaceholders(u" (N/A)"); }

TString DeviceMenuName(TFilterDevice& device) {
  const TString& custom = device.mCustomDeviceName.Value();
  return custom.IsEmpty() ? device.GetDisplayName() : custom;
}

// The parameter's automation indicator in a column with 2 above and below.
TPtr<TView> NewIndicatorColumn(TFilterDeviceParameter& parameter) {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetMargins(0, 0, kIndicatorVerticalMargin, kIndicatorVerticalMargin);
  column->SetSpacing(0, 0);
  TPtr<TView> indicator = CreateParameterAutomationView(&parameter);
  indicator->SetSize(TMetaDeviceLinkViewCreator::kIndicatorSize, TMetaDeviceLinkViewCreator::kIndicatorSize);
  column->InsertChild(indicator.Get(), column->ChildCount());
  return TPtr<TView>(column.Get());
}

TPtr<TView> NewSpacer() {
  TPtr<TView> spacer = new TView();
  spacer->SetSize(kSpacerSize, kSpacerSize);
  return spacer;
}

TPtr<TRowRack> NewPlainRow() {
  TPtr<TRowRack> row = new TRowRack();
  row->SetUniformMargin(0);
  row->SetSpacing(0, 0);
  return row;
}

TPtr<TViewPair> Pair(TView* first, TView* second, int gap) { return new TViewPair(first, second, gap); }

}  // namespace

// The index counts from 0 and is used for the "Out" caption of the compact row.
TMetaDeviceLinkViewCreator::TMetaDeviceLinkViewCreator(TFilterDeviceView* view, TMetaDeviceLink* link, int index)
    : mView(view), mLink(link), mLinkIndex(index) {}

// ---- where the device sits

TMetaDevice* TMetaDeviceLinkViewCreator::Device() const {
  const TFilterDeviceView* view = mView.Get();
  // The cast is unchecked and relies on the view belonging to a meta device.
  return view ? static_cast<TMetaDevice*>(view->Device()) : nullptr;
}

// Null both without a device and for a device that sits in no chain; the rest of the class takes
// null as "nothing to address".
TFilterDeviceContainer* TMetaDeviceLinkViewCreator::OwnChain() const {
  const TMetaDevice* device = Device();
  return device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
}

bool TMetaDeviceLinkViewCreator::IsInChain() const { return OwnChain() != nullptr; }

bool TMetaDeviceLinkViewCreator::DrivesOnlyLaterChains() const {
  const TMetaDevice* device = Device();
  return device && device->TargetsOnlyFollowingDevices();
}

// Decides what the track chooser offers. The order matters: a device that cannot address other
// chains is kFixed whatever kind of chain holds it, and so is one in a chain of a kind not tested
// here. Only kNone means that OwnChain is null.
TMetaDeviceLinkViewCreator::TChainFamily TMetaDeviceLinkViewCreator::ChainFamily() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceContainer* chain = OwnChain();
  if (!chain) {
    return TChainFamily::kNone;
  }
  if (!CanAddressOtherChains(Device())) {
    return TChainFamily::kFixed;
  }
  if (dynamic_cast<const TTrackFilterDeviceChain*>(chain)) {
    return TChainFamily::kTracks;
  }
  if (dynamic_cast<const TSampleFilterDeviceChain*>(chain)) {
    return TChainFamily::kSampleChains;
  }
  if (dynamic_cast<const TSubChainDeviceChain*>(chain)) {
    return TChainFamily::kLayers;
  }
  return TChainFamily::kFixed;
}

bool TMetaDeviceLinkViewCreator::IsChainChoosable() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TChainFamily family = ChainFamily();
  return family != TChainFamily::kNone && family != TChainFamily::kFixed;
}

namespace {

// The chains the device may choose among, in order, with their names as the track menu shows
// them before numbering; empty for a device that cannot choose.
struct TChoosableChain {
  TFilterDeviceContainer* mChain;
  const TSequencerTrack* mTrack;  // for the track family only
  TString mName;
};

// A position in the result is the value stored in the link's track parameter, so the order must
// stay that of the model and no chain may be left out. The pointers are borrowed from the model;
// callers use the list at once and do not keep it.
std::vector<TChoosableChain> ChoosableChains(const TFilterDevice* device,
                                             TMetaDeviceLinkViewCreator::TChainFamily family) {
  std::vector<TChoosableChain> chains;
  // Not null in the branches below, because ChainFamily returns these families only for a device
  // inside a chain.
  const TFilterDeviceContainer* own = TFilterDevice::GetOwningDeviceContainer(device);
  switch (family) {
    case TMetaDeviceLinkViewCreator::TChainFamily::kTracks:
      if (const auto* song = dynamic_cast<const TKorvaneSong*>(own->GetDocumentRoot())) {
        for (int i = 0; i < song->Tracks().Count(); ++i) {
          TSequencerTrack* track = song->Tracks().At(i);
          chains.push_back({&track->FilterDevices(), track, track->mName.Value()});
        }
      }
      break;
    case TMetaDeviceLinkViewCreator::TChainFamily::kSampleChains:
      if (const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(own)) {
        for (int i = 0; i < generator->DeviceChains().Count(); ++i) {
          TSampleFilterDeviceChain* chain = generator->DeviceChains().At(i);
          chains.push_back({chain, nullptr, chain->mName.Value()});
        }
      }
      break;
    case TMetaDeviceLinkViewCreator::TChainFamily::kLayers:
      // The static cast is sound because the layer family is returned only after a dynamic cast to
      // this type has succeeded.
      if (const TSubChainDevice* holder = static_cast<const TSubChainDeviceChain*>(own)->OwningDevice()) {
        for (int i = 0; i < holder->ChainCount(); ++i) {
          TSubChainDeviceChain& layer = holder->Chain(i);
          const TString& name = layer.mChainName.Value();
          chains.push_back(
              {&layer, nullptr,
               name.IsEmpty() ? ExpandProductPlaceholders(u"Layer ") + FormatInt(i + 1, TString(u"%02d")) : name});
        }
      }
      break;
    default:
      break;
  }
  return chains;
}

}  // namespace

// ---- row builders

TPtr<TPopUpMenu> TMetaDeviceLinkViewCreator::NewChooser(TFilterDeviceParameter& parameter, int width,
                                                        int (TMetaDeviceLinkViewCreator::*getter)() const,
                                                        void (TMetaDeviceLinkViewCreator::*setter)(int)) {
  TPtr<TPopUpMenu> chooser = new TPopUpMenu();
  // The view re-reads the getter on its refresh passes and owns the value.
  auto* value = new TLinkedViewValue<int>(mView.Get(), TDelegate<int()>(this, getter), TDelegate<void(int)>(this, setter));
  chooser->SetValue(value);
  AttachParameterMappingFrame(*chooser, &parameter);
  TFilterDeviceParameter* edited = &parameter;
  chooser->mSelectionAction = [edited](int button) {
    // The hook runs after the choice. A negative value stands for "None" or the current chain and
    // is not reported as an edit.
    if (edited->mValue.Value() >= 0.0f) {
      NotifyParameterEditHook({edited}, button != 0);
    }
  };
  chooser->SetSize(width, kChooserHeight);
  return chooser;
}

// Makes all three choosers even if the track chooser is not inserted later, so the rebuild methods
// and WidenChoosersWithoutTrack can rely on them.
void TMetaDeviceLinkViewCreator::BuildChoosers(int chooserWidth) {
  TMetaDeviceLink& link = *mLink;
  mTrackChooser = NewChooser(link.Track(), kTrackChooserWidth, &TMetaDeviceLinkViewCreator::TrackEntry,
                             &TMetaDeviceLinkViewCreator::ChooseTrackEntry);
  mTrackChooser->SetShowIncDecButtons(false);
  mTrackChooser->mArrowAllowed = false;
  mEffectChooser = NewChooser(link.Effect(), chooserWidth, &TMetaDeviceLinkViewCreator::EffectEntry,
                              &TMetaDeviceLinkViewCreator::ChooseEffectEntry);
  // Rebuilt right before opening, so the list is current even where no notifier has reported a
  // change.
  mEffectChooser->mBeforeOpenAction = [this] { RebuildEffectMenu(); };
  mParameterChooser = NewChooser(link.Parameter(), chooserWidth, &TMetaDeviceLinkViewCreator::ParameterEntry,
                                 &TMetaDeviceLinkViewCreator::ChooseParameterEntry);
  mParameterChooser->mBeforeOpenAction = [this] { RebuildParameterMenu(); };
  // InsertChoosers picks these by position: 0 track, 1 effect, 2 parameter.
  mIndicatorColumns = {NewIndicatorColumn(link.Track()), NewIndicatorColumn(link.Effect()),
                       NewIndicatorColumn(link.Parameter())};
}

void TMetaDeviceLinkViewCreator::WidenChoosersWithoutTrack(int chooserWidth) {
  // The row keeps its width without the track chooser.
  const int half = kTrackChooserWidth / 2;
  // The width of the missing track chooser is split in halves between the other two, and the
  // effect chooser also takes that of the missing indicator. The sum is the same as with a track
  // chooser as long as its width is even.
  mEffectChooser->SetSize(half + chooserWidth + mIndicatorColumns[0]->Width(), kChooserHeight);
  mParameterChooser->SetSize(half + chooserWidth, kChooserHeight);
}

void TMetaDeviceLinkViewCreator::InsertChoosers(TRowRack& row, int chooserWidth, bool spacers) {
  // The same condition decides both the insertion and the widening, so exactly one of them happens
  // and the row width holds.
  if (IsChainChoosable()) {
    AppendChildView(row, Pair(mTrackChooser.Get(), mIndicatorColumns[0].Get(), 0).Get());
  } else {
    WidenChoosersWithoutTrack(chooserWidth);
  }
  if (spacers) {
    AppendChildView(row, NewSpacer().Get());
  }
  AppendChildView(row, Pair(mEffectChooser.Get(), mIndicatorColumns[1].Get(), 0).Get());
  if (spacers) {
    AppendChildView(row, NewSpacer().Get());
  }
  AppendChildView(row, Pair(mParameterChooser.Get(), mIndicatorColumns[2].Get(), 0).Get());
  if (spacers) {
    AppendChildView(row, NewSpacer().Get());
  }
}

TPtr<TRowRack> TMetaDeviceLinkViewCreator::CreateDestinationRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TRowRack> row = NewPlainRow();
  BuildChoosers(kChooserWidth);
  TPtr<TTextView> caption = new TTextView(ExpandProductPlaceholders(u"Dest."), 1, 1, 0);
  caption->SetSize(kCaptionWidth, kChooserHeight);
  AppendChildView(*row, caption.Get());
  InsertChoosers(*row, kChooserWidth, false);
  // Comes last: attaching also looks up the current destination, and the callbacks rebuild the
  // menus made above. CreateDestinationPanel gets its notifiers through this call.
  AttachNotifiers();
  return row;
}

void TMetaDeviceLinkViewCreator::AppendDestinationRow(TRackView& rack) {
  AppendSpacer(rack, kDestinationSpacerWidth, kDestinationSpacerHeight);
  AppendChildView(rack, CreateDestinationRow().Get());
  AppendSpacer(rack, kDestinationSpacerWidth, kDestinationSpacerHeight);
}

TPtr<TPopUpMenu> TMetaDeviceLinkViewCreator::NewScalingChooser() {
  // The leading colons are needed: inside the class the plain name finds this method, which takes
  // no arguments, and hides the free function.
  return ::NewScalingChooser(*mLink, kScalingChooserWidth, u"Configure the output scaling.");
}

TPtr<TColumnRack> TMetaDeviceLinkViewCreator::CreateDestinationPanel() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetUniformMargin(0);
  column->SetSpacing(0, 0);
  AppendChildView(*column, CreateDestinationRow().Get());
  mMinSlider = AppendLabelledSlider(*column, mLink->Min(), u"Dest. Min");
  mMaxSlider = AppendLabelledSlider(*column, mLink->Max(), u"Dest. Max");
  mScalingChooser = NewScalingChooser();
  AppendChildView(*column, TPtr<TViewPair>(new TViewPair(ExpandProductPlaceholders(u"Scaling"),
                                                         mScalingChooser.Get(), kCaptionWidth))
                               .Get());
  return column;
}

TPtr<TRowRack> TMetaDeviceLinkViewCreator::CreateCompactDestinationRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TRowRack> row = NewPlainRow();
  BuildChoosers(kCompactChooserWidth);
  const TMetaDevice* device = Device();
  // A number is useful only when there are several links. The only link of a device reads "Dest.";
  // the link with index 2 of a larger device reads "Out 3".
  const bool single = mLinkIndex == 0 && device && device->LinkCount() == 1;
  const TString text =
      single ? ExpandProductPlaceholders(u"Dest.")
             : FormatWithString(TString(u"Out %s"), IntToString(mLinkIndex + 1, TString(u"%d")));
  TPtr<TTextView> caption = new TTextView(text, 1, 1, 0);
  caption->SetSize(kCompactCaptionWidth, kChooserHeight);
  AppendChildView(*row, caption.Get());
  InsertChoosers(*row, kCompactChooserWidth, true);

  mMinValueBox = new TFilterDeviceValueBox(&mLink->Min());
  mMinValueBox->SetSize(kValueBoxWidth, kChooserHeight);
  mMaxValueBox = new TFilterDeviceValueBox(&mLink->Max());
  mMaxValueBox->SetSize(kValueBoxWidth, kChooserHeight);
  mScalingChooser = NewScalingChooser();
  const TPtr<TViewPair> minimum = Pair(mMinValueBox.Get(), NewIndicatorColumn(mLink->Min()).Get(), 0);
  const TPtr<TViewPair> labelled = new TViewPair(TString(), minimum.Get(), kSpacerSize);
  const TPtr<TViewPair> maximum = Pair(mMaxValueBox.Get(), NewIndicatorColumn(mLink->Max()).Get(), 0);
  const TPtr<TViewPair> rest = Pair(maximum.Get(), mScalingChooser.Get(), kSpacerSize);
  AppendChildView(*row, Pair(labelled.Get(), rest.Get(), kSpacerSize).Get());
  AttachNotifiers();
  return row;
}

// ---- meters

TPtr<TAudioMeterView> TMetaDeviceLinkViewCreator::NewMeter(bool output) {
  // The meter holds the link it reads: the view tree may keep it longer than the creator.
  TAudioMeterLevelSource levels =
      TAudioMeterLevelSource::Levels([source = mLink, output](TView*, float& levelL, float& levelR, bool&) {
        const std::atomic<float>& shown = output ? source->mCurrentOutputValue : source->mCurrentInputValue;
        // Relaxed order is enough, as the level is a single number for display and no other data
        // depends on it.
        levelL = levelR = shown.load(std::memory_order_relaxed) * TAudioMeterView::kFullScale;
      });
  TPtr<TAudioMeterView> meter = new TAudioMeterView(std::move(levels), {}, {}, mView.Get());
  meter->SetMeterMode(kLinearMeterMode, 0.0f);
  meter->HideClipIndicator();
  meter->SetSize(kMeterWidth, kMeterHeight);
  return meter;
}

TPtr<TAudioMeterView> TMetaDeviceLinkViewCreator::CreateInputMeter() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return NewMeter(false);
}

TPtr<TAudioMeterView> TMetaDeviceLinkViewCreator::CreateOutputMeter() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return NewMeter(true);
}

// ---- menus

void TMetaDeviceLinkViewCreator::RebuildTrackMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Notifiers and refresh passes can ask for a rebuild before a row has been created; there is
  // nothing to fill then. The other two rebuild methods do the same.
  if (!mTrackChooser) {
    return;
  }
  ++mRebuildCounts.mTrack;
  std::vector<TString> entries;
  std::vector<TString> shortTexts;
  const TChainFamily family = ChainFamily();
  const TMetaDevice* device = Device();
  const bool onlyLater = DrivesOnlyLaterChains();
  const int own = device ? OwnChainIndex(device) : -1;
  // With one entry only, entry 0 is the sole choice and maps to a stored track of -1.
  if (family == TChainFamily::kFixed) {
    entries = {ExpandProductPlaceholders(u"Current Chain")};
    shortTexts = {ExpandProductPlaceholders(u"Cur")};
  } else if (family != TChainFamily::kNone) {
    const std::vector<TChoosableChain> chains = ChoosableChains(device, family);
    if (family == TChainFamily::kTracks) {
      // Entry 0 is the device's own chain, so chain i is found at entry i + 1. TrackEntry and
      // ChooseTrackEntry depend on this offset.
      entries.push_back(ExpandProductPlaceholders(u"Current Track"));
      shortTexts.push_back(ExpandProductPlaceholders(u"CT"));
    } else {
      entries.push_back(ExpandProductPlaceholders(family == TChainFamily::kLayers ? u"Current Layer" : u"Current FX Chain"));
      shortTexts.push_back(ExpandProductPlaceholders(u"Cur"));
    }
    // Send tracks have their own count from 1. Two plain tracks, the master and two sends read
    // "01", "02", "Mst", "S1" and "S2".
    int sendNumber = 1;
    for (int i = 0; i < static_cast<int>(chains.size()); ++i) {
      const TChoosableChain& chain = chains[static_cast<std::size_t>(i)];
      const bool isSend = chain.mTrack && chain.mTrack->TrackKind() == TSequencerTrack::kTrackKindSend;
      // Chains before the device's own stay in the list as unavailable entries; leaving them out
      // would shift the later entries against the stored indices. The own chain itself is still
      // allowed.
      if (onlyLater && i < own) {
        entries.push_back(NotAvailable(chain.mName));
        shortTexts.push_back(ExpandProductPlaceholders(u"N/A"));
      } else if (!chain.mTrack) {
        entries.push_back(chain.mName);
        shortTexts.push_back(FormatInt(i + 1, TString(u"%02d")));
      } else {
        TString number;
        if (chain.mTrack->TrackKind() == TSequencerTrack::kTrackKindMaster) {
          number = ExpandProductPlaceholders(u"Mst");
        } else if (isSend) {
          number = FormatInt(sendNumber, TString(u"S%01d"));
        } else {
          number = FormatInt(i + 1, TString(u"%02d"));
        }
        entries.push_back(number + TString(u": ") + chain.mName);
        shortTexts.push_back(number);
      }
      // Also counts sends listed as unavailable, so a send keeps its number whichever device shows
      // the menu.
      if (isSend) {
        ++sendNumber;
      }
    }
  }
  mTrackChooser->SetItems(entries, shortTexts);
  // Shown when TrackEntry returns -1, for instance when the stored chain no longer exists.
  mTrackChooser->SetPlaceholderText(ExpandProductPlaceholders(u"NA"));
}

void TMetaDeviceLinkViewCreator::RebuildEffectMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEffectChooser) {
    return;
  }
  ++mRebuildCounts.mEffect;
  // The first entry stands for no device, so device i is found at entry i + 1.
  std::vector<TString> entries = {ExpandProductPlaceholders(u"None")};
  const TMetaDevice* device = Device();
  const TFilterDeviceContainer* own = OwnChain();
  const TFilterDeviceContainer* chain = own ? mLink->GetDestinationChain() : nullptr;
  if (chain) {
    const int count = chain->DeviceCount();
    if (!DrivesOnlyLaterChains()) {
      for (int i = 0; i < count; ++i) {
        entries.push_back(DeviceMenuName(*chain->GetDevice(i)));
      }
    } else if (mLink->AddressesOwnChain()) {
      const int ownIndex = own->IndexOfDevice(device);
      for (int i = 0; i < count; ++i) {
        const TString name = DeviceMenuName(*chain->GetDevice(i));
        // Earlier devices keep their places so that entries still match device indices. With the
        // device itself at index 2, entries 1 and 2 are marked unavailable, while entry 3, the
        // device itself, is listed normally.
        entries.push_back(i < ownIndex ? NotAvailable(name) : name);
      }
    } else if (OwnChainIndex(device) < mLink->TrackValue()) {
      for (int i = 0; i < count; ++i) {
        entries.push_back(DeviceMenuName(*chain->GetDevice(i)));
      }
    }
  }
  mEffectChooser->SetItems(entries);
  const TString none = ExpandProductPlaceholders(u"None");
  // Compared first, so that the many rebuilds do not repaint the chooser when the text is the
  // same.
  if (mEffectChooser->PlaceholderText() != none) {
    mEffectChooser->SetPlaceholderText(none);
    mEffectChooser->Invalidate();
  }
}

void TMetaDeviceLinkViewCreator::RebuildParameterMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mParameterChooser) {
    return;
  }
  ++mRebuildCounts.mParameter;
  std::vector<TString> entries = {ExpandProductPlaceholders(u"None")};
  if (IsInChain()) {
    if (const TFilterDevice* destination = mLink->GetDestinationDevice()) {
      for (int j = 0; j < destination->ParameterCount(); ++j) {
        TFilterDeviceParameter* parameter = destination->ParameterAt(j);
        // Skipped parameters leave no gap, so an entry is not simply the parameter index plus one.
        // ParameterEntry and ChooseParameterEntry must count with this same test.
        if (parameter && IsListedParameter(*parameter)) {
          entries.push_back(parameter->DisplayName().Value());
        }
      }
    }
  }
  mParameterChooser->SetItems(entries);
}

bool TMetaDeviceLinkViewCreator::IsListedParameter(const TFilterDeviceParameter& parameter) {
  // One of the two flags is enough to be listed.
  return (parameter.Flags() & (TFilterDeviceParameter::kFlagAutomatable | TFilterDeviceParameter::kFlagMetaDestination)) !=
         0;
}

// ---- what the choosers show and write

int TMetaDeviceLinkViewCreator::TrackEntry() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TChainFamily family = ChainFamily();
  if (family == TChainFamily::kNone) {
    return -1;
  }
  const int track = AsIndex(mLink->Track().mValue.Value());
  // The fixed family has no chains to choose, so -1 gives entry 0 and any stored index gives the
  // placeholder. With 4 chains, index 3 gives entry 4 and index 4 gives -1.
  const int chains = family == TChainFamily::kFixed ? 0 : static_cast<int>(ChoosableChains(Device(), family).size());
  // A stored chain that no longer exists shows the placeholder.
  return track < chains ? track + 1 : -1;
}

void TMetaDeviceLinkViewCreator::ChooseTrackEntry(int entry) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TChainFamily family = ChainFamily();
  if (entry < 0 || family == TChainFamily::kNone) {
    return;
  }
  const int chains = family == TChainFamily::kFixed ? 0 : static_cast<int>(ChoosableChains(Device(), family).size());
  const int track = entry - 1;
  // What is processed before a device that drives only later ones cannot be chosen.
  if (track >= chains || (track >= 0 && DrivesOnlyLaterChains() && track < OwnChainIndex(Device()))) {
    return;
  }
  // From the innermost level outwards: every write runs notifiers that look up the destination,
  // and an old effect or parameter index must not be applied to the new chain. This also happens
  // when the current entry is chosen again.
  mLink->Parameter().mValue.SetValue(-1.0f);
  mLink->Effect().mValue.SetValue(-1.0f);
  mLink->Track().mValue.SetValue(static_cast<float>(track));
}

int TMetaDeviceLinkViewCreator::EffectEntry() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int effect = AsIndex(mLink->Effect().mValue.Value());
  const TFilterDeviceContainer* chain = IsInChain() ? mLink->GetDestinationChain() : nullptr;
  // An index beyond the chain's devices shows "None", unlike a missing chain, which shows the
  // track placeholder. The stored value is left as it is.
  if (effect < 0 || !chain || effect >= chain->DeviceCount()) {
    return 0;
  }
  return effect + 1;
}

void TMetaDeviceLinkViewCreator::ChooseEffectEntry(int entry) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (entry < 0) {
    return;
  }
  const int effect = entry - 1;
  // "None" needs no destination chain and is accepted without the checks below.
  if (effect >= 0) {
    const TFilterDeviceContainer* own = OwnChain();
    const TFilterDeviceContainer* chain = own ? mLink->GetDestinationChain() : nullptr;
    if (!chain || effect >= chain->DeviceCount()) {
      return;
    }
    if (DrivesOnlyLaterChains()) {
      // Mirrors the entries RebuildEffectMenu marks as unavailable. The comparison is strict, so
      // the device itself may be chosen, but not one before it.
      const bool earlierInOwnChain = mLink->AddressesOwnChain() && effect < own->IndexOfDevice(Device());
      const bool earlierChain = !mLink->AddressesOwnChain() && !(OwnChainIndex(Device()) < mLink->TrackValue());
      if (earlierInOwnChain || earlierChain) {
        return;
      }
    }
  }
  // Cleared before the effect changes, so that the old parameter index is never looked up in the
  // newly chosen device.
  mLink->Parameter().mValue.SetValue(-1.0f);
  mLink->Effect().mValue.SetValue(static_cast<float>(effect));
}

int TMetaDeviceLinkViewCreator::ParameterEntry() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceParameter* destination = IsInChain() ? mLink->GetDestinationParameter() : nullptr;
  const TFilterDevice* owner = destination ? TFilterDeviceParameter::GetOwningFilterDevice(destination) : nullptr;
  if (!owner) {
    return 0;
  }
  // Counts the listed parameters before the destination. If parameter 1 of four is not listed and
  // parameter 3 is the destination, 0 and 2 are counted and the entry is 3.
  int listed = 0;
  for (int j = 0; j < owner->ParameterCount(); ++j) {
    const TFilterDeviceParameter* parameter = owner->ParameterAt(j);
    if (parameter == destination) {
      return listed + 1;
    }
    if (parameter && IsListedParameter(*parameter)) {
      ++listed;
    }
  }
  return 0;
}

void TMetaDeviceLinkViewCreator::ChooseParameterEntry(int entry) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDevice* destination = IsInChain() ? mLink->GetDestinationDevice() : nullptr;
  if (destination && entry > 0) {
    int listed = 0;
    for (int j = 0; j < destination->ParameterCount(); ++j) {
      const TFilterDeviceParameter* parameter = destination->ParameterAt(j);
      // The increment comes last in the condition, so unlisted parameters do not count. With
      // parameter 1 unlisted, entry 3 passes 0 and 2 and stores index 3, the reverse of
      // ParameterEntry.
      if (parameter && IsListedParameter(*parameter) && ++listed == entry) {
        mLink->Parameter().mValue.SetValue(static_cast<float>(j));
        return;
      }
    }
  }
  // Reached for "None", without a destination device, and for an entry beyond the list; each
  // clears the parameter.
  mLink->Parameter().mValue.SetValue(-1.0f);
}

// ---- watches

void TMetaDeviceLinkViewCreator::Watch(TObservable& observable,
                                       void (TMetaDeviceLinkViewCreator::*function)(TObservable*, int)) {
  observable.AddNotifier(this, function);
}

void TMetaDeviceLinkViewCreator::AttachNotifiers() {
  // Keeps a second create call from registering every notifier twice, which would rebuild each
  // menu twice per change.
  if (mNotifiersAttached) {
    return;
  }
  mNotifiersAttached = true;
  TFilterDeviceContainer* own = OwnChain();
  // Watches what the track menu of the family is made of. The own chain may be used unchecked in
  // every case except kNone, the one family without a chain.
  switch (ChainFamily()) {
    case TChainFamily::kFixed:
      // There are no other chains to follow here, only the devices of the own one.
      Watch(own->Devices().GetAddedRemovedOrSwappedObservable(), &TMetaDeviceLinkViewCreator::OnOwnChainDevicesChanged);
      break;
    case TChainFamily::kTracks:
      if (auto* song = dynamic_cast<TKorvaneSong*>(own->GetDocumentRoot())) {
        Watch(song->Tracks().GetAddedRemovedOrSwappedObservable(), &TMetaDeviceLinkViewCreator::OnChainListChanged);
        Watch(song->TrackDevicesChangedObservable(), &TMetaDeviceLinkViewCreator::OnChainListChanged);
        // A new name affects only the track menu, so the other two are not rebuilt.
        song->TrackNameChangedObservable().AddDidChangeNotifier<&TMetaDeviceLinkViewCreator::RebuildTrackMenu>(this);
      }
      break;
    case TChainFamily::kSampleChains:
      if (TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(own)) {
        Watch(generator->DeviceChains().GetAddedRemovedOrSwappedObservable(),
              &TMetaDeviceLinkViewCreator::OnChainListChanged);
        // The generator relays no device changes of its chains: each chain's list is watched.
        for (int i = 0; i < generator->DeviceChains().Count(); ++i) {
          Watch(generator->DeviceChains().At(i)->Devices().GetAddedRemovedOrSwappedObservable(),
                &TMetaDeviceLinkViewCreator::OnChainListChanged);
        }
        generator->DeviceChainNameChangedObservable()
            .AddDidChangeNotifier<&TMetaDeviceLinkViewCreator::RebuildTrackMenu>(this);
      }
      break;
    case TChainFamily::kLayers:
      if (const TSubChainDevice* holder = static_cast<TSubChainDeviceChain*>(own)->OwningDevice()) {
        for (int i = 0; i < holder->ChainCount(); ++i) {
          Watch(holder->Chain(i).Devices().GetAddedRemovedOrSwappedObservable(),
                &TMetaDeviceLinkViewCreator::OnChainListChanged);
          holder->Chain(i).mChainName.AddDidChangeNotifier<&TMetaDeviceLinkViewCreator::RebuildTrackMenu>(this);
        }
      }
      break;
    case TChainFamily::kNone:
      break;
  }
  // The link's own values are watched in every family. FollowDestinationTrack and
  // FollowDestinationEffect also move the name watches to the new destination.
  mLink->Track().mValue.AddDidChangeNotifier<&TMetaDeviceLinkViewCreator::FollowDestinationTrack>(this);
  mLink->Effect().mValue.AddDidChangeNotifier<&TMetaDeviceLinkViewCreator::FollowDestinationEffect>(this);
  mLink->Parameter().mValue.AddDidChangeNotifier<&TMetaDeviceLinkViewCreator::WatchDestinationParameter>(this);
  // Sets up the first watches; the notifiers above run only on later changes.
  WatchDestinationDevice();
  WatchDestinationParameter();
}

void TMetaDeviceLinkViewCreator::WatchDestinationDevice() {
  TFilterDevice* destination = IsInChain() ? mLink->GetDestinationDevice() : nullptr;
  // An unchanged destination keeps its registration, so this can be called after any change
  // without adding a second notifier.
  if (destination == mWatchedDevice.Get()) {
    return;
  }
  if (mWatchedDevice) {
    // The old device has to be released before the pointer is replaced, or its name changes would
    // go on rebuilding the menu with no way left to remove the notifier.
    mWatchedDevice->NameChangedObservable().RemoveNotifier(this,
                                                           &TMetaDeviceLinkViewCreator::OnDestinationDeviceNamesChanged);
  }
  mWatchedDevice = destination;
  if (destination) {
    Watch(destination->NameChangedObservable(), &TMetaDeviceLinkViewCreator::OnDestinationDeviceNamesChanged);
  }
}

void TMetaDeviceLinkViewCreator::WatchDestinationParameter() {
  // Null outside a chain, which drops the old watch and sets no new one.
  TFilterDeviceParameter* destination = IsInChain() ? mLink->GetDestinationParameter() : nullptr;
  if (destination == mWatchedParameter.Get()) {
    return;
  }
  if (mWatchedParameter) {
    mWatchedParameter->DisplayName().RemoveDidChangeNotifier<&TMetaDeviceLinkViewCreator::RebuildParameterMenu>(this);
  }
  mWatchedParameter = destination;
  if (destination) {
    destination->DisplayName().AddDidChangeNotifier<&TMetaDeviceLinkViewCreator::RebuildParameterMenu>(this);
  }
}

void TMetaDeviceLinkViewCreator::OnChainListChanged(TObservable*, int code) {
  // A device taken out of its chain is skipped, so its menus keep their last content. All three
  // menus are rebuilt because each of them may name something from the changed chains.
  if (code == 3 && IsInChain()) {
    RebuildTrackMenu();
    RebuildEffectMenu();
    RebuildParameterMenu();
  }
}

void TMetaDeviceLinkViewCreator::OnOwnChainDevicesChanged(TObservable*, int code) {
  if (code == 3 && IsInChain()) {
    // The track menu is left out: in the fixed family it has a single constant entry.
    RebuildEffectMenu();
    RebuildParameterMenu();
  }
}

void TMetaDeviceLinkViewCreator::FollowDestinationTrack() {
  // The watches move first and without the chain test, so that a device that has left its chain
  // also lets go of its old destination.
  WatchDestinationDevice();
  WatchDestinationParameter();
  if (IsInChain()) {
    RebuildTrackMenu();
    // The effect menu lists the devices of the chosen chain and the parameter menu those of the
    // chosen device, so a new track makes both out of date.
    RebuildEffectMenu();
    RebuildParameterMenu();
  }
}

void TMetaDeviceLinkViewCreator::FollowDestinationEffect() {
  WatchDestinationDevice();
  WatchDestinationParameter();
  if (IsInChain()) {
    // The track menu does not depend on the effect and is left alone.
    RebuildEffectMenu();
    RebuildParameterMenu();
  }
}

void TMetaDeviceLinkViewCreator::OnDestinationDeviceNamesChanged(TObservable*, int code) {
  if (code == 3 && IsInChain()) {
    // Only the effect menu shows device names, so the other two need no rebuild.
    RebuildEffectMenu();
  }
}


