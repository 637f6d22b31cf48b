/*
 * Builds one mixer row: a sample chooser, a header and, for a row with a chain, a strip of device
 * slots between two arrows, a meter and a routing menu. The chain's device 0 gets no slot, so slot
 * i shows device i + 1, and mSlots and the rack must keep the chain's order. Clicks, drops and
 * menu commands change the model, whose list events then add, remove or swap slots. Drag moves set
 * mDropIndex, from which UpdateDropMarker places the marker among the slots. Without a chain the
 * strip controls stay null.
 */
#include "views/instrument/effects/SampleEffectsMixerDeviceChainView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "audio_io/audio/CurrentAudioDevice.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "views/browser/FileListView.h"
#include "views/common/FollowObservables.h"
#include "views/common/MixerMeters.h"
#include "views/common/SampleDeviceChainViews.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/FilterDeviceDragDestView.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainHeaderView.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceView.h"
#include "views/instrument/effects/SampleEffectsMixerKeyBindings.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr float kSampleEffectsRowEmptyTextBlend = 0.65f;

TBitmap* SampleEffectsRowArrowBitmap(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TSampleEffectsMixerDeviceChainView, 0>(TString(file)) : nullptr;
}

// Looks through both kinds of device drag, one carrying a new device and one carrying a device
// that already exists. Null means that the content is something else, or null itself, as
// dynamic_cast passes null through.
TFilterDevice* SampleEffectsRowDraggedDevice(TDragContent* content) {
  if (auto* created = dynamic_cast<TNewFilterDeviceDragContent*>(content)) {
    return created->Device();
  }
  if (auto* existing = dynamic_cast<TExistingFilterDeviceDragContent*>(content)) {
    return existing->Device();
  }
  return nullptr;
}

bool SampleEffectsRowAnyMatches(const std::vector<TString>& paths, const TStringDeque& patterns) {
  return std::any_of(paths.begin(), paths.end(),
                     [&patterns](const TString& path) { return MatchesFilePatterns(path, patterns); });
}

// Asks device 0, the chain's mixer device, for the file patterns of device presets. A chain
// without devices gives an empty list.
TStringDeque SampleEffectsRowDevicePresetPatterns(const TSampleFilterDeviceChain& chain) {
  const TFilterDevice* mixer = chain.DeviceCount() > 0 ? chain.GetDevice(0) : nullptr;
  return mixer ? mixer->PresetFileExtensions() : TStringDeque();
}

// A menu entry that runs the "Sample FX Mixer" binding of that name.
TPtr<TMenuEntry> SampleEffectsRowMenuEntry(const char16_t* text, const char16_t* binding, bool enabled,
                                           bool beginsGroup = false) {
  TPtr<TMenuEntry> entry(new TMenuEntry(SampleFxMixerKeyAction(binding)));
  entry->mName = ExpandProductPlaceholders(TString(text));
  entry->mIsEnabled = enabled;
  entry->mBeginsGroup = beginsGroup;
  return entry;
}

TPtr<TMenuEntry> SampleEffectsRowSubMenu(const char16_t* text, const TContextMenuEntries& entries,
                                         bool beginsGroup = false) {
  TPtr<TMenuEntry> entry(new TMenuEntry(entries));
  entry->mName = ExpandProductPlaceholders(TString(text));
  entry->mBeginsGroup = beginsGroup;
  return entry;
}

bool SampleEffectsRowHasContent(const TApplicationClipboard* clipboard) { return clipboard && clipboard->HasContent(); }

}  // namespace

TSampleEffectsMixerDeviceChainView::TSampleEffectsMixerDeviceChainView(
    TView* list, TSampleEffectsMixerRowOwner* mixer, TInstrumentSampleGenerator* generator,
    TSampleFilterDeviceChain* chain, const TDoor<TCurrentAudioDevice>& audioDevice)
    : mList(list),
      mMixer(mixer),
      mGenerator(generator),
      mChain(chain),
      mLayout(new TDynamicRowLayoutView()),
      mAudioDevice(audioDevice) {
  using TSelf = TSampleEffectsMixerDeviceChainView;
  mLayout->SetVerticalAlignment(4);
  mLayout->SetMargins(0, 0, 0, kBottomMargin);
  // The controls are appended one after the other from here on, so the order of the InsertChild
  // calls is their order from left to right.
  InsertChild(mLayout.Get(), 0);

  auto* assigned = new TLinkedViewValue<bool>(this, {this, &TSelf::IsAssigned}, {this, &TSelf::Assign});
  mChooser = new TSampleDeviceChainChooserView(assigned);
  FixViewSize(*mChooser, kChooserWidth, kRowHeight);
  // This condition captures the bare row pointer and does not keep the row alive, which is why the
  // destructor takes it away again.
  mChooser->SetEnableCondition([this] { return HasSelectedSample(); });
  mChooser->SetTooltip(ExpandProductPlaceholders(
      TString(u"Indicates to which FX chain the currently selected sample is assigned to. Click to change the "
              u"assignment.")));
  mLayout->InsertChild(mChooser.Get(), mLayout->ChildCount());

  auto* selected = new TLinkedViewValue<bool>(this, {this, &TSelf::IsSelected}, {this, &TSelf::Select});
  // The null index and name mark the header of the row without a chain: it gets no drag cursor and
  // starts no drag.
  if (chain) {
    auto* index = new TConstLinkedViewValue<int>(this, {this, &TSelf::OwnIndex});
    mHeader = new TSampleEffectsMixerDeviceChainHeaderView(list, generator, index, &chain->mName, selected);
  } else {
    mHeader = new TSampleEffectsMixerDeviceChainHeaderView(list, generator, nullptr, nullptr, selected);
  }
  FixViewSize(*mHeader, kHeaderWidth, kRowHeight);
  mLayout->InsertChild(mHeader.Get(), mLayout->ChildCount());

  if (chain) {
    // The controls have to exist before the slots: InsertDeviceView gives up while mRack is null
    // and uses mMarker, and UpdateRoutingEntries fills mRouting.
    BuildChainControls();
    Watch(true);
    // Begins at 1 because the mixer device at index 0 has no slot. A chain with 4 devices gets 3
    // slots, device 1 in slot 0 and device 3 in slot 2.
    for (int device = 1; device < chain->DeviceCount(); ++device) {
      InsertDeviceView(chain->GetDevice(device), device - 1);
    }
    UpdateRoutingEntries();
  }
  // The row takes its first size from its contents; the list may widen it afterwards, and
  // OnResized passes the new size on to the layout.
  const TPointT<int> size = mLayout->ContentSize();
  SetSize(size.mX, size.mY);
}

