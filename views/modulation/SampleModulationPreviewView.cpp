/*
 * Draws the expected curve of one modulation target for the selected set of the selected
 * instrument, with markers where its voices are playing. The timer tick drives it: it follows the
 * song's selection, compares a signature of the set, collects play positions and, when no query is
 * pending, asks the engine for a curve. The answer arrives later through a callback, is checked
 * against the current selection and goes into the new curve, which replaces the shown curve if
 * they differ. Plan() turns the shown state into rectangles, positions and texts in view
 * coordinates, and Draw() shifts them to absolute ones and paints. The song's and page's
 * notifications mostly raise a flag for the next tick, so they post no query themselves.
 */
#include "views/modulation/SampleModulationPreviewView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Point.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/InstrumentTypes.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "views/modulation/SampleModulationView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using TSelf = TSampleModulationPreviewView;

constexpr int kPreviewPitchRangeBoxWidth = 80;
constexpr int kPreviewHeaderHeight = 18;
// Relative to the number of curve points: with 1000 points, the swings summed by IsBusyCurve must
// pass 100 before the curve counts as busy.
constexpr float kPreviewBusyShare = 0.1f;

// Takes a pointer to the colour member, so one null check covers the case without skin colours,
// which yields a default TColor.
TColor PreviewSkinColour(TObservableBaseType<TColor> TSkinColors::*member) {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? (colours->*member).Value() : TColor();
}

// t · Main_Back + (1 − t) · Main_Font.
TColor PreviewBackToFont(float amount) {
  TColor colour = PreviewSkinColour(&TSkinColors::mMain_Back);
  colour.Blend(PreviewSkinColour(&TSkinColors::mMain_Font), amount);
  return colour;
}

