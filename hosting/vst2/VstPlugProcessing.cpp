// TVstPlug while it plays: the MIDI handed over in lists of 512, the process call under the
// crash guard, the MIDI the plug-in sends back, idle calls, the bus layout read from the
// plug-in's pins with the speaker arrangement the host proposes, and the editor object.
//
// Real time: SendMidiEvents and Process run on the thread that processes the block and
// allocate nothing; the event list and its 512 events are made once when the plug-in opens.

#include "hosting/vst2/VstPlug.h"

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginEditorCreators.h"
#include "hosting/vst2/VstHost.h"
#include "hosting/vst2/VstPlugEditor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kVstProcessingBatchSize = 512;
// Process crashes are logged for the counts 0 to 66; the last of them says that logging stops.
constexpr int kVstProcessingLastLoggedCrash = 66;

void VstProcessingLog(const TString& text) { WriteLogEntry(TString(u"VstPlugs"), text); }

// A trimmed pin label (at most 63 characters).
TString VstProcessingPinLabel(const VstPinProperties& properties) {
  const std::size_t length = strnlen(properties.label, kVstMaxLabelLen - 1);
  TString label(std::string(properties.label, length).c_str(), TString::kEncodingUtf8);
  label.Trim();
  return label;
}

// Whether pin m + 1 joins the bus of pin m, from pin m's properties and the pin count.
bool VstProcessingPairs(const VstPinProperties& properties, int m, int pinCount) {
  const int32_t flags = properties.flags;
  const int32_t type = properties.arrangementType;
  if ((flags & kVstPinIsStereo) != 0) {
    return true;
  }
  if (pinCount == 2) {
    return ((flags & kVstPinUseSpeaker) != 0 && type >= 1 && type <= 5) || (flags == 0 && type == 0);
  }
  if (pinCount == 4 && (flags & kVstPinUseSpeaker) != 0 && (type == 10 || type == 11)) {
    return true;
  }
  if (pinCount >= 3) {
    // The first pair of a multi-pin plug-in: any speaker arrangement but mono (the two-channel
    // ones, 1 to 5, as well as the larger ones).
    return m == 0 && (flags & kVstPinUseSpeaker) != 0 && type >= 1;
  }
  return false;
}

// An arrangement record of `bytes` bytes (at least 904), all zero.
class TVstProcessingArrangement {
public:
  explicit TVstProcessingArrangement(std::size_t bytes)
      : mStorage((std::max(bytes, sizeof(VstSpeakerArrangement)) + 7) / 8, 0) {}
  VstSpeakerArrangement* Get() { return reinterpret_cast<VstSpeakerArrangement*>(mStorage.data()); }
  void Set(int32_t type, int32_t channels) {
    Get()->type = type;
    Get()->numChannels = channels;
  }
  void SetSpeaker(int index, float azimuth, float elevation, int32_t type, const char* name) {
    // The record holds as many speakers as it was made for, more than the eight declared.
    VstSpeakerProperties& speaker = reinterpret_cast<VstSpeakerProperties*>(
        reinterpret_cast<char*>(Get()) + offsetof(VstSpeakerArrangement, speakers))[index];
    speaker.azimuth = azimuth;
    speaker.elevation = elevation;
    speaker.type = type;
    std::strncpy(speaker.name, name, kVstMaxNameLen);
    speaker.name[kVstMaxNameLen - 1] = 0;
  }
  void SetPair(int first, const char* left, const char* right) {
    constexpr float kPi = std::numbers::pi_v<float>;
    SetSpeaker(first, -kPi, -kPi / 2.0f, kSpeakerL, left);
    SetSpeaker(first + 1, kPi, kPi / 2.0f, kSpeakerR, right);
  }

private:
  // 8-byte words keep the record aligned.
  std::vector<uint64_t> mStorage;
};

}  // namespace

// ---- opening and closing

void TVstPlug::OpenProcessing() {
  if (!mEventBlock) {
    mEventBlock = std::make_unique<VstEventBlock>();
    mMidiEvents = std::make_unique<VstMidiEvent[]>(kVstProcessingBatchSize);
    std::memset(mEventBlock.get(), 0, sizeof(VstEventBlock));
    std::memset(mMidiEvents.get(), 0, sizeof(VstMidiEvent) * kVstProcessingBatchSize);
    for (int i = 0; i < kVstProcessingBatchSize; ++i) {
      mEventBlock->events[i] = reinterpret_cast<VstEvent*>(&mMidiEvents[i]);
    }
  }
  CreateEditor();
  UpdateBuses(true);
}

void TVstPlug::CreateEditor() {
  if (HasEditor() && !mEditor) {
    if (const TVstEditorCreator creator = InstalledVstEditorCreator()) {
      mEditor.reset(creator(*this));
    } else {
      mEditor = std::make_unique<TVstPlugEditor>(*this);
    }
  } else if (!mEditor) {
    if (const TGenericEditorCreator generic = InstalledGenericEditorCreator()) {
      mEditor.reset(generic(*this));
    }
  }
}