TSampleEffectsMixerDeviceChainView::~TSampleEffectsMixerDeviceChainView() {
  // The conditions read this row: controls that someone still holds must not call them.
  mChooser->SetEnableCondition(nullptr);
  // BuildChainControls makes both arrows together, so testing the left one answers for the right
  // one too.
  if (mLeftArrow) {
    mLeftArrow->SetEnableCondition(nullptr);
    mRightArrow->SetEnableCondition(nullptr);
    mLeftArrow->mLeftClickAction = nullptr;
    mRightArrow->mLeftClickAction = nullptr;
  }
  if (mChain) {
    Watch(false);
    // Each slot stands for one selection notifier added in InsertDeviceView. Devices can outlive
    // this row, so the notifiers have to go before it does.
    for (const TPtr<TSampleEffectsMixerDeviceView>& slot : mSlots) {
      slot->Device()
          ->mIsSelected.RemoveDidChangeNotifier<&TSampleEffectsMixerDeviceChainView::RevealSelectedDevice>(
              this);
    }
  }
}

void TSampleEffectsMixerDeviceChainView::BuildChainControls() {
  using TSelf = TSampleEffectsMixerDeviceChainView;
  const TPtr<TView> gap(new TView());
  FixViewSize(*gap, 2, 2);
  mLayout->InsertChild(gap.Get(), mLayout->ChildCount());

  // Makes an arrow that scrolls the strip by delta, negative to the left. The enable condition
  // asks the rack for the same delta, so an arrow goes dim once the strip has reached its end on
  // that side. Both lambdas hold the bare row pointer and are cleared in the destructor.
  const auto arrow = [this](const char16_t* file, int style, int delta) {
    const TPtr<TButton> button(new TButton());
    TBitmap* bitmap = SampleEffectsRowArrowBitmap(file);
    button->SetBitmaps(bitmap, bitmap, true);
    button->mStyle = style;
    FixViewSize(*button, kArrowWidth, kRowHeight);
    button->SetEnableCondition([this, delta] { return mRack && mRack->CanScrollHorizontally(delta); });
    button->mLeftClickAction = [this, delta] { ScrollStripBy(delta); };
    return button;
  };
  mLeftArrow = arrow(u"Icons/ArrowLeft.bmp", 3, -kScrollStep);
  mLayout->InsertChild(mLeftArrow.Get(), mLayout->ChildCount());

  // The marker is created without a parent. It enters the rack when UpdateDropMarker shows it, and
  // its Parent() tells the other methods whether it is in there.
  mMarker = new TFilterDeviceDragDestView(kMarkerWidth, kMarkerWidth);

  mStrip = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kNoBar, TScrollerView::kPlainBar,
                             TScrollerView::kNoBar);
  mStrip->SetBackgroundStyle(0);
  mRack = new TRackContentView(0);
  mStrip->SetContentView(mRack.Get());
  mStrip->SetSize(TSampleEffectsMixerDeviceView::kWidth, kRowHeight);
  // Gives the strip a dynamic width, while the controls around it are fixed in size; the height
  // stays that of the row.
  mStrip->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kRowHeight));
  mLayout->InsertChild(mStrip.Get(), mLayout->ChildCount());

  mRightArrow = arrow(u"Icons/ArrowRight.bmp", 4, kScrollStep);
  mLayout->InsertChild(mRightArrow.Get(), mLayout->ChildCount());

  const TPtr<TView> gap2(new TView());
  FixViewSize(*gap2, 2, 2);
  mLayout->InsertChild(gap2.Get(), mLayout->ChildCount());

  const TPtr<TDynamicRowLayoutView> meterRow(new TDynamicRowLayoutView());
  meterRow->SetMargins(4, 2, 2, 0);
  meterRow->SetBackgroundStyle(0);
  mMeter = new TMixerVolumeMeter(mChain.Get(), false);
  FixViewSize(*mMeter, 8, 16);
  meterRow->InsertChild(mMeter.Get(), 0);
  // The margins are part of the content size, so this has to be measured after the meter has been
  // inserted.
  const TPointT<int> meterSize = meterRow->ContentSize();
  FixViewSize(*meterRow, meterSize.mX, meterSize.mY);
  mLayout->InsertChild(meterRow.Get(), mLayout->ChildCount());

  mRouting = new TPopUpMenu(new TLinkedViewValue<int>(this, {this, &TSelf::ShownRouting}, {this, &TSelf::ChooseRouting}));
  mRouting->mSteppingEnabled = true;
  mRouting->SetShowIncDecButtons(true);
  // When the row routes to tracks, the first entry is the one for routing index -1 and the track
  // entries follow it, as ShownRouting and ChooseRouting count them; the line sets it apart.
  mRouting->mSeparatorAfterFirst = RoutesToTracks();
  FixViewSize(*mRouting, kRoutingWidth, kRoutingHeight);
  mLayout->InsertChild(mRouting.Get(), mLayout->ChildCount());
}