// The finite test comes first because std::clamp hands a NaN through, and converting that to an
// int pixel position later would be undefined.
float PreviewClamp01(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

// y of a value in the graph: value 1 at the top edge, 0 at the bottom one.
float PreviewValueY(const TRectT<int>& graph, float value) {
  // With the graph at y 10 and 100 high, 0.25 gives 110 - 25 = 85. Values out of range end on an
  // edge of the graph.
  const float height = float(graph.mHeight);
  return float(graph.mY + graph.mHeight) - std::clamp(height * PreviewClamp01(value), 0.0f, height);
}

bool PreviewIsFilterTarget(int target) {
  return target == TInstrumentTypes::kModulationTargetCutoff ||
         target == TInstrumentTypes::kModulationTargetResonance ||
         target == TInstrumentTypes::kModulationTargetDrive;
}

// From filter bank version 3 on, the set itself names cutoff and resonance; the other targets take
// the enum's names. A target outside the enum gives an empty text, which Plan() leaves out.
TString PreviewTargetName(int target, const TSampleModulationSet* set) {
  if (set && set->mFilterBankVersion.Value() >= 3) {
    if (target == TInstrumentTypes::kModulationTargetCutoff) {
      return set->FilterTargetNames().first;
    }
    if (target == TInstrumentTypes::kModulationTargetResonance) {
      return set->FilterTargetNames().second;
    }
  }
  const TObservableEnumBase::TNames names = TEnumValueNames<TInstrumentTypes::TModulationTarget>::Names();
  if (target < 0 || static_cast<std::size_t>(target) >= names.size()) {
    return TString();
  }
  return ExpandProductPlaceholders(TString(names[static_cast<std::size_t>(target)]));
}

// The result depends on the order of the calls, so two values that trade places change the
// signature too.
void PreviewMix(uint64_t& hash, uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}

// Mixing the bits instead of a rounded number lets the smallest change of a parameter show in the
// signature.
uint64_t PreviewFloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// ---- construction

TSampleModulationPreviewView::TSampleModulationPreviewView(TKorvaneSong* song, TSampleModulationView* page,
                                                           const TDoor<TEngineModulationCurves>& curves,
                                                           const TDoor<TEnginePlayPositions>& playPositions)
    : mNewCurve(static_cast<std::size_t>(kCurvePoints), 0.0f),
      mSong(song),
      mPage(page),
      mCurves(curves),
      mPlayPositions(playPositions) {
  // Each notifier registered here has its removal in the destructor; a new one needs both.
  if (page) {
    page->CurrentTarget().AddDidChangeNotifier<&TSelf::OnTargetChanged>(this, TObservable::kDeliverDirect);
  }
  if (song) {
    song->SelectedInstrumentChangedObservable().AddDidChangeNotifier<&TSelf::FollowInstrument>(
        this, TObservable::kDeliverDirect);
    song->SelectedModulationSetChangedObservable().AddDidChangeNotifier<&TSelf::FollowSet>(
        this, TObservable::kDeliverDirect);
    song->ManeuverEndedObservable().AddDidChangeNotifier<&TSelf::OnManeuverEnded>(
        this, TObservable::kDeliverDirect);
  }
  FollowInstrument();
  RebuildHeader();
  // The constructor has only raised mNeedsValues so far; the first tick with the view visible and
  // sized posts the query.
  StartTimer(kTimerMilliseconds);
}

// The timer stops before the query is cancelled, so no tick can post another one while the view
// goes away.
TSampleModulationPreviewView::~TSampleModulationPreviewView() {
  StopTimer();
  CancelPendingQuery();
  // The page is held weakly and may be gone before this view; then there is nothing to unregister
  // from.
  if (TSampleModulationView* page = mPage.Get()) {
    page->CurrentTarget().RemoveDidChangeNotifier<&TSelf::OnTargetChanged>(this);
  }
  if (mSong) {
    mSong->SelectedInstrumentChangedObservable().RemoveDidChangeNotifier<&TSelf::FollowInstrument>(this);
    mSong->SelectedModulationSetChangedObservable().RemoveDidChangeNotifier<&TSelf::FollowSet>(this);
    mSong->ManeuverEndedObservable().RemoveDidChangeNotifier<&TSelf::OnManeuverEnded>(this);
  }
}

// ---- following the song

int TSampleModulationPreviewView::CurrentTarget() const {
  // Volume stands in once the page is gone, so callers get a valid target without a check of their
  // own.
  const TSampleModulationView* page = mPage.Get();
  return page ? page->CurrentTarget().Value() : TInstrumentTypes::kModulationTargetVolume;
}

TSampleModulationSet* TSampleModulationPreviewView::SelectedSet() const {
  const TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  return instrument ? instrument->SampleGenerator().GetSelectedModulationSet() : nullptr;
}

TSampleMixerModulationDevice* TSampleModulationPreviewView::SelectedMixer() const {
  const TSampleModulationSet* set = SelectedSet();
  return set ? set->GetMixerDevice() : nullptr;
}

// A query still pending for the old target is left to finish: ApplyValues sees that the target
// differs and raises the flag again.
void TSampleModulationPreviewView::OnTargetChanged() {
  mNeedsValues = true;
  RebuildHeader();
  Invalidate();
}

void TSampleModulationPreviewView::OnManeuverEnded() {
  // Any undoable edit may have changed a device of the set: one more look at the next tick.
  mNeedsValues = true;
}

// Runs on notifications and on the timer tick, so an unchanged instrument costs just a comparison.
// The set is followed even then, because the selection within the same instrument may have moved.
void TSampleModulationPreviewView::FollowInstrument() {
  TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
  if (instrument == mInstrument.Get()) {
    FollowSet();
    return;
  }
  mInstrument = instrument;
  mNeedsValues = true;
  FollowSet();
}

void TSampleModulationPreviewView::FollowSet() {
  TSampleModulationSet* set = SelectedSet();
  TSampleMixerModulationDevice* mixer = set ? set->GetMixerDevice() : nullptr;
  // The mixer is compared as well as the set: the pitch range box is bound to a value inside the
  // mixer, so another mixer in the same set needs a new header.
  if (set == mSet.Get() && mixer == mMixer.Get()) {
    return;
  }
  mSet = set;
  mMixer = mixer;
  mNeedsValues = true;
  // SetSignature reads mSet and mMixer, so both must be assigned before this. Storing the result
  // here keeps the next tick from taking the switch for a further change.
  mSignature = SetSignature();
  RebuildHeader();
  Invalidate();
}

void TSampleModulationPreviewView::RebuildHeader() {
  // The old row goes first in either case, since its box is bound to the previous mixer's value. A
  // new row appears for the pitch target alone, and only if the set has a mixer.
  if (mHeaderRow) {
    RemoveChild(mHeaderRow.Get());
    mHeaderRow = nullptr;
    mPitchRangeBox = nullptr;
  }
  TSampleMixerModulationDevice* mixer = SelectedMixer();
  if (CurrentTarget() == TInstrumentTypes::kModulationTargetPitch && mixer) {
    mHeaderRow = new TDynamicRowLayoutView();
    mHeaderRow->SetSpacing(4);
    const TPtr<TTextView> label(new TTextView(ExpandProductPlaceholders(u"Pitch Range"), 1, 0, kFontRoleStandard));
    mHeaderRow->InsertChild(label.Get(), mHeaderRow->ChildCount());
    // The box and its converter share this range; changing it for one of them alone would make
    // them disagree about the limits.
    const TRange<float> range(1.0f, 96.0f);
    mPitchRangeBox = new TValueBox<float>(&mixer->mPitchModulationRange, range);
    const TPtr<TValueConverter<float>> converter(
        new TValueConverter<float>(range, TString(u"st"), TString(), TString("%.1f"), TString("%g")));
    converter->SetSteps(1.0f, 12.0f);
    mPitchRangeBox->SetValueConverter(converter.Get());
    mPitchRangeBox->SetSize(kPreviewPitchRangeBoxWidth, kPreviewHeaderHeight);
    mPitchRangeBox->SetLengthPolicies(new TFixedLength(kPreviewPitchRangeBoxWidth),
                                      new TFixedLength(kPreviewHeaderHeight));
    mHeaderRow->InsertChild(mPitchRangeBox.Get(), mHeaderRow->ChildCount());
    const TPointT<int> size = mHeaderRow->ContentSize();
    // The row's height is what ContentRect takes away from the graph, so it is kept at no less
    // than the header height. The width set here is provisional, as OnResized stretches the row to
    // the view.
    mHeaderRow->SetSize(std::max(size.mX, 1), std::max(size.mY, kPreviewHeaderHeight));
    InsertChild(mHeaderRow.Get(), ChildCount());
  }
  // Adding a row does not resize the view, so the layout is run by hand. Before the view has a
  // size this is skipped and left to the first real resize.
  if (Width() > 0 && Height() > 0) {
    OnResized();
    Invalidate();
  }
}

void TSampleModulationPreviewView::OnResized() {
  if (mHeaderRow) {
    mHeaderRow->SetPosition(0, 0);
    mHeaderRow->SetSize(Width(), mHeaderRow->Height());
  }
}

// ---- asking for curves

uint64_t TSampleModulationPreviewView::SetSignature() const {
  // Covers the filter type and bank, the pitch range, and the devices with their parameter values;
  // no set gives 0. What a device keeps outside its parameters does not enter, which is why
  // OnManeuverEnded raises mNeedsValues separately.
  uint64_t hash = 0;
  const TSampleModulationSet* set = mSet.Get();
  if (!set) {
    return hash;
  }
  PreviewMix(hash, uint64_t(set->DeviceCount()));
  PreviewMix(hash, uint64_t(set->mFilterType.Value()));
  PreviewMix(hash, uint64_t(set->mFilterBankVersion.Value()));
  if (const TSampleMixerModulationDevice* mixer = mMixer.Get()) {
    PreviewMix(hash, PreviewFloatBits(mixer->mPitchModulationRange.Value()));
  }
  for (int index = 0; index < set->DeviceCount(); ++index) {
    const TFilterDevice* device = set->GetDevice(index);
    // The address stands for the device's identity, so replacing or reordering devices changes the
    // hash even if their parameter values are equal.
    PreviewMix(hash, reinterpret_cast<uintptr_t>(device));
    if (const TFilterDeviceParameter* active = device->IsActiveParameter()) {
      PreviewMix(hash, PreviewFloatBits(active->mValue.Value()));
    }
    for (int parameter = 0; parameter < device->ParameterCount(); ++parameter) {
      PreviewMix(hash, PreviewFloatBits(device->ParameterAt(parameter)->mValue.Value()));
    }
  }
  return hash;
}

void TSampleModulationPreviewView::OnTimerTick() {
  // While hidden or without size nothing is asked for, but mNeedsValues stays as it is, so the
  // first tick after the view shows up catches up.
  if (!IsVisibleInTree() || Width() <= 0 || Height() <= 0) {
    return;
  }
  // The order matters: the signature reads the set followed here, and the query test below reads
  // the markers that CollectPositions has just updated.
  FollowInstrument();
  const uint64_t signature = SetSignature();
  if (AssignIfChanged(mSignature, signature)) {
    mNeedsValues = true;
    // The filter type, bank and pitch range change texts and labels too.
    Invalidate();
  }
  CollectPositions();
  // Voices that play may follow another note than the last curve did.
  if (!mPendingQuery && (mNeedsValues || !mMarkers.empty())) {
    RequestValues();
  }
}

void TSampleModulationPreviewView::RequestValues() {
  TSampleModulationSet* set = SelectedSet();
  const int target = CurrentTarget();
  if (!set) {
    // Without a set Plan() draws a message and no curve, so these values are not seen. Being
    // outside 0 to 1 they differ from a normal curve, which makes ShowNewCurve repaint.
    std::fill(mNewCurve.begin(), mNewCurve.end(), -1.0f);
    mNewShort = 0;
    mNeedsValues = false;
    ShowNewCurve();
    return;
  }
  TEngineModulationCurves* engine = mCurves.Open();
  if (set->CountDevicesOfTarget(target) > 0 && engine) {
    const int instrument = mSong->mSelectedInstrumentIndex.Value();
    const int setIndex = set->SetIndex();
    // Gives this query its own number, by which ApplyValues tells its answer from that of an
    // earlier, cancelled one.
    const int generation = ++mQueryGeneration;
    // The callback may run after the view is gone, so it holds a weak pointer. It also carries the
    // instrument, set and target that were asked for, to be compared with the selection at the
    // time of the answer.
    const TWeakPtr<TSampleModulationPreviewView> self(this);
    mPendingQuery = engine->PostModulationCurveQuery(
        instrument, setIndex, target, kCurvePoints,
        [self, generation, instrument, setIndex,
         target](const TEngineModulationCurves::TModulationCurve& result) {
          if (TSampleModulationPreviewView* view = self.Get()) {
            view->ApplyValues(generation, result.mValues, result.mLongAxis, result.mDropped, instrument, setIndex,
                              target);
          }
        });
    // The flag is cleared only once a query was really posted. A null result falls through to the
    // flat line below, which leaves the flag up for another try.
    if (mPendingQuery) {
      mNeedsValues = false;
      ++mQueriesPosted;
      return;
    }
  }
  // No device for the target (or no player to ask): the Mixer's initial value, flat.
  float level = 0.0f;
  if (const TSampleMixerModulationDevice* mixer = set->GetMixerDevice()) {
    if (const TFilterDeviceParameter* parameter = mixer->GetParameterForTarget(target)) {
      const TRange<float> range = parameter->ValueRange();
      const float span = range.Max() - range.Min();
      // Brings the value to 0 to 1 within the parameter's range: 1 in a range of 0 to 4 gives
      // 0.25. A range without span gives 0 instead of a division by zero.
      level = span != 0.0f ? (parameter->mValue.Value() - range.Min()) / span : 0.0f;
    }
  }
  std::fill(mNewCurve.begin(), mNewCurve.end(), level);
  mNewShort = 0;
  // Without a player the flat line stands in until one is there to ask.
  mNeedsValues = set->CountDevicesOfTarget(target) > 0;
  ShowNewCurve();
}

void TSampleModulationPreviewView::ShowNewCurve() {
  // During playback the same curve tends to come back again and again; without this test each
  // answer would repaint the whole view. The axis flag counts too, since equal values on another
  // axis look different.
  if (mNewCurve == mShownCurve && mNewShort == mShownShort) {
    return;
  }
  mShownCurve = mNewCurve;
  mShownShort = mNewShort;
  Invalidate();
}

// Takes over an answer on the GUI thread. An outdated or cancelled one is ignored without touching
// the query that may be pending now; a current one is either shown or leads to a new request.
void TSampleModulationPreviewView::ApplyValues(int generation, const std::vector<float>& values, bool isShort,
                                               bool dropped, int instrument, int set, int target) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (generation != mQueryGeneration || !mPendingQuery) {
    return;
  }
  // Cleared before the answer is judged, because the tick posts nothing while this is set: a
  // dropped answer would otherwise block later queries.
  mPendingQuery = nullptr;
  const TSampleModulationSet* shownSet = SelectedSet();
  if (dropped || !mSong || CurrentTarget() != target || mSong->mSelectedInstrumentIndex.Value() != instrument ||
      !shownSet || shownSet->SetIndex() != set) {
    // Asked for something else than what is shown now, or never computed: ask again.
    mNeedsValues = true;
    return;
  }
  // The buffer keeps its full size. If the answer is shorter, the values behind it stay from
  // before, so readers must limit themselves to ShownPoints().
  const std::size_t count = std::min(values.size(), mNewCurve.size());
  std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count), mNewCurve.begin());
  mNewShort = isShort ? 1 : 0;
  ShowNewCurve();
}

