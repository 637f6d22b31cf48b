/*
 * Carries a macro's value to the parameters it is mapped to. A changed value runs
 * ApplyEveryMapping, while an edited mapping only raises a flag that ApplyChangedMappings collects
 * later. Both end in ApplyMapping, which scales the value, picks the kind of target and either
 * writes the parameter at once or passes the change on with a delay. The list of mappings mirrors
 * the document's: the inserting thread builds and queues each new entry, and the audio thread
 * takes it from there and puts it in place. mLineDelay holds the delay while SetValueWithDelay
 * runs and is read further down the same call path.
 */
#include "player/instrument/PlayerInstrumentMacroParameter.h"

#include "base/threads/CommandScheduler.h"
#include "base/threads/ScopeGuards.h"
#include "document/DocumentListEvents.h"
#include "dsp/converters/ScalingCurves.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/common/PlayerSongHandOff.h"
#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrumentParts.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/phrases/PlayerInstrumentPhrase.h"

#include <algorithm>
#include <cmath>

namespace {

// In frames. ScheduleModulationCommand uses it as a bit mask, so it must stay a power of two.
constexpr int kMacroScheduleGrid = 16;

// Mapping indices come from the document and may not fit the device at hand, so a missing device
// or an index outside its parameters gives null, which callers treat as nothing to do.
TFilterDeviceParameter* MacroTargetParameterOf(TFilterDevice* device, int index) {
  return device && index >= 0 && index < device->ParameterCount() ? device->ParameterAt(index) : nullptr;
}

// The document members the audio-side mapping follows.
template <class TVisit>
void ForEachMappingMember(TInstrumentParameterMapping& document, TVisit&& visit) {
  // The mapping's constructor and destructor both walk this list, so a member added here is
  // subscribed and unsubscribed together.
  visit(document.mDestChainType);
  visit(document.mDestChainIndex);
  visit(document.mDestDeviceIndex);
  visit(document.mDestParameterIndex);
  visit(document.mMin);
  visit(document.mMax);
  visit(document.mScaling);
}

}  // namespace

// ---- a mapping

TPlayerInstrumentParameterMapping::TPlayerInstrumentParameterMapping(TInstrumentParameterMapping* document)
    : mDestChainType(this, &document->mDestChainType),
      mDestChainIndex(this, &document->mDestChainIndex),
      mDestDeviceIndex(this, &document->mDestDeviceIndex),
      mDestParameterIndex(this, &document->mDestParameterIndex),
      mMin(this, &document->mMin),
      mMax(this, &document->mMax),
      mScaling(this, &document->mScaling),
      mpDocument(document) {
  // One handler serves all the members: whichever is edited, the whole mapping is applied again.
  ForEachMappingMember(*document, [this](auto& member) {
    member.template AddDidChangeNotifier<&TPlayerInstrumentParameterMapping::MarkChanged>(this);
  });
}

TPlayerInstrumentParameterMapping::~TPlayerInstrumentParameterMapping() {
  // Dereferences the document, which therefore has to be alive still when the mapping is
  // destroyed.
  ForEachMappingMember(*mpDocument, [this](auto& member) {
    member.template RemoveDidChangeNotifier<&TPlayerInstrumentParameterMapping::MarkChanged>(this);
  });
}

// A minimum above the maximum inverts the mapping: with 0.8 and 0.2, a curve result of 0.25 gives
// 0.25 * -0.6 + 0.8 = 0.65. The clamp keeps the result a valid normalised value.
float TPlayerInstrumentParameterMapping::Map(float macroNormalized) const {
  const float x = ApplyScalingCurve(macroNormalized, mScaling);
  return std::clamp(x * (mMax - mMin) + mMin, 0.0f, 1.0f);
}

// Only raises the flag, so several edits between two calls of ApplyChangedMappings cost a single
// application.
void TPlayerInstrumentParameterMapping::MarkChanged() { mChanged = true; }

// ---- a macro

