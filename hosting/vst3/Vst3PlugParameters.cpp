// TVst3Plug: which parameters the host sees, how values travel to processor and controller,
// the plug-in's edits and restart requests, and the program list.

#include "hosting/vst3/Vst3Plug.h"
#include "hosting/vst3/Vst3PlugPendingCommands.h"

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"
#include "base/threads/ThreadManager.h"
#include "hosting/vst3/Vst3Conversions.h"
#include "hosting/vst3/Vst3ParamValueQueueList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using namespace Steinberg;

namespace {

// Parameter records are read from the controller, filtered into the list the host sees, and kept
// beside an id-to-index map and two change queues built from the unfiltered ids. A value set by
// the host goes to the processor through the input queue on the audio role and to the controller
// on the GUI role, posted across when the caller is on another role. Edits from the plug-in's
// editor go to the processor alone, and the processor's own output changes return to the
// controller as GUI posts. restartComponent rereads programs, parameters and buses, with
// processing stopped while queues or maps are replaced.
constexpr int32 kVst3ParamExposureMask = Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsReadOnly |
                                         Vst::ParameterInfo::kIsProgramChange | Vst::ParameterInfo::kIsBypass;
// Row width of the MIDI map: the key is channel * 130 + controller, so channel 2, controller 7 is
// stored under 267. The loop that fills the map and the lookup must use the same width.
constexpr int kVst3ParamControllerCount = 130;

// Tells whether the caller may touch the data of a role directly. Without a thread manager the
// caller counts as the GUI, so audio work is posted instead of run; audio slave threads count as
// audio.
bool Vst3ParamOnRole(EThreadRole role) {
  TThreadManager* manager = TThreadManager::Instance();
  if (manager == nullptr) {
    return role == kThreadRoleGui;
  }
  return manager->CurrentRole() == role || (role == kThreadRoleAudio && manager->IsAudioSlave());
}

TString Vst3ParamText(const Vst::String128 text) { return String128ToString(text); }

}  // namespace

// index is written only when the id is found. Parameters hidden from the host are not in the map,
// so false does not mean that the plug-in lacks the id.
bool TVst3Plug::HasParameterIndex(Vst::ParamID id, int& index) const {
  const auto found = mParameterIndexById.find(id);
  if (found == mParameterIndexById.end()) {
    return false;
  }
  index = found->second;
  return true;
}

// The result is wider than ParamID so that -1 can mean "not mapped" without colliding with a
// 32-bit id.
int64_t TVst3Plug::MidiControllerParameter(int channel, int controller) const {
  const auto found = mMidiControllerMap.find(channel * kVst3ParamControllerCount + controller);
  return found != mMidiControllerMap.end() ? static_cast<int64_t>(found->second) : -1;
}

// Collects the records the controller delivers, hidden ones included. A record that cannot be
// fetched is logged and left out, so a position in the result need not equal the controller's own
// index.
std::vector<Vst::ParameterInfo> TVst3Plug::ReadParameterInfos(std::vector<Vst::ParamID>* allIds) const {
  std::vector<Vst::ParameterInfo> records;
  if (mController == nullptr) {
    return records;
  }
  auto* self = const_cast<TVst3Plug*>(this);
  int32 count = 0;
  self->GuardedCall(TCallKind::kController, [&] {
    count = mController->getParameterCount();
    return kResultOk;
  });
  // Limits how much a controller can make the host read. A negative count needs no check, since
  // the loop below then runs zero times.
  if (count > kMaxParameterCount) {
    WriteLogEntry(TString(u"Vst3Plugs"),
                  FormatWithStrings2(TString(u"Reading the parameters of '%s' only: %s"), mDisplayName,
                                     TooManyParametersText(count)));
    count = kMaxParameterCount;
  }
  self->GuardedFunctionCall("IController::getParameterInfo", [&] {
    for (int32 index = 0; index < count; ++index) {
      Vst::ParameterInfo info{};
      const tresult result = mController->getParameterInfo(index, info);
      if (result != kResultOk) {
        WriteLogEntry(TString(u"Vst3Plugs"),
                      FormatWithArguments(TString(u"Failed to fetch parameter info of '%s', parameter: %s - Result: %s"),
                                          mDisplayName, IntToString(index), IntToString(static_cast<int32_t>(result))));
        continue;
      }
      if (allIds != nullptr) {
        allIds->push_back(info.id);
      }
      records.push_back(info);
    }
  });
  return records;
}