void TSampleModulationPreviewView::CancelPendingQuery() {
  // Clearing the pointer also makes ApplyValues refuse an answer that is already on its way; after
  // a later query the generation does the same.
  if (mPendingQuery) {
    mPendingQuery->Cancel();
    mPendingQuery = nullptr;
  }
}

void TSampleModulationPreviewView::OnRemovedFromParent() {
  // The flag makes the view ask afresh if it is inserted again, since the cancelled query will
  // bring no curve.
  CancelPendingQuery();
  mNeedsValues = true;
}

// ---- play positions

void TSampleModulationPreviewView::CollectPositions() {
  std::vector<double> markers;
  const TEnginePlayPositions* engine = mPlayPositions.Open();
  const TSampleModulationSet* set = mSet.Get();
  const TKorvaneInstrument* instrument = mInstrument.Get();
  if (engine && set && instrument) {
    // A voice counts if its sample is assigned to the shown set. When no sample is, the track loop
    // below does not run and the old markers disappear.
    const int setIndex = set->SetIndex();
    std::vector<int> samples;
    const TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
    for (int sample = 0; sample < generator.GetSampleCount(); ++sample) {
      if (generator.GetSample(sample)->mModulationSetIndex.Value() == setIndex) {
        samples.push_back(sample);
      }
    }
    const double release = ShownReleasePoint();
    const double points = ShownPoints();
    const int instrumentIndex = mSong->mSelectedInstrumentIndex.Value();
    for (int track = 0; !samples.empty() && track <= mSong->GetSequencerTrackCount(); ++track) {
      const TEnginePlayPositions::TModulationGraphPositions positions =
          engine->ModulationGraphPlayPositions(track, instrumentIndex, samples);
      // A held voice waits at the release line, and a released one counts on from there. If the
      // release point were 500, a held position of 620 would show at 500 and a released one of 30
      // at 530.
      for (const double held : positions.mHeld) {
        markers.push_back(std::min(held, release));
      }
      for (const double released : positions.mReleased) {
        markers.push_back(std::min(release + released, points));
      }
    }
  }
  if (markers == mMarkers) {
    return;
  }
  // Both lists are needed: the old strips erase the previous markers, the new ones paint the
  // current ones. The rest of the graph is left alone.
  InvalidateMarkerStrips(mMarkers);
  InvalidateMarkerStrips(markers);
  mMarkers = std::move(markers);
}