namespace {

using TMappingHandOff = TPlayerSongHandOff<TPlayerInstrumentParameterMapping>;

// Room for a macro's mappings: twice as many and a few, so that insertions rarely hand over a
// larger list.
std::size_t MacroMappingRoom(std::size_t count) { return 2 * count + 8; }

// The mapping a list insertion's changed notification names; null for other codes.
TInstrumentParameterMapping* InsertedMapping(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return nullptr;
  }
  // The static cast relies on this being used for list notifications only; a node of another type
  // comes out as null.
  return dynamic_cast<TInstrumentParameterMapping*>(static_cast<TDocumentListElementEvent*>(sender)->Node());
}

}  // namespace

TPlayerInstrumentMacroParameter::TPlayerInstrumentMacroParameter(TPlayerInstrumentSongContext* song,
                                                                 TPlayerMacroOwner* owner,
                                                                 TInstrumentMacroParameter* macro)
    : mpSong(song), mpOwner(owner), mpMacro(macro) {
  TDocumentList<TInstrumentParameterMapping>& mappings = macro->Mappings();
  // Three mappings reserve 2 * 3 + 8 = 14 places, so eleven more can be inserted before a larger
  // list is needed.
  mMappings.reserve(MacroMappingRoom(static_cast<std::size_t>(mappings.Count())));
  // A separate atomic copy, because OnMappingInsertedPrepare needs the capacity on the inserting
  // thread, where the vector itself must not be touched.
  mMappingCapacity.store(mMappings.capacity(), std::memory_order_relaxed);
  for (int index = 0; index < mappings.Count(); ++index) {
    mMappings.emplace_back(new TPlayerInstrumentParameterMapping(mappings.At(index)));
  }
  // First: it runs on the inserting thread before the audio thread's half.
  mappings.AddedObservable().AddNotifier(this, &TPlayerInstrumentMacroParameter::OnMappingInsertedPrepare,
                                         TObservable::kDeliverDirect);
  mappings.AddedObservable().AddNotifier(this, &TPlayerInstrumentMacroParameter::OnMappingInserted);
  mappings.RemovedObservable().AddNotifier(this, &TPlayerInstrumentMacroParameter::OnMappingRemoved);
  macro->AudioValue().AddDidChangeNotifier<&TPlayerInstrumentMacroParameter::ApplyEveryMapping>(this);
}

TPlayerInstrumentMacroParameter::~TPlayerInstrumentMacroParameter() {
  // Undoes the constructor's subscriptions one for one; a notifier added there needs its removal
  // here.
  TDocumentList<TInstrumentParameterMapping>& mappings = mpMacro->Mappings();
  mappings.AddedObservable().RemoveNotifier(this, &TPlayerInstrumentMacroParameter::OnMappingInsertedPrepare);
  mappings.AddedObservable().RemoveNotifier(this, &TPlayerInstrumentMacroParameter::OnMappingInserted);
  mappings.RemovedObservable().RemoveNotifier(this, &TPlayerInstrumentMacroParameter::OnMappingRemoved);
  mpMacro->AudioValue().RemoveDidChangeNotifier<&TPlayerInstrumentMacroParameter::ApplyEveryMapping>(this);
}

float TPlayerInstrumentMacroParameter::NormalizedValue() const { return mpMacro->NormalizedAudioValue(); }

// The delay reaches the mappings indirectly: setting the value notifies ApplyEveryMapping, and
// ApplyMapping reads mLineDelay. This works only while the guard is in scope, and the guard then
// puts the previous delay back.
void TPlayerInstrumentMacroParameter::SetValueWithDelay(float normalized, int lineDelay) {
  const ScopedIntRestore restore(mLineDelay, lineDelay);
  mpMacro->SetAudioValueNormalized(normalized);
}

void TPlayerInstrumentMacroParameter::ApplyChangedMappings() {
  for (int index = 0; index < MappingCount(); ++index) {
    TPlayerInstrumentParameterMapping& mapping = Mapping(index);
    if (mapping.mChanged) {
      ApplyMapping(index);
      // Cleared even when ApplyMapping found no target, so a mapping to a missing device waits for
      // its next edit or for the macro's next change of value.
      mapping.mChanged = false;
    }
  }
}