// Rereads the parameters and does the least work the differences allow: rebuild queues and map,
// store new records, or just refresh values. True means the set-up was rebuilt, which
// restartComponent takes as the reason to skip its own Reset.
bool TVst3Plug::UpdateParameterInfos(bool firstTime) {
  std::vector<Vst::ParamID> allIds;
  const std::vector<Vst::ParameterInfo> records = ReadParameterInfos(&allIds);

  std::unordered_map<int32_t, Vst::ParamID> map;
  std::set<Vst::ParamID> mapped;
  if (mMidiMapping != nullptr && mVendor != TString("Waves")) {
    GuardedFunctionCall("IMidiMapping::getMidiControllerAssignment", [&] {
      for (int16 channel = 0; channel < 16; ++channel) {
        for (Vst::CtrlNumber controller = 0; controller < kVst3ParamControllerCount; ++controller) {
          // The id starts as the invalid value and is tested again after the call, so a plug-in
          // that answers kResultOk without filling it in adds no entry.
          Vst::ParamID id = static_cast<Vst::ParamID>(-1);
          if (mMidiMapping->getMidiControllerAssignment(0, channel, controller, id) == kResultOk &&
              id != static_cast<Vst::ParamID>(-1)) {
            map[channel * kVst3ParamControllerCount + controller] = id;
            mapped.insert(id);
          }
        }
      }
    });
  }
  std::vector<Vst::ParameterInfo> exposed;
  for (const Vst::ParameterInfo& info : records) {
    // A parameter is shown when it can be automated and is not read-only, a program change or a
    // bypass. One driven by a MIDI controller is hidden too, because SendMidiEvents already sets
    // it from incoming MIDI.
    if (mapped.count(info.id) == 0 && (info.flags & kVst3ParamExposureMask) == Vst::ParameterInfo::kCanAutomate) {
      exposed.push_back(info);
    }
  }

  // On the first run these all stay false and firstTime alone selects the rebuild below.
  bool mapChanged = false, idsChanged = false, recordsChanged = false, queuesChanged = false;
  if (!firstTime) {
    mapChanged = map != mMidiControllerMap;
    idsChanged = exposed.size() != mParameters.size();
    recordsChanged = idsChanged;
    // Compares position by position, so a mere reordering counts as an id change: the host
    // addresses parameters by index. Equal ids with, say, a new title set recordsChanged alone.
    for (size_t i = 0; !idsChanged && i < exposed.size(); ++i) {
      idsChanged = exposed[i].id != mParameters[i].id;
      recordsChanged = recordsChanged || !ParameterInfoEquals(exposed[i], mParameters[i]);
    }
    for (size_t i = 0; !recordsChanged && i < exposed.size(); ++i) {
      recordsChanged = !ParameterInfoEquals(exposed[i], mParameters[i]);
    }
    // The queues serve all ids read, not just the exposed ones. They are compared as sets, so
    // order and duplicates do not force a rebuild, and a missing list equals an empty one.
    const auto sameIds = [&](const TVst3ParamValueQueueList* list) {
      if (list == nullptr) {
        return allIds.empty();
      }
      std::set<Vst::ParamID> a(allIds.begin(), allIds.end());
      std::set<Vst::ParamID> b(list->ParameterIds().begin(), list->ParameterIds().end());
      return a == b;
    };
    queuesChanged = !sameIds(mInputParameterChanges) || !sameIds(mOutputParameterChanges);
  }
  // List and index map are replaced together; HasParameterIndex hands out positions that are used
  // directly in mParameters.
  const auto storeExposed = [&] {
    mParameters = exposed;
    mParameterIndexById.clear();
    for (size_t i = 0; i < mParameters.size(); ++i) {
      mParameterIndexById[mParameters[i].id] = static_cast<int>(i);
    }
  };

  bool result = false;
  if (firstTime || mapChanged || idsChanged || queuesChanged) {
    bool wasActive = false;
    bool wasStopped = false;
    if (!firstTime) {
      WriteLogEntry(TString(u"Vst3Plugin"),
                    FormatWithString(TString(u"Plugin '%s' requested parameter setup changes..."), mDisplayName));
      // The audio block passes the queue pointers to the plug-in, so processing has to stop before
      // they are released. The stopped state is noted first, since switching off would lose it.
      wasActive = IsActive();
      wasStopped = ProcessingState() == TProcessingState::kStopped;
      if (wasActive) {
        SetProcessing(false);
      }
      if (idsChanged) {
        ParameterSetChangedObservable().Notify(TObservable::kWillChange);
      }
    }
    // The map may be moved from here because the comparison that needed it is done.
    mMidiControllerMap = std::move(map);
    if (mInputParameterChanges != nullptr) {
      mInputParameterChanges->release();
    }
    if (mOutputParameterChanges != nullptr) {
      mOutputParameterChanges->release();
    }
    mInputParameterChanges = new TVst3ParamValueQueueList(allIds);
    mOutputParameterChanges = new TVst3ParamValueQueueList(allIds);
    storeExposed();
    // Does nothing if the plug-in was inactive before. kKeepStopped brings a plug-in that was
    // active but stopped back into just that state.
    const auto restart = [&] {
      if (wasActive) {
        SetProcessing(true, static_cast<uint16_t>(kProcessingFlagsGiven | (wasStopped ? kKeepStopped : 0)));
      }
    };
    // Closes the kWillChange sent above. Values are refreshed and observers told before processing
    // resumes, and the early return keeps the refresh at the end from running a second time.
    if (!firstTime && idsChanged) {
      UpdateParameterValues(true, false);
      ParameterSetChangedObservable().Notify(TObservable::kDidChange);
      ParameterValuesChangedObservable().Notify(TObservable::kDidChange);
      restart();
      return true;
    }
    if (!firstTime) {
      restart();
    }
    result = true;
  } else if (recordsChanged) {
    WriteLogEntry(TString(u"Vst3Plugin"),
                  FormatWithString(TString(u"Plugin '%s' requested parameter display update..."), mDisplayName));
    // Ids and order are unchanged here, so the queues stay valid and processing can go on while
    // titles, units or flags are replaced.
    storeExposed();
  }
  // Also reached when nothing in the records differs: a plug-in that reports changed values with
  // the same parameters still gets them reread, and the result is false.
  UpdateParameterValues(firstTime || idsChanged, true);
  ParameterValuesChangedObservable().Notify(TObservable::kDidChange);
  return result;
}