void TSampleModulationPreviewView::InvalidateMarkerStrips(const std::vector<double>& markers) {
  const TRectT<int> graph = GraphRect();
  for (const double marker : markers) {
    const int x = PointX(graph.mX, graph.mWidth, ShownPoints(), marker);
    InvalidateRect({x - kMarkerStripWidth / 2, graph.mY, kMarkerStripWidth, graph.mHeight});
  }
}

// ---- geometry

int TSampleModulationPreviewView::ShownPoints() const { return mShownShort ? kShortCurvePoints : kCurvePoints; }

int TSampleModulationPreviewView::ShownReleasePoint() const {
  return mShownShort ? kShortReleasePoint : kReleasePoint;
}

TRectT<int> TSampleModulationPreviewView::ContentRect() const {
  // In view coordinates, below the header. The height stops at 0 when the header is taller than
  // the view.
  const int header = mHeaderRow ? mHeaderRow->Height() : 0;
  return {0, header, Width(), std::max(0, Height() - header)};
}

TRectT<int> TSampleModulationPreviewView::GraphRect() const {
  const TRectT<int> content = ContentRect();
  // A content area that the insets would use up gives an empty graph, which Draw() and
  // IsCoveredOpaque() test for, instead of a negative size.
  if (content.mWidth <= 2 * kGraphInset || content.mHeight <= 2 * kGraphInset) {
    return {content.mX + kGraphInset, content.mY + kGraphInset, 0, 0};
  }
  return {content.mX + kGraphInset, content.mY + kGraphInset, content.mWidth - 2 * kGraphInset,
          content.mHeight - 2 * kGraphInset};
}

