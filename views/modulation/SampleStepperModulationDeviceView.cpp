/*
 * Builds the control face of a step-sequenced modulation device and keeps it in step with the
 * device model. The constructor lays out a step editor with interpolation and length controls
 * below it, and a side column for the external editor, step amount and reset. Edits go straight
 * into the device's envelope and parameters, either through linked values that call the small
 * getter and setter pairs or by binding a box to the parameter itself. Changes of the bipolar and
 * step amount parameters come back through notifiers, which rebuild the editor's converters or
 * enable the reset button. The external editor link is created last, because it takes the finished
 * envelope view.
 */
#include "views/modulation/SampleStepperModulationDeviceView.h"

#include "base/text/Placeholders.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/Envelope.h"
#include "model/modulation/SampleModulationDeviceNonContinousParameter.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/ParameterAutomationView.h"
#include "views/modulation/ModulationExternalEditorLink.h"
#include "views/modulation/ModulationPlayCursors.h"

namespace {

constexpr int kEditorWidth = 162;
constexpr int kEditorHeight = 68;
constexpr int kEditorColumnGap = 6;
constexpr int kRowGap = 4;
// The chooser and the length box take 60 + 52 = 112 of the editor's 162, which leaves 50 for the
// "Length" caption and the gaps if the row is to stay within the editor's width.
constexpr int kChooserWidth = 60;
constexpr int kLengthBoxWidth = 52;
constexpr int kStepBoxWidth = 64;
constexpr int kStepperSwitchWidth = 70;
constexpr int kStepperRowHeight = 18;
constexpr int kStepLabelHeight = 14;
// Together with the automation button this gives 50 + 14 = 64, the width of the step box above,
// before any gap is added.
constexpr int kResetWidth = 50;
constexpr int kAutomationSize = 14;
constexpr int kValueGridDivisions = 4;

}  // namespace

