/*
 * Shows the sample FX chains of the selected instrument and runs the commands that edit them. One
 * chain list is kept per instrument, in song order, both in mLists and in the frame's switchable
 * view; the instrument notifications keep the two in step. Commands start from the selection:
 * generator, chain and device are each looked up through the one before and are null when it is,
 * so testing the last one is enough. The insert, delete and move commands open a TManeuverScope
 * around the change. The key binding table at the end reaches the commands through Instance().
 */
#include "views/instrument/effects/SampleEffectsMixerView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "views/common/ListPanelFrame.h"
#include "views/common/SampleDeviceChainViews.h"
#include "views/devices/chain/DeviceChainContentEdits.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainHeaderView.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainScrollerView.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainView.h"
#include "views/instrument/effects/SampleEffectsMixerKeyBindings.h"
#include "views/instrument/effects/SampleEffectsView.h"

#include <algorithm>
#include <cstdint>
#include <typeindex>

namespace {

// Used both for the single captions and for the header row that holds them, so the two heights
// stay equal.
constexpr int kSampleEffectsMixerCaptionHeight = 18;
// Also the width each caption is created with, before its own length policy replaces it.
constexpr int kSampleEffectsMixerSendCaptionWidth = 115;
constexpr int kSampleEffectsMixerOutputCaptionWidth = 131;
constexpr int kSampleEffectsMixerButtonSize = 18;
// Distance of the playback note below the top of the view's rectangle; the main message is drawn
// from the top itself.
constexpr int kSampleEffectsMixerNoteOffset = 40;
// An even mix of the body font and body background colours, which makes the note fainter than
// normal text.
constexpr float kSampleEffectsMixerNoteBlend = 0.5f;
// A device counts as active only above this value; exactly 0.5 counts as bypassed.
constexpr float kSampleEffectsMixerActiveThreshold = 0.5f;
// The same text as the category of the key bindings registered at the end of the file.
constexpr const char16_t* kSampleEffectsMixerMenuName = u"Sample FX Mixer";

// The caption is first made at the send column's width, then gets the policy passed in, so one
// helper serves fixed and stretching columns alike. Each call passes a newly made policy.
TBackgroundView* SampleEffectsMixerCaption(const char16_t* text, TLengthPolicy* width) {
  TBackgroundView* caption =
      NewListPanelCaption(text, kSampleEffectsMixerSendCaptionWidth, kSampleEffectsMixerCaptionHeight);
  caption->SetLengthPolicies(width, new TFixedLength(kSampleEffectsMixerCaptionHeight));
  return caption;
}

// Each picture has its own owner type, as the bitmap cache keeps its pictures per owner.
template <int kPicture>
struct TSampleEffectsMixerPicture {};

// kPicture must differ for each picture file: two buttons with the same number would share one
// owner type and so one place in the cache. The constructor uses 0 for the minus and 1 for the
// plus.
template <int kPicture>
TButton* SampleEffectsMixerBitmapButton(const char16_t* fileName, const char16_t* tooltip, int style) {
  return NewListPanelPictureButton(
      TBitmapCache::FindRecolorableBitmap<TSampleEffectsMixerPicture<kPicture>, 0>(TString(fileName)), tooltip,
      style, kSampleEffectsMixerButtonSize);
}

// Overwrites the chain index of all samples, whatever they pointed to before. It opens no undo
// step of its own; both callers already have a TManeuverScope open, so the reassignment belongs to
// the step that made the chain.
void SampleEffectsMixerAssignEverySample(TInstrumentSampleGenerator& generator, int chainIndex) {
  for (int i = 0; i < generator.GetSampleCount(); ++i) {
    generator.GetSample(i)->mDeviceChainIndex = chainIndex;
  }
}

}  // namespace

