/*
 * Builds the cabinet simulator's panel from two blocks, a main column of menus and sliders and an
 * equaliser section with one row per band, and sets the mode field above the latter. Each block is
 * filled and laid out before its width is read, since the frame and the positions are sums of
 * those widths. BuildMenuRow and BuildBandRow make the repeated rows; the second also fills the
 * per-band arrays that the accessors read. File-local helpers supply the racks, indicators and
 * value boxes, so that the rows share one height.
 */
#include "views/devices/distortion/CabinetSimulatorDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/values/Range.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/CabinetSimulatorDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <iterator>

namespace {

constexpr int kCabinetLabelWidth = 60;
constexpr int kCabinetRowHeight = 18;
constexpr int kCabinetIndicatorSize = 14;
// Above and below a part 14 high this makes 14 + 2 + 2 = 18, the row height. The gain slider and
// the indicators both count on it.
constexpr int kCabinetIndicatorMargin = 2;
constexpr int kCabinetSliderWidth = 172;
constexpr int kCabinetGainSliderWidth = 80;
constexpr int kCabinetGainSliderHeight = 14;
constexpr int kCabinetHeaderY = 4;
// Room left free between the mode field and the width handed to BuildFrame as its second argument.
constexpr int kCabinetTitleReserve = 90;

constexpr float kCabinetLowestFrequency = 20.0f;
constexpr float kCabinetHighestFrequency = 20000.0f;
// Keeps the lower end of the width range above zero. In the box's two-decimal format this smallest
// width reads "0.00".
constexpr float kCabinetLeastBandWidth = 0.0001f;
// Log-scaled drag steps: a fifteenth and a half of the top frequency at the top of the range.
constexpr float kCabinetFrequencyFineStep = kCabinetHighestFrequency * 0.06666667f;
// In hertz the two steps are about 1333 and 10000.
constexpr float kCabinetFrequencyCoarseStep = kCabinetHighestFrequency * 0.5f;

// A name's position is the value it stands for, so inserting or moving one changes what the
// existing values mean.
constexpr const char16_t* kCabinetModelNames[] = {
    u"All Classic",     u"Black Deluxe",   u"Black Twin",    u"Boro Jazz",      u"Del DG-10",   u"Event Off-Axis",
    u"Tweed Deluxe",    u"Graft Bass",     u"Highway 100",   u"Lin Vintage",    u"Pod 4x12",    u"Flextone Crunch",
    u"Mans Deluxe",     u"Marsh Off-Axis", u"Marsh ST 70",   u"Rand Clean",     u"Amp Direct",  u"Breakdown",
};

// Three stages can be ordered in 3 x 2 x 1 = 6 ways, and each is listed once.
constexpr const char16_t* kCabinetRoutingNames[] = {
    u"Preamp > Equalizer > Cabinet", u"Preamp > Cabinet > Equalizer", u"Equalizer > Preamp > Cabinet",
    u"Equalizer > Cabinet > Preamp", u"Cabinet > Preamp > Equalizer", u"Cabinet > Equalizer > Preamp",
};

// Taking the array by reference lets the compiler deduce N, so no count has to be passed or kept
// in step. The placeholders are expanded anew on each call.
template <size_t N>
std::vector<TString> CabinetTexts(const char16_t* const (&texts)[N]) {
  std::vector<TString> list;
  list.reserve(N);
  for (const char16_t* text : texts) {
    list.push_back(ExpandProductPlaceholders(text));
  }
  return list;
}

// Accepts any kind of rack through the base pointer, so row, column and uniformed racks are set up
// alike; the caller gets the same rack back. The margins run left, right, top, bottom.
TPtr<TRackView> NewCabinetRack(TPtr<TRackView> rack, int left, int right, int top, int bottom) {
  rack->SetMargins(left, right, top, bottom);
  rack->SetSpacing(0, 0);
  return rack;
}

// The parameter's 14 x 14 indicator, its rack keeping it level with an 18-high control.
TPtr<TRackView> NewCabinetIndicator(TFilterDeviceParameter* parameter, int left, int right) {
  TPtr<TRackView> rack =
      NewCabinetRack(new TColumnRack(), left, right, kCabinetIndicatorMargin, kCabinetIndicatorMargin);
  const TPtr<TView> indicator = CreateParameterAutomationView(parameter);
  indicator->SetSize(kCabinetIndicatorSize, kCabinetIndicatorSize);
  AppendChildView(*rack, indicator.Get());
  return rack;
}

// A box on a plain float of the device, without arrows, with its own converter.
TPtr<TValueBox<float>> NewCabinetValueBox(TValue<float>* value, const TRange<float>& range, TValueConverter<float>* converter,
                                          int width) {
  // The box edits the device's member through this pointer, so the value must live in the device
  // and not be a copy.
  TPtr<TValueBox<float>> box = new TValueBox<float>(value, range);
  box->SetValueConverter(converter);
  box->ArrowPair()->SetVisible(false);
  box->SetSize(width, kCabinetRowHeight);
  return box;
}

}  // namespace

