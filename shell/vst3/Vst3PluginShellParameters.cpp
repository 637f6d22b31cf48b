// TVst3PluginShell: the parameters, the program list and units, the MIDI controller mapping
// and the automation reports.

#include "shell/vst3/Vst3PluginShell.h"

#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadCommunicator.h"
#include "hosting/vst3/Vst3Conversions.h"
#include "shell/vst3/Vst3ShellCall.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A host text of at most 128 units (the host's buffer need not hold a terminator).
TString Vst3HostText(const TChar* text) {
  if (!text) {
    return TString();
  }
  // Zero-filled first, so a text shorter than the array ends in a terminator the loop never had to
  // copy.
  String128 copy{};
  int length = 0;
  // The length is tested before the unit is read: for a text that fills its 128 units, text[128]
  // is not touched.
  while (length < 128 && text[length] != 0) {
    copy[length] = text[length];
    ++length;
  }
  return String128ToString(copy);
}

// Equal length plus a case-blind prefix makes a whole-word match: "ON" matches "on", while "only"
// and "o" fail on length.
bool Vst3TextIsWord(const TString& text, const char16_t* word) {
  const TString expected(word);
  return text.Length() == expected.Length() && text.StartsWithNoCase(expected);
}

// Brings a host value into the macro range: 1.2 becomes 1, -0.5 becomes 0. NaN is tested first
// because std::clamp would pass it through, its comparisons being false.
float Vst3MacroValue(ParamValue value) {
  return std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, 0.0, 1.0));
}

}  // namespace

void TVst3PluginShell::RegisterParameters() {
  // The raw pointers go before the container drops the parameters they point to, so the list holds
  // no dangling entry in between.
  mPluginParameters.clear();
  parameters.removeAll();
  const int programs = mpDocument->ProgramCount();
  if (programs > 0) {
    parameters.addParameter(new Parameter(u"Preset", kPresetId, nullptr, 0.0, programs,
                                          ParameterInfo::kIsProgramChange | ParameterInfo::kIsList, kRootUnitId));
  }
  for (int index = 0; index < mpDocument->ParameterCount(); ++index) {
    // The SDK container takes ownership in addParameter; mPluginParameters keeps a plain pointer
    // to the same object so that RefreshParameterInfos can reach the macros without a lookup by
    // ID.
    auto* parameter = new TPluginParameter(mpDocument.Get(), index);
    mPluginParameters.push_back(parameter);
    parameters.addParameter(parameter);
  }
  if (mpDocument->IsInstrument()) {
    struct TMidiParameter {
      const char16_t* mTitle;
      ParamID mId;
      double mMinimum;
      double mDefault;
      int32 mSteps;
    };
    // Minimum and default are plain values and the maximum is 1 for each row. Pitch bend therefore
    // rests at plain 0 in -1..1, which is 0.5 normalised. The single step of the sustain row makes
    // it a two-state switch.
    static constexpr TMidiParameter kMidiParameters[] = {
        {u"MIDI: Pitchbend", kPitchBendId, -1.0, 0.0, 0},
        // At rest no pressure: a host restoring the defaults must not press every note.
        {u"MIDI: Channel Pressure", kChannelPressureId, 0.0, 0.0, 0},
        {u"MIDI: Modulation Wheel", kModulationWheelId, 0.0, 0.0, 0},
        {u"MIDI: Volume", kVolumeId, 0.0, 1.0, 0},
        {u"MIDI: Sustain", kSustainId, 0.0, 0.0, 1},
    };
    for (const TMidiParameter& midi : kMidiParameters) {
      auto* parameter = new RangeParameter(midi.mTitle, midi.mId, nullptr, midi.mMinimum, 1.0, midi.mDefault,
                                           midi.mSteps, ParameterInfo::kCanAutomate, kRootUnitId);
      parameters.addParameter(parameter);
      // Stored normalised, the form in which the host sends parameter points, so the two can be
      // compared directly. The index runs from 0 for kSustainId to 4 for kPitchBendId; an
      // identifier added to the table must lie inside that range or the array has to grow.
      mMidiParameterValues[midi.mId - kSustainId] = parameter->getNormalized();
    }
  }
}

void TVst3PluginShell::RefreshParameterInfos() {
  for (TPluginParameter* parameter : mPluginParameters) {
    parameter->RefreshInfo();
  }
}