// Builds the frame first, then one list per existing instrument, and only then shows the selected
// one, because ShowSelectedInstrumentsList finds its list by index in mLists. The song may be
// null; the view then has no lists and watches nothing.
TSampleEffectsMixerView::TSampleEffectsMixerView(TSampleEffectsView* page, TKorvaneSong* song,
                                                 const TDoor<TCurrentAudioDevice>& audioDevice)
    : mPage(page), mSong(song), mAudioDevice(audioDevice) {
  // The default way to open a row menu. It is kept in a member that OpenRowMenu calls, so the
  // opener can be exchanged without touching the rows.
  mOpenMenu = [](TView& row, const TContextMenuEntries& entries, const TPointT<int>& at) {
    // The menu window keeps itself while it is open.
    new TContextMenu(&row, TString(kSampleEffectsMixerMenuName), entries, at, true);
  };
  // The captions are appended from left to right. The outer two have fixed widths and the middle
  // one takes the rest, so a resize changes only the DSP Chain column.
  TDynamicRowLayoutView& header = *mFrame.mHeaderRow;
  AppendChildView(header, SampleEffectsMixerCaption(u"Send to FX", new TFixedLength(kSampleEffectsMixerSendCaptionWidth)));
  AppendChildView(header, SampleEffectsMixerCaption(u"DSP Chain", new TDynamicLength(0, -1)));
  AppendChildView(header, SampleEffectsMixerCaption(u"Output", new TFixedLength(kSampleEffectsMixerOutputCaptionWidth)));
  header.SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kSampleEffectsMixerCaptionHeight));

  // The button actions and the enable condition hold the mixer weakly, so a callback that outlives
  // the view finds null instead of a dead object.
  const TWeakPtr<TSampleEffectsMixerView> self(this);
  mFrame.mDeleteButton = SampleEffectsMixerBitmapButton<0>(u"Icons/Minus.bmp", u"Delete the selected FX chain.", 3);
  mFrame.mDeleteButton->mLeftClickAction = WhilePanelLives(self, &TSampleEffectsMixerView::DeleteSelectedChain);
  // Delete is enabled only while a chain is selected, the same condition DeleteSelectedChain tests
  // before it acts.
  mFrame.mDeleteButton->SetEnableCondition([self] {
    const TSampleEffectsMixerView* mixer = self.Get();
    return mixer && mixer->SelectedChain();
  });
  mFrame.mInsertButton = SampleEffectsMixerBitmapButton<1>(u"Icons/Plus.bmp", u"Insert a new FX chain.", 4);
  mFrame.mInsertButton->mLeftClickAction = WhilePanelLives(self, &TSampleEffectsMixerView::InsertNewChain);
  // The header row and both buttons are filled in before this call, which puts the frame together
  // in this view.
  mFrame.Assemble(*this, kMargin);
  mFrame.AddCreateButton(*this, u"Create FX Chain", kCreateButtonWidth, kCreateButtonHeight,
                         WhilePanelLives(self, &TSampleEffectsMixerView::CreateFirstChain));

  // Existing instruments get their lists here, by hand; the notifiers added afterwards cover later
  // changes. From then on, position i in mLists must stand for instrument i of the song.
  if (mSong) {
    TDocumentList<TKorvaneInstrument>& instruments = mSong->Instruments();
    for (int index = 0; index < instruments.Count(); ++index) {
      InsertInstrumentPage(instruments.At(index), index);
    }
    using TSelf = TSampleEffectsMixerView;
    // Each notifier added here has a matching removal in the destructor; a new one needs its pair
    // there as well.
    instruments.AddedObservable().AddNotifier(this, &TSelf::OnInstrumentAdded, TObservable::kDeliverDirect);
    instruments.RemovedObservable().AddNotifier(this, &TSelf::OnInstrumentRemoved, TObservable::kDeliverDirect);
    instruments.SwappedObservable().AddNotifier(this, &TSelf::OnInstrumentsSwapped, TObservable::kDeliverDirect);
  }
  // Puts the right list in front before the first OnUpdate decides whether the lists are to be
  // seen at all.
  ShowSelectedInstrumentsList();
  OnUpdate();
}

// Removes the notifiers under the same condition under which the constructor added them, so that
// the song cannot call a view that is gone.
TSampleEffectsMixerView::~TSampleEffectsMixerView() {
  if (mSong) {
    using TSelf = TSampleEffectsMixerView;
    TDocumentList<TKorvaneInstrument>& instruments = mSong->Instruments();
    instruments.AddedObservable().RemoveNotifier(this, &TSelf::OnInstrumentAdded);
    instruments.RemovedObservable().RemoveNotifier(this, &TSelf::OnInstrumentRemoved);
    instruments.SwappedObservable().RemoveNotifier(this, &TSelf::OnInstrumentsSwapped);
  }
  // The button's condition asks this view: it goes while the view is whole.
  mFrame.Detach(*this);
}

// ---- the lists of every instrument

void TSampleEffectsMixerView::InsertInstrumentPage(TKorvaneInstrument* instrument, int index) {
  // The local pointer holds the list until mLists has taken its own hold of it.
  const TPtr<TSampleEffectsMixerDeviceChainScrollerView> list(
      new TSampleEffectsMixerDeviceChainScrollerView(this, &instrument->SampleGenerator(), mAudioDevice));
  list->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  // Clamped against the count before the insertion, so an index equal to the count appends. With 3
  // lists, index 7 becomes 3 and the new list goes last. Both containers then receive the same
  // index, which keeps their order equal.
  index = std::clamp(index, 0, ListCount());
  mLists.insert(mLists.begin() + index, list);
  mFrame.mLists->InsertView(list.Get(), index);
}

