/*
 * Builds and runs the editor of one legacy modulation device. The constructor lays out an envelope
 * column and a side column on the left, and LFOs, follower and meters on the right, with the
 * device's target deciding which parts exist. Controls either bind straight to the device's values
 * or go through getter and setter pairs of the view, so the edited state lives in the device.
 * Changes come back through notifiers, which recompute the enabled states and make the linked
 * controls read again. The envelope editor calls into the view to quantize points and to fetch
 * play cursors, and the destructor unhooks those callbacks first.
 */
#include "views/modulation/SampleCompatibilityModulationDeviceView.h"

#include "base/desktop/MessageBoxes.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/PanValueConverter.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"
#include "views/modulation/ModulationExternalEditorLink.h"
#include "views/modulation/ModulationPlayCursors.h"
#include "views/modulation/SampleModulationMeterView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLegacyEditorWidth = 320;
constexpr int kLegacyEditorHeight = 68;
constexpr int kLegacyRowHeight = 18;
constexpr int kLegacyControlWidth = 64;
constexpr int kLegacyPointBoxWidth = 88;
constexpr int kLegacyChooserWidth = 60;
// The aligner mode that spreads its children over its width.
constexpr int kLegacyAlignerSpread = 3;
constexpr int kLegacyLabelWidth = 45;
constexpr int kLegacyLfoLabelWidth = 60;
constexpr int kLegacySliderWidth = 108;
constexpr int kLegacySwitchWidth = 109;
constexpr int kLegacyUpgradeWidth = 60;
constexpr int kLegacyDefaultTicksPerLine = 24;
constexpr float kLegacyDefaultDecay = 128.0f;
constexpr int kLegacySemitones = 24;
constexpr float kLegacyActiveThreshold = 0.5f;

int LegacyRound(double value) { return int(value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5)); }

// The active state is a float parameter, so it is compared with a threshold; a value of exactly
// 0.5 counts as off.
bool IsDeviceActive(const TSampleCompatibilityModulationDevice& device) {
  return device.IsActiveParameter()->mValue.Value() > kLegacyActiveThreshold;
}

TPtr<TColumnRack> NewPlainColumn() {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetMargins(0, 0, 0, 0);
  column->SetSpacing(0, 0);
  return column;
}

// A labelled value box on the parameter's value, with its mapping frame.
TPtr<TValueBox<float>> AppendParameterBox(TColumnRack& column, const char16_t* label,
                                          TSampleModulationDeviceParameter& parameter, float minimum, float maximum) {
  // The box edits the value inside the parameter, while the mapping frame gets the whole
  // parameter. The box is returned rather than the labelled pair because the callers keep it to
  // enable and disable it later. Rows are appended, so the order of the calls is the order from
  // top to bottom.
  TPtr<TValueBox<float>> box = new TValueBox<float>(&parameter.mValue, TRange<float>(minimum, maximum));
  box->SetSize(kLegacyChooserWidth, kLegacyRowHeight);
  box->SetMappingFrame(new TMidiMappingFrame(&parameter));
  const TPtr<TViewPair> pair = new TViewPair(ExpandProductPlaceholders(label), box.Get(), kLegacyLfoLabelWidth);
  column.InsertChild(pair.Get(), column.ChildCount());
  return box;
}

// Call this after the last row is in: the layout fixes the rack's size, and the view copies that
// size once. A row added later would not be counted.
void TakeRackSize(TView& view, TColumnRack& rack) {
  rack.LayoutChildren();
  view.InsertChild(&rack, 0);
  view.SetSize(rack.Width(), rack.Height());
}

}  // namespace

// ---- one LFO

