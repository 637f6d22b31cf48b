/*
 * Builds the envelope device's panel and keeps its editor, toolbar and side controls in step with
 * the device. The constructor binds the widgets to the device's values, registers change notifiers
 * and then runs the update methods once by hand. From then on a tempo sync change leads to new
 * converters and a new grid, and a bypass change to new enabled states. Point edits travel the
 * other way: the envelope view calls back into QuantizePoint, which moves the point before it is
 * used. These callbacks capture the view, so the destructor has to detach them.
 */
#include "views/modulation/SampleEnvelopeModulationDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"
#include "views/modulation/ModulationExternalEditorLink.h"
#include "views/modulation/ModulationPlayCursors.h"
#include "views/modulation/SampleEnvelopeModulationDeviceConverters.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEnvelopeEditorWidth = 408;
constexpr int kEnvelopeEditorHeight = 68;
constexpr int kEditorRowGap = 8;
constexpr int kOuterGap = 4;
constexpr int kExternalSwitchWidth = 109;
constexpr int kControlWidth = 64;
constexpr int kEnvelopeRowHeight = 18;
constexpr int kPairLabelWidth = 45;
constexpr int kEnvelopeValueGridDivisions = 4;
constexpr int kTicksPerBeat = TSampleEnvelopeModulationDeviceTicksToBeatsConverter::kTicksPerBeat;
constexpr float kActiveThreshold = 0.5f;

// Halves go away from zero on both sides: 2.5 becomes floor(3.0) = 3 and -2.5 becomes ceil(-3.0) =
// -3. A plain cast to int would cut towards zero instead.
int EnvelopeRoundHalfAway(double value) { return int(value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5)); }

// Without a song this reports the first beats version (3), so UpdateGrid takes its tempo sync
// branch and not the one for old engines.
int EngineVersion() {
  const TKorvaneSong* song = TKorvaneSong::Instance();
  return song ? song->GlobalSongData().mPlaybackEngineVersion.Value()
              : TSampleEnvelopeModulationDeviceTicksToBeatsConverter::kFirstBeatsEngineVersion;
}

}  // namespace

// ---- the toolbar

TSampleEnvelopeModulationDeviceToolbarView::TSampleEnvelopeModulationDeviceToolbarView(
    TSampleEnvelopeModulationDeviceView* owner, TEnvelopeView* envelopeView, TObservables* observables)
    : TEnvelopeToolbarView(envelopeView, observables, kGroupMask, false), mOwner(owner) {}

// Does nothing once the owning view is gone, which the weak pointer reveals, or when the preset
// has no points, so an empty preset can't wipe the drawn envelope.
void TSampleEnvelopeModulationDeviceToolbarView::PasteEnvelope(const TEnvelope& preset) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleEnvelopeModulationDeviceView* owner = mOwner.Get();
  if (!owner || preset.PointCount() == 0) {
    return;
  }
  TEnvelope& envelope = owner->EnvelopeDevice()->Envelope();
  // Has to be read before Assign, which may replace it with the preset's polarity; the line after
  // Assign puts it back.
  const auto polarity = TEnvelope::TPolarity(envelope.mPolarity.Value());
  envelope.Assign(preset);
  envelope.mPolarity.SetValue(polarity);
  owner->UpdateGrid();
  if (TEnvelopeView* view = EnvelopeView()) {
    view->Invalidate();
  }
}

// ---- the view

