/*
 * Shows slice markers and loop points as small draggable views over a waveform. The slice list
 * keeps one view per marker of the attached sample, in the same order, so that a view's mIndex is
 * also the marker's index; insert and remove notices keep the two in step. Mouse input runs from a
 * view to its list and on to the marker's position value, whose change notice then places the
 * views again. Loop markers work without a list: each follows one integer value that holds a pixel
 * column. Everything here runs in the GUI role.
 */
#include "views/sample_editor/SampleMarkerViews.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleMarkerHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Shared by both kinds of marker, so that their shadows match.
constexpr float kMarkerShadowOpacity = 0.45f;

// `amount` of `towards` over the colour.
TColor MarkerColourMix(const TColor& colour, const TColor& towards, float amount) {
  const auto mix = [amount](int32_t a, int32_t b) {
    // Rounded, not cut off: half way from 100 to 255 is 177.5 and gives 178. An amount of 0 keeps
    // the colour and 1 gives the other one.
    return static_cast<int32_t>(std::lround(a + (b - a) * static_cast<double>(amount)));
  };
  return TColor(mix(colour.mRed, towards.mRed), mix(colour.mGreen, towards.mGreen), mix(colour.mBlue, towards.mBlue));
}

// Black text on light colours, white on dark ones.
TColor MarkerContrastText(const TColor& colour) {
  // The sum of the three channels runs from 0 to 765, so the limit lies near its middle: grey 127
  // sums to 381 and gets white text, grey 128 sums to 384 and gets black.
  return colour.mRed + colour.mGreen + colour.mBlue > 381 ? TColor(0, 0, 0) : TColor(255, 255, 255);
}

void FillMarkerTriangle(TSurface& surface, TPointT<float> a, TPointT<float> b, TPointT<float> c, const TColor& colour,
                        float alpha) {
  surface.FillPolygon({a, b, c}, colour, alpha);
}

void NameMarkerStep(TSampleSliceMarker& marker, const char16_t* name) {
  marker.SetManeuverName(ExpandProductPlaceholders(TString(name)), 0.0f);
}

}  // namespace

// ---- TSampleSliceMarkerViewList --------------------------------------------------------------

TSampleSliceMarkerViewList::TSampleSliceMarkerViewList(TSampleMarkerHost* host)
    : TObserver(kThreadRoleGui), mHost(host), mHostView(host ? &host->MarkerHostView() : nullptr) {}

// Passes false, so the views are left in the host's child list, while the notifiers are still
// removed; otherwise a later change would call into a destroyed list.
TSampleSliceMarkerViewList::~TSampleSliceMarkerViewList() { DetachFromSample(false); }

// Attaching the sample that is already attached does nothing and so keeps views and selection.
// Null only detaches.
void TSampleSliceMarkerViewList::AttachToSample(TSample* sample) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (sample == mSample.Get()) {
    return;
  }
  // Has to come first, since it needs the old list and the old views to take the notifiers off
  // again.
  DetachFromSample();
  if (!sample) {
    return;
  }
  mSample = sample;
  mMarkerList = &sample->SliceMarkers();
  // In the views' own role: the sample loading thread adds a read file's markers.
  mMarkerList->AddedObservable().AddNotifier(this, &TSampleSliceMarkerViewList::OnMarkerInserted);
  mMarkerList->RemovedObservable().AddNotifier(this, &TSampleSliceMarkerViewList::OnMarkerRemoved);
  // Set before the loop, because CreateView copies it into each new view.
  mSliced = sample->IsSliced();
  for (int index = 0; index < mMarkerList->Count(); ++index) {
    // Markers that exist already are walked by hand; the notifiers registered above report later
    // changes only.
    CreateView(mMarkerList->At(index), index);
  }
}

void TSampleSliceMarkerViewList::DetachFromSample(bool removeViews) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The list's own notices are stopped before anything is taken apart, so none can reach a
  // half-emptied list of views.
  if (mMarkerList) {
    mMarkerList->AddedObservable().RemoveNotifier(this, &TSampleSliceMarkerViewList::OnMarkerInserted);
    mMarkerList->RemovedObservable().RemoveNotifier(this, &TSampleSliceMarkerViewList::OnMarkerRemoved);
  }
  // A view that is being dragged may still receive its capture release later. Clearing the flag
  // keeps that release from sorting markers by an index that no longer means anything.
  const auto dragged = std::find_if(mMarkerViews.begin(), mMarkerViews.end(),
                                    [](const TPtr<TSampleSliceMarkerView>& view) { return view->mDragging; });
  if (dragged != mMarkerViews.end()) {
    (*dragged)->mDragging = false;
    (*dragged)->Invalidate();
  }
  TView* hostView = mHostView.Get();
  for (size_t index = 0; index < mMarkerViews.size(); ++index) {
    // The parent is tested as well, since a view may no longer be a child of the host.
    if (removeViews && hostView && mMarkerViews[index]->Parent() == hostView) {
      hostView->RemoveChild(mMarkerViews[index].Get());
    }
    // Markers are reached through their index here, so this has to happen before mMarkerList is
    // cleared below. The count is checked in case views and markers are out of step.
    if (mMarkerList && static_cast<int>(index) < mMarkerList->Count()) {
      mMarkerList->At(static_cast<int>(index))
          ->mSamplePosition.RemoveDidChangeNotifier<&TSampleSliceMarkerViewList::RepositionAll>(this);
    }
  }
  mMarkerList = nullptr;
  mSample = nullptr;
  mAnchor = nullptr;
  mMarkerViews.clear();
  mSliced = false;
}

