/*
 * Builds the mixer panels shown before and after a device chain, one pair for tracks and one for
 * sample chains, and registers them with the view factory. Each view finds its owner through the
 * device's container; a view without an owner is still built, but without a name row and with an
 * empty routing menu. Sliders, fields and switches are mostly bound straight to the model's
 * values, while routing and track state go through linked values that translate between menu index
 * and stored value. Notifiers refresh routing names and MIDI mapping frames. HandDoors comes after
 * construction and adds the audio device as a further source of routing names.
 */
#include "views/devices/mixer/MixerDeviceViews.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "audio_io/audio/CurrentAudioDevice.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "gui/widgets/colour/ColorPicker.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/DeviceSlider.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/GlobalSongData.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/song/MidiMapper.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackMixerDevice.h"
#include "views/common/MixerMeters.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/prefs/EditorDoors.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int kMixerFieldWidth = 80;
constexpr int kMixerFieldHeight = 18;
constexpr int kMixerMiniSliderHeight = 14;
constexpr int kMixerReadoutHeight = 16;

TSequencerTrack* MixerOwningTrack(const TFilterDevice* device) {
  // Goes two steps up, from the device to its container and from there to the container's parent.
  // The result is null for a null device, for a device in no container and for a chain whose
  // parent is no track.
  const TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  return chain ? dynamic_cast<TSequencerTrack*>(chain->Parent()) : nullptr;
}

TSampleFilterDeviceChain* MixerOwningChain(const TFilterDevice* device) {
  // Here the container itself is the owner, one step less than for a track. A device in another
  // kind of container gives null.
  return device ? dynamic_cast<TSampleFilterDeviceChain*>(TFilterDevice::GetOwningDeviceContainer(device)) : nullptr;
}

// "Track Levels:Volume:Track XX (Post):Track #" and the like: the family, the action, the
// generic target, and the numbered target's prefix.
TString MixerNumberedName(const char* family, const char* action, const char* generic, const char* numbered,
                          int number, const char* suffix) {
  // Action "Volume", generic "Track XX (Post)", number 3 and suffix " [Set]" give "Track
  // Levels:Volume:Track XX (Post):Track #03 [Set]". The number is padded to two digits, and 100
  // stays three digits long.
  return TString(family) + TString(":") + TString(action) + TString(":") + TString(generic) + TString(":") +
         TString(numbered) + IntToString(number, TString("%02d")) + TString(suffix);
}

// The post strip's first column: post panning above its field, the volume slider beside the
// meter, the post volume field below.
TPtr<TColumnRack> MixerFaderColumn(TFilterDeviceParameter& postPanning, TFilterDeviceParameter& postVolume,
                                   TFilterDeviceSliderEditField* panningField,
                                   TFilterDeviceSliderEditField* volumeField, TMixerVolumeMeter* meter) {
  // The fields and the meter arrive as bare pointers, so the caller must hold a reference to them
  // until they are inserted here. The order of the InsertChild calls is the order from top to
  // bottom.
  TPtr<TColumnRack> column(new TColumnRack());
  column->SetMargins(0, 0, -2, 0);
  // Negative spacing lets stacked controls overlap by 2 pixels; the fader row below does the same
  // sideways.
  column->SetSpacing(0, -2);
  TPtr<TFilterDeviceMiniSlider> panning(new TFilterDeviceMiniSlider(&postPanning));
  panning->SetSize(kMixerFieldWidth, kMixerMiniSliderHeight);
  column->InsertChild(panning.Get(), column->ChildCount());
  panningField->SetSize(kMixerFieldWidth, kMixerFieldHeight);
  column->InsertChild(panningField, column->ChildCount());
  TPtr<TRowRack> fader(new TRowRack());
  fader->SetMargins(0, 0, 0, 0);
  fader->SetSpacing(-2, 0);
  // Blank space left of the slider. The row comes to 14 + 40 + 28 less two overlaps of 2, which is
  // 78 and fits the 80 of the fields.
  fader->AddEmptyView({14, 11});
  TPtr<TMixerVolumeSlider> slider(new TMixerVolumeSlider(&postVolume));
  slider->SetSize(40, 68);
  fader->InsertChild(slider.Get(), fader->ChildCount());
  TPtr<TColumnRack> meterColumn(new TColumnRack());
  // The 9 above and below bring the meter's 50 up to 68, the height of the slider beside it.
  meterColumn->SetMargins(2, 2, 9, 9);
  meterColumn->SetSpacing(0, 0);
  meter->SetSize(24, 50);
  meterColumn->InsertChild(meter, meterColumn->ChildCount());
  fader->InsertChild(meterColumn.Get(), fader->ChildCount());
  column->InsertChild(fader.Get(), column->ChildCount());
  volumeField->SetSize(kMixerFieldWidth, kMixerFieldHeight);
  column->InsertChild(volumeField, column->ChildCount());
  return column;
}

TPtr<TRowRack> MixerStrip() {
  TPtr<TRowRack> strip(new TRowRack());
  strip->SetMargins(4, 4, 0, 0);
  strip->SetSpacing(4, 0);
  return strip;
}

// The rows of a pre view, 242 wide after their 60-wide labels: the name (when the view has
// an owner to name), the routing menu and the sliders.
constexpr int kMixerRowLabelWidth = 60;
constexpr int kMixerRowControlWidth = 242;

