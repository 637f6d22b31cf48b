/*
 * Stacks the phrase map and a piano in one column wide enough for ten octaves, of which a scroller
 * shows a part. The piano reads and writes the base note through a linked value that calls
 * BaseNote and SetBaseNote. Highlighted scale keys are pushed when the selected instrument or one
 * of its observed tuning properties changes, while dimmed keys are also recomputed on updates. On
 * a resize the scroller first sizes the content from PreferredContentSize and then scrolls to an
 * octave boundary.
 */
#include "views/phrase/InstrumentPhraseMapAndPianoContentView.h"

#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteScale.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/InstrumentTypes.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/song/KorvaneSong.h"
#include "views/common/PianoView.h"
#include "views/phrase/InstrumentPhraseMapView.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using TMapContent = TInstrumentPhraseMapAndPianoContentView;

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The final conversion only drops a
// fraction that is already zero.
int MapContentRound(double value) { return int(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5)); }

}  // namespace

TInstrumentPhraseMapAndPianoContentView::TInstrumentPhraseMapAndPianoContentView(TKorvaneSong* song,
                                                                                 const TEditorDoors& doors)
    : mpSong(song), mTuning(doors.mTuning) {
  mSpeed = kSlideSpeed;
  mpColumn = new TDynamicColumnLayoutView();
  mpMapView = new TInstrumentPhraseMapView(song, this, doors.mPlayPositions, doors.mLiveInput);
  mpMapView->SetDoubleClickHandler([this](int, int, TInstrumentPhraseMapView*) {
    // Opens only: a double click while the editor is showing changes nothing.
    if (TKorvaneInstrument* instrument = Instrument(); instrument && !instrument->mPhraseEditorVisible.Value()) {
      instrument->mPhraseEditorVisible = true;
    }
  });
  // The map's length is fixed to the height it has at this moment, whereas the piano and its frame
  // below get dynamic lengths.
  mpMapView->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(mpMapView->Height()));
  mpColumn->InsertChild(mpMapView.Get(), mpColumn->ChildCount());

  // Must exist before the piano, whose constructor takes it.
  mpBaseNote = new TLinkedViewValue<int>(this, {this, &TMapContent::BaseNote}, {this, &TMapContent::SetBaseNote});
  mpPiano = new TPianoView(song, mpBaseNote, TRange<int>(0, kOctaves - 1), doors.mPlayPositions,
                           doors.mLiveInput, doors.mMidiInput);
  mpPiano->mSendsMidi = true;
  mpPiano->SetHighlightModes(TPianoView::kShowTriggeredNotes | TPianoView::kShowPlayingNotes);
  // The frame's margin takes one pixel on each side, so the piano starts at 998 by 56 inside a
  // frame of 1000 by 58.
  mpPiano->SetSize(kInitialWidth - 2, kPianoHeight);
  mpPiano->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(kPianoHeight, -1));
  mpPianoFrame = new TDynamicRowLayoutView();
  mpPianoFrame->SetBackgroundStyle(0);
  mpPianoFrame->SetMargins(1, 1, 1, 1);
  mpPianoFrame->InsertChild(mpPiano.Get(), 0);
  mpPianoFrame->SetSize(kInitialWidth, kPianoHeight + 2);
  mpPianoFrame->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(kPianoHeight + 2, -1));
  mpColumn->InsertChild(mpPianoFrame.Get(), mpColumn->ChildCount());

  const TPointT<int> content = mpColumn->ContentSize();
  SetSize(kInitialWidth, content.mY);
  InsertChild(mpColumn.Get(), 0);
  mpColumn->SetSize(Width(), Height());

  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().AddDidChangeNotifier<&TMapContent::FollowSelectedInstrument>(this);
  }
  // These are the steps of FollowSelectedInstrument, run once for the instrument already selected.
  // They need mpPiano, so they come after the views are built.
  WatchInstrument();
  UpdateScaleKeys();
  UpdatePlayableKeys();
}

