/*
 * Builds the panel that edits the controllers of a MIDI control device, and the number box, name
 * field and value slider factories it uses for them. The device's observables hold the state:
 * widgets bind straight to them, and notifiers bring changes back into the view. Within a
 * controller row, a change of type, number or linked instrument leads to one update that decides
 * which widgets show. The outer view stacks the rows in a column and lays them out again whenever
 * the stored page count changes. Notifiers are attached after the widgets exist, because attaching
 * can run the handler at once, and the destructors detach them.
 */
#include "views/devices/meta/MidiControlDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/instrument/KorvaneInstrument.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/InstrumentLinkControls.h"
#include "views/devices/meta/MetaDevicePanelParts.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kMidiControlHighestNumber = 127;
constexpr int kMidiControlDecimalBox = 1;
constexpr int kMidiControlNameFieldStyle = 27;
constexpr int kMidiControlBodyFont = 1;
constexpr int kMidiControlLeftAligned = 0;
constexpr int kMidiControlSwitchStyle = 0;
constexpr int kMidiControlRackY = 26;
constexpr int kMidiControlSliderValueWidth = 40;
constexpr int kMidiControlSliderWidth = 152;
// Equals the name field plus the number box of a controller row (74 + 60), so the instrument box,
// 50 wide like the type chooser, lines up with the choosers below it.
constexpr int kMidiControlInstrumentLabelWidth = 134;
constexpr int kMidiControlInstrumentBoxWidth = 50;
constexpr int kMidiControlInstrumentNameWidth = 200;
constexpr const char16_t* kMidiControlTypeTooltip =
    u"Select the type of MIDI that should be sent:\n\n'PB': Pitchbend\n'CP': Channel Pressure\n"
    u"'CC': Controller Change\n'Prg': Program Change";

// Typed numbers outside -1 .. 127 are refused rather than clamped: a slip of the keyboard must
// not silently become the highest controller. Stored numbers outside the range show clamped.
class TMidiControlNumberConverter : public TSpecialValueValueConverter<int> {
public:
  // The value -1 is the special one shown and read as "Off"; other numbers go through "%d" both
  // ways.
  explicit TMidiControlNumberConverter(const TRange<int>& range)
      : TSpecialValueValueConverter<int>(range, TString(), TString(), -1, TString(u"Off"), TString(u"%d"),
                                         TString(u"%d")) {}

  // Clamps before formatting, so the display stays within the range without touching the stored
  // value: with -1 .. 127, a stored 200 shows "127" and a stored -5 shows "Off".
  TString ValueToString(int value, const TRange<int>& range) const override {
    return TSpecialValueValueConverter<int>::ValueToString(std::clamp(value, range.Min(), range.Max()), range);
  }
  // Parses into a local first and assigns only on success, so a refused text leaves the caller's
  // value as it was. Typing "200" parses, fails the range test and returns false; "Off" gives -1,
  // which lies inside the range and is accepted.
  bool StringToValue(int& value, const TString& text, const TRange<int>& range) const override {
    int read = value;
    if (!TSpecialValueValueConverter<int>::StringToValue(read, text, range) || read < range.Min() ||
        read > range.Max()) {
      return false;
    }
    value = read;
    return true;
  }
};

// The label of a type that is not "CC": on, or in parentheses while off.
TString MidiControlTypeLabel(TMidiControlDevice::TControllerType type, bool on) {
  // Stays null for control change, which yields an empty label: those rows show the editable name
  // field in the same place. A pitch bend row that is off reads "(Pitchbend)".
  const char16_t* name = nullptr;
  switch (type) {
    case TMidiControlDevice::TControllerType::kPitchBend:
      name = u"Pitchbend";
      break;
    case TMidiControlDevice::TControllerType::kChannelPressure:
      name = u"Pressure";
      break;
    case TMidiControlDevice::TControllerType::kProgramChange:
      name = u"Prg-Change";
      break;
    case TMidiControlDevice::TControllerType::kControlChange:
      break;
  }
  if (!name) {
    return TString();
  }
  return on ? ExpandProductPlaceholders(name) : ExpandProductPlaceholders(u"(") + ExpandProductPlaceholders(name) + ExpandProductPlaceholders(u")");
}

}  // namespace

// ---- shared by the controller panels