TPtr<TColumnRack> MixerRowColumn() {
  TPtr<TColumnRack> rack(new TColumnRack());
  rack->SetMargins(4, 4, 0, 0);
  rack->SetSpacing(4, 0);
  return rack;
}

void AppendMixerNameRow(TColumnRack& rack, TView* field) {
  const TPtr<TViewPair> labelled(
      new TViewPair(ExpandProductPlaceholders(TString("Name")), field, kMixerRowLabelWidth));
  rack.InsertChild(labelled.Get(), rack.ChildCount());
}

// The "Routing" row: its label, then a menu on the value that the arrow keys step through.
TPtr<TPopUpMenu> AppendMixerRoutingRow(TColumnRack& rack, TLinkedViewValue<int>* routing) {
  const TPtr<TRowRack> routingRow(new TRowRack());
  routingRow->SetMargins(0, 0, 0, 0);
  routingRow->SetSpacing(0, 0);
  routingRow->AddTextView({0, 0}, {kMixerRowLabelWidth, kMixerFieldHeight},
                          ExpandProductPlaceholders(TString("Routing")), 1, 1, 0);
  // The menu starts without items; it is returned so that the view can fill it, and fill it again
  // whenever the routing names change.
  TPtr<TPopUpMenu> menu = new TPopUpMenu(routing);
  menu->mSteppingEnabled = true;
  menu->SetSize(kMixerRowControlWidth, kMixerFieldHeight);
  routingRow->InsertChild(menu.Get(), routingRow->ChildCount());
  rack.InsertChild(routingRow.Get(), rack.ChildCount());
  return menu;
}

void MixerAddReadout(TView& column, TTrackMixerDevice* device, const char* caption, int kind, int width) {
  column.AddTextView({0, 0}, {width, kMixerReadoutHeight}, ExpandProductPlaceholders(TString(caption)), 1, 1, 0);
  // The kind chooses which level the readout shows; the caption above it is plain text and has to
  // be passed to match.
  TPtr<TTrackPeakMeterView> readout(new TTrackPeakMeterView(device, kind));
  readout->SetSize(width, kMixerReadoutHeight);
  column.InsertChild(readout.Get(), column.ChildCount());
}

}  // namespace

int MixerMappingNumber(const TSequencerTrack& track) {
  switch (track.TrackKind()) {
    case TSequencerTrack::kTrackKindMaster:
      return 0;
    case TSequencerTrack::kTrackKindSend: {
      // Sends are counted from the number of sequencer tracks: with 8 of them, the track at index
      // 9 is send 1. Without a song the plain track index is used.
      const TKorvaneSong* song = track.Song();
      return track.TrackIndex() - (song ? song->GetSequencerTrackCount() : 0);
    }
    default:
      // Track indexes start at 0 and the numbers in mapping names at 1, so index 0 becomes 1.
      return track.TrackIndex() + 1;
  }
}

TMixerMappingNames MixerMappingNames(const TSequencerTrack& track, int control) {
  const int kind = track.TrackKind();
  const int n = MixerMappingNumber(track);
  // There is only one master, so its names carry no number and are written out in full. The state
  // switch has no entry here and gets empty names, which leaves it without a mapping frame.
  if (kind == TSequencerTrack::kTrackKindMaster) {
    switch (control) {
      case kMixerPanning: return {TString("Track Levels:Panning:Master Track (Pre) [Set]"), TString()};
      case kMixerVolume: return {TString("Track Levels:Volume:Master Track (Pre) [Set]"), TString()};
      case kMixerWidth: return {TString("Track Levels:Width:Master Track [Set]"), TString()};
      case kMixerPostPanning: return {TString("Track Levels:Panning:Master Track (Post) [Set]"), TString()};
      case kMixerPostVolume: return {TString("Track Levels:Volume:Master Track (Post) [Set]"), TString()};
      default: return {};
    }
  }
  const bool send = kind == TSequencerTrack::kTrackKindSend;
  const char* generic = send ? "Send Track XX" : "Track XX";
  const char* numbered = send ? "Send Track #" : "Track #";
  const auto levels = [&](const char* action, const char* stage) {
    // The stage is joined to the generic target only, not to the numbered one: "Panning" with "
    // (Pre)" on the first track gives "Track Levels:Panning:Track XX (Pre):Track #01 [Set]".
    const std::string target = std::string(generic) + stage;
    return TMixerMappingNames{MixerNumberedName("Track Levels", action, target.c_str(), numbered, n, " [Set]"),
                              TString()};
  };
  switch (control) {
    // The one control with two names: toggling is the main action and setting the alternative. The
    // track at index 4 gets "Track Muting:Mute/Unmute:Track XX [Toggle]:Track #05 [Toggle]" as its
    // main name.
    case kMixerStateSwitch: {
      const std::string toggle = std::string(generic) + " [Toggle]";
      const std::string set = std::string(generic) + " [Set]";
      return {MixerNumberedName("Track Muting", "Mute/Unmute", toggle.c_str(), numbered, n, " [Toggle]"),
              MixerNumberedName("Track Muting", "Mute/Unmute", set.c_str(), numbered, n, " [Set]")};
    }
    case kMixerPanning: return levels("Panning", " (Pre)");
    case kMixerVolume: return levels("Volume", " (Pre)");
    case kMixerWidth: return levels("Width", "");
    case kMixerPostPanning: return levels("Panning", " (Post)");
    case kMixerPostVolume: return levels("Volume", " (Post)");
    // An empty name tells the caller that the control cannot be mapped.
    default: return {};
  }
}

