/*
 * Joins a document and its engine to a VST3 host as a single component that serves both processing
 * and editing. initialize() builds the buses and parameters and starts the timer and the document
 * observers; terminate() and the destructor undo this, with flags that keep a step from being
 * undone twice. setupProcessing() sizes the block and the input copies on which process() relies.
 * Within a block, process() runs queued commands, then applies parameter changes, then reads MIDI
 * events, and then either bypasses or runs the engine in pieces. Work for the GUI thread, such as
 * a latency restart, leaves the audio thread as a posted command.
 */
#include "shell/vst3/Vst3PluginShell.h"

#include "app/application/Application.h"
#include "base/core/LogEntry.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "hosting/vst3/Vst3Conversions.h"
#include "shell/engine/HostSampleScale.h"
#include "shell/instance/HostProcessLimits.h"
#include "shell/vst3/Vst3ShellCall.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

// The identifiers of the view interfaces, which the SDK copy declares but does not define (its
// edit controller answers them). They live in the shell's own object, which every link pulls in,
// so that the SDK's view base finds them whatever the order of the static libraries.
namespace Steinberg {
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
namespace Linux {
DEF_CLASS_IID(IRunLoop)
DEF_CLASS_IID(IEventHandler)
DEF_CLASS_IID(ITimerHandler)
}  // namespace Linux
}  // namespace Steinberg

namespace {

// The most bytes of a state stream read at once: the host's count is not trusted with memory.
constexpr int32 kVst3StateReadPiece = 1 << 20;

void Vst3ShellLog(const TString& text) { WriteLogEntry(TString(u"VST3 Shell"), text); }

// Fills the first two places of the text. A text with a third %s keeps it for the caller, which
// formats the result once more with a channel count.
TString Vst3BusCounts(const char16_t* text, int32 inputs, int32 outputs) {
  return FormatWithStrings2(TString(text), IntToString(inputs), IntToString(outputs));
}

// A host's macro value or program at a sample offset inside the block, run by the engine.
class TVst3ShellTimedChange : public TCommand {
public:
  // One command serves two kinds of change: a program of 0 or more selects that program and
  // ignores parameter and value, while -1 means that the parameter gets the value.
  TVst3ShellTimedChange(TVst3PluginShell* shell, int32 parameter, float value, int program)
      : mpShell(shell), mParameter(parameter), mValue(value), mProgram(program) {}
  void Execute() override {
    if (mProgram >= 0) {
      mpShell->ApplyHostProgram(mProgram);
    } else {
      mpShell->Document()->SetParameterValue(mParameter, mValue);
    }
  }

private:
  // The engine that runs the command lives inside the shell.
  TVst3PluginShell* mpShell;
  int32 mParameter;
  float mValue;
  int mProgram;
};

// A short read is a failure even when the stream reports success, so callers never work on a
// partly filled buffer.
bool Vst3ReadExactly(IBStream* stream, void* buffer, int32 count) {
  int32 read = 0;
  return stream->read(buffer, count, &read) == kResultOk && read == count;
}

// The cast is needed because the SDK's write() takes a pointer to non-const data. As with reading,
// a short count is a failure.
bool Vst3WriteExactly(IBStream* stream, const void* buffer, int32 count) {
  int32 written = 0;
  return stream->write(const_cast<void*>(buffer), count, &written) == kResultOk && written == count;
}

// int(value × maximum) clamped to 0..maximum; NaN counts as 0, infinities as the nearest end.
int Vst3ScaledValue(double value, int maximum) {
  if (std::isnan(value)) {
    return 0;
  }
  const double scaled = value * maximum;
  // The product is compared before the cast, because converting a double outside the range of int
  // is undefined. With a maximum of 127, 0.5 gives 63.5 and so 63, and 1.0 gives 127. The negated
  // test also catches infinity times a maximum of 0, which is NaN, and returns 0.
  if (!(scaled < static_cast<double>(maximum))) {
    return maximum;
  }
  return scaled > 0.0 ? static_cast<int>(scaled) : 0;
}

// The 14-bit pitch bend of a normalised value, rounded: 0.5 lands on the centre 8192, 0 and 1
// on the ends; NaN counts as 0, infinities as the nearest end.
int Vst3PitchBendValue(double value) {
  // Tested first because clamp would pass NaN through to lround, whose result is then unspecified.
  // For the centre, 0.5 × 16383 is 8191.5, which lround takes away from zero to 8192.
  if (std::isnan(value)) {
    return 0;
  }
  return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 16383.0));
}

int32 Vst3SpeakerCount(SpeakerArrangement arrangement) { return SpeakerArr::getChannelCount(arrangement); }

}  // namespace

void StringToString128(const TString& text, String128 buffer) {
  // A String128 holds 128 units, so at most 127 are copied and one is left for the terminator;
  // longer text is cut.
  const int length = std::min(text.Length(), 127);
  std::memcpy(buffer, text.Chars(), static_cast<std::size_t>(length) * sizeof(TChar));
  buffer[length] = 0;
}

// ---- TPluginParameter

TVst3PluginShell::TPluginParameter::TPluginParameter(TDocument* document, int32_t index)
    : mStorageIndex(CurrentGlobalStorageIndex()), mpDocument(document), mIndex(index) {
  // The host's id is the document's parameter index itself. ApplyParameterChanges() relies on this
  // when it takes any id below the parameter count as an index.
  info.id = static_cast<ParamID>(index);
  // A step count of 0 tells a VST3 host that the parameter is continuous.
  info.stepCount = 0;
  info.defaultNormalizedValue = document->ParameterValue(index);
  info.flags = ParameterInfo::kCanAutomate;
  info.unitId = kRootUnitId;
  info.shortTitle[0] = 0;
  valueNormalized = info.defaultNormalizedValue;
  RefreshInfo();
}