// Single way out to the component handler for edits, restarts, list changes and the dirty mark.
// The function may run after the caller has returned, so it must hold its data by value and not by
// reference to the caller's locals.
tresult TVst3PluginShell::TellHost(std::function<tresult(IComponentHandler&)> tell) {
  if (!componentHandler) {
    return kResultFalse;
  }
  if (THostCallGate::IsOwnedByCallingThread()) {
    // The handler kept with the call: the host may hand over another one meanwhile.
    const IPtr<IComponentHandler> handler(componentHandler);
    // The handler's own answer is dropped here, since it comes too late for the caller. The
    // kResultOk below therefore means queued, not accepted by the host.
    THostCallGate::QueueHostNotice(this, [handler, tell = std::move(tell)] { tell(*handler); });
    return kResultOk;
  }
  return tell(*componentHandler);
}

tresult TVst3PluginShell::beginEdit(ParamID id) {
  return TellHost([id](IComponentHandler& handler) { return handler.beginEdit(id); });
}

tresult TVst3PluginShell::performEdit(ParamID id, ParamValue value) {
  return TellHost([id, value](IComponentHandler& handler) { return handler.performEdit(id, value); });
}

tresult TVst3PluginShell::endEdit(ParamID id) {
  return TellHost([id](IComponentHandler& handler) { return handler.endEdit(id); });
}

void TVst3PluginShell::RestartComponent(int32 flags) {
  TellHost([flags](IComponentHandler& handler) { return handler.restartComponent(flags); });
}

void TVst3PluginShell::NotifyProgramListChange() {
  // Read now and captured by value: if the notice is queued, it still names the program that was
  // current when the change was reported.
  const int32 program = mpDocument->CurrentProgram();
  TellHost([program](IComponentHandler& handler) -> tresult {
    // IUnitHandler is an optional interface of the host's handler, so it is queried for on each
    // notice; a host without it is not told.
    if (FUnknownPtr<IUnitHandler> units(&handler); units) {
      return units->notifyProgramListChange(kProgramListId, program);
    }
    return kResultFalse;
  });
}

// ---- controller calls

ParamValue PLUGIN_API TVst3PluginShell::getParamNormalized(ParamID id) {
  const TVst3ShellCall call(GlobalStorageIndex());
  const int programs = mpDocument->ProgramCount();
  if (id == kBypassId) {
    return IsBypassed() ? 1.0 : 0.0;
  }
  if (id == kPresetId && programs > 0) {
    // The index divided by the count, the scale ScaledIndex reads back: with 4 programs, program 3
    // gives 0.75, and int(0.75 × 4) is 3 again. The top program thus stays below 1.
    return static_cast<double>(mpDocument->CurrentProgram()) / programs;
  }
  if (id == kReservedId) {
    return 0.0;
  }
  // The macros take the identifiers from 0 up to the count. ParamID is unsigned, so one upper test
  // is enough, and the document holds the value rather than the SDK parameter object.
  if (id < static_cast<ParamID>(mpDocument->ParameterCount())) {
    return mpDocument->ParameterValue(static_cast<int>(id));
  }
  // What gets this far is looked up in the SDK container, as the MIDI parameters of an instrument
  // are. An unknown identifier, or the preset without programs, finds nothing there and reads as
  // 0.
  if (Parameter* parameter = getParameterObject(id)) {
    return parameter->getNormalized();
  }
  return 0.0;
}

tresult PLUGIN_API TVst3PluginShell::setParamNormalized(ParamID id, ParamValue value) {
  const TVst3ShellCall call(GlobalStorageIndex());
  const int programs = mpDocument->ProgramCount();
  if (id == kBypassId) {
    // The release store pairs with the acquire load in IsBypassed. Exactly 0.5 counts as off, and
    // so does NaN, since the comparison is then false.
    mBypass.store(value > 0.5, std::memory_order_release);
    return kResultOk;
  }
  if (id == kPresetId && programs > 0) {
    // With 4 programs, 0.5 selects index 2; 1.0 would give 4 and is clamped to 3.
    ApplyHostProgram(ScaledIndex(value, programs));
    return kResultFalse;
  }
  if (id == kReservedId) {
    return kResultFalse;
  }
  if (id < static_cast<ParamID>(mpDocument->ParameterCount())) {
    mParameters.SetValueFromHost(*mpDocument, static_cast<int>(id), Vst3MacroValue(value));
    return kResultOk;
  }
  if (Parameter* parameter = getParameterObject(id)) {
    return parameter->setNormalized(value) ? kResultOk : kResultFalse;
  }
  return kResultFalse;
}