TSampleSliceMarkerView* TSampleSliceMarkerViewList::ViewAt(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An index outside the list gives null, so the selection methods can pass on what they get and
  // test the result.
  return index >= 0 && index < ViewCount() ? mMarkerViews[static_cast<size_t>(index)].Get() : nullptr;
}

void TSampleSliceMarkerViewList::CreateView(TSampleSliceMarker* marker, int index) {
  TSampleMarkerHost* host = Host();
  const TPtr<TSampleSliceMarkerView> view = new TSampleSliceMarkerView(host, this, index);
  // mShown says whether the marker may be seen at all; the view's visibility also depends on the
  // shown range and is worked out from it in PositionView.
  view->mShown = mSliced;
  view->SetVisible(mSliced);
  // Inserted at the marker's own place, as the order of the views has to match that of the
  // markers. The index is limited to the valid range for an insert.
  mMarkerViews.insert(mMarkerViews.begin() + std::clamp(index, 0, ViewCount()), view);
  // Every change of one position places all views again. This is undone in OnMarkerRemoved or
  // DetachFromSample.
  marker->mSamplePosition.AddDidChangeNotifier<&TSampleSliceMarkerViewList::RepositionAll>(this);
  if (host) {
    TView& hostView = host->MarkerHostView();
    // Appended after the host's existing children; the order among children need not match the
    // marker order.
    hostView.InsertChild(view.Get(), hostView.ChildCount());
  }
}

void TSampleSliceMarkerViewList::UpdateSliced() {
  // Without a sample the state counts as not sliced.
  const bool sliced = mSample && mSample->IsSliced();
  // Stores the new state and goes on only if it differs, which makes the call cheap to repeat.
  if (!AssignIfChanged(mSliced, sliced)) {
    return;
  }
  for (const TPtr<TSampleSliceMarkerView>& view : mMarkerViews) {
    view->mShown = sliced;
    view->SetVisible(sliced);
  }
  // The loop made every view visible when slicing came on, including those outside the shown
  // range; this hides them again.
  RepositionAll();
}

void TSampleSliceMarkerViewList::OnMarkerInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  auto* marker = event ? dynamic_cast<TSampleSliceMarker*>(event->Node()) : nullptr;
  // Notices other than a completed change are ignored, as are nodes that are not slice markers.
  if (code != TObservable::kDidChange || !marker || !mMarkerList) {
    return;
  }
  const int index = std::clamp(event->Index(), 0, ViewCount());
  // Refreshed before CreateView, so that the marker which makes a sample sliced gets a view that
  // may be shown.
  mSliced = mSample && mSample->IsSliced();
  CreateView(marker, index);
  // The views behind the new one move up. Inserting at 1 among 0, 1, 2 gives the new view index 1
  // and turns the old 1 and 2 into 2 and 3.
  for (int behind = index + 1; behind < ViewCount(); ++behind) {
    ++mMarkerViews[static_cast<size_t>(behind)]->mIndex;
  }
  UpdateSliced();
  // Needed even if the sliced state stayed the same, as the new view has no place yet.
  RepositionAll();
}

void TSampleSliceMarkerViewList::OnMarkerRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const int index = event->Index();
  if (index < 0 || index >= ViewCount()) {
    return;
  }
  // The marker comes from the event and not from the list, where its index may already belong to
  // the next one.
  if (auto* marker = dynamic_cast<TSampleSliceMarker*>(event->Node())) {
    marker->mSamplePosition.RemoveDidChangeNotifier<&TSampleSliceMarkerViewList::RepositionAll>(this);
  }
  // A counted pointer keeps the view alive past its removal from the host and from the vector,
  // since it is still compared with the anchor below.
  const TPtr<TSampleSliceMarkerView> view = mMarkerViews[static_cast<size_t>(index)];
  // Ends the drag without sorting; the index will belong to another marker after this.
  if (view->mDragging) {
    view->mDragging = false;
    view->Invalidate();
  }
  if (TView* hostView = mHostView.Get(); hostView && view->Parent() == hostView) {
    hostView->RemoveChild(view.Get());
  }
  mMarkerViews.erase(mMarkerViews.begin() + index);
  // The anchor must not stay on a view that has left the list, or a later range selection would
  // start from its old index.
  if (mAnchor == view) {
    mAnchor = nullptr;
  }
  // Starts at the removed index, because the erase has already closed the gap: after removing 1
  // from 0, 1, 2, 3 the last two views become 1 and 2.
  for (int behind = index; behind < ViewCount(); ++behind) {
    --mMarkerViews[static_cast<size_t>(behind)]->mIndex;
  }
  UpdateSliced();
}