// Leaves mChanged alone, so a mapping edited shortly before is applied once more by
// ApplyChangedMappings.
void TPlayerInstrumentMacroParameter::ApplyEveryMapping() {
  for (int index = 0; index < MappingCount(); ++index) {
    ApplyMapping(index);
  }
}

// Does the allocating half of an insertion: the audio mapping, the hand-off and, if needed, a
// larger list are created here so that the audio thread only has to move pointers.
void TPlayerInstrumentMacroParameter::OnMappingInsertedPrepare(TObservable* sender, int code) {
  TInstrumentParameterMapping* document = InsertedMapping(sender, code);
  if (!document) {
    return;
  }
  const TPtr<TPlayerInstrumentParameterMapping> mapping(new TPlayerInstrumentParameterMapping(document));
  // The document's list already holds the new mapping: the audio list needs room for as many.
  const auto count = static_cast<std::size_t>(mpMacro->Mappings().Count());
  // With room for 14, the fifteenth mapping brings along a list with room for 2 * 15 + 8 = 38.
  TMappingHandOff::TStorage* storage = count <= mMappingCapacity.load(std::memory_order_relaxed)
                                           ? nullptr
                                           : new TMappingHandOff::TStorage(MacroMappingRoom(count));
  mPreparedMappings.Push(new TMappingHandOff(document, mapping.Get(), storage));
}

void TPlayerInstrumentMacroParameter::OnMappingInserted(TObservable* sender, int code) {
  TInstrumentParameterMapping* document = InsertedMapping(sender, code);
  if (!document) {
    return;
  }
  const auto* event = static_cast<TDocumentListElementEvent*>(sender);
  // Asks for the hand-off by its document mapping, so that the entry inserted belongs to this very
  // event.
  TTakenHandOff<TPlayerInstrumentParameterMapping> taken =
      TakeHandOffOf<TPlayerInstrumentParameterMapping>(mPreparedMappings, document);
  if (!taken.mPlayer) {
    // Inserted without the inserting thread's half (not expected): made here.
    taken.mPlayer = new TPlayerInstrumentParameterMapping(document);
  }
  // Compared again because the capacity may have grown since the hand-off was prepared; a list
  // that is no larger stays unused.
  if (taken.mStorage && taken.mStorage->mPlayers.capacity() > mMappings.capacity()) {
    // The replaced storage leaves with the hand-off's last reference, through the GUI role.
    for (TPtr<TPlayerInstrumentParameterMapping>& mapping : mMappings) {
      taken.mStorage->mPlayers.push_back(std::move(mapping));
    }
    mMappings.swap(taken.mStorage->mPlayers);
    // Publishes the new room, so that the next preparation does not allocate another list
    // needlessly.
    mMappingCapacity.store(mMappings.capacity(), std::memory_order_relaxed);
  }
  const bool wasEmpty = mMappings.empty();
  // Keeps the position valid for the insert: with two mappings, index 5 appends at 2 and a
  // negative index goes to the front.
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(0, event->Index())), mMappings.size());
  mMappings.insert(mMappings.begin() + static_cast<std::ptrdiff_t>(at), std::move(taken.mPlayer));
  // Only the step from none to one can turn the owner's flag on, so later insertions skip the scan
  // of its macros. OnMappingRemoved does the same for the last one.
  if (wasEmpty && mpOwner) {
    mpOwner->UpdateMacrosMapped();
  }
}

void TPlayerInstrumentMacroParameter::OnMappingRemoved(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const int index = static_cast<TDocumentListElementEvent*>(sender)->Index();
  if (index < 0 || index >= MappingCount()) {
    return;
  }
  mMappings.erase(mMappings.begin() + index);
  if (mMappings.empty() && mpOwner) {
    mpOwner->UpdateMacrosMapped();
  }
}

TPlayerInstrumentParts* TPlayerInstrumentMacroParameter::Instrument() const {
  return mpOwner ? mpOwner->MacroInstrument() : nullptr;
}

