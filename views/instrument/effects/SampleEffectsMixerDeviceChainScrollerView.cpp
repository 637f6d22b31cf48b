/*
 * Keeps a rack of mixer rows in step with a generator's chain list. The constructor builds row 0
 * without a chain and a row for each present chain, then listens to the list's add, remove and
 * swap events, whose handlers work on rack position chain index + 1. Changes of the song's tracks
 * or the audio device arrive here once and are passed on to the chain rows. During a drag,
 * OnDragMove stores the landing index in mDropIndex, DrawOverlay paints the marker from it, and
 * OnDrop reads it to reorder or duplicate chains.
 */
#include "views/instrument/effects/SampleEffectsMixerDeviceChainScrollerView.h"

#include "app/graphics/surface/Surface.h"
#include "audio_io/audio/CurrentAudioDevice.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "views/common/SampleDeviceChainViews.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainView.h"
#include "views/modulation/SampleModulationMatrixEdits.h"

#include <algorithm>
#include <vector>

namespace {

// The column lines: between the header and the device strip, and before the meter.
constexpr int kSampleEffectsListHeaderLineX = 114;
constexpr int kSampleEffectsListMeterLineFromRight = 132;
constexpr float kSampleEffectsListMarkerShade = 0.85f;

}  // namespace

TSampleEffectsMixerDeviceChainScrollerView::TSampleEffectsMixerDeviceChainScrollerView(
    TSampleEffectsMixerRowOwner* mixer, TInstrumentSampleGenerator* generator,
    const TDoor<TCurrentAudioDevice>& audioDevice)
    : TScrollerView(kPlainBar, kNoBar, kPlainBar, kAutoHideBar),
      mMixer(mixer),
      mGenerator(generator),
      mRack(new TRackContentView(1)),
      mAudioDevice(audioDevice) {
  SetBackgroundStyle(0);
  SetContentView(mRack.Get());
  SetScrollQuantum(1, kRowStep);
  // The row without a chain goes in before the others, because InsertChainRow counts on it: chain
  // rows start at position 1, and its clamp needs at least one row in the rack.
  const TPtr<TSampleEffectsMixerDeviceChainView> none(
      new TSampleEffectsMixerDeviceChainView(this, mixer, generator, nullptr, mAudioDevice));
  mRack->InsertChild(none.Get(), 0);
  if (!mGenerator) {
    return;
  }
  TDocumentList<TSampleFilterDeviceChain>& chains = mGenerator->DeviceChains();
  for (int index = 0; index < chains.Count(); ++index) {
    InsertChainRow(chains.At(index), index);
  }
  using TSelf = TSampleEffectsMixerDeviceChainScrollerView;
  // Direct delivery runs the handlers while the list reports the change, so that the rack's order
  // matches the chain list again before a later event brings the next index.
  chains.AddedObservable().AddNotifier(this, &TSelf::OnChainAdded, TObservable::kDeliverDirect);
  chains.RemovedObservable().AddNotifier(this, &TSelf::OnChainRemoved, TObservable::kDeliverDirect);
  chains.SwappedObservable().AddNotifier(this, &TSelf::OnChainsSwapped, TObservable::kDeliverDirect);
  WatchRoutingSources(true);
}

// Undoes what the constructor registered, under the same mGenerator condition. The generator is
// held by a TPtr, so its chain list still exists here.
TSampleEffectsMixerDeviceChainScrollerView::~TSampleEffectsMixerDeviceChainScrollerView() {
  if (mGenerator) {
    using TSelf = TSampleEffectsMixerDeviceChainScrollerView;
    TDocumentList<TSampleFilterDeviceChain>& chains = mGenerator->DeviceChains();
    chains.AddedObservable().RemoveNotifier(this, &TSelf::OnChainAdded);
    chains.RemovedObservable().RemoveNotifier(this, &TSelf::OnChainRemoved);
    chains.SwappedObservable().RemoveNotifier(this, &TSelf::OnChainsSwapped);
    WatchRoutingSources(false);
  }
}

