// TVst3Plug: the audio side — buses and their arrangements, processing set-up and switching,
// the transport, MIDI in and out, and the per-block process call. Every buffer, bus buffer
// record, event list and parameter queue exists before the first block, so a block allocates
// nothing; not even one whose process call fails, whose report waits for the GUI side.

#include "hosting/vst3/Vst3Plug.h"

#include "base/core/LogEntry.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "hosting/vst3/Vst3Conversions.h"
#include "hosting/vst3/Vst3Messages.h"
#include "hosting/vst3/Vst3MidiEventList.h"
#include "hosting/vst3/Vst3ParamValueQueueList.h"
#include "hosting/vst3/Vst3PlugFrame.h"
#include "hosting/vst3/Vst3PlugPendingCommands.h"
#include "player/HostTimeInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace {

// Crashes of the process call are logged up to this many times; the last of them also says
// that logging stops, so that a plug-in failing on every block cannot flood the log.
constexpr int kVst3ProcessLoggedCrashes = 66;

// kNotImplemented counts as success, since a plug-in may leave out calls it has no use for;
// logging that as a failure would be noise.
bool Vst3ProcessSucceeded(tresult result) { return result == kResultOk || result == kNotImplemented; }

// text needs two %s places: the plug-in's name, then the result code.
void Vst3ProcessLogResult(const char16_t* text, const TString& displayName, tresult result) {
  WriteLogEntry(TString(u"Vst3Plugs"),
                FormatWithStrings2(TString(text), displayName, IntToString(static_cast<int32_t>(result))));
}

}  // namespace

// False leaves context untouched. Process then goes on with the context of an earlier block
// instead of an empty one.
bool FillVst3ProcessContext(const THostTimeInfo& time, Vst::ProcessContext& context) {
  const uint32_t flags = time.mFlags.Load();
  if (flags == 0) {
    return false;
  }
  context = Vst::ProcessContext{};
  context.state = 0x3F00;
  if (time.mPlaying.Load()) {
    context.state |= Vst::ProcessContext::kPlaying;
  }
  if (time.mCycleActive.Load()) {
    context.state |= Vst::ProcessContext::kCycleActive;
  }
  context.sampleRate = static_cast<double>(time.mSampleRate.Load());
  context.projectTimeSamples = static_cast<int64>(time.mSamplePosition.Load());
  context.systemTime = static_cast<int64>(time.mSystemTime.Load());
  context.projectTimeMusic = time.mBeatPosition.Load();
  context.cycleStartMusic = time.mCycleStart.Load();
  context.cycleEndMusic = time.mCycleEnd.Load();
  context.tempo = static_cast<double>(time.mTempo.Load());
  context.timeSigNumerator = time.mSignatureNumerator.Load();
  context.timeSigDenominator = time.mSignatureDenominator.Load();
  double bar = time.mBarStart.Load();
  // Length of a bar in quarter notes, the unit of the musical positions: 7/8 gives 4 / 8 * 7 =
  // 3.5. A zero denominator falls back to 4.
  const double barLength = context.timeSigDenominator != 0
                               ? 4.0 / context.timeSigDenominator * context.timeSigNumerator
                               : 4.0;
  // Steps back by whole bars until the bar start is no later than the position: in 4/4 a start of
  // 12 at position 6.5 goes to 8, then 4. It stops before the start would turn negative, and a bar
  // length of 0 skips the loop, which could not end otherwise.
  while (barLength > 0 && bar > context.projectTimeMusic) {
    if (bar < barLength) {
      break;
    }
    bar -= barLength;
  }
  context.barPositionMusic = bar;
  return true;
}