void TSampleSliceMarkerViewList::RepositionAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TSampleSliceMarkerView>& view : mMarkerViews) {
    PositionView(*view);
  }
}

void TSampleSliceMarkerViewList::PositionView(TSampleSliceMarkerView& view) const {
  TSampleMarkerHost* host = Host();
  // A view without a host or without a matching marker is hidden and not left at an old place.
  if (!host || !mMarkerList || view.mIndex >= mMarkerList->Count()) {
    view.SetVisible(false);
    return;
  }
  // Stored markers may lie past the end of the data; they stay hidden then.
  const uint32_t stored = mMarkerList->At(view.mIndex)->mSamplePosition.Value();
  // Limited before the cast, as a position above the int range would turn negative.
  const int frame = static_cast<int>(std::min<uint32_t>(stored, INT32_MAX));
  // The unlimited value is compared in 64 bits. A marker exactly at the end still shows: with 1000
  // frames, 1000 is accepted and 1001 hidden.
  if (!host->IsFrameVisible(frame) || int64_t(stored) > mSample->FrameCount()) {
    view.SetVisible(false);
    return;
  }
  // The head's centre column sits on the marker's pixel: 15 wide, half rounds to 8.
  const int width = TSampleSliceMarkerView::kHeadWidth;
  const int half = static_cast<int>(std::lround(width / 2.0));
  view.SetPosition(host->FrameToX(frame) - half + 1, 0);
  // The view spans the host's whole height for the line, though ContainsPoint accepts only its
  // top.
  view.SetSize(width, host->MarkerHostView().Height());
  // Last, so that a frame in range still stays hidden while the sample is not sliced.
  view.SetVisible(view.mShown);
}

// Asks only when a first marker would turn an unsliced sample into a sliced one while other
// samples exist. It deletes nothing itself; it only reports whether to go on, and any answer but 1
// means no.
bool TSampleSliceMarkerViewList::ConfirmClearOtherSamples() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSample || mSample->IsSliced()) {
    return true;
  }
  const TInstrumentSampleGenerator* generator = mSample->GetSampleGenerator();
  if (!generator || generator->GetSampleCount() <= 1) {
    return true;
  }
  return AskOkCancel(TString(u"This will delete all sample slots apart from this one. Click OK if you want to go ahead "
                             u"and create a sliced sample."),
                     TString(u"Clear Samples?")) == 1;
}

void TSampleSliceMarkerViewList::AddMarkerAt(int x) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleMarkerHost* host = Host();
  if (!host || !mMarkerList || !ConfirmClearOtherSamples()) {
    return;
  }
  // Tested after the question and before the marker is made, so the list does not grow past the
  // limit from here.
  if (mMarkerList->Count() >= kMaxMarkers) {
    char limit[16];
    std::snprintf(limit, sizeof limit, "%d", kMaxMarkers);
    TString text(u"The maximum number of slice markers you can add is %s.");
    text.ReplaceFirst(TString(u"%s"), TString(limit));
    ShowInfoMessage(text, TString(u"Too Many Slice Markers"));
    return;
  }
  // x is absolute, so the host's own position comes off first: pointer 350 over a host at 100
  // means column 250. The resulting frame is then snapped.
  const int frame = host->SnapFrame(host->XToFrame(x - host->MarkerHostView().AbsolutePosition().mX));
  // No view is made here; the list's notice arrives in OnMarkerInserted, which creates it as for
  // markers from any other source.
  mMarkerList->AddMarker(new TSampleSliceMarker(static_cast<uint32_t>(frame)), true);
}

// ---- selection ----------------------------------------------------------------------------------

void TSampleSliceMarkerViewList::SelectOnly(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleSliceMarkerView* view = ViewAt(index);
  if (!view) {
    return;
  }
  // A marker that is already selected leaves the others as they are, so pressing on one of a
  // selected group keeps the group, for example for the menu's Delete. Only the anchor moves.
  if (!view->mSelected) {
    for (const TPtr<TSampleSliceMarkerView>& other : mMarkerViews) {
      other->mSelected = false;
      other->Invalidate();
    }
    view->mSelected = true;
    view->Invalidate();
  }
  mAnchor = view;
}

void TSampleSliceMarkerViewList::ToggleSelection(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleSliceMarkerView* view = ViewAt(index)) {
    view->mSelected = !view->mSelected;
    view->Invalidate();
    // The anchor moves here even if the marker has just been deselected, so a following range
    // starts from the last one touched.
    mAnchor = view;
  }
}

void TSampleSliceMarkerViewList::SelectRangeTo(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleSliceMarkerView* target = ViewAt(index);
  if (!target) {
    return;
  }
  const int anchor = mAnchor ? mAnchor->mIndex : index;
  const int first = index < anchor ? index : anchor;
  // Going down, the range stops one short of the anchor: from anchor 5 to index 2 it covers 2 to
  // 4. Going up from 2 to 5 it covers 2 to 5. Without an anchor it is just the one index. Nothing
  // is deselected.
  const int last = index < anchor ? anchor - 1 : index;
  for (int i = first; i <= last; ++i) {
    if (TSampleSliceMarkerView* view = ViewAt(i)) {
      view->mSelected = true;
      view->Invalidate();
    }
  }
  // The next range starts where this one ended and not at its first anchor.
  mAnchor = target;
}