// Adds or removes the same notifiers depending on watch, so both directions share one list of
// sources. It reads mGenerator when watching starts, so callers test that pointer first.
void TSampleEffectsMixerDeviceChainScrollerView::WatchRoutingSources(bool watch) {
  if (watch) {
    // The song is remembered here and not looked up again when watching ends: by then the
    // generator may have another document root or none, and the notifiers would stay behind on the
    // old song. If the weak pointer has become null, there is no song left to detach from.
    mWatchedSong = dynamic_cast<TKorvaneSong*>(mGenerator->GetDocumentRoot());
  }
  std::vector<TObservable*> sources;
  if (TKorvaneSong* song = mWatchedSong.Get()) {
    sources = {&song->Tracks().GetAddedRemovedOrSwappedObservable(), &song->TrackNameChangedObservable()};
  }
  // Both kinds: whether a row routes to the song's tracks or to the audio outputs is the song's
  // setting at the time the row asks for its entries.
  if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
    sources.push_back(&audio->DeviceStateNotifier());
  }
  // In the list's own role: the audio device's state changes on the Audio role too (a host that
  // changes the block size from its processing call), and the rows hear of it on the GUI thread.
  using TSelf = TSampleEffectsMixerDeviceChainScrollerView;
  for (TObservable* source : sources) {
    if (watch) {
      source->AddDidChangeNotifier<&TSelf::UpdateRoutingEntries>(this);
    } else {
      source->RemoveDidChangeNotifier<&TSelf::UpdateRoutingEntries>(this);
    }
  }
}

void TSampleEffectsMixerDeviceChainScrollerView::UpdateRoutingEntries() {
  // Starts at 1 because the row at position 0 has no chain and so no routing menu to refill.
  for (int position = 1; position < RowCount(); ++position) {
    if (TSampleEffectsMixerDeviceChainView* row = Row(position)) {
      row->UpdateRoutingEntries();
    }
  }
}

// ---- rows

int TSampleEffectsMixerDeviceChainScrollerView::RowCount() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mRack->ChildCount();
}

TSampleEffectsMixerDeviceChainView* TSampleEffectsMixerDeviceChainScrollerView::Row(int position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (position < 0 || position >= RowCount()) {
    return nullptr;
  }
  return dynamic_cast<TSampleEffectsMixerDeviceChainView*>(mRack->ChildAt(position));
}

void TSampleEffectsMixerDeviceChainScrollerView::InsertChainRow(TSampleFilterDeviceChain* chain, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TSampleEffectsMixerDeviceChainView> row(
      new TSampleEffectsMixerDeviceChainView(this, mMixer.Get(), mGenerator.Get(), chain, mAudioDevice));
  // Before the rack has a width the row keeps the size it gave itself from its contents; later
  // rows take over the rack's width at once.
  if (mRack->Width() > 0) {
    row->SetSize(mRack->Width(), row->Height());
  }
  // Chain index 0 belongs at position 1, behind the row without a chain. The clamp also covers odd
  // indices: with 3 chain rows present RowCount() is 4, so index 3 appends at position 4 and index
  // -1 lands at 1 instead of 0.
  mRack->InsertChild(row.Get(), std::clamp(index + 1, 1, RowCount()));
  Invalidate();
}

void TSampleEffectsMixerDeviceChainScrollerView::OnChainAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  auto* chain = event ? dynamic_cast<TSampleFilterDeviceChain*>(event->Node()) : nullptr;
  if (code == TObservable::kDidChange && chain) {
    InsertChainRow(chain, event->Index());
  }
}

void TSampleEffectsMixerDeviceChainScrollerView::OnChainRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // By the chain rather than by position: the row knows what it shows. The row at the removed
  // index is looked at first, so that removing many chains does not search all rows each time.
  const auto shows = [event](const TSampleEffectsMixerDeviceChainView* row) {
    return row && row->Chain() == event->Node();
  };
  // A negative index must not reach Row, since -1 + 1 would pick the row without a chain. When
  // this guess does not show the removed chain, the loop below tries the chain rows from position
  // 1.
  TSampleEffectsMixerDeviceChainView* gone = event->Index() >= 0 ? Row(event->Index() + 1) : nullptr;
  for (int position = 1; !shows(gone) && position < RowCount(); ++position) {
    gone = Row(position);
  }
  if (shows(gone)) {
    // Holds the row until the end of the block, so that taking it out of the rack does not destroy
    // it in the middle of the call.
    const TPtr<TView> keep(gone);
    mRack->RemoveChild(gone);
    Invalidate();
  }
}