// Only the title and the units are read from the document here; id, flags and default value stay
// as the constructor set them. The storage index kept at construction is selected first, since the
// caller's thread may have another one current.
void TVst3PluginShell::TPluginParameter::RefreshInfo() {
  const TGlobalStorageScope storage(mStorageIndex);
  const TDocument::TParameterInfo parameter = mpDocument->ParameterInfo(mIndex);
  StringToString128(parameter.mName, info.title);
  StringToString128(parameter.mUnit, info.units);
}

void TVst3PluginShell::TPluginParameter::toString(ParamValue value, String128 string) const {
  const TGlobalStorageScope storage(mStorageIndex);
  StringToString128(mpDocument->ParameterValueText(mIndex, static_cast<float>(value)), string);
}

// The text is parsed by the document, so it must be in the form the document understands for this
// parameter. On failure the value is left untouched.
bool TVst3PluginShell::TPluginParameter::fromString(const TChar* string, ParamValue& value) const {
  const TGlobalStorageScope storage(mStorageIndex);
  float parsed = 0.0f;
  String128 text{};
  std::memcpy(text, string, sizeof(text) - sizeof(TChar));
  if (!mpDocument->ParameterValueFromText(mIndex, String128ToString(text), parsed)) {
    return false;
  }
  value = parsed;
  return true;
}

// ---- construction and life

TVst3PluginShell::TVst3PluginShell(TDocument* document, TEngine* engine, TGui* gui)
    : TAudioPluginShell(document, engine, gui),
      mParameters(TObservable::Bind(this, &TVst3PluginShell::OnParameterChanged)) {
  // Reserved up front so that collecting events during a block does not allocate.
  // AddMidiInputEvent() flushes at kMidiChunk, and SendMidiEvents() empties its list when the
  // capacity is reached.
  if (engine->ReceivesMidi()) {
    mMidiInput.reserve(kMidiChunk);
  }
  if (engine->SendsMidi()) {
    mMidiOutput.reserve(kMidiChunk);
  }
  mPairs.Size(engine->InputPairCount(), engine->OutputPairCount());
  // Two pointers for each input pair: pair n has its left channel at 2n and its right at 2n + 1,
  // the layout that ProcessEngine() fills.
  mHostInputs.assign(static_cast<std::size_t>(2 * engine->InputPairCount()), nullptr);
  SizeInputCopies();
  // All pairs count as active until the host settles on fewer in setBusArrangements().
  engine->SetActivePairs(engine->InputPairCount(), engine->OutputPairCount());
  mLatency = engine->LatencyInSamples();
}

// The copies must hold at least one engine block, so this has to run again after each change of
// the engine's block size. process() also limits its pieces to the size reached here.
void TVst3PluginShell::SizeInputCopies() {
  mInputCopies.Size(mHostInputs.size(), std::max(static_cast<int>(mpEngine->mBlockSize), kSmallestEngineBlockSize));
}

TVst3PluginShell::~TVst3PluginShell() {
  THostCallGate::DropHostNotices(this);
  // The timer is registered only by a successful initialize(), and terminate() clears the flag, so
  // a terminated shell does not unregister it a second time.
  if (mInitialized) {
    UnregisterShellTimer(this);
  }
  StopObservingDocument();
  mParameters.Detach();
}

// Called from both terminate() and the destructor; the flag lets the second call return at once.
// The four removals mirror the four registrations in initialize(), and a new observer there needs
// its counterpart here.
void TVst3PluginShell::StopObservingDocument() {
  if (!mObserving) {
    return;
  }
  mObserving = false;
  mpDocument->ProgramChangedObservable().RemoveNotifier(this, &TVst3PluginShell::OnProgramChanged);
  mpDocument->ProgramNamesObservable().RemoveNotifier(this, &TVst3PluginShell::OnProgramNamesChanged);
  mpDocument->ParametersReplacedObservable().RemoveDidChangeNotifier<&TVst3PluginShell::OnParametersReplaced>(
      this);
  mpDocument->ParameterInfosObservable().RemoveDidChangeNotifier<&TVst3PluginShell::OnParameterInfosChanged>(
      this);
}

tresult PLUGIN_API TVst3PluginShell::queryInterface(const TUID iid, void** object) {
  // The macro returns from the method when the identifier matches, so the base class is asked only
  // about the other interfaces.
  QUERY_INTERFACE(iid, object, IMidiMapping::iid, IMidiMapping)
  return TSingleComponentEffect::queryInterface(iid, object);
}

uint32 PLUGIN_API TVst3PluginShell::addRef() {
  const TGlobalStorageScope storage(GlobalStorageIndex());
  // fetch_add returns the count before the increase, hence the + 1 for the new count.
  return static_cast<uint32>(mReferenceCount.fetch_add(1, std::memory_order_acq_rel) + 1);
}