bool MixerPreViewTargetsAllowed(const TSequencerTrack& track) {
  // A mapper without its action script knows no limits of its own: the defaults stand in.
  const TKorvaneSong* song = track.Song();
  // Zero stands for no limit known, whether the song is missing or its mapper reports nothing, and
  // is replaced by the default below.
  const int scriptTracks = song ? song->MidiMapper().MaxTrackMappings() : 0;
  const int scriptSends = song ? song->MidiMapper().MaxSendTrackMappings() : 0;
  const int tracks = scriptTracks > 0 ? scriptTracks : TMidiMapper::kDefaultMaxTrackMappings;
  const int sends = scriptSends > 0 ? scriptSends : TMidiMapper::kDefaultMaxSendTrackMappings;
  switch (track.TrackKind()) {
    case TSequencerTrack::kTrackKindMaster: return true;
    // The send number starts at 1, so 1 is taken off before comparing: with a limit of 4, sends 1
    // to 4 pass and send 5 does not. The track index already starts at 0 and is compared as it is.
    case TSequencerTrack::kTrackKindSend: return MixerMappingNumber(track) - 1 < sends;
    default: return track.TrackIndex() < tracks;
  }
}

// ---- TTrackMixerDeviceView

TTrackMixerDeviceView::TTrackMixerDeviceView(TTrackMixerDevice* device)
    : TMixerDeviceViewBase(device), mpTrack(MixerOwningTrack(device)) {
  const TPtr<TColumnRack> rack = MixerRowColumn();
  // Colour and name belong to the track, so without an owning track the row is left out and the
  // routing row moves to the top.
  if (mpTrack) {
    const TPtr<TColorPicker> picker(new TColorPicker(&mpTrack->mColor, nullptr));
    picker->SetSize(28, kMixerFieldHeight);
    picker->SetTooltip(ExpandProductPlaceholders(TString("Configure the track's color.")));
    const TPtr<TTextField> name(new TTextField(&mpTrack->mName, 28));
    // Picker and name field share the control width, 28 + 214 = 242, so the row lines up with the
    // routing menu below it.
    name->SetSize(kMixerRowControlWidth - picker->Width(), kMixerFieldHeight);
    const TPtr<TViewPair> nameRow(new TViewPair(picker.Get(), name.Get(), 0));
    AppendMixerNameRow(*rack, nameRow.Get());
  }
  // The menu works on a linked value because its index is not what the track stores; ShownRouting
  // and ChooseRouting convert between the two.
  mpRoutingMenu = AppendMixerRoutingRow(
      *rack, new TLinkedViewValue<int>(this, {this, &TTrackMixerDeviceView::ShownRouting},
                                       {this, &TTrackMixerDeviceView::ChooseRouting}));
  mpPanningSlider = new TFilterDeviceSlider(&device->Panning(), 0);
  mpVolumeSlider = new TFilterDeviceSlider(&device->Volume(), 0);
  mpWidthSlider = new TFilterDeviceSlider(&device->Surround(), 0);
  for (TFilterDeviceSlider* slider : {mpPanningSlider.Get(), mpVolumeSlider.Get(), mpWidthSlider.Get()}) {
    rack->InsertChild(slider, rack->ChildCount());
  }
  // Leaves the top 26 pixels free for the state switch and the delay box, which are put into the
  // content view at y = 4.
  rack->SetPosition(0, 26);
  BuildFrame(rack->Width(), -1);
  AddToContent(rack.Get());

  // ShownState returns the stored state as the button index, so the three texts below must stay in
  // the order of the state's numbers: 0 Active, 1 Off, 2 Mute.
  mpStateSwitch = new TSwitchButtonField<int>(new TLinkedViewValue<int>(this, {this, &TTrackMixerDeviceView::ShownState},
                                                                        {this, &TTrackMixerDeviceView::ChooseState}),
                                              3, false);
  mpStateSwitch->SetButtonTexts({ExpandProductPlaceholders(TString("Active")), ExpandProductPlaceholders(TString("Off")),
                                 ExpandProductPlaceholders(TString("Mute"))});
  mpStateSwitch->SetPosition(4, 4);
  mpStateSwitch->SetSize(120, kMixerFieldHeight);
  ContentView()->InsertChild(mpStateSwitch.Get(), ContentView()->ChildCount());
  const int kind = mpTrack ? int(mpTrack->TrackKind()) : int(TSequencerTrack::kTrackKindNormal);
  // The master can be neither switched off nor muted here; its state switch stays visible but
  // disabled.
  mpStateSwitch->SetEnabled(kind != TSequencerTrack::kTrackKindMaster);
  // Only a normal track gets a delay box. For the other kinds mpDelayBox stays null, so code that
  // uses it must test it.
  if (mpTrack && kind == TSequencerTrack::kTrackKindNormal) {
    // The box and its converter are given the same range, -100 to 100 ms; change both together.
    const TPtr<TValueBox<float>> delay(new TValueBox<float>(&mpTrack->mTrackDelay, TRange<float>(-100.0f, 100.0f)));
    delay->SetValueConverter(new TValueConverter<float>(TRange<float>(-100.0f, 100.0f), TString("ms"), TString(),
                                                        TString("%.3f"), TString("%g")));
    delay->SetSize(108, kMixerFieldHeight);
    const TPtr<TViewPair> pair(new TViewPair(ExpandProductPlaceholders(TString("Delay")), delay.Get(), 36));
    pair->SetPosition(162, 4);
    ContentView()->InsertChild(pair.Get(), ContentView()->ChildCount());
    mpDelayBox = delay.Get();
  }
  if (mpTrack) {
    // The nesting level shifts the routing index, and the routing list is built from track names,
    // so either change renews the menu. The track index is part of the mapping names, so a moved
    // track gets new frames.
    mpTrack->mGroupNestingLevel.AddDidChangeNotifier<&TTrackMixerDeviceView::UpdateRoutingItems>(this);
    mpTrack->TrackIndexObservable().AddDidChangeNotifier<&TTrackMixerDeviceView::UpdateMidiMappings>(this);
    if (TKorvaneSong* song = mpTrack->Song()) {
      song->TrackNameChangedObservable().AddDidChangeNotifier<&TTrackMixerDeviceView::UpdateRoutingItems>(
          this);
    }
  }
  // The notifiers report later changes only, so both updates run once here, after the controls
  // they fill exist.
  UpdateRoutingItems();
  UpdateMidiMappings();
}