// The first run proposes an arrangement, creates the event lists and sets the buses up; later runs
// compare and replace the bus lists on a difference. True means that the buses were set up or
// changed.
bool TVst3Plug::UpdateBuses(bool firstTime) {
  if (mComponent == nullptr) {
    return false;
  }
  const auto busCount = [&](Vst::MediaType type, Vst::BusDirection direction) {
    // Stays 0 if the guarded call fails, so the loops over the buses then do nothing.
    int32 count = 0;
    GuardedCall(TCallKind::kComponent, [&] {
      count = mComponent->getBusCount(type, direction);
      return kResultOk;
    });
    return count;
  };
  const auto busInfo = [&](Vst::BusDirection direction, int32 index, Vst::BusInfo& info) {
    // Cleared before each query, so that nothing from an earlier bus can remain in the record.
    info = Vst::BusInfo{};
    return GuardedCall(TCallKind::kComponent,
                       [&] { return mComponent->getBusInfo(Vst::kAudio, direction, index, info); }) == kResultOk;
  };
  const int32 inputCount = busCount(Vst::kAudio, Vst::kInput);
  const int32 outputCount = busCount(Vst::kAudio, Vst::kOutput);
  // A channel count no arrangement can have (negative, or more than its 64 speaker bits) is
  // taken as the proposed arrangement's.
  int32 proposedChannels = 2;
  // Captures proposedChannels by reference, so it uses the value settled further down: after a
  // mono proposal a count of -1 or 65 becomes 1, otherwise 2.
  const auto possible = [&](int32 channels) { return channels < 0 || channels > 64 ? proposedChannels : channels; };
  if (firstTime && mProcessor != nullptr) {
    int auxiliaries = 0;
    for (int32 i = 0; i < inputCount; ++i) {
      Vst::BusInfo info;
      if (busInfo(Vst::kInput, i, info) && info.busType == Vst::kAux) {
        ++auxiliaries;
      }
    }
    int32 largest = 0;
    for (int32 i = 0; i < outputCount; ++i) {
      Vst::BusInfo info;
      // Only outputs whose flags are exactly kDefaultActive count towards the proposal.
      if (busInfo(Vst::kOutput, i, info) && info.flags == Vst::BusInfo::kDefaultActive) {
        largest = std::max(largest, info.channelCount);
      }
    }
    // One speaker bit for mono, two for stereo. Anything but a largest output of one channel is
    // offered stereo, be it six channels or no matching output at all.
    const Vst::SpeakerArrangement arrangement = largest == 1 ? 1 : 3;
    proposedChannels = largest == 1 ? 1 : 2;
    std::vector<Vst::SpeakerArrangement> inputs;
    std::vector<Vst::SpeakerArrangement> outputs;
    // An effect is offered one output and one input, plus a second input if it has an auxiliary
    // one. A synth is offered no inputs and the same arrangement on all its outputs; max keeps a
    // negative count from turning into a huge size.
    if (!mIsSynth) {
      inputs.assign(auxiliaries > 0 ? 2 : 1, arrangement);
      outputs.assign(1, arrangement);
    } else {
      outputs.assign(static_cast<size_t>(std::max(outputCount, 0)), arrangement);
    }
    if (GuardedCall(TCallKind::kProcessor, [&] {
          return mProcessor->setBusArrangements(inputs.data(), static_cast<int32>(inputs.size()), outputs.data(),
                                                static_cast<int32>(outputs.size()));
        }) != kResultOk) {
      // A refusal does no harm to what follows, because the channel counts are read back from the
      // plug-in below.
      WriteLogEntry(TString(u"Vst3Plugs"), TString(u"Failed to suggest speaker arrangement (not critical)"));
    }
  }
  // Read after the proposal, since accepting it may change the channel counts.
  std::vector<TBus> inputs;
  for (int32 i = 0; i < inputCount; ++i) {
    Vst::BusInfo info;
    if (busInfo(Vst::kInput, i, info)) {
      // By default the first input is active, and for a synth none is. The second field marks an
      // input as not main: each input of a synth, and auxiliary ones of an effect.
      inputs.push_back(TBus{i == 0 && !mIsSynth, mIsSynth || info.busType != Vst::kMain ? 1 : 0,
                            String128ToString(info.name), possible(info.channelCount)});
    }
  }
  std::vector<TBus> outputs;
  for (int32 i = 0; i < outputCount; ++i) {
    Vst::BusInfo info;
    if (busInfo(Vst::kOutput, i, info)) {
      outputs.push_back(TBus{i == 0, 0, String128ToString(info.name), possible(info.channelCount)});
    }
  }
  mEventInputBusCount = busCount(Vst::kEvent, Vst::kInput);
  mEventOutputBusCount = busCount(Vst::kEvent, Vst::kOutput);

  if (firstTime) {
    if (mInputEvents != nullptr) {
      mInputEvents->release();
    }
    if (mOutputEvents != nullptr) {
      mOutputEvents->release();
    }
    mInputEvents = new TVst3MidiEventList();
    mOutputEvents = new TVst3MidiEventList();
    // Only event bus 0 is switched on in each direction. SendMidiEvents writes to that bus and
    // Process reads from it.
    for (const Vst::BusDirection direction : {Vst::kInput, Vst::kOutput}) {
      const int32 count = direction == Vst::kInput ? mEventInputBusCount : mEventOutputBusCount;
      for (int32 i = 0; i < count; ++i) {
        const tresult result = GuardedCall(TCallKind::kComponent,
                                           [&] { return mComponent->activateBus(Vst::kEvent, direction, i, i == 0); });
        if (!Vst3ProcessSucceeded(result)) {
          Vst3ProcessLogResult(u"Failed to change event bus connection state of '%s' - Result: %s", mDisplayName,
                               result);
        }
      }
    }
    mInputBuses = std::move(inputs);
    mOutputBuses = std::move(outputs);
    // Sized here, outside the audio block, so that Process merely fills in the records.
    mInputBusBuffers.assign(mInputBuses.size(), Vst::AudioBusBuffers{});
    mOutputBusBuffers.assign(mOutputBuses.size(), Vst::AudioBusBuffers{});
    for (const Vst::BusDirection direction : {Vst::kInput, Vst::kOutput}) {
      const std::vector<TBus>& buses = direction == Vst::kInput ? mInputBuses : mOutputBuses;
      for (size_t i = 0; i < buses.size(); ++i) {
        const tresult result = GuardedCall(TCallKind::kComponent, [&] {
          // Called for inactive buses too, so the plug-in's state matches mActive whatever its own
          // defaults are.
          return mComponent->activateBus(Vst::kAudio, direction, static_cast<int32>(i), buses[i].mActive);
        });
        if (!Vst3ProcessSucceeded(result)) {
          Vst3ProcessLogResult(u"Failed to change audio bus connection state of '%s' - Result: %s", mDisplayName,
                               result);
        }
      }
    }
    return true;
  }
  // Compares number, channel count and name. mActive is left out on purpose: the fresh lists hold
  // default states, while the stored ones hold what the host chose.
  const auto differ = [](const std::vector<TBus>& a, const std::vector<TBus>& b) {
    if (a.size() != b.size()) {
      return true;
    }
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].mChannelCount != b[i].mChannelCount || !(a[i].mName == b[i].mName)) {
        return true;
      }
    }
    return false;
  };
  if (!differ(inputs, mInputBuses) && !differ(outputs, mOutputBuses)) {
    return false;
  }
  WriteLogEntry(TString(u"Vst3Plugin"),
                FormatWithString(TString(u"Plugin '%s' requested bus setup changes..."), mDisplayName));
  // Process walks the bus lists without a lock, so processing stops before they are replaced and
  // resumes in its earlier state afterwards.
  const bool wasActive = IsActive();
  const bool wasStopped = ProcessingState() == TProcessingState::kStopped;
  if (wasActive) {
    SetProcessing(false);
  }
  BusLayoutChangedObservable().Notify(TObservable::kWillChange);
  // Keeps the host's choice of active buses by position. With two old inputs and three new ones,
  // the third keeps its default.
  for (size_t i = 0; i < std::min(inputs.size(), mInputBuses.size()); ++i) {
    inputs[i].mActive = mInputBuses[i].mActive;
  }
  for (size_t i = 0; i < std::min(outputs.size(), mOutputBuses.size()); ++i) {
    outputs[i].mActive = mOutputBuses[i].mActive;
  }
  mInputBuses = std::move(inputs);
  mOutputBuses = std::move(outputs);
  BusLayoutChangedObservable().Notify(TObservable::kDidChange);
  if (wasActive) {
    SetProcessing(true, static_cast<uint16_t>(kProcessingFlagsGiven | (wasStopped ? kKeepStopped : 0)));
  }
  return true;
}