tresult PLUGIN_API TVst3PluginShell::initialize(FUnknown* context) {
  const TVst3ShellCall call(GlobalStorageIndex());
  const tresult result = TSingleComponentEffect::initialize(context);
  mHostName = TString();
  // The host is identified even when the base class failed, so the log shows where the plug-in was
  // tried. A context without IHostApplication leaves the host name empty.
  if (FUnknownPtr<IHostApplication> host(context); host) {
    String128 name{};
    host->getName(name);
    mHostName = String128ToString(name);
    Vst3ShellLog(FormatWithString(TString(u"Running in host: '%s'..."), mHostName));
  } else {
    Vst3ShellLog(TString(u"Running in unknown host..."));
  }
  // Leaves before buses, timer and observers exist. mInitialized then stays as it was, so later
  // clean-up does not take down a timer that this call did not register.
  if (result != kResultOk) {
    return result;
  }
  // A lone pair gets the plain name; otherwise pairs are counted from 1 with at least two digits.
  // Pair 0 of several inputs becomes "In 01" and pair 9 becomes "In 10".
  const auto busName = [](const char16_t* prefix, const char16_t* single, int pairs, int pair) {
    if (pairs <= 1) {
      return TString(single);
    }
    TString number = IntToString(pair + 1);
    return TString(prefix) + (number.Length() < 2 ? TString(u"0") + number : number);
  };
  const int inputPairs = mpEngine->InputPairCount();
  const int outputPairs = mpEngine->OutputPairCount();
  for (int pair = 0; pair < inputPairs; ++pair) {
    AddAudioInput(busName(u"In ", u"Main Input", inputPairs, pair).Chars(), SpeakerArr::kStereo);
  }
  for (int pair = 0; pair < outputPairs; ++pair) {
    AddAudioOutput(busName(u"Out ", u"Main Output", outputPairs, pair).Chars(), SpeakerArr::kStereo);
  }
  if (mpEngine->ReceivesMidi()) {
    AddEventInput(u"MIDI Input", 1);
  }
  if (mpEngine->SendsMidi()) {
    AddEventOutput(u"MIDI Output", 1);
  }
  RegisterParameters();
  RegisterShellTimer(this);
  mInitialized = true;
  // Guards against a second registration, which would need a second removal as well. terminate()
  // resets the flag, so a component that is initialised again observes the document again.
  if (!mObserving) {
    mObserving = true;
    mpDocument->ProgramChangedObservable().AddNotifier(this, &TVst3PluginShell::OnProgramChanged,
                                                       TObservable::kDeliverDirect);
    mpDocument->ProgramNamesObservable().AddNotifier(this, &TVst3PluginShell::OnProgramNamesChanged);
    mpDocument->ParametersReplacedObservable().AddDidChangeNotifier<&TVst3PluginShell::OnParametersReplaced>(
        this, TObservable::kDeliverDirect);
    mpDocument->ParameterInfosObservable().AddDidChangeNotifier<&TVst3PluginShell::OnParameterInfosChanged>(
        this);
  }
  // terminate() detaches these parameters, so they are built anew with each initialisation instead
  // of once in the constructor.
  mParameters.Rebuild(*mpDocument);
  mLatency = mpEngine->LatencyInSamples();
  return result;
}

tresult PLUGIN_API TVst3PluginShell::terminate() {
  const TVst3ShellCall call(GlobalStorageIndex());
  // The editor view goes first, while the parameters and the document observers it may depend on
  // are still in place.
  EndEditorView();
  // A host hears nothing from a terminated component.
  THostCallGate::DropHostNotices(this);
  if (mInitialized) {
    mInitialized = false;
    UnregisterShellTimer(this);
  }
  mParameters.Detach();
  StopObservingDocument();
  // Our own list is emptied together with the base class's container, so that neither is left with
  // parameters from before when RegisterParameters() runs in a later initialize().
  mPluginParameters.clear();
  parameters.removeAll();
  return TSingleComponentEffect::terminate();
}

void TVst3PluginShell::OnIdleTick() {
  // A tick may come before the application exists or while it is not running; it is then skipped.
  if (TApplication* application = GetApplication(); application && application->IsRunning()) {
    application->OnIdle();
  }
}

// ---- component

tresult PLUGIN_API TVst3PluginShell::setActive(TBool state) {
  const TVst3ShellCall call(GlobalStorageIndex());
  if (state) {
    // process() looks at this flag and resumes the engine itself if the host starts a block
    // without activating the component.
    mActive = true;
    mpEngine->OnResume();
  } else {
    mActive = false;
    mpEngine->OnSuspend();
  }
  return kResultOk;
}