// An index out of range yields a default description. Value texts are fetched for lists alone,
// with one controller call per step.
TVst3ParameterDescription TVst3Plug::ParameterDescription(int index) const {
  TVst3ParameterDescription description;
  if (index < 0 || index >= ParameterCount()) {
    return description;
  }
  const Vst::ParameterInfo& info = mParameters[static_cast<size_t>(index)];
  description.mName = Vst3ParamText(info.title);
  description.mLabel = Vst3ParamText(info.units);
  const double value = info.defaultNormalizedValue;
  // A default that is not finite becomes 0, and one outside the normalized range is pulled to its
  // edge: 1.3 gives 1.0.
  description.mDefaultValue = std::isfinite(value) ? static_cast<float>(std::clamp(value, 0.0, 1.0)) : 0.0f;
  const int32 steps = info.stepCount;
  if (steps > 0 && (info.flags & Vst::ParameterInfo::kIsList) != 0) {
    description.mStepped = true;
    description.mList = true;
    auto* self = const_cast<TVst3Plug*>(this);
    // A step count of n means n + 1 values: with 3 steps the texts are asked at 0, 1/3, 2/3 and 1.
    // A failed call still adds an entry, so that text k keeps belonging to step k.
    for (int32 step = 0; step <= steps; ++step) {
      Vst::String128 text{};
      const tresult result = self->GuardedCall(TCallKind::kController, [&] {
        return mController->getParamStringByValue(info.id, static_cast<double>(step) / steps, text);
      });
      description.mValueTexts.push_back(result == kResultOk ? Vst3ParamText(text) : TString(u"???"));
    }
  } else if (steps == 1) {
    // A two-valued parameter is a toggle unless it is flagged as a list; the branch above takes
    // that case and supplies its two texts.
    description.mToggle = true;
  } else if (steps > 1) {
    description.mStepped = true;
  }
  description.mAutomatable = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
  return description;
}

