/*
 * Builds the post-mixer strips for track mixers and sample mixers, and composes the names by which
 * mixer controls are offered as MIDI mapping targets. A creator handed to the device view factory
 * picks the strip from the device's dynamic type. Both strips share one fader column; the track
 * strip adds level readouts and keeps its two edit fields, because their mapping frames carry the
 * track's number. When the track index changes, a notifier rebuilds those frames so that the names
 * follow the track. The notifier is added in the track strip's constructor and removed in its
 * destructor.
 */
#include "views/frame/MixerDeviceViews.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/song/MidiMapper.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackMixerDevice.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/frame/MixerMeters.h"

#include <string>
#include <utility>

namespace {

constexpr int kMixerFieldWidth = 80;
constexpr int kMixerFieldHeight = 18;
constexpr int kMixerMiniSliderHeight = 14;
constexpr int kMixerReadoutHeight = 16;

// Goes from the device to its container and takes that container's parent as the track. A null
// device, a device without a container and a parent that is no sequencer track all give null, so
// callers must check.
TSequencerTrack* MixerOwningTrack(const TFilterDevice* device) {
  const TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  return chain ? dynamic_cast<TSequencerTrack*>(chain->Parent()) : nullptr;
}

// Here the container itself is the answer, not its parent; the cast gives null when the device
// sits in some other kind of container.
TSampleFilterDeviceChain* MixerOwningChain(const TFilterDevice* device) {
  return device ? dynamic_cast<TSampleFilterDeviceChain*>(TFilterDevice::GetOwningDeviceContainer(device)) : nullptr;
}

// "Track Levels:Volume:Track XX (Post):Track #" and the like: the family, the action, the
// generic target, and the numbered target's prefix.
TString MixerNumberedName(const char* family, const char* action, const char* generic, const char* numbered,
                          int number, const char* suffix) {
  // The number is padded to two digits: "Track Levels", "Volume", "Track XX (Post)", "Track #", 3
  // and " [Set]" give "Track Levels:Volume:Track XX (Post):Track #03 [Set]". Three-digit numbers
  // are not cut, so 100 gives "#100".
  return TString(family) + TString(":") + TString(action) + TString(":") + TString(generic) + TString(":") +
         TString(numbered) + IntToString(number, TString("%02d")) + TString(suffix);
}

// The post strip's first column: post panning above its field, the volume slider beside the
// meter, the post volume field below.
TPtr<TColumnRack> MixerFaderColumn(TFilterDeviceParameter& postPanning, TFilterDeviceParameter& postVolume,
                                   TFilterDeviceSliderEditField* panningField,
                                   TFilterDeviceSliderEditField* volumeField, TMixerVolumeMeter* meter) {
  // The two sliders are created here, while the edit fields and the meter come from the caller:
  // the track strip has to reach its fields again later, and each strip feeds its meter from a
  // different source. The children are inserted in their order from top to bottom.
  TPtr<TColumnRack> column(new TColumnRack());
  column->SetMargins(0, 0, -2, 0);
  column->SetSpacing(0, -2);
  TPtr<TFilterDeviceMiniSlider> panning(new TFilterDeviceMiniSlider(&postPanning));
  panning->SetSize(kMixerFieldWidth, kMixerMiniSliderHeight);
  column->InsertChild(panning.Get(), column->ChildCount());
  panningField->SetSize(kMixerFieldWidth, kMixerFieldHeight);
  column->InsertChild(panningField, column->ChildCount());
  TPtr<TRowRack> fader(new TRowRack());
  fader->SetMargins(0, 0, 0, 0);
  fader->SetSpacing(-2, 0);
  // The widths have to fit the 80-pixel fields above and below: 14 for this spacer, 40 for the
  // slider and 28 for the meter column, less two overlaps of 2, make 78.
  fader->AddEmptyView({14, 11});
  TPtr<TMixerVolumeSlider> slider(new TMixerVolumeSlider(&postVolume));
  slider->SetSize(40, 68);
  fader->InsertChild(slider.Get(), fader->ChildCount());
  TPtr<TColumnRack> meterColumn(new TColumnRack());
  // The 50-pixel meter with 9 above and 9 below comes to 68, the height of the slider beside it;
  // change these together.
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

void MixerAddReadout(TView& column, TTrackMixerDevice* device, const char* caption, int kind, int width) {
  column.AddTextView({0, 0}, {width, kMixerReadoutHeight}, ExpandProductPlaceholders(TString(caption)), 1, 1, 0);
  TPtr<TTrackPeakMeterView> readout(new TTrackPeakMeterView(device, kind));
  readout->SetSize(width, kMixerReadoutHeight);
  column.InsertChild(readout.Get(), column.ChildCount());
}

}  // namespace

// The number that goes into a mapping name: 0 for the master, otherwise counted from 1 within the
// track's own kind. MixerPreViewTargetsAllowed relies on the sends starting at 1.
int MixerMappingNumber(const TSequencerTrack& track) {
  switch (track.TrackKind()) {
    case TSequencerTrack::kTrackKindMaster:
      return 0;
    case TSequencerTrack::kTrackKindSend: {
      const TKorvaneSong* song = track.Song();
      // Track indices run on past the sequencer tracks, so their count is taken off: with 8
      // sequencer tracks, a send at index 9 becomes number 1. Without a song nothing is subtracted
      // and the raw index is returned.
      return track.TrackIndex() - (song ? song->GetSequencerTrackCount() : 0);
    }
    default:
      return track.TrackIndex() + 1;
  }
}

// Gives the main and the alternative mapping name of a control. Just the state switch of sequencer
// and send tracks fills both; the level controls leave the alternative empty. A control without a
// name here, such as the state switch of the master, yields two empty names.
TMixerMappingNames MixerMappingNames(const TSequencerTrack& track, int control) {
  const int kind = track.TrackKind();
  const int n = MixerMappingNumber(track);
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
  // The stage goes into the generic target and not into the numbered one: pre panning of send 2
  // gives "Track Levels:Panning:Send Track XX (Pre):Send Track #02 [Set]". Width exists once per
  // track and so passes an empty stage.
  const auto levels = [&](const char* action, const char* stage) {
    const std::string target = std::string(generic) + stage;
    return TMixerMappingNames{MixerNumberedName("Track Levels", action, target.c_str(), numbered, n, " [Set]"),
                              TString()};
  };
  switch (control) {
    // Muting can be mapped as a toggle or as a set, and the mode appears in both the generic and
    // the numbered part. Track 1 gives "Track Muting:Mute/Unmute:Track XX [Toggle]:Track #01
    // [Toggle]", with the [Set] form as the alternative.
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
    default: return {};
  }
}

bool MixerPreViewTargetsAllowed(const TSequencerTrack& track) {
  // A mapper without its action script knows no limits of its own: the defaults stand in.
  const TKorvaneSong* song = track.Song();
  // A track without a song counts as zero here too and so ends up with the default limits below.
  const int scriptTracks = song ? song->MidiMapper().MaxTrackMappings() : 0;
  const int scriptSends = song ? song->MidiMapper().MaxSendTrackMappings() : 0;
  const int tracks = scriptTracks > 0 ? scriptTracks : TMidiMapper::kDefaultMaxTrackMappings;
  const int sends = scriptSends > 0 ? scriptSends : TMidiMapper::kDefaultMaxSendTrackMappings;
  switch (track.TrackKind()) {
    case TSequencerTrack::kTrackKindMaster: return true;
    // The number of a send starts at 1, so it is brought back to a zero-based position before the
    // comparison: with a limit of 4, send 4 passes as 3 and send 5 is refused. The sequencer
    // tracks below compare their index directly.
    case TSequencerTrack::kTrackKindSend: return MixerMappingNumber(track) - 1 < sends;
    default: return track.TrackIndex() < tracks;
  }
}

// ---- TTrackMixerPostDeviceView

TTrackMixerPostDeviceView::TTrackMixerPostDeviceView(TTrackMixerDevice* device)
    : TFilterDeviceView(device), mpTrack(MixerOwningTrack(device)) {
  // Both fields are members rather than locals because UpdateMidiMappings returns to them whenever
  // the track index changes.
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
  // The master gets a clip lamp and one combined readout; other tracks get separate peak and RMS
  // readouts, each under its caption.
  if (auto* master = dynamic_cast<TMasterTrackMixerDevice*>(device)) {
    readouts->SetMargins(6, 2, 0, 0);
    readouts->AddTextView({0, 0}, {86, kMixerReadoutHeight}, ExpandProductPlaceholders(TString("Mastering")), 1, 2,
                          2);
    TPtr<TRowRack> clipRow(new TRowRack());
    TPtr<TColumnRack> lampFrame(new TColumnRack());
    lampFrame->SetMargins(3, 3, 3, 3);
    TPtr<TMasterClipView> lamp(new TMasterClipView(master));
    lamp->SetSize(12, 12);
    lampFrame->InsertChild(lamp.Get(), 0);
    clipRow->InsertChild(lampFrame.Get(), clipRow->ChildCount());
    clipRow->AddTextView({0, 0}, {70, kMixerReadoutHeight}, ExpandProductPlaceholders(TString("Peak (RMS)")), 1, 1, 0);
    readouts->InsertChild(clipRow.Get(), readouts->ChildCount());
    TPtr<TTrackPeakMeterView> readout(new TTrackPeakMeterView(device, TTrackPeakMeterView::kPeakAndRms));
    readout->SetSize(86, kMixerReadoutHeight);
    // Replaces the tooltip set by the readout's constructor, which would say "peak" alone for the
    // combined kind.
    readout->SetTooltip(ExpandProductPlaceholders(
        TString("Shows the max, unclipped peak values.\nValues are reset when starting the song. Click to reset "
                "manually.")));
    readouts->InsertChild(readout.Get(), readouts->ChildCount());
  } else {
    readouts->SetMargins(2, 0, 0, 0);
    readouts->AddEmptyView({1, 24});
    MixerAddReadout(*readouts, device, "Peak", TTrackPeakMeterView::kPeak, 48);
    readouts->AddEmptyView({1, 9});
    MixerAddReadout(*readouts, device, "RMS", TTrackPeakMeterView::kRms, 48);
  }
  strip->InsertChild(readouts.Get(), strip->ChildCount());
  strip->SetPosition(0, 5);
  // The frame is built from the strip's width, so this has to follow the insertion of both
  // columns.
  BuildFrame(strip->Width());
  AddToContent(strip.Get());
  if (mpTrack) {
    mpTrack->TrackIndexObservable().AddNotifier(this, &TTrackMixerPostDeviceView::OnTrackIndexChanged);
  }
  // The notifier reports later changes only, so the first mapping frames are set here. It also
  // runs without a track, and then clears the frames.
  UpdateMidiMappings();
}

// Mirrors the registration in the constructor under the same check, so a strip made without a
// track has nothing to remove.
TTrackMixerPostDeviceView::~TTrackMixerPostDeviceView() {
  if (mpTrack) {
    mpTrack->TrackIndexObservable().RemoveNotifier(this, &TTrackMixerPostDeviceView::OnTrackIndexChanged);
  }
}

TSequencerTrack* TTrackMixerPostDeviceView::Track() const { return mpTrack.Get(); }

// Other notification codes are ignored; after kDidChange the track already reports its new index,
// which is what the names are made from.
void TTrackMixerPostDeviceView::OnTrackIndexChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    UpdateMidiMappings();
  }
}