TSampleEnvelopeModulationDeviceView::TSampleEnvelopeModulationDeviceView(TSampleEnvelopeModulationDevice* device)
    : TSampleModulationDeviceView(device), mDevice(device) {
  // The outer column holds the editor row as child 0 and the toolbar as child 1; the row in turn
  // holds the envelope view and the side column.
  const TPtr<TColumnRack> outer = new TColumnRack();
  outer->SetMargins(4, 4, 0, 0);
  outer->SetSpacing(kOuterGap, 0);
  const TPtr<TRowRack> editorRow = new TRowRack();
  editorRow->SetMargins(0, 0, 0, 0);
  editorRow->SetSpacing(kEditorRowGap, 0);

  mEnvelopeView = new TEnvelopeView(false);
  mEnvelopeView->mTitle = ExpandProductPlaceholders(u"Instrument Modulation");
  mEnvelopeView->SetEnvelope(&device->Envelope(), TString());
  mEnvelopeView->SetSize(kEnvelopeEditorWidth, kEnvelopeEditorHeight);
  mEnvelopeView->mLengthRange = {kMinLength, kMaxLength};
  // The length reads as a duration (1500 ms is "1.500 s"), not as the last position.
  mEnvelopeView->mLengthAsCount = true;
  // Called for a point that is being created or moved. It captures this without owning it, so the
  // destructor replaces it with an empty handler.
  mEnvelopeView->SetAdjustPointHandler([this](TEnvelope& envelope, TEnvelopePoint& point, int& step) {
    QuantizePoint(envelope, point, step);
  });
  mEnvelopeView->SetPlayMarkerProvider(
      [this](std::vector<TEnvelopePlayMarker>& markers) { markers = PlayPositionMarkers(); });
  editorRow->InsertChild(mEnvelopeView.Get(), 0);

  // Both time converters are created once and kept as members, since TimeConverter hands out raw
  // pointers to whichever one is in use.
  mMsConverter = new TSampleEnvelopeModulationDeviceMsConverter(TRange<float>(float(kMinLength), float(kMaxLength)));
  mTicksConverter = new TSampleEnvelopeModulationDeviceTicksToBeatsConverter(TRange<float>(1.0f, 64.0f));

  // Loop start and end keep their order; loop and sustain markers only where they play.
  mMarkers[0] = new TEnvelopeViewMarker(&device->mLoopStart, TEnvelopeViewMarker::kStartMarker);
  mMarkers[1] = new TEnvelopeViewMarker(&device->mLoopEnd, TEnvelopeViewMarker::kEndMarker);
  mMarkers[2] = new TEnvelopeViewMarker(&device->mSustainPos, TEnvelopeViewMarker::kSingleMarker);
  // Each loop marker must know the other one, so the partners are set after both exist.
  mMarkers[0]->SetPartner(mMarkers[1].Get());
  mMarkers[1]->SetPartner(mMarkers[0].Get());
  for (int kind = 0; kind < 2; ++kind) {
    // Evaluated on demand and not stored, so a marker follows the bypass state and the loop mode
    // without being rebuilt. UpdateEnabledStates invalidates the markers when the bypass changes.
    mMarkers[kind]->SetActiveCondition(
        [this] { return IsDeviceActive() && mDevice->mLoopMode.Value() != TAudioTypes::kLoopModeOff; });
  }
  mMarkers[2]->SetActiveCondition([this] { return IsDeviceActive() && mDevice->mSustainIsActive.Value(); });
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkers) {
    mEnvelopeView->AddMarker(marker.Get());
  }

  const TPtr<TColumnRack> side = new TColumnRack();
  side->SetMargins(0, 0, 0, 0);
  side->SetSpacing(0, 0);
  // The switch has no value of its own: it reads and writes through the two delegates, so its
  // state comes from the external editor link.
  auto* shown = new TLinkedViewValue<bool>(
      this, TDelegate<bool()>(this, &TSampleEnvelopeModulationDeviceView::ExternalEditorShown),
      TDelegate<void(bool)>(this, &TSampleEnvelopeModulationDeviceView::SetExternalEditorShown));
  mExternalSwitch = TModulationExternalEditorLink::NewSwitch(shown, kExternalSwitchWidth);
  side->InsertChild(mExternalSwitch.Get(), side->ChildCount());

  mLoopMenu = new TPopUpMenu(&device->mLoopMode);
  mLoopMenu->mSeparatorAfterFirst = true;
  mLoopMenu->SetSize(kControlWidth, kEnvelopeRowHeight);
  const TPtr<TViewPair> loop = new TViewPair(ExpandProductPlaceholders(u"Loop"), mLoopMenu.Get(), kPairLabelWidth);
  side->InsertChild(loop.Get(), side->ChildCount());

  // Goes through SustainShown instead of binding mSustainIsActive directly, because the switch has
  // to read as off while the device is bypassed.
  auto* sustain =
      new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TSampleEnvelopeModulationDeviceView::SustainShown),
                                 TDelegate<void(bool)>(this, &TSampleEnvelopeModulationDeviceView::SetSustainShown));
  mSustainSwitch = new TSwitchButton<bool>(sustain, 0);
  mSustainSwitch->SetSize(kControlWidth, kEnvelopeRowHeight);
  const TPtr<TViewPair> sustainPair =
      new TViewPair(ExpandProductPlaceholders(u"Sustain"), mSustainSwitch.Get(), kPairLabelWidth);
  side->InsertChild(sustainPair.Get(), side->ChildCount());

  // The target is read once, during construction. For other targets mReleaseBox stays null, and
  // UpdateEnabledStates checks for that.
  if (device->mTarget.Value() == TInstrumentTypes::kModulationTargetVolume) {
    mReleaseBox = new TValueBox<float>(&device->Decay().mValue, TRange<float>(0.0f, float(kMaxDecay)));
    mReleaseBox->SetSize(kControlWidth, kEnvelopeRowHeight);
    mReleaseCell = new TViewPair(ExpandProductPlaceholders(u"Release"), mReleaseBox.Get(), kPairLabelWidth);
  } else {
    // Only the volume envelope has a release; the cell keeps the column's rows in place.
    mReleaseCell = new TView();
    mReleaseCell->SetSize(1, kEnvelopeRowHeight);
  }
  side->InsertChild(mReleaseCell.Get(), side->ChildCount());
  // Layout runs from the inside out: side column, editor row, then the outer column, whose
  // resulting width sizes the frame in BuildModulationFrame.
  side->LayoutChildren();
  editorRow->InsertChild(side.Get(), 1);
  editorRow->LayoutChildren();
  outer->InsertChild(editorRow.Get(), 0);

  mObservables = new TEnvelopeToolbarView::TObservables();
  mObservables->mSnapTimeNames = {ExpandProductPlaceholders(u"Grid"), ExpandProductPlaceholders(u"Lines"),
                                  ExpandProductPlaceholders(u"Beats")};
  // The toolbar works directly on the preference values, so its snap settings are the ones
  // QuantizePoint reads. Without preferences these pointers are not set here, which is why
  // UpdateConverters tests mpSnapTime before using it.
  if (TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance()) {
    mObservables->mpSnapTimeEnabled = &prefs->mModulationEnvelopeSnapXEnabled;
    mObservables->mpSnapTime = &prefs->mModulationEnvelopeSnapXMode;
    mObservables->mpSnapValueEnabled = &prefs->mModulationEnvelopeSnapYEnabled;
    mObservables->mpSnapValueDivisions = &prefs->mModulationEnvelopeSnapYDivisions;
    // At(0) needs at least one entry, hence the count check; the first entry is the one offered as
    // presets.
    if (prefs->InstrumentEnvelopePresets().Count() > 0) {
      mObservables->mpPresets = prefs->InstrumentEnvelopePresets().At(0);
    }
  }
  mToolbar = new TSampleEnvelopeModulationDeviceToolbarView(this, mEnvelopeView.Get(), mObservables.Get());
  outer->InsertChild(mToolbar.Get(), 1);
  outer->LayoutChildren();

  BuildModulationFrame(outer->Width());
  outer->SetPosition(0, kControlsTop);
  AddToContent(outer.Get());

  // Created after the point handler was installed, so QuantizePoint and the switch's delegates
  // treat a null link as "not shown".
  mExternalEditor = new TModulationExternalEditorLink(device, device->EditorHooks(), mEnvelopeView.Get(), u"Envelope");
  device->Envelope().mLength.AddDidChangeNotifier<&TSampleEnvelopeModulationDeviceView::UpdateGrid>(this);
  device->mBipolar.AddDidChangeNotifier<&TSampleEnvelopeModulationDeviceView::UpdateConverters>(this);
  device->mTempoSynced.AddDidChangeNotifier<&TSampleEnvelopeModulationDeviceView::OnTempoSyncedChanged>(this);
  device->IsActiveParameter()
      ->mValue.AddDidChangeNotifier<&TSampleEnvelopeModulationDeviceView::UpdateEnabledStates>(this);
  // The notifiers report later changes, so the starting state is applied by hand. This must follow
  // the creation of the toolbar, the observables and the markers, which these methods use without
  // a null check.
  UpdateConverters();
  UpdateGrid();
  UpdateEnabledStates();
}