TSampleCompatibilityModulationDeviceView::TLfoView::TLfoView(TSampleCompatibilityModulationDevice* device, bool firstLfo)
    : mFirstLfo(firstLfo), mDevice(device) {
  const TPtr<TColumnRack> rack = NewPlainColumn();
  // The menu works on entry numbers and the device stores a mode that is one lower, so the menu
  // goes through Mode and SetMode instead of binding to the stored value.
  auto* mode = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TLfoView::Mode),
                                         TDelegate<void(int)>(this, &TLfoView::SetMode));
  mModeMenu = new TPopUpMenu(mode);
  // The order of these items is part of the stored format, because SetMode derives the mode from
  // the position alone. New items in the middle would change what existing modes select.
  mModeMenu->SetItems({ExpandProductPlaceholders(u"Off"), ExpandProductPlaceholders(u"Sin"),
                       ExpandProductPlaceholders(u"Saw"), ExpandProductPlaceholders(u"Pulse"),
                       ExpandProductPlaceholders(u"Random")});
  mModeMenu->mSeparatorAfterFirst = true;
  mModeMenu->SetSize(kLegacyChooserWidth, kLegacyRowHeight);
  const TPtr<TViewPair> modePair =
      new TViewPair(ExpandProductPlaceholders(firstLfo ? u"LFO 1" : u"LFO 2"), mModeMenu.Get(), kLegacyLfoLabelWidth);
  rack->InsertChild(modePair.Get(), 0);
  // Boxes() exposes these in the order phase, frequency, amount. The LFO amount starts at zero,
  // unlike the follower's, which also takes negative values.
  mBoxes.push_back(AppendParameterBox(*rack, u"Phase", firstLfo ? device->Lfo1Dephase() : device->Lfo2Dephase(),
                                      0.0f, 180.0f));
  mBoxes.push_back(AppendParameterBox(*rack, u"Frequency",
                                      firstLfo ? device->Lfo1Frequency() : device->Lfo2Frequency(), 0.0f, 127.0f));
  mBoxes.push_back(AppendParameterBox(*rack, u"Amount", firstLfo ? device->Lfo1Amplitude() : device->Lfo2Amplitude(),
                                      0.0f, 127.0f));
  TakeRackSize(*this, *rack);
  (firstLfo ? device->mLfo1Mode : device->mLfo2Mode).AddDidChangeNotifier<&TLfoView::RefreshValuesAndStates>(this);
  // The enabled state depends on both the LFO's mode and the device's active parameter, so both
  // are observed with the same handler.
  device->IsActiveParameter()->mValue.AddDidChangeNotifier<&TLfoView::RefreshValuesAndStates>(this);
  // The notifiers report changes only, so the starting state has to be set by hand.
  UpdateEnabledStates();
}

// Defined here because the header only forward-declares the widget types that the members point
// to.
TSampleCompatibilityModulationDeviceView::TLfoView::~TLfoView() = default;

// A stored -1 gives entry 0, "Off"; a stored 0 gives entry 1, "Sin"; a stored 3 gives entry 4,
// "Random". SetMode is the exact inverse, and the two must change together.
int TSampleCompatibilityModulationDeviceView::TLfoView::Mode() {
  return (mFirstLfo ? mDevice->mLfo1Mode : mDevice->mLfo2Mode).Value() + 1;
}

void TSampleCompatibilityModulationDeviceView::TLfoView::SetMode(int entry) {
  // Entry 0 is "Off", the others the waves in order.
  (mFirstLfo ? mDevice->mLfo1Mode : mDevice->mLfo2Mode) = entry - 1;
}

// The boxes need an active device and a running LFO. The mode menu is not among them, so an LFO
// that is off can still be switched on.
void TSampleCompatibilityModulationDeviceView::TLfoView::UpdateEnabledStates() {
  const bool on = IsDeviceActive(*mDevice) &&
                  (mFirstLfo ? mDevice->mLfo1Mode : mDevice->mLfo2Mode).Value() !=
                      TSampleCompatibilityModulationDevice::kLfoOff;
  for (const TPtr<TValueBox<float>>& box : mBoxes) {
    box->SetEnabled(on);
  }
}

// The menu shows its mode through the linked value, so it is told to read again when the mode
// changes from elsewhere, such as an undo.
void TSampleCompatibilityModulationDeviceView::TLfoView::RefreshValuesAndStates() {
  RefreshLinkedValues();
  UpdateEnabledStates();
}

// ---- the follower