// An unknown bus reports zero channels, so callers need no range check of their own.
int TVst3Plug::InputBusChannelCount(int bus) const {
  return bus >= 0 && bus < InputBusCount() ? mInputBuses[static_cast<size_t>(bus)].mChannelCount : 0;
}

int TVst3Plug::InputBusType(int bus) const {
  return bus >= 0 && bus < InputBusCount() ? mInputBuses[static_cast<size_t>(bus)].mType : kMainBus;
}

int TVst3Plug::OutputBusChannelCount(int bus) const {
  return bus >= 0 && bus < OutputBusCount() ? mOutputBuses[static_cast<size_t>(bus)].mChannelCount : 0;
}

TString TVst3Plug::OutputBusName(int bus) const {
  return bus >= 0 && bus < OutputBusCount() ? mOutputBuses[static_cast<size_t>(bus)].mName : TString();
}

void TVst3Plug::SetInputBusActive(int bus, bool active) {
  SetAudioBusActive(mInputBuses, Vst::kInput, bus, active,
                    u"Failed to change input bus connection state of '%s' - Result: %s");
}

void TVst3Plug::SetOutputBusActive(int bus, bool active) {
  SetAudioBusActive(mOutputBuses, Vst::kOutput, bus, active,
                    u"Failed to change output bus connection state of '%s' - Result: %s");
}

