/*
 * Builds a single-column panel with a type row, four sliders and a response graph, plus a model
 * menu in the header area. The column is filled and laid out first because its width decides the
 * frame's width and the menu's position. After that the view reacts to the device: a label change
 * gives the sliders fresh converters, and a change of type or model decides whether "Gain" and "Q"
 * are visible. A spacer stands in for the hidden "Gain" slider.
 */
#include "views/devices/filters/Filter3DeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter3Device.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <cmath>

namespace {

// Runs parallel to kTypeButtonTexts: entry i of both arrays names the same type, so they must be
// reordered together.
constexpr const char16_t* kTypeNames[] = {u"LowPass", u"HighShelf", u"BandPass", u"BandStop", u"LowShelf", u"HighPass"};
constexpr const char16_t* kTypeButtonTexts[] = {u"LP", u"HS", u"BP", u"BS", u"LS", u"HP"};
constexpr TPointT<int> kModelChooserSize{100, 18};
constexpr int kModelLabelWidth = 44;
constexpr int kModelPairRightMargin = 4;
constexpr int kModelPairY = 4;
// The text ends with a blank.
constexpr const char16_t* kModelTooltip =
    u"- [24dB 4Pole]: a standard, precise and fast Biquad filter\n"
    u"- [24dB Moog]: an experimental, fast and 'fruity' Moog filter emulation\n"
    u"- [Butterworth 4n]: a 4th order Butterworth filter, for precise and sharp cutoffs\n"
    u"- [Butterworth 8n]: a 8th order Butterworth filter, for ultra precise and sharp cutoffs ";

// Takes any range of UTF-16 string pointers, so arrays of different lengths can share it. The
// order is kept, which the callers rely on when they match texts to buttons.
std::vector<TString> Texts(const auto& names) {
  std::vector<TString> texts;
  for (const char16_t* name : names) {
    texts.push_back(ExpandProductPlaceholders(TString(name)));
  }
  return texts;
}

}  // namespace

TFilter3DeviceView::TFilter3DeviceView(TFilter3Device* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);

  // The field is created with the full type names; the loop below then replaces just the text on
  // the buttons with the two-letter forms.
  mTypeField = new TFilterDeviceSwitchButtonField(&device->Type(), Texts(kTypeNames));
  const std::vector<TString> shortTexts = Texts(kTypeButtonTexts);
  // Bounded by both counts, so neither a missing button nor a missing text is accessed.
  for (int i = 0; i < mTypeField->ButtonCount() && i < int(shortTexts.size()); ++i) {
    mTypeField->ButtonAt(i)->SetText(shortTexts[size_t(i)]);
  }
  mTypeField->SetSize(kEffectSwitchFieldWidth, kEffectRowHeight);
  // Read-only, with a getter and no setter: the row displays the type's text through it, while
  // changes are made with the buttons.
  auto* typeText = new TConstLinkedViewValue<TString>(this, {this, &TFilter3DeviceView::GetTypeText});
  mTypeRow = NewEffectParameterRow(&device->Type(), mTypeField.Get(), typeText);
  mMainColumn->InsertChild(mTypeRow.Get(), mMainColumn->ChildCount());

  mGainSpacer = new TView();
  // Hidden for the first layout, when the "Gain" slider is still visible, so the width measured
  // below does not count both of them.
  mGainSpacer->SetVisible(false);
  mGainSpacer->SetSize(kEffectRowHeight, kEffectRowHeight);
  const std::vector<TPtr<TFilterDeviceSlider>> sliders = AppendEffectSliders(
      *mMainColumn, {&device->Frequency(), &device->Q(), &device->Gain(), &device->Inertia()});
  // The indices follow the parameter list above: Frequency, Q, Gain, Inertia. Changing that list
  // without these lines would make the visibility rules act on the wrong sliders.
  mFrequencySlider = sliders[0];
  mQSlider = sliders[1];
  mGainSlider = sliders[2];
  mInertiaSlider = sliders[3];
  mMainColumn->InsertChild(mGainSpacer.Get(), mMainColumn->ChildCount());
  mResponseView = new TFilter3ResponseView(device);
  mResponseView->SetSize(kResponseWidth, kResponseHeight);
  mMainColumn->InsertChild(mResponseView.Get(), mMainColumn->ChildCount());
  mMainColumn->LayoutChildren();

  // Valid only after the layout above. Both the frame and the model menu are sized or placed from
  // this number.
  const int width = mMainColumn->Width();
  BuildFrame(width, width - kHeaderReserve);
  mModelChooser = new TPopUpMenu(&device->mModel);
  mModelChooser->SetSize(kModelChooserSize.mX, kModelChooserSize.mY);
  const TString tooltip = ExpandProductPlaceholders(TString(kModelTooltip));
  mModelChooser->SetTooltip(tooltip);
  mModelPair = new TViewPair(ExpandProductPlaceholders(TString(u"Model")), mModelChooser.Get(), kModelLabelWidth);
  mModelPair->SetTooltip(tooltip);
  // Aligns the pair to the right edge: with a column width of 500 and a pair width of 150, x is
  // 500 - 150 - 4 = 346.
  mModelPair->SetPosition(width - mModelPair->Width() - kModelPairRightMargin, kModelPairY);
  AddToContent(mModelPair.Get());
  PlaceEffectSliderColumn(*this, *mMainColumn);

  device->mLabelsChanged.AddDidChangeNotifier<&TFilter3DeviceView::OnConvertersChanged>(this);
  // Type and model share one handler because the visibility of "Q" depends on both. It is
  // registered last, when the sliders and the spacer it changes exist.
  device->Type().mValue.AddAttachAndDidChangeNotifier<&TFilter3DeviceView::UpdateParameterVisibility>(this);
  device->mModel.AddAttachAndDidChangeNotifier<&TFilter3DeviceView::UpdateParameterVisibility>(this);
}

