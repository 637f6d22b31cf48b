#pragma once

// The strips at the end of the device chains: the post views of a track's mixer device
// (post-fader panning and volume, the level meter and the peak read-outs; the master's clip
// lamp) and of a sample effects chain's mixer device, with the MIDI-mapping names of the mixer
// controls.
//
//   RegisterMixerDeviceViews(*TFilterDeviceViewFactory::Instance());   // at start-up
//
// Mapping names have four colon-separated fields, such as
// "Track Levels:Volume:Track XX (Post):Track #03 [Set]": sequencer and group tracks are numbered
// from their place in the song, send tracks from 01 after the master, the master not at all.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "model/hooks/Door.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

class TButtonField;
class TCurrentAudioDevice;
class TFilterDeviceSlider;
class TMasterTrackMixerDevice;
class TFilterDeviceSliderEditField;
class TPopUpMenu;
template <class T>
class TLinkedViewValue;
template <class T>
class TSwitchButtonField;
class TFilterDeviceViewFactory;
class TKorvaneSong;
class TSampleFilterDeviceChain;
class TSampleMixerDevice;
class TSequencerTrack;
class TTrackMixerDevice;

// The mixer controls that carry MIDI-mapping targets.
enum TMixerMappedControl : int {
  kMixerStateSwitch = 0,
  kMixerPanning = 1,
  kMixerVolume = 2,
  kMixerWidth = 3,
  kMixerPostPanning = 4,
  kMixerPostVolume = 5,
};

struct TMixerMappingNames {
  // Empty: the control takes no target.
  TString mName;
  TString mAlternativeName;
};

// The number in a track's names: its place + 1 for sequencer and group tracks, its place among
// the send tracks + 1 for a send track; 0 for the master.
int MixerMappingNumber(const TSequencerTrack& track);
TMixerMappingNames MixerMappingNames(const TSequencerTrack& track, int control);
// Whether the song's MIDI mapper takes the pre view's targets of the track: sequencer and group
// tracks below its track limit (64 unless its action script says otherwise), send tracks below
// its send-track limit (32).
bool MixerPreViewTargetsAllowed(const TSequencerTrack& track);

// What the mixer views share: no device header, and a double click is no device action. The
// strips at the chains' ends are not selected by a click either.
class TMixerDeviceViewBase : public TFilterDeviceView {
public:
  using TFilterDeviceView::TFilterDeviceView;

  bool HasHeader() const override { return false; }
  bool HandlesDoubleClick() const override { return false; }
  TString HeaderTitle() const override { return TString(); }
};

class TMixerPostDeviceViewBase : public TMixerDeviceViewBase {
public:
  using TMixerDeviceViewBase::TMixerDeviceViewBase;

  bool IsSelectable() const override { return false; }
};

// The pre view of a track's mixer device: name and colour, routing, panning, volume and
// width, the state switch and, for sequencer tracks, the delay.
class TTrackMixerDeviceView : public TMixerDeviceViewBase {
public:
  explicit TTrackMixerDeviceView(TTrackMixerDevice* device);
  ~TTrackMixerDeviceView() override;

  TSwitchButtonField<int>* StateSwitch() const { return mpStateSwitch.Get(); }
  TFilterDeviceSlider* PanningSlider() const { return mpPanningSlider.Get(); }
  TFilterDeviceSlider* VolumeSlider() const { return mpVolumeSlider.Get(); }
  TFilterDeviceSlider* WidthSlider() const { return mpWidthSlider.Get(); }
  TPopUpMenu* RoutingMenu() const { return mpRoutingMenu.Get(); }
  // Null for every track but a sequencer track.
  TView* DelayBox() const { return mpDelayBox; }
  void UpdateRoutingItems();
  void UpdateMidiMappings();
  // The routing names follow the outputs of the audio device behind the door.
  void HandDoors(const TEditorDoors& doors) override;

private:
  // The shown routing entry counts the groups the track is nested in.
  int ShownRouting();
  void ChooseRouting(int index);
  int ShownState();
  void ChooseState(int state);

  TPtr<TSwitchButtonField<int>> mpStateSwitch;
  TPtr<TFilterDeviceSlider> mpPanningSlider;
  TPtr<TFilterDeviceSlider> mpVolumeSlider;
  TPtr<TFilterDeviceSlider> mpWidthSlider;
  TPtr<TPopUpMenu> mpRoutingMenu;
  TPtr<TSequencerTrack> mpTrack;
  TView* mpDelayBox = nullptr;
  TDoor<TCurrentAudioDevice> mAudioDevice;
};

class TTrackMixerPostDeviceView : public TMixerPostDeviceViewBase {
public:
  explicit TTrackMixerPostDeviceView(TTrackMixerDevice* device);
  ~TTrackMixerPostDeviceView() override;

  TFilterDeviceSliderEditField* PostVolumeField() const { return mpPostVolumeField.Get(); }
  TFilterDeviceSliderEditField* PostPanningField() const { return mpPostPanningField.Get(); }
  // The master's global groove: the ten presets and the four amount sliders; null elsewhere.
  TButtonField* GroovePresets() const { return mpGroovePresets.Get(); }
  const std::vector<TPtr<TView>>& GrooveSliders() const { return mGrooveSliders; }
  // A left click on preset i copies it into the song's amounts, a right click stores them in it.
  void ApplyGroovePreset(int index);
  void StoreGroovePreset(int index);
  // The targets of the two fields, after the track's place.
  void UpdateMidiMappings();

  void OnUpdate() override;

private:
  TSequencerTrack* Track() const;
  void BuildMastering(TView& strip, TMasterTrackMixerDevice& master);
  void BuildGroove(TView& strip);

  TPtr<TFilterDeviceSliderEditField> mpPostVolumeField;
  TPtr<TFilterDeviceSliderEditField> mpPostPanningField;
  TPtr<TSequencerTrack> mpTrack;
  TPtr<TButtonField> mpGroovePresets;
  std::vector<TPtr<TView>> mGrooveSliders;
};

// The pre view of a sample effects chain's mixer device: the chain's name, its routing,
// panning and volume.
class TSampleMixerDeviceView : public TMixerDeviceViewBase {
public:
  explicit TSampleMixerDeviceView(TSampleMixerDevice* device);
  ~TSampleMixerDeviceView() override;

  TPopUpMenu* RoutingMenu() const { return mpRoutingMenu.Get(); }
  // Whether the routing offers the song's tracks, "Current Track" first.
  bool RoutesToTracks() const;
  void UpdateRoutingItems();
  // Without the song's tracks to route to, the routing follows the audio device's outputs.
  void HandDoors(const TEditorDoors& doors) override;

private:
  int ShownRouting();
  void ChooseRouting(int index);

  TPtr<TFilterDeviceSlider> mpPanningSlider;
  TPtr<TFilterDeviceSlider> mpVolumeSlider;
  TPtr<TPopUpMenu> mpRoutingMenu;
  TPtr<TSampleFilterDeviceChain> mpChain;
  TPtr<TKorvaneSong> mpSong;
  TDoor<TCurrentAudioDevice> mAudioDevice;
};

class TSampleMixerPostDeviceView : public TMixerPostDeviceViewBase {
public:
  explicit TSampleMixerPostDeviceView(TSampleMixerDevice* device);
};

// Makes the pre views the factory's views of the mixer device classes, and the post views its
// strips for track and sample mixer devices.
void RegisterMixerDeviceViews(TFilterDeviceViewFactory& factory);