void TVstPlug::CloseProcessing() {
  if (mEditor) {
    mEditor->Close();
    mEditor.reset();
  }
}

// ---- the effect record's answers

bool TVstPlug::NeedsIdle() const { return Effect() != nullptr && mNeedsIdle.load(std::memory_order_relaxed); }

void TVstPlug::Idle() {
  if (mNeedsIdle.load(std::memory_order_relaxed)) {
    mNeedsIdle.store(Dispatch(effIdle, 0, 0, nullptr, 0.0f) > 0, std::memory_order_relaxed);
  }
}

bool TVstPlug::HasEditor() const {
  const AEffect* effect = Effect();
  return effect && (effect->flags & effFlagsHasEditor) != 0;
}

TAudioPluginEditor* TVstPlug::Editor() const { return mEditor.get(); }

bool TVstPlug::NoSoundInStop() const {
  const AEffect* effect = Effect();
  return !IsSynth() && effect && (effect->flags & effFlagsNoSoundInStop) != 0;
}

bool TVstPlug::PassesThroughWhenInactive() const {
  const AEffect* effect = Effect();
  return !IsSynth() && effect && (effect->flags & effFlagsCanReplacing) != 0;
}

int TVstPlug::LatencyInSamples() const {
  const AEffect* effect = Effect();
  return effect ? std::max(0, effect->initialDelay) : 0;
}

void TVstPlug::SetBypass(bool bypassed) {
  if (!bypassed) {
    // The user switched the device on again: the plug-in gets another chance.
    mProcessFaulted.store(false, std::memory_order_relaxed);
  }
  SetProcessing(!bypassed);
}

// ---- buses

int TVstPlug::InputBusCount() const { return static_cast<int>(mInputBuses.size()); }
int TVstPlug::OutputBusCount() const { return static_cast<int>(mOutputBuses.size()); }

int TVstPlug::InputBusChannelCount(int bus) const {
  return bus >= 0 && bus < InputBusCount() ? static_cast<int>(mInputBuses[bus].mChannels.size()) : 0;
}
int TVstPlug::OutputBusChannelCount(int bus) const {
  return bus >= 0 && bus < OutputBusCount() ? static_cast<int>(mOutputBuses[bus].mChannels.size()) : 0;
}
int TVstPlug::InputBusType(int bus) const { return IsSynth() || bus != 0 ? kAuxiliaryBus : kMainBus; }
TString TVstPlug::InputBusName(int bus) const {
  return bus >= 0 && bus < InputBusCount() ? mInputBuses[bus].mName : TString();
}
TString TVstPlug::OutputBusName(int bus) const {
  return bus >= 0 && bus < OutputBusCount() ? mOutputBuses[bus].mName : TString();
}
bool TVstPlug::InputBusActive(int bus) const { return bus >= 0 && bus < InputBusCount() && mInputBuses[bus].mActive; }
bool TVstPlug::OutputBusActive(int bus) const {
  return bus >= 0 && bus < OutputBusCount() && mOutputBuses[bus].mActive;
}

void TVstPlug::SetInputBusActive(int bus, bool active) {
  SetBusActive(mInputBuses, bus, active, effConnectInput);
}

void TVstPlug::SetOutputBusActive(int bus, bool active) {
  SetBusActive(mOutputBuses, bus, active, effConnectOutput);
}

void TVstPlug::SetBusActive(std::vector<TBus>& buses, int bus, bool active, int32_t connectOpcode) {
  if (bus < 0 || bus >= static_cast<int>(buses.size())) {
    return;
  }
  buses[bus].mActive = active;
  if (mVstVersionLevel < 5) {
    for (const int32_t channel : buses[bus].mChannels) {
      Dispatch(connectOpcode, channel, active ? 1 : 0, nullptr, 0.0f);
    }
  }
}

