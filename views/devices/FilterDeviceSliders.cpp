/*
 * Connects bars, a name label and an editable text to one device parameter each. The bars edit the
 * parameter's document value and report the parameter with the mouse button to the edit hook,
 * while typed text goes in through the parameter's own string conversion. Changes come back
 * through notifiers, which constructors add and the matching destructors take off while the held
 * parameter still exists. The label and the mini sliders have no link to each other: the label
 * looks at the mouse capture to learn that a mini slider is being dragged.
 */
#include "views/devices/FilterDeviceSliders.h"

#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/FilterDeviceParameter.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/envelope_editor/ParameterAutomationView.h"

namespace {

// Mode 1 for a bipolar parameter, 0 for any other polarity; both bar classes hand it to their base
// constructor.
int SliderMode(const TFilterDeviceParameter& parameter) {
  return parameter.Polarity() == TFilterDeviceParameter::kBipolar ? 1 : 0;
}

// Automation, meta devices and macros all show in the indicator.
bool WantsAutomationIndicator(const TFilterDeviceParameter& parameter) {
  return (parameter.Flags() & (TFilterDeviceParameter::kFlagAutomatable | TFilterDeviceParameter::kFlagMetaDestination |
                               TFilterDeviceParameter::kFlagMacroMappable)) != 0;
}

// True for a mini slider of any parameter, since just the capture's type is tested. With no
// capture the cast gets null and the answer is false.
bool IsMiniSliderDragging() {
  return dynamic_cast<TFilterDeviceMiniSlider*>(MouseCaptureView()) != nullptr;
}

}  // namespace

// ---- TFilterDeviceSlider

TFilterDeviceSlider::TFilterDeviceSlider(TFilterDeviceParameter* parameter, int option)
    : TDeviceSlider<float>(&parameter->mValue, parameter->ValueRange(), parameter->DefaultValue(),
                           SliderMode(*parameter), option),
      mParameter(parameter) {
  SetLabelText(parameter->DisplayName().Value());
  UpdateLabelTooltip();
  SetValueConverter(parameter->ValueConverter().Get());
  // The frame goes on the inner bar, not on the whole row with its label and value text.
  if (ParameterAllowsMappingFrame(*parameter)) {
    Slider()->SetMappingFrame(new TMidiMappingFrame(parameter));
  }
  parameter->DisplayName().AddNotifier(this, &TFilterDeviceSlider::OnNameChanged);
  parameter->ConverterChangedObservable().AddDidChangeNotifier<&TFilterDeviceSlider::OnConverterChanged>(
      this);
  // The indicator has to exist before the Layout call below, which takes room from the bar for it.
  if (WantsAutomationIndicator(*parameter)) {
    mAutomationIndicator = CreateParameterAutomationView(parameter);
    mAutomationIndicator->SetSize(kIndicatorWidth, kIndicatorHeight);
    InsertChild(mAutomationIndicator.Get(), ChildCount());
  }
  Layout();
}

// The notifiers carry this object's address, so they must be gone before it is. The parameter is
// still held here, because members are released after the destructor body.
TFilterDeviceSlider::~TFilterDeviceSlider() {
  mParameter->DisplayName().RemoveNotifier(this, &TFilterDeviceSlider::OnNameChanged);
  mParameter->ConverterChangedObservable().RemoveDidChangeNotifier<&TFilterDeviceSlider::OnConverterChanged>(
      this);
}

void TFilterDeviceSlider::OnValueEdited(bool rightButton) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyParameterEditHook({mParameter.Get()}, rightButton);
}

void TFilterDeviceSlider::Layout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base lays out first: the code below reads back the bar's size and position and adjusts
  // them to fit the indicator.
  TDeviceSlider<float>::Layout();
  TView* indicator = mAutomationIndicator.Get();
  if (!indicator || !indicator->IsVisible()) {
    return;
  }
  TView* bar = Slider();
  const bool barShown = bar->IsVisible();
  if (IsVertical()) {
    if (barShown) {
      // The bar gives up two pixels less than the indicator's height. With an 18 high indicator a
      // bar of 100 becomes 84, and the indicator reaches from 84 to 102 below the bar's top.
      bar->SetSize(bar->Width(), bar->Height() - (indicator->Height() - 2));
      indicator->SetPosition((Width() - indicator->Width()) / 2, bar->Position().mY + bar->Height());
    }
  } else if (barShown) {
    // Here the bar gives up two pixels more than the indicator's width. With a 12 wide indicator a
    // bar of 100 becomes 86, and the indicator ends at 98.
    bar->SetSize(bar->Width() - (indicator->Width() + 2), bar->Height());
    indicator->SetPosition(bar->Position().mX + bar->Width(), 0);
  } else {
    // Without a bar the row's width comes from its parts, and a hidden label counts as zero.
    const int labelWidth = Label()->IsVisible() ? Label()->Width() : 0;
    const int valueWidth = ValueFieldWidth();
    SetSize(labelWidth + valueWidth + indicator->Width(), Height());
    indicator->SetPosition(labelWidth + valueWidth, 0);
    ValueBox()->SetPosition(labelWidth + indicator->Width() + 2, 0);
    ValueEditor()->SetPosition(labelWidth + indicator->Width() + 2, 0);
    TDeviceSlider<float>::OnResized();
  }
}