// Works from the inside out: each rack lays out its children before it goes into its parent, so
// that outer has its final width when the modulation frame is built from it. Notifiers are
// attached only after the widgets their handlers touch exist.
TSampleStepperModulationDeviceView::TSampleStepperModulationDeviceView(TSampleStepperModulationDevice* device)
    : TSampleModulationDeviceView(device), mDevice(device) {
  const TPtr<TRowRack> outer = new TRowRack();
  outer->SetMargins(4, 4, 0, 0);
  outer->SetSpacing(kRowGap, 0);

  // ---- the steps and the controls below them
  const TPtr<TColumnRack> editorColumn = new TColumnRack();
  editorColumn->SetMargins(0, 0, 0, 0);
  editorColumn->SetSpacing(0, kEditorColumnGap);
  mEnvelopeView = new TEnvelopeView(false);
  mEnvelopeView->mTitle = ExpandProductPlaceholders(u"Instrument Modulation");
  mEnvelopeView->SetEnvelope(&device->Envelope(), TString());
  mEnvelopeView->SetSize(kEditorWidth, kEditorHeight);
  mEnvelopeView->mLengthRange = {1, kMaxSteps};
  // Each point is one whole step across the full length.
  mEnvelopeView->mLengthAsCount = true;
  // A cursor on the step each voice that runs the device plays.
  mEnvelopeView->SetPlayMarkerProvider([this](std::vector<TEnvelopePlayMarker>& markers) {
    markers = ModulationDevicePlayCursors(PlayPositions(), *mDevice, mDevice->Envelope().mLength.Value());
  });
  editorColumn->InsertChild(mEnvelopeView.Get(), 0);

  const TPtr<TRowRack> belowEditor = new TRowRack();
  belowEditor->SetMargins(0, 0, 0, 0);
  belowEditor->SetSpacing(0, kRowGap);
  // The mode goes through PlayMode and SetPlayMode rather than a direct binding, so the enum can
  // be shown as an int and checked on the way back.
  auto* playMode = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TSampleStepperModulationDeviceView::PlayMode),
                                             TDelegate<void(int)>(this, &TSampleStepperModulationDeviceView::SetPlayMode));
  mInterpolation = new TPopUpMenu(playMode);
  // The item order has to follow TPlayMode from kPoints to kCurves, because SetPlayMode casts the
  // chosen number straight to that enum.
  mInterpolation->SetItems({ExpandProductPlaceholders(u"Points"), ExpandProductPlaceholders(u"Lines"),
                            ExpandProductPlaceholders(u"Curves")});
  mInterpolation->SetSize(kChooserWidth, kStepperRowHeight);
  mInterpolation->SetTooltip(ExpandProductPlaceholders(u"Set the envelope interpolation type."));
  belowEditor->InsertChild(mInterpolation.Get(), 0);
  auto* length = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TSampleStepperModulationDeviceView::Length),
                                           TDelegate<void(int)>(this, &TSampleStepperModulationDeviceView::SetLength));
  mLengthBox = new TValueBox<int>(length, TRange<int>(1, kMaxSteps), 1);
  mLengthBox->SetSize(kLengthBoxWidth, kStepperRowHeight);
  const TPtr<TViewPair> lengthPair = new TViewPair(ExpandProductPlaceholders(u"Length"), mLengthBox.Get(), -1);
  belowEditor->InsertChild(lengthPair.Get(), 1);
  belowEditor->LayoutChildren();
  editorColumn->InsertChild(belowEditor.Get(), 1);
  editorColumn->LayoutChildren();
  outer->InsertChild(editorColumn.Get(), 0);

  // ---- the side column
  const TPtr<TColumnRack> side = new TColumnRack();
  side->SetMargins(0, 0, 0, 2);
  side->SetSpacing(0, 0);
  // This value is created before mExternalEditor is, so its getter and setter have to cope with a
  // null link.
  auto* shown = new TLinkedViewValue<bool>(
      this, TDelegate<bool()>(this, &TSampleStepperModulationDeviceView::ExternalEditorShown),
      TDelegate<void(bool)>(this, &TSampleStepperModulationDeviceView::SetExternalEditorShown));
  mExternalSwitch = TModulationExternalEditorLink::NewSwitch(shown, kStepperSwitchWidth);
  // Passing the current child count as the index appends, so the order of these calls is the order
  // in the column.
  side->InsertChild(mExternalSwitch.Get(), side->ChildCount());

  const TPtr<TTextView> stepLabel = new TTextView(ExpandProductPlaceholders(u"Step:"), 1, 0, 0);
  stepLabel->SetSize(kStepBoxWidth, kStepLabelHeight);
  side->InsertChild(stepLabel.Get(), side->ChildCount());
  // kRandomStep is the lower bound of the range as well as a special value: stepping down to the
  // end of the box selects random steps, which the converter shows as "Rand" instead of a number.
  mStepBox = new TValueBox<int>(&device->mStepAmount, TRange<int>(kRandomStep, kMaxStepAmount), 1);
  mStepConverter =
      new TSpecialValueValueConverter<int>(TRange<int>(kRandomStep, kMaxStepAmount), TString(), TString(), kRandomStep,
                                           ExpandProductPlaceholders(u"Rand"), TString(u"%d"), TString(u"%d"));
  mStepBox->SetValueConverter(mStepConverter.Get());
  mStepBox->SetSize(kStepBoxWidth, kStepperRowHeight);
  side->InsertChild(mStepBox.Get(), side->ChildCount());

  const TPtr<TRowRack> resetRow = new TRowRack();
  resetRow->SetMargins(0, 0, 0, 0);
  resetRow->SetSpacing(0, 2);
  mResetButton = new TButton();
  mResetButton->SetText(ExpandProductPlaceholders(u"Reset"));
  mResetButton->SetSize(kResetWidth, kStepperRowHeight);
  mResetButton->SetTooltip(
      ExpandProductPlaceholders(u"Reset current step. Macro map this button to control playback position."));
  mResetButton->SetMappingFrame(new TMidiMappingFrame(&device->Reset()));
  // A click writes 0 to the same Reset parameter that the mapping frame and the automation button
  // use, so the three act on one value.
  mResetButton->mLeftClickAction = [this] { mDevice->Reset().mValue.SetValue(0.0f); };
  resetRow->InsertChild(mResetButton.Get(), 0);
  const TPtr<TView> automation = CreateParameterAutomationView(&device->Reset());
  automation->SetSize(kAutomationSize, kAutomationSize);
  resetRow->InsertChild(automation.Get(), 1);
  resetRow->LayoutChildren();
  side->InsertChild(resetRow.Get(), side->ChildCount());
  side->LayoutChildren();
  outer->InsertChild(side.Get(), 1);
  outer->LayoutChildren();

  BuildModulationFrame(outer->Width());
  outer->SetPosition(0, kControlsTop);
  AddToContent(outer.Get());

  mExternalEditor = new TModulationExternalEditorLink(device, device->EditorHooks(), mEnvelopeView.Get(), u"Stepper");
  device->mBipolar.AddDidChangeNotifier<&TSampleStepperModulationDeviceView::UpdateConverters>(this);
  device->mStepAmount.AddDidChangeNotifier<&TSampleStepperModulationDeviceView::UpdateResetButton>(this);
  // The notifiers report later changes only, so both update methods are also called once here to
  // bring the view in line with the device's present state.
  UpdateConverters();
  mEnvelopeView->SetGridBase(1.0f, 1.0f);
  mEnvelopeView->SetTimeDivisor(1);
  UpdateResetButton();
}

