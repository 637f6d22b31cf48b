/*
 * Builds the editors of the line input and of the ReWire input, each as one column of rows that a
 * shared helper lays out, frames and places. The line input's menus, mode field and sliders are
 * bound straight to values of the device, while the meter pulls its levels through a callback. The
 * channel list and the latency row depend on the audio driver, which is looked up anew at each
 * refresh: in the constructor, when the doors are handed over and after a device-state change. The
 * ReWire view holds one fixed message and observes nothing itself.
 */
#include "views/devices/routing/LineInDeviceViews.h"

#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/CurrentAudioDevice.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/AudioTypes.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LineInDevice.h"
#include "model/devices/RewireInDevice.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/prefs/EditorDoors.h"

#include <vector>

namespace {

constexpr int kLineInRowHeight = 18;
constexpr int kLineInInputGap = 2;
constexpr int kLineInColumnGap = 4;
// Taken off the content width to get the frame's title width: content 310 wide leaves 220.
constexpr int kLineInTitleReserve = 90;
constexpr int kLineInCentred = 2;
// The comparison is strict, so a value of exactly 0.5 counts as inactive.
constexpr float kLineInActiveAbove = 0.5f;

TPtr<TColumnRack> NewLineInContent() {
  TPtr<TColumnRack> content = new TColumnRack();
  content->SetMargins(4, 4, 0, 0);
  content->SetSpacing(kLineInColumnGap, 0);
  return content;
}

TPtr<TRowRack> NewLineInRow(int gap) {
  TPtr<TRowRack> row = new TRowRack();
  row->SetMargins(0, 0, 0, 0);
  row->SetSpacing(gap, 0);
  return row;
}

// The content below the header, then the frame around it with the default title width.
void PlaceLineInContent(TFilterDeviceView& view, TColumnRack& content) {
  // The layout has to come first: the width read next sizes the frame, and it depends on the rows
  // already appended.
  content.LayoutChildren();
  const int width = content.Width();
  view.BuildFrame(width, width - kLineInTitleReserve);
  content.SetPosition(kEffectSliderColumnX, kEffectSliderColumnY);
  view.AddToContent(&content);
}

}  // namespace

// ---- line input