std::vector<TString> TCabinetSimulatorDeviceView::CabinetNames() { return CabinetTexts(kCabinetModelNames); }

std::vector<TString> TCabinetSimulatorDeviceView::RoutingNames() { return CabinetTexts(kCabinetRoutingNames); }

TCabinetSimulatorDeviceView::TCabinetSimulatorDeviceView(TCabinetSimulatorDevice* device) : TFilterDeviceView(device) {
  // The view has its own band count because its header only forward-declares the device. The
  // arrays here and the device's bands are indexed by the same number, so the two counts must
  // agree.
  static_assert(kBandCount == TCabinetSimulatorDevice::kBandCount);
  // Adding a routing to the device stops the build until it has a name here.
  static_assert(std::size(kCabinetRoutingNames) == TCabinetSimulatorDevice::kRoutingCount);

  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  mCabinetMenu = new TFilterDevicePopUpMenu(&device->Cabinet());
  AppendChildView(*mMainColumn, BuildMenuRow(ExpandProductPlaceholders(u"Cabinet"), mCabinetMenu).Get());
  mRoutingMenu = new TFilterDevicePopUpMenu(&device->Routing());
  AppendChildView(*mMainColumn, BuildMenuRow(ExpandProductPlaceholders(u"Routing"), mRoutingMenu).Get());
  // Two menu rows and three sliders make five rows, which just fills the wrap length; a sixth row
  // would start a second column.
  for (TFilterDeviceParameter* parameter : {&device->Distortion(), &device->Wet(), &device->Dry()}) {
    const TPtr<TFilterDeviceSlider> slider(new TFilterDeviceSlider(parameter, 0));
    slider->SetSliderWidth(kCabinetSliderWidth);
    AppendChildView(*mMainColumn, slider.Get());
  }
  mMainColumn->LayoutChildren();

  mEqualizer = NewCabinetRack(new TUniformedColumnRack(), 0, 0, 0, 0);
  // The mode field hangs over the top of this section: it covers y 4 to 22, while the section
  // starts at 8. The 18-high gap moves the first band down to 26, clear of the field.
  AppendChildView(*mEqualizer, NewEffectGap(kCabinetRowHeight, kCabinetRowHeight).Get());
  const TPtr<TRackView> bands = NewCabinetRack(new TColumnRack(), 0, 0, 0, 0);
  for (int band = 0; band < kBandCount; ++band) {
    AppendChildView(*bands, BuildBandRow(*device, band).Get());
  }
  // The inner rack is laid out before the outer one, which needs its finished size.
  bands->LayoutChildren();
  AppendChildView(*mEqualizer, bands.Get());
  mEqualizer->LayoutChildren();

  mModeField = new TSwitchButtonField<bool>(&device->mStereo);
  mModeField->SetButtonTexts({ExpandProductPlaceholders(u"Mono"), ExpandProductPlaceholders(u"Stereo")});
  mModeField->SetTooltip(
      ExpandProductPlaceholders(u"Configure the cabinet's general processing mode.\n"
                 u"Mono will mix down the incoming stereo signal to mono and save a few CPU cycles."));
  mModeField->SetSize(kModeFieldWidth, kCabinetRowHeight);

  // These widths are final only now, after both layouts and the field's SetSize.
  const int main = mMainColumn->Width();
  const int equalizer = mEqualizer->Width();
  const int field = mModeField->Width();
  // The field is 100 wide, so the second argument ends 190 short of the two blocks' joint width:
  // 100 for the field and 90 in reserve.
  BuildFrame(main + equalizer + 4, main + equalizer - field - kCabinetTitleReserve);
  mMainColumn->SetPosition(kEffectSliderColumnX, kEffectSliderColumnY);
  mEqualizer->SetPosition(main, kEqualizerY);
  // Subtracting the field's own width puts its right edge level with the equaliser's.
  mModeField->SetPosition(main + equalizer - field, kCabinetHeaderY);
  AddToContent(mMainColumn.Get());
  AddToContent(mEqualizer.Get());
  AddToContent(mModeField.Get());

  // An item's index is the parameter value it selects, so both lists go in unsorted.
  mCabinetMenu->SetItems(CabinetNames());
  mRoutingMenu->SetItems(RoutingNames());
}