// One table serves both adding and removing, so a handler cannot be added without also being
// removed. Needs a chain: callers test mChain before they call it.
void TSampleEffectsMixerDeviceChainView::Watch(bool watch) {
  using TSelf = TSampleEffectsMixerDeviceChainView;
  TDocumentList<TFilterDevice>& devices = mChain->Devices();
  const std::pair<TObservable*, void (TSelf::*)(TObservable*, int)> list[] = {
      {&devices.AddedObservable(), &TSelf::OnDeviceAdded},
      {&devices.RemovedObservable(), &TSelf::OnDeviceRemoved},
      {&devices.SwappedObservable(), &TSelf::OnDevicesSwapped}};
  for (const auto& [observable, handler] : list) {
    FollowObservable(*observable, watch, this, handler, TObservable::kDeliverDirect);
  }
  // The routing targets' sources (the song's tracks, the audio device) are the list's to watch:
  // one notifier for all its rows, so that a list of many rows neither adds nor removes one per
  // row (each removal would look through all the others).
}

// Null when there is no generator or when its document root is not a song, for instance after the
// instrument has left its song. Callers have to expect this.
TKorvaneSong* TSampleEffectsMixerDeviceChainView::Song() const {
  return mGenerator ? dynamic_cast<TKorvaneSong*>(mGenerator->GetDocumentRoot()) : nullptr;
}

// True means that the routing menu lists tracks behind a first entry for index -1, which shifts
// its entries by one. Without a song this is also the answer.
bool TSampleEffectsMixerDeviceChainView::RoutesToTracks() const {
  const TKorvaneSong* song = Song();
  return !song || (song->SongFlags() & TKorvaneSong::kSongFlagNoSampleChainOutputCheck) != 0;
}

// Tied to the list: once mList gives null, this answers null even if the mixer still exists, so a
// row that outlives its list no longer calls into the mixer.
TSampleEffectsMixerRowOwner* TSampleEffectsMixerDeviceChainView::Mixer() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mList.Get() ? mMixer.Get() : nullptr;
}

void TSampleEffectsMixerDeviceChainView::NotifyMixerSelectionChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleEffectsMixerRowOwner* mixer = Mixer()) {
    mixer->OnSelectionChanged();
  }
}

// The row without a chain answers -1, which is also the index that the generator and the samples
// use for "no chain". A chain that has left the generator gives a negative index as well, so
// callers test !mChain || OwnIndex() >= 0 to keep a removed chain's row from acting as the row
// without a chain.
int TSampleEffectsMixerDeviceChainView::OwnIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mChain && mGenerator ? mGenerator->IndexOfDeviceChain(mChain.Get()) : -1;
}

bool TSampleEffectsMixerDeviceChainView::HasSelectedSample() const {
  return mGenerator && mGenerator->GetSelectedSample();
}

// Compares the selected sample's chain index with the row's own. A sample with index -1 lights the
// row without a chain, and with no sample selected no row is lit.
bool TSampleEffectsMixerDeviceChainView::IsAssigned() {
  const TSample* sample = mGenerator ? mGenerator->GetSelectedSample() : nullptr;
  return sample && (!mChain || OwnIndex() >= 0) && sample->mDeviceChainIndex.Value() == OwnIndex();
}

// The value passed in is ignored: clicking a chooser that is already lit assigns the same chain
// again and does not clear the assignment. To clear it, the user clicks the row without a chain,
// which writes -1.
void TSampleEffectsMixerDeviceChainView::Assign(bool) {
  TSample* sample = mGenerator ? mGenerator->GetSelectedSample() : nullptr;
  if (sample && (!mChain || OwnIndex() >= 0)) {
    const TManeuverScope step(sample->GetDocumentRoot());
    sample->mDeviceChainIndex.SetValue(OwnIndex());
  }
}

bool TSampleEffectsMixerDeviceChainView::IsSelected() {
  return mGenerator && (!mChain || OwnIndex() >= 0) && mGenerator->GetSelectedDeviceChainIndex() == OwnIndex();
}

// Setting false does nothing, because a row loses its selection when another one is selected. The
// row without a chain selects index -1.
void TSampleEffectsMixerDeviceChainView::Select(bool selected) {
  if (selected && mGenerator && (!mChain || OwnIndex() >= 0)) {
    mGenerator->SelectDeviceChain(OwnIndex());
  }
}

int TSampleEffectsMixerDeviceChainView::ShownRouting() {
  if (!mChain) {
    return -1;
  }
  const int routing = mChain->mRoutingIndex.Value();
  // Entry 0 stands for index -1 when the entries are tracks, so index 2 is shown as entry 3. For
  // audio outputs the entries match the indices, and -1 is shown as entry 0.
  return RoutesToTracks() ? routing + 1 : std::max(routing, 0);
}

void TSampleEffectsMixerDeviceChainView::ChooseRouting(int index) {
  if (mChain) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    // The reverse of ShownRouting: among tracks entry 0 stores -1 and entry 3 stores 2, while
    // among audio outputs the entry number is stored as it is. A change to one method's offset has
    // to be made in the other as well.
    mChain->mRoutingIndex.SetValue(RoutesToTracks() ? index - 1 : index);
  }
}