void TTrackMixerDeviceView::HandDoors(const TEditorDoors& doors) {
  // Keeps the door for the destructor, which needs it to find the audio device again. Call this
  // once per view, as a notifier added by an earlier call is not taken off here.
  mAudioDevice = doors.mAudioDevice;
  // The routing names list the outputs of the running audio device.
  if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
    audio->DeviceStateNotifier().AddDidChangeNotifier<&TTrackMixerDeviceView::UpdateRoutingItems>(this);
  }
}

TTrackMixerDeviceView::~TTrackMixerDeviceView() {
  // Each removal stands behind the same test as its registration, so a view that was never handed
  // doors, or has no track, simply skips that part.
  if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
    audio->DeviceStateNotifier().RemoveDidChangeNotifier<&TTrackMixerDeviceView::UpdateRoutingItems>(this);
  }
  if (mpTrack) {
    mpTrack->mGroupNestingLevel.RemoveDidChangeNotifier<&TTrackMixerDeviceView::UpdateRoutingItems>(this);
    mpTrack->TrackIndexObservable().RemoveDidChangeNotifier<&TTrackMixerDeviceView::UpdateMidiMappings>(this);
    if (TKorvaneSong* song = mpTrack->Song()) {
      song->TrackNameChangedObservable().RemoveDidChangeNotifier<&TTrackMixerDeviceView::UpdateRoutingItems>(
          this);
    }
  }
}

int TTrackMixerDeviceView::ShownRouting() {
  // The stored routing counts from the track's own nesting level, so groups around the track have
  // negative numbers. At level 2 a stored 0 shows as item 2, and stored -2 and -1 show as items 0
  // and 1.
  return mpTrack ? mpTrack->mTrackRouting.Value() + mpTrack->mGroupNestingLevel.Value() : 0;
}

void TTrackMixerDeviceView::ChooseRouting(int index) {
  if (mpTrack) {
    // The reverse of ShownRouting: at level 2, choosing item 0 stores -2 and choosing item 3
    // stores 1. The two must change together.
    mpTrack->mTrackRouting.SetValue(index - mpTrack->mGroupNestingLevel.Value());
  }
}

int TTrackMixerDeviceView::ShownState() { return mpTrack ? mpTrack->mState.Value() : 0; }

void TTrackMixerDeviceView::ChooseState(int state) {
  if (mpTrack) {
    // Writing goes through the track's SetState and not straight to mState, which ShownState
    // reads.
    mpTrack->SetState(state);
  }
}

void TTrackMixerDeviceView::UpdateRoutingItems() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpTrack) {
    mpRoutingMenu->SetItems(mpTrack->GetTrackRoutingNames());
  }
}

void TTrackMixerDeviceView::UpdateMidiMappings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSequencerTrack* track = mpTrack.Get();
  // Also implies that the track is not null, which the lambda below relies on when it dereferences
  // it.
  const bool allowed = track && MixerPreViewTargetsAllowed(*track);
  const auto target = [&](TControl& control, int kind, TReferenceCountable* converter) {
    const TMixerMappingNames names = allowed ? MixerMappingNames(*track, kind) : TMixerMappingNames{};
    // Clears the frame instead of just returning, because this runs again after a track has moved:
    // a control that had a target may have moved past the mapper's limit and must lose its old
    // one.
    if (names.mName.IsEmpty()) {
      control.SetMappingFrame(nullptr);
      return;
    }
    const TPtr<TMidiMappingFrame> frame(new TMidiMappingFrame(names.mName, names.mAlternativeName, converter));
    control.SetMappingFrame(frame.Get());
  };
  // The switch has no parameter and so passes no converter, unlike the sliders below.
  target(*mpStateSwitch, kMixerStateSwitch, nullptr);
  for (const auto& [slider, kind] : {std::pair{mpPanningSlider.Get(), int(kMixerPanning)},
                                     std::pair{mpVolumeSlider.Get(), int(kMixerVolume)},
                                     std::pair{mpWidthSlider.Get(), int(kMixerWidth)}}) {
    // The frame sits on the bar, or on the value box while the bar is not shown.
    TSlider<float>* bar = slider->Slider();
    // A bar can exist and still not be usable for mapping, either hidden or squeezed to no width,
    // so all three conditions are tested.
    const bool barShown = bar && bar->IsVisible() && bar->Width() > 0;
    TControl* control = barShown ? static_cast<TControl*>(bar) : static_cast<TControl*>(slider->ValueBox());
    if (control) {
      target(*control, kind, slider->Parameter()->ValueConverter().Get());
    }
  }
}