TPtr<TValueBox<int>> NewControllerNumberBox(TObservableBaseType<int>& number) {
  // The same range goes to the box and to the converter. They must agree, or the box could offer
  // numbers that the converter refuses to read.
  const TRange<int> range(-1, kMidiControlHighestNumber);
  TPtr<TValueBox<int>> box = new TValueBox<int>(&number, range, kMidiControlDecimalBox);
  const TPtr<TValueConverter<int>> converter = new TMidiControlNumberConverter(range);
  box->SetValueConverter(converter.Get());
  box->SetSize(kControllerNumberBoxWidth, kControllerRowHeight);
  return box;
}

// Binds the field directly to the given name, so edits need no copying back. The callback tests
// the editing state before it runs the action, and an empty onEditStart is allowed: calling an
// empty std::function would throw.
TPtr<TTextField> NewControllerNameField(TObservableBaseType<TString>& name, std::function<void()> onEditStart) {
  TPtr<TTextField> field = new TTextField(&name, kMidiControlNameFieldStyle);
  field->SetSize(kControllerNameFieldWidth, kControllerRowHeight);
  field->SetEditingCallback([onEditStart = std::move(onEditStart)](TTextField& edited) {
    if (edited.IsEditing() && onEditStart) {
      onEditStart();
    }
  });
  return field;
}

TPtr<TFilterDeviceSlider> NewControllerValueSlider(TFilterDevice& device, int controller) {
  // Controller parameters start at index 1 of the device's list, so controller 0 uses parameter 1
  // and controller 34 uses parameter 35. Parameter 0 is not a controller value.
  TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(device.ParameterAt(controller + 1), 0);
  slider->SetFixedLabel(true);
  slider->SetLabelText(ExpandProductPlaceholders(u"CC Value"));
  slider->UpdateLabelTooltip();
  // The label keeps its text but takes no width and is hidden, which leaves the row's space to the
  // value and the slider. The layout runs between the width changes, so each width is set on an
  // already arranged slider.
  slider->SetLabelWidth(0);
  slider->Label()->SetVisible(false);
  slider->UpdateLabelTooltip();
  slider->Layout();
  slider->SetValueWidth(kMidiControlSliderValueWidth);
  slider->Layout();
  slider->SetSliderWidth(kMidiControlSliderWidth);
  return slider;
}

// Tells a missing instrument from an unnamed one: an index without an instrument gives "None", an
// instrument whose display name is empty gives "Untitled".
TString ControllerInstrumentName(const TFilterDevice& device, int index) {
  const TKorvaneInstrument* instrument = SongInstrumentAt(device, index);
  if (!instrument) {
    return ExpandProductPlaceholders(u"None");
  }
  const TString name = instrument->GetDisplayName();
  return name.IsEmpty() ? ExpandProductPlaceholders(u"Untitled") : name;
}

// ---- TMidiControlDeviceChartView

TMidiControlDeviceChartView::TMidiControlDeviceChartView(TMidiControlDevice* device, int controller)
    : mDevice(device), mController(controller) {
  // The index picks this row's entry in the device's name, number and type arrays. It is not
  // checked here, so the caller must pass a valid controller.
  const auto at = static_cast<std::size_t>(controller);
  mNameLabel = new TTextView(TString(), kMidiControlBodyFont, kMidiControlLeftAligned, 0);
  mNameLabel->SetSize(kControllerNameFieldWidth, kControllerRowHeight);
  mNameField = NewControllerNameField(device->mControllerNames[at], [device] { device->UpdateParameterNames(); });
  mNameField->SetPosition(0, 0);
  // The field is a child of the label and covers it from the same origin. The label therefore has
  // to stay visible in every mode; hiding it would hide the field too, which is why control change
  // rows blank its text instead.
  AppendChildView(*mNameLabel, mNameField.Get());

  mNumberBox = NewControllerNumberBox(device->mControllerNumbers[at]);
  mNumberBox->SetTooltip(ExpandProductPlaceholders(u"Select the controller number that should be used."));

  // Presents the controller number to the switch as 0 or 1. The value has no storage of its own:
  // reads and writes go through the two methods to the device's number.
  mEnabledValue = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TMidiControlDeviceChartView::IsControllerOn),
                                            TDelegate<void(int)>(this, &TMidiControlDeviceChartView::SetControllerOn));
  mEnableSwitch = new TSwitchButton<int>(mEnabledValue, kMidiControlSwitchStyle);
  mEnableSwitch->SetTooltip(ExpandProductPlaceholders(u"Enable or disable the control."));
  mEnableSwitch->SetSize(mNumberBox->Width(), mNumberBox->Height());

  // The number box and the switch share one area at the same position and size. The row update
  // shows exactly one of them, so switching the type does not shift the row.
  const TPtr<TView> numberArea = new TView();
  numberArea->SetSize(mNumberBox->Width(), mNumberBox->Height());
  mNumberBox->SetPosition(0, 0);
  mEnableSwitch->SetPosition(0, 0);
  AppendChildView(*numberArea, mNumberBox.Get());
  AppendChildView(*numberArea, mEnableSwitch.Get());
  const TPtr<TViewPair> pair = new TViewPair(mNameLabel.Get(), numberArea.Get(), 0);
  AppendChildView(*this, pair.Get());

  mTypeChooser = new TPopUpMenu(&device->mControllerTypes[at]);
  mTypeChooser->SetSize(kTypeChooserWidth, kControllerRowHeight);
  mTypeChooser->SetPosition(pair->Width(), 0);
  mTypeChooser->SetTooltip(ExpandProductPlaceholders(kMidiControlTypeTooltip));
  AppendChildView(*this, mTypeChooser.Get());
  // The widgets are complete from here on. The notifiers come last because the first attach
  // already runs the row update, which uses the label, field, box, switch and linked value.
  SetSize(pair->Width() + mTypeChooser->Width(), kControllerRowHeight);

  // The attach runs the row update once.
  device->mLinkedInstrument.AddNotifier(this, &TMidiControlDeviceChartView::OnRowChanged);
  device->mControllerTypes[at].AddNotifier(this, &TMidiControlDeviceChartView::OnRowChanged);
  device->mControllerNumbers[at].AddNotifier(this, &TMidiControlDeviceChartView::OnRowChanged);
}