TSampleCompatibilityModulationDeviceView::TAutoAmpView::TAutoAmpView(TSampleCompatibilityModulationDevice* device)
    : mDevice(device) {
  const TPtr<TColumnRack> rack = NewPlainColumn();
  // This switch binds directly to the device's flag, so the notifiers below need to update only
  // the boxes and no linked value.
  const TPtr<TSwitchButton<bool>> follower = new TSwitchButton<bool>(&device->mAutoAmpIsActive, 0);
  follower->SetSize(kLegacyChooserWidth, kLegacyRowHeight);
  const TPtr<TViewPair> pair =
      new TViewPair(ExpandProductPlaceholders(u"Follower"), follower.Get(), kLegacyLfoLabelWidth);
  rack->InsertChild(pair.Get(), 0);
  // Attack and release start at 1, not 0. The amount is signed, so the follower can push in either
  // direction.
  mBoxes.push_back(AppendParameterBox(*rack, u"Attack", device->AutoAmpAttack(), 1.0f, 255.0f));
  mBoxes.push_back(AppendParameterBox(*rack, u"Release", device->AutoAmpRelease(), 1.0f, 255.0f));
  mBoxes.push_back(AppendParameterBox(*rack, u"Amount", device->AutoAmpAmount(), -127.0f, 127.0f));
  TakeRackSize(*this, *rack);
  device->mAutoAmpIsActive.AddDidChangeNotifier<&TAutoAmpView::UpdateEnabledStates>(this);
  device->IsActiveParameter()->mValue.AddDidChangeNotifier<&TAutoAmpView::UpdateEnabledStates>(this);
  UpdateEnabledStates();
}

TSampleCompatibilityModulationDeviceView::TAutoAmpView::~TAutoAmpView() = default;

// The follower's own switch is left out, so it stays usable while its boxes are disabled.
void TSampleCompatibilityModulationDeviceView::TAutoAmpView::UpdateEnabledStates() {
  const bool on = IsDeviceActive(*mDevice) && mDevice->mAutoAmpIsActive.Value();
  for (const TPtr<TValueBox<float>>& box : mBoxes) {
    box->SetEnabled(on);
  }
}

// ---- the view