void TSampleSliceMarkerViewList::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TSampleSliceMarkerView>& view : mMarkerViews) {
    view->mSelected = true;
    view->Invalidate();
  }
}

void TSampleSliceMarkerViewList::DeselectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TSampleSliceMarkerView>& view : mMarkerViews) {
    if (view->mSelected) {
      view->mSelected = false;
      view->Invalidate();
    }
  }
  // With nothing selected there is also no start for a range, and the menu's Delete, which asks
  // for an anchor, is disabled.
  mAnchor = nullptr;
}

bool TSampleSliceMarkerViewList::HasSelectedMarkers() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return std::any_of(mMarkerViews.begin(), mMarkerViews.end(),
                     [](const TPtr<TSampleSliceMarkerView>& view) { return view->mSelected; });
}

bool TSampleSliceMarkerViewList::IsSelected(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleSliceMarkerView* view = ViewAt(index);
  return view && view->mSelected;
}

int TSampleSliceMarkerViewList::AnchorIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Gives -1 when no marker is the anchor.
  return mAnchor ? mAnchor->mIndex : -1;
}

void TSampleSliceMarkerViewList::DeleteSelectedMarkers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mMarkerList) {
    return;
  }
  // Holds the list on its own, as the deletions below trigger notices that may change this object.
  const TPtr<TSampleSliceMarkerList> markers = mMarkerList;
  // The indices are gathered first, because each deletion reported back to OnMarkerRemoved erases
  // from the very vector walked here.
  std::vector<int> selected;
  for (const TPtr<TSampleSliceMarkerView>& view : mMarkerViews) {
    if (view->mSelected) {
      selected.push_back(view->mIndex);
    }
  }
  // One scope around the loop makes all deletions a single undo step.
  const TManeuverScope step(markers->GetDocumentRoot());
  // From the highest index down, so the remaining ones stay right: with 1 and 3 selected, deleting
  // 3 first leaves 1 where it was, while deleting 1 first would turn 3 into 2.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (*it < markers->Count()) {
      markers->DeleteMarker(*it, true);
    }
  }
}

void TSampleSliceMarkerViewList::DeleteAllMarkers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TPtr<TSampleSliceMarkerList> markers = mMarkerList) {
    const TManeuverScope step(markers->GetDocumentRoot());
    markers->DeleteAllMarkers(true);
  }
}

// ---- dragging -----------------------------------------------------------------------------------

void TSampleSliceMarkerViewList::MoveMarkerTo(int index, int x) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleMarkerHost* host = Host();
  if (!host || !mMarkerList || index < 0 || index >= mMarkerList->Count()) {
    return;
  }
  int frame = host->XToFrame(x - host->MarkerHostView().AbsolutePosition().mX);
  const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  // In marker mode the frame stays unsnapped, as the dragged marker is itself one of the markers.
  // Without preferences the host's SnapFrame decides.
  if (!prefs || prefs->mSnapMode.Value() != kSampleSnapMarkers) {
    frame = host->SnapFrame(frame);
  }
  TSampleSliceMarker& marker = *mMarkerList->At(index);
  // Named before the position is written, so that the name is in place when the change happens.
  NameMarkerStep(marker, u"Move Marker");
  // Limited to 0 before the cast, as -5 would become 4294967291. The write triggers RepositionAll,
  // which moves the line. The marker keeps its index during the drag, even past its neighbours.
  marker.mSamplePosition = static_cast<uint32_t>(std::max(0, frame));
}

// Puts a dragged marker back in order once the drag has ended, so indices do not change under the
// pointer. It relies on the other markers being in order already.
void TSampleSliceMarkerViewList::ResortAfterDrag(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mMarkerList || index < 0 || index >= mMarkerList->Count()) {
    return;
  }
  const TPtr<TSampleSliceMarkerList> markers = mMarkerList;
  const uint32_t position = markers->At(index)->mSamplePosition.Value();
  int place = 0;
  for (int other = 0; other < markers->Count(); ++other) {
    if (other == index) {
      continue;
    }
    // Counts the other markers at or before the dragged one. With markers at 250, 200 and 300 and
    // index 0 dragged, 200 counts and 300 stops the loop, so the place is 1. Equal positions count
    // too, so the dragged marker goes behind them.
    if (markers->At(other)->mSamplePosition.Value() > position) {
      break;
    }
    ++place;
  }
  if (place != index) {
    markers->MoveMarker(index, place);
    ToggleSelection(place);
  }
}

// ---- menus --------------------------------------------------------------------------------------

bool TSampleSliceMarkerViewList::IsLocked() const { return mSample && mSample->IsAlias(); }

bool TSampleSliceMarkerViewList::IsRenderable() const {
  if (!mSample) {
    return false;
  }
  if (mSample->IsSliced()) {
    return true;
  }
  const TInstrumentSampleGenerator* generator = mSample->GetSampleGenerator();
  // A sample that is not sliced itself still counts if the instrument's first sample is, as with
  // the aliases of a sliced sample.
  return generator && generator->GetSampleCount() > 0 && generator->GetSample(0)->IsSliced();
}