// ---- TTrackMixerPostDeviceView

TTrackMixerPostDeviceView::TTrackMixerPostDeviceView(TTrackMixerDevice* device)
    : TMixerPostDeviceViewBase(device), mpTrack(MixerOwningTrack(device)) {
  // Both fields are kept as members because UpdateMidiMappings puts the mapping frames on them,
  // not on the slider or the mini slider that edit the same parameters.
  mpPostVolumeField = new TFilterDeviceSliderEditField(&device->PostVolume());
  mpPostPanningField = new TFilterDeviceSliderEditField(&device->PostPanning());
  mpPostVolumeField->SetAlternateStyle();
  mpPostPanningField->SetAlternateStyle();
  const TPtr<TRowRack> strip = MixerStrip();
  const TPtr<TMixerVolumeMeter> meter(new TMixerVolumeMeter(mpTrack.Get()));
  strip->InsertChild(MixerFaderColumn(device->PostPanning(), device->PostVolume(), mpPostPanningField.Get(),
                                      mpPostVolumeField.Get(), meter.Get())
                         .Get(),
                     strip->ChildCount());
  TPtr<TColumnRack> readouts(new TColumnRack());
  readouts->SetSpacing(0, 0);
  // The master's device is a track mixer device too, so one constructor serves both. The master
  // gets the mastering and groove columns, and its peak and RMS values are shown inside the
  // mastering column; other tracks get the two separate readouts.
  if (auto* master = dynamic_cast<TMasterTrackMixerDevice*>(device)) {
    BuildMastering(*strip, *master);
    BuildGroove(*strip);
  } else {
    readouts->SetMargins(2, 0, 0, 0);
    readouts->AddEmptyView({1, 24});
    MixerAddReadout(*readouts, device, "Peak", TTrackPeakMeterView::kPeak, 48);
    readouts->AddEmptyView({1, 9});
    MixerAddReadout(*readouts, device, "RMS", TTrackPeakMeterView::kRms, 48);
    strip->InsertChild(readouts.Get(), strip->ChildCount());
  }
  strip->SetPosition(0, 5);
  // The frame takes the strip's width, so the strip must be complete by now.
  BuildFrame(strip->Width());
  AddToContent(strip.Get());
  if (mpTrack) {
    mpTrack->TrackIndexObservable().AddDidChangeNotifier<&TTrackMixerPostDeviceView::UpdateMidiMappings>(
        this);
  }
  // Sets the first frames; afterwards only a change of the track's index calls this, as the index
  // is what the names depend on.
  UpdateMidiMappings();
}

void TTrackMixerPostDeviceView::BuildMastering(TView& strip, TMasterTrackMixerDevice& master) {
  const TPtr<TColumnRack> column(new TColumnRack());
  column->SetMargins(6, 2, 0, 0);
  column->SetSpacing(0, 0);
  column->AddTextView({0, 0}, {86, kMixerReadoutHeight}, ExpandProductPlaceholders(TString("Mastering")), 1, 2, 2);
  // Each switch is bound directly to the value in its table row, so a further master option needs
  // just one more row here.
  const struct {
    TObservableBaseType<bool>* mValue;
    const char* mLabel;
    const char* mTooltip;
  } switches[] = {
      {&master.mAutoDcCorrection, "DC Filter", "Apply a soft DC removal filter to the master signal."},
      {&master.mSoftClipping, "Soft Clipping", "Shape instead of clipping at the maximum level."},
      {&master.mAutoGain, "Auto Gain", "Auto adjust (lower) the master volume to avoid clipping."},
  };
  for (const auto& entry : switches) {
    const TPtr<TSwitchButton<bool>> button(new TSwitchButton<bool>(entry.mValue, 5));
    button->SetSize(18, 18);
    button->SetTooltip(ExpandProductPlaceholders(TString(entry.mTooltip)));
    const TPtr<TSwitchButtonViewPair<bool>> pair(
        new TSwitchButtonViewPair<bool>(button.Get(), ExpandProductPlaceholders(TString(entry.mLabel)), -1));
    column->InsertChild(pair.Get(), column->ChildCount());
  }
  column->AddEmptyView({4, 4});
  // The margins of 3 around the lamp's 12 make 18, the size of the switches above, so the lamp
  // stands in line with them.
  const TPtr<TColumnRack> lampFrame(new TColumnRack());
  lampFrame->SetMargins(3, 3, 3, 3);
  lampFrame->SetSpacing(0, 0);
  const TPtr<TMasterClipView> lamp(new TMasterClipView(&master));
  lamp->SetSize(12, 12);
  lampFrame->InsertChild(lamp.Get(), 0);
  // A plain view around the text, so that the caption can be paired with the lamp; it does not
  // size itself and gets the text's size below.
  const TPtr<TView> caption(new TView());
  caption->AddTextView({0, 0}, {70, kMixerReadoutHeight}, ExpandProductPlaceholders(TString("Peak (RMS)")), 1, 1, 0);
  caption->SetSize(70, kMixerReadoutHeight);
  const TPtr<TViewPair> clipRow(new TViewPair(lampFrame.Get(), caption.Get(), 0));
  column->InsertChild(clipRow.Get(), column->ChildCount());
  const TPtr<TTrackPeakMeterView> readout(new TTrackPeakMeterView(&master, TTrackPeakMeterView::kPeakAndRms));
  readout->SetSize(86, kMixerReadoutHeight);
  readout->SetTooltip(ExpandProductPlaceholders(
      TString("Shows the max, unclipped peak values.\nValues are reset when starting the song. Click to reset "
              "manually.")));
  column->InsertChild(readout.Get(), column->ChildCount());
  strip.InsertChild(column.Get(), strip.ChildCount());
}