// Shared by both directions. A request for the state a bus already has returns early, which also
// spares the interruption of processing.
void TVst3Plug::SetAudioBusActive(std::vector<TBus>& buses, Vst::BusDirection direction, int bus, bool active,
                                  const char16_t* failureText) {
  if (bus < 0 || bus >= static_cast<int>(buses.size()) || buses[static_cast<size_t>(bus)].mActive == active) {
    return;
  }
  const bool wasActive = IsActive();
  const bool wasStopped = ProcessingState() == TProcessingState::kStopped;
  // VST3 expects buses to be switched while the component is inactive, hence the stop before and
  // the restart after the call.
  if (wasActive) {
    SetProcessing(false);
  }
  const tresult result = GuardedCall(
      TCallKind::kComponent, [&] { return mComponent->activateBus(Vst::kAudio, direction, bus, active); });
  if (!Vst3ProcessSucceeded(result)) {
    Vst3ProcessLogResult(failureText, mDisplayName, result);
  }
  // The stored flag follows the request even if the plug-in refused it. Process derives the
  // silence flags from it.
  buses[static_cast<size_t>(bus)].mActive = active;
  if (wasActive) {
    SetProcessing(true, static_cast<uint16_t>(kProcessingFlagsGiven | (wasStopped ? kKeepStopped : 0)));
  }
}

int TVst3Plug::LatencyInSamples() const {
  if (mProcessor == nullptr) {
    return 0;
  }
  uint32 latency = 0;
  const_cast<TVst3Plug*>(this)->GuardedCall(TCallKind::kProcessor, [&] {
    latency = mProcessor->getLatencySamples();
    return kResultOk;
  });
  // Limited to the largest int before the cast: 0xFFFFFFFF gives 2147483647 instead of a negative
  // latency.
  return static_cast<int>(std::min<uint32>(latency, 0x7FFFFFFF));
}

// Switches the component as a whole, while SwitchProcessor starts and stops just its processing.
// In VST3 the component is activated before processing starts and deactivated after it has
// stopped.
void TVst3Plug::SetActive(bool on) {
  if (mComponent == nullptr) {
    return;
  }
  const tresult result = GuardedCall(TCallKind::kComponent, [&] { return mComponent->setActive(on ? 1 : 0); });
  if (!Vst3ProcessSucceeded(result)) {
    Vst3ProcessLogResult(u"Failed to activate plugin '%s' - Result: %s", mDisplayName, result);
  }
}

void TVst3Plug::StartProcess() { SwitchProcessor(true, u"Failed to activate processor of '%s' - Result: %s"); }

void TVst3Plug::StopProcess() { SwitchProcessor(false, u"Failed to suspend processor of '%s' - Result: %s"); }

// The failure text comes from the caller, so that the log tells a failed start from a failed stop.
void TVst3Plug::SwitchProcessor(bool on, const char16_t* failure) {
  if (mProcessor == nullptr) {
    return;
  }
  const tresult result = GuardedCall(TCallKind::kProcessor, [&] { return mProcessor->setProcessing(on ? 1 : 0); });
  if (!Vst3ProcessSucceeded(result)) {
    Vst3ProcessLogResult(failure, mDisplayName, result);
  }
}