// Detaches the same three observables the constructor attached to, with the same index, so that a
// later change in the device cannot call into a destroyed row.
TMidiControlDeviceChartView::~TMidiControlDeviceChartView() {
  const auto at = static_cast<std::size_t>(mController);
  mDevice->mLinkedInstrument.RemoveNotifier(this, &TMidiControlDeviceChartView::OnRowChanged);
  mDevice->mControllerTypes[at].RemoveNotifier(this, &TMidiControlDeviceChartView::OnRowChanged);
  mDevice->mControllerNumbers[at].RemoveNotifier(this, &TMidiControlDeviceChartView::OnRowChanged);
}

int TMidiControlDeviceChartView::IsControllerOn() const {
  // A stored number below -1 is as off as -1 itself.
  return mDevice->mControllerNumbers[static_cast<std::size_t>(mController)].Value() >= 0 ? 1 : 0;
}

// Overwrites the controller number itself and does not remember the old one. A row on controller
// 74 that is changed to pitch bend, switched off and on again goes 74, -1, 0, and reads 0 when set
// back to "CC". The write notifies the row, which then updates its label.
void TMidiControlDeviceChartView::SetControllerOn(int on) {
  mDevice->mControllerNumbers[static_cast<std::size_t>(mController)].SetValue(on != 0 ? 0 : -1);
}

void TMidiControlDeviceChartView::OnRowChanged(TObservable* sender, int code) {
  // Only the first of the three attaches runs the update.
  if (code == TObservable::kDidChange ||
      (code == TObservable::kNotifierAttached && sender == &mDevice->mLinkedInstrument)) {
    UpdateRow();
  }
}

// Derives everything visible from the stored type and number, so it can run any number of times
// and after any change. It runs on a change of the linked instrument as well.
void TMidiControlDeviceChartView::UpdateRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto at = static_cast<std::size_t>(mController);
  const TMidiControlDevice::TControllerType type = mDevice->mControllerTypes[at].EnumValue();
  const bool controlChange = type == TMidiControlDevice::TControllerType::kControlChange;
  const TString label = MidiControlTypeLabel(type, IsControllerOn() != 0);
  // Sets the text only when it differs, which spares the label needless work: a number change from
  // 5 to 6 leaves the row on and its label the same.
  if (mNameLabel->CurrentText() != label) {
    mNameLabel->SetText(label);
  }
  mNameField->SetVisible(controlChange);
  mNumberBox->SetVisible(controlChange);
  mEnableSwitch->SetVisible(!controlChange);
  // The linked value has no notifier of its own for the controller number, so the switch is told
  // to read it again here.
  mEnabledValue->Refresh();
  // The parameter names are brought up to date along with the row, after edits of type, number or
  // linked instrument; name edits reach the same call through the field's callback.
  mDevice->UpdateParameterNames();
}

// ---- TMidiControlDeviceView