// Makes new frames instead of editing the old ones, since the number is part of the name text.
// Each frame also receives the value converter of its field's parameter.
void TTrackMixerPostDeviceView::UpdateMidiMappings() {
  const TSequencerTrack* track = Track();
  for (const auto& [field, control] : {std::pair{mpPostVolumeField.Get(), int(kMixerPostVolume)},
                                       std::pair{mpPostPanningField.Get(), int(kMixerPostPanning)}}) {
    // With no owning track there is no number to name a target by, so any earlier frame is taken
    // away.
    if (!track) {
      field->SetMappingFrame(nullptr);
      continue;
    }
    const TMixerMappingNames names = MixerMappingNames(*track, control);
    const TPtr<TMidiMappingFrame> frame(
        new TMidiMappingFrame(names.mName, names.mAlternativeName, field->Parameter()->ValueConverter().Get()));
    field->SetMappingFrame(frame.Get());
  }
}

// ---- TSampleMixerPostDeviceView

TSampleMixerPostDeviceView::TSampleMixerPostDeviceView(TSampleMixerDevice* device) : TFilterDeviceView(device) {
  // Locals are enough here: this strip sets no mapping frames and never returns to its fields once
  // they are in the column.
  const TPtr<TFilterDeviceSliderEditField> panningField(new TFilterDeviceSliderEditField(&device->PostPanning()));
  const TPtr<TFilterDeviceSliderEditField> volumeField(new TFilterDeviceSliderEditField(&device->PostVolume()));
  panningField->SetAlternateStyle();
  volumeField->SetAlternateStyle();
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

TSampleMixerPostDeviceView::~TSampleMixerPostDeviceView() = default;

void RegisterMixerPostDeviceViews(TFilterDeviceViewFactory& factory) {
  // The master's mixer also arrives through the first branch, and the strip's constructor tells it
  // apart. A null device fails both casts and gives an empty pointer, as does any other device
  // type.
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
