/*
 * Builds the editing views of the parameter-based modulation kinds. Each constructor fills the
 * shared column from top to bottom, adds a meter if the kind has one, and calls FinishBuild last,
 * because the frame's width is taken from the finished column and meter row. The mixer kind builds
 * a plainer frame by itself. After construction the widgets work on the device's values directly,
 * while the meter pulls its value through PublishedValue and changes its scale when the device's
 * polarity changes.
 */
#include "views/modulation/ParameterModulationDeviceViews.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/modulation/SampleModulationMeterView.h"

namespace {

constexpr int kMeterRowOverlap = 2;
constexpr int kAhdsrOuterGap = 0;
constexpr int kAhdsrInnerGap = 4;

// Gives null when no bitmap cache exists.
TBitmap* ChoiceBitmap(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TSampleParameterModulationDeviceView, 0>(TString(file)) : nullptr;
}

// A labelled row of one button per value name of the enumeration, the names as texts unless
// pictures are given (the same picture for both states).
void AppendChoiceRow(TColumnRack& column, const char16_t* label, TObservableEnumBase& value,
                     std::initializer_list<const char16_t*> pictures = {}, const char16_t* tooltip = nullptr) {
  // The field takes its buttons from the enumeration, so ButtonCount is the number of value names
  // and a button's index is its place among them.
  TPtr<TSwitchButtonField<int>> field = new TSwitchButtonField<int>(&value);
  int index = 0;
  for (const char16_t* picture : pictures) {
    // Surplus pictures are skipped, and buttons beyond the last picture keep their texts.
    if (index < field->ButtonCount()) {
      TBitmap* bitmap = ChoiceBitmap(picture);
      field->SetButtonBitmaps(index, bitmap, bitmap, true);
    }
    ++index;
  }
  field->SetSize(TSampleParameterModulationDeviceView::kChoiceWidth, TSampleParameterModulationDeviceView::kRowHeight);
  if (tooltip) {
    // The buttons cover the field: each carries the text too.
    field->SetTooltip(ExpandProductPlaceholders(tooltip));
    for (int i = 0; i < field->ButtonCount(); ++i) {
      field->SetButtonToolTip(i, ExpandProductPlaceholders(tooltip));
    }
  }
  TPtr<TViewPair> row = new TViewPair(ExpandProductPlaceholders(label), field.Get(),
                                      TSampleParameterModulationDeviceView::kChoiceLabelWidth);
  // Inserting at the current child count appends, so rows appear in the order of the calls.
  column.InsertChild(row.Get(), column.ChildCount());
}

}  // namespace

// ---- what the parameter kinds share

TSampleParameterModulationDeviceView::TSampleParameterModulationDeviceView(TSampleModulationDevice* device)
    : TSampleModulationDeviceView(device), mColumn(NewEffectSliderColumn(kColumnWrapLength)) {}

// Keeps only the address of the tap, so the tap has to last as long as the meter reads it. The
// kinds that call this also hold their device in mDevice.
void TSampleParameterModulationDeviceView::AddMeter(TSampleModulationMonitorTap& tap, bool followsPolarity) {
  mTap = &tap;
  auto* published =
      new TConstLinkedViewValue<float>(this, TDelegate<float()>(this, &TSampleParameterModulationDeviceView::PublishedValue));
  // Unipolar if the meter ignores polarity or the device is not bipolar at this moment. Later
  // switches reach the meter through the notifier below.
  const bool unipolar = !followsPolarity || !ModulationDevice()->mBipolar.Value();
  mMeter = new TSampleModulationMeterView(published, unipolar);
  mMeterRow = new TRowRack();
  mMeterRow->InsertChild(mMeter.Get(), 0);
  // Laid out here because FinishBuild reads the row's width without laying it out again.
  mMeterRow->LayoutChildren();
  // Without this registration OnBipolarChanged is not called for the meter, so a meter that
  // ignores polarity stays unipolar.
  if (followsPolarity) {
    ModulationDevice()->mBipolar.AddNotifier(this, &TSampleParameterModulationDeviceView::OnBipolarChanged);
  }
}