void TVstPlug::ProposeSpeakerArrangements() {
  const AEffect* effect = Effect();
  const int inputs = std::max(0, effect->numInputs);
  const int outputs = std::max(0, effect->numOutputs);
  TVstProcessingArrangement input(sizeof(VstSpeakerArrangement));
  TVstProcessingArrangement output(outputs > 8 ? static_cast<std::size_t>(outputs) * sizeof(VstSpeakerProperties) + 8
                                               : sizeof(VstSpeakerArrangement));
  if (IsSynth()) {
    input.Set(kSpeakerArrEmpty, 0);
    if (outputs == 1) {
      output.Set(kSpeakerArrMono, 1);
      output.SetSpeaker(0, 0.0f, 0.0f, kSpeakerM, "Out");
    } else {
      output.Set(kSpeakerArrStereo, outputs);
      for (int i = 0; i + 1 < outputs; i += 2) {
        output.SetPair(i, "Left", "Right");
      }
      if (outputs % 2 != 0) {
        // The last, unpaired output is a left one.
        constexpr float kPi = std::numbers::pi_v<float>;
        output.SetSpeaker(outputs - 1, -kPi, -kPi / 2.0f, kSpeakerL, "Left");
      }
    }
  } else if (outputs == 1) {
    const int channels = std::min(inputs, 2);
    input.Set(channels == 2 ? kSpeakerArrStereo : kSpeakerArrMono, channels);
    input.SetSpeaker(0, 0.0f, 0.0f, 0, "In");
    input.SetSpeaker(1, 0.0f, 0.0f, 0, "Aux");
    output.Set(kSpeakerArrMono, 1);
    output.SetSpeaker(0, 0.0f, 0.0f, 0, "Out");
  } else {
    const int channels = std::min(2 * (inputs / 2), 4);
    input.Set(channels == 4 ? kSpeakerArr40Music : kSpeakerArrStereo, channels);
    if (channels >= 2) {
      input.SetPair(0, "Left", "Right");
    }
    if (channels >= 4) {
      input.SetPair(2, "Aux Left", "Aux Right");
    }
    output.Set(kSpeakerArrStereo, 2);
    output.SetPair(0, "Left", "Right");
  }
  Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(input.Get()), output.Get(), 0.0f);
}

std::vector<TVstPlug::TBus> TVstPlug::ReadBuses(bool inputs) const {
  const AEffect* effect = Effect();
  const int pinCount = std::max(0, inputs ? effect->numInputs : effect->numOutputs);
  const int32_t opcode = inputs ? effGetInputProperties : effGetOutputProperties;
  const auto properties = [&](int pin, VstPinProperties& answer) {
    std::memset(&answer, 0, sizeof(answer));
    const bool given = Dispatch(opcode, pin, 0, &answer, 0.0f) == 1;
    answer.label[kVstMaxLabelLen - 1] = 0;
    return given;
  };
  std::vector<TBus> buses;
  int m = 0;
  while (m < pinCount) {
    TBus bus;
    VstPinProperties pin;
    // A plug-in that must be driven with plain stereo pairs is not asked for its pins.
    if (!ForcesStereoBuses() && mVstVersionLevel >= 1 && properties(m, pin)) {
      bus.mActive = (pin.flags & kVstPinIsActive) != 0;
      bus.mName = VstProcessingPinLabel(pin);
      bus.mChannels.push_back(m);
      if (m + 1 < pinCount && VstProcessingPairs(pin, m, pinCount)) {
        VstPinProperties next;
        if (properties(m + 1, next)) {
          const TString label = VstProcessingPinLabel(next);
          if (!label.IsEmpty() && label != bus.mName) {
            bus.mName = bus.mName + TString(u"/") + label;
          }
        }
        bus.mChannels.push_back(m + 1);
      }
    } else {
      bus.mActive = true;
      bus.mChannels.push_back(m);
      if (m + 1 < pinCount) {
        bus.mChannels.push_back(m + 1);
      }
    }
    m += static_cast<int>(bus.mChannels.size());
    buses.push_back(std::move(bus));
  }
  return buses;
}

void TVstPlug::UpdateBuses(bool initial) {
  if (!Effect()) {
    return;
  }
  if (initial && mVstVersionLevel >= 1) {
    ProposeSpeakerArrangements();
  }
  std::vector<TBus> inputs = ReadBuses(true);
  std::vector<TBus> outputs = ReadBuses(false);
  if (initial) {
    mInputBuses = std::move(inputs);
    mOutputBuses = std::move(outputs);
    return;
  }
  const auto differ = [](const std::vector<TBus>& now, const std::vector<TBus>& next) {
    if (now.size() != next.size()) {
      return true;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i].mChannels != next[i].mChannels) {
        return true;
      }
    }
    return false;
  };
  if (!differ(mInputBuses, inputs) && !differ(mOutputBuses, outputs)) {
    return;
  }
  VstProcessingLog(FormatWithString(TString(u"Plugin '%s' requested bus setup changes..."), mDisplayName));
  const bool wasStopped = ProcessingState() == TProcessingState::kStopped;
  const bool wasActive = IsActive();
  if (wasActive) {
    SetProcessing(false);
  }
  BusLayoutChangedObservable().Notify(TObservable::kWillChange);
  // Buses that stay keep their active flags and take the new names and channel lists (with
  // the old lists the channels of all buses could be fewer than the plug-in's pins, and the
  // plug-in would read past the buffers it is given); added ones come as the plug-in gives them.
  const auto apply = [](std::vector<TBus>& now, const std::vector<TBus>& next) {
    if (next.size() > now.size()) {
      now.insert(now.end(), next.begin() + static_cast<std::ptrdiff_t>(now.size()), next.end());
    } else {
      now.resize(next.size());
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      now[i].mName = next[i].mName;
      now[i].mChannels = next[i].mChannels;
    }
  };
  apply(mInputBuses, inputs);
  apply(mOutputBuses, outputs);
  BusLayoutChangedObservable().Notify(TObservable::kDidChange);
  if (wasActive) {
    SetProcessing(true, static_cast<uint16_t>(kProcessingFlagsGiven | (wasStopped ? kKeepStopped : 0)));
  }
}