TSampleCompatibilityModulationDeviceView::TSampleCompatibilityModulationDeviceView(
    TSampleCompatibilityModulationDevice* device)
    : TSampleModulationDeviceView(device), mDevice(device) {
  // Read once: the target decides below whether there are release controls and what the right side
  // holds, so the set of controls belongs to the target the view was built for.
  const int target = device->mTarget.Value();
  const TPtr<TRowRack> left = new TRowRack();
  left->SetMargins(4, 4, 0, 0);
  left->SetSpacing(4, 0);

  // ---- the envelope
  const TPtr<TColumnRack> envelopeColumn = new TColumnRack();
  envelopeColumn->SetMargins(0, 0, 0, 0);
  envelopeColumn->SetSpacing(0, 2);
  mEnvelopeView = new TEnvelopeView(false);
  mEnvelopeView->mTitle = ExpandProductPlaceholders(u"Instrument Vol/Pan/Pitch Modulation");
  mEnvelopeView->SetSize(kLegacyEditorWidth, kLegacyEditorHeight);
  // The same limits as those of the length box, so both ways of editing the length accept the same
  // values.
  mEnvelopeView->mLengthRange = {kMinLength, kMaxLength};
  // The editor passes the point by reference and QuantizePoint changes it in place. The lambda
  // captures this view, which is why the destructor clears it.
  mEnvelopeView->SetAdjustPointHandler([this](TEnvelope& envelope, TEnvelopePoint& point, int& step) {
    QuantizePoint(envelope, point, step);
  });
  mEnvelopeView->SetPlayMarkerProvider([this](std::vector<TEnvelopePlayMarker>& markers) {
    // Emptied first, so that cursors from an earlier call do not remain when the target shows no
    // envelope.
    markers.clear();
    // A target that shows no envelope shows no cursors along it either.
    if (ShowsEnvelope()) {
      markers = ModulationDevicePlayCursors(PlayPositions(), *mDevice, mDevice->Envelope().mLength.Value());
    }
  });

  const TPtr<TRowRack> firstRow = new TRowRack();
  firstRow->SetMargins(0, 0, 0, 0);
  firstRow->SetSpacing(4, 4);
  mEnvelopeSwitch = new TSwitchButton<bool>(&device->mEnvelopeIsActive, 0);
  mEnvelopeSwitch->SetSize(kLegacyControlWidth, kLegacyRowHeight);
  firstRow->InsertChild(mEnvelopeSwitch.Get(), 0);
  // The value belongs to whichever point is selected in the editor, not to a fixed value of the
  // device, so the box reads and writes it through the view. It works on the raw 0 to 1 range;
  // SetValueDisplay adds a converter for the targets that have a unit.
  auto* pointValue = new TLinkedViewValue<float>(
      this, TDelegate<float()>(this, &TSampleCompatibilityModulationDeviceView::SelectedPointValue),
      TDelegate<void(float)>(this, &TSampleCompatibilityModulationDeviceView::SetSelectedPointValue));
  mPointValueBox = new TValueBox<float>(pointValue, TRange<float>(0.0f, 1.0f));
  mPointValueBox->SetSize(kLegacyPointBoxWidth, kLegacyRowHeight);
  mPointValueBox->mTextStyle = 0;
  firstRow->InsertChild(mPointValueBox.Get(), 1);
  firstRow->LayoutChildren();

  const TPtr<TRowRack> secondRow = new TRowRack();
  secondRow->SetMargins(0, 0, 0, 0);
  secondRow->SetSpacing(4, 4);
  mTypeMenu = new TPopUpMenu(&device->Envelope().mPlayMode);
  mTypeMenu->SetSize(kLegacyChooserWidth, kLegacyRowHeight);
  mTypeMenu->SetTooltip(ExpandProductPlaceholders(u"Define the envelope type."));
  secondRow->InsertChild(mTypeMenu.Get(), 0);
  mLengthBox = new TValueBox<int>(&device->Envelope().mLength, TRange<int>(kMinLength, kMaxLength), 1);
  mLengthBox->SetSize(kLegacyControlWidth, kLegacyRowHeight);
  mLengthBox->SetTooltip(ExpandProductPlaceholders(u"Define the envelope length."));
  secondRow->InsertChild(mLengthBox.Get(), 1);
  secondRow->LayoutChildren();
  // The two rows share one line above the editor, spread over its width: stacked, they would
  // push the editor's lower part out of the device's fixed-height frame.
  const TPtr<THorizontalAligner> controls = new THorizontalAligner(kLegacyAlignerSpread);
  controls->InsertChild(firstRow.Get(), 0);
  controls->InsertChild(secondRow.Get(), 1);
  controls->SetSize(kLegacyEditorWidth, kLegacyRowHeight);
  envelopeColumn->InsertChild(controls.Get(), 0);
  envelopeColumn->InsertChild(mEnvelopeView.Get(), 1);
  envelopeColumn->LayoutChildren();
  left->InsertChild(envelopeColumn.Get(), 0);

  // The index is what Marker(kind) takes: 0 for loop start, 1 for loop end, 2 for sustain.
  mMarkers[0] = new TEnvelopeViewMarker(&device->mEnvelopeLoopStart, TEnvelopeViewMarker::kStartMarker);
  mMarkers[1] = new TEnvelopeViewMarker(&device->mEnvelopeLoopEnd, TEnvelopeViewMarker::kEndMarker);
  mMarkers[2] = new TEnvelopeViewMarker(&device->mEnvelopeSustainPos, TEnvelopeViewMarker::kSingleMarker);
  // The loop markers are tied in both directions, so each knows the other end of the loop.
  mMarkers[0]->SetPartner(mMarkers[1].Get());
  mMarkers[1]->SetPartner(mMarkers[0].Get());
  // Only the loop pair shares this condition; the sustain marker gets its own below. Conditions
  // read the device when asked, so no copy of the state can go stale, but the markers must be
  // invalidated when that state changes, which UpdateEnabledStates does.
  for (int kind = 0; kind < 2; ++kind) {
    mMarkers[kind]->SetActiveCondition(
        [this] { return IsEnvelopeOn() && mDevice->mEnvelopeLoopMode.Value() != TAudioTypes::kLoopModeOff; });
  }
  mMarkers[2]->SetActiveCondition([this] { return IsEnvelopeOn() && mDevice->mEnvelopeSustainIsActive.Value(); });
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkers) {
    mEnvelopeView->AddMarker(marker.Get());
  }

  // ---- the side column
  const TPtr<TColumnRack> side = NewPlainColumn();
  // The link object is created only at the end of the constructor, so until then the getter finds
  // mExternalEditor null and reports false.
  auto* shown = new TLinkedViewValue<bool>(
      this, TDelegate<bool()>(this, &TSampleCompatibilityModulationDeviceView::ExternalEditorShown),
      TDelegate<void(bool)>(this, &TSampleCompatibilityModulationDeviceView::SetExternalEditorShown));
  mExternalSwitch = TModulationExternalEditorLink::NewSwitch(shown, kLegacySwitchWidth);
  side->InsertChild(mExternalSwitch.Get(), side->ChildCount());
  mLoopMenu = new TPopUpMenu(&device->mEnvelopeLoopMode);
  mLoopMenu->mSeparatorAfterFirst = true;
  mLoopMenu->SetSize(kLegacyControlWidth, kLegacyRowHeight);
  const TPtr<TViewPair> loop = new TViewPair(ExpandProductPlaceholders(u"Loop"), mLoopMenu.Get(), kLegacyLabelWidth);
  side->InsertChild(loop.Get(), side->ChildCount());
  // Not bound directly to the device's flag: the switch shows off while the envelope or the device
  // is off, although the stored flag keeps its value.
  auto* sustain = new TLinkedViewValue<bool>(
      this, TDelegate<bool()>(this, &TSampleCompatibilityModulationDeviceView::SustainShown),
      TDelegate<void(bool)>(this, &TSampleCompatibilityModulationDeviceView::SetSustainShown));
  mSustainSwitch = new TSwitchButton<bool>(sustain, 0);
  mSustainSwitch->SetSize(kLegacyControlWidth, kLegacyRowHeight);
  const TPtr<TViewPair> sustainPair =
      new TViewPair(ExpandProductPlaceholders(u"Sustain"), mSustainSwitch.Get(), kLegacyLabelWidth);
  side->InsertChild(sustainPair.Get(), side->ChildCount());
  // Only Volume gets a release. For the other targets mReleaseBox and mReleaseSlider stay null,
  // which UpdateEnabledStates checks for.
  if (target == TInstrumentTypes::kModulationTargetVolume) {
    mReleaseBox = new TValueBox<float>(&device->EnvelopeDecay().mValue, TRange<float>(0.0f, 4095.0f));
    mReleaseBox->SetSize(kLegacyControlWidth, kLegacyRowHeight);
    const TPtr<TViewPair> release =
        new TViewPair(ExpandProductPlaceholders(u"Release"), mReleaseBox.Get(), kLegacyLabelWidth);
    side->InsertChild(release.Get(), side->ChildCount());
    // Box and slider edit the same decay value, so their ranges must stay equal.
    mReleaseSlider =
        new TSlider<float>(&device->EnvelopeDecay().mValue, TRange<float>(0.0f, 4095.0f), kLegacyDefaultDecay, 0);
    mReleaseSlider->SetSize(kLegacySliderWidth, kLegacyRowHeight);
    side->InsertChild(mReleaseSlider.Get(), side->ChildCount());
  }
  side->LayoutChildren();
  left->InsertChild(side.Get(), 1);
  left->LayoutChildren();

  // ---- the LFOs, the follower and their meters
  const TPtr<TRowRack> right = new TRowRack();
  right->SetMargins(0, 0, 0, 0);
  right->SetSpacing(0, 2);
  // Appends a meter that reads its value through the given getter. mMeters follows the order of
  // the calls, so the LFO meter comes first and the follower's, where there is one, second. The
  // lambda captures locals by reference and must not be kept beyond the constructor.
  const auto addMeter = [&](TDelegate<float()> getter, bool unipolar) {
    auto* published = new TConstLinkedViewValue<float>(this, getter);
    TPtr<TSampleModulationMeterView> meter = new TSampleModulationMeterView(published, unipolar);
    right->InsertChild(meter.Get(), right->ChildCount());
    mMeters.push_back(meter);
  };
  const auto addSpacer = [&] {
    const TPtr<TView> spacer = new TView();
    spacer->SetSize(4, 1);
    right->InsertChild(spacer.Get(), right->ChildCount());
  };
  mLfoViews.push_back(new TLfoView(device, true));
  right->InsertChild(mLfoViews[0].Get(), 0);
  // Relies on the numeric order of the target constants. Targets below Cutoff get two LFOs that
  // share one averaging meter; from Cutoff on there is one LFO and the follower, each with its own
  // meter.
  if (target < TInstrumentTypes::kModulationTargetCutoff) {
    addMeter(TDelegate<float()>(this, &TSampleCompatibilityModulationDeviceView::AverageLfoValue), false);
    addSpacer();
    mLfoViews.push_back(new TLfoView(device, false));
    right->InsertChild(mLfoViews[1].Get(), right->ChildCount());
  } else {
    addMeter(TDelegate<float()>(this, &TSampleCompatibilityModulationDeviceView::Lfo1Value), false);
    addSpacer();
    mAutoAmpView = new TAutoAmpView(device);
    right->InsertChild(mAutoAmpView.Get(), right->ChildCount());
    addMeter(TDelegate<float()>(this, &TSampleCompatibilityModulationDeviceView::FollowerValue), true);
  }
  right->LayoutChildren();

  // Needs the envelope view and the point value box, so it has to come after both are created.
  SetValueDisplay();
  // The frame takes its width from the two racks, so both must be laid out before this, and their
  // contents are added after it. The width is two more than the racks need side by side.
  BuildFrame(left->Width() + right->Width() + 2);
  left->SetPosition(0, kControlsTop);
  AddToContent(left.Get());
  right->SetPosition(left->Width(), kControlsTop);
  AddToContent(right.Get());

  mExternalEditor = new TModulationExternalEditorLink(device, mEditorHooks, mEnvelopeView.Get(), u"Envelope");
  // These five values feed the grid, the enabled states, the sustain switch and the marker
  // conditions. They share one handler, which tells them apart by sender where needed.
  device->Envelope().mLength.AddNotifier(this, &TSampleCompatibilityModulationDeviceView::OnDeviceStateChanged);
  device->mEnvelopeIsActive.AddNotifier(this, &TSampleCompatibilityModulationDeviceView::OnDeviceStateChanged);
  device->mEnvelopeLoopMode.AddNotifier(this, &TSampleCompatibilityModulationDeviceView::OnDeviceStateChanged);
  device->mEnvelopeSustainIsActive.AddNotifier(this, &TSampleCompatibilityModulationDeviceView::OnDeviceStateChanged);
  device->IsActiveParameter()->mValue.AddNotifier(this, &TSampleCompatibilityModulationDeviceView::OnDeviceStateChanged);
  // The first pass by hand, since the notifiers fire only on later changes. It also replaces the
  // initial grid step with the one that fits the song.
  UpdateGrid();
  UpdateEnabledStates();
}