// The sender is the event object itself, so its cast yields both the instrument and its position.
// Notifications of another kind than kDidChange, or with a node that is no instrument, are
// ignored.
void TSampleEffectsMixerView::OnInstrumentAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  auto* instrument = event ? dynamic_cast<TKorvaneInstrument*>(event->Node()) : nullptr;
  if (code == TObservable::kDidChange && instrument) {
    InsertInstrumentPage(instrument, event->Index());
    // The new instrument may already be the selected one, and its list could not be shown before
    // it existed.
    ShowSelectedInstrumentsList();
  }
}

// Drops the list of the removed instrument. The list is found by its generator and not by the
// event's index, so the right one goes even if the positions differ.
void TSampleEffectsMixerView::OnInstrumentRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const auto* instrument = dynamic_cast<const TKorvaneInstrument*>(event->Node());
  const auto gone = std::find_if(mLists.begin(), mLists.end(), [instrument](const auto& list) {
    // A node that is no instrument matches nothing, and the lists stay as they are.
    return instrument && list->Generator() == &instrument->SampleGenerator();
  });
  if (gone != mLists.end()) {
    // Holds the list beyond the erase, which ends the iterator and the hold in mLists; RemoveView
    // still needs the pointer.
    const TPtr<TSampleEffectsMixerDeviceChainScrollerView> list = *gone;
    mLists.erase(gone);
    mFrame.mLists->RemoveView(list.Get());
  }
  // Runs even if no list was found, since the removal can also have changed the selected
  // instrument.
  ShowSelectedInstrumentsList();
}

// Exchanges the two lists in the frame and in mLists alike. Doing only one would leave ShownList,
// which counts by instrument index, with the list of the wrong instrument.
void TSampleEffectsMixerView::OnInstrumentsSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementsSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const int first = event->FirstIndex();
  const int second = event->SecondIndex();
  // Both positions must lie within mLists, as they index it directly; equal positions need no
  // exchange.
  if (first >= 0 && second >= 0 && first < ListCount() && second < ListCount() && first != second) {
    mFrame.mLists->SwapViews(mLists[size_t(first)].Get(), mLists[size_t(second)].Get());
    std::swap(mLists[size_t(first)], mLists[size_t(second)]);
  }
  ShowSelectedInstrumentsList();
}

// An index outside the lists gives null. ShownList relies on this for an instrument that has no
// list at its position.
TSampleEffectsMixerDeviceChainScrollerView* TSampleEffectsMixerView::ListAt(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return index >= 0 && index < ListCount() ? mLists[size_t(index)].Get() : nullptr;
}

// Goes from the selected instrument to its index and from there to the list, so the result is
// correct only while mLists follows the order of the song's instruments. Null without a song, a
// selected instrument or a list.
TSampleEffectsMixerDeviceChainScrollerView* TSampleEffectsMixerView::ShownList() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  return instrument ? ListAt(mSong->Instruments().IndexOf(instrument)) : nullptr;
}

// With no list to show, the current one stays in front; OnUpdate and Draw handle the case without
// an instrument. A list that is already in front is not shown again.
void TSampleEffectsMixerView::ShowSelectedInstrumentsList() {
  TSampleEffectsMixerDeviceChainScrollerView* list = ShownList();
  if (list && mFrame.mLists->CurrentView() != list) {
    mFrame.mLists->ShowView(list);
  }
}

// False both for an instrument with no chains and for no instrument; callers that must tell the
// two apart also ask SelectedGenerator.
bool TSampleEffectsMixerView::HasChains() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  return generator && generator->GetDeviceChainCount() > 0;
}

// Brings the selected instrument's list forward and then passes the frame two conditions: whether
// there are chains, and whether there is an instrument that could get one.
void TSampleEffectsMixerView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowSelectedInstrumentsList();
  const bool hasChains = HasChains();
  // Without an instrument there is nothing to create a chain in.
  mFrame.Show(hasChains, SelectedGenerator() != nullptr);
}

void TSampleEffectsMixerView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mFrame.Place(*this, kCreateButtonWidth, kCreateButtonHeight, kCreateButtonOffset);
}

// Draws only the message for an instrument without chains. With chains the lists fill the view,
// and without an instrument there is nothing to say.
void TSampleEffectsMixerView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasChains() || !SelectedGenerator()) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  DrawTextInRect(port, rect, ExpandProductPlaceholders(u"No Sample FX chains present."), 2,
                 SampleDeviceChainSkinColour(&TSkinColors::mStrong_Body_Font), 0);
  // mSong needs no test here: a selected generator, checked above, exists only with a song. The
  // second message is drawn only when this flag is set in the song.
  if ((mSong->SongFlags() & TKorvaneSong::kSongFlagNoSampleChainOutputCheck) == 0) {
    return;
  }
  TColor colour = SampleDeviceChainSkinColour(&TSkinColors::mBody_Font);
  colour.Blend(SampleDeviceChainSkinColour(&TSkinColors::mBody_Back), kSampleEffectsMixerNoteBlend);
  DrawTextInRect(
      port, {rect.mX, rect.mY + kSampleEffectsMixerNoteOffset, rect.mWidth, rect.mHeight},
      ExpandProductPlaceholders(u"(NB: Instruments with DSP chains can, like plugins, only be played back in "
                                u"one track at any given time.)"),
      2, colour, 0);
}

