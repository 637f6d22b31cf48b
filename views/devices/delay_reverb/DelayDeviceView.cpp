/*
 * Builds the slider column and the side panel once, then only shows or hides their parts as the
 * "Line Sync" parameter changes. FollowLineSync is attached at the end of the constructor and
 * detached in the destructor, so it runs only while the views it touches exist. A click on "Set"
 * passes through SetLeftDelayFromSyncTime or SetRightDelayFromSyncTime to WriteDelayFromSyncTime,
 * which reads the engine through the timing door, lets DelayMillisecondsForSyncTime calculate and
 * stores the result. These free functions keep no view state, so the multitap view shares them.
 */
#include "views/devices/delay_reverb/DelayDeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "model/hooks/EditorEngine.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/envelope_editor/ParameterAutomationView.h"
#include "views/prefs/EditorDoors.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TPointT<int> kPanelPosition{307, 6};
constexpr TPointT<int> kPanelSize{99, 114};
constexpr TPointT<int> kLineSyncPosition{309, 7};
constexpr TPointT<int> kLeftSyncTimePosition{309, 25};
constexpr TPointT<int> kRightSyncTimePosition{309, 45};
constexpr TPointT<int> kSyncTimeSize{64, 18};
constexpr TPointT<int> kLeftSetPosition{373, 25};
constexpr TPointT<int> kRightSetPosition{373, 45};
constexpr TPointT<int> kSetSize{30, 18};
// The indicator racks lie over the "Set" buttons at the same x. That works because FollowLineSync
// shows either the buttons or the racks, never both.
constexpr TPointT<int> kLeftSyncIndicatorPosition{373, 25};
constexpr TPointT<int> kRightSyncIndicatorPosition{373, 43};
constexpr TPointT<int> kPanColumnPosition{309, 61};
constexpr TPointT<int> kPanLabelSize{80, 14};
constexpr TPointT<int> kPanSliderSize{80, 14};
// Negative spacing moves the pan rows closer together; the top margins of 2 and 3 pixels give a
// little of it back.
constexpr int kPanRowsOverlap = -6;
constexpr int kLeftPanRowTop = 2;
constexpr int kRightPanRowTop = 3;
constexpr TPointT<int> kMuteDryPosition{309, 95};

constexpr double kMinimumDelayMs = 1.0;
constexpr double kMaximumDelayMs = 2000.0;

// Both tests are needed: infinity is greater than 0 and is caught only by isfinite.
bool IsFinitePositive(double value) { return std::isfinite(value) && value > 0.0; }

// A toggle with its indicator, then the label as wide as its text.
TPtr<TView> NewLabelledToggle(TFilterDeviceParameter* parameter, const TString& label) {
  const TPtr<TFilterDeviceSwitchButton> toggle(new TFilterDeviceSwitchButton(parameter, kEffectToggleStyle));
  toggle->SetSize(kEffectToggleSize, kEffectToggleSize);
  const TPtr<TView> withIndicator(new TViewPair(toggle.Get(), NewEffectAutomationIndicator(parameter).Get(), 0));
  return TPtr<TView>(new TViewPair(withIndicator.Get(), label, -1));
}

TPtr<TView> NewPanRow(TFilterDeviceParameter* parameter, int top) {
  const TPtr<TRowRack> row(new TRowRack());
  row->SetMargins(0, 0, top, 0);
  row->SetSpacing(0, 0);
  const TPtr<TFilterDeviceMiniSlider> slider(new TFilterDeviceMiniSlider(parameter));
  slider->SetSize(kPanSliderSize.mX, kPanSliderSize.mY);
  row->InsertChild(slider.Get(), row->ChildCount());
  row->InsertChild(NewEffectAutomationIndicator(parameter, kEffectMiniSliderIndicatorSize).Get(), row->ChildCount());
  return row;
}

}  // namespace

// Example: 44100 Hz, tempo 120 and 4 lines per beat make 480 lines per minute, so a line lasts
// 44100 * 60 / 480 = 5512.5 samples.
TDelayLineTiming CurrentDelayLineTiming(const TDoor<TEngineTiming>& timing) {
  const TEngineTiming* engine = timing.Open();
  if (!engine) {
    return {};
  }
  const double rate = engine->SampleRate();
  const double linesPerMinute = double(engine->CurrentTempo()) * engine->CurrentLinesPerBeat();
  // A tempo or line count of 0 would divide by zero; the 0.0 given instead is a value
  // DelayMillisecondsForSyncTime turns down.
  return {rate, linesPerMinute > 0.0 ? rate * 60.0 / linesPerMinute : 0.0};
}