tresult TVst3PluginShell::WriteComponentState(IBStream* state) {
  const TVst3ShellCall call(GlobalStorageIndex());
  if (!state) {
    return kResultFalse;
  }
  std::vector<uint8_t> bytes;
  bool saved = false;
  // A failed save and a thrown exception end the same way: saved stays false and nothing has been
  // written to the stream yet.
  try {
    saved = mpDocument->SaveStateInto(bytes);
  } catch (...) {
    // Nothing may leave into the host.
  }
  if (!saved) {
    // A count of 0 would make the host restore the default instrument later.
    Vst3ShellLog(TString(u"Failed to save the plugin state"));
    return kResultFalse;
  }
  const auto count = static_cast<uint32_t>(bytes.size());
  // The byte count goes first, lowest byte first whatever the machine's byte order. A state of 300
  // bytes begins with 2C 01 00 00 in hexadecimal. ReadComponentState() expects exactly this
  // layout.
  const uint8_t header[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                             static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
  if (!Vst3WriteExactly(state, header, 4)) {
    return kResultFalse;
  }
  return Vst3WriteExactly(state, bytes.data(), static_cast<int32>(count)) ? kResultOk : kResultFalse;
}

tresult TVst3PluginShell::ReadComponentState(IBStream* state) {
  const TVst3ShellCall call(GlobalStorageIndex());
  if (!state) {
    return kResultFalse;
  }
  uint8_t header[4] = {};
  if (!Vst3ReadExactly(state, header, 4)) {
    return kResultFalse;
  }
  // The bytes are widened to unsigned before shifting, so that the top byte cannot overflow a
  // signed int. Four bytes of FF become -1 here and are refused below.
  const auto count = static_cast<int32>(static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
                                        static_cast<uint32_t>(header[2]) << 16 |
                                        static_cast<uint32_t>(header[3]) << 24);
  // A state is never empty; a negative count is no count.
  if (count <= 0) {
    return kResultFalse;
  }
  // In pieces: memory grows only with bytes that really came.
  std::vector<uint8_t> bytes;
  // A stream that ends early fails inside this loop, before the document is touched, so the
  // current state remains. A count of 2,621,440 is read as two pieces of 1,048,576 and one of
  // 524,288.
  while (static_cast<int32>(bytes.size()) < count) {
    const int32 piece = std::min(kVst3StateReadPiece, count - static_cast<int32>(bytes.size()));
    const std::size_t at = bytes.size();
    bytes.resize(at + static_cast<std::size_t>(piece));
    if (!Vst3ReadExactly(state, bytes.data() + at, piece)) {
      return kResultFalse;
    }
  }
  // Marks the changes made during the load as coming from the host's state. It has to be cleared
  // on both ways out, the exception included, or later changes would still count as part of a
  // load.
  mLoadingState = true;
  try {
    // The bytes live through the call: the document reads them in place.
    mpDocument->LoadState(bytes);
  } catch (...) {
    // Nothing may leave into the host.
    mLoadingState = false;
    Vst3ShellLog(TString(u"Failed to load the plugin state"));
    return kResultFalse;
  }
  mLoadingState = false;
  // The host knows the state it set: what the load changed is not announced back to it.
  ForgetStateChanges();
  return kResultOk;
}

// ---- audio processor

tresult PLUGIN_API TVst3PluginShell::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                        SpeakerArrangement* outputs, int32 numOuts) {
  const TVst3ShellCall call(GlobalStorageIndex());
  const auto inputBuses = static_cast<int32>(mAudioInputs.size());
  const auto outputBuses = static_cast<int32>(mAudioOutputs.size());
  // A null array is accepted only together with a count of 0, so the code below may index every
  // array up to its count.
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) {
    return kInvalidArgument;
  }
  if (mpDocument->IsInstrument()) {
    // An instrument may be offered no inputs at all but needs at least one output. Fewer buses
    // than exist are fine, more are refused.
    if (numOuts <= 0 || numIns > inputBuses || numOuts > outputBuses) {
      Vst3ShellLog(Vst3BusCounts(u"Neglecting instrument bus arrangement with bus count (%s/%s)", numIns, numOuts));
      return kResultFalse;
    }
    // Every bus of an instrument is a stereo pair.
    const auto allStereo = [&](const SpeakerArrangement* arrangements, int32 count,
                               const char16_t* neglected) {
      for (int32 index = 0; index < count; ++index) {
        if (Vst3SpeakerCount(arrangements[index]) != 2) {
          Vst3ShellLog(FormatWithString(Vst3BusCounts(neglected, numIns, numOuts),
                                        IntToString(Vst3SpeakerCount(arrangements[index]))));
          return false;
        }
      }
      return true;
    };
    if (!allStereo(inputs, numIns,
                   u"Neglecting instrument bus arrangement with bus count (%s/%s) and input channels #%s") ||
        !allStereo(outputs, numOuts,
                   u"Neglecting instrument bus arrangement with bus count (%s/%s) and output channels #%s")) {
      return kResultFalse;
    }
    Vst3ShellLog(Vst3BusCounts(u"Accepted instrument bus arrangement with bus count (%s/%s)", numIns, numOuts));
  } else {
    if (numIns <= 0 || numOuts <= 0 || numIns > inputBuses || numOuts > outputBuses) {
      Vst3ShellLog(Vst3BusCounts(u"Neglecting FX bus arrangement with bus count (%s/%s)", numIns, numOuts));
      return kResultFalse;
    }
    // Both counts are at least 1 here, so the first element exists in each array.
    const int32 inputSpeakers = Vst3SpeakerCount(inputs[0]);
    const int32 outputSpeakers = Vst3SpeakerCount(outputs[0]);
    if (inputSpeakers != 2 || outputSpeakers != 2) {
      Vst3ShellLog(FormatWithStrings2(
          Vst3BusCounts(u"Neglecting FX bus arrangement with bus count (%s/%s) and channels (%s/%s)", numIns, numOuts),
          IntToString(inputSpeakers), IntToString(outputSpeakers)));
      return kResultFalse;
    }
    // Replaces the list by one stereo bus when its main bus has another arrangement; a list that
    // is already stereo keeps its buses and their names.
    const auto restereo = [this](BusList& list, const TChar* name, bool input) {
      if (!list.empty() && Vst3SpeakerCount(static_cast<AudioBus*>(list[0].get())->getArrangement()) != 2) {
        list.clear();
        if (input) {
          AddAudioInput(name, SpeakerArr::kStereo);
        } else {
          AddAudioOutput(name, SpeakerArr::kStereo);
        }
      }
    };
    restereo(mAudioInputs, u"Input", true);
    restereo(mAudioOutputs, u"Output", false);
    Vst3ShellLog(Vst3BusCounts(u"Accepted FX bus arrangement with bus count (%s/%s)", numIns, numOuts));
  }
  // Reached only after every check has passed, so a refused arrangement leaves the buses and the
  // engine's active pairs as they were. Bus lists and engine get the same counts and must stay in
  // step.
  KeepBuses(mAudioInputs, numIns);
  KeepBuses(mAudioOutputs, numOuts);
  mpEngine->SetActivePairs(numIns, numOuts);
  return kResultOk;
}