// ---- selection

TInstrumentSampleGenerator* TSampleEffectsMixerView::SelectedGenerator() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  // The generator is reached through the instrument, so a selected instrument always gives a
  // non-null result.
  return instrument ? &instrument->SampleGenerator() : nullptr;
}

TSampleFilterDeviceChain* TSampleEffectsMixerView::SelectedChain() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  return generator ? generator->GetSelectedDeviceChain() : nullptr;
}

TFilterDevice* TSampleEffectsMixerView::SelectedDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleFilterDeviceChain* chain = SelectedChain();
  return chain ? chain->GetSelectedDevice() : nullptr;
}

// The selected device unless it is the chain's own mixer device. Delete, copy, cut, rename, move
// and bypass use this, so none of them can act on the mixer device; pasting and initialising
// settings use SelectedDevice and can.
TFilterDevice* TSampleEffectsMixerView::SelectedEffectDevice() const {
  TFilterDevice* device = SelectedDevice();
  // The chain needs no test, because a selected device was found through it.
  return device && !SelectedChain()->IsMixerDevice(device) ? device : nullptr;
}

// Needs a selected chain as well as a shown list, so the index used below is a real one.
TSampleEffectsMixerDeviceChainView* TSampleEffectsMixerView::SelectedChainRow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  const TSampleEffectsMixerDeviceChainScrollerView* list = ShownList();
  if (!generator || !list || !generator->GetSelectedDeviceChain()) {
    return nullptr;
  }
  // The list's rows are numbered one higher than the chains: chain 0 is row 1.
  return list->Row(generator->GetSelectedDeviceChainIndex() + 1);
}

void TSampleEffectsMixerView::RevealSelectedChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleEffectsMixerDeviceChainScrollerView* list = ShownList()) {
    list->RevealSelectedChain();
  }
}

// For changes of the device as well as the chain: scrolls the chain's row into view and then has
// the page do the same for the device. The page may be gone and a chain may have no selected
// device; the second part is then left out.
void TSampleEffectsMixerView::OnSelectionChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RevealSelectedChain();
  TSampleEffectsView* page = mPage.Get();
  TFilterDevice* device = SelectedDevice();
  if (page && device) {
    page->BringDeviceIntoView(device);
  }
}

// An index for which the chain has no device changes nothing, so the selection stays where it was.
void TSampleEffectsMixerView::SelectDeviceAt(TSampleFilterDeviceChain& chain, int index) {
  if (TFilterDevice* device = chain.GetDevice(index)) {
    chain.SelectDevice(device);
  }
}

// Selects and reveals the chain but leaves its device selection alone and does not ask the page to
// show a device, unlike Navigate.
void TSampleEffectsMixerView::SelectChainAndReveal(int index) {
  if (TInstrumentSampleGenerator* generator = SelectedGenerator()) {
    generator->SelectDeviceChain(index);
    RevealSelectedChain();
  }
}

// ---- operations

void TSampleEffectsMixerView::Navigate(int direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = SelectedGenerator();
  TSampleFilterDeviceChain* chain = SelectedChain();
  if (!generator) {
    return;
  }
  // Without a chain these become 0 and -1, and every branch that uses the chain is then closed by
  // its own condition.
  const int count = chain ? chain->DeviceCount() : 0;
  const int selected = chain ? chain->SelectedDeviceIndex() : -1;
  switch (direction) {
    case kPreviousDevice:
      // Stops at position 1. With no device selected, the move enters the chain from its far end
      // instead: of 4 devices, position 3 is selected.
      if (selected > 1) {
        SelectDeviceAt(*chain, selected - 1);
      } else if (chain && selected < 0 && count > 1) {
        SelectDeviceAt(*chain, count - 1);
      }
      break;
    case kNextDevice:
      // From position 0 this moves to 1. With no device selected, it enters at position 1, the
      // opposite end from the move to the left.
      if (selected >= 0 && selected < count - 1) {
        SelectDeviceAt(*chain, selected + 1);
      } else if (chain && selected < 0 && count > 1) {
        SelectDeviceAt(*chain, 1);
      }
      break;
    case kFirstDevice:
    case kLastDevice:
      // A count above 1 also proves that there is a chain. With 4 devices, the first is position 1
      // and the last position 3.
      if (count > 1) {
        SelectDeviceAt(*chain, direction == kFirstDevice ? 1 : count - 1);
      }
      break;
    case kPreviousChain:
    case kNextChain: {
      const int chains = generator->GetDeviceChainCount();
      // With no chain selected, moving down takes the first chain and moving up the last; the
      // device selection of that chain is left as it is.
      if (!chain) {
        if (chains > 0) {
          generator->SelectDeviceChain(direction == kNextChain ? 0 : chains - 1);
        }
        break;
      }
      const int current = generator->GetSelectedDeviceChainIndex();
      // Limited at both ends. On the last of 3 chains, moving down gives min(3, 2) = 2, so the
      // same chain is selected again.
      const int target = direction == kNextChain ? std::min(current + 1, chains - 1) : std::max(current - 1, 0);
      // The column stays: the same device position in the next chain where it has one.
      const int column = selected >= 0 ? selected : 1;
      // The chain must be selected before the next line asks for the selected chain, or the device
      // would be chosen in the old one.
      generator->SelectDeviceChain(target);
      if (TSampleFilterDeviceChain* next = generator->GetSelectedDeviceChain(); next && next->DeviceCount() > 1) {
        // A shorter chain gives its last device: from position 5 into a chain of 3 devices, min(5,
        // 2) selects position 2.
        SelectDeviceAt(*next, std::min(column, next->DeviceCount() - 1));
      }
      break;
    }
    default:
      // An unknown direction leaves before the reveal below; a known one reaches it even if the
      // selection was already at the end.
      return;
  }
  OnSelectionChanged();
}