// Replaces the menu's items with the chain's current names. The constructor calls it once, and
// later the list calls it for its chain rows when tracks or the audio device change. On a row
// without a chain it does nothing.
void TSampleEffectsMixerDeviceChainView::UpdateRoutingEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mChain && mRouting) {
    const TStringDeque names = mChain->GetRoutingNames();
    mRouting->SetItems(std::vector<TString>(names.begin(), names.end()));
  }
}

// ---- the strip

TSampleEffectsMixerDeviceView* TSampleEffectsMixerDeviceChainView::SlotOf(const TFilterDevice* device) const {
  for (const TPtr<TSampleEffectsMixerDeviceView>& slot : mSlots) {
    if (slot->Device() == device) {
      return slot.Get();
    }
  }
  return nullptr;
}

void TSampleEffectsMixerDeviceChainView::InsertDeviceView(TFilterDevice* device, int slotIndex) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!device || !mRack) {
    return;
  }
  const TPtr<TSampleEffectsMixerDeviceView> slot(new TSampleEffectsMixerDeviceView(this, Mixer(), device));
  slotIndex = std::clamp(slotIndex, 0, int(mSlots.size()));
  // The marker is a child of the same rack and would shift the positions. With slots A, B, C and
  // the marker at 1 the children are A, marker, B, C, so inserting at 2 would land before B
  // instead of before C. Without it, child index and slot index agree; UpdateDropMarker puts it
  // back.
  if (mMarker->Parent()) {
    mRack->RemoveChild(mMarker.Get());
  }
  mSlots.insert(mSlots.begin() + slotIndex, slot);
  mRack->InsertChild(slot.Get(), slotIndex);
  device->mIsSelected.AddDidChangeNotifier<&TSampleEffectsMixerDeviceChainView::RevealSelectedDevice>(
      this, TObservable::kDeliverDirect);
  UpdateDropMarker();
  // The first slot ends the empty state, so the whole row is repainted to remove the "Empty FX
  // chain" text that DrawOverlay puts over the strip.
  if (mSlots.size() == 1) {
    Invalidate();
  }
  // The notifier reports later changes of the selection. A device that arrives already selected
  // causes none, so the strip is scrolled to it here.
  if (device->mIsSelected.Value()) {
    RevealSelectedDevice();
  }
}

void TSampleEffectsMixerDeviceChainView::RemoveDeviceView(TFilterDevice* device) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = std::find_if(mSlots.begin(), mSlots.end(),
                                  [device](const TPtr<TSampleEffectsMixerDeviceView>& slot) {
                                    return slot->Device() == device;
                                  });
  if (found == mSlots.end()) {
    return;
  }
  // A counted copy, not a reference: erasing the entry from mSlots below would otherwise leave
  // nothing that surely keeps the slot alive until the end of the method.
  const TPtr<TSampleEffectsMixerDeviceView> slot = *found;
  device->mIsSelected.RemoveDidChangeNotifier<&TSampleEffectsMixerDeviceChainView::RevealSelectedDevice>(
      this);
  mRack->RemoveChild(slot.Get());
  mSlots.erase(found);
  // With one slot fewer, mDropIndex may now lie beyond the end. If it was 3 with 3 slots, it no
  // longer fits 2, and the marker stays hidden until the next drag move sets a new index.
  UpdateDropMarker();
  if (mSlots.empty()) {
    Invalidate();
  }
}

void TSampleEffectsMixerDeviceChainView::SwapDeviceViews(TFilterDevice* first, TFilterDevice* second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleEffectsMixerDeviceView* a = SlotOf(first);
  TSampleEffectsMixerDeviceView* b = SlotOf(second);
  if (!a || !b) {
    return;
  }
  // The rack and mSlots are two lists of the same slots and have to be swapped together, or later
  // insertions, drops and scrolling would address the wrong device. Both searches below find their
  // slot, since SlotOf took it from mSlots.
  mRack->SwapChildren(a, b);
  const auto at = [this](TSampleEffectsMixerDeviceView* slot) {
    return std::find_if(mSlots.begin(), mSlots.end(),
                        [slot](const TPtr<TSampleEffectsMixerDeviceView>& held) { return held.Get() == slot; });
  };
  std::iter_swap(at(a), at(b));
  UpdateDropMarker();
}

void TSampleEffectsMixerDeviceChainView::OnDeviceAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  auto* device = event ? dynamic_cast<TFilterDevice*>(event->Node()) : nullptr;
  // The mixer device gets no slot, even when it is added while the row exists. For the others the
  // list index counts that device, hence the - 1: a device added at index 2 goes to slot 1.
  if (code == TObservable::kDidChange && device && !mChain->IsMixerDevice(device)) {
    InsertDeviceView(device, event->Index() - 1);
  }
}

void TSampleEffectsMixerDeviceChainView::OnDeviceRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  if (code == TObservable::kDidChange && event) {
    // The cast may give null, which is harmless here: no slot has a null device, so
    // RemoveDeviceView finds nothing and returns.
    RemoveDeviceView(dynamic_cast<TFilterDevice*>(event->Node()));
  }
}

void TSampleEffectsMixerDeviceChainView::OnDevicesSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementsSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const int count = mChain->DeviceCount();
  const int first = event->FirstIndex();
  const int second = event->SecondIndex();
  // The chain has already swapped the two when this event arrives, so each index now holds the
  // other device. That makes no difference, because swapping slots gives the same result in either
  // order.
  if (first >= 0 && first < count && second >= 0 && second < count) {
    SwapDeviceViews(mChain->GetDevice(first), mChain->GetDevice(second));
  }
}