// The handlers and conditions capture this view, so they are dropped while its members still
// exist. An editor or marker that lived on through another pointer would otherwise call into a
// destroyed object.
TSampleCompatibilityModulationDeviceView::~TSampleCompatibilityModulationDeviceView() {
  mEnvelopeView->SetPlayMarkerProvider({});
  mEnvelopeView->SetAdjustPointHandler({});
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkers) {
    marker->SetActiveCondition(nullptr);
  }
  // The link was given the envelope view, so it is released while that view is still there.
  mExternalEditor = nullptr;
}

void TSampleCompatibilityModulationDeviceView::OnFrameBuilt() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mUpgradeButton = new TButton();
  mUpgradeButton->SetText(ExpandProductPlaceholders(u"Upgrade"));
  mUpgradeButton->SetSize(kLegacyUpgradeWidth, kLegacyRowHeight);
  // With a width of 60, the offset of 64 leaves 4 units free at the right edge: at a content width
  // of 500 the button covers 436 to 496.
  mUpgradeButton->SetPosition(ContentWidth() - 64, 4);
  mUpgradeButton->mLeftClickAction = [this] { Upgrade(); };
  AddToContent(mUpgradeButton.Get());
}

// A range check with both ends included, so it depends on the envelope targets having consecutive
// constants.
bool TSampleCompatibilityModulationDeviceView::ShowsEnvelope() const {
  const int target = mDevice->mTarget.Value();
  return target >= TInstrumentTypes::kModulationTargetVolume && target <= TInstrumentTypes::kModulationTargetResonance;
}