void TSampleSliceMarkerViewList::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* hostView = mHostView.Get();
  if (!hostView) {
    return;
  }
  TMenuEntry::TEntries entries;
  AddMenuEntries(entries);
  new TContextMenu(hostView, TString(u"Sample Editor Slice Markers"), entries, point, false);
}

void TSampleSliceMarkerViewList::AddMenuEntries(TMenuEntry::TEntries& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The entries' functions hold the list weakly and look it up on each call, so an entry that
  // outlives the list does nothing and counts as disabled.
  const TWeakPtr<TSampleSliceMarkerViewList> self(this);
  const auto hasMarkers = [self] {
    const TSampleSliceMarkerViewList* list = self.Get();
    return list && list->mMarkerList && list->mMarkerList->Count() > 0 && !list->IsLocked();
  };
  // Wraps a member function into a menu command; it is looked up by member pointer when chosen,
  // not bound to an object now.
  const auto run = [self](void (TSampleSliceMarkerViewList::*command)()) {
    return [self, command] {
      if (TSampleSliceMarkerViewList* list = self.Get()) {
        (list->*command)();
      }
    };
  };
  TPtr<TMenuEntry> selectAll =
      TMenuEntry::Named(u"Select All Markers", run(&TSampleSliceMarkerViewList::SelectAll), !entries.empty());
  selectAll->SetEnabledQuery(hasMarkers);
  entries.push_back(selectAll);
  TPtr<TMenuEntry> remove = TMenuEntry::Named(u"Delete", run(&TSampleSliceMarkerViewList::DeleteSelectedMarkers));
  remove->SetEnabledQuery([self] {
    const TSampleSliceMarkerViewList* list = self.Get();
    // Tests the anchor and not the selection, since a press on a marker sets both.
    return list && list->mAnchor && !list->IsLocked();
  });
  entries.push_back(remove);
  TPtr<TMenuEntry> removeAll =
      TMenuEntry::Named(u"Delete All Markers", run(&TSampleSliceMarkerViewList::DeleteAllMarkers));
  removeAll->SetEnabledQuery(hasMarkers);
  entries.push_back(removeAll);

  // The slice renderings belong to the editor page; without its actions they stay disabled.
  const auto renderAction = [self](std::function<void()> TSampleSliceMarkerViewList::*action) {
    return [self, action] {
      if (TSampleSliceMarkerViewList* list = self.Get(); list && list->*action) {
        // Runs a copy, because the action may change or destroy the list, and a std::function must
        // not be destroyed while it runs.
        const std::function<void()> run = list->*action;
        run();
      }
    };
  };
  const auto renderable = [self](std::function<void()> TSampleSliceMarkerViewList::*action) {
    return [self, action] {
      const TSampleSliceMarkerViewList* list = self.Get();
      // An empty function converts to false, which keeps the entry disabled until the page has set
      // its action.
      return list && list->IsRenderable() && static_cast<bool>(list->*action);
    };
  };
  TPtr<TMenuEntry> render = TMenuEntry::Named(
      u"Render Slices to Phrase", renderAction(&TSampleSliceMarkerViewList::mRenderSlicesToPhrase), true);
  render->SetEnabledQuery(renderable(&TSampleSliceMarkerViewList::mRenderSlicesToPhrase));
  entries.push_back(render);
  TMenuEntry::TEntries options;
  AddRenderOptionEntries(options);
  TPtr<TMenuEntry> optionsMenu = new TMenuEntry(options);
  optionsMenu->mName = TString(u"Render Slices Options");
  // Fixed when the menu is built, unlike the entries with a query, which are asked again later.
  optionsMenu->mIsEnabled = mMarkerList != nullptr && !options.empty();
  entries.push_back(optionsMenu);
  TPtr<TMenuEntry> destructive = TMenuEntry::Named(
      u"Destructively Render Slices", renderAction(&TSampleSliceMarkerViewList::mDestructivelyRenderSlices), true);
  destructive->SetEnabledQuery(renderable(&TSampleSliceMarkerViewList::mDestructivelyRenderSlices));
  entries.push_back(destructive);
}

void TSampleSliceMarkerViewList::AddRenderOptionEntries(TMenuEntry::TEntries& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRenderOptionEntries) {
    mRenderOptionEntries(entries);
  }
}

// ---- TSampleWaveMarkerView ----------------------------------------------------------------------

TSampleWaveMarkerView::TSampleWaveMarkerView(TSampleMarkerHost* host)
    : mHost(host), mHostView(host ? &host->MarkerHostView() : nullptr) {}

// Lets the waveform scroll or zoom during a drag. Without the capture it returns false and leaves
// the wheel to others; with it, the wheel counts as used even if the host did nothing.
bool TSampleWaveMarkerView::ForwardWheel(bool (TView::*wheel)(int, int, int), int x, int y, int modifiers) {
  TView* hostView = mHostView.Get();
  if (!hostView || MouseCaptureView() != this) {
    return false;
  }
  if ((hostView->*wheel)(x, y, modifiers)) {
    // The waveform has moved under a pointer that stands still, so the drag is repeated at the
    // same place to bring the marker back under it.
    OnMouseDrag(x, y, modifiers);
  }
  return true;
}