void TSampleParameterModulationDeviceView::FinishBuild() {
  // The column has to be laid out before its width is read, since rows that wrap into a further
  // column make it wider.
  mColumn->LayoutChildren();
  const int columnWidth = mColumn->Width();
  // The frame gets the full sum of both widths, although the meter row is then moved left by the
  // overlap. With a column of 240 and a row of 40 the frame is built for 280, and the row spans
  // 238 to 278.
  BuildModulationFrame(columnWidth + (mMeterRow ? mMeterRow->Width() : 0));
  mColumn->SetPosition(0, kControlsTop);
  AddToContent(mColumn.Get());
  if (mMeterRow) {
    // The column's right margin and the row's left one overlap a little.
    mMeterRow->SetPosition(columnWidth - kMeterRowOverlap, kControlsTop);
    AddToContent(mMeterRow.Get());
  }
}

// Reads as 0 as long as no tap has been set.
float TSampleParameterModulationDeviceView::PublishedValue() { return mTap ? mTap->Read() : 0.0f; }

void TSampleParameterModulationDeviceView::OnBipolarChanged(TObservable*, int code) {
  // Acts only on the notification sent after the change, when mBipolar already holds the new
  // value.
  if (code != TObservable::kDidChange || !mMeter) {
    return;
  }
  const bool unipolar = !ModulationDevice()->mBipolar.Value();
  // Repaints only if the polarity really differs from what the meter shows.
  if (mMeter->IsUnipolar() != unipolar) {
    mMeter->SetUnipolar(unipolar);
    mMeter->Invalidate();
  }
}

// ---- the kinds

TSampleOperandModulationDeviceView::TSampleOperandModulationDeviceView(TSampleOperandModulationDevice* device)
    : TSampleParameterModulationDeviceView(device) {
  // A single slider and no meter, so the frame is exactly as wide as the column.
  AppendEffectSliders(*mColumn, {&device->Value()});
  FinishBuild();
}

TSampleVelocityTrackingModulationDeviceView::TSampleVelocityTrackingModulationDeviceView(
    TSampleVelocityTrackingModulationDevice* device)
    : TSampleParameterModulationDeviceView(device), mDevice(device) {
  // The empty picture list leaves the value names as button texts. The tooltip goes to the field
  // and to each of its buttons.
  AppendChoiceRow(*mColumn, u"Mode", device->mMode, {},
                  u"Specify how velocity values outside of the range should be handled:\n'Clamp': values below "
                  u"clamped to Min, values above clamped to Max\n'Scale': whole velocity range scaled down to fit "
                  u"range");
  AppendEffectSliders(*mColumn, {&device->Min(), &device->Max()});
  // Has to come before FinishBuild, which places a meter row only if one exists by then.
  AddMeter(device->MonitorTap(), true);
  FinishBuild();
}

TSampleKeyTrackingModulationDeviceView::TSampleKeyTrackingModulationDeviceView(TSampleKeyTrackingModulationDevice* device)
    : TSampleParameterModulationDeviceView(device), mDevice(device) {
  AppendEffectSliders(*mColumn, {&device->Min(), &device->Max()});
  AddMeter(device->MonitorTap(), true);
  FinishBuild();
}

TSampleLfoModulationDeviceView::TSampleLfoModulationDeviceView(TSampleLfoModulationDevice* device)
    : TSampleParameterModulationDeviceView(device), mDevice(device) {
  // Pictures are assigned by position, so their order has to match the order of the mode's values.
  AppendChoiceRow(*mColumn, u"Mode", device->mMode,
                  {u"Icons/LFO_Sin.bmp", u"Icons/LFO_Saw.bmp", u"Icons/LFO_Pulse.bmp", u"Icons/LFO_Rand.bmp"});
  AppendEffectSliders(*mColumn, {&device->Frequency(), &device->Amplitude(), &device->Dephase(), &device->Delay()});
  AddMeter(device->MonitorTap(), true);
  FinishBuild();
}