TAudioPluginParameterInfo TVst3Plug::ParameterInfo(int index) const {
  const TVst3ParameterDescription description = ParameterDescription(index);
  TAudioPluginParameterInfo info;
  info.mName = description.mName;
  // This is the default value, not the current one; ParameterValue asks the controller for that.
  info.mValue = description.mDefaultValue;
  info.mHasValueTexts = description.mList;
  for (const TString& text : description.mValueTexts) {
    info.mValueTexts.push_back(text);
  }
  info.mIsSwitch = description.mToggle;
  info.mAutomatable = description.mAutomatable;
  return info;
}

float TVst3Plug::ParameterValue(int index) const {
  if (index < 0 || index >= ParameterCount() || mController == nullptr) {
    return 0.0f;
  }
  double value = 0.0;
  // GuardedCall is not const, hence the cast. If the call does not get as far as the assignment,
  // the result stays 0.
  const_cast<TVst3Plug*>(this)->GuardedCall(TCallKind::kController, [&] {
    value = mController->getParamNormalized(mParameters[static_cast<size_t>(index)].id);
    return kResultOk;
  });
  return static_cast<float>(value);
}

void TVst3Plug::ApplyParameterValue(int index, float value) {
  if (index >= 0 && index < ParameterCount()) {
    // Passing false sends the value to the controller as well as to the processor, as the change
    // does not come from the plug-in's own editor.
    SetParameterNormalized(mParameters[static_cast<size_t>(index)].id, value, false);
  }
}

TString TVst3Plug::ParameterDisplay(int index, float value) const {
  if (index < 0 || index >= ParameterCount() || mController == nullptr) {
    return TString();
  }
  Vst::String128 text{};
  const tresult result = const_cast<TVst3Plug*>(this)->GuardedCall(TCallKind::kController, [&] {
    return mController->getParamStringByValue(mParameters[static_cast<size_t>(index)].id, value, text);
  });
  return result == kResultOk ? Vst3ParamText(text) : TString();
}

bool TVst3Plug::ParameterValueFromString(int index, const TString& text, float& value) const {
  if (index < 0 || index >= ParameterCount() || mController == nullptr) {
    return false;
  }
  Vst::String128 buffer{};
  // At most 127 characters are copied into the zeroed buffer of 128, so the text stays terminated:
  // a text of 300 characters is cut to 127.
  std::copy_n(text.Chars(), std::min(text.Length(), 127), reinterpret_cast<char16_t*>(buffer));
  Vst::ParamValue converted = 0.0;
  const tresult result = const_cast<TVst3Plug*>(this)->GuardedCall(TCallKind::kController, [&] {
    return mController->getParamValueByString(mParameters[static_cast<size_t>(index)].id, buffer, converted);
  });
  if (result != kResultOk) {
    return false;
  }
  value = static_cast<float>(converted);
  return true;
}

// Process calls this before it hands the input queues to the plug-in, so values posted until then
// take effect in the same block. The acquire load pairs with the release store in Close.
void TVst3Plug::RunAudioCommands() {
  if (mAudioCommands != nullptr && !mAudioCommands->mClosed.load(std::memory_order_acquire)) {
    mAudioCommands->mList.RunAll();
  }
}

// Belongs to the audio role, because Process reads and resets the same list without a lock. The
// point sits at offset 0, the start of the block, and lasts until the Reset at the end of it.
void TVst3Plug::AddProcessorPoint(Vst::ParamID id, double value) {
  if (mInputParameterChanges == nullptr) {
    return;
  }
  int32 index = 0;
  // index first receives the position of the queue, then that of the point; neither is needed
  // afterwards.
  if (Vst::IParamValueQueue* queue = mInputParameterChanges->addParameterData(id, index)) {
    queue->addPoint(0, value, index);
  }
}