// Scales the macro's present value and sends it to the kind of target the mapping names. The
// target methods check their own indices and do nothing when one does not fit.
void TPlayerInstrumentMacroParameter::ApplyMapping(int index) {
  if (index < 0 || index >= MappingCount()) {
    return;
  }
  TPlayerInstrumentParameterMapping& mapping = Mapping(index);
  const float value = mapping.Map(NormalizedValue());
  // -1 while the engine mixer processes the chains (and outside a playing song): at once.
  int framePosition = -1;
  int lineFrames = 0;
  if (mpSong) {
    const TPlayerSongEngine& engine = mpSong->SongEngine();
    framePosition = engine.mSamplesDoneInBlock;
    if (framePosition != -1 && mLineDelay >= 1) {
      // A delay of 64 at 6000 samples per line gives 64 / 256 * 6000 = 1500 frames; fractions are
      // cut off.
      lineFrames = static_cast<int>(std::trunc(mLineDelay * (1.0 / 256.0) * engine.TickTimeCounter().mSamplesPerLine));
    }
  }
  switch (mapping.mDestChainType.Value()) {
    case TInstrumentParameterMapping::kTargetChainModulationSet:
      ApplyToModulationSet(mapping, value, framePosition, lineFrames);
      break;
    case TInstrumentParameterMapping::kTargetChainSampleDsp:
      ApplyToSampleEffectChain(mapping, value, framePosition);
      break;
    case TInstrumentParameterMapping::kTargetChainPhraseScript:
      ApplyToPhraseScript(mapping, value, framePosition, lineFrames);
      break;
    default:
      // Leaves mLastValue untouched, since an unknown chain type has no target.
      return;
  }
  // Recorded whether or not the target existed, because the target methods report nothing back.
  mapping.mLastValue = value;
}

void TPlayerInstrumentMacroParameter::ApplyToModulationSet(const TPlayerInstrumentParameterMapping& mapping,
                                                           float value, int framePosition, int lineFrames) {
  const TPlayerInstrumentParts* instrument = Instrument();
  const TPlayerSampleModulationSet* set =
      instrument ? instrument->SampleGenerator().ModulationSet(mapping.mDestChainIndex) : nullptr;
  const int deviceIndex = mapping.mDestDeviceIndex;
  if (!set || deviceIndex < 0 || deviceIndex >= set->DeviceCount()) {
    return;
  }
  TPlayerSampleModulationDevice* device = set->Device(deviceIndex);
  TFilterDeviceParameter* parameter = MacroTargetParameterOf(device->Document(), mapping.mDestParameterIndex);
  if (!parameter) {
    return;
  }
  // Adds the position already reached in the block to the delay: 1500 frames of delay at position
  // 64 give 1564. The lower bound keeps the marker -1 out of the sum.
  const int frames = lineFrames + std::max(framePosition, 0);
  // At position 0 without a delay there is nothing to wait for, and the value is written directly.
  if (framePosition != -1 && frames > 0) {
    ScheduleModulationCommand(
        new TPlayerMacroModulationAutomationCommand(device, nullptr, mapping.mDestParameterIndex, value), frames);
    return;
  }
  parameter->SetAudioValueNormalized(value);
}

void TPlayerInstrumentMacroParameter::ApplyToSampleEffectChain(const TPlayerInstrumentParameterMapping& mapping,
                                                               float value, int framePosition) {
  const TPlayerInstrumentParts* instrument = Instrument();
  const TPlayerSampleDspDeviceChain* chain =
      instrument ? instrument->SampleGenerator().DeviceChain(mapping.mDestChainIndex) : nullptr;
  const int deviceIndex = mapping.mDestDeviceIndex;
  if (!chain || deviceIndex < 0 || deviceIndex >= chain->DeviceCount()) {
    return;
  }
  TDspDevice* device = chain->Device(deviceIndex);
  const int parameter = mapping.mDestParameterIndex;
  if (parameter < 0 || parameter >= device->ParameterCount()) {
    return;
  }
  if (framePosition != -1) {
    // The device receives the delay in 1/256 line, not in frames, so the converted length is not
    // passed to this method.
    device->SetParameterNormalizedAt(parameter, value, mLineDelay);
  } else {
    device->Parameter(parameter)->SetAudioValueNormalized(value);
  }
}

