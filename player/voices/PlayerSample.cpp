/*
 * Keeps an audio-side copy of one sample in step with its document. Construction attaches a mirror
 * to each watched value, copies the slice markers and then adds the handlers. From there on,
 * document changes arrive as notifications: the handlers act on kDidChange and pass the
 * consequence to the player context or the generator, addressing voices by instrument and sample
 * index. Slice markers are matched to the document by list position alone, so the insert and
 * remove notifications have to be applied in the order they happened.
 */
#include "player/voices/PlayerSample.h"

#include "document/DocumentListEvents.h"
#include "model/AudioTypes.h"
#include "model/instrument/SampleBufferChangedObservable.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "player/common/PlayerVoiceContext.h"
#include "player/voices/PlayerSampleSplitMapping.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>

TPlayerSampleSliceMarker::TPlayerSampleSliceMarker(TSampleSliceMarker* marker)
    : mSamplePosition(this, &marker->mSamplePosition), mpDocument(marker) {}

TPlayerSample::TPlayerSample(TPlayerVoiceContext* context, TPlayerVoiceInstrument* generator,
                             int sampleIndex, TSample* sample)
    : mWatchesStretching(WatchStretching(sample)),
      mSampleIndex(sampleIndex),
      mVolume(this, &sample->mVolume),
      mPanning(this, &sample->mPanning),
      mTranspose(this, &sample->mTranspose),
      mFinetune(this, &sample->mFinetune),
      mAutoSeek(this, &sample->mAutoSeek),
      mAutoFade(this, &sample->mAutoFade),
      mOneShotTrigger(this, &sample->mOneShotTrigger),
      mNewNoteAction(this, &sample->mNewNoteAction),
      mOversample(this, &sample->mOversample),
      mInterpolationMode(this, &sample->mInterpolationMode),
      mBeatSyncIsActive(this, &sample->mBeatSyncIsActive),
      mBeatSyncMode(this, &sample->mBeatSyncMode),
      mBeatSyncLines(this, &sample->mBeatSyncLines),
      mSingleSliceTriggerEnabled(this, &sample->mSingleSliceTriggerEnabled),
      mLoopMode(this, &sample->mLoopMode),
      mLoopRelease(this, &sample->mLoopRelease),
      mLoopStart(this, &sample->mLoopStart),
      mLoopEnd(this, &sample->mLoopEnd),
      mSelectionRangeStart(this, &sample->mSelectionRangeStart),
      mSelectionRangeEnd(this, &sample->mSelectionRangeEnd),
      mSelectedChannel(this, &sample->mSelectedChannel),
      mDisplayStart(this, &sample->mDisplayStart),
      mDisplayLength(this, &sample->mDisplayLength),
      mMuteGroupIndex(this, &sample->mMuteGroupIndex),
      mModulationSetIndex(this, &sample->mModulationSetIndex),
      mDeviceChainIndex(this, &sample->mDeviceChainIndex),
      mpContext(context),
      mpGenerator(generator),
      mpDocument(sample),
      mpBuffer(sample->BufferReference()),
      mIsAlias(sample->IsAlias()),
      mpMapping(new TPlayerSampleSplitMapping(this, generator, &sample->Mapping())) {
  // The copies stand at the same indexes as the document's markers. The insert and remove handlers
  // below rely on that, since they receive only a position.
  TSampleSliceMarkerList& markers = sample->SliceMarkers();
  mSliceMarkers.reserve(static_cast<std::size_t>(markers.Count()));
  for (int index = 0; index < markers.Count(); ++index) {
    mSliceMarkers.push_back(TPtr<TPlayerSampleSliceMarker>(new TPlayerSampleSliceMarker(markers.At(index))));
  }
  // After the mirrors (attached by their construction above): notifiers run in attachment
  // order, so the handler reads the new values.
  sample->BufferChangedObservable().AddNotifier(this, &TPlayerSample::OnBufferChanged);
  // The element type is spelled out because the members are values of different types (float,
  // char, bool, int) and have only TObservable in common for the list to hold.
  for (TObservable* value : std::initializer_list<TObservable*>{
           &sample->mVolume, &sample->mPanning, &sample->mTranspose, &sample->mFinetune, &sample->mNewNoteAction,
           &sample->mInterpolationMode, &sample->mBeatSyncIsActive, &sample->mBeatSyncMode,
           &sample->mBeatSyncLines, &sample->mLoopMode, &sample->mLoopRelease, &sample->mLoopStart,
           &sample->mLoopEnd}) {
    value->AddNotifier(this, &TPlayerSample::OnPlaybackValueChanged);
  }
  // Whether any sample auto-seeks comes with the generator's layout.
  sample->mAutoSeek.AddDidChangeNotifier<&TPlayerSample::ReportLayoutValuesChanged>(
      this, TObservable::kDeliverDirect);
  markers.AddedObservable().AddNotifier(this, &TPlayerSample::OnSliceMarkerInserted);
  markers.RemovedObservable().AddNotifier(this, &TPlayerSample::OnSliceMarkerRemoved);
  // A sample that already stretches when it is built sends no change notification, so
  // OnStretchingChanged would not run for it. Its stretchers are requested here instead.
  if (DocumentStretches()) {
    mpContext->PrepareTimeStretchers();
  }
}