// Brings the rack in line with mDropIndex by taking the marker out and, for a valid index, putting
// it in again. Whatever changes mDropIndex or the slots calls this afterwards. Index 0 places it
// before the first slot and an index equal to the slot count behind the last; -1 hides it.
void TSampleEffectsMixerDeviceChainView::UpdateDropMarker() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mRack) {
    return;
  }
  if (mMarker->Parent()) {
    mRack->RemoveChild(mMarker.Get());
  }
  if (mDropIndex >= 0 && mDropIndex <= int(mSlots.size())) {
    mMarker->SetSize(kMarkerWidth, kRowHeight);
    mMarker->SetVisible(true);
    mRack->InsertChild(mMarker.Get(), mDropIndex);
  } else {
    mMarker->SetVisible(false);
  }
}

bool TSampleEffectsMixerDeviceChainView::ScrollStripBy(int delta) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mRack || !mRack->CanScrollHorizontally(delta)) {
    return false;
  }
  mRack->ScrollHorizontallyBy(delta);
  return true;
}

void TSampleEffectsMixerDeviceChainView::RevealSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDevice* selected = mChain ? mChain->GetSelectedDevice() : nullptr;
  if (!selected || !mStrip || mStrip->IsUnsized()) {
    return;
  }
  // The chain's index counts the mixer device, so 1 is subtracted. If the mixer device itself is
  // selected the result is -1, and there is nothing to scroll to.
  const int slotIndex = mChain->IndexOfDevice(selected) - 1;
  if (slotIndex < 0 || slotIndex >= int(mSlots.size())) {
    return;
  }
  const TRectT<int> viewport = mRack->GetViewportRect();
  if (viewport.mWidth >= mRack->Width()) {
    return;
  }
  // Content coordinates: the viewport begins at the scroll position.
  const TPointT<int> scroll = mRack->GetScrollPosition();
  const TView& slot = *mSlots[size_t(slotIndex)];
  const int left = slot.Position().mX;
  const int right = left + slot.Width();
  // A slot that is partly visible counts as shown, so selecting it does not move the strip under
  // the pointer.
  if (right > scroll.mX && left < scroll.mX + viewport.mWidth) {
    return;
  }
  // Scrolls just far enough to bring the slot to the nearer edge. With a viewport 200 wide at
  // scroll position 100, a slot from 300 to 380 leads to 180, and one from 20 to 100 leads to 20.
  const int x = left < scroll.mX ? left : right - viewport.mWidth;
  mRack->ScrollTo({x, scroll.mY});
}

// Gives the slot before which a device dropped at window position x lands. A slot's left half
// means before it, its right half means behind it. With slots 80 wide at 100, 200 and 300, x = 230
// gives 1, as the middle of the second slot is 240.
int TSampleEffectsMixerDeviceChainView::DeviceDropIndex(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int count = mChain ? mChain->DeviceCount() : 0;
  int result = count;
  for (size_t i = 0; i < mSlots.size(); ++i) {
    const TRectT<int> rect = mSlots[i]->AbsoluteRect();
    if (x < rect.mX + rect.mWidth / 2) {
      result = int(i);
      break;
    }
  }
  // DeviceCount includes the mixer device, so the last valid result is one less, which is the slot
  // count. For 4 devices, a drop behind the last slot turns 4 into 3; a chain without devices
  // gives 0 rather than -1.
  return std::max(std::min(result, count - 1), 0);
}

// ---- drops

bool TSampleEffectsMixerDeviceChainView::AcceptsDrop(int, int, TDragContent* content, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain || !content) {
    return false;
  }
  if (const TFilterDevice* device = SampleEffectsRowDraggedDevice(content)) {
    return mChain->AcceptsDevice(device);
  }
  if (const auto* files = dynamic_cast<const TFileDragContent*>(content)) {
    TStringDeque patterns = mChain->PresetFileExtensions();
    const TStringDeque devicePatterns = SampleEffectsRowDevicePresetPatterns(*mChain);
    // Files are taken when at least one path is a chain preset or a device preset. DropFiles later
    // sorts out which of them are used.
    patterns.insert(patterns.end(), devicePatterns.begin(), devicePatterns.end());
    return SampleEffectsRowAnyMatches(files->Paths(), patterns);
  }
  return false;
}

// Callers have to make sure that there is a chain, since the file case reads mChain. Null content
// gives false.
bool TSampleEffectsMixerDeviceChainView::WantsMarker(TDragContent* content) const {
  if (dynamic_cast<TNewFilterDeviceDragContent*>(content) || dynamic_cast<TExistingFilterDeviceDragContent*>(content)) {
    return true;
  }
  // Chain presets replace the whole chain: they land nowhere in particular.
  const auto* files = dynamic_cast<const TFileDragContent*>(content);
  return files && SampleEffectsRowAnyMatches(files->Paths(), SampleEffectsRowDevicePresetPatterns(*mChain));
}

void TSampleEffectsMixerDeviceChainView::OnDragMove(int x, int, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain) {
    return;
  }
  if (WantsMarker(content)) {
    // The timer starts with the first move that wants a marker and is not restarted by later ones,
    // so moving the pointer does not delay the scrolling in OnTimerTick.
    if (!HasTimer()) {
      StartTimer(kDragScrollMilliseconds);
    }
    const int index = DeviceDropIndex(x);
    // Taking the marker out and in changes the rack's layout, so it is done when the landing slot
    // changes and not on each move.
    if (AssignIfChanged(mDropIndex, index)) {
      UpdateDropMarker();
    }
  } else if (mDropIndex != -1) {
    mDropIndex = -1;
    UpdateDropMarker();
  }
}