// Both the song and the watched instrument hold notifiers that point at this object, so they must
// be removed before it goes.
TInstrumentPhraseMapAndPianoContentView::~TInstrumentPhraseMapAndPianoContentView() {
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().RemoveDidChangeNotifier<&TMapContent::FollowSelectedInstrument>(this);
  }
  UnwatchInstrument();
}

TKorvaneInstrument* TInstrumentPhraseMapAndPianoContentView::Instrument() const {
  return mpSong ? mpSong->SelectedInstrument() : nullptr;
}

bool TInstrumentPhraseMapAndPianoContentView::HasPhrases() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = Instrument();
  return instrument && instrument->PhraseGenerator().Phrases().Count() > 0;
}

// ---- base note

int TInstrumentPhraseMapAndPianoContentView::BaseNote() {
  // -1 stands for no trigger options. SetBaseNote ignores negative notes, so this value can come
  // back from the piano without being stored.
  const TInstrumentPhraseTriggerOptions* options = mpMapView->CurrentTriggerOptions();
  return options ? options->mBaseNote.Value() : -1;
}

void TInstrumentPhraseMapAndPianoContentView::SetBaseNote(int note) {
  if (TInstrumentPhraseTriggerOptions* options = mpMapView->CurrentTriggerOptions(); options && note >= 0) {
    const TManeuverScope step(mpSong.Get());
    options->mBaseNote = std::clamp(note, 0, TPianoView::kLastNamedNote);
  }
}

// ---- width

int TInstrumentPhraseMapAndPianoContentView::ContentWidthFor(int viewportWidth) {
  // Example: 340 px gives n = 3, so an octave takes 113.3 px and ten take 1133, plus 1 makes 1134.
  // From 950 px on n reaches 10 and the viewport's own width is used. Below 50 px n is 0, which is
  // caught before the division.
  const int n = MapContentRound(viewportWidth / double(kPixelsPerVisibleOctave));
  if (n >= kOctaves) {
    return viewportWidth;
  }
  if (n <= 0) {
    return kPixelsPerVisibleOctave;
  }
  return MapContentRound(double(viewportWidth) / n * kOctaves) + 1;
}

TPointT<int> TInstrumentPhraseMapAndPianoContentView::PreferredContentSize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> viewport = GetViewportRect();
  // Besides returning a size this refreshes mVisibleOctaves, so VisibleOctaves is only as recent
  // as the last call. The clamp keeps it from 1 to 10, even for a viewport of 40 px, which rounds
  // to 0.
  mVisibleOctaves = std::clamp(MapContentRound(viewport.mWidth / double(kPixelsPerVisibleOctave)), 1, kOctaves);
  return {ContentWidthFor(viewport.mWidth), viewport.mHeight};
}

void TInstrumentPhraseMapAndPianoContentView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpColumn->SetSize(Width(), Height());
}

void TInstrumentPhraseMapAndPianoContentView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // No observer is registered here for samples or their mappings, so the dimmed keys are polled,
  // and only while the piano can be seen.
  if (mpPiano->IsVisibleInTree()) {
    UpdatePlayableKeys();
  }
}

// ---- scale and playable keys

void TInstrumentPhraseMapAndPianoContentView::WatchInstrument() {
  // Unwatching first keeps a repeated call from registering the same notifiers twice.
  UnwatchInstrument();
  TKorvaneInstrument* instrument = Instrument();
  mpWatchedInstrument = instrument;
  if (!instrument) {
    return;
  }
  TInstrumentGlobalProperties& properties = instrument->GlobalProperties();
  properties.mMtsEspTuning.AddDidChangeNotifier<&TMapContent::UpdateScaleKeys>(this);
  properties.mTuningName.AddDidChangeNotifier<&TMapContent::UpdateScaleKeys>(this);
  properties.mScale.AddDidChangeNotifier<&TMapContent::UpdateScaleKeys>(this);
  properties.mScaleKey.AddDidChangeNotifier<&TMapContent::UpdateScaleKeys>(this);
}