// Removes the device and selects a neighbour, so that repeated deletes work their way through the
// chain.
void TSampleEffectsMixerView::DeleteSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleFilterDeviceChain* chain = SelectedChain();
  TFilterDevice* device = SelectedEffectDevice();
  if (!device) {
    return;
  }
  // Holds the device through the removal, when the chain lets go of it.
  const TPtr<TFilterDevice> held(device);
  // Taken before the removal; afterwards the chain no longer knows the device.
  const int index = chain->IndexOfDevice(device);
  const TManeuverScope step(chain->GetDocumentRoot());
  chain->RemoveDevice(device, true);
  const int count = chain->DeviceCount();
  if (count >= 2) {
    // The device that moved into the gap is selected, or the new last one. Of 4 devices, deleting
    // position 3 leaves 3 and selects min(3, 2) = 2; deleting position 1 selects position 1 again.
    // If only position 0 is left, nothing is selected here.
    SelectDeviceAt(*chain, std::max(std::min(index, count - 1), 1));
  }
}

void TSampleEffectsMixerView::CopySelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* device = SelectedEffectDevice()) {
    SelectedChain()->CopyDeviceToClipboard(device);
  }
}

void TSampleEffectsMixerView::CutSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!SelectedEffectDevice()) {
    return;
  }
  // Opened before both calls, so that the removal, which opens a scope of its own, lies within
  // this one. The copy must come first, as the delete changes the selected device.
  const TManeuverScope step(SelectedChain()->GetDocumentRoot());
  CopySelectedDevice();
  DeleteSelectedDevice();
}

// Inserts after the selected device, or at the end of the chain when none is selected. With the
// device at position 2 selected, the new one goes to position 3.
void TSampleEffectsMixerView::PasteDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleFilterDeviceChain* chain = SelectedChain();
  if (!chain) {
    return;
  }
  const TFilterDevice* device = chain->GetSelectedDevice();
  const int index = device ? chain->IndexOfDevice(device) + 1 : chain->DeviceCount();
  const int before = chain->DeviceCount();
  const TManeuverScope step(chain->GetDocumentRoot());
  // A refusal or unreadable clipboard content is the paste's own status message.
  chain->PasteNewDevice(index);
  // A grown count is the sign that the paste worked; otherwise the index could belong to an older
  // device, which would then be selected by mistake.
  if (chain->DeviceCount() > before) {
    SelectDeviceAt(*chain, index);
  }
}

void TSampleEffectsMixerView::RenameSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Holds the device while the dialog is open, since it may be removed from the chain in the
  // meantime.
  const TPtr<TFilterDevice> device = SelectedEffectDevice();
  if (!device) {
    return;
  }
  const TString current =
      device->mCustomDeviceName.Value().IsEmpty() ? device->GetDisplayName() : device->mCustomDeviceName.Value();
  TString answer;
  // A cancelled dialog answers nothing and the name stays; an accepted empty text brings the
  // device's own name back.
  if (!AskForText(ExpandProductPlaceholders(u"Rename Device"), current, answer) || answer == current) {
    return;
  }
  // Opened only after the dialog has closed with a new name, so a cancelled rename opens no step.
  const TManeuverScope step(device->GetDocumentRoot());
  device->mCustomDeviceName = answer;
}

void TSampleEffectsMixerView::PasteDeviceSettings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleFilterDeviceChain* chain = SelectedChain();
  // A selected device implies a selected chain, so the chain needs no test of its own.
  if (TFilterDevice* device = SelectedDevice()) {
    const TManeuverScope step(chain->GetDocumentRoot());
    chain->PasteDeviceSettings(device);
  }
}