tresult PLUGIN_API TVst3PluginShell::getParamStringByValue(ParamID id, ParamValue value, String128 string) {
  const TVst3ShellCall call(GlobalStorageIndex());
  if (!string) {
    return kInvalidArgument;
  }
  const int programs = mpDocument->ProgramCount();
  if (id == kBypassId) {
    StringToString128(TString(value > 0.5 ? u"On" : u"Off"), string);
    return kResultOk;
  }
  if (id == kPresetId && programs > 0) {
    // The text belongs to the value passed in, not to the current program: a host may ask for the
    // name of a value it has not set.
    StringToString128(mpDocument->ProgramName(ScaledIndex(value, programs)), string);
    return kResultOk;
  }
  if (id == kReservedId) {
    return kResultFalse;
  }
  if (id < static_cast<ParamID>(mpDocument->ParameterCount())) {
    StringToString128(mpDocument->ParameterValueText(static_cast<int>(id), static_cast<float>(value)), string);
    return kResultOk;
  }
  if (Parameter* parameter = getParameterObject(id)) {
    parameter->toString(value, string);
    return kResultOk;
  }
  return kResultFalse;
}

tresult PLUGIN_API TVst3PluginShell::getParamValueByString(ParamID id, TChar* string, ParamValue& value) {
  const TVst3ShellCall call(GlobalStorageIndex());
  if (!string) {
    return kInvalidArgument;
  }
  // The bounded copy serves the bypass words and the macros; the SDK parameters further down parse
  // the host's buffer themselves.
  const TString text = Vst3HostText(string);
  if (id == kBypassId) {
    if (Vst3TextIsWord(text, u"on")) {
      value = 1.0;
      return kResultOk;
    }
    if (Vst3TextIsWord(text, u"off")) {
      value = 0.0;
      return kResultOk;
    }
    return kResultFalse;
  }
  // Program names are not parsed back into a value; the host's output value stays untouched.
  if (id == kPresetId || id == kReservedId) {
    return kResultFalse;
  }
  if (id < static_cast<ParamID>(mpDocument->ParameterCount())) {
    // Parsed into a local first, so a text the document refuses leaves the host's value as it was.
    float parsed = 0.0f;
    if (!mpDocument->ParameterValueFromText(static_cast<int>(id), text, parsed)) {
      return kResultFalse;
    }
    value = parsed;
    return kResultOk;
  }
  if (Parameter* parameter = getParameterObject(id)) {
    return parameter->fromString(string, value) ? kResultOk : kResultFalse;
  }
  return kResultFalse;
}

ParamValue PLUGIN_API TVst3PluginShell::normalizedParamToPlain(ParamID id, ParamValue value) {
  const TVst3ShellCall call(GlobalStorageIndex());
  // The conversion is the base class's; this override adds the shell call around it. For a macro,
  // TPluginParameter hands the value back unchanged, which matches the macro branch of
  // plainParamToNormalized.
  return TSingleComponentEffect::normalizedParamToPlain(id, value);
}

ParamValue PLUGIN_API TVst3PluginShell::plainParamToNormalized(ParamID id, ParamValue plain) {
  const TVst3ShellCall call(GlobalStorageIndex());
  const int programs = mpDocument->ProgramCount();
  if (id == kBypassId) {
    return plain > 0.5 ? 1.0 : 0.0;
  }
  if (id == kPresetId && programs > 0) {
    // Plain is the program index here, on the same scale as getParamNormalized: index 1 of 4 gives
    // 0.25.
    return plain / programs;
  }
  if (id == kReservedId) {
    return plain / 100.0;
  }
  if (id < static_cast<ParamID>(mpDocument->ParameterCount())) {
    return plain;
  }
  if (Parameter* parameter = getParameterObject(id)) {
    return parameter->toNormalized(plain);
  }
  return plain;
}

int32 PLUGIN_API TVst3PluginShell::getParameterCount() {
  const TVst3ShellCall call(GlobalStorageIndex());
  return TSingleComponentEffect::getParameterCount();
}

tresult PLUGIN_API TVst3PluginShell::getParameterInfo(int32 index, ParameterInfo& info) {
  const TVst3ShellCall call(GlobalStorageIndex());
  return TSingleComponentEffect::getParameterInfo(index, info);
}

tresult PLUGIN_API TVst3PluginShell::setComponentHandler(IComponentHandler* handler) {
  const TVst3ShellCall call(GlobalStorageIndex());
  return TSingleComponentEffect::setComponentHandler(handler);
}