// Hides the marker but lets the timer run on; ResetDrag stops it once the drag is completed or has
// ended.
void TSampleEffectsMixerDeviceChainView::OnDragLeave(int, int, TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mDropIndex, -1)) {
    UpdateDropMarker();
  }
}

void TSampleEffectsMixerDeviceChainView::ResetDrag() {
  StopTimer();
  mDropIndex = -1;
  UpdateDropMarker();
}

void TSampleEffectsMixerDeviceChainView::OnDragCompleted(TDragContent*, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ResetDrag();
}

void TSampleEffectsMixerDeviceChainView::OnDragEnded(TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ResetDrag();
}

// Finds the chain through the device's owner instead of assuming mChain, and selects the chain
// first, then the device in it. A null device, as a failed copy or move may give, leaves the
// selection as it is.
void TSampleEffectsMixerDeviceChainView::SelectResult(TFilterDevice* device) {
  TFilterDeviceContainer* owner = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  auto* chain = dynamic_cast<TSampleFilterDeviceChain*>(owner);
  TInstrumentSampleGenerator* generator = chain ? GetOwningSampleGenerator(chain) : nullptr;
  if (!generator) {
    return;
  }
  generator->SelectDeviceChain(generator->IndexOfDeviceChain(chain));
  chain->SelectDevice(device);
  NotifyMixerSelectionChanged();
}

void TSampleEffectsMixerDeviceChainView::DropFiles(const std::vector<TString>& paths, int deviceIndex) {
  const TManeuverScope step(mChain->GetDocumentRoot());
  const TStringDeque chainPatterns = mChain->PresetFileExtensions();
  const auto chainFile = std::find_if(paths.begin(), paths.end(),
                                      [&](const TString& path) { return MatchesFilePatterns(path, chainPatterns); });
  // The first chain preset among the paths wins and the rest are ignored, device presets included:
  // dropping one chain file with two device files loads just the chain file.
  if (chainFile != paths.end()) {
    mChain->LoadPresetFile(*chainFile);
    return;
  }
  const TStringDeque devicePatterns = SampleEffectsRowDevicePresetPatterns(*mChain);
  // All at the same index: the later files stand in front of the earlier ones.
  for (const TString& path : paths) {
    if (MatchesFilePatterns(path, devicePatterns)) {
      mChain->InsertDeviceFromPresetFile(path, deviceIndex);
    }
  }
}

void TSampleEffectsMixerDeviceChainView::OnDrop(int x, int, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain || !content) {
    return;
  }
  // Changing the song can make the list drop this row while the method is still running; the
  // reference keeps it alive until the marker has been reset at the end.
  const TPtr<TSampleEffectsMixerDeviceChainView> keep(this);
  // Turns the slot position into a device index by counting the mixer device: slot 0 becomes index
  // 1. It is worked out before the chain changes, while the slots still stand where the user saw
  // them.
  const int deviceIndex = DeviceDropIndex(x) + 1;
  if (auto* created = dynamic_cast<TNewFilterDeviceDragContent*>(content)) {
    TFilterDevice* device = created->Device();
    if (device && mChain->AcceptsDevice(device)) {
      // The preset is applied before the device goes into the chain, so the device arrives there
      // with its settings in place. The scope covers both, along with the selection that follows.
      const TManeuverScope step(mChain->GetDocumentRoot());
      const TDevicePresetRef preset = created->DeviceInfo();
      if (!preset.IsEmpty()) {
        // A preset that is gone is reported there; the device still comes, with its defaults.
        device->ApplyPresetByName(preset.mPresetName, preset.mLibraryName);
      }
      mChain->InsertDevice(device, std::clamp(deviceIndex, 1, mChain->DeviceCount()), true);
      SelectResult(device);
    }
  } else if (auto* existing = dynamic_cast<TExistingFilterDeviceDragContent*>(content)) {
    TFilterDevice* device = existing->Device();
    TKorvaneSong* song = Song();
    // A device that left every document in the meantime is nothing to move.
    if (device && song && TFilterDevice::GetOwningDeviceContainer(device) && device->GetDocumentRoot()) {
      // Moving takes the device out of its old chain before the new one has it, so a reference is
      // held across the call. The undo step is opened on the song because the source chain need
      // not be this one.
      const TPtr<TFilterDevice> held(device);
      const TManeuverScope step(song);
      TFilterDevice* result = operation == 1 ? song->CopyDeviceInSong(device, mChain.Get(), deviceIndex)
                                             : song->MoveDeviceInSong(device, mChain.Get(), deviceIndex);
      SelectResult(result);
    }
  } else if (const auto* files = dynamic_cast<const TFileDragContent*>(content)) {
    DropFiles(files->Paths(), deviceIndex);
  }
  mDropIndex = -1;
  UpdateDropMarker();
}

// ---- mouse

bool TSampleEffectsMixerDeviceChainView::OnLeftButtonDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mGenerator && (!mChain || OwnIndex() >= 0)) {
    mGenerator->SelectDeviceChain(OwnIndex());
    // The linked values of chooser and header are read again after the selection has changed, and
    // the mixer is told last, when the row already shows the new state.
    RefreshLinkedValues();
    NotifyMixerSelectionChanged();
  }
  // Not handled: the header goes on with renaming, the slots with selecting and dragging.
  return false;
}