// Gives the editor its envelope and picks the unit for its values. For a target without an
// envelope it returns at once, and the editor gets neither envelope nor format.
void TSampleCompatibilityModulationDeviceView::SetValueDisplay() {
  if (!ShowsEnvelope()) {
    return;
  }
  const int target = mDevice->mTarget.Value();
  mEnvelopeView->SetEnvelope(&mDevice->Envelope(), TString());
  if (target == TInstrumentTypes::kModulationTargetVolume) {
    mValueConverter =
        new TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"), TString(u"%g"));
  } else if (target == TInstrumentTypes::kModulationTargetPanning) {
    mValueConverter = new TPanValueConverter();
  } else if (target == TInstrumentTypes::kModulationTargetPitch) {
    // The stored 0 to 1 spans two octaves in cents, with 0.5 as the unshifted centre.
    // QuantizePoint counts on this span for its semitone step.
    mValueConverter = new TValueConverter<float>(TRange<float>(-1200.0f, 1200.0f), TString(u"cents"), TString(),
                                                 TString(u"%.3f"), TString(u"%g"));
  }
  // Cutoff and Resonance have an envelope but no converter, so the editor and the point box keep
  // their own number format.
  if (mValueConverter) {
    mEnvelopeView->SetValueFormat(mValueConverter.Get(), mValueConverter.Get(), {0.0f, 1.0f}, nullptr, 0);
    mPointValueBox->SetValueConverter(mValueConverter.Get());
  }
  mEnvelopeView->SetValueGridDivisions(4.0f);
}

