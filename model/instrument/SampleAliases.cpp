// A slice of a sliced instrument: while mIsAlias is set, the sample's buffer shows the stretch
// of the generator's first sample (the master) from marker i - 1 to marker i (or to the
// master's end), i being the sample's index. The sample follows the master's markers, its
// single-slice setting, its buffer and its name.
//
// A sample that cannot be a slice (outside a generator, at index 0, or without the marker
// before it) holds an empty master buffer and follows nothing: no marker outside the list is
// ever read.

#include "document/DocumentListEvents.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBufferChangedObservable.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSliceMarkerList.h"

// Switches a sample's buffer between its own data and a view on the master as mIsAlias changes,
// and keeps that view current. FollowIsAlias does the switch: it finds the master and both
// markers, builds the alias buffer and attaches the notifiers. From then on the callbacks exchange
// only the end marker or the master's buffer inside that alias, then fit display, selection and
// loop to the result. mAttachedMaster, mAttachedStart and mAttachedEnd record what the notifiers
// hang on, so the markers must be set before attaching, and all three are cleared only after
// detaching.
TSample* TSample::AliasMaster() const {
  const TInstrumentSampleGenerator* generator = GetSampleGenerator();
  if (!generator || mSampleIndex <= 0) {
    return nullptr;
  }
  TSample* master = generator->Samples().At(0);
  return master != this ? master : nullptr;
}

// With markers at 1000 and 5000, sample 1 ends at marker 1 (5000), while sample 2 has no next
// marker and runs to the master's end. With single-slice triggering off, every slice runs to the
// master's end.
TPtr<TSampleSliceMarker> TSample::SliceEndMarker(const TSample& master) const {
  const TSampleSliceMarkerList& markers = master.SliceMarkers();
  if (master.mSingleSliceTriggerEnabled.Value() && mSampleIndex < markers.Count()) {
    return TPtr<TSampleSliceMarker>(markers.At(mSampleIndex));
  }
  // This marker is in no list and its position is fixed, so UpdateAliasMaster makes another when
  // the master's buffer changes.
  return TPtr<TSampleSliceMarker>(new TSampleSliceMarker(master.Buffer().NumberOfFrames()));
}

void TSample::AttachAliasNotifiers(TSample& master) {
  mAttachedMaster = &master;
  mAttachedStart->mSamplePosition.AddNotifier(this, &TSample::OnSliceMarkerMoved);
  mAttachedEnd->mSamplePosition.AddNotifier(this, &TSample::OnSliceMarkerMoved);
  master.mSingleSliceTriggerEnabled.AddNotifier(this, &TSample::OnMasterSingleSliceTriggerChanged);
  master.SliceMarkers().GetAddedRemovedOrSwappedObservable().AddNotifier(this, &TSample::OnMasterMarkersChanged);
  master.BufferChangedObservable().AddNotifier(this, &TSample::OnMasterBufferChanged);
  master.mName.AddNotifier(this, &TSample::OnMasterNameChanged);
}

// Works from the recorded attachments instead of asking AliasMaster again, because the sample's
// index or the generator's list may have changed since attaching. Must mirror AttachAliasNotifiers
// entry by entry.
void TSample::DetachAliasNotifiers() {
  if (mAttachedStart) {
    mAttachedStart->mSamplePosition.RemoveNotifier(this, &TSample::OnSliceMarkerMoved);
  }
  if (mAttachedEnd) {
    mAttachedEnd->mSamplePosition.RemoveNotifier(this, &TSample::OnSliceMarkerMoved);
  }
  if (TSample* master = mAttachedMaster.Get()) {
    master->mSingleSliceTriggerEnabled.RemoveNotifier(this, &TSample::OnMasterSingleSliceTriggerChanged);
    master->SliceMarkers().GetAddedRemovedOrSwappedObservable().RemoveNotifier(this, &TSample::OnMasterMarkersChanged);
    master->BufferChangedObservable().RemoveNotifier(this, &TSample::OnMasterBufferChanged);
    master->mName.RemoveNotifier(this, &TSample::OnMasterNameChanged);
  }
  mAttachedMaster = nullptr;
  mAttachedStart = TPtr<TSampleSliceMarker>();
  mAttachedEnd = TPtr<TSampleSliceMarker>();
}

void TSample::FollowIsAlias() {
  if (!mIsAlias.Value()) {
    if (mpBuffer->IsAlias()) {
      DetachAliasNotifiers();
      mpBuffer = TPtr<TBuffer>(new TMasterBuffer());
      ResetDisplayAndSelection();
      NotifyBufferChanged();
    }
    return;
  }
  // An existing alias buffer stays as it is, so a repeated call neither resets the view nor
  // attaches the notifiers twice.
  if (mpBuffer->IsAlias()) {
    return;
  }
  TSample* master = AliasMaster();
  const int markerCount = master ? master->SliceMarkers().Count() : 0;
  DetachAliasNotifiers();
  // Slice i starts at marker i - 1: three markers allow the slices 1 to 3, and a sample at index 4
  // gets the empty buffer.
  if (!master || mSampleIndex - 1 >= markerCount) {
    mpBuffer = TPtr<TBuffer>(new TMasterBuffer());
  } else {
    mAttachedStart = TPtr<TSampleSliceMarker>(master->SliceMarkers().At(mSampleIndex - 1));
    mAttachedEnd = SliceEndMarker(*master);
    mpBuffer = TPtr<TBuffer>(new TAliasBuffer(master->BufferReference(), mAttachedStart, mAttachedEnd));
    AttachAliasNotifiers(*master);
  }
  ResetDisplayAndSelection();
  NotifyBufferChanged();
}