// The envelope view and the markers are reference counted and may be held elsewhere after this
// view has gone. Clearing their callbacks first keeps them from calling into a destroyed object.
TSampleEnvelopeModulationDeviceView::~TSampleEnvelopeModulationDeviceView() {
  mEnvelopeView->SetPlayMarkerProvider({});
  mEnvelopeView->SetAdjustPointHandler({});
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkers) {
    marker->SetActiveCondition(nullptr);
  }
  // Hooks cleared and a shown editor hidden after the current event.
  mExternalEditor = nullptr;
}

TValueConverter<float>* TSampleEnvelopeModulationDeviceView::TimeConverter() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mDevice->mTempoSynced.Value() ? static_cast<TValueConverter<float>*>(mTicksConverter.Get())
                                       : static_cast<TValueConverter<float>*>(mMsConverter.Get());
}

// Picks the value format from the polarity and the time format from the tempo sync, then passes
// both to the editor and the toolbar. It runs on a change of either setting, and a fresh value
// converter is made each time because its range differs.
void TSampleEnvelopeModulationDeviceView::UpdateConverters() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool bipolar = mDevice->mBipolar.Value();
  // Bipolar changes the converter's range to -1..1, while the value range passed on below stays
  // 0..1. The stored points are not touched.
  mValueConverter = new TValueConverter<float>(TRange<float>(bipolar ? -1.0f : 0.0f, 1.0f), TString(), TString(),
                                               TString(u"%.3f"), TString(u"%g"));
  const bool synced = mDevice->mTempoSynced.Value();
  if (synced) {
    mObservables->mSnapTimeNames = {ExpandProductPlaceholders(u"Grid"), ExpandProductPlaceholders(u"Lines"),
                                    ExpandProductPlaceholders(u"Beats")};
  } else {
    // Lines and beats mean nothing to a time in milliseconds.
    mObservables->mSnapTimeNames = {ExpandProductPlaceholders(u"Grid")};
    // The name list now has one entry, so a mode of 1 or 2 would point past its end. The value
    // belongs to the shared preferences: the reset to 0 is not undone when tempo sync comes back.
    if (TValue<int>* mode = mObservables->mpSnapTime.Get(); mode && mode->Value() > 0) {
      mode->SetValue(0);
    }
  }
  mEnvelopeView->SetValueFormat(mValueConverter.Get(), mValueConverter.Get(), {0.0f, 1.0f}, TimeConverter(), 0);
  mEnvelopeView->mLengthRange = {kMinLength, kMaxLength};
  mEnvelopeView->SetValueGridDivisions(float(kEnvelopeValueGridDivisions));
  mToolbar->SetTimeConverter(TimeConverter());
  mToolbar->SetValueBoxFormat({0.0f, 1.0f}, mValueConverter.Get(), mValueConverter.Get());
}