void TSampleEffectsMixerView::InitSelectedDeviceSettings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* device = SelectedDevice()) {
    const TManeuverScope step(device->GetDocumentRoot());
    device->InitParameters();
  }
}

// Shared by the left and right moves. What happens at either end of the chain is left to the
// chain's own move methods.
void TSampleEffectsMixerView::MoveSelectedDevice(bool towardsStart) {
  TSampleFilterDeviceChain* chain = SelectedChain();
  if (!SelectedEffectDevice()) {
    return;
  }
  {
    const TManeuverScope step(chain->GetDocumentRoot());
    towardsStart ? chain->MoveSelectedDeviceUp() : chain->MoveSelectedDeviceDown();
  }
  // Called after the scope has closed, so the views are scrolled to the device's new place once
  // the edit is complete.
  OnSelectionChanged();
}

void TSampleEffectsMixerView::MoveSelectedDeviceLeft() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MoveSelectedDevice(true);
}

void TSampleEffectsMixerView::MoveSelectedDeviceRight() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MoveSelectedDevice(false);
}

// Devices without an active parameter are left alone, as is the chain's mixer device.
void TSampleEffectsMixerView::ToggleSelectedDeviceBypass() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDevice* device = SelectedEffectDevice();
  const TFilterDeviceIsActiveParameter* active = device ? device->IsActiveParameter() : nullptr;
  if (!active) {
    return;
  }
  const TManeuverScope step(device->GetDocumentRoot());
  // The new state is the opposite of the current one: a value of 1 is above the threshold and
  // gives false, which bypasses the device; 0 gives true and activates it.
  device->SetActiveAudioValue(active->mValue.Value() <= kSampleEffectsMixerActiveThreshold);
}

// Opening or closing an editor window opens no TManeuverScope, unlike the bypass above. Devices
// without an external editor are skipped.
void TSampleEffectsMixerView::ToggleSelectedDeviceEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* device = SelectedDevice(); device && device->HasExternalEditor()) {
    device->SetExternalEditorOpen(!device->IsExternalEditorOpen());
  }
}

// Starts the rename in the row's header, so the row has to be in view before the text field opens.
void TSampleEffectsMixerView::RenameSelectedChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!SelectedChainRow()) {
    return;
  }
  RevealSelectedChain();
  // The row is looked up again after the reveal instead of keeping a pointer from before it.
  if (TSampleEffectsMixerDeviceChainView* row = SelectedChainRow(); row && row->Header()) {
    row->Header()->BeginRename();
  }
}

// The action of the Create FX Chain button. The new chain is selected and all samples of the
// instrument are sent to it, so they are heard through the chain at once.
void TSampleEffectsMixerView::CreateFirstChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = SelectedGenerator();
  if (!generator) {
    return;
  }
  const TManeuverScope step(generator->GetDocumentRoot());
  generator->InsertDeviceChain(0);
  generator->SelectDeviceChain(0);
  SampleEffectsMixerAssignEverySample(*generator, 0);
}

void TSampleEffectsMixerView::SelectNextChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  const int count = generator ? generator->GetDeviceChainCount() : 0;
  if (count > 0) {
    const int selected = generator->GetSelectedDeviceChainIndex();
    // Wraps around: with 3 chains and the last selected, (2 + 1) % 3 gives 0. With none selected,
    // the first is taken.
    SelectChainAndReveal(selected < 0 ? 0 : (selected + 1) % count);
  }
}

void TSampleEffectsMixerView::SelectPreviousChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = SelectedGenerator();
  const int count = generator ? generator->GetDeviceChainCount() : 0;
  if (count > 0) {
    const int selected = generator->GetSelectedDeviceChainIndex();
    // Adding the count before taking the remainder keeps the value from going negative: with 3
    // chains and the first selected, (0 + 3 - 1) % 3 gives 2.
    SelectChainAndReveal(selected < 0 ? count - 1 : (selected + count - 1) % count);
  }
}

void TSampleEffectsMixerView::InsertNewChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = SelectedGenerator();
  if (!generator) {
    return;
  }
  {
    const TManeuverScope step(generator->GetDocumentRoot());
    // Right after the selected chain. With no selection, an index of -1 gives 0 and the new chain
    // goes to the front.
    const int index = std::max(0, generator->GetSelectedDeviceChainIndex() + 1);
    generator->InsertDeviceChain(index);
    generator->SelectDeviceChain(index);
    // Only the very first chain takes over all samples; later ones leave the samples with the
    // chains they already use.
    if (generator->GetDeviceChainCount() == 1) {
      SampleEffectsMixerAssignEverySample(*generator, 0);
    }
  }
  RevealSelectedChain();
}