void TVst3Plug::SetSampleRate(int rate) {
  if (mProcessor == nullptr) {
    return;
  }
  // setupProcessing takes rate and block size together, so the setter of one must fill in the
  // other. VST3 expects the call while the component is inactive.
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 0, static_cast<double>(rate)};
  // Takes the block size in force if the plug-in is open, else the static size when static buffers
  // are used, else the requested one, with a negative request raised to 0. An open plug-in running
  // at 512 is thus set up with 512 again.
  setup.maxSamplesPerBlock = IsOpened() && AppliedBlockSize() > 0 ? AppliedBlockSize()
                             : UsesStaticBuffers()                ? StaticBlockSize()
                                                                  : std::max(RequestedBlockSize(), 0);
  const tresult result = GuardedCall(TCallKind::kProcessor, [&] { return mProcessor->setupProcessing(setup); });
  if (!Vst3ProcessSucceeded(result)) {
    Vst3ProcessLogResult(u"Failed to setup processor of '%s' - Result: %s", mDisplayName, result);
  }
}

void TVst3Plug::SetBlockSize(int size) {
  if (mProcessor == nullptr) {
    return;
  }
  // The counterpart of SetSampleRate: the rate in force when open, otherwise the one the plug-in
  // is to be opened with.
  const int rate = IsOpened() && SampleRate() > 0 ? SampleRate() : OpenSampleRate();
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, size, static_cast<double>(rate)};
  const tresult result = GuardedCall(TCallKind::kProcessor, [&] { return mProcessor->setupProcessing(setup); });
  if (!Vst3ProcessSucceeded(result)) {
    Vst3ProcessLogResult(u"Failed to setup processor of '%s' - Result: %s", mDisplayName, result);
  }
}

// Queues MIDI for the next Process call, which clears both lists when it ends. Notes and the like
// become events; controllers become points of the parameter the plug-in assigned to them.
void TVst3Plug::SendMidiEvents(const TMidiEvent* events, int count) {
  if (mInputEvents == nullptr) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    const TMidiEvent& midi = events[i];
    Vst::Event event{};
    if (!MidiToVst3Event(midi.mStatus, midi.mData1, midi.mData2, midi.mFrameOffset, 0, event)) {
      continue;
    }
    event.busIndex = 0;
    // The converter delivers controllers as legacy CC events, which VST3 defines for output from a
    // plug-in. They are therefore not put into the input list but translated below.
    if (event.type != Vst::Event::kLegacyMIDICCOutEvent) {
      mInputEvents->addEvent(event);
      continue;
    }
    if (mMidiControllerMap.empty() || mInputParameterChanges == nullptr) {
      continue;
    }
    const int controller = event.midiCCOut.controlNumber;
    // Higher numbers lie outside the map's rows: 130 on channel 0 would give key 130, which
    // belongs to controller 0 of channel 1.
    if (controller > 129) {
      continue;
    }
    // Pitch bend joins two 7-bit halves: 0 and 64 give 8192 / 16383, about 0.5. Other controllers
    // have one byte, so 127 gives 1.0.
    const double value = controller == Vst::kPitchBend
                             ? (event.midiCCOut.value + event.midiCCOut.value2 * 128) / 16383.0
                             : event.midiCCOut.value / 127.0;
    const int64_t id = MidiControllerParameter(event.midiCCOut.channel, controller);
    if (id < 0) {
      continue;
    }
    int32 index = 0;
    if (Vst::IParamValueQueue* queue = mInputParameterChanges->addParameterData(static_cast<Vst::ParamID>(id), index)) {
      // The event's offset is kept, so controller changes stay at their place inside the block.
      queue->addPoint(event.sampleOffset, value, index);
    }
  }
}