int TSampleModulationPreviewView::PointX(int graphX, int graphWidth, int points, double point) {
  // Point 0 lies on the left edge and the last point, points - 1, on the right one: with x 10,
  // width 200 and 101 points, point 50 lands on 110. The test avoids dividing by zero for a single
  // point.
  return points > 1 ? graphX + int(double(graphWidth) * point / double(points - 1)) : graphX;
}

bool TSampleModulationPreviewView::IsCoveredOpaque(const TRectT<int>& rect) const {
  // The rectangle asked about is in absolute coordinates, so the graph is shifted to match. Just
  // the graph counts as covered, not the header or the border with its rounded corners.
  TRectT<int> graph = GraphRect();
  graph.mX += AbsoluteRect().mX;
  graph.mY += AbsoluteRect().mY;
  return graph.mWidth > 0 && rect.mX >= graph.mX && rect.mY >= graph.mY &&
         rect.mX + rect.mWidth <= graph.mX + graph.mWidth && rect.mY + rect.mHeight <= graph.mY + graph.mHeight;
}

void TSampleModulationPreviewView::AxisLabels(int target, float pitchRange, TString& bottom, TString& middle,
                                              TString& top) {
  // Stays empty except for panning and pitch, the same targets that get a centre line in Plan().
  middle = TString();
  switch (target) {
    case TInstrumentTypes::kModulationTargetVolume:
      bottom = TString(u"-INF dB");
      top = TString(u"0 dB");
      break;
    case TInstrumentTypes::kModulationTargetPanning:
      bottom = TString(u"-50 L");
      middle = TString(u"0");
      top = TString(u"50 R");
      break;
    case TInstrumentTypes::kModulationTargetPitch: {
      // The label shows whole semitones: a range of 12.4 reads "-12 st" and "12 st".
      const long range = std::lround(pitchRange);
      bottom = TString(("-" + std::to_string(range) + " st").c_str());
      middle = TString(u"0");
      top = TString((std::to_string(range) + " st").c_str());
      break;
    }
    default:
      bottom = TString(u"0%");
      top = TString(u"100%");
      break;
  }
  bottom = ExpandProductPlaceholders(bottom);
  middle = ExpandProductPlaceholders(middle);
  top = ExpandProductPlaceholders(top);
}