void TSampleEffectsMixerView::DeleteSelectedChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = SelectedGenerator();
  // A selected chain also proves that the generator is there, so this one test covers both
  // pointers.
  if (!SelectedChain()) {
    return;
  }
  {
    const TManeuverScope step(generator->GetDocumentRoot());
    generator->DeleteDeviceChain(generator->GetSelectedDeviceChainIndex());
  }
  // The reveal comes after the step is closed and follows whichever chain the generator has
  // selected by then.
  RevealSelectedChain();
}

void TSampleEffectsMixerView::DuplicateSelectedChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = SelectedGenerator();
  if (!SelectedChain()) {
    return;
  }
  {
    const int selected = generator->GetSelectedDeviceChainIndex();
    const TManeuverScope step(generator->GetDocumentRoot());
    // The copy is placed directly after its source. The selection is not set here.
    generator->DuplicateDeviceChain(selected, selected + 1);
  }
  RevealSelectedChain();
}

// The selected chain under its base type, or null when no chain is selected.
TFilterDeviceContainer* TSampleEffectsMixerView::CommandedChain() const { return SelectedChain(); }

void TSampleEffectsMixerView::LoadChainPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a selected chain no dialog opens, here as in SaveChainPreset.
  if (TSampleFilterDeviceChain* chain = SelectedChain()) {
    device_chain_content::LoadPresetWithDialog(*chain, u"Load Device Chain Preset");
  }
}

void TSampleEffectsMixerView::SaveChainPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleFilterDeviceChain* chain = SelectedChain()) {
    device_chain_content::SavePresetWithDialog(*chain, u"Untitled Device Chain", u"Save Device Chain Preset");
  }
}

void TSampleEffectsMixerView::OpenRowMenu(TView& row, const TContextMenuEntries& entries, const TPointT<int>& at) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With no opener set, the request is dropped without a menu.
  if (mOpenMenu) {
    mOpenMenu(row, entries, at);
  }
}

// ---- the "Sample FX Mixer" key bindings (SampleEffectsMixerKeyBindings.h), built beside the
// mixer operations they run