// Sets the step shared by the drawn grid and QuantizePoint. It stays at 24 without a song or with
// an engine version above 2; up to version 2 it follows the song's ticks per line, so 12 ticks per
// line give a step of 12. The lower bound of 1 keeps the step usable as a divisor.
void TSampleCompatibilityModulationDeviceView::UpdateGrid() {
  mGridStep = kLegacyDefaultTicksPerLine;
  if (const TKorvaneSong* song = TKorvaneSong::Instance();
      song && song->GlobalSongData().mPlaybackEngineVersion.Value() <= 2) {
    mGridStep = std::max(1, song->GlobalSongData().mTicksPerLine.Value());
  }
  mEnvelopeView->SetGridBase(1.0f, float(mGridStep));
}

void TSampleCompatibilityModulationDeviceView::QuantizePoint(TEnvelope& envelope, TEnvelopePoint& point,
                                                             int& step) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Pitch values snap to one of 25 levels: 0.51 * 24 = 12.24 rounds to 12, and 12 / 24 gives 0.5.
  // Values of other targets are left as they are.
  if (mDevice->mTarget.Value() == TInstrumentTypes::kModulationTargetPitch) {
    // One semitone of the 2400-cent span.
    point.mValue =
        std::clamp(float(LegacyRound(double(point.mValue) * kLegacySemitones)) / float(kLegacySemitones), 0.0f, 1.0f);
  }
  // Handed back to the caller in every case, even when the step is 1 and the time stays unchanged.
  step = mGridStep;
  if (step > 1) {
    // Snaps to the nearest grid line, halves going up: with a step of 24, a time of 40 gives 1.67,
    // rounds to 2 and lands on 48.
    const int snapped = LegacyRound(double(point.mTime) / double(step)) * step;
    // Times run from 0 to length - 1. With a length of 65, a time of 64 snaps to 72 and is pulled
    // back to 64, so the last position can be reached even off the grid. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    point.mTime = std::clamp(snapped, 0, std::max(0, envelope.mLength.Value() - 1));
  }
}

void TSampleCompatibilityModulationDeviceView::Upgrade() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TModulationUpgradeConfirmation* confirmation = TModulationUpgradeConfirmation::Instance();
  // A missing confirmation object counts as not yet asked. The flag is set only after OK, so a
  // cancelled question changes nothing and is asked again at the next click.
  if (!confirmation || !confirmation->mConfirmed) {
    if (AskOkCancel(UpgradeWarningText(), ExpandProductPlaceholders(u"Modulation upgrade")) != 1) {
      return;
    }
    if (!confirmation) {
      confirmation = TModulationUpgradeConfirmation::CreateInstance();
    }
    // If no object could be created, the upgrade still goes ahead on this answer, but the answer
    // is not remembered.
    if (confirmation) {
      confirmation->mConfirmed = true;
    }
  }
  // Without an owning set nothing is upgraded, though the confirmation stays recorded.
  if (TSampleModulationSet* set = mDevice->OwningModulationSet()) {
    // The set replaces this device: the view may go with it, so nothing follows.
    set->UpgradeDevices();
  }
}

