/*
 * Builds the mixer's five parameters, fills them from the old binary format and collects the
 * track's levels for the meters. The constructors all end in one that creates the parameters and
 * then registers them in Build, so derived mixers share the same set and order. Legacy loading
 * writes straight to the parameters' audio values and hands the play state to the track, found
 * through the chain. The level maxima are the state shared between threads: the mixing thread
 * raises them, while reading and clearing go through separate calls.
 */
#include "model/tracks/TrackMixerDevice.h"

#include "base/files/File.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/SequencerTrackTypes.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/tracks/TrackChainOwner.h"

namespace {

constexpr float kMixerSurroundMaximum = 127.0f;

// The default 0.5 is the middle of the 0 to 1 range, the centre of a bipolar parameter. The caller
// takes the new object into a TPtr member.
TFilterDeviceParameter* NewMixerPanning(const char16_t* name) {
  auto* parameter = new TFilterDeviceParameter(TString(name), TRange<float>(0.0f, 1.0f), 0.5f,
                                               TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kBipolar,
                                               TFilterDeviceParameter::kDeviceOnly);
  parameter->SetValueConverter(TPtr<TValueConverter<float>>(new TPanValueConverter()));
  return parameter;
}

// The range and the converter take the same maximum, so the displayed scale ends where the
// parameter does. The default gain of 1.0 leaves the level unchanged.
TTrackVolumeDeviceParameter* NewMixerVolume(const char16_t* name) {
  const float maximum = TTrackVolumeDeviceParameter::MaximumGain();
  auto* parameter = new TTrackVolumeDeviceParameter(TString(name), TRange<float>(0.0f, maximum), 1.0f,
                                                    TFilterDeviceParameter::kRamped,
                                                    TFilterDeviceParameter::kUnipolar,
                                                    TFilterDeviceParameter::kDeviceOnly);
  parameter->SetValueConverter(TPtr<TValueConverter<float>>(new TVolumeValueConverter(0.0f, maximum)));
  return parameter;
}

// The value starts at 0 so that it is defined before the read.
int32_t ReadMixerInt32(TFile& file) {
  int32_t value = 0;
  file.ReadInt32(value);
  return value;
}

float ReadMixerFloat(TFile& file) {
  float value = 0.0f;
  file.ReadFloat(value);
  return value;
}

}  // namespace

TTrackMixerDevice::TTrackMixerDevice() : TTrackMixerDevice(TString(u"TrackVolPan")) {}

TTrackMixerDevice::TTrackMixerDevice(const TString& deviceName) : TTrackMixerDevice(deviceName, TString(u"Mixer")) {}

// The parameters must exist before Build runs, because it registers and configures them through
// these members.
TTrackMixerDevice::TTrackMixerDevice(const TString& deviceName, const TString& displayName)
    : TEffectDevice(deviceName, ExpandProductPlaceholders(displayName), TString()),
      mpPanning(NewMixerPanning(u"Panning")),
      mpVolume(NewMixerVolume(u"Volume")),
      mpSurround(new TFilterDeviceParameter(TString(u"Width"), TRange<float>(0.0f, kMixerSurroundMaximum), 0.0f,
                                            TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                            TFilterDeviceParameter::kDeviceOnly)),
      mpPostPanning(NewMixerPanning(u"Post Panning")),
      mpPostVolume(NewMixerVolume(u"Post Volume")) {
  Build();
}