int TPlayerSample::InstrumentIndex() const { return mpGenerator->VoiceInstrumentIndex(); }

void TPlayerSample::OnBufferChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The voices still read the old buffer: they stop before it goes.
  mpContext->StopSampleVoices(InstrumentIndex(), mSampleIndex);
  // The buffer carried by the event is taken first. If the sender is of another type, or its
  // buffer is null, the document's current buffer stands in, which keeps Buffer() non-null for the
  // voices.
  const auto* event = dynamic_cast<TSampleBufferChangedObservable*>(sender);
  TSample::TBuffer* buffer = event ? event->Buffer() : nullptr;
  mpBuffer = buffer ? TPtr<TSample::TBuffer>(buffer) : mpDocument->BufferReference();
  mIsAlias = mpDocument->IsAlias();
}

void TPlayerSample::ReportLayoutValuesChanged() { mpGenerator->LayoutValuesChanged(); }

void TPlayerSample::OnPlaybackValueChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const TSample& sample = *mpDocument;
  // The sender is recognised by its address in the document. A change of mFinetune passes true and
  // has the pitch worked out again; a change of mVolume or mLoopEnd still updates the voices but
  // passes false.
  const bool pitchChanged = sender == &sample.mTranspose || sender == &sample.mFinetune ||
                            sender == &sample.mBeatSyncIsActive || sender == &sample.mBeatSyncMode ||
                            sender == &sample.mBeatSyncLines;
  mpContext->UpdateSampleVoices(InstrumentIndex(), mSampleIndex, pitchChanged);
}

// Runs inside the initialiser of the first member, which is why it returns a bool and works on its
// argument: mpDocument is not constructed yet at that point.
bool TPlayerSample::WatchStretching(TSample* sample) {
  // Direct: the stretchers are made on the changing thread before the mirrors' update is posted.
  sample->mBeatSyncIsActive.AddNotifier(this, &TPlayerSample::OnStretchingChanged, TObservable::kDeliverDirect);
  sample->mBeatSyncMode.AddNotifier(this, &TPlayerSample::OnStretchingChanged, TObservable::kDeliverDirect);
  return true;
}

// Reads the document, not the mirrors, because the direct handler runs before the mirrors have the
// new value. Beat sync switched on with the repitch mode gives false: that mode changes the
// playing speed and needs no stretcher.
bool TPlayerSample::DocumentStretches() const {
  return mpDocument->mBeatSyncIsActive.Value() &&
         mpDocument->mBeatSyncMode.Value() != TAudioTypes::kSampleTimeStretchRepitch;
}

void TPlayerSample::OnStretchingChanged(TObservable*, int code) {
  // Either value may change first, so both are tested each time. Switching on beat sync while the
  // mode is repitch does nothing here; the later change of mode makes the request.
  if (code == TObservable::kDidChange && mWatchesStretching && DocumentStretches()) {
    mpContext->PrepareTimeStretchers();
  }
}

void TPlayerSample::OnSliceMarkerInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* marker = event ? dynamic_cast<TSampleSliceMarker*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !marker) {
    return;
  }
  // An index outside the list is pulled to its nearer end: with 3 markers, 7 inserts at 3 and -1
  // inserts at 0.
  const int at = std::clamp(event->Index(), 0, SliceMarkerCount());
  mSliceMarkers.insert(mSliceMarkers.begin() + at, TPtr<TPlayerSampleSliceMarker>(new TPlayerSampleSliceMarker(marker)));
}

void TPlayerSample::OnSliceMarkerRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  // An event of another type becomes -1 and is dropped by the range test below, together with an
  // index past the end. Unlike an insertion, a removal is not clamped, as that would erase a
  // different marker.
  const int index = event ? event->Index() : -1;
  if (code != TObservable::kDidChange || index < 0 || index >= SliceMarkerCount()) {
    return;
  }
  mSliceMarkers.erase(mSliceMarkers.begin() + index);
}