void TVst3Plug::SetControllerValue(Vst::ParamID id, double value) {
  if (mController == nullptr) {
    return;
  }
  GuardedCall(TCallKind::kController, [&] {
    const double current = mController->getParamNormalized(id);
    // Equal values are not sent again, which spares the controller needless updates. A current
    // value of NaN counts as different and is overwritten.
    return current != value || std::isnan(current) ? mController->setParamNormalized(id, value) : kResultOk;
  });
}

// Delivers one value to both halves of the plug-in, each on its own role. From the GUI the
// controller is set at once and the processor point posted; from the audio side it is the other
// way round.
void TVst3Plug::SetParameterNormalized(Vst::ParamID id, double value, bool fromController) {
  if (Vst3ParamOnRole(kThreadRoleAudio)) {
    AddProcessorPoint(id, value);
  } else {
    PostToAudio([this, id, value] { AddProcessorPoint(id, value); });
  }
  // An edit made in the plug-in's editor is already known to its controller, so sending it back
  // would be redundant.
  if (fromController) {
    return;
  }
  if (Vst3ParamOnRole(kThreadRoleGui)) {
    SetControllerValue(id, value);
  } else {
    PostToGui([this, id, value] { SetControllerValue(id, value); });
  }
}

// Carries the processor's changes of one block over to the controller. If the GUI list is closed
// the changes are dropped, but the list is still reset so that they do not reappear after the next
// block.
void TVst3Plug::ForwardOutputParameterChanges() {
  if (mOutputParameterChanges == nullptr) {
    return;
  }
  if (mGuiCommands != nullptr && !mGuiCommands->mClosed.load(std::memory_order_acquire)) {
    const int32 count = mOutputParameterChanges->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
      Vst::IParamValueQueue* queue = mOutputParameterChanges->getParameterData(i);
      const int32 points = queue != nullptr ? queue->getPointCount() : 0;
      int32 offset = 0;
      double value = 0.0;
      // Just the last point of each queue is forwarded: of ten points in a block the controller
      // gets number 9, the value the block ended on. A missing queue counts as zero points, so it
      // is not dereferenced.
      if (points > 0 && queue->getPoint(points - 1, offset, value) == kResultOk) {
        const Vst::ParamID id = queue->getParameterId();
        PostToGui([this, id, value] {
          // The post runs later, when the controller may already be gone, so it is tested again
          // there.
          if (mController != nullptr) {
            GuardedCall(TCallKind::kController, [&] { return mController->setParamNormalized(id, value); });
          }
        });
      }
    }
  }
  mOutputParameterChanges->Reset();
}

// Gestures are accepted on the GUI role alone and refused with kResultFalse elsewhere. An id the
// host does not see is answered with kResultOk but starts no gesture.
tresult TVst3Plug::EditorGesture(Vst::ParamID id, bool begins) {
  if (mController == nullptr || !IsOpened()) {
    return kNotInitialized;
  }
  if (!Vst3ParamOnRole(kThreadRoleGui)) {
    return kResultFalse;
  }
  int index = 0;
  if (HasParameterIndex(id, index)) {
    if (begins) {
      BeginParameterGesture(index);
    } else {
      EndParameterGesture(index);
    }
  }
  return kResultOk;
}

tresult PLUGIN_API TVst3Plug::beginEdit(Vst::ParamID id) { return EditorGesture(id, true); }

tresult PLUGIN_API TVst3Plug::performEdit(Vst::ParamID id, Vst::ParamValue value) {
  if (mController == nullptr || !IsOpened()) {
    return kNotInitialized;
  }
  int index = 0;
  // The host is informed of exposed parameters only, while the processor gets the value for any
  // id. The host's copy is narrowed to float; the processor's keeps double precision.
  if (HasParameterIndex(id, index)) {
    HandleEditorParameterChange(index, static_cast<float>(value));
  }
  SetParameterNormalized(id, value, true);
  return kResultOk;
}