void TTrackMixerPostDeviceView::BuildGroove(TView& strip) {
  TKorvaneSong* song = mpTrack ? mpTrack->Song() : nullptr;
  // The groove belongs to the song. Without one the column is left out and mpGroovePresets stays
  // null, which OnUpdate takes as the sign that there is nothing to update.
  if (!song) {
    return;
  }
  TGlobalSongData& data = song->GlobalSongData();
  const TPtr<TUniformedColumnRack> column(new TUniformedColumnRack());
  column->SetMargins(0, 2, 0, 0);
  column->SetSpacing(0, 0);
  const TPtr<TRowRack> title(new TRowRack());
  title->SetMargins(0, 0, 0, 0);
  title->SetSpacing(0, 0);
  // Bound to the song's value directly; OnUpdate reads the same value to enable or disable the
  // presets and the sliders, but leaves this switch usable.
  const TPtr<TSwitchButton<bool>> active(new TSwitchButton<bool>(&data.mShuffleIsActive, 0));
  active->SetSize(18, 18);
  title->InsertChild(active.Get(), title->ChildCount());
  title->AddTextView({0, 0}, {100, kMixerReadoutHeight}, ExpandProductPlaceholders(TString("Global Groove")), 1, 2, 2);
  column->InsertChild(title.Get(), column->ChildCount());
  mpGroovePresets = new TButtonField(10, false);
  mpGroovePresets->SetSize(240, 18);
  for (int i = 0; i < 10; ++i) {
    // Numbered buttons stand in for a skin without the preset pictures.
    const TString picture = TString("Icons/Preset") + IntToString(i + 1) + TString(".bmp");
    // The file is looked up before a bitmap is made, so a missing picture is skipped for that one
    // button while the others still get theirs. Button 0 uses Preset1.
    if (SkinResourceExists(TBitmap::ResolveSkinFile(picture))) {
      const TPtr<TBitmap> bitmap(new TBitmap(picture));
      mpGroovePresets->SetButtonBitmaps(i, bitmap.Get(), bitmap.Get(), true);
    }
  }
  // A left click copies a preset into the song, a right click copies the song's amounts into the
  // preset. The callbacks hold a bare pointer to this view.
  mpGroovePresets->mClickCallback = [this](int index) { ApplyGroovePreset(index); };
  mpGroovePresets->mRightClickCallback = [this](int index) { StoreGroovePreset(index); };
  const TPtr<TViewPair> presets(
      new TViewPair(ExpandProductPlaceholders(TString("Presets")), mpGroovePresets.Get(), 60));
  column->InsertChild(presets.Get(), column->ChildCount());
  const char* labels[4] = {"0 & 1", "2 & 3", "4 & 5", "6 & 7"};
  // Stops early when the song holds fewer than four amounts, so At() stays in range. Each slider
  // edits its amount directly from 0 to 100.
  for (int i = 0; i < 4 && i < data.mShuffleAmounts.Count(); ++i) {
    const TPtr<TDeviceSlider<int>> slider(new TDeviceSlider<int>(data.mShuffleAmounts.At(i), TRange<int>(0, 100)));
    slider->SetLabelText(ExpandProductPlaceholders(TString(labels[i])));
    column->InsertChild(slider.Get(), column->ChildCount());
    // Kept as plain views, which is why OnUpdate casts them back to TControl.
    mGrooveSliders.push_back(TPtr<TView>(slider.Get()));
  }
  strip.InsertChild(column.Get(), strip.ChildCount());
}

void TTrackMixerPostDeviceView::ApplyGroovePreset(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mpTrack ? mpTrack->Song() : nullptr;
  const TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  // There are always ten buttons but perhaps fewer stored presets, so a click past the last preset
  // does nothing. A missing song or missing preferences end here as well.
  if (!song || !prefs || index < 0 || index >= prefs->mUserShuffles.Count()) {
    return;
  }
  const auto& preset = *prefs->mUserShuffles.At(index);
  auto& amounts = song->GlobalSongData().mShuffleAmounts;
  // Copies only as many amounts as both sides have: a preset of three values leaves the song's
  // fourth amount as it was. The values are set in place, so the sliders stay bound to the same
  // objects.
  for (int i = 0; i < amounts.Count() && i < preset.Count(); ++i) {
    amounts.At(i)->SetValue(preset.At(i)->Value());
  }
}