// Notifications with other codes are ignored. Releasing a fixed label does not refresh it by
// itself; the name appears with the next change.
void TFilterDeviceSlider::OnNameChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && !mFixedLabel) {
    SetLabelText(mParameter->DisplayName().Value());
    UpdateLabelTooltip();
  }
}

// The row was given a plain converter pointer, so it would go on using the former converter if the
// new one were not handed over here.
void TFilterDeviceSlider::OnConverterChanged() {
  SetValueConverter(mParameter->ValueConverter().Get());
}

// ---- TFilterDeviceMiniSlider

TFilterDeviceMiniSlider::TFilterDeviceMiniSlider(TFilterDeviceParameter* parameter)
    : TMiniSlider<float>(&parameter->mValue, parameter->ValueRange(), parameter->DefaultValue(),
                         SliderMode(*parameter)),
      mParameter(parameter) {
  AttachParameterMappingFrame(*this, parameter);
}

// Built anew on each call, so renames and value changes show up. Name "Cutoff" and value text "440
// Hz" give "Cutoff - 440 Hz".
TString TFilterDeviceMiniSlider::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mParameter->DisplayName().Value() + TString(u" - ") + mParameter->AudioValueString();
}

void TFilterDeviceMiniSlider::OnUserEdit(bool rightButton) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyParameterEditHook({mParameter.Get()}, rightButton);
}

// ---- TFilterDeviceSliderAutoLabel

TFilterDeviceSliderAutoLabel::TFilterDeviceSliderAutoLabel(TFilterDeviceParameter* parameter) : mParameter(parameter) {
  mDragger = new TValueDragger<float>(&parameter->mValue, parameter->ValueRange(), parameter->ValueConverter().Get(), 3);
  InsertChild(mDragger.Get(), ChildCount());
  parameter->mValue.AddDidChangeNotifier<&TFilterDeviceSliderAutoLabel::OnValueChanged>(this);
  parameter->DisplayName().AddNotifier(this, &TFilterDeviceSliderAutoLabel::OnNameChanged);
}

TFilterDeviceSliderAutoLabel::~TFilterDeviceSliderAutoLabel() {
  mParameter->mValue.RemoveDidChangeNotifier<&TFilterDeviceSliderAutoLabel::OnValueChanged>(this);
  mParameter->DisplayName().RemoveNotifier(this, &TFilterDeviceSliderAutoLabel::OnNameChanged);
}

void TFilterDeviceSliderAutoLabel::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The dragger covers the whole label.
  mDragger->SetSize(Width(), Height());
}

TString TFilterDeviceSliderAutoLabel::ValueText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TValueConverter<float>* converter = mDragger->ValueConverter();
  // The converter gets the audio value, not the document value the dragger edits. Without a
  // converter the parameter's own text is used.
  return converter ? converter->ValueToString(mParameter->AudioValue().Value(), mParameter->ValueRange())
                   : mParameter->AudioValueString();
}

void TFilterDeviceSliderAutoLabel::SetCustomText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCustomText = text;
  Invalidate();
}

TString TFilterDeviceSliderAutoLabel::ShownText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While the value is showing it wins over a custom text as well.
  if (!mShowsName) {
    return ValueText();
  }
  return mCustomText.IsEmpty() ? mParameter->DisplayName().Value() : mCustomText;
}

void TFilterDeviceSliderAutoLabel::OnValueChanged() {
  // A change made on the GUI thread can switch the label to the value; one from another thread at
  // most repaints a value already showing.
  if (GetNotificationSourceRole() == kThreadRoleGui) {
    // Testing mShowsName starts the timer once per switch, so further changes in the same drag do
    // not restart it.
    if (IsVisibleInTree() && mShowsName && IsMiniSliderDragging()) {
      mShowsName = false;
      StartTimer(kValueShownMilliseconds);
    }
    // Since the flag is now false, the coming repaint draws the value.
    Invalidate();
  } else if (!mShowsName) {
    // The name does not depend on the value, so no repaint is needed while it shows.
    Invalidate();
  }
}