// ---- units and the program list

tresult PLUGIN_API TVst3PluginShell::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  const TVst3ShellCall call(GlobalStorageIndex());
  // Must agree with getUnitCount, which reports one unit: index 0 is the root and has no parent.
  if (unitIndex != 0) {
    return kResultFalse;
  }
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  StringToString128(TString(u"Root Unit"), info.name);
  info.programListId = kProgramListId;
  return kResultOk;
}

int32 PLUGIN_API TVst3PluginShell::getProgramListCount() {
  const TVst3ShellCall call(GlobalStorageIndex());
  // A document without programs shows no list at all rather than an empty one; getProgramListInfo
  // refuses index 0 in the same case.
  return mpDocument->ProgramCount() != 0 ? 1 : 0;
}

tresult PLUGIN_API TVst3PluginShell::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  const TVst3ShellCall call(GlobalStorageIndex());
  if (listIndex != 0 || mpDocument->ProgramCount() == 0) {
    return kResultFalse;
  }
  info.id = kProgramListId;
  StringToString128(TString(u"Factory Presets"), info.name);
  info.programCount = mpDocument->ProgramCount();
  return kResultOk;
}

tresult PLUGIN_API TVst3PluginShell::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
  const TVst3ShellCall call(GlobalStorageIndex());
  // Valid indexes run from 0 to the count less one, so an empty document refuses each of them
  // before the document is asked for a name.
  if (listId != kProgramListId || programIndex < 0 || programIndex >= mpDocument->ProgramCount() || !name) {
    return kResultFalse;
  }
  StringToString128(mpDocument->ProgramName(programIndex), name);
  return kResultOk;
}

// The program list offers names alone. Attributes, pitch names, unit selection, units by bus and
// program data are answered with kNotImplemented, here and in the methods that follow.
tresult PLUGIN_API TVst3PluginShell::getProgramInfo(ProgramListID, int32, Vst::CString, String128) {
  return kNotImplemented;
}

tresult PLUGIN_API TVst3PluginShell::hasProgramPitchNames(ProgramListID, int32) { return kNotImplemented; }

tresult PLUGIN_API TVst3PluginShell::getProgramPitchName(ProgramListID, int32, int16, String128) {
  return kNotImplemented;
}

tresult PLUGIN_API TVst3PluginShell::selectUnit(UnitID) { return kNotImplemented; }

tresult PLUGIN_API TVst3PluginShell::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) {
  return kNotImplemented;
}

tresult PLUGIN_API TVst3PluginShell::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

// ---- MIDI mapping

tresult PLUGIN_API TVst3PluginShell::getMidiControllerAssignment(int32 busIndex, int16, CtrlNumber controller,
                                                                 ParamID& id) {
  const TVst3ShellCall call(GlobalStorageIndex());
  // RegisterParameters adds the MIDI parameters for instruments only, so for another document
  // these identifiers would name parameters the host cannot find. The channel is ignored: all
  // channels share one parameter per controller.
  if (busIndex != 0 || !mpDocument->IsInstrument()) {
    return kResultFalse;
  }
  // The host turns a mapped controller into changes of the named parameter, and process makes MIDI
  // of them again in AddMidiParameterChange. For any other controller the identifier is left unset
  // and the host is told there is no mapping.
  switch (controller) {
    case kCtrlModWheel:
      id = kModulationWheelId;
      return kResultOk;
    case kCtrlVolume:
      id = kVolumeId;
      return kResultOk;
    case kCtrlSustainOnOff:
      id = kSustainId;
      return kResultOk;
    case kAfterTouch:
      id = kChannelPressureId;
      return kResultOk;
    case kPitchBend:
      id = kPitchBendId;
      return kResultOk;
    default:
      return kResultFalse;
  }
}

// ---- automation reports and the document's reactions

void TVst3PluginShell::OnParameterChanged(TObservable* sender, int code) {
  // The map decides whether this change is one to report, given the state-loading and gesture
  // flags; null means the host hears nothing of it.
  TPluginParameterMap::TEntry* entry = mParameters.Reportable(sender, code, mLoadingState, mGestureOpen);
  if (!entry) {
    return;
  }
  // The first report of an entry opens its edit and later ones only perform. Three changes of
  // macro 2 in one batch reach the host as one begin and three performs, the end following from
  // EndParameterChanges.
  if (!entry->mEditBegun) {
    entry->mEditBegun = true;
    beginEdit(static_cast<ParamID>(entry->mIndex));
  }
  performEdit(static_cast<ParamID>(entry->mIndex), mpDocument->ParameterValue(entry->mIndex));
  // Tells OnGuiFrameEnded that the host already knows of a change in this frame, so no second
  // announcement is made.
  mParametersReported = true;
}