// Decides what is to be seen without painting, in view coordinates. It uses the shown axis, not
// that of the newest answer, so that grid, release line and markers fit the curve on screen.
TSampleModulationPreviewView::TPlan TSampleModulationPreviewView::Plan() const {
  TPlan plan;
  plan.mContent = ContentRect();
  plan.mGraph = GraphRect();
  plan.mPoints = ShownPoints();
  plan.mReleasePoint = ShownReleasePoint();
  const TRectT<int>& graph = plan.mGraph;
  const auto x = [&](double point) { return PointX(graph.mX, graph.mWidth, plan.mPoints, point); };
  plan.mReleaseX = x(plan.mReleasePoint);
  const int target = CurrentTarget();
  plan.mCentreLine =
      target == TInstrumentTypes::kModulationTargetPanning || target == TInstrumentTypes::kModulationTargetPitch;
  const int step = mShownShort ? kShortGridStep : kGridStep;
  // Starts one step in, as the left edge needs no line: a step of 10 over 25 points gives lines at
  // 10 and 20.
  for (int point = step; point < plan.mPoints; point += step) {
    plan.mGridX.push_back(x(point));
  }
  const auto text = [&](TPlanText::TKind kind, const TString& shown, const TRectT<int>& rect) {
    if (!shown.IsEmpty()) {
      plan.mTexts.push_back({kind, shown, rect});
    }
  };
  const TSampleModulationSet* set = SelectedSet();
  if (!set) {
    const TKorvaneInstrument* instrument = mSong ? mSong->SelectedInstrument() : nullptr;
    const bool hasSets = instrument && instrument->SampleGenerator().GetModulationSetCount() > 0;
    text(TPlanText::kCentredMessage,
         ExpandProductPlaceholders(hasSets ? u"No modulation set selected" : u"No modulation present"), graph);
    return plan;
  }
  for (const double marker : mMarkers) {
    plan.mMarkerX.push_back(x(marker));
  }
  bool autoSeek = false;
  if (target == TInstrumentTypes::kModulationTargetPitch) {
    if (const TKorvaneInstrument* instrument = set->OwningInstrument()) {
      const TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
      // One sample with autoseek anywhere in the instrument is enough, whether or not it uses this
      // set. The message then replaces the curve, while the axis labels stay.
      for (int sample = 0; sample < generator.GetSampleCount() && !autoSeek; ++sample) {
        autoSeek = generator.GetSample(sample)->mAutoSeek.Value();
      }
    }
  }
  if (autoSeek) {
    text(TPlanText::kCentredMessage, ExpandProductPlaceholders(u"Pitch modulation disabled\nwith autoseek"), graph);
  } else {
    plan.mDrawsCurve = true;
  }
  const TSampleMixerModulationDevice* mixer = set->GetMixerDevice();
  TString bottom, middle, top;
  AxisLabels(target, mixer ? mixer->mPitchModulationRange.Value() : 12.0f, bottom, middle, top);
  text(TPlanText::kAxisLabel, top, {graph.mX + 4, graph.mY + 4, graph.mWidth - 8, 14});
  // The labels are 14 high and keep 4 pixels of distance: in a graph 100 high they take rows 4 to
  // 18, 32 to 46 just above the centre line, and 82 to 96.
  text(TPlanText::kAxisLabel, middle, {graph.mX + 4, graph.mY + graph.mHeight / 2 - 18, graph.mWidth - 8, 14});
  text(TPlanText::kAxisLabel, bottom, {graph.mX + 4, graph.mY + graph.mHeight - 18, graph.mWidth - 8, 14});
  if (autoSeek) {
    return plan;
  }
  text(TPlanText::kRelease, ExpandProductPlaceholders(u"Release"), {plan.mReleaseX + 1, graph.mY + 4, 14, 100});
  text(TPlanText::kTargetName, PreviewTargetName(target, set), graph);
  // Tested before the missing filter, so that drive in an old filter bank gets this one message
  // even when no filter is selected either.
  if (target == TInstrumentTypes::kModulationTargetDrive && set->mFilterBankVersion.Value() < 3) {
    text(TPlanText::kSubMessage,
         ExpandProductPlaceholders(u"Not supported in old filters.\nUpgrade filters to enable."),
         {graph.mX, graph.mY + 22, graph.mWidth, graph.mHeight});
  } else if (PreviewIsFilterTarget(target) && set->mFilterType.Value() == 0) {
    text(TPlanText::kSubMessage, ExpandProductPlaceholders(u"Disabled - No filter selected."),
         {graph.mX, graph.mY + 18, graph.mWidth, graph.mHeight});
  }
  return plan;
}