// One block: run posted commands, update the transport, hand buffers and queues to the plug-in,
// then empty the queues and pass on its output. MIDI and parameter points for the block must be
// queued before the plug-in is called.
void TVst3Plug::Process(float* const* inputs, float* const* outputs, int frames) {
  LUMBO_ASSERT_AUDIO_PROCESSING();
  if (mProcessor == nullptr) {
    return;
  }
  // Has to come before the process call, as posted values add their points to the input queue used
  // in this block.
  RunAudioCommands();
  if (const THostTimeInfo* time = CurrentTimeInfo()) {
    Vst::ProcessContext context{};
    // Filled in a local first and copied on success, so mProcessContext keeps its last valid
    // content otherwise.
    if (FillVst3ProcessContext(*time, context)) {
      mProcessContext = context;
    }
  }
  // Splits one flat channel array among the buses: with buses of 2 and 1 channels, the first
  // starts at channel 0 and the second at 2. The smaller of both sizes keeps the loop inside the
  // records and the bus list.
  const auto deal = [](std::vector<Vst::AudioBusBuffers>& buffers, const std::vector<TBus>& buses,
                       float* const* channels) {
    int first = 0;
    const size_t count = std::min(buffers.size(), buses.size());
    for (size_t i = 0; i < count; ++i) {
      buffers[i].numChannels = buses[i].mChannelCount;
      // An inactive bus has all its channels flagged silent, yet keeps its slots in the array, so
      // the buses after it do not move.
      buffers[i].silenceFlags = buses[i].mActive ? 0 : ~uint64(0);
      buffers[i].channelBuffers32 = const_cast<float**>(channels + first);
      first += buses[i].mChannelCount;
    }
  };
  deal(mInputBusBuffers, mInputBuses, inputs);
  deal(mOutputBusBuffers, mOutputBuses, outputs);

  Vst::ProcessData data;
  const THostTimeInfo* time = CurrentTimeInfo();
  data.processMode = time != nullptr && time->Has(THostTimeInfo::kProcessModeValid) && time->mProcessMode.Load() == 2
                         ? Vst::kOffline
                         : Vst::kRealtime;
  data.symbolicSampleSize = Vst::kSample32;
  data.numSamples = frames;
  data.numInputs = static_cast<int32>(mInputBusBuffers.size());
  data.numOutputs = static_cast<int32>(mOutputBusBuffers.size());
  data.inputs = mInputBusBuffers.empty() ? nullptr : mInputBusBuffers.data();
  data.outputs = mOutputBusBuffers.empty() ? nullptr : mOutputBusBuffers.data();
  data.inputParameterChanges = mInputParameterChanges;
  data.outputParameterChanges = mOutputParameterChanges;
  data.inputEvents = mInputEvents;
  data.outputEvents = mOutputEvents;
  data.processContext = &mProcessContext;

  // RunGuarded takes a plain function and a pointer, so the lambda cannot capture; what it needs
  // travels in this record.
  struct TContext {
    Vst::IAudioProcessor* mProcessor;
    Vst::ProcessData* mData;
  } context{mProcessor, &data};
  const bool completed = RunGuarded("Process", nullptr,
                                    [](void* raw) {
                                      auto* own = static_cast<TContext*>(raw);
                                      own->mProcessor->process(*own->mData);
                                    },
                                    &context, false);
  // The counts below follow the same limits as deal, so only channels that were handed out are
  // touched.
  if (!completed) {
    // The block the plug-in left half written: silence from a synth, the input from an effect.
    int inputChannels = 0;
    for (size_t i = 0; i < std::min(mInputBusBuffers.size(), mInputBuses.size()); ++i) {
      inputChannels += mInputBuses[i].mChannelCount;
    }
    int outputChannels = 0;
    for (size_t i = 0; i < std::min(mOutputBusBuffers.size(), mOutputBuses.size()); ++i) {
      outputChannels += mOutputBuses[i].mChannelCount;
    }
    for (int c = 0; c < outputChannels && outputs != nullptr; ++c) {
      if (outputs[c] == nullptr) {
        continue;
      }
      // Decided for each channel: an effect with one input and two outputs gets the input on
      // output 0 and silence on output 1. When both pointers are the same buffer there is nothing
      // to copy.
      if (!mIsSynth && inputs != nullptr && c < inputChannels && inputs[c] != nullptr) {
        if (inputs[c] != outputs[c]) {
          std::memcpy(outputs[c], inputs[c], sizeof(float) * static_cast<size_t>(frames));
        }
      } else {
        std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
      }
    }
    if (mProcessCrashCount < kVst3ProcessLoggedCrashes) {
      // The number is captured by value, so the report that runs later still knows which crash it
      // belongs to, whatever the counter says by then.
      const int crash = ++mProcessCrashCount;
      ReportOffRealTime([this, crash] {
        WriteLogEntry(TString(u"Vst3Plugs"),
                      FormatWithString(TString(u"Plugin '%s' crashed in its audio process function!"), mDisplayName));
        if (crash == kVst3ProcessLoggedCrashes) {
          WriteLogEntry(TString(u"Vst3Plugs"),
                        TString(u"Will stop logging errors from this plug now to prevent flooding the log..."));
        }
      });
    }
  }
  // Also done after a failed call, so that the same events are not played again in the next block.
  if (mInputEvents != nullptr) {
    mInputEvents->Clear();
  }
  if (mOutputEvents != nullptr && mOutputEvents->getEventCount() > 0) {
    const int32 count = mOutputEvents->getEventCount();
    for (int32 i = 0; i < count; ++i) {
      Vst::Event event{};
      uint8_t status = 0, data1 = 0, data2 = 0;
      int32_t offset = 0;
      // Events from other buses and those without a MIDI form are dropped.
      if (mOutputEvents->getEvent(i, event) == kResultOk && event.busIndex == 0 &&
          Vst3EventToMidi(event, status, data1, data2, offset) && IsActive()) {
        // Offsets outside the block are the plug-in's mistake: kept inside it.
        DeliverMidiOutput(status, data1, data2, std::clamp(offset, 0, std::max(frames - 1, 0)));
      }
    }
    mOutputEvents->Clear();
  }
  if (mInputParameterChanges != nullptr) {
    // Points hold for one block; without the reset the next block would apply them again.
    mInputParameterChanges->Reset();
  }
  if (mOutputParameterChanges != nullptr && mOutputParameterChanges->getParameterCount() > 0) {
    // Resets the output list itself, after posting the last value of each queue to the GUI.
    ForwardOutputParameterChanges();
  }
}