bool TSampleWaveMarkerView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A pointer to a virtual member still calls the host's own override, so the base class name here
  // does not bypass the waveform.
  return ForwardWheel(&TView::OnWheelUp, x, y, modifiers);
}

bool TSampleWaveMarkerView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ForwardWheel(&TView::OnWheelDown, x, y, modifiers);
}

bool TSampleWaveMarkerView::OnWheelLeft(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ForwardWheel(&TView::OnWheelLeft, x, y, modifiers);
}

bool TSampleWaveMarkerView::OnWheelRight(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ForwardWheel(&TView::OnWheelRight, x, y, modifiers);
}

// ---- TSampleSliceMarkerView ---------------------------------------------------------------------

TSampleSliceMarkerView::TSampleSliceMarkerView(TSampleMarkerHost* host, TSampleSliceMarkerViewList* owner, int index)
    : TSampleWaveMarkerView(host), mIndex(index), mOwner(owner) {
  SetCursor(0);
  // A first size only; PositionView later stretches the view to the host's height.
  SetSize(kHeadWidth, kHeadHeight);
}

TString TSampleSliceMarkerView::LabelText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  char label[8];
  // Counts from one in two hexadecimal digits: index 0 shows 01 and 9 shows 0A. The mask keeps the
  // label at two digits, so index 255 shows 00.
  std::snprintf(label, sizeof label, "%02X", (mIndex + 1) & 0xFF);
  return TString(label);
}

// Narrows the tall view to its top kHitHeight rows, so that the pointer over the line further down
// does not hit the marker.
bool TSampleSliceMarkerView::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  return TView::ContainsPoint(x, y) && x >= rect.mX && x < rect.mX + rect.mWidth && y >= rect.mY &&
         y < rect.mY + kHitHeight;
}

bool TSampleSliceMarkerView::WantsMouseCapture(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ContainsPoint(x, y);
}

void TSampleSliceMarkerView::OnCaptureStarted(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The distance from the view's left edge to the pointer, used by OnMouseDrag so the head does
  // not jump to the pointer.
  mGrabOffset = x - AbsolutePosition().mX;
}

void TSampleSliceMarkerView::OnCaptureReleased(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Sorting may remove this view from the list and the host, so it holds on to itself until the
  // end.
  const TPtr<TSampleSliceMarkerView> keep(this);
  // Off the head, the hover ends here, since OnMouseDrag had forced it on wherever the pointer
  // was.
  if (!ContainsPoint(x, y)) {
    mGrabOffset = 0;
    SetHovered(false);
  }
  if (mDragging) {
    // Cleared before the sorting, so the removal notices that may follow do not find a drag still
    // running. A plain click never set it and sorts nothing.
    mDragging = false;
    Invalidate();
    if (TSampleSliceMarkerViewList* owner = mOwner.Get()) {
      owner->ResortAfterDrag(mIndex);
    }
  }
}

bool TSampleSliceMarkerView::OnLeftButtonDown(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleSliceMarkerViewList* owner = mOwner.Get()) {
    // Control is tested first and wins when Shift is held too.
    if ((modifiers & kMouseControl) != 0) {
      owner->ToggleSelection(mIndex);
    } else if ((modifiers & kMouseShift) != 0) {
      owner->SelectRangeTo(mIndex);
    } else {
      owner->SelectOnly(mIndex);
    }
  }
  return true;
}

bool TSampleSliceMarkerView::OnRightButtonDown(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if ((modifiers & kMouseAutoRepeat) == 0) {
    if (TSampleSliceMarkerViewList* owner = mOwner.Get()) {
      // Selecting on the press means the menu, opened on release, already works on this marker or
      // its group. Repeats sent while the button is held are skipped in both.
      owner->SelectOnly(mIndex);
    }
  }
  return true;
}

bool TSampleSliceMarkerView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if ((modifiers & kMouseAutoRepeat) == 0) {
    if (TSampleSliceMarkerViewList* owner = mOwner.Get()) {
      owner->ShowContextMenu({x, y});
    }
  }
  return true;
}

bool TSampleSliceMarkerView::OnLeftDoubleClick(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleSliceMarkerViewList* owner = mOwner.Get();
  TSample* sample = owner ? owner->AttachedSample() : nullptr;
  if (sample && mIndex < sample->SliceMarkers().Count()) {
    // The deletion comes back through OnMarkerRemoved, which drops this view, so it keeps itself
    // alive until it returns.
    const TPtr<TSampleSliceMarkerView> keep(this);
    sample->SliceMarkers().DeleteMarker(mIndex, true);
  }
  return true;
}