void TVst3PluginShell::OnGuiFrameEnded(bool stateChanged) {
  // Taken before the flag is cleared. The clearing comes ahead of the early return, so a report
  // counts for one frame and cannot silence the announcement of a later one.
  const bool announce = stateChanged && !mParametersReported;
  mParametersReported = false;
  if (!announce || !componentHandler) {
    return;
  }
  // A negative index means there is no parameter to announce with; the dirty mark below is then
  // the sole notice.
  if (const int index = StateAnnouncementParameter(); index >= 0) {
    const auto id = static_cast<ParamID>(index);
    beginEdit(id);
    performEdit(id, mpDocument->ParameterValue(index));
    endEdit(id);
  }
  TellHost([](IComponentHandler& handler) -> tresult {
    if (FUnknownPtr<IComponentHandler2> second(&handler); second) {
      return second->setDirty(true);
    }
    return kResultFalse;
  });
}

void TVst3PluginShell::EndParameterChanges() {
  // Also the way out after a program change has closed the gesture in the middle of a batch
  // (OnProgramChanged): no edits are ended then.
  if (!mGestureOpen) {
    return;
  }
  mGestureOpen = false;
  mParameters.EndEdits([this](int32_t index) { endEdit(static_cast<ParamID>(index)); });
}

void TVst3PluginShell::OnProgramChangedOnGuiRole(bool hostMade) {
  // Comes before the test for the host's own change because the map has to follow the document
  // whoever changed the program.
  mParameters.RebuildIfNeeded(*mpDocument);
  // The host's own program change is not told back to it.
  if (hostMade) {
    return;
  }
  // The titles are refreshed before the restart, since the host may read the parameter information
  // again as soon as it is told.
  RefreshParameterInfos();
  RestartComponent(kParametersRestartFlags);
  NotifyProgramListChange();
}

void TVst3PluginShell::OnParametersReplacedOnGuiRole() {
  mParameters.RebuildIfNeeded(*mpDocument);
  RefreshParameterInfos();
  RestartComponent(kParametersRestartFlags);
}

void TVst3PluginShell::OnProgramChanged(TObservable*, int code) {
  if (code == TObservable::kWillChange) {
    // Closed before the program changes, so that Reportable is told of no open gesture for the
    // parameter changes that come with it.
    mGestureOpen = false;
  } else if (code == TObservable::kDidChange) {
    int posted = mpDocument->CurrentProgram();
    // Claims the host's posted program if the document has just reached it. With 5 posted,
    // arriving at 5 matches and resets the mark to -1. Arriving at 2 does not match, so 5 stays
    // pending and the change counts as the instance's own. A failed exchange overwrites the local,
    // which is not used afterwards.
    const bool hostPosted = mHostPostedProgram.compare_exchange_strong(posted, -1, std::memory_order_acq_rel);
    // The flag covers a change applied directly under the guard, the exchange one applied later.
    // The result travels in the command because the guard may be lowered again by the time a
    // posted command runs.
    const bool hostMade = mHostSetsProgram || hostPosted;
    RunOnGuiRole(new TVst3ShellHostCommand(this, TVst3ShellHostCommand::kProgramChanged, hostMade ? 1 : 0));
  }
}

void TVst3PluginShell::OnProgramNamesChanged(TObservable*, int code) {
  // Names that change while the host itself sets the program are not told back to it.
  if (code == TObservable::kDidChange && !mHostSetsProgram) {
    NotifyProgramListChange();
  }
}

void TVst3PluginShell::OnParametersReplaced() {
  // Goes through a command because the replacement may be reported from another role, while the
  // map rebuild and the host notice in OnParametersReplacedOnGuiRole belong to the GUI role.
  RunOnGuiRole(new TVst3ShellHostCommand(this, TVst3ShellHostCommand::kParametersReplaced, 0));
}

void TVst3PluginShell::OnParameterInfosChanged() {
  // Titles and units alone are renewed, without the map rebuild that a replaced parameter set
  // gets; again the refresh precedes the restart.
  RefreshParameterInfos();
  RestartComponent(kParametersRestartFlags);
}