tresult PLUGIN_API TVst3Plug::endEdit(Vst::ParamID id) { return EditorGesture(id, false); }

tresult PLUGIN_API TVst3Plug::restartComponent(int32 flags) {
  if (!Vst3ParamOnRole(kThreadRoleGui)) {
    // Only recorded here: the reload runs at the next idle call on the GUI side.
    if (mGuiCommands == nullptr || mGuiCommands->mClosed.load(std::memory_order_acquire)) {
      return kNotInitialized;
    }
    // Enters this method again on the GUI role with the same flags. The kResultOk below therefore
    // means accepted, not finished.
    PostToGui([this, flags] {
      if (mController != nullptr) {
        restartComponent(flags);
      }
    });
    return kResultOk;
  }
  if (mController == nullptr || !IsOpened()) {
    return kNotInitialized;
  }
  tresult result = kNotImplemented;
  if ((flags & Vst::kReloadComponent) != 0) {
    UpdatePrograms(false);
    // When the set-up was rebuilt, processing has already been switched off and on if it was
    // active; otherwise Reset does the restart a reload asks for.
    if (!UpdateParameterInfos(false)) {
      Reset();
    }
    result = kResultOk;
  }
  if ((flags & (Vst::kParamValuesChanged | Vst::kParamTitlesChanged)) != 0) {
    // A reload has just reread programs and parameters, so combined flags do not do it twice.
    if ((flags & Vst::kReloadComponent) == 0) {
      UpdatePrograms(false);
      UpdateParameterInfos(false);
    }
    result = kResultOk;
  }
  if ((flags & Vst::kMidiCCAssignmentChanged) != 0) {
    result = kResultOk;
  }
  if ((flags & (Vst::kIoChanged | Vst::kIoTitlesChanged)) != 0) {
    UpdateBuses(false);
    result = kResultOk;
  }
  if ((flags & Vst::kLatencyChanged) != 0) {
    if ((flags & Vst::kReloadComponent) == 0) {
      Reset();
    }
    result = kResultOk;
  }
  // Nonzero flags that none of the branches know end here as kNotImplemented. Zero flags are
  // treated as a plain request to refresh the values.
  if (flags != 0) {
    return result;
  }
  UpdateParameterValues(false, true);
  return kResultOk;
}

tresult PLUGIN_API TVst3Plug::notifyUnitSelection(Vst::UnitID) {
  return mController != nullptr && IsOpened() ? kResultOk : kNotInitialized;
}

tresult PLUGIN_API TVst3Plug::notifyProgramListChange(Vst::ProgramListID, int32) {
  if (mController == nullptr || !IsOpened()) {
    return kNotInitialized;
  }
  UpdatePrograms(false);
  return kResultOk;
}