void TTrackMixerPostDeviceView::StoreGroovePreset(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mpTrack ? mpTrack->Song() : nullptr;
  TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  if (!song || !prefs || index < 0 || index >= prefs->mUserShuffles.Count()) {
    return;
  }
  auto& preset = *prefs->mUserShuffles.At(index);
  const auto& amounts = song->GlobalSongData().mShuffleAmounts;
  // The same copy in the other direction, song to preferences, with the same limit to the shorter
  // list. It replaces the old preset without asking.
  for (int i = 0; i < amounts.Count() && i < preset.Count(); ++i) {
    preset.At(i)->SetValue(amounts.At(i)->Value());
  }
}

void TTrackMixerPostDeviceView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mpTrack ? mpTrack->Song() : nullptr;
  // Only a master view with a song has groove buttons, so on other tracks each update ends here.
  if (!song || !mpGroovePresets) {
    return;
  }
  // The state is read anew on every update instead of through a notifier, so nothing has to be
  // taken off in the destructor for it.
  const bool active = song->GlobalSongData().mShuffleIsActive.Value();
  mpGroovePresets->SetEnabled(active);
  for (const TPtr<TView>& slider : mGrooveSliders) {
    if (auto* control = dynamic_cast<TControl*>(slider.Get())) {
      control->SetEnabled(active);
    }
  }
}

TTrackMixerPostDeviceView::~TTrackMixerPostDeviceView() {
  if (mpTrack) {
    mpTrack->TrackIndexObservable().RemoveDidChangeNotifier<&TTrackMixerPostDeviceView::UpdateMidiMappings>(
        this);
  }
}

TSequencerTrack* TTrackMixerPostDeviceView::Track() const { return mpTrack.Get(); }

void TTrackMixerPostDeviceView::UpdateMidiMappings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSequencerTrack* track = Track();
  for (const auto& [field, control] : {std::pair{mpPostVolumeField.Get(), int(kMixerPostVolume)},
                                       std::pair{mpPostPanningField.Get(), int(kMixerPostPanning)}}) {
    // Clears the frame rather than leaving it, so no field keeps a target without a track behind
    // it.
    if (!track) {
      field->SetMappingFrame(nullptr);
      continue;
    }
    // Both post controls have a name for each kind of track, so there is no test for an empty one.
    // The mapper limits used for the pre view are not applied here.
    const TMixerMappingNames names = MixerMappingNames(*track, control);
    const TPtr<TMidiMappingFrame> frame(
        new TMidiMappingFrame(names.mName, names.mAlternativeName, field->Parameter()->ValueConverter().Get()));
    field->SetMappingFrame(frame.Get());
  }
}

// ---- TSampleMixerDeviceView

TSampleMixerDeviceView::TSampleMixerDeviceView(TSampleMixerDevice* device)
    : TMixerDeviceViewBase(device), mpChain(MixerOwningChain(device)) {
  // The root of the chain's document may be something other than a song; mpSong is then null, and
  // the rest of the view treats that as a case of its own.
  if (mpChain) {
    mpSong = dynamic_cast<TKorvaneSong*>(mpChain->GetDocumentRoot());
  }
  const TPtr<TColumnRack> rack = MixerRowColumn();
  if (mpChain) {
    const TPtr<TTextField> name(new TTextField(&mpChain->mName, 28));
    name->SetSize(kMixerRowControlWidth, kMixerFieldHeight);
    AppendMixerNameRow(*rack, name.Get());
  }
  mpRoutingMenu = AppendMixerRoutingRow(
      *rack, new TLinkedViewValue<int>(this, {this, &TSampleMixerDeviceView::ShownRouting},
                                       {this, &TSampleMixerDeviceView::ChooseRouting}));
  // When routing to tracks is possible, the first item stands for the stored -1 and is set apart
  // from the numbered targets after it.
  mpRoutingMenu->mSeparatorAfterFirst = RoutesToTracks();
  mpPanningSlider = new TFilterDeviceSlider(&device->Panning(), 0);
  mpVolumeSlider = new TFilterDeviceSlider(&device->Volume(), 0);
  rack->InsertChild(mpPanningSlider.Get(), rack->ChildCount());
  rack->InsertChild(mpVolumeSlider.Get(), rack->ChildCount());
  rack->SetPosition(0, 26);
  BuildFrame(rack->Width(), -1);
  AddToContent(rack.Get());
  // The track list and the track names matter only when tracks are among the targets. In the other
  // cases the names come from the audio device, which HandDoors follows.
  if (mpSong && RoutesToTracks()) {
    mpSong->Tracks()
        .GetAddedRemovedOrSwappedObservable()
        .AddDidChangeNotifier<&TSampleMixerDeviceView::UpdateRoutingItems>(this);
    mpSong->TrackNameChangedObservable().AddDidChangeNotifier<&TSampleMixerDeviceView::UpdateRoutingItems>(
        this);
  }
  UpdateRoutingItems();
}

void TSampleMixerDeviceView::HandDoors(const TEditorDoors& doors) {
  mAudioDevice = doors.mAudioDevice;
  // The constructor has already put the view on the song's notifiers in this case, and exactly one
  // of the two sources is followed.
  if (mpSong && RoutesToTracks()) {
    return;
  }
  if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
    audio->DeviceStateNotifier().AddDidChangeNotifier<&TSampleMixerDeviceView::UpdateRoutingItems>(this);
  }
}