namespace {

// 0 a press, 1 a release.
constexpr uint32_t kSampleFxMixerKeyPress = 0;
// Used by Rename Chain alone; see the reason at its table entry.
constexpr uint32_t kSampleFxMixerKeyRelease = 1;

using TMixer = TSampleEffectsMixerView;

// Operation: a member of the mixer or of one of its bases.
template <uint32_t kKind, auto Operation>
void SampleFxMixerAction(uint32_t kind, bool) {
  // Each action hears of presses and releases alike and keeps only the kind it was made for.
  if (kind != kKind) {
    return;
  }
  if (TMixer* mixer = TMixer::Instance()) {
    (mixer->*Operation)();
  }
}

// auto passes the member pointer on with its own type, so operations of the mixer and of its bases
// can be named in the same way.
template <auto Operation>
constexpr TKeyBindingAction::TFunction kSampleFxMixerOnPress = &SampleFxMixerAction<kSampleFxMixerKeyPress, Operation>;

// One function per direction, since a table entry has no room for an argument to Navigate.
template <int kDirection>
void SampleFxMixerNavigate(uint32_t kind, bool) {
  if (kind != kSampleFxMixerKeyPress) {
    return;
  }
  if (TMixer* mixer = TMixer::Instance()) {
    mixer->Navigate(kDirection);
  }
}

// Up and Down go through Navigate and keep the device position from chain to chain; Tab and Shift
// + Tab wrap around and leave the device selection of the chain alone. Entries with an empty key
// text can still be found by name.
const TViewKeyBinding kSampleFxMixerBindings[] = {
    {u"Navigation", u"Move Left", &SampleFxMixerNavigate<TMixer::kPreviousDevice>, 0, 0, true, u"Left"},
    {u"Navigation", u"Move Right", &SampleFxMixerNavigate<TMixer::kNextDevice>, 0, 0, true, u"Right"},
    {u"Navigation", u"Move Up", &SampleFxMixerNavigate<TMixer::kPreviousChain>, 0, 0, true, u"Up"},
    {u"Navigation", u"Move Down", &SampleFxMixerNavigate<TMixer::kNextChain>, 0, 0, true, u"Down"},
    {u"Navigation", u"Select First Device", &SampleFxMixerNavigate<TMixer::kFirstDevice>, 0, 0, false,
     u"Home"},
    {u"Navigation", u"Select Last Device", &SampleFxMixerNavigate<TMixer::kLastDevice>, 0, 0, false, u"End"},
    {u"Navigation", u"Select Next Chain", kSampleFxMixerOnPress<&TMixer::SelectNextChain>, 0, 0, true,
     u"Tab"},
    {u"Navigation", u"Select Previous Chain", kSampleFxMixerOnPress<&TMixer::SelectPreviousChain>, 0, 0, true,
     u"Shift + Tab"},
    {u"Device", u"Delete Device", kSampleFxMixerOnPress<&TMixer::DeleteSelectedDevice>, 0, 0, false,
     u"Delete"},
    {u"Device", u"Delete Device (2nd)", kSampleFxMixerOnPress<&TMixer::DeleteSelectedDevice>, 0, 0, false,
     u"Back"},
    {u"Device", u"Cut Device", kSampleFxMixerOnPress<&TMixer::CutSelectedDevice>, 0, 0, false,
     u"Control + X"},
    {u"Device", u"Copy Device", kSampleFxMixerOnPress<&TMixer::CopySelectedDevice>, 0, 0, false,
     u"Control + C"},
    {u"Device", u"Insert Device", kSampleFxMixerOnPress<&TMixer::PasteDevice>, 0, 0, false, u"Control + V"},
    {u"Device", u"Rename Device", kSampleFxMixerOnPress<&TMixer::RenameSelectedDevice>, 0, 0, false,
     u"Control + R"},
    {u"Device", u"Move Device Left", kSampleFxMixerOnPress<&TMixer::MoveSelectedDeviceLeft>, 0, 0, true,
     u"Alt + Control + Left"},
    {u"Device", u"Move Device Right", kSampleFxMixerOnPress<&TMixer::MoveSelectedDeviceRight>, 0, 0, true,
     u"Alt + Control + Right"},
    {u"Device", u"Copy Device Settings", kSampleFxMixerOnPress<&TMixer::CopySelectedDevice>, 0, 0, false,
     u"Shift + Control + C"},
    {u"Device", u"Paste Device Settings", kSampleFxMixerOnPress<&TMixer::PasteDeviceSettings>, 0, 0, false,
     u"Shift + Control + V"},
    {u"Device", u"Init Device Settings", kSampleFxMixerOnPress<&TMixer::InitSelectedDeviceSettings>, 0, 0,
     false, u"Shift + Control + Delete"},
    {u"Device", u"Init Device Settings (2nd)", kSampleFxMixerOnPress<&TMixer::InitSelectedDeviceSettings>, 0,
     0, false, u""},
    {u"Device", u"Bypass/Activate Device", kSampleFxMixerOnPress<&TMixer::ToggleSelectedDeviceBypass>, 0, 0,
     false, u"Return"},
    {u"Device", u"Open Editor", kSampleFxMixerOnPress<&TMixer::ToggleSelectedDeviceEditor>, 0, 0, false,
     u"Control + Return"},
    {u"Device Chain", u"Insert New Chain", kSampleFxMixerOnPress<&TMixer::InsertNewChain>, 0, 0, false,
     u"Control + T"},
    {u"Device Chain", u"Delete Chain", kSampleFxMixerOnPress<&TMixer::DeleteSelectedChain>, 0, 0, false,
     u"Shift + Control + T"},
    {u"Device Chain", u"Duplicate Chain", kSampleFxMixerOnPress<&TMixer::DuplicateSelectedChain>, 0, 0, false,
     u"Control + D"},
    // On the release: the rename field must not get the key that opened it.
    {u"Device Chain", u"Rename Chain",
     &SampleFxMixerAction<kSampleFxMixerKeyRelease, &TMixer::RenameSelectedChain>, 0, 0, false,
     u"Shift + Control + R"},
    {u"Device Chain", u"Cut All Devices", kSampleFxMixerOnPress<&TMixer::CutAllDevices>, 0, 0, false,
     u"Shift + Alt + X"},
    {u"Device Chain", u"Copy All Devices", kSampleFxMixerOnPress<&TMixer::CopyAllDevices>, 0, 0, false,
     u"Shift + Alt + C"},
    {u"Device Chain", u"Paste All Devices", kSampleFxMixerOnPress<&TMixer::PasteAllDevices>, 0, 0, false,
     u"Shift + Alt + V"},
    {u"Device Chain", u"Delete All Devices", kSampleFxMixerOnPress<&TMixer::DeleteAllDevices>, 0, 0, false,
     u""},
    {u"Device Chain", u"Load DSP Chain...", kSampleFxMixerOnPress<&TMixer::LoadChainPreset>, 0, 0, false,
     u""},
    {u"Device Chain", u"Save DSP Chain As...", kSampleFxMixerOnPress<&TMixer::SaveChainPreset>, 0, 0, false,
     u""},
};

}  // namespace

// The table is registered for the mixer's view class, under the category text that the row menus
// also carry as their name.
void RegisterSampleFxMixerKeyBindings(TKeyboardBindings& bindings) {
  const TString category(u"Sample FX Mixer");
  RegisterViewKeyBindings(bindings, category, typeid(TSampleEffectsMixerView), kSampleFxMixerBindings);
}

// The match is made on the name in the table, not on the group or the key.
TKeyBindingFunction SampleFxMixerKeyAction(const char16_t* name) {
  return ViewKeyBindingAction(kSampleFxMixerBindings, TString(name));
}