// ---- drawing

bool TSampleModulationPreviewView::IsBusyCurve(const float* values, int count, int graphWidth) {
  if (count <= 0 || graphWidth <= 0) {
    return false;
  }
  // Sums, over the points, the swing within about one pixel's width. With 1001 points on 100
  // pixels the window is 10 and the limit 100.1: a curve swinging fully within each window passes
  // it after 101 points, while one slow ramp from 0 to 1 sums to about 9. Below two points per
  // pixel the window is too small to find a swing, so the curve is not busy.
  const double perPixel = double(count - 1) / double(graphWidth);
  const int window = int(perPixel);
  const double limit = double(kPreviewBusyShare) * double(count);
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    const int end = std::min(i + window, count - 1);
    float low = PreviewClamp01(values[i]);
    float high = low;
    for (int j = i + 1; j < end; ++j) {
      const float value = PreviewClamp01(values[j]);
      low = std::min(low, value);
      high = std::max(high, value);
    }
    sum += double(high - low);
    if (sum > limit) {
      return true;
    }
  }
  return false;
}

// A busy curve is drawn as one vertical line per pixel column, from its lowest to its highest
// value there; another is stroked as a polyline. The column form keeps the cost bound to the width
// when a stroke would fold over itself many times per pixel.
void TSampleModulationPreviewView::DrawCurve(TSurface& port, const TRectT<int>& graph, const float* values,
                                             int count, const TColor& colour) {
  if (count <= 0 || graph.mWidth <= 0 || graph.mHeight <= 0) {
    return;
  }
  const double perPixel = double(count - 1) / double(graph.mWidth);
  if (IsBusyCurve(values, count, graph.mWidth)) {
    const TRectT<int> savedClip = port.ClipRect();
    port.IntersectClipRect(graph);
    int begin = 0;
    for (int column = 0; column < graph.mWidth; ++column) {
      // A column begins with the point that ended the previous one, so neighbouring lines meet
      // without gaps: at 10 points per pixel, column 3 covers points 20 to 30.
      const int end = std::min(int(double(column) * perPixel), count - 1);
      float low = PreviewClamp01(values[begin]);
      float high = low;
      for (int i = begin + 1; i <= end; ++i) {
        const float value = PreviewClamp01(values[i]);
        low = std::min(low, value);
        high = std::max(high, value);
      }
      const int top = int(PreviewValueY(graph, high));
      const int bottom = int(PreviewValueY(graph, low));
      // The extra pixel keeps a column visible when its values are all equal and top and bottom
      // coincide.
      port.DrawVerticalLine({graph.mX + column, top}, bottom - top + 1, colour, 1.0f);
      begin = std::max(begin, end);
    }
    port.SetClipRect(savedClip);
    return;
  }
  // Only the stretch under the clip (with a point beyond each end, so that the segments that
  // cross its edges stay as they are) is stroked: the play markers redraw narrow strips.
  const TRectT<int> clip = port.ClipRect();
  const float left = float(clip.mX - 2);
  const float right = float(clip.mX + clip.mWidth + 2);
  std::vector<TPointT<float>> points;
  bool hasBefore = false;
  TPointT<float> before{};
  for (int i = 0; i < count; ++i) {
    // Inside a run of equal values the line is flat: its ends carry it.
    if (i > 0 && i + 1 < count && values[i] == values[i - 1] && values[i] == values[i + 1]) {
      // Of the values 0.5, 0.5, 0.5, 0.5, 0.8 the second and third are skipped. The first and last
      // point of the curve are kept in any case.
      continue;
    }
    const float x = float(graph.mX) + float(std::clamp(double(i) / perPixel, 0.0, double(graph.mWidth)));
    const TPointT<float> point{x, PreviewValueY(graph, values[i])};
    if (x < left) {
      // Overwritten until a point reaches the clip, so just the nearest point on the left is
      // stroked: with left at 98 and points at 80, 90 and 120, the line starts at 90.
      before = point;
      hasBefore = true;
      continue;
    }
    if (hasBefore) {
      points.push_back(before);
      hasBefore = false;
    }
    points.push_back(point);
    // Tested after the point was added, so the segment that crosses the right edge keeps its true
    // slope.
    if (x > right) {
      break;
    }
  }
  if (points.size() >= 2) {
    port.DrawPolyline(points, colour, 1.0f, 1.5f);
  }
}