// The menu must already exist. It is sized here and asked for its own parameter, so the indicator
// beside it cannot belong to another one. The fixed label width makes both menus start at the same
// x.
TPtr<TView> TCabinetSimulatorDeviceView::BuildMenuRow(const TString& label, TPtr<TFilterDevicePopUpMenu>& menu) {
  menu->SetShowIncDecButtons(true);
  menu->SetSize(kMenuWidth, kCabinetRowHeight);
  const TPtr<TView> control(
      new TViewPair(menu.Get(), NewCabinetIndicator(menu->Parameter(), 0, 0).Get(), 0));
  TPtr<TViewPair> row = new TViewPair(label, control.Get(), kCabinetLabelWidth);
  return row;
}

// Builds one row, frequency, gain, width, and stores its three controls under the band's index.
// The index is not checked and must lie in 0 to kBandCount - 1.
TPtr<TView> TCabinetSimulatorDeviceView::BuildBandRow(TCabinetSimulatorDevice& device, int band) {
  const TPtr<TRackView> row = NewCabinetRack(new TRowRack(), 0, 0, 0, 0);

  const TRange<float> frequencies(kCabinetLowestFrequency, kCabinetHighestFrequency);
  // "%.f" prints no decimals, so 440.6 reads 441, while "%f" keeps six. Only the text is rounded,
  // not the stored frequency.
  const TPtr<TValueConverter<float>> frequencyConverter(
      new TValueConverter<float>(frequencies, TString(u"Hz"), TString(), TString(u"%.f"), TString(u"%f")));
  frequencyConverter->mLogarithmicSteps = 1;
  frequencyConverter->SetSteps(kCabinetFrequencyFineStep, kCabinetFrequencyCoarseStep);
  mFrequencyBoxes[band] = NewCabinetValueBox(&device.mFrequencies[band], frequencies, frequencyConverter.Get(),
                                             kFrequencyBoxWidth);
  AppendChildView(*row, mFrequencyBoxes[band].Get());

  TFilterDeviceParameter* gain = &device.Gain(band);
  // There is no left margin, so the slider touches the frequency box; the right margin parts the
  // indicator from the width box.
  const TPtr<TRackView> gainBlock = NewCabinetRack(new TRowRack(), 0, kCabinetIndicatorMargin,
                                                   kCabinetIndicatorMargin, kCabinetIndicatorMargin);
  mGainSliders[band] = new TFilterDeviceMiniSlider(gain);
  mGainSliders[band]->SetSize(kCabinetGainSliderWidth, kCabinetGainSliderHeight);
  AppendChildView(*gainBlock, mGainSliders[band].Get());
  const TPtr<TView> indicator = CreateParameterAutomationView(gain);
  indicator->SetSize(kCabinetIndicatorSize, kCabinetIndicatorSize);
  AppendChildView(*gainBlock, indicator.Get());
  // Laid out before it joins the row, so that the row measures it at full size: 80 + 14 + 2 = 96
  // wide and 14 + 2 + 2 = 18 high.
  gainBlock->LayoutChildren();
  AppendChildView(*row, gainBlock.Get());

  // The outermost bands are the shelves. With five bands, 0 and 4 stop at a width of 1, while 1, 2
  // and 3 may go up to 4.
  const bool shelf = band == 0 || band == kBandCount - 1;
  const TRange<float> widths(kCabinetLeastBandWidth, shelf ? kShelfMaximumWidth : kPeakMaximumWidth);
  const TPtr<TValueConverter<float>> widthConverter(
      new TValueConverter<float>(widths, TString(), TString(), TString(u"%.2f"), TString(u"%f")));
  mWidthBoxes[band] = NewCabinetValueBox(&device.mBandWidths[band], widths, widthConverter.Get(), kWidthBoxWidth);
  AppendChildView(*row, mWidthBoxes[band].Get());
  row->LayoutChildren();
  return row;
}