void TSampleEffectsMixerDeviceChainScrollerView::OnChainsSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementsSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  TView* first = Row(event->FirstIndex() + 1);
  TView* second = Row(event->SecondIndex() + 1);
  // Row gives null beyond the last row, but an index of -1 would yield position 0. The sign tests
  // keep the row without a chain at the top of the rack.
  if (first && second && first != second && event->FirstIndex() >= 0 && event->SecondIndex() >= 0) {
    mRack->SwapChildren(first, second);
    Invalidate();
  }
}

// ---- scrolling

void TSampleEffectsMixerDeviceChainScrollerView::RevealSelectedChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a size there is no viewport to measure against, and content that fits needs no
  // scrolling.
  if (!mGenerator || Width() <= 0 || Height() <= 0 || ContentHeight() <= VisibleHeight()) {
    return;
  }
  // With no chain selected the index is -1, which leads to position 0, the row without a chain.
  const TView* row = Row(mGenerator->GetSelectedDeviceChainIndex() + 1);
  if (!row) {
    return;
  }
  const int top = row->Position().mY;
  const int bottom = top + row->Height();
  const int position = VerticalPosition();
  const int visible = VisibleHeight();
  if (top < position && bottom > position + visible) {
    // Taller than the viewport and already across it.
    return;
  }
  const int wanted =
      sample_modulation_matrix::ScrollPositionShowingRow(top, row->Height(), position, visible, VerticalQuantum());
  if (wanted != position) {
    SetVerticalPosition(wanted, true);
  }
}

// ---- chain drags

int TSampleEffectsMixerDeviceChainScrollerView::ChainDropIndex(int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<sample_modulation_matrix::TRowSpan> spans;
  // Spans include the row without a chain, in rack order and in window coordinates like y, so the
  // helper sees the rows just as they are stacked on screen.
  for (int position = 0; position < RowCount(); ++position) {
    const TRectT<int> at = mRack->ChildAt(position)->AbsoluteRect();
    spans.push_back({at.mY, at.mHeight});
  }
  return sample_modulation_matrix::DropInsertionIndex(spans, y);
}

bool TSampleEffectsMixerDeviceChainScrollerView::AcceptsDrop(int, int, TDragContent* content, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return content && content->ContentType() == TString(TSampleFilterDeviceChainDragContent::kContentType);
}

void TSampleEffectsMixerDeviceChainScrollerView::OnDragMove(int, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AcceptsDrop(0, y, content, 0)) {
    return;
  }
  const int index = ChainDropIndex(y);
  // Repaints when the landing index changes, not on each pointer move within the same gap.
  if (AssignIfChanged(mDropIndex, index)) {
    Invalidate();
  }
}

void TSampleEffectsMixerDeviceChainScrollerView::ClearDropIndex() {
  if (AssignIfChanged(mDropIndex, -1)) {
    Invalidate();
  }
}

void TSampleEffectsMixerDeviceChainScrollerView::OnDragCompleted(TDragContent*, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ClearDropIndex();
}

void TSampleEffectsMixerDeviceChainScrollerView::OnDragEnded(TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ClearDropIndex();
}