tresult PLUGIN_API TVst3PluginShell::setupProcessing(ProcessSetup& setup) {
  const TVst3ShellCall call(GlobalStorageIndex());
  // Sample size and rate are checked before anything is changed, so a refused set-up leaves the
  // engine with its earlier rate and block size.
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) {
    return kInvalidArgument;
  }
  if (!IsSupportedHostSampleRate(setup.sampleRate)) {
    return kInvalidArgument;
  }
  mpEngine->ApplySampleRate(static_cast<int>(setup.sampleRate));
  // The host's maximum is turned into a block size the engine accepts, and the engine is told only
  // when that differs from its present one.
  if (const int frames = EngineBlockSize(HostBlockSize(setup.maxSamplesPerBlock, mpEngine->mBlockSize));
      mpEngine->mBlockSize != frames) {
    mpEngine->mBlockSize = frames;
    mpEngine->SetBlockSize(frames);
  }
  // Must follow the block size update, because the copies are sized from mBlockSize.
  SizeInputCopies();
  mBypass.store(false, std::memory_order_release);
  return TSingleComponentEffect::setupProcessing(setup);
}

// Spreads 0..1 over count entries: with 4 entries, 0.5 gives index 2, and 1.0 gives 4, which is
// cut to 3. The count must be at least 1, since 0 would give -1; the caller checks this.
int TVst3PluginShell::ScaledIndex(double value, int count) {
  return std::min(Vst3ScaledValue(value, count), count - 1);
}

void TVst3PluginShell::FillTimeInfo(const ProcessContext* context, THostTimeInfo& record) {
  // Starts from an empty record, so nothing from the previous block survives when the host stops
  // supplying a field. Without a context the record stays like this, with no validity flag added.
  record = THostTimeInfo{};
  if (!context) {
    return;
  }
  // The playing state needs no validity bit from the host: whenever there is a context, it counts
  // as known. The other fields are copied only when their own condition holds, and each sets its
  // flag with it.
  uint32_t flags = THostTimeInfo::kPlayingValid;
  // A rate the shell would refuse at set-up is not taken from a block's context either.
  if (IsSupportedHostSampleRate(context->sampleRate)) {
    flags |= THostTimeInfo::kSampleRateValid;
    record.mSampleRate = static_cast<int32_t>(context->sampleRate);
  }
  record.mPlaying = (context->state & ProcessContext::kPlaying) != 0;
  if (context->state & ProcessContext::kSystemTimeValid) {
    flags |= THostTimeInfo::kSystemTimeValid;
    record.mSystemTime = static_cast<double>(context->systemTime);
  }
  if (context->state & ProcessContext::kContTimeValid) {
    flags |= THostTimeInfo::kSamplePositionValid;
    record.mSamplePosition = static_cast<double>(context->continousTimeSamples);
  }
  if (context->state & ProcessContext::kProjectTimeMusicValid) {
    flags |= THostTimeInfo::kBeatPositionValid;
    record.mBeatPosition = context->projectTimeMusic;
  }
  if (context->state & ProcessContext::kCycleValid) {
    flags |= THostTimeInfo::kBarStartAndCycleValid;
    record.mCycleActive = (context->state & ProcessContext::kCycleActive) != 0;
    record.mCycleStart = context->cycleStartMusic;
    record.mCycleEnd = context->cycleEndMusic;
  }
  if (context->state & ProcessContext::kTempoValid) {
    flags |= THostTimeInfo::kTempoValid;
    record.mTempo = static_cast<float>(context->tempo);
  }
  if (context->state & ProcessContext::kTimeSigValid) {
    flags |= THostTimeInfo::kSignatureValid;
    record.mSignatureNumerator = context->timeSigNumerator;
    record.mSignatureDenominator = context->timeSigDenominator;
  }
  record.mFlags = flags;
}

void TVst3PluginShell::RunOnGuiRole(TCommand* command) {
  if (!command) {
    return;
  }
  // Taken into the holder before the branches, so that it covers a command that is run, posted or,
  // without a communicator, left unrun.
  const TPtr<TCommand> held(command);
  if (CurrentThreadRole() == kThreadRoleGui) {
    command->Execute();
  } else if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, command);
  }
}

// Hands the collected events to the engine as one batch. clear() keeps the vector's capacity, so
// refilling it up to the reserved size does not allocate.
void TVst3PluginShell::FlushMidiInput() {
  if (!mMidiInput.empty()) {
    mpEngine->ProcessMidiInput(mMidiInput);
    mMidiInput.clear();
  }
}

void TVst3PluginShell::AddControllerMidi(uint8 controller, ParamValue value, int32 offset, bool pitchBend) {
  // The value is dressed as the SDK's legacy controller event so that parameter changes and the
  // host's note events pass through the same conversion and the same batch.
  Event event{};
  event.type = Event::kLegacyMIDICCOutEvent;
  event.sampleOffset = offset;
  event.midiCCOut.controlNumber = controller;
  event.midiCCOut.channel = 0;
  if (pitchBend) {
    const int bend = Vst3PitchBendValue(value);
    // The 14 bits are split into the low seven and the high seven. The centre, 8192, becomes 0 and
    // 64.
    event.midiCCOut.value = static_cast<int8>(bend & 0x7F);
    event.midiCCOut.value2 = static_cast<int8>((bend >> 7) & 0x7F);
  } else {
    event.midiCCOut.value = static_cast<int8>(Vst3ScaledValue(value, 127));
  }
  AddMidiInputEvent(event);
}