bool TSampleEffectsMixerDeviceChainView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> press = LastPressPosition();
  // A menu opens when the button is released close to where it was pressed, at most 3 pixels away
  // in each direction. After a longer drag it does not, though the event is still taken.
  if (mChain && !(modifiers & kMouseAutoRepeat) && std::abs(x - press.mX) < 4 && std::abs(y - press.mY) < 4) {
    ShowContextMenu({x, y});
  }
  return true;
}

// ---- the menu

void TSampleEffectsMixerDeviceChainView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain) {
    return;
  }
  const TPtr<TSampleEffectsMixerDeviceChainView> keep(this);
  // The slot under the pointer, or the last one it lies beyond; left of all slots nothing.
  TFilterDevice* pointed = nullptr;
  // mSlots runs from left to right, so the last slot that starts at or before the pointer wins.
  // With slots at 100, 200 and 300, x = 250 picks the second and x = 50 picks none, which leaves
  // the selection unchanged.
  for (const TPtr<TSampleEffectsMixerDeviceView>& slot : mSlots) {
    if (slot->AbsoluteRect().mX <= point.mX) {
      pointed = slot->Device();
    }
  }
  if (pointed && mChain->IndexOfDevice(pointed) >= 0) {
    mChain->SelectDevice(pointed);
  }
  // Has to come after the selection above, because the entries are enabled according to the
  // selected device.
  const TContextMenuEntries entries = ContextMenuEntries();
  if (TSampleEffectsMixerRowOwner* mixer = Mixer()) {
    mixer->OpenRowMenu(*this, entries, point);
  } else {
    // The menu window keeps itself while it is open.
    new TContextMenu(this, TString(u"Sample FX Mixer"), entries, point, true);
  }
}

TContextMenuEntries TSampleEffectsMixerDeviceChainView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContextMenuEntries entries;
  if (!mChain) {
    return entries;
  }
  // Entries that act on a device are enabled when one is selected, and pasting depends on the
  // matching clipboard. "Paste Settings" needs both: a device to receive the settings and content
  // in the device clipboard.
  const TFilterDevice* selected = mChain->GetSelectedDevice();
  const bool device = selected != nullptr;
  const bool devicePaste = SampleEffectsRowHasContent(mChain->DeviceClipboard());
  const bool chainPaste = SampleEffectsRowHasContent(mChain->ChainClipboard());
  entries.push_back(SampleEffectsRowMenuEntry(u"Cut", u"Cut Device", device));
  entries.push_back(SampleEffectsRowMenuEntry(u"Copy", u"Copy Device", device));
  entries.push_back(SampleEffectsRowMenuEntry(u"Paste", u"Insert Device", devicePaste));
  entries.push_back(SampleEffectsRowMenuEntry(u"Delete", u"Delete Device", device, true));
  entries.push_back(SampleEffectsRowMenuEntry(u"Rename", u"Rename Device", device));
  entries.push_back(SampleEffectsRowMenuEntry(u"Bypass/Activate", u"Bypass/Activate Device", device, true));
  if (device && selected->HasExternalEditor()) {
    entries.push_back(SampleEffectsRowMenuEntry(u"Open External Editor", u"Open Editor", true));
  }
  entries.push_back(SampleEffectsRowMenuEntry(u"Insert FX Chain", u"Insert New Chain", true, true));
  entries.push_back(SampleEffectsRowMenuEntry(u"Delete FX Chain", u"Delete Chain", true));
  entries.push_back(SampleEffectsRowMenuEntry(u"Duplicate FX Chain", u"Duplicate Chain", true));
  entries.push_back(SampleEffectsRowSubMenu(
      u"Device",
      {SampleEffectsRowMenuEntry(u"Copy Settings", u"Copy Device Settings", device),
       SampleEffectsRowMenuEntry(u"Paste Settings", u"Paste Device Settings", device && devicePaste),
       SampleEffectsRowMenuEntry(u"Init Settings", u"Init Device Settings", device)},
      true));
  entries.push_back(SampleEffectsRowSubMenu(
      u"Device Chain", {SampleEffectsRowMenuEntry(u"Cut", u"Cut All Devices", true),
                        SampleEffectsRowMenuEntry(u"Copy", u"Copy All Devices", true),
                        SampleEffectsRowMenuEntry(u"Paste", u"Paste All Devices", chainPaste),
                        SampleEffectsRowMenuEntry(u"Delete", u"Delete All Devices", true),
                        SampleEffectsRowMenuEntry(u"Load...", u"Load DSP Chain...", true, true),
                        SampleEffectsRowMenuEntry(u"Save As...", u"Save DSP Chain As...", true)}));

  CollectFavoriteEntries();
  if (!mFavorites.empty()) {
    TContextMenuEntries favorites;
    // The entries may outlive the row, so their actions hold it weakly and do nothing once it is
    // gone.
    const TWeakPtr<TSampleEffectsMixerDeviceChainView> self(this);
    for (TFavoriteDeviceEntry& favorite : mFavorites) {
      TPtr<TMenuEntry> entry(new TMenuEntry([self](int32_t commandId) {
        if (TSampleEffectsMixerDeviceChainView* row = self.Get()) {
          row->AddFavoriteDevice(commandId);
        }
      }));
      entry->mName = ExpandProductPlaceholders(favorite.mMenuText);
      // The command id is the link from the chosen entry back to its favorite, and
      // AddFavoriteDevice searches for it. Building the menu again refills mFavorites, so ids from
      // an earlier menu no longer match.
      favorite.mCommandId = entry->mCommandId;
      favorites.push_back(entry);
    }
    entries.push_back(SampleEffectsRowSubMenu(u"Add Favorites", TMenuEntry::GroupByPath(favorites, TString(u":")), true));
  }
  return entries;
}