bool TSampleCompatibilityModulationDeviceView::IsActive() const { return IsDeviceActive(*mDevice); }

// The envelope works only when both the device and its own switch are on. The controls, the
// markers and the sustain switch all build on this one test.
bool TSampleCompatibilityModulationDeviceView::IsEnvelopeOn() const {
  return IsActive() && mDevice->mEnvelopeIsActive.Value();
}

void TSampleCompatibilityModulationDeviceView::UpdateEnabledStates() {
  const bool on = IsEnvelopeOn();
  // The envelope switch is deliberately absent from this list, since it must stay usable to turn
  // the envelope on again.
  for (TControl* control : std::initializer_list<TControl*>{mTypeMenu.Get(), mLengthBox.Get(), mLoopMenu.Get(),
                                                            mSustainSwitch.Get(), mReleaseBox.Get(),
                                                            mReleaseSlider.Get()}) {
    if (control) {
      control->SetEnabled(on);
    }
  }
  // Depends on the selection and not on the envelope's state, so points can be edited while the
  // envelope is off.
  mPointValueBox->SetEnabled(mEnvelopeView->HasSelectedPoint());
  // The markers evaluate their conditions themselves and have to be repainted once the state
  // behind them changes.
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkers) {
    marker->Invalidate();
  }
  // Makes the sustain switch, the point value box and the external editor switch fetch their
  // values again through the getters.
  RefreshLinkedValues();
}

// With the stored flag on and the envelope off this returns false; turning the envelope on brings
// the switch back without a write to the device.
bool TSampleCompatibilityModulationDeviceView::SustainShown() {
  return IsEnvelopeOn() && mDevice->mEnvelopeSustainIsActive.Value();
}

void TSampleCompatibilityModulationDeviceView::SetSustainShown(bool on) { mDevice->mEnvelopeSustainIsActive = on; }

bool TSampleCompatibilityModulationDeviceView::ExternalEditorShown() {
  return mExternalEditor && mExternalEditor->IsShown();
}

void TSampleCompatibilityModulationDeviceView::SetExternalEditorShown(bool shown) {
  if (mExternalEditor) {
    mExternalEditor->SetShown(shown);
  }
}

float TSampleCompatibilityModulationDeviceView::SelectedPointValue() {
  // Reading the value also updates the box's enabled state, which lets the box follow the
  // selection whenever linked values are refreshed. The null check covers a read during
  // construction, because the linked value exists before the box is assigned.
  if (mPointValueBox) {
    mPointValueBox->SetEnabled(mEnvelopeView->HasSelectedPoint());
  }
  return mEnvelopeView->HasSelectedPoint() ? mEnvelopeView->SelectedPointValue() : 0.0f;
}

void TSampleCompatibilityModulationDeviceView::SetSelectedPointValue(float value) {
  // Without a selected point the edit is dropped, matching the 0.0 that the getter reports then.
  if (mEnvelopeView->HasSelectedPoint()) {
    mEnvelopeView->SetSelectedPointValue(value);
  }
}

// Taps 0 and 1 carry the two LFOs. Readings of 1.0 and -0.5 show as 0.25, and an LFO that reads
// zero halves the other's reading.
float TSampleCompatibilityModulationDeviceView::AverageLfoValue() {
  return (mDevice->MonitorTap(0).Read() + mDevice->MonitorTap(1).Read()) / 2.0f;
}

float TSampleCompatibilityModulationDeviceView::Lfo1Value() { return mDevice->MonitorTap(0).Read(); }

// Tap 2 belongs to the follower; the tap numbers must match what the device publishes.
float TSampleCompatibilityModulationDeviceView::FollowerValue() { return mDevice->MonitorTap(2).Read(); }

void TSampleCompatibilityModulationDeviceView::OnDeviceStateChanged(TObservable* sender, int code) {
  // Other notification codes are ignored, so the work is done once the new value is in place.
  if (code != TObservable::kDidChange) {
    return;
  }
  // Only a length change rebuilds the grid; the enabled states are recomputed for every observed
  // value.
  if (sender == &mDevice->Envelope().mLength) {
    UpdateGrid();
  }
  UpdateEnabledStates();
}