void TVst3PluginShell::AddMidiInputEvent(const Event& event) {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  int32_t sampleOffset = 0;
  // An event with no MIDI counterpart is left out without disturbing the others.
  if (!Vst3EventToMidi(event, status, data1, data2, sampleOffset)) {
    return;
  }
  // The full batch goes out before the new event is added, which keeps the order of events and
  // stays within the reserved size.
  if (static_cast<int>(mMidiInput.size()) == kMidiChunk) {
    FlushMidiInput();
  }
  mMidiInput.push_back(MakeHostMidiEvent(this, status, data1, data2, sampleOffset));
}

void TVst3PluginShell::AddMidiParameterChange(ParamID id, ParamValue value, int32 offset) {
  // The five MIDI parameter ids index the table by their distance from kSustainId, so the id must
  // be one of them; ApplyParameterChanges() passes no others. The values outlive the block, so a
  // host that repeats the same value in block after block causes no further MIDI.
  ParamValue& last = mMidiParameterValues[id - kSustainId];
  if (value == last) {
    return;
  }
  last = value;
  switch (id) {
    case kSustainId:
      AddControllerMidi(64, value, offset, false);
      break;
    case kVolumeId:
      AddControllerMidi(7, value, offset, false);
      break;
    case kModulationWheelId:
      AddControllerMidi(1, value, offset, false);
      break;
    case kChannelPressureId:
      // 128 here and 129 below lie beyond the 7-bit controllers: they are the SDK's own controller
      // numbers for channel pressure and pitch bend.
      AddControllerMidi(128, value, offset, false);
      break;
    default:
      // Only kPitchBendId is left for this branch. It is the one case that uses the 14-bit
      // conversion.
      AddControllerMidi(129, value, offset, true);
      break;
  }
}

void TVst3PluginShell::ApplyHostProgram(int program) {
  if (program == mpDocument->CurrentProgram()) {
    return;
  }
  // Off the GUI role the document applies the change later, there: remembered, so that the
  // host's change is not told back to it then. The guard is the GUI role's own: it reads it
  // in the program reaction.
  if (CurrentThreadRole() != kThreadRoleGui) {
    // Stored before the document is told, so that the note is already there when the reaction runs
    // on the GUI role.
    mHostPostedProgram.store(program, std::memory_order_release);
    mpDocument->SetCurrentProgram(program);
    return;
  }
  // The guard spans just this one call, so a program change from elsewhere is still reported to
  // the host.
  mHostSetsProgram = true;
  mpDocument->SetCurrentProgram(program);
  mHostSetsProgram = false;
  ForgetStateChanges();
}

void TVst3PluginShell::PostTimedChange(TCommand* command, int32 offset) {
  // From the Audio role's command pool: null when the pool is exhausted.
  if (command) {
    mpEngine->PostCommand(command, offset);
  }
}

void TVst3PluginShell::ApplyParameterChanges(IParameterChanges* changes) {
  mMidiInput.clear();
  // A host may send no change list at all; that counts as no queues, and the final flush finds
  // nothing to do.
  const int32 queues = changes ? changes->getParameterCount() : 0;
  for (int32 queueIndex = 0; queueIndex < queues; ++queueIndex) {
    IParamValueQueue* queue = changes->getParameterData(queueIndex);
    if (!queue) {
      continue;
    }
    const ParamID id = queue->getParameterId();
    const int32 points = queue->getPointCount();
    for (int32 point = 0; point < points; ++point) {
      int32 offset = 0;
      ParamValue value = 0.0;
      if (queue->getPoint(point, offset, value) != kResultOk) {
        continue;
      }
      switch (id) {
        case kSustainId:
        case kVolumeId:
        case kModulationWheelId:
        case kChannelPressureId:
        case kPitchBendId:
          AddMidiParameterChange(id, value, offset);
          break;
        // Named so that it is ignored here and does not reach the default branch as a macro index.
        case kReservedId:
          break;
        case kPresetId: {
          const int count = mpDocument->ProgramCount();
          if (count <= 0) {
            break;
          }
          // With 128 programs, a value of 0.5 selects program 64 and 1.0 selects 127.
          const int program = ScaledIndex(value, count);
          // A change at the very start of the block is applied at once. A later one is posted with
          // its offset, so the engine makes it at that sample.
          if (offset < 1) {
            ApplyHostProgram(program);
          } else {
            PostTimedChange(new TVst3ShellTimedChange(this, 0, 0.0f, program), offset);
          }
          break;
        }
        case kBypassId:
          // The offset is not used: bypass is decided for the block as a whole, and the last point
          // wins. Exactly 0.5 still means off.
          mBypass.store(value > 0.5, std::memory_order_release);
          break;
        default:
          // Ids at or above the parameter count are ignored. ParamID is unsigned, so there is no
          // negative case to test.
          if (id < static_cast<ParamID>(mpDocument->ParameterCount())) {
            // NaN is handled apart because clamp would let it through into the document.
            const float macro = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, 0.0, 1.0));
            if (offset < 1) {
              mpDocument->SetParameterValue(static_cast<int>(id), macro);
            } else {
              PostTimedChange(new TVst3ShellTimedChange(this, static_cast<int32>(id), macro, -1), offset);
            }
          }
          break;
      }
    }
  }
  // Has to happen before ReadInputEvents(), which clears the same buffer. It also means that
  // controller changes reach the engine ahead of the block's notes.
  FlushMidiInput();
}