bool TSampleSliceMarkerView::OnMouseDrag(int x, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if ((modifiers & kMouseLeftHeld) == 0) {
    return false;
  }
  // Set on the first real movement; the release uses it to tell a drag from a click.
  mDragging = true;
  // The line follows the pointer, keeping the offset at which the head was grabbed.
  if (TSampleSliceMarkerViewList* owner = mOwner.Get()) {
    // Half the width leads from the view's left edge to its line: with the edge at 193, grabbed 3
    // pixels in, the pointer at 196 gives 196 + 7 - 3 = 200, the line's own column.
    owner->MoveMarkerTo(mIndex, x + Width() / 2 - mGrabOffset);
  }
  SetHovered(true);
  Invalidate();
  return true;
}

void TSampleSliceMarkerView::SetHovered(bool hovered) {
  if (AssignIfChanged(mHovered, hovered)) {
    Invalidate();
  }
}

void TSampleSliceMarkerView::OnMouseEnter(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(true);
}

void TSampleSliceMarkerView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(false);
}

void TSampleSliceMarkerView::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  // The vertical lines below start under the head yet are given the full height h, so they run
  // past the bottom; the clip cuts them off there.
  surface.IntersectClipRect(rect);
  const int x = rect.mX;
  const int y = rect.mY;
  const int h = rect.mHeight;
  const int c = x + rect.mWidth / 2;
  constexpr int W = kHeadWidth;
  constexpr int H = kHeadHeight;
  constexpr int A = kArrowHeight;
  TColor body = colours->mAutomation_Marker_Diamond.Value();
  // Chosen from the plain body colour, before hovering lightens it, so the text does not change
  // colour under the pointer.
  TColor text = MarkerContrastText(body);
  if (mSelected) {
    body = colours->mSelection_Back.Value();
    text = colours->mSelection_Font.Value();
  }
  if (mHovered) {
    body = MarkerColourMix(body, TColor(255, 255, 255), 0.5f);
  }
  const auto point = [](int px, int py) { return TPointT<float>(float(px), float(py)); };

  // The shadow parts are drawn first and reach a pixel beyond the body, which then covers their
  // middle and leaves an edge.
  const TColor shadow = colours->mMain_Back.Value();
  surface.DrawVerticalLine({c - 1, y + H}, h, shadow, kMarkerShadowOpacity);
  surface.DrawVerticalLine({c + 1, y + H}, h, shadow, kMarkerShadowOpacity);
  surface.FillRect({x, y, W, H + 1}, shadow, kMarkerShadowOpacity);
  FillMarkerTriangle(surface, point(x + 1, y + H + 1), point(c, y + H + A + 2), point(x + W - 1, y + H + 1), shadow,
                     kMarkerShadowOpacity);

  surface.DrawVerticalLine({c, y + H}, h, body, 1.0f);
  surface.DrawHorizontalLine({x + 2, y}, W - 4, body, 1.0f);
  // Half-covered pixels at the ends of the shortened top row make the corners look round.
  surface.SetPixel({x + 1, y}, body, 0.5f);
  surface.SetPixel({x + W - 2, y}, body, 0.5f);
  surface.FillRect({x + 1, y + 1, W - 2, H - 1}, body, 1.0f);
  FillMarkerTriangle(surface, point(x + 1, y + H), point(c, y + H + A + 1), point(x + W - 1, y + H), body, 1.0f);
  DrawTextInRect(surface, {x, y, W, H}, LabelText(), kTextAlignCentre, text, kFontRoleStandard);
  if (mSelected) {
    // A smaller triangle inside the arrow sets off a selected marker beyond its colour.
    const TColor inner = MarkerColourMix(colours->mMain_Back.Value(), colours->mSelection_Back.Value(), 0.4f);
    FillMarkerTriangle(surface, point(x + 5, y + H + 1), point(c, y + H + A - 2), point(x + W - 6, y + H + 1), inner,
                       1.0f);
  }
}

// ---- TSampleLoopMarkerView ----------------------------------------------------------------------

TSampleLoopMarkerView::TSampleLoopMarkerView(TValue<int>* position, int kind, TSampleMarkerHost* host)
    : TSampleWaveMarkerView(host), mPosition(position), mKind(kind) {
  if (mPosition) {
    // The value does not belong to this view, which only watches it. ForgetPosition has to run
    // before the value goes away; the destructor calls it too, and a second call does nothing.
    mPosition->AddDidChangeNotifier<&TSampleLoopMarkerView::UpdatePosition>(this);
  }
}

TSampleLoopMarkerView::~TSampleLoopMarkerView() { ForgetPosition(); }

void TSampleLoopMarkerView::ForgetPosition() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mPosition) {
    mPosition->RemoveDidChangeNotifier<&TSampleLoopMarkerView::UpdatePosition>(this);
    mPosition = nullptr;
  }
}

void TSampleLoopMarkerView::SetVisibilityCondition(std::function<bool()> condition) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An empty condition is replaced by one that says no, so the calls elsewhere need no test and
  // the marker stays hidden.
  mVisibilityCondition = condition ? std::move(condition) : [] { return false; };
  OnUpdate();
  Invalidate();
}

void TSampleLoopMarkerView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool shown = mVisibilityCondition();
  if (AssignIfChanged(mShown, shown)) {
    // While hidden, UpdatePosition ignores changes of the value, so the place has to be caught up
    // when the marker appears.
    UpdatePosition();
    Invalidate();
  }
}

