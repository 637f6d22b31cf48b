/*
 * Turns LFO output into a level for a small meter and button clicks into restart requests, both as
 * free functions and as a base class for device views. A view passes in its trigger parameter and
 * a function that reads the LFO; the bar and LfoLevel both take their value from that function.
 * Both kinds of click end in TriggerLfoReset, which first writes the trigger and then tells the
 * parameter-edit hook.
 */
#include "views/devices/modulation/LfoResetControls.h"

#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/MidiMappingFrame.h"

#include <utility>

namespace {

constexpr float kLfoPositionHalfScale = 16383.5f;
constexpr int kLfoPositionLinearMode = 4;
constexpr int kLfoPositionFromCentre = 1;
constexpr int kLfoPositionOneBar = 0;
constexpr int kLfoPositionColorScheme = 1;
constexpr int kLfoPositionBarMargin = 2;

}  // namespace

float LfoPositionLevel(float lfoValue) { return (lfoValue + 1.0f) * kLfoPositionHalfScale; }

void TriggerLfoReset(TNonContinuesDeviceParameter& reset, bool rightClick) {
  reset.AudioValue().SetValueAlways(0.0f);
  NotifyParameterEditHook({&reset}, rightClick);
}

TPtr<TButton> NewLfoResetButton(TNonContinuesDeviceParameter& reset, int width) {
  TPtr<TButton> button = new TButton();
  button->SetText(ExpandProductPlaceholders(u"Reset"));
  button->SetTooltip(ExpandProductPlaceholders(u"Reset LFO phase."));
  button->SetSize(width, kLfoResetButtonHeight);
  button->SetMappingFrame(new TMidiMappingFrame(&reset));
  // Both actions keep this pointer, so the parameter must outlive the button.
  TNonContinuesDeviceParameter* trigger = &reset;
  button->mLeftClickAction = [trigger] { TriggerLfoReset(*trigger, false); };
  button->mRightClickAction = [trigger] { TriggerLfoReset(*trigger, true); };
  return button;
}

TPtr<TRowRack> NewLfoPositionBar(TView* owner, std::function<float()> lfoValue, int width,
                                 TPtr<TAudioMeterView>& meter) {
  meter = new TAudioMeterView(
      TAudioMeterLevelSource::LevelsAndHolds(
          [lfoValue = std::move(lfoValue)](TView*, float& levelL, float& levelR, float&, float&, bool&) {
            // Both channels get the same level; the hold and clip arguments keep what the caller
            // put in them.
            levelL = LfoPositionLevel(lfoValue());
            levelR = levelL;
          }),
      {}, {}, owner);
  meter->SetColorScheme(kLfoPositionColorScheme);
  meter->SetMeterMode(kLfoPositionLinearMode, 0.0f);
  meter->SetStyle(kLfoPositionFromCentre);
  meter->SetChannels(kLfoPositionOneBar);
  meter->HideClipIndicator();
  meter->SetSize(width, kLfoPositionBarHeight);
  TPtr<TRowRack> row = new TRowRack();
  row->SetMargins(kLfoPositionBarMargin, kLfoPositionBarMargin, 0, 0);
  row->SetSpacing(0, 0);
  row->SetBackgroundStyle(0);
  row->InsertChild(meter.Get(), row->ChildCount());
  row->LayoutChildren();
  return row;
}

TLfoResetDeviceView::TLfoResetDeviceView(TFilterDevice* device, TNonContinuesDeviceParameter& reset,
                                         std::function<float()> lfoValue)
    : TFilterDeviceView(device), mReset(reset), mLfoValue(std::move(lfoValue)) {}

// Replaces the actions set by NewLfoResetButton, so that clicks pass through the view's own
// handlers and their thread check.
TButton& TLfoResetDeviceView::BuildResetButton(int width) {
  mResetButton = NewLfoResetButton(mReset, width);
  mResetButton->mLeftClickAction = [this] { OnResetClick(); };
  mResetButton->mRightClickAction = [this] { OnResetRightClick(); };
  return *mResetButton;
}

// mLfoValue is copied, not moved: LfoLevel still calls it after the bar is built.
TPtr<TRowRack> TLfoResetDeviceView::BuildLfoBar(int width) { return NewLfoPositionBar(this, mLfoValue, width, mLfoBar); }

float TLfoResetDeviceView::LfoLevel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return LfoPositionLevel(mLfoValue());
}

void TLfoResetDeviceView::OnResetClick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TriggerLfoReset(mReset, false);
}

void TLfoResetDeviceView::OnResetRightClick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TriggerLfoReset(mReset, true);
}