TSampleMixerDeviceView::~TSampleMixerDeviceView() {
  // Must be the same test as in the constructor and HandDoors. The result depends on the song's
  // flags, so these may not change while the view lives, or the wrong notifiers would be removed.
  if (mpSong && RoutesToTracks()) {
    mpSong->Tracks()
        .GetAddedRemovedOrSwappedObservable()
        .RemoveDidChangeNotifier<&TSampleMixerDeviceView::UpdateRoutingItems>(this);
    mpSong->TrackNameChangedObservable().RemoveDidChangeNotifier<&TSampleMixerDeviceView::UpdateRoutingItems>(
        this);
  } else if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
    audio->DeviceStateNotifier().RemoveDidChangeNotifier<&TSampleMixerDeviceView::UpdateRoutingItems>(this);
  }
}

bool TSampleMixerDeviceView::RoutesToTracks() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a song the answer is yes as well, so the menu keeps its extra first item, although
  // there are no song notifiers to follow then.
  return !mpSong || (mpSong->SongFlags() & TKorvaneSong::kSongFlagNoSampleChainOutputCheck) != 0;
}

int TSampleMixerDeviceView::ShownRouting() {
  if (!mpChain) {
    return 0;
  }
  const int routing = mpChain->mRoutingIndex.Value();
  // With tracks as targets, stored -1 shows as item 0 and stored 0 as item 1. Otherwise there is
  // no item for -1, so it is raised to 0 and a stored 2 shows as item 2.
  return RoutesToTracks() ? routing + 1 : std::max(routing, 0);
}

void TSampleMixerDeviceView::ChooseRouting(int index) {
  if (mpChain) {
    // The reverse of ShownRouting: with tracks as targets item 0 stores -1 and item 3 stores 2,
    // otherwise the index is stored unchanged.
    mpChain->mRoutingIndex.SetValue(RoutesToTracks() ? index - 1 : index);
  }
}

void TSampleMixerDeviceView::UpdateRoutingItems() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpChain) {
    const TStringDeque names = mpChain->GetRoutingNames();
    // The chain returns a deque and the menu takes a vector, so the names are copied over in
    // order. Their order must match the index conversion in ShownRouting.
    mpRoutingMenu->SetItems(std::vector<TString>(names.begin(), names.end()));
  }
}

// ---- TSampleMixerPostDeviceView

TSampleMixerPostDeviceView::TSampleMixerPostDeviceView(TSampleMixerDevice* device)
    : TMixerPostDeviceViewBase(device) {
  // Locals are enough here, unlike in the track's post view, since no later method touches the
  // fields and they get no mapping frames.
  const TPtr<TFilterDeviceSliderEditField> panningField(new TFilterDeviceSliderEditField(&device->PostPanning()));
  const TPtr<TFilterDeviceSliderEditField> volumeField(new TFilterDeviceSliderEditField(&device->PostVolume()));
  panningField->SetAlternateStyle();
  volumeField->SetAlternateStyle();
  // The meter follows the chain that owns the device, which is null for a device outside a sample
  // chain.
  const TPtr<TMixerVolumeMeter> meter(new TMixerVolumeMeter(MixerOwningChain(device), true));
  const TPtr<TRowRack> strip = MixerStrip();
  strip->InsertChild(
      MixerFaderColumn(device->PostPanning(), device->PostVolume(), panningField.Get(), volumeField.Get(), meter.Get())
          .Get(),
      strip->ChildCount());
  strip->SetPosition(0, 5);
  BuildFrame(strip->Width());
  AddToContent(strip.Get());
}

void RegisterMixerDeviceViews(TFilterDeviceViewFactory& factory) {
  // The factory hands over a general device, so the creator checks the real type and returns a
  // null view on a mismatch instead of failing.
  const auto trackView = [](TFilterDevice* device) -> TPtr<TFilterDeviceView> {
    auto* mixer = dynamic_cast<TTrackMixerDevice*>(device);
    return mixer ? TPtr<TFilterDeviceView>(new TTrackMixerDeviceView(mixer)) : TPtr<TFilterDeviceView>();
  };
  // The keys are class names as text and must match the device classes exactly. All four track
  // mixers share one view, which sorts out the differences by the kind of its track.
  factory.RegisterViewCreators({{TString(u"TTrackMixerDevice"), trackView},
                                {TString(u"TMasterTrackMixerDevice"), trackView},
                                {TString(u"TSendTrackMixerDevice"), trackView},
                                {TString(u"TGroupTrackMixerDevice"), trackView},
                                {TString(u"TSampleMixerDevice"), [](TFilterDevice* device) {
                                   auto* mixer = dynamic_cast<TSampleMixerDevice*>(device);
                                   return mixer ? TPtr<TFilterDeviceView>(new TSampleMixerDeviceView(mixer))
                                                : TPtr<TFilterDeviceView>();
                                 }}});
  // One creator serves every device and tells them apart by type; a device that is no mixer gets a
  // null view and so no post view.
  factory.SetPostDeviceViewCreator([](TFilterDevice* device) -> TPtr<TView> {
    if (auto* track = dynamic_cast<TTrackMixerDevice*>(device)) {
      return TPtr<TView>(new TTrackMixerPostDeviceView(track));
    }
    if (auto* sample = dynamic_cast<TSampleMixerDevice*>(device)) {
      return TPtr<TView>(new TSampleMixerPostDeviceView(sample));
    }
    return TPtr<TView>();
  });
}