void TVst3PluginShell::ReadInputEvents(IEventList* events) {
  if (!events || !mpEngine->ReceivesMidi()) {
    return;
  }
  mMidiInput.clear();
  const int32 count = events->getEventCount();
  for (int32 index = 0; index < count; ++index) {
    Event event{};
    if (events->getEvent(index, event) != kResultOk) {
      continue;
    }
    AddMidiInputEvent(event);
  }
  FlushMidiInput();
}

void TVst3PluginShell::ProcessBypassed(ProcessData& data, int frames) {
  const int32 outputBuses = data.outputs ? data.numOutputs : 0;
  const auto clear = [frames](AudioBusBuffers& bus) {
    for (int32 channel = 0; channel < bus.numChannels; ++channel) {
      if (bus.channelBuffers32 && bus.channelBuffers32[channel]) {
        std::fill_n(bus.channelBuffers32[channel], frames, 0.0f);
      }
    }
    // VST3 keeps one silence bit for each channel: two channels give (1 << 2) - 1, which is 3.
    // Shifting a 64-bit value by 64 is undefined, so from 64 channels on all bits are set
    // directly.
    bus.silenceFlags = bus.numChannels >= 64 ? ~uint64{0} : (uint64{1} << bus.numChannels) - 1;
  };
  // An instrument has no input signal to pass through, so its bypass is silence; an effect hands
  // its input on.
  if (mpDocument->IsInstrument()) {
    for (int32 bus = 0; bus < outputBuses; ++bus) {
      clear(data.outputs[bus]);
    }
    return;
  }
  const int32 pairs = std::min(outputBuses, data.inputs ? data.numInputs : 0);
  for (int32 bus = 0; bus < pairs; ++bus) {
    AudioBusBuffers& input = data.inputs[bus];
    AudioBusBuffers& output = data.outputs[bus];
    // With fewer input channels than output channels the whole bus is silenced rather than filled
    // in part.
    if (input.numChannels < output.numChannels) {
      clear(output);
      continue;
    }
    for (int32 channel = 0; channel < output.numChannels; ++channel) {
      // When the host processes in place, both pointers are the same and the signal is already
      // where it belongs.
      if (output.channelBuffers32[channel] != input.channelBuffers32[channel]) {
        std::copy_n(input.channelBuffers32[channel], frames, output.channelBuffers32[channel]);
      }
    }
  }
}

tresult TVst3PluginShell::ProcessEngine(ProcessData& data, int start, int frames) {
  // The smaller of the host's bus count and the engine's pair count is used, so neither the host's
  // arrays nor the pointer tables are overrun. Missing arrays count as no buses.
  const int inputBuses = std::min(data.inputs ? static_cast<int>(data.numInputs) : 0,
                                  static_cast<int>(mPairs.mInputLeft.size()));
  const int outputBuses = std::min(data.outputs ? static_cast<int>(data.numOutputs) : 0,
                                   static_cast<int>(mPairs.mOutputLeft.size()));
  // Finds the left and right pointers of a bus and moves them to the current piece. A mono bus
  // yields the same pointer twice; a bus without channels or buffers yields false, which ends the
  // block with kInvalidArgument.
  const auto pointers = [start](AudioBusBuffers& bus, float*& left, float*& right) {
    if (bus.numChannels < 1 || !bus.channelBuffers32) {
      return false;
    }
    left = bus.channelBuffers32[0];
    right = bus.numChannels > 1 ? bus.channelBuffers32[1] : left;
    if (!left || !right) {
      return false;
    }
    left += start;
    right += start;
    return true;
  };
  for (int bus = 0; bus < inputBuses; ++bus) {
    if (!pointers(data.inputs[bus], mHostInputs[static_cast<std::size_t>(2 * bus)],
                  mHostInputs[static_cast<std::size_t>(2 * bus + 1)])) {
      return kInvalidArgument;
    }
  }
  for (int bus = 0; bus < outputBuses; ++bus) {
    if (!pointers(data.outputs[bus], mPairs.mOutputLeft[bus], mPairs.mOutputRight[bus])) {
      return kInvalidArgument;
    }
  }
  // Before the engine writes its outputs: an input may lie under an output (in place), and a
  // mono bus hands its one buffer as both channels. process() keeps pieces within the copies.
  CopyHostInputsForEngine(mHostInputs.data(), inputBuses, mInputCopies, mPairs.mInputLeft.data(),
                          mPairs.mInputRight.data(), frames);
  mpEngine->ProcessWithoutDenormals({mPairs.mInputLeft.data(), inputBuses},
                                    {mPairs.mInputRight.data(), inputBuses},
                                    {mPairs.mOutputLeft.data(), outputBuses},
                                    {mPairs.mOutputRight.data(), outputBuses}, frames, &mTimeInfo);
  for (int bus = 0; bus < outputBuses; ++bus) {
    const bool active = mpEngine->IsOutputActive(bus);
    const bool silent = !active || mpEngine->IsOutputPairSilent(bus);
    // Bits 0 and 1 stand for the left and right channel, so 3 marks both as silent.
    data.outputs[bus].silenceFlags = silent ? 3 : 0;
    if (!active) {
      // The engine does not write an inactive bus, which may lie over an input (in place):
      // the host would get its input back there, flagged silent.
      std::fill_n(mPairs.mOutputLeft[bus], frames, 0.0f);
      std::fill_n(mPairs.mOutputRight[bus], frames, 0.0f);
    }
    if (silent) {
      // Zeros there: not scaled back.
      mPairs.mOutputLeft[bus] = nullptr;
      mPairs.mOutputRight[bus] = nullptr;
    }
  }
  const auto buses = [](std::vector<float*>& channels, int count) {
    return THostBufferList(channels.data(), static_cast<std::size_t>(count));
  };
  ScaleEngineBuffersForHost({buses(mPairs.mOutputLeft, outputBuses), buses(mPairs.mOutputRight, outputBuses)},
                            frames);
  return kResultOk;
}