// Works from the remembered instrument, because the song's selection has already moved on when
// this runs. If that instrument is gone there is nothing to unregister from. The list must mirror
// the one in WatchInstrument.
void TInstrumentPhraseMapAndPianoContentView::UnwatchInstrument() {
  if (TKorvaneInstrument* old = mpWatchedInstrument.Get()) {
    TInstrumentGlobalProperties& properties = old->GlobalProperties();
    properties.mMtsEspTuning.RemoveDidChangeNotifier<&TMapContent::UpdateScaleKeys>(this);
    properties.mTuningName.RemoveDidChangeNotifier<&TMapContent::UpdateScaleKeys>(this);
    properties.mScale.RemoveDidChangeNotifier<&TMapContent::UpdateScaleKeys>(this);
    properties.mScaleKey.RemoveDidChangeNotifier<&TMapContent::UpdateScaleKeys>(this);
  }
  mpWatchedInstrument = nullptr;
}

void TInstrumentPhraseMapAndPianoContentView::FollowSelectedInstrument() {
  WatchInstrument();
  UpdateScaleKeys();
  UpdatePlayableKeys();
}

// Takes the keys from the tuning master when MTS-ESP is on, and otherwise from the scale table. An
// empty result means no highlight, and it also serves for a missing instrument, a custom tuning or
// scale 0.
std::vector<int> TInstrumentPhraseMapAndPianoContentView::ScaleKeys() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<int> keys;
  const TKorvaneInstrument* instrument = Instrument();
  if (!instrument) {
    return keys;
  }
  const TInstrumentGlobalProperties& properties = instrument->GlobalProperties();
  const int first = mpPiano->FirstOctave() * 12;
  const int last = (mpPiano->LastOctave() + 1) * 12 - 1;
  const int scale = int(properties.mScale.Value());
  const bool mts = properties.mMtsEspTuning.Value();
  if (mts || properties.mTuning.Count() > 0 || scale == 0) {
    const TEngineTuning* engine = mTuning.Open();
    // Cleared on failure too, as the query may have been handed the vector before it gave up.
    if (!mts || !engine || !engine->TuningMasterMappedKeys(first, last, keys)) {
      keys.clear();
      return keys;
    }
    // If the master maps every key in range, 120 for ten octaves, a highlight would tell nothing
    // apart, so none is shown.
    if (int(keys.size()) == last - first + 1) {
      keys.clear();
    }
    return keys;
  }
  if (scale < 0 || scale >= kNumberOfScaleTypes) {
    return keys;
  }
  const TScaleTableRow& row = ScaleTable()[size_t(scale)];
  const int key = int(properties.mScaleKey.Value());
  for (int k = first; k <= last; ++k) {
    // C++ keeps the sign of a remainder, so 12 is added before the second modulo: key 0 in a scale
    // on 2 gives -2, then 10, a valid degree index.
    if (row.mDegrees[size_t(((k - key) % 12 + 12) % 12)] != 0) {
      keys.push_back(k);
    }
  }
  return keys;
}

void TInstrumentPhraseMapAndPianoContentView::UpdateScaleKeys() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpPiano->SetHighlightedNotes(ScaleKeys());
}