// Without a result the delay's audio value is not written at all, so it keeps what the user had
// set.
void WriteDelayFromSyncTime(const TDoor<TEngineTiming>& timing, TFilterDeviceParameter& syncTime,
                            TFilterDeviceParameter& delay, double maximumMs) {
  if (const std::optional<float> ms = DelayMillisecondsForSyncTime(
          syncTime.AudioValue().Value(), CurrentDelayLineTiming(timing), maximumMs)) {
    delay.AudioValue().SetValue(*ms);
  }
}

std::optional<float> DelayMillisecondsForSyncTime(float syncTimeLines, const TDelayLineTiming& timing,
                                                  double maximumMs) {
  // Before the host has set a rate it is 0: the quotient would be inf or NaN, and NaN has no
  // integer to round to.
  if (!IsFinitePositive(timing.mSampleRate) || !IsFinitePositive(timing.mSamplesPerLine) ||
      !std::isfinite(syncTimeLines)) {
    return std::nullopt;
  }
  // Whole lines come first, milliseconds second. At 44100 Hz and 5512.5 samples per line, 3.4
  // becomes 3 lines and 375 ms, while 3.5 becomes 4 lines and 500 ms.
  const double lines = std::round(double(syncTimeLines));
  const double ms = std::round(lines * timing.mSamplesPerLine / (timing.mSampleRate / 1000.0));
  // Finite inputs can still overflow in the product or the quotient, so the result is tested again
  // before the clamp.
  if (!std::isfinite(ms)) {
    return std::nullopt;
  }
  // A sync time of 0.4 rounds to 0 lines and ends at 1 ms. The inner max keeps the upper bound
  // from falling below the lower one, for which std::clamp is undefined; a maximumMs under 1
  // therefore yields 1.
  return float(std::clamp(ms, kMinimumDelayMs, std::max(kMinimumDelayMs, maximumMs)));
}