void TVst3PluginShell::SendPendingMidiOut() {
  // mpOutputEvents is set only while process() runs. Without a host list the collected events are
  // dropped, so they do not pile up over the blocks.
  if (mpOutputEvents) {
    for (Event& event : mMidiOutput) {
      mpOutputEvents->addEvent(event);
    }
  }
  mMidiOutput.clear();
}

void TVst3PluginShell::SendMidiEvents(std::span<const THostMidiEvent> events) {
  for (const THostMidiEvent& record : events) {
    Event event{};
    // A message that has no VST3 event is skipped, and the rest of the span is still sent.
    if (!MidiToVst3Event(record.mMessage[0], record.mMessage[1], record.mMessage[2], record.mFrameOffset, 0,
                         event)) {
      continue;
    }
    if (mMidiOutput.size() == mMidiOutput.capacity()) {
      // The list keeps its reserved size: a full list goes to the host's list at once, or
      // without one is dropped.
      SendPendingMidiOut();
    }
    mMidiOutput.push_back(event);
  }
}

tresult PLUGIN_API TVst3PluginShell::process(ProcessData& data) {
  const TGlobalStorageScope storage(GlobalStorageIndex());
  // A negative sample count is treated as 0, so the fills and loops below have nothing to do.
  const int frames = std::max(0, static_cast<int>(data.numSamples));
  const auto silence = [&data, frames] {
    for (int32 bus = 0; data.outputs && bus < data.numOutputs; ++bus) {
      AudioBusBuffers& output = data.outputs[bus];
      for (int32 channel = 0; output.channelBuffers32 && channel < output.numChannels; ++channel) {
        if (float* samples = output.channelBuffers32[channel]) {
          std::fill_n(samples, frames, 0.0f);
        }
      }
    }
  };
  // While the editor renders through the engine, the block touches neither the Audio role's
  // queue nor the engine.
  const TEngine::THostCall call(*mpEngine);
  if (!call.Admitted()) {
    // The silence is written as 32-bit floats, so it must not touch buffers of another sample
    // size. The host still gets success: being refused admission is a passing state, not an error.
    if (data.symbolicSampleSize == kSample32) {
      silence();
    }
    return kResultOk;
  }
  const TScopedThreadRole audio(kThreadRoleAudio);
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
  // Checked only after the queued commands have run, so a refused block does not hold them up.
  if (data.symbolicSampleSize != kSample32) {
    return kInvalidArgument;
  }
  if (!mActive) {
    mActive = true;
    mpEngine->OnResume();
  }
  if (const int latency = mpEngine->LatencyInSamples(); latency != mLatency) {
    // Remembered before posting, so one change leads to one restart request and not to one for
    // each block. The request goes to the GUI role because VST3 expects restartComponent() on the
    // UI thread.
    mLatency = latency;
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      if (TCommand* command = new TVst3ShellHostCommand(this, TVst3ShellHostCommand::kRestart, kLatencyChanged)) {
        communicator->PostCommand(kThreadRoleGui, command);
      }
    }
  }
  FillTimeInfo(data.processContext, mTimeInfo);
  mTimeInfo.mProcessMode = data.processMode == kOffline ? THostTimeInfo::kProcessModeOffline
                                                        : THostTimeInfo::kProcessModeRealtime;
  // Set before parameters and events reach the engine, so that a full output list can already be
  // passed on during the block. It is reset at the end because the host's list belongs to this
  // call only.
  mpOutputEvents = data.outputEvents;
  ApplyParameterChanges(data.inputParameterChanges);
  tresult result = kResultOk;
  // Parameter changes have been applied by now, so a suspended engine still follows the host's
  // settings; only the block's input events are not read.
  if (mpEngine->IsSuspended()) {
    silence();
  } else {
    ReadInputEvents(data.inputEvents);
    if (IsBypassed()) {
      ProcessBypassed(data, frames);
    } else {
      // A block longer than the announced maximum goes through the engine in pieces.
      for (int start = 0; start < frames && result == kResultOk;) {
        // The limit is the smaller of the engine's block and the input copies. With both at 512, a
        // block of 1000 frames runs as 512 and then 488. A block of 0 frames skips the loop, yet
        // its parameter changes and events have already been taken.
        const int piece = std::min({frames - start, static_cast<int>(mpEngine->mBlockSize), mInputCopies.Frames()});
        result = ProcessEngine(data, start, piece);
        // Moves the time record on by the frames just rendered, so that the next piece starts at
        // its own position instead of that of the whole block.
        AdvanceHostTimeInfo(mTimeInfo, piece);
        start += piece;
      }
    }
  }
  // Must come before the host's list is let go on the next line, or the events gathered in this
  // block would be dropped.
  SendPendingMidiOut();
  mpOutputEvents = nullptr;
  return result;
}

void TVst3ShellHostCommand::Execute() {
  // The meaning of mValue depends on the kind: restart flags for kRestart, a yes or no for
  // kProgramChanged, and nothing for kParametersReplaced.
  switch (mKind) {
    case kRestart:
      mpShell->RestartComponent(mValue);
      break;
    case kProgramChanged:
      mpShell->OnProgramChangedOnGuiRole(mValue != 0);
      break;
    case kParametersReplaced:
      mpShell->OnParametersReplacedOnGuiRole();
      break;
  }
}