// Describes the channel to a plug-in that listens for it. Values that are not set are left out of
// the list instead of being sent empty.
void TVst3Plug::OnChannelInfoChanged() {
  if (mChannelInfoListener == nullptr) {
    return;
  }
  const TAudioPluginChannelInfo& info = ChannelInfo();
  auto* list = new TVst3AttributeList();
  const auto setText = [&](const char* key, const char* lengthKey, const TString& text) {
    // Namespace and name are each accompanied by their length in characters under a second key.
    list->setInt(lengthKey, text.Length());
    list->setString(key, reinterpret_cast<const Vst::TChar*>(text.Chars()));
  };
  // A track index takes precedence over an instrument index, and -1 means not set. The plug-in
  // gets numbers that start at 1: track index 0 is sent as 1.
  if (info.mTrackIndex != -1) {
    setText(Vst::ChannelContext::kChannelIndexNamespaceKey, Vst::ChannelContext::kChannelIndexNamespaceLengthKey,
            TString(u"Tracks"));
    list->setInt(Vst::ChannelContext::kChannelIndexKey, info.mTrackIndex + 1);
  } else if (info.mInstrumentIndex != -1) {
    setText(Vst::ChannelContext::kChannelIndexNamespaceKey, Vst::ChannelContext::kChannelIndexNamespaceLengthKey,
            TString(u"Instruments"));
    list->setInt(Vst::ChannelContext::kChannelIndexKey, info.mInstrumentIndex + 1);
  }
  if (!info.mName.IsEmpty()) {
    setText(Vst::ChannelContext::kChannelNameKey, Vst::ChannelContext::kChannelNameLengthKey, info.mName);
  }
  if (info.mHasColor) {
    // Packed as opaque alpha, red, green, blue: 255, 128, 0 gives 0xFFFF8000. The unsigned
    // arithmetic keeps the top byte from becoming a sign.
    list->setInt(Vst::ChannelContext::kChannelColorKey,
                 static_cast<int64>(0xFF000000u + static_cast<uint32_t>(info.mRed) * 65536u +
                                    static_cast<uint32_t>(info.mGreen) * 256u + static_cast<uint32_t>(info.mBlue)));
  }
  // Starts as an error, so a guarded call that does not complete is logged as well.
  tresult result = kInternalError;
  GuardedFunctionCall("IInfoListener::setChannelContextInfos",
                      [&] { result = mChannelInfoListener->setChannelContextInfos(list); });
  if (result != kResultOk) {
    WriteLogEntry(TString(u"Vst3Plugs"), TString(u"Failed to set channel attributes"));
  }
  // Gives up the reference from creation; a plug-in that wants to keep the list holds its own.
  list->release();
}