TDelayDeviceView::TDelayDeviceView(TDelayDevice* device) : TFilterDeviceView(device) {
  mSliderColumn = NewEffectSliderColumn();
  const std::vector<TPtr<TFilterDeviceSlider>> sliders =
      AppendEffectSliders(*mSliderColumn, {&device->LDelay(), &device->RDelay(), &device->LSyncOffset(),
                                           &device->RSyncOffset(), &device->LFeedback(), &device->RFeedback(),
                                           &device->TrackSend()});
  // The indices follow the order of the parameter list above; reordering that list means changing
  // these four lines too.
  mLeftDelaySlider = sliders[0];
  mRightDelaySlider = sliders[1];
  mLeftOffsetSlider = sliders[2];
  mRightOffsetSlider = sliders[3];
  // Hidden before the layout, so the column is first arranged with the free mode's five sliders.
  mLeftOffsetSlider->SetVisible(false);
  mRightOffsetSlider->SetVisible(false);
  mSliderColumn->LayoutChildren();
  BuildFrame(kWidth, kHeaderWidth);
  PlaceEffectSliderColumn(*this, *mSliderColumn);

  TView& content = *ContentView();
  mPanel = content.AddBackgroundView(kPanelPosition, kPanelSize, kEffectPanelBackgroundStyle);
  const TPtr<TView> lineSync = NewLabelledToggle(&device->LineSync(), ExpandProductPlaceholders(u"Line Sync"));
  lineSync->SetPosition(kLineSyncPosition.mX, kLineSyncPosition.mY);
  AddToContent(lineSync.Get());

  // One row per side: its parameter, its positions, the method its button calls, and the addresses
  // of the members that the loop fills.
  const struct {
    TFilterDeviceParameter* mSyncTime;
    TPointT<int> mBoxPosition;
    TPointT<int> mSetPosition;
    TPointT<int> mIndicatorPosition;
    void (TDelayDeviceView::*mSet)();
    TPtr<TButton>* mSetButton;
    TPtr<TView>* mIndicatorRack;
  } sides[] = {{&device->LSyncTime(), kLeftSyncTimePosition, kLeftSetPosition, kLeftSyncIndicatorPosition,
                &TDelayDeviceView::SetLeftDelayFromSyncTime, &mLeftSetButton, &mLeftSyncIndicatorRack},
               {&device->RSyncTime(), kRightSyncTimePosition, kRightSetPosition, kRightSyncIndicatorPosition,
                &TDelayDeviceView::SetRightDelayFromSyncTime, &mRightSetButton, &mRightSyncIndicatorRack}};
  for (const auto& side : sides) {
    const TPtr<TFilterDeviceValueBox> box(new TFilterDeviceValueBox(side.mSyncTime));
    box->SetPosition(side.mBoxPosition.mX, side.mBoxPosition.mY);
    box->SetSize(kSyncTimeSize.mX, kSyncTimeSize.mY);
    AddToContent(box.Get());
    // The click action runs long after this local table is gone, so it captures a copy of the
    // method pointer and not a reference to the row.
    const auto set = side.mSet;
    *side.mSetButton = content.AddTextButton(side.mSetPosition, kSetSize, ExpandProductPlaceholders(u"Set"), [this, set] { (this->*set)(); },
                                             [] {});
    *side.mIndicatorRack = NewEffectSyncIndicatorRack(side.mSyncTime);
    (*side.mIndicatorRack)->SetPosition(side.mIndicatorPosition.mX, side.mIndicatorPosition.mY);
    AddToContent(side.mIndicatorRack->Get());
  }

  const TPtr<TColumnRack> pans(new TColumnRack());
  pans->SetMargins(0, 0, 0, 0);
  pans->SetSpacing(0, kPanRowsOverlap);
  const TPtr<TTextView> panLabel(new TTextView(ExpandProductPlaceholders(u"L/R Output Pan"), 1, 0, 0));
  panLabel->SetSize(kPanLabelSize.mX, kPanLabelSize.mY);
  pans->InsertChild(panLabel.Get(), pans->ChildCount());
  pans->InsertChild(NewPanRow(&device->LTapPan(), kLeftPanRowTop).Get(), pans->ChildCount());
  pans->InsertChild(NewPanRow(&device->RTapPan(), kRightPanRowTop).Get(), pans->ChildCount());
  pans->SetPosition(kPanColumnPosition.mX, kPanColumnPosition.mY);
  AddToContent(pans.Get());

  const TPtr<TView> muteDry = NewLabelledToggle(&device->MuteDrySignal(), ExpandProductPlaceholders(u"Mute Src."));
  muteDry->SetPosition(kMuteDryPosition.mX, kMuteDryPosition.mY);
  AddToContent(muteDry.Get());

  // Attached last: attaching already calls FollowLineSync, which sets the starting mode and
  // dereferences the sliders, buttons and indicator racks built above.
  device->LineSync().mValue.AddAttachAndDidChangeNotifier<&TDelayDeviceView::FollowLineSync>(this);
}

TDelayDeviceView::~TDelayDeviceView() {
  if (TDelayDevice* device = Delay()) {
    // The binding must name the same method and object as the one added in the constructor, or the
    // notifier would stay attached to a view that is gone.
    device->LineSync().mValue.RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TDelayDeviceView::FollowLineSync>(this));
  }
}

// The cast holds because the constructor accepts nothing but a TDelayDevice. Only the destructor
// tests the result for null; the other methods need the device to be present.
TDelayDevice* TDelayDeviceView::Delay() const { return static_cast<TDelayDevice*>(Device()); }

void TDelayDeviceView::SetLeftDelayFromSyncTime() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  WriteDelayFromSyncTime(mTiming, Delay()->LSyncTime(), Delay()->LDelay(), kMaximumDelayMs);
}

void TDelayDeviceView::SetRightDelayFromSyncTime() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  WriteDelayFromSyncTime(mTiming, Delay()->RSyncTime(), Delay()->RDelay(), kMaximumDelayMs);
}

void TDelayDeviceView::HandDoors(const TEditorDoors& doors) { mTiming = doors.mTiming; }

void TDelayDeviceView::FollowLineSync() {
  // Exactly 0.5 counts as synced. Each pair below gets opposite flags, so one of its two views is
  // shown in either mode.
  const bool synced = Delay()->LineSync().AudioValue().Value() >= 0.5f;
  mLeftDelaySlider->SetVisible(!synced);
  mRightDelaySlider->SetVisible(!synced);
  mLeftOffsetSlider->SetVisible(synced);
  mRightOffsetSlider->SetVisible(synced);
  mLeftSyncIndicatorRack->SetVisible(synced);
  mRightSyncIndicatorRack->SetVisible(synced);
  mLeftSetButton->SetVisible(!synced);
  mRightSetButton->SetVisible(!synced);
}