void TSampleLoopMarkerView::UpdatePosition() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mShown || !mPosition || !Parent()) {
    return;
  }
  const int value = mPosition->Value();
  const int parentX = Parent()->AbsolutePosition().mX;
  // The value is an absolute column and the position is relative to the parent. With value 300 and
  // the parent at 100, a start marker goes to 199, that is 299 absolute, and its line one to the
  // right is at 300.
  const int x = mKind == kLoopStart ? value - parentX - 1 : value - parentX - Width() + 2;
  if (x != Position().mX) {
    // Invalidated before and after the move, so that both the old place and the new one are
    // redrawn.
    Invalidate();
    SetPosition(x, Position().mY);
    Invalidate();
  }
}

bool TSampleLoopMarkerView::IsInHandle(int x, int y) const {
  const TRectT<int> rect = AbsoluteRect();
  if (!TView::ContainsPoint(x, y) || x < rect.mX || x >= rect.mX + rect.mWidth) {
    return false;
  }
  // The handle is a square as wide as the view, at the top for the start and at the bottom for the
  // end, so both can be grabbed even when the two lines meet.
  const int side = rect.mWidth;
  return mKind == kLoopStart ? y >= rect.mY && y < rect.mY + side
                             : y >= rect.mY + rect.mHeight - side && y < rect.mY + rect.mHeight;
}

bool TSampleLoopMarkerView::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsInHandle(x, y);
}

bool TSampleLoopMarkerView::WantsMouseCapture(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Asks the condition afresh instead of trusting mShown, which is only as new as the last update.
  return IsInHandle(x, y) && mVisibilityCondition();
}

void TSampleLoopMarkerView::OnCaptureStarted(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mGrabOffset = x - AbsolutePosition().mX;
}

void TSampleLoopMarkerView::OnCaptureReleased(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsInHandle(x, y)) {
    mGrabOffset = 0;
    if (mHovered) {
      mHovered = false;
      Invalidate();
    }
  }
}

bool TSampleLoopMarkerView::OnMouseDrag(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mPosition) {
    return false;
  }
  // The value is the loop point's pixel, where UpdatePosition puts the line: one right of the
  // start handle's left edge, two left of the end handle's right edge. Dragging by nothing
  // leaves the loop point where it is.
  const int value = mKind == kLoopStart ? x - mGrabOffset + 1 : x - mGrabOffset + Width() - 2;
  // The view is not moved here: the changed value calls UpdatePosition, so the line also follows
  // if the value ends up different. With a left edge of 299 and a grab offset of 5, the pointer at
  // 304 gives 300, the value it had.
  mPosition->SetValue(value);
  if (!mHovered) {
    mHovered = true;
    Invalidate();
  }
  return true;
}

void TSampleLoopMarkerView::OnMouseEnter(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mHovered) {
    mHovered = true;
    Invalidate();
  }
}

void TSampleLoopMarkerView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mHovered) {
    mHovered = false;
    Invalidate();
  }
}

void TSampleLoopMarkerView::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!mShown || !colours) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  surface.IntersectClipRect(rect);
  constexpr int S = kHandleSide;
  const TColor line = colours->mAutomation_Marker_Pair.Value();
  TColor handle = line;
  if (mHovered) {
    // Inverts the handle alone; the line keeps its colour while hovered.
    handle = TColor(255 - handle.mRed, 255 - handle.mGreen, 255 - handle.mBlue);
  }
  const TColor shadow = colours->mMain_Back.Value();
  const bool start = mKind == kLoopStart;
  // Leaves a column free on the outer side of the line for its shadow. The box then lies to the
  // right of a start line and to the left of an end line, inside the loop.
  const int lineX = start ? rect.mX + 1 : rect.mX + S;
  const TRectT<int> box = start ? TRectT<int>{lineX + 1, rect.mY, S, S}
                                : TRectT<int>{lineX - S, rect.mY + rect.mHeight - S, S, S};
  surface.DrawVerticalLine({lineX - 1, rect.mY}, rect.mHeight, shadow, kMarkerShadowOpacity);
  surface.DrawVerticalLine({lineX + 1, rect.mY}, rect.mHeight, shadow, kMarkerShadowOpacity);
  surface.DrawRect({box.mX - 1, box.mY - 1, box.mWidth + 2, box.mHeight + 2}, shadow, kMarkerShadowOpacity);
  surface.DrawVerticalLine({lineX, rect.mY}, rect.mHeight, line, 1.0f);
  surface.FillRect(box, handle, 1.0f);
  // The handle's free edge is softened at its ends.
  const int freeX = start ? box.mX + box.mWidth - 1 : box.mX;
  surface.SetPixel({freeX, box.mY}, shadow, 0.5f);
  surface.SetPixel({freeX, box.mY + box.mHeight - 1}, shadow, 0.5f);
  // The contrast is taken from the handle's final colour, so the letter stays readable when
  // hovering inverts it.
  DrawTextInRect(surface, box, TString(start ? u"S" : u"E"), kTextAlignCentre, MarkerContrastText(handle),
                 kFontRoleStandard);
}