void TPlayerInstrumentMacroParameter::ApplyToPhraseScript(const TPlayerInstrumentParameterMapping& mapping,
                                                          float value, int framePosition, int lineFrames) {
  const TPlayerInstrumentParts* instrument = Instrument();
  const int phraseIndex = mapping.mDestChainIndex;
  // The chain index selects the phrase here. Its script device is the only device, so any device
  // index but 0 is refused.
  if (!instrument || mapping.mDestDeviceIndex != 0 || phraseIndex < 0 ||
      phraseIndex >= instrument->PhraseGenerator().PhraseCount()) {
    return;
  }
  TPlayerInstrumentPhrase* phrase = instrument->PhraseGenerator().Phrase(phraseIndex);
  TFilterDeviceParameter* parameter =
      phrase && phrase->Document() ? MacroTargetParameterOf(&phrase->Document()->ScriptDevice(), mapping.mDestParameterIndex)
                                   : nullptr;
  if (!parameter) {
    return;
  }
  // Unlike for a modulation set, the position in the block alone does not defer the write. A short
  // delay can also truncate to nothing: 1 / 256 of a 200-sample line is 0 frames, and the value is
  // then written at once.
  if (framePosition != -1 && mLineDelay > 0 && lineFrames > 0) {
    ScheduleModulationCommand(
        new TPlayerMacroModulationAutomationCommand(nullptr, phrase, mapping.mDestParameterIndex, value), lineFrames);
    return;
  }
  parameter->SetAudioValueNormalized(value);
}

void TPlayerInstrumentMacroParameter::ScheduleModulationCommand(TCommand* command, int frames) {
  if (!command || !mpSong) {
    return;
  }
  const TPlayerInstrumentParts* instrument = Instrument();
  // An instrument with sample effect chains and an output track has the command scheduled on that
  // track; otherwise the engine takes it with the exact frame count.
  if (instrument && instrument->SampleGenerator().SampleEffectChainCount() > 0) {
    if (TPlayerTrack* track = instrument->SampleGenerator().GetOutputTrack()) {
      // Rounds down to the grid: 100 frames become 96, and anything below 16 becomes 0.
      mpSong->ScheduleOnTrack(*track, command, frames & ~(kMacroScheduleGrid - 1));
      return;
    }
  }
  mpSong->SongEngine().ScheduleAutomationCommand(command, frames);
}

// ---- the command

TPlayerMacroModulationAutomationCommand::TPlayerMacroModulationAutomationCommand(
    TPlayerSampleModulationDevice* modulationDevice, TPlayerInstrumentPhrase* scriptPhrase, int parameter,
    float normalized)
    : mpModulationDevice(modulationDevice),
      mpScriptPhrase(scriptPhrase),
      mParameter(parameter),
      mNormalized(normalized) {}

// Looks the parameter up when the command runs, not when it is scheduled, because the device's
// parameters may have changed in between.
TFilterDeviceParameter* TPlayerMacroModulationAutomationCommand::TargetParameter() const {
  if (mpModulationDevice) {
    return MacroTargetParameterOf(mpModulationDevice->Document(), mParameter);
  }
  // A phrase with a negative index in its generator yields no target, so a command still waiting
  // for it has no effect.
  if (mpScriptPhrase && mpScriptPhrase->IndexInGenerator() >= 0 && mpScriptPhrase->Document()) {
    return MacroTargetParameterOf(&mpScriptPhrase->Document()->ScriptDevice(), mParameter);
  }
  return nullptr;
}

void TPlayerMacroModulationAutomationCommand::Execute() {
  if (TFilterDeviceParameter* parameter = TargetParameter()) {
    parameter->SetAudioValueNormalized(mNormalized);
  }
}