std::vector<int> TInstrumentPhraseMapAndPianoContentView::UnplayableKeys() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<int> keys;
  const TKorvaneInstrument* instrument = Instrument();
  if (!instrument) {
    return keys;
  }
  const bool midi = instrument->MidiGenerator().HasOutputDevice();
  const bool plugin = instrument->PluginGenerator().PlaysHostedPlugin();
  const TInstrumentSampleGenerator& samples = instrument->SampleGenerator();
  if (midi || plugin || !samples.HasSampleData()) {
    // Plug-ins and MIDI devices play every key; an instrument without any source marks none.
    return keys;
  }
  // One flag per note from 0 to 119. The clamps on both loops below keep the indexes inside this
  // array.
  std::array<bool, 120> playable{};
  for (int i = 0; i < samples.GetSampleCount(); ++i) {
    const TSampleSplitMapping& mapping = samples.GetSample(i)->Mapping();
    // Samples on other layers do not count as playable, even where their note range covers a key.
    if (mapping.mLayer.Value() != TInstrumentTypes::kSampleSplitNoteOnLayer) {
      continue;
    }
    // Start and end are accepted in either order: 60 to 48 marks the same keys as 48 to 60.
    // Overlapping samples simply set a flag twice.
    const int lo = std::clamp(std::min(mapping.mNoteStart.Value(), mapping.mNoteEnd.Value()), 0, 119);
    const int hi = std::clamp(std::max(mapping.mNoteStart.Value(), mapping.mNoteEnd.Value()), 0, 119);
    for (int k = lo; k <= hi; ++k) {
      playable[size_t(k)] = true;
    }
  }
  const int first = mpPiano->FirstOctave() * 12;
  const int last = std::min((mpPiano->LastOctave() + 1) * 12 - 1, 119);
  for (int k = first; k <= last; ++k) {
    if (!playable[size_t(k)]) {
      keys.push_back(k);
    }
  }
  return keys;
}

void TInstrumentPhraseMapAndPianoContentView::UpdatePlayableKeys() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpPiano->SetDimmedNotes(UnplayableKeys());
}

// ---- scroller

TInstrumentPhraseMapAndPianoScrollerView::TInstrumentPhraseMapAndPianoScrollerView(
    TInstrumentPhraseMapAndPianoContentView* content)
    : TArrowScrollerView(content), mpContent(content) {
  SetSize(content->Width(), content->Height());
}

void TInstrumentPhraseMapAndPianoScrollerView::ScrollToBoundaryNear(int x) {
  TInstrumentPhraseMapAndPianoContentView& content = *mpContent;
  const TPianoView& piano = content.Piano();
  // The piano sits inside the frame, so its own x differs from the content's by this offset. Both
  // positions move together when scrolled, which keeps the difference constant.
  const int offset = piano.AbsolutePosition().mX - content.AbsolutePosition().mX;
  const int boundary = piano.NearestOctaveBoundary(x - offset);
  // The first octave's edge is the content's own start: the frame's pixel stays in view.
  content.ScrollTo({boundary > 0 ? boundary + offset : 0, 0});
}

void TInstrumentPhraseMapAndPianoScrollerView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TArrowScrollerView::OnResized();
  // A scroller without an area has no viewport to derive a content size from, so size and scroll
  // position are left as they are.
  if (Width() <= 0 || Height() <= 0) {
    return;
  }
  TInstrumentPhraseMapAndPianoContentView& content = *mpContent;
  const TPointT<int> size = content.PreferredContentSize();
  if (size.mX > 0 && size.mY > 0) {
    content.SetSize(size.mX, size.mY);
  }
  // The speed is set to 1 for this one snap and then put back, since the same field serves the
  // arrow scrolling, which should keep kSlideSpeed.
  const float speed = content.mSpeed;
  content.mSpeed = 1.0f;
  ScrollToBoundaryNear(content.GetScrollPosition().mX);
  content.mSpeed = speed;
}

void TInstrumentPhraseMapAndPianoScrollerView::ScrollLeft() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseMapAndPianoContentView& content = *mpContent;
  // Goes one octave from the present position and then snaps, so a position between two boundaries
  // is corrected by the same step.
  ScrollToBoundaryNear(content.GetScrollPosition().mX - content.Piano().OctaveWidth());
}

void TInstrumentPhraseMapAndPianoScrollerView::ScrollRight() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseMapAndPianoContentView& content = *mpContent;
  ScrollToBoundaryNear(content.GetScrollPosition().mX + content.Piano().OctaveWidth());
}