void TTrackMixerDevice::Build() {
  // The post values are set by the mixer views only: no pattern command, MIDI mapping or meta
  // device reaches them.
  mpPostPanning->SetFlags(0);
  mpPostVolume->SetFlags(0);
  // The order of these calls is the parameters' index order, behind the on/off parameter that the
  // base brings; moving one would shift the indices of those after it.
  AddParameterMember(mpPanning.Get(), TString(u"mpPanning"));
  AddParameterMember(mpVolume.Get(), TString(u"mpVolume"));
  AddParameterMember(mpSurround.Get(), TString(u"mpSurround"));
  AddParameterMember(mpPostPanning.Get(), TString(u"mpPostPanning"));
  AddParameterMember(mpPostVolume.Get(), TString(u"mpPostVolume"));
  AddObservableMember(mSmoothParameterChanges, MemberNameToElementName(TString(u"mSmoothParameterChanges")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
  // Slots go only to the three parameters that pattern commands reach.
  mpPanning->SetAutomationSlot(kPanningSlot);
  mpVolume->SetAutomationSlot(kVolumeSlot);
  mpSurround->SetAutomationSlot(kWidthSlot);
  // The on/off parameter comes from the base class, so its flags and slot are taken away here: the
  // mixer cannot be switched off by a command or a mapping.
  IsActiveParameter()->SetFlags(0);
  IsActiveParameter()->SetAutomationSlot(-1);
}

// Goes up two steps, from the mixer to its chain and from there to the chain's parent; either may
// be missing, and the result is then null.
TTrackChainOwner* TTrackMixerDevice::OwningTrack() const {
  const TFilterDeviceContainer* chain = GetOwningDeviceContainer(this);
  return chain ? dynamic_cast<TTrackChainOwner*>(chain->Parent()) : nullptr;
}

// Reads one of two layouts. With the name "TrackDevice00" come panning, volume, an integer width
// and an integer state; without it come panning and volume, then width and mute state, each only
// if its own name precedes it. The order of the reads is the file's layout and must not change.
void TTrackMixerDevice::ReadLegacyChunk(TFile& file) {
  int state = TSequencerTrackTypes::kTrackStateActive;
  bool hasState = false;
  if (ReadChunkName(TString(u"TrackDevice00"), file)) {
    mpPanning->AudioValue().SetValue(ReadMixerFloat(file));
    mpVolume->AudioValue().SetValue(ReadMixerFloat(file));
    // The width is stored as an integer, so 64 in the file becomes 64.0 on the 0 to 127 scale.
    mpSurround->AudioValue().SetValue(static_cast<float>(ReadMixerInt32(file)));
    // For example, a stored -1 falls below the range and loads as active.
    const int32_t stored = ReadMixerInt32(file);
    // A state the old format never wrote counts as playing.
    state = stored >= 0 && stored <= TSequencerTrackTypes::kTrackStateMute ? stored
                                                                           : TSequencerTrackTypes::kTrackStateActive;
    hasState = true;
  } else {
    // These floats begin where the name was looked for, so this branch relies on a failed match
    // leaving the file position alone.
    mpPanning->AudioValue().SetValue(ReadMixerFloat(file));
    mpVolume->AudioValue().SetValue(ReadMixerFloat(file));
    if (ReadChunkName(TString(u"SurroundWidth"), file)) {
      mpSurround->AudioValue().SetValue(static_cast<float>(ReadMixerInt32(file)));
    }
    if (ReadChunkName(TString(u"MuteState"), file)) {
      uint8_t muted = 0;
      file.ReadByte(muted);
      // The byte is a plain flag: 0 gives active, any other value gives off, never the separate
      // mute state.
      state = muted != 0 ? TSequencerTrackTypes::kTrackStateOff : TSequencerTrackTypes::kTrackStateActive;
      hasState = true;
    }
  }
  // Done last, after the chunk is read in full. A chunk without a state leaves the track's state
  // as it is, and a mixer outside a track still takes its parameter values.
  if (TTrackChainOwner* track = OwningTrack(); track && hasState) {
    track->SetChainOwnerState(state);
  }
}

void TTrackMixerDevice::AccumulateLevels(float peakLeft, float peakRight, float squaresLeft, float squaresRight,
                                         int sampleRate, int frames) {
  // The thread that mixes the track: the audio thread or the mixing slave that runs it in this
  // sub-block (one thread per track at a time, handed over by the engine mixer).
  if (kThreadRoleAssertionsActive && !IsRealTimeThread()) {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  }
  // Only the mixing thread raises the maxima; a clear in between loses at most this block.
  const auto raise = [](std::atomic<float>& maximum, float value) {
    // A separate load and store suffice because no other thread raises the value. With 0.5 held, a
    // block of 0.3 changes nothing and one of 0.8 replaces it.
    if (value > maximum.load(std::memory_order_relaxed)) {
      maximum.store(value, std::memory_order_relaxed);
    }
  };
  raise(mPeakLeft, peakLeft);
  raise(mPeakRight, peakRight);
  raise(mSquaresLeft, squaresLeft);
  raise(mSquaresRight, squaresRight);
  // Passes on this block's own levels, not the maxima, so an override sees each block by itself.
  OnLevelsAccumulated(peakLeft, peakRight, squaresLeft, squaresRight, sampleRate, frames);
}

// The four loads are independent: the result can combine values from different blocks, and each
// maximum may stem from another block anyway.
TTrackMixerLevels TTrackMixerDevice::LevelMaxima() const {
  TTrackMixerLevels levels;
  levels.mPeakLeft = mPeakLeft.load(std::memory_order_relaxed);
  levels.mPeakRight = mPeakRight.load(std::memory_order_relaxed);
  levels.mSquaresLeft = mSquaresLeft.load(std::memory_order_relaxed);
  levels.mSquaresRight = mSquaresRight.load(std::memory_order_relaxed);
  return levels;
}

// Zero is the floor for peaks and squares alike, so the next block with any signal raises them
// again. A level that arrives between LevelMaxima and this call is cleared unread.
void TTrackMixerDevice::ClearLevelMaxima() {
  mPeakLeft.store(0.0f, std::memory_order_relaxed);
  mPeakRight.store(0.0f, std::memory_order_relaxed);
  mSquaresLeft.store(0.0f, std::memory_order_relaxed);
  mSquaresRight.store(0.0f, std::memory_order_relaxed);
}