// Moves the notifier along with the marker, so that a marker no longer in use cannot trigger
// updates. The cast below needs an alias buffer, which both callers check first.
void TSample::ReplaceEndMarker(const TPtr<TSampleSliceMarker>& end) {
  if (end == mAttachedEnd) {
    return;
  }
  if (mAttachedEnd) {
    mAttachedEnd->mSamplePosition.RemoveNotifier(this, &TSample::OnSliceMarkerMoved);
  }
  mAttachedEnd = end;
  mAttachedEnd->mSamplePosition.AddNotifier(this, &TSample::OnSliceMarkerMoved);
  static_cast<TAliasBuffer&>(*mpBuffer).SetEndMarker(end);
}

// A value equal to the old length counts as "the whole slice" and grows or shrinks with it;
// another value is kept. When 4000 frames become 5000, a display length of 4000 becomes 5000, but
// a loop end of 2000 stays. An old length of 0 always takes the new one.
void TSample::FollowSliceLength(int64_t oldFrames) {
  const int64_t newFrames = mpBuffer->NumberOfFrames();
  if (oldFrames == mDisplayLength.Value() || oldFrames == 0) {
    SetDisplayLength(static_cast<int>(newFrames));
  }
  if (oldFrames == static_cast<int64_t>(mLoopEnd.Value()) || oldFrames == 0) {
    mLoopEnd = static_cast<unsigned>(newFrames);
  }
}

void TSample::UpdateSliceEnd() {
  TSample* master = mAttachedMaster.Get();
  if (!master || !mpBuffer->IsAlias()) {
    return;
  }
  // Read before the marker is exchanged, since the count is computed from the current end marker.
  // For a slice from 1000 to 5000 in a master of 9000 frames, turning single-slice triggering off
  // changes 4000 frames to 8000.
  const int64_t oldFrames = mpBuffer->NumberOfFrames();
  ReplaceEndMarker(SliceEndMarker(*master));
  FollowSliceLength(oldFrames);
  ClampDisplayAndSelection();
  ClampLoopRange();
}

void TSample::UpdateAliasMaster() {
  TSample* master = mAttachedMaster.Get();
  if (!master || !mpBuffer->IsAlias()) {
    return;
  }
  // The alias holds its own reference to the master's buffer and would go on showing the old data
  // without this.
  static_cast<TAliasBuffer&>(*mpBuffer).SetMaster(master->BufferReference());
  // Only a slice that runs to the master's end needs a new end; one that ends at a marker of the
  // list keeps it.
  if (mSampleIndex >= master->SliceMarkers().Count() || !master->mSingleSliceTriggerEnabled.Value()) {
    ReplaceEndMarker(TPtr<TSampleSliceMarker>(new TSampleSliceMarker(master->Buffer().NumberOfFrames())));
  }
  ClampDisplayAndSelection();
  ClampLoopRange();
  NotifyBufferChanged();
}

void TSample::OnMasterMarkersChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange || !GetInstrument()) {
    return;
  }
  const auto* combined = dynamic_cast<TDocumentListAddedRemovedOrSwappedObservable*>(sender);
  const auto* event = combined ? dynamic_cast<TDocumentListElementEvent*>(combined->Cause()) : nullptr;
  // A slice's end is the marker at the sample's own index, so an event at another index leaves
  // this end alone.
  if (event && event->Index() == mSampleIndex) {
    UpdateSliceEnd();
  }
}

void TSample::OnMasterSingleSliceTriggerChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && GetInstrument()) {
    UpdateSliceEnd();
  }
}

void TSample::OnMasterBufferChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && GetInstrument()) {
    UpdateAliasMaster();
  }
}

void TSample::OnMasterNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && GetInstrument()) {
    UpdateSliceName();
  }
}

void TSample::OnSliceMarkerMoved(TObservable* sender, int code) {
  if (!mpBuffer->IsAlias()) {
    return;
  }
  if (code == 0) {
    mFramesBeforeMarkerMove = -1;
  } else if (code == TObservable::kWillChange) {
    // The length has to be taken before the move, as the alias computes it from the live marker
    // positions.
    mFramesBeforeMarkerMove = mpBuffer->NumberOfFrames();
  } else if (code == TObservable::kDidChange) {
    // A slice squeezed to nothing does not pass its zero length on here. The next move then starts
    // from an old length of 0, which makes display and loop cover the whole slice again.
    if (mpBuffer->NumberOfFrames() > 0) {
      FollowSliceLength(mFramesBeforeMarkerMove);
    }
    ClampDisplayAndSelection();
    ClampLoopRange();
  }
}