TFilter3DeviceView::~TFilter3DeviceView() {
  // The removals mirror the constructor, in reverse order. The two visibility notifiers need the
  // attach-and-change binding they were added with, the label notifier the plain form.
  if (TFilter3Device* device = Filter3()) {
    device->mModel.RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TFilter3DeviceView::UpdateParameterVisibility>(this));
    device->Type().mValue.RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TFilter3DeviceView::UpdateParameterVisibility>(this));
    device->mLabelsChanged.RemoveDidChangeNotifier<&TFilter3DeviceView::OnConvertersChanged>(this);
  }
}

TFilter3Device* TFilter3DeviceView::Filter3() const { return static_cast<TFilter3Device*>(Device()); }

TString TFilter3DeviceView::GetTypeText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Filter3()->Type().AudioValueString();
}

void TFilter3DeviceView::OnConvertersChanged() {
  // Each slider asks its own parameter for the current converter, so the loop needs no knowledge
  // of which one changed.
  for (TFilterDeviceSlider* slider : {mFrequencySlider.Get(), mQSlider.Get(), mGainSlider.Get(), mInertiaSlider.Get()}) {
    slider->SetValueConverter(slider->Parameter()->ValueConverter().Get());
  }
}

void TFilter3DeviceView::UpdateParameterVisibility() {
  TFilter3Device* device = Filter3();
  // Rounds half up to a whole type: 2.4 gives 2 and 2.5 gives 3.
  const int type = int(std::trunc(device->Type().AudioValue().Value() + 0.5f));
  const int model = device->mModel.Value();
  const bool shelf = type == TFilter3Device::kHighShelf || type == TFilter3Device::kLowShelf;
  mGainSlider->SetVisible(shelf);
  // The opposite of the "Gain" slider, so exactly one of the two is visible at a time and the
  // column keeps its number of visible items.
  mGainSpacer->SetVisible(!shelf);
  const bool butterworth = model == TFilter3Device::kButterworth4 || model == TFilter3Device::kButterworth8;
  // "Q" is hidden only for a Butterworth model with a type other than the band types. Butterworth
  // 4n with LowPass hides it, with BandPass shows it; the other models show it for each type.
  mQSlider->SetVisible(!butterworth || type == TFilter3Device::kBandPass || type == TFilter3Device::kBandStop);
}