// The frame starts with one reference, which passes to the caller and is given back through
// ReleaseFrame.
TVst3EditorFrame* TVst3Plug::NewEditorFrame(int32_t storageIndex) {
  return new TVst3PlugFrame(*this, storageIndex);
}

// Tries the editor view by name, then without a name, and last asks whether the controller itself
// is a view. In each case the caller owns one reference and must release it.
IPlugView* TVst3Plug::CreatePlugView() {
  if (mController == nullptr) {
    return nullptr;
  }
  IPlugView* view = nullptr;
  GuardedCall(TCallKind::kController, [&] {
    view = mController->createView(Vst::ViewType::kEditor);
    if (view == nullptr) {
      view = mController->createView(nullptr);
    }
    if (view == nullptr) {
      void* answer = nullptr;
      if (mController->queryInterface(IPlugView_iid, &answer) == kResultOk) {
        view = static_cast<IPlugView*>(answer);
      }
    }
    return kResultOk;
  });
  return view;
}

// Attaches a new view to the given window, replacing an open one. The members are set only after
// success, so a failure leaves no editor open.
bool TVst3Plug::OpenEditorView(uint64_t x11WindowId) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  CloseEditorView();
  IPlugView* view = CreatePlugView();
  if (view == nullptr) {
    return false;
  }
  auto* frame = new TVst3PlugFrame(*this, CurrentGlobalStorageIndex());
  frame->SetView(view);
  // Stays kResultFalse when the view does not support X11 embedding, so that case ends in the
  // failure branch below.
  tresult attached = kResultFalse;
  const bool survived = GuardedFunctionCall("IPlugView::attached", [&] {
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
      return;
    }
    // Set before attaching, because a view may already ask its frame for a size or a run loop
    // while it is being attached.
    view->setFrame(frame);
    attached = view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(x11WindowId)),
                              kPlatformTypeX11EmbedWindowID);
    if (attached != kResultOk) {
      // Takes the frame back from a view that refused, since the frame is released shortly after.
      view->setFrame(nullptr);
    }
  });
  if (!survived || attached != kResultOk) {
    WriteLogEntry(TString(u"Vst3Plugs"), FormatWithString(TString(u"Failed to attach the editor of '%s'"), mDisplayName));
    // The view goes first, as it may still use the frame while it is destroyed.
    GuardedFunctionCall("IPlugView::~IPlugView", [&] { view->release(); });
    frame->release();
    return false;
  }
  mEditorView = view;
  mEditorFrame = frame;
  // Comes last, so timer turns start for a frame whose view is attached.
  RegisterShellTimer(frame);
  return true;
}

void TVst3Plug::CloseEditorView() {
  if (mEditorView == nullptr) {
    return;
  }
  // Only an open view is the GUI's: releasing an instance without one may happen anywhere.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // No timer turn runs for the frame after this.
  UnregisterShellTimer(mEditorFrame);
  IPlugView* view = mEditorView;
  // Cleared before the plug-in is called, so a close that arrives during removed() finds no view
  // and returns at once.
  mEditorView = nullptr;
  GuardedFunctionCall("IPlugView::removed", [&] {
    // removed() runs while the frame is still set, which lets the view unregister its handlers and
    // timers there.
    view->removed();
    view->setFrame(nullptr);
  });
  GuardedFunctionCall("IPlugView::~IPlugView", [&] { view->release(); });
  // A plug-in may hold further references to the frame, so the frame can outlive this call and
  // must not keep pointing to the released view.
  mEditorFrame->SetView(nullptr);
  mEditorFrame->release();
  mEditorFrame = nullptr;
}