TSampleStepperModulationDeviceView::~TSampleStepperModulationDeviceView() {
  // The provider's lambda captures this. Clearing it keeps an envelope view that outlives this
  // object from calling into a destroyed one.
  mEnvelopeView->SetPlayMarkerProvider({});
  // Hooks cleared and a shown editor hidden after the current event.
  mExternalEditor = nullptr;
}

// Runs at construction and after every change of mBipolar. The value range is fixed when a
// converter is constructed, so a change of polarity makes new converters and hands them to the
// envelope view again: a bipolar device gets -1 to 1, any other 0 to 1.
void TSampleStepperModulationDeviceView::UpdateConverters() {
  mTimeConverter = new TValueConverter<float>(TRange<float>(1.0f, float(kMaxSteps)), TString(), TString(),
                                              TString(u"%.0f"), TString(u"%f"));
  mTimeConverter->SetSteps(1.0f, 16.0f);
  const bool bipolar = mDevice->mBipolar.Value();
  mValueConverter = new TValueConverter<float>(TRange<float>(bipolar ? -1.0f : 0.0f, 1.0f), TString(), TString(),
                                               TString(u"%.3f"), TString(u"%g"));
  mEnvelopeView->SetValueFormat(mValueConverter.Get(), mValueConverter.Get(), {0.0f, 1.0f}, mTimeConverter.Get(), 0);
  mEnvelopeView->mLengthRange = {1, kMaxSteps};
  mEnvelopeView->SetValueGridDivisions(float(kValueGridDivisions));
}

// With random steps the button is disabled; any other step amount, zero included if it differs
// from kRandomStep, enables it.
void TSampleStepperModulationDeviceView::UpdateResetButton() {
  mResetButton->SetEnabled(mDevice->mStepAmount.Value() != kRandomStep);
}

int TSampleStepperModulationDeviceView::PlayMode() { return int(mDevice->Envelope().mPlayMode.Value()); }

void TSampleStepperModulationDeviceView::SetPlayMode(int mode) {
  // A number outside the enum is ignored and the old mode stays, so the cast below never makes an
  // invalid TPlayMode.
  if (mode >= TEnvelope::kPoints && mode <= TEnvelope::kCurves) {
    mDevice->Envelope().mPlayMode.SetValue(TEnvelope::TPlayMode(mode));
  }
}

int TSampleStepperModulationDeviceView::Length() { return mDevice->Envelope().mLength.Value(); }

void TSampleStepperModulationDeviceView::SetLength(int length) {
  // Out-of-range lengths are clamped, not refused: 0 becomes 1 and kMaxSteps + 5 becomes
  // kMaxSteps, so the envelope never drops below one step from here.
  mDevice->Envelope().mLength = std::clamp(length, 1, int(kMaxSteps));
}

// Reports false while the link is null, which is the case until the end of the constructor and
// again once the destructor has released it.
bool TSampleStepperModulationDeviceView::ExternalEditorShown() { return mExternalEditor && mExternalEditor->IsShown(); }

void TSampleStepperModulationDeviceView::SetExternalEditorShown(bool shown) {
  if (mExternalEditor) {
    mExternalEditor->SetShown(shown);
  }
}