TSampleFaderModulationDeviceView::TSampleFaderModulationDeviceView(TSampleFaderModulationDevice* device)
    : TSampleParameterModulationDeviceView(device) {
  // Five pictures, matched by position to the scaling values as in the LFO's mode row.
  AppendChoiceRow(*mColumn, u"Scaling", device->mScaling,
                  {u"Icons/Vel_LogFast.bmp", u"Icons/Vel_LogSlow.bmp", u"Icons/Vel_Linear.bmp",
                   u"Icons/Vel_ExpSlow.bmp", u"Icons/Vel_ExpFast.bmp"});
  AppendEffectSliders(*mColumn, {&device->From(), &device->To(), &device->Duration(), &device->Delay()});
  FinishBuild();
}

TSampleAutoAmpModulationDeviceView::TSampleAutoAmpModulationDeviceView(TSampleAutoAmpModulationDevice* device)
    : TSampleParameterModulationDeviceView(device), mDevice(device) {
  AppendEffectSliders(*mColumn, {&device->Attack(), &device->Release(), &device->Amount()});
  // The follower's level is never negative: its meter ignores the polarity switch.
  AddMeter(device->MonitorTap(), false);
  FinishBuild();
}

TSampleAhdsrModulationDeviceView::TSampleAhdsrModulationDeviceView(TSampleAhdsrModulationDevice* device)
    : TSampleParameterModulationDeviceView(device) {
  // Each entry pairs a stage's parameter with its scaling parameter. Null marks a stage without
  // scaling: Hold and Sustain.
  const std::pair<TSampleModulationDeviceParameter*, TSampleModulationDeviceParameter*> rows[] = {
      {&device->Attack(), &device->AttackScaling()}, {&device->Hold(), nullptr},
      {&device->Decay(), &device->DecayScaling()},   {&device->Sustain(), nullptr},
      {&device->Release(), &device->ReleaseScaling()}};
  for (const auto& [parameter, scaling] : rows) {
    TPtr<TTextView> name = new TTextView(parameter->DisplayName().Value(), 1, 0, 0);
    // Name and companion have fixed widths in every row, so the sliders line up below one another
    // whatever the length of the names.
    name->SetSize(kNameWidth, kRowHeight);
    TPtr<TView> companion;
    if (scaling) {
      companion = new TFilterDeviceValueBox(scaling);
    } else {
      // A placeholder text fills the companion's place, which keeps the row's structure the same
      // as in the scaled stages.
      companion = new TTextView(TString(u"---"), 1, 2, 0);
    }
    companion->SetSize(kCompanionWidth, kRowHeight);
    TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(parameter, 0);
    // The row's own name stands in front of the companion.
    slider->SetLabelWidth(0);
    slider->Label()->SetVisible(false);
    // Laid out again after the label's width was set to 0 and the label hidden, so that the
    // slider's inner arrangement takes both into account.
    slider->Layout();
    // A pair holds two views, so the three parts are nested: companion and slider form the inner
    // pair, and the name stands in front of it in the outer one.
    TPtr<TViewPair> inner = new TViewPair(companion.Get(), slider.Get(), kAhdsrInnerGap);
    TPtr<TViewPair> row = new TViewPair(name.Get(), inner.Get(), kAhdsrOuterGap);
    mColumn->InsertChild(row.Get(), mColumn->ChildCount());
  }
  FinishBuild();
}

TSampleMixerModulationDeviceView::TSampleMixerModulationDeviceView(TSampleMixerModulationDevice* device)
    : TSampleParameterModulationDeviceView(device), mDevice(device) {
  // The mixer is the set's own last device and is never shown: the text only tells that one
  // slipped through.
  TPtr<TTextView> text = new TTextView(ExpandProductPlaceholders(u"Oops. Should not see me."), 1, 0, 0);
  mColumn->InsertChild(text.Get(), 0);
  // FinishBuild is not used here: it would add the modulation frame. The steps it takes for the
  // column are therefore repeated, with the layout again ahead of reading the width.
  mColumn->LayoutChildren();
  BuildFrame(mColumn->Width());
  mColumn->SetPosition(0, kControlsTop);
  AddToContent(mColumn.Get());
}