// ---- processing

void TVstPlug::SendMidiEvents(const TMidiEvent* events, int count) {
  if (!mEventBlock || !Effect() || mProcessFaulted.load(std::memory_order_relaxed)) {
    return;
  }
  for (int first = 0; first < count; first += kVstProcessingBatchSize) {
    const int size = std::min(kVstProcessingBatchSize, count - first);
    mEventBlock->numEvents = size;
    mEventBlock->reserved = 0;
    for (int i = 0; i < size; ++i) {
      const TMidiEvent& event = events[first + i];
      VstMidiEvent& midi = mMidiEvents[i];
      std::memset(&midi, 0, sizeof(midi));
      midi.type = kVstMidiType;
      midi.byteSize = sizeof(VstMidiEvent);
      midi.deltaFrames = event.mFrameOffset;
      midi.flags = event.mMarker == 0 ? kVstMidiEventIsRealtime : 0;
      midi.midiData[0] = static_cast<char>(event.mStatus);
      midi.midiData[1] = static_cast<char>(event.mData1);
      midi.midiData[2] = static_cast<char>(event.mData2);
      if ((event.mStatus & 0xF0) == 0xC0) {
        mProgramChangeSeen.store(true, std::memory_order_relaxed);
      }
    }
    Dispatch(effProcessEvents, 0, 0, mEventBlock.get(), 0.0f);
  }
}

void TVstPlug::Process(float* const* inputs, float* const* outputs, int frames) {
  LUMBO_ASSERT_AUDIO_PROCESSING();
  AEffect* effect = Effect();
  if (!effect) {
    return;
  }
  if (mProcessFaulted.load(std::memory_order_relaxed)) {
    // A plug-in that crashed while processing would crash again (or worse) on every block.
    if (outputs) {
      ZeroOutputs(outputs, frames);
    }
    return;
  }
  if (mUsesTransport.load(std::memory_order_relaxed)) {
    TVstHost::BuildTimeInfo(*this);
  }
  const bool replacing = ReplacesOutputs();
  if (!replacing && outputs) {
    // The accumulating entry sums into the outputs: they start silent, never stale.
    ZeroOutputs(outputs, frames);
  }
  auto call = [&] {
    if (replacing) {
      effect->processReplacing(effect, const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
    } else if (effect->process) {
      effect->process(effect, const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
    }
  };
  if (!GuardedCall(call, nullptr, u"Process")) {
    // Whatever the plug-in left in the outputs (or the stale samples it never overwrote) is
    // no sound: the faulted block is silent, and so is every block until the user acts.
    mProcessFaulted.store(true, std::memory_order_relaxed);
    if (outputs) {
      ZeroOutputs(outputs, frames);
    }
    const int crash = mProcessCrashCount.load(std::memory_order_relaxed);
    if (crash <= kVstProcessingLastLoggedCrash) {
      VstProcessingLog(
          FormatWithString(TString(u"Plugin '%s' crashed in its audio process function!"), mDisplayName));
      if (crash == kVstProcessingLastLoggedCrash) {
        VstProcessingLog(TString(u"Will stop logging errors from this plug now to prevent flooding the log..."));
      }
      mProcessCrashCount.store(crash + 1, std::memory_order_relaxed);
    }
  }
  if (mProgramChangeSeen.exchange(false, std::memory_order_relaxed)) {
    UpdateCurrentProgram();
  }
}

void TVstPlug::ReceivePluginEvents(const VstEvents* events) {
  if (!events) {
    return;
  }
  // The list holds numEvents addresses, more than the two the record declares.
  VstEvent* const* list =
      reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(events) + offsetof(VstEvents, events));
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event) {
      continue;
    }
    if (event->type == kVstMidiType) {
      if (!IsActive()) {
        continue;
      }
      const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
      DeliverMidiOutput(static_cast<uint8_t>(midi->midiData[0]), static_cast<uint8_t>(midi->midiData[1]),
                        static_cast<uint8_t>(midi->midiData[2]), std::max(0, midi->deltaFrames));
    }
    // System-exclusive events (kVstSysExType) have no receiver here: the instrument's
    // handler for them ignores the data, so they are skipped like every other type.
  }
}