// Sets the editor's grid spacing and time divisor. A new engine gets 4 ticks with 256 per beat
// while synced, or 100 ms with 1000 per second; an old one takes its grid from the song's ticks
// per line, whatever the tempo sync says.
void TSampleEnvelopeModulationDeviceView::UpdateGrid() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (EngineVersion() >= TSampleEnvelopeModulationDeviceTicksToBeatsConverter::kFirstBeatsEngineVersion) {
    const bool synced = mDevice->mTempoSynced.Value();
    mEnvelopeView->SetGridBase(1.0f, synced ? 4.0f : 100.0f);
    mEnvelopeView->SetTimeDivisor(synced ? kTicksPerBeat : 1000);
  } else {
    const TKorvaneSong* song = TKorvaneSong::Instance();
    const int ticksPerLine = song ? song->GlobalSongData().mTicksPerLine.Value() : 12;
    // With 12 ticks per line the base is 12 * 256 / 24 = 128, with 6 it is 64. Without a song 12
    // is assumed.
    mEnvelopeView->SetGridBase(1.0f, float(ticksPerLine) * float(kTicksPerBeat) / 24.0f);
    mEnvelopeView->SetTimeDivisor(1);
  }
}

// First chooses a step, from the snap preferences while the external editor is shown and otherwise
// from the envelope's length, then rounds the time to it in one shared place at the end. The value
// is changed in the external case only.
void TSampleEnvelopeModulationDeviceView::QuantizePoint(TEnvelope& envelope, TEnvelopePoint& point, int& step) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int length = envelope.mLength.Value();
  const TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  const bool external = mExternalEditor && mExternalEditor->IsShown();
  if (external) {
    step = envelope.TimeQuantum();
    if (prefs && prefs->mModulationEnvelopeSnapXEnabled.Value()) {
      switch (int(prefs->mModulationEnvelopeSnapXMode.Value())) {
        case 0:
          // Mode 0 moves the time onto the view's grid, as set by UpdateGrid, and leaves step at
          // the envelope's own quantum.
          point.mTime = EnvelopeRoundHalfAway(mEnvelopeView->SnapTime(point.mTime));
          break;
        case 1: {
          const TKorvaneSong* song = TKorvaneSong::Instance();
          const int linesPerBeat = song ? std::max(1, song->GlobalSongData().mLinesPerBeat.Value()) : 4;
          // 4 lines per beat give 256 / 4 = 64 ticks; 3 lines give 85.33, rounded to 85. The lower
          // bound of 1 above prevents a division by zero.
          step = EnvelopeRoundHalfAway(double(kTicksPerBeat) / double(linesPerBeat));
          break;
        }
        default:
          step = kTicksPerBeat;
          break;
      }
    }
    if (prefs && prefs->mModulationEnvelopeSnapYEnabled.Value()) {
      const int divisions = std::max(1, prefs->mModulationEnvelopeSnapYDivisions.Value());
      // With 4 divisions a value of 0.7 becomes 2.8, rounds to 3 and ends as 0.75. This works
      // independently of the time snap.
      point.mValue = std::clamp(float(EnvelopeRoundHalfAway(double(point.mValue) * divisions)) / float(divisions), 0.0f, 1.0f);
    }
  } else if (mDevice->mTempoSynced.Value()) {
    // Longer envelopes get coarser steps: 16 ticks from 4096 on, 4 below 1024 and 8 between.
    step = length >= 4096 ? 16 : length < 1024 ? 4 : 8;
  } else {
    step = length >= 5000 ? 20 : length < 1000 ? 5 : 10;
  }
  // A step finer than the envelope's quantum is raised to it, whichever branch chose it.
  step = std::max(step, envelope.TimeQuantum());
  if (step > 1) {
    const int snapped = EnvelopeRoundHalfAway(double(point.mTime) / double(step)) * step;
    // The last position is length - 1, so rounding up can end off the grid: with length 1000 and
    // step 10, time 998 rounds to 1000 and is limited to 999.
    point.mTime = std::clamp(snapped, 0, std::max(0, length - 1));
  }
}