void TSampleEffectsMixerDeviceChainScrollerView::OnDrop(int, int, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* dragged = dynamic_cast<TSampleFilterDeviceChainDragContent*>(content);
  TSampleFilterDeviceChain* chain = dragged ? dragged->Chain() : nullptr;
  TInstrumentSampleGenerator* generator = mGenerator.Get();
  // The index has to be read before ClearDropIndex sets it to -1. The drop therefore lands where
  // the marker was last shown, not at a position worked out anew from the drop's own coordinates.
  const int h = mDropIndex;
  ClearDropIndex();
  if (!chain || !generator || h < 0 || h > generator->GetDeviceChainCount()) {
    return;
  }
  // Chains do not move between instruments.
  const int i = generator->IndexOfDeviceChain(chain);
  // Dropping a chain before itself as a move changes nothing, so it ends here before an undo step
  // is opened. A copy to the same index is allowed.
  if (i < 0 || (operation == kDragMove && h == i) || (operation != kDragMove && operation != kDragCopy)) {
    return;
  }
  const TPtr<TSampleFilterDeviceChain> held(chain);
  // A move by several rows is several swaps, undone as one.
  const TManeuverScope step(generator->GetDocumentRoot());
  int target = h;
  if (operation == kDragCopy) {
    generator->DuplicateDeviceChain(i, h);
  } else if (h > i) {
    // h counts positions before the chain is taken out, so moving down ends one lower. With i = 1
    // and h = 4 the swaps are (1, 2) and (2, 3), and the chain ends at 3. With h = i + 1 no swap
    // runs and the chain is just selected.
    for (int at = i; at < h - 1; ++at) {
      generator->SwapDeviceChains(at, at + 1);
    }
    target = h - 1;
  } else {
    // Moving up ends at h itself: with i = 3 and h = 1 the swaps are (2, 3) and (1, 2). Swapping
    // neighbours keeps the other chains in their order.
    for (int at = i; at > h; --at) {
      generator->SwapDeviceChains(at - 1, at);
    }
  }
  generator->SelectDeviceChain(target);
  if (TSampleEffectsMixerRowOwner* mixer = mMixer.Get()) {
    mixer->RevealSelectedChain();
  }
}

// ---- drawing

void TSampleEffectsMixerDeviceChainScrollerView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TColor darkened = SampleDeviceChainSkinColour(&TSkinColors::mBody_Back) * kBrightnessSunken;
  // Vertical lines start one pixel above the row and run its full height, so they join without
  // gaps: for 23-pixel rows the first spans -1 to 22 and the next 22 to 45. Row 0 also gets a line
  // at its top, which the other rows have from the bottom line of the row above.
  for (int position = 0; position < RowCount(); ++position) {
    const TRectT<int> at = mRack->ChildAt(position)->AbsoluteRect();
    const int header = at.mX + kSampleEffectsListHeaderLineX;
    const int meter = at.mX + at.mWidth - kSampleEffectsListMeterLineFromRight;
    port.DrawLine({header, at.mY - 1}, {header, at.mY - 1 + at.mHeight}, darkened, 1.0f);
    port.DrawLine({meter, at.mY - 1}, {meter, at.mY - 1 + at.mHeight}, darkened, 1.0f);
    if (position == 0) {
      port.DrawHorizontalLine({at.mX, at.mY}, at.mWidth, darkened, 1.0f);
    }
    port.DrawHorizontalLine({at.mX, at.mY + at.mHeight - 2}, at.mWidth, darkened, 1.0f);
  }
}

void TSampleEffectsMixerDeviceChainScrollerView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int last = RowCount() - 1;
  if (mDropIndex < 0 || mDropIndex > last || last < 0) {
    return;
  }
  TPointT<int> anchor;
  // A drop index of i means before chain i, whose row is at i + 1. The index behind the last chain
  // has no such row, so the marker goes to the bottom of the last one. With 3 chains last is 3:
  // index 1 marks the top of row 2, index 3 the bottom of row 3.
  if (mDropIndex == last) {
    const TRectT<int> row = mRack->ChildAt(last)->AbsoluteRect();
    anchor = {row.mX, row.mY + row.mHeight - 1};
  } else {
    const TRectT<int> row = mRack->ChildAt(mDropIndex + 1)->AbsoluteRect();
    anchor = {row.mX, row.mY};
  }
  port.FillRect({anchor.mX, anchor.mY - kMarkerHeight, kMarkerWidth, kMarkerHeight},
                SampleDeviceChainSkinColour(&TSkinColors::mSelection_Back) * kSampleEffectsListMarkerShade, 1.0f);
}