TLineInDeviceView::TLineInDeviceView(TLineInDevice* device) : TFilterDeviceView(device) {
  const TPtr<TColumnRack> content = NewLineInContent();

  const TPtr<TRowRack> channelRow = NewLineInRow(0);
  const TPtr<TTextView> channelLabel(new TTextView(ExpandProductPlaceholders(u"Channel"), 1, 0, 0));
  channelLabel->SetSize(kLabelWidth, kLineInRowHeight);
  AppendChildView(*channelRow, channelLabel.Get());
  mChannelMenu = new TPopUpMenu(&device->mInputChannel);
  mChannelMenu->SetShowIncDecButtons(true);
  mChannelMenu->SetSize(kMenuWidth, kLineInRowHeight);
  mChannelMenu->SetTooltip(ExpandProductPlaceholders(u"Specify the channel you want to route into $MProductString."));
  AppendChildView(*channelRow, mChannelMenu.Get());
  channelRow->LayoutChildren();
  AppendChildView(*content, channelRow.Get());

  // The mode field, the gap and the meter add up to 80 + 2 + 160 = 242, the width of the menus in
  // the other rows. A change to one of these constants needs a matching change in the others to
  // keep the right edges aligned.
  const TPtr<TRowRack> inputControls = NewLineInRow(kLineInInputGap);
  mModeField = new TSwitchButtonField<int>(&device->mInputChannelMode);
  mModeField->SetSize(kModeFieldWidth, kLineInRowHeight);
  AppendChildView(*inputControls, mModeField.Get());
  // Inner values, levels and holds are the device's RMS levels, peaks and second peaks.
  mMeter = new TAudioMeterView(
      TAudioMeterLevelSource::InnerLevelsAndHolds([](TView* owner, float& innerL, float& innerR, float& levelL,
                                                     float& levelR, float& holdL, float& holdR, bool& clip) {
        // The unchecked cast relies on the owner being the `this` given as the meter's last
        // argument. The reset callback below relies on the same, so the meter must not be given
        // another kind of owner.
        const TLineInDevice* source = static_cast<TLineInDeviceView*>(owner)->LineIn();
        innerL = source->MeterValue(TLineInDevice::kMeterRmsLeft);
        innerR = source->MeterValue(TLineInDevice::kMeterRmsRight);
        levelL = source->MeterValue(TLineInDevice::kMeterPeakLeft);
        levelR = source->MeterValue(TLineInDevice::kMeterPeakRight);
        holdL = source->MeterValue(TLineInDevice::kMeterSecondPeakLeft);
        holdR = source->MeterValue(TLineInDevice::kMeterSecondPeakRight);
        clip = source->IsClipped();
      }),
      nullptr,
      [](TView* owner, int, int, int) { static_cast<TLineInDeviceView*>(owner)->LineIn()->ResetMeterPeaks(); },
      this);
  mMeter->SetSize(kMeterWidth, kLineInRowHeight);
  mMeter->SetModeMenuEnabled(true);
  AppendChildView(*inputControls, mMeter.Get());
  inputControls->LayoutChildren();
  const TPtr<TViewPair> inputRow(new TViewPair(ExpandProductPlaceholders(u"Input"), inputControls.Get(), kLabelWidth));
  AppendChildView(*content, inputRow.Get());

  mLatencyMenu = new TPopUpMenu(&device->mInputLatencyMode);
  mLatencyMenu->SetShowIncDecButtons(true);
  mLatencyMenu->SetSize(kMenuWidth, kLineInRowHeight);
  mLatencyMenu->SetTooltip(ExpandProductPlaceholders(
      u"Specify the signal's source, which is important for the latency handling:\n"
      u"'Live Recording': the signal comes from an external source like a guitar or recorded voice.\n"
      u"'MIDI Return': the signal comes from a $MProductString triggered (soft)synth that is routed back into "
      u"$MProductString."));
  // The row is kept as a member beside its menu because UpdateLatencyRow() hides the whole pair,
  // label included.
  mLatencyRow = new TViewPair(ExpandProductPlaceholders(u"Latency"), mLatencyMenu.Get(), kLabelWidth);
  AppendChildView(*content, mLatencyRow.Get());

  // The order in this list is the order on screen. The view keeps no pointers to these sliders, as
  // nothing here touches them after they are added.
  for (TFilterDeviceParameter* parameter : {&device->Panning(), &device->Volume()}) {
    const TPtr<TFilterDeviceSlider> slider(new TFilterDeviceSlider(parameter, 0));
    AppendChildView(*content, slider.Get());
  }
  PlaceLineInContent(*this, *content);

  // The handlers use the meter without a null check, so they are attached only once it exists.
  // They report later changes only, which is why the four updates below set the first state by
  // hand. No door has been handed over yet, so the channel menu starts with "Recording device is
  // disabled" and the latency row starts hidden.
  device->IsActiveParameter()->mValue.AddDidChangeNotifier<&TLineInDeviceView::UpdateMeterState>(this);
  device->mInputChannelMode.AddDidChangeNotifier<&TLineInDeviceView::UpdateMeterChannels>(this);
  UpdateMeterState();
  UpdateMeterChannels();
  UpdateChannelList();
  UpdateLatencyRow();
}

// The observer part detaches the notifiers, the audio device manager's too (which may go
// first at shut-down).
TLineInDeviceView::~TLineInDeviceView() = default;

// The constructor accepts nothing but a TLineInDevice and passes it to the base, which is what the
// unchecked cast rests on.
TLineInDevice* TLineInDeviceView::LineIn() const { return static_cast<TLineInDevice*>(Device()); }

void TLineInDeviceView::HandDoors(const TEditorDoors& doors) {
  // Stored before the updates below, since both reach the driver through this member. They run
  // even if the door opens to null, so the view then shows the state without a driver.
  mAudioDevice = doors.mAudioDevice;
  if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
    audio->DeviceStateNotifier().AddDidChangeNotifier<&TLineInDeviceView::OnAudioDeviceChanged>(this);
  }
  UpdateChannelList();
  UpdateLatencyRow();
}