TMidiControlDeviceView::TMidiControlDeviceView(TMidiControlDevice* device) : TFilterDeviceView(device) {
  BuildFrame(kWidth);
  mColumnRack = NewPagedColumnRack();
  // In a sample effect chain the row is left out and its three pointers stay null. Code that uses
  // them must check, as the row count and the page layout do.
  if (!IsInSampleEffectChain(*device)) {
    // The name is computed on request from the linked index, not stored, so it needs no copy in
    // the view.
    auto* name = new TConstLinkedViewValue<TString>(this, TDelegate<TString()>(this, &TMidiControlDeviceView::InstrumentName));
    TInstrumentRow row = NewInstrumentRow(u"Instrument", kMidiControlInstrumentLabelWidth, device->mLinkedInstrument,
                                          name, kMidiControlInstrumentNameWidth);
    row.mNumberBox->SetSize(kMidiControlInstrumentBoxWidth, kControllerRowHeight);
    mInstrumentRow = row.mRow;
    mInstrumentBox = row.mNumberBox;
    mInstrumentNameView = row.mNameView;
    AppendChildView(*mColumnRack, mInstrumentRow.Get());
  }
  // The loop order is the display order: rows join the column by controller index, after the
  // instrument row if there is one.
  for (int controller = 0; controller < kControllerCount; ++controller) {
    const auto at = static_cast<std::size_t>(controller);
    mRows[at] = new TRowRack();
    mRows[at]->SetUniformMargin(0);
    mRows[at]->SetSpacing(0, 0);
    mCharts[at] = new TMidiControlDeviceChartView(device, controller);
    AppendChildView(*mRows[at], mCharts[at].Get());
    mSliders[at] = NewControllerValueSlider(*device, controller);
    AppendChildView(*mRows[at], mSliders[at].Get());
    AppendChildView(*mColumnRack, mRows[at].Get());
  }
  mColumnRack->SetPosition(0, kMidiControlRackY);
  AddToContent(mColumnRack.Get());
  // Counts the instrument row with the controllers, then rounds up to whole pages. With five rows
  // to a page, 36 rows give (36 + 4) / 5 = 8 pages and 35 rows give 39 / 5 = 7.
  const int rowCount = (mInstrumentRow ? 1 : 0) + kControllerCount;
  mPageArrows = std::make_unique<TPageArrowButtons>(*ContentView(), device->mVisiblePages,
                                                    (rowCount + kPagedRowsPerPage - 1) / kPagedRowsPerPage);

  // The page notifier also fires on attach and so performs the first layout. It has to follow the
  // creation of the page arrows, which the layout dereferences.
  device->DisplayChangedObservable().AddDidChangeNotifier<&TMidiControlDeviceView::OnConvertersChanged>(this);
  device->mVisiblePages.AddAttachAndDidChangeNotifier<&TMidiControlDeviceView::LayoutPages>(this);
}

// The page notifier is removed through the same attach-and-change binding it was added with, since
// it was not added as a plain change notifier.
TMidiControlDeviceView::~TMidiControlDeviceView() {
  TMidiControlDevice& device = *ControlDevice();
  device.DisplayChangedObservable().RemoveDidChangeNotifier<&TMidiControlDeviceView::OnConvertersChanged>(
      this);
  device.mVisiblePages.RemoveNotifier(TObservable::BindAttachAndDidChange<&TMidiControlDeviceView::LayoutPages>(this));
}

// The cast holds because the constructor accepts no other device type.
TMidiControlDevice* TMidiControlDeviceView::ControlDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TMidiControlDevice*>(Device());
}

int TMidiControlDeviceView::MaximumPages() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPageArrows->MaximumPages();
}

int TMidiControlDeviceView::VisiblePages() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPageArrows->Pages();
}

TString TMidiControlDeviceView::InstrumentName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ControllerInstrumentName(*ControlDevice(), ControlDevice()->mLinkedInstrument.Value());
}

// The 1 or 0 tells the layout whether a leading instrument row takes a place on the first page.
// The width it returns becomes the content width, so the panel grows and shrinks with the visible
// pages.
void TMidiControlDeviceView::LayoutPages() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetContentWidth(LayoutPagedRowList(*mColumnRack, mRows, mInstrumentRow ? 1 : 0, *mPageArrows));
}

// The notice does not say which controller changed, so each slider fetches its parameter's current
// converter again. Without this, a controller switched to pitch bend would keep showing its value
// in the old units.
void TMidiControlDeviceView::OnConvertersChanged() {
  for (const TPtr<TFilterDeviceSlider>& slider : mSliders) {
    slider->SetValueConverter(slider->Parameter()->ValueConverter().Get());
  }
}

