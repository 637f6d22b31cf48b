/*
 * Assembles the signal follower's panel from two parts: a main column with the destination and its
 * sliders, and a side panel with two columns of input settings and the link meters. Small helpers
 * build the repeated label and slider blocks, and the widgets bind directly to the device's
 * parameters and observables. After construction two notifications drive the view: a change of the
 * destination's converters refreshes two slider texts, and the delay compensation preference
 * enables or disables the lookahead box. The constructor attaches these once the widgets they
 * touch exist.
 */
#include "views/devices/meta/SignalFollowerDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"
#include "views/devices/meta/MetaDevicePanelParts.h"
#include "views/envelope_editor/ParameterAutomationView.h"

namespace {

constexpr int kAutoLabelWidth = 60;
constexpr int kRowHeight = 18;
constexpr int kMiniSliderWidth = 80;
constexpr int kMiniSliderHeight = 14;
constexpr int kFollowerIndicatorSize = 14;
// Negative spacing pulls each child 3 units into the one above, so an 18 high label and its mini
// slider sit close together. The spacers between blocks make up for it where a visible gap is
// wanted.
constexpr int kColumnOverlap = -3;
// The width of a mini slider with its automation indicator (80 + 14), so the full-width widgets of
// the filter column end flush with the sliders.
constexpr int kWideWidth = 94;
constexpr float kMaximumLookahead = 100.0f;

// Removes the margin and leaves only the requested horizontal gap between children; without an
// argument they touch.
TPtr<TRowRack> NewTightRow(int gap = 0) {
  TPtr<TRowRack> row = new TRowRack();
  row->SetUniformMargin(0);
  row->SetSpacing(gap, 0);
  return row;
}

TPtr<TColumnRack> NewOverlappingColumn() {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetUniformMargin(0);
  column->SetSpacing(0, kColumnOverlap);
  return column;
}

TPtr<TView> NewAutoLabel(TFilterDeviceParameter& parameter) {
  TPtr<TView> label = new TFilterDeviceSliderAutoLabel(&parameter);
  label->SetSize(kAutoLabelWidth, kRowHeight);
  return label;
}

// The mini slider and the automation indicator of the parameter.
TPtr<TRowRack> NewMiniSliderRow(TFilterDeviceParameter& parameter) {
  TPtr<TRowRack> row = NewTightRow();
  const TPtr<TFilterDeviceMiniSlider> slider = new TFilterDeviceMiniSlider(&parameter);
  slider->SetSize(kMiniSliderWidth, kMiniSliderHeight);
  AppendChildView(*row, slider.Get());
  // The indicator is made for the same parameter as the slider, so both parts of the row describe
  // one value.
  const TPtr<TView> indicator = CreateParameterAutomationView(&parameter);
  indicator->SetSize(kFollowerIndicatorSize, kFollowerIndicatorSize);
  AppendChildView(*row, indicator.Get());
  return row;
}

// Adds the label and the slider row as two separate children rather than as one view, so the
// rack's own spacing, including the overlap, applies between them.
void AppendParameterBlock(TRackView& rack, TFilterDeviceParameter& parameter) {
  AppendChildView(rack, NewAutoLabel(parameter).Get());
  AppendChildView(rack, NewMiniSliderRow(parameter).Get());
}

// The result can be null when no bitmap is found, and the caller has to test it before use.
TBitmap* LoadFollowerIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TSignalFollowerDeviceView, 0>(TString(path));
}

}  // namespace