// Opens the door on each call and keeps no driver pointer, so a switch to another architecture is
// seen at the next refresh. Callers must expect null.
const TAudioIOArchitecture* TLineInDeviceView::Driver() const {
  const TCurrentAudioDevice* audio = mAudioDevice.Open();
  return audio ? audio->CurrentArchitecture() : nullptr;
}

void TLineInDeviceView::UpdateChannelList() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioIOArchitecture* driver = Driver();
  const char16_t* placeholder = u"None";
  std::vector<TString> names;
  // The tests run from the widest cause to the narrowest, and each relies on the ones before it:
  // the driver is only asked for devices once it is known to exist and run. With a running driver
  // and device index -1, two known device names lead to "Select a recording device in the prefs",
  // an empty name list to "No recording input channels available". In all these cases `names`
  // stays empty, so the placeholder shows.
  if (!driver || !driver->IsRunning()) {
    placeholder = u"Recording device is disabled";
  } else if (driver->mInputDeviceIndex < 0) {
    placeholder = driver->mInputDeviceNames.empty() ? u"No recording input channels available"
                                                     : u"Select a recording device in the prefs";
  } else if (driver->NumInputChannelPairs() <= 0) {
    placeholder = u"No recording input channels available";
  } else {
    const int pairs = driver->NumInputChannelPairs();
    names.reserve(size_t(pairs));
    // One entry for each pair, in the driver's order and without skipping, so that an entry's
    // position in the menu equals its pair number.
    for (int pair = 0; pair < pairs; ++pair) {
      names.push_back(driver->InputChannelName(pair));
    }
  }
  // Both redraw only on a change; without entries the placeholder is the menu's one entry.
  mChannelMenu->SetPlaceholderText(ExpandProductPlaceholders(placeholder));
  mChannelMenu->SetItems(names);
}

void TLineInDeviceView::UpdateLatencyRow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioIOArchitecture* driver = Driver();
  // No driver at all is the plug-in's own case too: the host drives the audio.
  mLatencyRow->SetVisible(driver && driver->DriverType() != kAudioDriverHostDriven);
}

void TLineInDeviceView::UpdateMeterState() {
  // The meter gets 0 for an active device and 1 for an inactive one: a value of 1.0 gives 0, a
  // value of 0.5 or less gives 1.
  mMeter->SetState(LineIn()->IsActiveParameter()->AudioValue().Value() > kLineInActiveAbove ? 0 : 1);
}

// The mode's number goes to the meter unchanged, so the device's modes and the meter's channel
// settings have to share one numbering.
void TLineInDeviceView::UpdateMeterChannels() { mMeter->SetChannels(LineIn()->mInputChannelMode.Value()); }

// The notification carries no detail of what changed, so both parts that depend on the driver are
// refreshed.
void TLineInDeviceView::OnAudioDeviceChanged() {
  UpdateChannelList();
  UpdateLatencyRow();
}

// ---- ReWire input

TRewireInDeviceView::TRewireInDeviceView(TRewireInDevice* device) : TFilterDeviceView(device) {
  const TPtr<TColumnRack> content = NewLineInContent();
  // An empty gap as high as one row pushes the message down by a line. The message is 302 wide,
  // the same as the line input's label and menu together (60 + 242).
  AppendChildView(*content, NewEffectGap(kLineInRowHeight, kLineInRowHeight).Get());
  const TPtr<TRowRack> row = NewLineInRow(0);
  const TPtr<TTextView> message(
      new TTextView(ExpandProductPlaceholders(u"ReWire is deprecated and no longer supported."), 1, kLineInCentred, 0));
  message->SetSize(kMessageWidth, kLineInRowHeight);
  AppendChildView(*row, message.Get());
  row->LayoutChildren();
  AppendChildView(*content, row.Get());
  PlaceLineInContent(*this, *content);
}