// Finds the program-change parameter and the names of its programs, and returns whether either
// differs from what is stored. Names come from the unit's program list first, then from the texts
// of the parameter's steps.
bool TVst3Plug::UpdatePrograms(bool firstTime) {
  std::optional<Vst::ParameterInfo> parameter;
  // The first parameter flagged as program change wins; further ones are ignored.
  for (const Vst::ParameterInfo& info : ReadParameterInfos(nullptr)) {
    if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0) {
      parameter = info;
      break;
    }
  }
  std::vector<TString> names;
  if (parameter.has_value() && mUnitInfo != nullptr) {
    GuardedFunctionCall("IUnitInfo::getProgramListInfo", [&] {
      const int32 units = mUnitInfo->getUnitCount();
      for (int32 u = 0; u < units && names.empty(); ++u) {
        Vst::UnitInfo unit{};
        // The chain goes from the parameter's unit id to the unit, and from the unit's
        // programListId to the list. Names must keep their positions, so a program without a
        // readable name gets a placeholder.
        if (mUnitInfo->getUnitInfo(u, unit) != kResultOk || unit.id != parameter->unitId) {
          continue;
        }
        const int32 lists = mUnitInfo->getProgramListCount();
        for (int32 l = 0; l < lists; ++l) {
          Vst::ProgramListInfo list{};
          if (mUnitInfo->getProgramListInfo(l, list) != kResultOk || list.id != unit.programListId) {
            continue;
          }
          for (int32 program = 0; program < list.programCount; ++program) {
            Vst::String128 name{};
            names.push_back(mUnitInfo->getProgramName(list.id, program, name) == kResultOk ? Vst3ParamText(name)
                                                                                           : TString(u"???"));
          }
          // One matching list is enough, and the outer loop ends as soon as it has given names.
          break;
        }
      }
    });
  }
  // Without names from a unit, each step counts as one program: a step count of 127 gives 128
  // names, asked at k / 127.
  if (parameter.has_value() && names.empty() && parameter->stepCount > 0) {
    GuardedFunctionCall("IController::getParamStringByValue", [&] {
      const int32 steps = parameter->stepCount;
      for (int32 k = 0; k <= steps; ++k) {
        Vst::String128 text{};
        names.push_back(mController->getParamStringByValue(parameter->id, static_cast<double>(k) / steps, text) ==
                                kResultOk
                            ? Vst3ParamText(text)
                            : TString(u"???"));
      }
    });
  }
  // Widened to 64 bits so that -1, for no program parameter, differs from every real id.
  const int64_t newId = parameter.has_value() ? static_cast<int64_t>(parameter->id) : -1;
  const int64_t oldId = mProgramParameter.has_value() ? static_cast<int64_t>(mProgramParameter->id) : -1;
  if (names == mProgramNames && newId == oldId) {
    return false;
  }
  // The first run just stores the result, without notifications or a program update.
  if (firstTime) {
    mProgramNames = std::move(names);
    mProgramParameter = parameter;
    return true;
  }
  // Observers are told before and after, with the current program brought up to date in between,
  // so that they see names and program change together.
  ParameterValuesChangedObservable().Notify(TObservable::kWillChange);
  mProgramNames = std::move(names);
  mProgramParameter = parameter;
  UpdateCurrentProgram();
  ParameterValuesChangedObservable().Notify(TObservable::kDidChange);
  return true;
}

int TVst3Plug::CurrentProgram() const {
  if (!mProgramParameter.has_value() || mProgramNames.empty() || mController == nullptr) {
    return -1;
  }
  // NaN marks that no value arrived: a guarded call that fails leaves it in place and the result
  // is -1.
  double value = std::numeric_limits<double>::quiet_NaN();
  const_cast<TVst3Plug*>(this)->GuardedCall(TCallKind::kController, [&] {
    value = mController->getParamNormalized(mProgramParameter->id);
    return kResultOk;
  });
  if (std::isnan(value)) {
    return -1;
  }
  value = std::clamp(value, 0.0, 1.0);
  // Rounds to the nearest program: with 5 names, 0.6 gives 4 * 0.6 + 0.5 = 2.9 and so program 2.
  // The clamp above keeps the result inside the list.
  return static_cast<int>(static_cast<double>(mProgramNames.size() - 1) * value + 0.5);
}

void TVst3Plug::SetCurrentProgram(int program) {
  if (!mProgramParameter.has_value() || mProgramNames.empty()) {
    return;
  }
  const double value =
      mProgramNames.size() > 1 ? static_cast<double>(program) / static_cast<double>(mProgramNames.size() - 1) : 0.0;
  SetParameterNormalized(mProgramParameter->id, value, false);
}

TString TVst3Plug::ProgramName(int index) const {
  if (!mProgramParameter.has_value() || index < 0 || index >= ProgramCount()) {
    return TString();
  }
  return mProgramNames[static_cast<size_t>(index)];
}

TString TVst3Plug::CurrentProgramName() const {
  const int program = CurrentProgram();
  return program >= 0 && program < ProgramCount() ? mProgramNames[static_cast<size_t>(program)] : TString();
}

// Changes the stored name alone; the plug-in is not told. UpdatePrograms compares these names with
// the plug-in's, so a renamed entry counts as a difference there and is replaced.
void TVst3Plug::SetCurrentProgramName(const TString& name) {
  const int program = CurrentProgram();
  if (program >= 0 && program < ProgramCount()) {
    mProgramNames[static_cast<size_t>(program)] = name;
  }
}