TSignalFollowerDeviceView::TSignalFollowerDeviceView(TSignalFollowerDevice* device) : TMetaDeviceView(device) {
  // The panel works with the device's first link; its destination, range, scaling and converters
  // all come from here.
  TMetaDeviceLink& link = device->Link(0);
  const TPtr<TColumnRack> main = NewMetaMainColumn();
  LinkViewCreators()[0]->AppendDestinationRow(*main);
  mDestMinSlider = AppendLabelledSlider(*main, link.Min(), u"Dest. Min");
  mDestMaxSlider = AppendLabelledSlider(*main, link.Max(), u"Dest. Max");
  mDestOffSlider = AppendLabelledSlider(*main, device->DestOffset(), u"Dest. Off");

  const TPtr<TRowRack> side = NewMetaSidePanel(4);
  // The gap of 8 separates the envelope column from the filter column; the rows inside the columns
  // use no gap.
  const TPtr<TRowRack> parameters = NewTightRow(8);

  const TPtr<TColumnRack> envelope = NewOverlappingColumn();
  AppendParameterBlock(*envelope, device->Attack());
  AppendParameterBlock(*envelope, device->Release());
  AppendSpacer(*envelope, 6, 6);
  AppendParameterBlock(*envelope, device->Sensitivity());
  AppendSpacer(*envelope, 6, 8);
  const TPtr<TPopUpMenu> scaling = NewScalingChooser(link, 48, u"Configure the input scaling.");
  AppendChildView(
      *envelope,
      TPtr<TViewPair>(new TViewPair(ExpandProductPlaceholders(u"Scaling"), scaling.Get(), 46)).Get());
  AppendChildView(*parameters, envelope.Get());

  const TPtr<TColumnRack> filters = NewOverlappingColumn();
  // The LowPass block is built by hand instead of with the block helper, because the listen switch
  // shares the line with its label (60 + 18 wide).
  const TPtr<TRowRack> top = NewTightRow();
  AppendChildView(*top, NewAutoLabel(device->LowPass()).Get());
  mListenSwitch = new TSwitchButton<bool>(&device->mListenToInput, 5);
  // Without the icon the switch still works and is simply left without bitmaps. When it is found,
  // one bitmap serves for both states.
  if (TBitmap* prehear = LoadFollowerIcon(u"Icons/Prehear.bmp")) {
    mListenSwitch->SetButtonBitmaps(prehear, prehear, true);
  }
  mListenSwitch->SetTooltip(ExpandProductPlaceholders(u"Enable this option to only listen to the filtered input."));
  mListenSwitch->SetSize(kRowHeight, kRowHeight);
  AppendChildView(*top, mListenSwitch.Get());
  AppendChildView(*filters, top.Get());
  AppendChildView(*filters, NewMiniSliderRow(device->LowPass()).Get());
  AppendParameterBlock(*filters, device->HighPass());
  AppendSpacer(*filters, 4, 7);
  mInputModeField = new TSwitchButtonField<int>(&device->mInputMode);
  const char16_t* modeTips[] = {u"Only use the left channel as input.", u"Only use the right channel as input.",
                                u"Use the left and right channels as input."};
  // Stops at the shorter of the two lists: a field with fewer than three buttons gets that many
  // tips, and a further button would get none instead of reading past the array.
  for (int i = 0; i < mInputModeField->ButtonCount() && i < 3; ++i) {
    mInputModeField->SetButtonToolTip(i, ExpandProductPlaceholders(modeTips[i]));
  }
  mInputModeField->SetSize(kWideWidth, 16);
  AppendChildView(*filters, mInputModeField.Get());
  AppendSpacer(*filters, 4, 6);
  const TPtr<TView> caption = new TView();
  caption->SetSize(kWideWidth, 14);
  caption->AddTextView({0, 0}, {kWideWidth, 14}, ExpandProductPlaceholders(u"Lookahead"), 1, 0);
  AppendChildView(*filters, caption.Get());
  AppendSpacer(*filters, 1, 6);
  // The box and its converter get the same 0 .. 100 range, so typed and dragged values share their
  // limits; the converter adds the "ms" unit. Change both together through the constant.
  mLookaheadBox = new TValueBox<float>(&device->mLookAhead, TRange<float>(0.0f, kMaximumLookahead));
  const TPtr<TValueConverter<float>> milliseconds = new TValueConverter<float>(
      TRange<float>(0.0f, kMaximumLookahead), TString(u"ms"), TString(), DefaultFloatDisplayFormat(),
      DefaultFloatScanFormat());
  mLookaheadBox->SetValueConverter(milliseconds.Get());
  mLookaheadBox->SetSize(kWideWidth, kRowHeight);
  mLookaheadBox->SetTooltip(
      ExpandProductPlaceholders(u"Shifts the envelope back in time by the specified amount.\nNote: this will introduce "
                 u"latency and PDC must be "
                 u"enabled."));
  AppendChildView(*filters, mLookaheadBox.Get());
  AppendChildView(*parameters, filters.Get());

  // The side panel is a row, so the meters land to the right of the parameter columns. Both panels
  // are filled before they are placed.
  AppendChildView(*side, parameters.Get());
  AppendChildView(*side, CreateLinkMeterRow().Get());
  PlaceMetaPanels(*this, *main, *side);

  link.ConvertersChangedObservable().AddDidChangeNotifier<&TSignalFollowerDeviceView::OnDestinationChanged>(
      this);
  // This notifier also runs on attach, which sets the box's first state, so the lookahead box must
  // already exist. Without preferences nothing is attached and the box keeps the state it was
  // created with.
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mPluginDelayCompensationIsOn
        .AddAttachAndDidChangeNotifier<&TSignalFollowerDeviceView::FollowDelayCompensation>(this);
  }
  // Comes last, when the destination row and the scaling chooser whose menus depend on the link
  // have been built.
  RebuildAllMenus();
}

// Dest. Min and Dest. Max are expressed in the units of the chosen destination, so their texts go
// stale when its converters change even though the stored values do not.
void TSignalFollowerDeviceView::OnDestinationChanged() {
  // Dest. Off keeps its own units.
  RefreshSliderValueText(*mDestMinSlider);
  RefreshSliderValueText(*mDestMaxSlider);
}

// Fetches the preferences again on each call and treats missing ones as compensation off. It
// changes just the enabled state: the stored lookahead stays, and shows again unchanged when the
// box is enabled.
void TSignalFollowerDeviceView::FollowDelayCompensation() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  mLookaheadBox->SetEnabled(prefs && prefs->mPluginDelayCompensationIsOn.Value());
}