void TFilterDeviceSliderAutoLabel::OnNameChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && mShowsName) {
    Invalidate();
  }
}

void TFilterDeviceSliderAutoLabel::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A tick during a drag, or while hidden, leaves the timer running for the next tick to try
  // again. A drag that ends 4 seconds after the switch passes the tick at 3 and gets the name back
  // at 6.
  if (IsVisibleInTree() && !IsMiniSliderDragging()) {
    StopTimer();
    mShowsName = true;
    Invalidate();
  }
}

void TFilterDeviceSliderAutoLabel::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin || !TSkinColors::Instance()) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  // The text keeps two pixels free on either side: a label 60 wide has 56 for it.
  skin->DrawIconAndText(port, {rect.mX + 2, rect.mY, rect.mWidth - 4, rect.mHeight}, TColor(),
                        TSkinColors::Instance()->mBody_Font.Value(), TColor(), nullptr, ShownText(), 0, 0);
}

TString TFilterDeviceSliderAutoLabel::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The tool tip gives what the label is not showing: the value beside a name, the parameter's
  // name beside a value.
  return mShowsName ? ValueText() : mParameter->DisplayName().Value();
}

// ---- TFilterDeviceSliderEditField

namespace {
constexpr int kEditFieldStyle = 2;
constexpr int kEditFieldAlternateStyle = 27;
}  // namespace

TFilterDeviceSliderEditField::TFilterDeviceSliderEditField(TFilterDeviceParameter* parameter)
    : mValueText(std::make_unique<TObservableBaseType<TString>>(parameter->AudioValueString())),
      mParameter(parameter) {
  // The text field works on mValueText through a plain pointer, so the observable is made before
  // it.
  mTextField = new TTextField(mValueText.get(), kEditFieldStyle);
  InsertChild(mTextField.Get(), ChildCount());
  AttachParameterMappingFrame(*this, parameter);
  mValueText->AddNotifier(this, &TFilterDeviceSliderEditField::OnValueTextChanged);
  parameter->mValue.AddDidChangeNotifier<&TFilterDeviceSliderEditField::OnParameterValueChanged>(this);
}

TFilterDeviceSliderEditField::~TFilterDeviceSliderEditField() {
  mParameter->mValue.RemoveDidChangeNotifier<&TFilterDeviceSliderEditField::OnParameterValueChanged>(this);
  mValueText->RemoveNotifier(this, &TFilterDeviceSliderEditField::OnValueTextChanged);
}

const TString& TFilterDeviceSliderEditField::ValueText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mValueText->Value();
}

void TFilterDeviceSliderEditField::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TControl::OnResized();
  mTextField->SetPosition(0, 0);
  mTextField->SetSize(Width(), Height());
}

void TFilterDeviceSliderEditField::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TControl::OnVisibilityChanged();
  // However many changes came while the field was hidden, one refresh brings the latest text.
  if (mStale && IsVisibleInTree()) {
    mStale = false;
    RefreshText();
  }
}

void TFilterDeviceSliderEditField::SetAlternateStyle() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TBackgroundView* background = mTextField->Background();
  // A field that already has this style is not repainted.
  if (background && background->Style() != kEditFieldAlternateStyle) {
    background->SetStyle(kEditFieldAlternateStyle);
    mTextField->Invalidate();
  }
}

void TFilterDeviceSliderEditField::Commit(const TString& text) {
  mParameter->SetAudioValueFromString(text);
  // Text the parameter cannot read causes no value change and so no notification; this call is
  // what replaces it with the parameter's text.
  RefreshText();
}

void TFilterDeviceSliderEditField::RefreshText() {
  // Setting the text calls OnValueTextChanged. Without the flag that would commit the text,
  // refresh again and never end.
  mRefreshing = true;
  // The same text again still restores what an unreadable entry replaced.
  mValueText->SetValueAlways(mParameter->AudioValueString());
  mRefreshing = false;
}

void TFilterDeviceSliderEditField::OnParameterValueChanged() {
  // A hidden field just notes that its text is old and skips the formatting; OnVisibilityChanged
  // catches up.
  if (!IsVisibleInTree()) {
    mStale = true;
    return;
  }
  mStale = false;
  RefreshText();
}

void TFilterDeviceSliderEditField::OnValueTextChanged(TObservable*, int code) {
  // What passes here is the user's edit, not a text that RefreshText has just written.
  if (code == TObservable::kDidChange && !mRefreshing) {
    Commit(mValueText->Value());
  }
}