// Fills mFavorites anew from the effects that fit a sample FX chain. A favorite device gives one
// entry and each of its favorite presets another, even if the device itself is not a favorite. The
// command ids are set later, in ContextMenuEntries.
void TSampleEffectsMixerDeviceChainView::CollectFavoriteEntries() {
  mFavorites.clear();
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return;
  }
  for (const TDeviceDescription& description : factory->GetDevices(TString(u"Audio/Effects"))) {
    if (!IsSampleFxChainDevice(description)) {
      continue;
    }
    if (description.mIsFavorite) {
      mFavorites.push_back({description.mDisplayName, description, TString(), TString()});
    }
    for (const TDeviceKey& preset : description.mFavoritePresets) {
      mFavorites.push_back({description.mShortDisplayName + TString(u" > ") + preset.mFirst, description,
                            preset.mFirst, preset.mSecond});
    }
  }
}

void TSampleEffectsMixerDeviceChainView::AddFavoriteDevice(int32_t commandId) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = std::find_if(mFavorites.begin(), mFavorites.end(), [commandId](const TFavoriteDeviceEntry& entry) {
    return entry.mCommandId == commandId;
  });
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!mChain || !TMenuEntry::FindById(commandId) || found == mFavorites.end() || !factory) {
    return;
  }
  // A copy, because inserting a device can lead to other code, and a reference into mFavorites
  // would dangle if that list were filled again meanwhile.
  const TFavoriteDeviceEntry favorite = *found;
  // The factory reports a kind it cannot make.
  const TPtr<TFilterDevice> device =
      factory->CreateDevice(favorite.mDescription.mDevicePath, favorite.mDescription.mDeviceName, false);
  if (!device) {
    return;
  }
  // Checked before the undo scope is opened, so a refused device leaves the document untouched and
  // the user sees why in the status line.
  if (!mChain->AcceptsDevice(device.Get())) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(u"Can not add this device into this type of FX chain.")), 1);
    return;
  }
  const TPtr<TSampleEffectsMixerDeviceChainView> keep(this);
  const TManeuverScope step(mChain->GetDocumentRoot());
  if (!favorite.mPresetName.IsEmpty() || !favorite.mPresetLibrary.IsEmpty()) {
    // A preset that is gone is reported there; the device still comes, with its defaults.
    device->ApplyPresetByName(favorite.mPresetName, favorite.mPresetLibrary);
  }
  const TFilterDevice* selected = mChain->GetSelectedDevice();
  // The new device goes behind the selected one, or to the end if none is selected. In a chain of
  // mixer device, A and B, a selected A has index 1 and gives 2, between A and B; without a
  // selection the index is 3.
  const int index = selected ? mChain->IndexOfDevice(selected) + 1 : mChain->DeviceCount();
  mChain->InsertDevice(device.Get(), std::clamp(index, 1, mChain->DeviceCount()), true);
  mChain->SelectDevice(device.Get());
  RevealSelectedDevice();
  NotifyMixerSelectionChanged();
}

bool TSampleEffectsMixerDeviceChainView::OnWheelUp(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain) {
    return false;
  }
  // The result is ignored: over a chain's row the wheel counts as handled even when the strip
  // cannot scroll any further. The row without a chain returns false instead.
  ScrollStripBy(-kScrollStep);
  return true;
}

bool TSampleEffectsMixerDeviceChainView::OnWheelDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain) {
    return false;
  }
  ScrollStripBy(kScrollStep);
  return true;
}

void TSampleEffectsMixerDeviceChainView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain || !IsVisibleInTree() || !IsDragAndDropRunning()) {
    return;
  }
  const TPointT<int> pointer = MouseWindowPosition();
  // During a drag the arrows get no clicks, so resting the pointer on one scrolls by one step per
  // tick. A disabled arrow is passed over, which ends the scrolling at the end of the strip.
  if (mLeftArrow->IsEnabled() && mLeftArrow->AbsoluteRect().ContainsPoint(pointer)) {
    ScrollStripBy(-kScrollStep);
  } else if (mRightArrow->IsEnabled() && mRightArrow->AbsoluteRect().ContainsPoint(pointer)) {
    ScrollStripBy(kScrollStep);
  }
}

void TSampleEffectsMixerDeviceChainView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mChain || !mChain->IsEmpty() || !mStrip) {
    return;
  }
  // The font colour is blended towards the background, so the hint looks fainter than normal text.
  TColor colour = SampleDeviceChainSkinColour(&TSkinColors::mBody_Font);
  colour.Blend(SampleDeviceChainSkinColour(&TSkinColors::mBody_Back), kSampleEffectsRowEmptyTextBlend);
  // The viewport may still have no width before the first layout, and the strip's own rectangle is
  // used then.
  const TRectT<int> viewport = mRack->GetViewportRect();
  DrawTextInRect(port, viewport.mWidth > 0 ? viewport : mStrip->AbsoluteRect(),
                 ExpandProductPlaceholders(TString(u"Empty FX chain")), 2, colour, 0);
}

void TSampleEffectsMixerDeviceChainView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The layout fills the row, so a new row width reaches the strip, the control with a dynamic
  // length.
  mLayout->SetPosition(0, 0);
  mLayout->SetSize(Width(), Height());
  UpdateDropMarker();
}