// Paints from back to front: box, release area, lines, markers, curve, texts. Moving a step
// changes what covers what; the release fill, for example, would hide the grid if it came later.
void TSampleModulationPreviewView::Draw(TSurface& port) {
  TSkin* skin = TSkin::Current();
  const TPlan plan = Plan();
  const TPointT<int> origin{AbsoluteRect().mX, AbsoluteRect().mY};
  const auto absolute = [&](const TRectT<int>& rect) {
    return TRectT<int>{rect.mX + origin.mX, rect.mY + origin.mY, rect.mWidth, rect.mHeight};
  };
  if (skin && plan.mContent.mWidth > 0 && plan.mContent.mHeight > 0) {
    skin->DrawRoundedBox(port, absolute(plan.mContent), TString(), 0, kFontRoleStandard);
  }
  const TRectT<int> graph = absolute(plan.mGraph);
  if (graph.mWidth <= 0 || graph.mHeight <= 0) {
    return;
  }
  // The amount is the share of the background colour, so 0.95 for the release area is the faintest
  // and 0.55 for the labels the strongest.
  const TColor gridColour = PreviewBackToFont(0.9f);
  const TColor boundaryColour = PreviewBackToFont(0.75f);
  const TColor labelColour = PreviewBackToFont(0.55f);
  const TColor releaseFill = PreviewBackToFont(0.95f);
  const TColor fontColour = PreviewSkinColour(&TSkinColors::mMain_Font);
  const TColor backColour = PreviewSkinColour(&TSkinColors::mMain_Back);
  const int releaseX = plan.mReleaseX + origin.mX;
  port.FillRect({releaseX, graph.mY, graph.mX + graph.mWidth - releaseX, graph.mHeight}, releaseFill, 1.0f);
  port.DrawVerticalLine({releaseX, graph.mY}, graph.mHeight, boundaryColour, 1.0f);
  if (plan.mCentreLine) {
    port.DrawHorizontalLine({graph.mX, graph.mY + graph.mHeight / 2}, graph.mWidth, gridColour, 1.0f);
  }
  for (const int x : plan.mGridX) {
    port.DrawVerticalLine({x + origin.mX, graph.mY}, graph.mHeight, gridColour, 1.0f);
  }
  const TColor markerColour = PreviewSkinColour(&TSkinColors::mAutomation_Marker_Play);
  for (const int x : plan.mMarkerX) {
    port.DrawVerticalLine({x + origin.mX, graph.mY}, graph.mHeight, markerColour, 1.0f);
  }
  if (plan.mDrawsCurve && !mShownCurve.empty()) {
    // On the short axis the buffer is longer than the axis, and the values behind its end are not
    // part of the curve.
    const int count = std::min(plan.mPoints, int(mShownCurve.size()));
    DrawCurve(port, graph, mShownCurve.data(), count, fontColour);
  }
  for (const TPlanText& text : plan.mTexts) {
    const TRectT<int> rect = absolute(text.mRect);
    switch (text.mKind) {
      case TPlanText::kAxisLabel:
        DrawTextInRect(port, rect, text.mText, kTextAlignLeft, labelColour, kFontRoleStandard);
        break;
      case TPlanText::kRelease:
        DrawVerticalTextInRect(port, rect, text.mText, kTextAlignLeft, boundaryColour, kFontRoleStandard);
        break;
      case TPlanText::kTargetName:
        // The name lies over the curve in the same font colour; the shadow in the background
        // colour keeps it readable there.
        DrawTextWithShadow(port, rect, text.mText, kTextAlignCentre, fontColour, backColour, kFontRoleStandard);
        break;
      case TPlanText::kSubMessage:
        DrawTextWithShadow(port, rect, text.mText, kTextAlignCentre, labelColour, backColour, kFontRoleStandard);
        break;
      case TPlanText::kCentredMessage:
        // Needs no shadow, because Plan() adds this kind of message only when it leaves the curve
        // out.
        DrawTextInRect(port, rect, text.mText, kTextAlignCentre, fontColour, kFontRoleStandard);
        break;
    }
  }
}