std::vector<TEnvelopePlayMarker> TSampleEnvelopeModulationDeviceView::PlayPositionMarkers() const {
  return ModulationDevicePlayCursors(PlayPositions(), *mDevice, mDevice->Envelope().mLength.Value());
}

// The active parameter holds a float, so anything above 0.5 counts as on.
bool TSampleEnvelopeModulationDeviceView::IsDeviceActive() const {
  return mDevice->IsActiveParameter()->mValue.Value() > kActiveThreshold;
}

void TSampleEnvelopeModulationDeviceView::UpdateEnabledStates() {
  const bool active = IsDeviceActive();
  mLoopMenu->SetEnabled(active);
  mSustainSwitch->SetEnabled(active);
  if (mReleaseBox) {
    mReleaseBox->SetEnabled(active);
  }
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkers) {
    // The markers' conditions depend on the active state, so they need a redraw although their
    // positions are unchanged.
    marker->Invalidate();
  }
  // Makes the sustain switch read SustainShown again, whose result depends on the active state
  // too.
  RefreshLinkedValues();
}

// While bypassed this is false although the stored setting may be true, so the setting reappears
// when the device is switched on again.
bool TSampleEnvelopeModulationDeviceView::SustainShown() { return IsDeviceActive() && mDevice->mSustainIsActive.Value(); }

void TSampleEnvelopeModulationDeviceView::SetSustainShown(bool on) { mDevice->mSustainIsActive = on; }

bool TSampleEnvelopeModulationDeviceView::ExternalEditorShown() { return mExternalEditor && mExternalEditor->IsShown(); }

void TSampleEnvelopeModulationDeviceView::SetExternalEditorShown(bool shown) {
  if (mExternalEditor) {
    mExternalEditor->SetShown(shown);
  }
}

void TSampleEnvelopeModulationDeviceView::OnTempoSyncedChanged() {
  UpdateConverters();
  UpdateGrid();
}
