/*
 * Keeps an instrument's ordered phrase list in step with what refers to phrases by position: the
 * keymap entries, the instrument's mappings and the pattern commands, which count from 1.
 * Structural methods change the list and rewrite those references under a queue flush hold, while
 * list notifiers refresh the selection, the script error flag and the active program. Playback
 * mode and selected index determine the program number, and SetActivePhraseProgram works in the
 * other direction behind a guard flag. Programs can also be posted to the GUI role or handed to a
 * registered player function under a spin lock.
 */
#include "model/phrase/InstrumentPhraseGenerator.h"

#include "base/core/AssignIfChanged.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/values/Range.h"
#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "model/GlobalSongData.h"
#include "model/SongContext.h"
#include "model/pattern/InstrumentCommandOperationFilter.h"
#include "model/pattern/PatternPool.h"
#include "model/phrase/PhraseInstrumentContext.h"

#include <algorithm>

namespace {

constexpr float kPhraseGeneratorManeuverMergeInterval = 0.0f;

// Takes any node, because deleting and swapping phrases also name a step on the pattern pool.
void NamePhraseGeneratorStep(TDocumentNode& node, const char16_t* name) {
  node.SetManeuverName(ExpandProductPlaceholders(TString(name)), kPhraseGeneratorManeuverMergeInterval);
}

// Two uppercase hexadecimal digits: 10 gives 0A and 31 gives 1F. Default phrase names and the
// labels of empty programs share this form.
TString PhraseGeneratorNumber(int value) { return IntToString(value, TString(u"%.2X")); }

// The pattern command that names a phrase by its number (index + 1).
constexpr TCharacterPair kPhraseCommand = MakeCharacterPair('0', 'Z');

}  // namespace

// The phrase's accessor of its generator by the generator's own type, for the layers above: built
// beside the generator, so that the phrase does not include it.
TInstrumentPhraseGenerator* TInstrumentPhrase::OwningGenerator() const {
  // A phrase's parent is the list and the list's parent is the generator. A phrase that is in no
  // list, or in a list held by something else, gives null.
  const TDocumentNode* list = Parent();
  return list ? dynamic_cast<TInstrumentPhraseGenerator*>(list->Parent()) : nullptr;
}

TInstrumentPhraseGenerator::TInstrumentPhraseGenerator()
    : mpPhrases(new TDocumentList<TInstrumentPhrase>()), mpPhraseMap(new TInstrumentPhraseMap()) {
  // The playback sync and the selected index are stored in the document but registered without
  // kUndoable, unlike the mode, the phrases and the map. RecordUnrecordedValuesAsTheyAre deals
  // with these two.
  AddObservableMember(mPlaybackSync, LUMBO_MEMBER_ELEMENT_NAME(mPlaybackSync), kXmlReadWrite);
  AddObservableMember(mPlaybackMode, LUMBO_MEMBER_ELEMENT_NAME(mPlaybackMode), kXmlReadWrite | kUndoable);
  AddObservableMember(mSelectedPhraseIndex, LUMBO_MEMBER_ELEMENT_NAME(mSelectedPhraseIndex), kXmlReadWrite);
  AddNodeMember(mpPhrases.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpPhrases), kXmlReadWrite | kUndoable);
  AddNodeMember(mpPhraseMap.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpPhraseMap), kXmlReadWrite | kUndoable);
  InitTypeName();
  mSelectedPhraseIndex.AddDidChangeNotifier<&TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged>(
      this, TObservable::kDeliverDirect);
  mPlaybackMode.AddDidChangeNotifier<&TInstrumentPhraseGenerator::UpdateActivePhraseProgram>(
      this, TObservable::kDeliverDirect);
  mpPhrases->AddedObservable().AddNotifier(this, &TInstrumentPhraseGenerator::OnPhraseAdded,
                                           TObservable::kDeliverDirect);
  mpPhrases->RemovedObservable().AddNotifier(this, &TInstrumentPhraseGenerator::OnPhraseRemoved,
                                             TObservable::kDeliverDirect);
  mpPhrases->SwappedObservable().AddDidChangeNotifier<&TInstrumentPhraseGenerator::AfterListChange>(
      this, TObservable::kDeliverDirect);
  // No notifier has fired yet, so the first program value is computed here; with an empty list it
  // is kNoPhraseProgram.
  UpdateActivePhraseProgram();
}

TInstrumentPhraseGenerator::~TInstrumentPhraseGenerator() {
  mSelectedPhraseIndex.RemoveDidChangeNotifier<&TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged>(
      this);
  mPlaybackMode.RemoveDidChangeNotifier<&TInstrumentPhraseGenerator::UpdateActivePhraseProgram>(this);
  mpPhrases->AddedObservable().RemoveNotifier(this, &TInstrumentPhraseGenerator::OnPhraseAdded);
  mpPhrases->RemovedObservable().RemoveNotifier(this, &TInstrumentPhraseGenerator::OnPhraseRemoved);
  mpPhrases->SwappedObservable().RemoveDidChangeNotifier<&TInstrumentPhraseGenerator::AfterListChange>(this);
  // The phrases are counted objects and may be held elsewhere after the generator is gone, so
  // their notifiers must not keep pointing at it.
  for (int i = 0; i < mpPhrases->Count(); ++i) {
    WatchPhrase(*mpPhrases->At(i), false);
  }
}

TPhraseInstrumentContext* TInstrumentPhraseGenerator::OwningInstrument() const {
  return FindOwningInstrumentContext(this);
}

TSongContext* TInstrumentPhraseGenerator::OwningSong() const { return OwningSongContext(*this); }

// Null when the generator belongs to no song; callers then skip the rewriting of pattern commands.
TPatternPool* TInstrumentPhraseGenerator::OwningPatternPool() const {
  const TSongContext* song = OwningSong();
  return song ? song->FindPatternPool() : nullptr;
}

void TInstrumentPhraseGenerator::OnBeforeLoading() {
  TDocumentNode::OnBeforeLoading();
  RecordUnrecordedValuesAsTheyAre();
}

void TInstrumentPhraseGenerator::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  const int count = mpPhrases->Count();
  // A loaded index past the end becomes the last phrase, or -1 when the list is empty. A negative
  // index becomes 0 as soon as there is a phrase to select.
  if (mSelectedPhraseIndex.Value() >= count) {
    mSelectedPhraseIndex = count - 1;
  } else if (mSelectedPhraseIndex.Value() < 0 && count > 0) {
    mSelectedPhraseIndex = 0;
  }
  // AfterListChange and OnPhraseScriptStateChanged skip these updates during loading, so they are
  // made up for here, once the list is complete and the index is corrected.
  UpdateScriptErrorState();
  UpdateSelectedPhraseReference();
  UpdateActivePhraseProgram();
  // Comes last so that it sees the corrected index rather than the one read from the document.
  RecordUnrecordedValuesAsTheyAre();
}

void TInstrumentPhraseGenerator::RecordUnrecordedValuesAsTheyAre() {
  RecordValueAsItIs(mPlaybackSync);
  RecordValueAsItIs(mSelectedPhraseIndex);
}

// ---- selection

void TInstrumentPhraseGenerator::SelectPhrase(int index) {
  // Returns before any notification when the index is already set. The index is not checked
  // against the list; -1 selects nothing.
  if (index == mSelectedPhraseIndex.Value()) {
    return;
  }
  // Announced before the index changes. The matching kDidChange comes from
  // UpdateSelectedPhraseReference, which the notifier on the index calls, and only if a different
  // phrase is then selected.
  mSelectedPhraseChanged.Notify(TObservable::kWillChange);
  mSelectedPhraseIndex = index;
  int mapping = -1;
  if (index != -1) {
    const TDocumentList<TInstrumentPhraseMapping>& mappings = mpPhraseMap->Mappings();
    for (int i = 0; i < mappings.Count(); ++i) {
      // The first mapping that plays the phrase is selected along with it. A phrase without one,
      // like index -1, clears the selected mapping.
      if (mappings.At(i)->mPhraseIndex.Value() == index) {
        mapping = i;
        break;
      }
    }
  }
  mpPhraseMap->SelectMapping(mapping);
}

void TInstrumentPhraseGenerator::UpdateSelectedPhraseReference() {
  TInstrumentPhrase* selected = GetSelectedPhrase();
  // Compares the phrase itself, not its index. If index 2 is selected and a phrase is inserted at
  // 0, the index stays 2 but another phrase now stands there, and listeners need to hear of it.
  if (!AssignIfChanged(mpSelectedPhrase, selected)) {
    return;
  }
  mSelectedPhraseChanged.Notify(TObservable::kDidChange);
}

void TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged() {
  UpdateSelectedPhraseReference();
  UpdateActivePhraseProgram();
}

// ---- the list handler

void TInstrumentPhraseGenerator::WatchPhrase(TInstrumentPhrase& phrase, bool watch) {
  TInstrumentPhraseScriptDevice& script = phrase.ScriptDevice();
  TObservable* const scriptStates[] = {&phrase.mPlaybackMode, &script.CompileError(), &script.RuntimeError()};
  // The name notifier stands for all four registrations, which are added and removed together.
  // Asking for the state a phrase is already in therefore does nothing, so no notifier is
  // registered twice.
  const bool watching = phrase.mName.HasNotifier(this, &TInstrumentPhraseGenerator::OnPhraseNameChanged);
  if (watch == watching) {
    return;
  }
  if (watch) {
    phrase.mName.AddNotifier(this, &TInstrumentPhraseGenerator::OnPhraseNameChanged, TObservable::kDeliverDirect);
    for (TObservable* state : scriptStates) {
      state->AddNotifier(this, &TInstrumentPhraseGenerator::OnPhraseScriptStateChanged, TObservable::kDeliverDirect);
    }
  } else {
    phrase.mName.RemoveNotifier(this, &TInstrumentPhraseGenerator::OnPhraseNameChanged);
    for (TObservable* state : scriptStates) {
      state->RemoveNotifier(this, &TInstrumentPhraseGenerator::OnPhraseScriptStateChanged);
    }
  }
}

void TInstrumentPhraseGenerator::AfterListChange() {
  mHasPhrases = mpPhrases->Count() > 0;
  // While loading, the list may still be shorter than the stored index demands, and clamping now
  // would lose that index. OnAfterLoading does this work at the end instead.
  if (!IsLoading()) {
    if (mSelectedPhraseIndex.Value() >= mpPhrases->Count()) {
      mSelectedPhraseIndex = mpPhrases->Count() - 1;
    }
    UpdateScriptErrorState();
    // Called even if the index did not change, since inserting or swapping can put a different
    // phrase under the same index.
    UpdateSelectedPhraseReference();
    UpdateActivePhraseProgram();
  }
  // Sent during loading too, as is the update of mHasPhrases above.
  mPhrasesChanged.Notify(TObservable::kDidChange);
}

// Acts only after the change, and watches the phrase before AfterListChange tells listeners about
// the new list.
void TInstrumentPhraseGenerator::OnPhraseAdded(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  if (auto* event = dynamic_cast<TDocumentListElementEvent*>(sender)) {
    if (auto* phrase = dynamic_cast<TInstrumentPhrase*>(event->Node())) {
      WatchPhrase(*phrase, true);
    }
  }
  AfterListChange();
}

void TInstrumentPhraseGenerator::OnPhraseRemoved(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  if (auto* event = dynamic_cast<TDocumentListElementEvent*>(sender)) {
    if (auto* phrase = dynamic_cast<TInstrumentPhrase*>(event->Node())) {
      WatchPhrase(*phrase, false);
    }
  }
  AfterListChange();
}

void TInstrumentPhraseGenerator::OnPhraseNameChanged(TObservable* sender, int code) {
  // Both the announcement and the completion are forwarded with their own code, so a rename also
  // counts as a change of the phrase list.
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mPhraseNamesChanged.Notify(code);
    mPhrasesChanged.Notify(code);
  }
}

void TInstrumentPhraseGenerator::OnPhraseScriptStateChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && !IsLoading()) {
    UpdateScriptErrorState();
  }
}

void TInstrumentPhraseGenerator::UpdateScriptErrorState() {
  bool errors = false;
  for (int i = 0; i < mpPhrases->Count() && !errors; ++i) {
    const TInstrumentPhrase& phrase = *mpPhrases->At(i);
    // An error counts only while the phrase is in script mode. Switching a faulty phrase to
    // another mode clears the flag, which is why WatchPhrase also observes the playback mode.
    errors = phrase.mPlaybackMode.EnumValue() == TInstrumentPhrase::kPlaybackModeScript &&
             (phrase.ScriptDevice().HasCompileError() || phrase.ScriptDevice().HasRuntimeError());
  }
  mHasScriptErrors = errors;
}

// ---- references

void TInstrumentPhraseGenerator::ShiftPhraseReferences(int first, int last, int delta) {
  // The range is inclusive and uses the indices from before the list changed. The generator's own
  // map is shifted even without an owning instrument; the instrument's mappings and the pattern
  // commands need one.
  mpPhraseMap->ShiftPhraseIndices(first, last, delta);
  TPhraseInstrumentContext* instrument = OwningInstrument();
  if (!instrument) {
    return;
  }
  instrument->ShiftPhraseMappings(TRange<int>(first, last), delta);
  if (TPatternPool* pool = OwningPatternPool()) {
    // The pool counts values modulo 256: 255 moves them down by one.
    pool->ShiftPhraseReferences(instrument->InstrumentIndex(), first, last, delta < 0 ? 256 + delta : delta);
  }
}

void TInstrumentPhraseGenerator::RenumberDefaultPhraseNames() {
  for (int i = 0; i < mpPhrases->Count(); ++i) {
    TInstrumentPhrase& phrase = *mpPhrases->At(i);
    // Names that do not pass this test are left alone. A default name follows its position, so the
    // phrase at index 9 becomes Phrase 0A.
    if (TInstrumentPhrase::IsNumberedPhraseName(phrase.mName.Value())) {
      phrase.mName = TString(u"Phrase ") + PhraseGeneratorNumber(i + 1);
    }
  }
}

// ---- structure

TInstrumentPhrase* TInstrumentPhraseGenerator::InsertPhrase(int index) {
  NamePhraseGeneratorStep(*this, u"Insert Phrase");
  // Held until the method returns, so it spans the list change as well as the rewriting of the
  // references.
  const TQueueFlushHold hold(kThreadRoleGui);
  const int oldCount = mpPhrases->Count();
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  phrase->mName = TString(u"Phrase ") + PhraseGeneratorNumber(index + 1);
  phrase->ApplyPreset(0);
  // Set after the preset, so the song's value is the one that remains in the new phrase.
  if (const TSongContext* song = OwningSong()) {
    phrase->mLinesPerBeat = song->GlobalSongData().mLinesPerBeat.Value();
  }
  mpPhrases->InsertNode(phrase.Get(), index);
  // Inserting at 2 into five phrases moves the old phrases 2 to 4 up, so references to 2 through 4
  // gain one. Appending moves nothing. The selected index is not shifted here.
  if (index != oldCount) {
    ShiftPhraseReferences(index, oldCount - 1, +1);
  }
  RenumberDefaultPhraseNames();
  return mpPhrases->At(index);
}

TInstrumentPhrase* TInstrumentPhraseGenerator::DuplicatePhrase(int index, int target) {
  NamePhraseGeneratorStep(*this, u"Duplicate Phrase");
  const TQueueFlushHold hold(kThreadRoleGui);
  TInstrumentPhrase* source = mpPhrases->At(index);
  if (!source) {
    return nullptr;
  }
  // The pointer keeps the clone alive until the list holds it, and releases it on the early
  // return.
  const TPtr<TDocumentNode> cloned = source->Clone();
  auto* copy = dynamic_cast<TInstrumentPhrase*>(cloned.Get());
  if (!copy) {
    return nullptr;
  }
  TDocumentList<TInstrumentPhraseScriptParameter>& parameters = copy->ScriptDevice().InputParameters();
  for (int i = 0; i < parameters.Count(); ++i) {
    TDocumentList<TMidiMapping>& mappings = parameters.At(i)->MidiMappings();
    if (mappings.Count() > 0) {
      mappings.RemoveAt(mappings.Count() - 1);
    }
  }
  const TString& name = source->mName.Value();
  // The mark is added once: Bass becomes #Bass, and a copy of #Bass keeps its name. An empty name
  // stays empty.
  if (!name.IsEmpty() && !name.StartsWith(TString(u"#"))) {
    copy->mName = TString(u"#") + name;
  }
  const int oldCount = mpPhrases->Count();
  // A target of -1 means directly behind the source.
  if (target == -1) {
    target = index + 1;
  }
  const bool sourceWasSelected = mSelectedPhraseIndex.Value() == index;
  mpPhrases->InsertNode(copy, target);
  if (target != oldCount) {
    ShiftPhraseReferences(target, oldCount - 1, +1);
  }
  if (sourceWasSelected) {
    // The selection moves to the copy only if the source was selected. It follows the shift
    // because SelectPhrase looks up the mapping by phrase index, and the mappings must already
    // carry the new numbers.
    SelectPhrase(target);
  }
  RenumberDefaultPhraseNames();
  return copy;
}

void TInstrumentPhraseGenerator::DeletePhrase(int index) {
  NamePhraseGeneratorStep(*this, u"Delete Phrase");
  const TQueueFlushHold hold(kThreadRoleGui);
  const int count = mpPhrases->Count();
  int selection = -1;
  if (count > 1) {
    // The upper bound count - 2 is the last index once the phrase is gone. Deleting the selected
    // phrase 4 of five selects 3; deleting the selected phrase 0 keeps 0, where the old phrase 1
    // then lands. Deleting the only phrase selects nothing.
    selection = std::clamp(index == mSelectedPhraseIndex.Value() ? index - 1 : index, 0, count - 2);
  }
  SelectPhrase(selection);
  TDocumentList<TInstrumentPhraseMapping>& mappings = mpPhraseMap->Mappings();
  // Runs backwards so that removing an entry does not move those still to be visited.
  for (int i = mappings.Count() - 1; i >= 0; --i) {
    if (mappings.At(i)->mPhraseIndex.Value() == index) {
      mappings.RemoveAt(i);
    }
  }
  TPhraseInstrumentContext* instrument = OwningInstrument();
  if (instrument) {
    instrument->RemovePhraseMappings(index);
    if (TPatternPool* pool = OwningPatternPool()) {
      NamePhraseGeneratorStep(*pool, u"Remove Phrase Reference in Pattern");
      // Pattern commands count phrases from 1, hence index + 1. References to the deleted phrase
      // must go before the shift below, which gives its number to the phrase that follows.
      pool->ClearCommandReferences(
          kPhraseCommand, TInstrumentCommandOperationFilter(instrument->InstrumentIndex()), index + 1);
    }
  }
  mpPhrases->RemoveAt(index);
  // The count is already one lower here, so equality means the last phrase was removed and nothing
  // moved. Deleting index 2 of five shifts references to 3 and 4 down to 2 and 3.
  if (index != mpPhrases->Count()) {
    ShiftPhraseReferences(index + 1, count - 1, -1);
  }
  RenumberDefaultPhraseNames();
}

void TInstrumentPhraseGenerator::SwapPhrases(int first, int second) {
  NamePhraseGeneratorStep(*this, u"Swap Phrases");
  const TQueueFlushHold hold(kThreadRoleGui);
  mpPhrases->SwapElements(first, second);
  TDocumentList<TInstrumentPhraseMapping>& mappings = mpPhraseMap->Mappings();
  for (int i = 0; i < mappings.Count(); ++i) {
    TObservableBaseType<int>& phrase = mappings.At(i)->mPhraseIndex;
    // One pass with exclusive branches: an entry just changed from first to second is not changed
    // back.
    if (phrase.Value() == first) {
      phrase = second;
    } else if (phrase.Value() == second) {
      phrase = first;
    }
  }
  if (TPhraseInstrumentContext* instrument = OwningInstrument()) {
    instrument->SwapPhraseScriptMappings(first, second);
    if (TPatternPool* pool = OwningPatternPool()) {
      NamePhraseGeneratorStep(*pool, u"Swap Phrase References in Pattern");
      pool->SwapCommandReferences(kPhraseCommand,
                                  TInstrumentCommandOperationFilter(instrument->InstrumentIndex()), first + 1,
                                  second + 1);
    }
  }
  // The selection follows the phrase to its new position, so the same phrase stays selected.
  if (mSelectedPhraseIndex.Value() == first) {
    SelectPhrase(second);
  } else if (mSelectedPhraseIndex.Value() == second) {
    SelectPhrase(first);
  }
  RenumberDefaultPhraseNames();
}

void TInstrumentPhraseGenerator::MovePhrase(int from, int to) {
  NamePhraseGeneratorStep(*this, u"Move Phrase");
  const TQueueFlushHold hold(kThreadRoleGui);
  // Made of neighbouring swaps, so each step carries references and selection along and the
  // phrases in between keep their order. Moving 1 to 3 swaps 1 with 2, then 2 with 3; moving 3 to
  // 1 swaps 2 with 3, then 1 with 2. Equal positions run no swap.
  if (from < to) {
    for (int k = from; k < to; ++k) {
      SwapPhrases(k, k + 1);
    }
  } else {
    for (int k = from; k > to; --k) {
      SwapPhrases(k - 1, k);
    }
  }
}

// ---- host programs

TString TInstrumentPhraseGenerator::PhraseProgramName(int program) const {
  // The two special programs are tested before the phrase numbers, so they win over a phrase at
  // the same number. Phrase programs count from 1, and a number past the list, such as 10 with
  // five phrases, reads 0A - Empty.
  if (program == kNoPhraseProgram) {
    return TString(u"No Phrase");
  }
  if (program == kKeymapProgram) {
    return TString(u"Phrase Keymap");
  }
  if (program >= 1 && program <= mpPhrases->Count()) {
    return mpPhrases->At(program - 1)->GetDisplayName();
  }
  return PhraseGeneratorNumber(program) + TString(u" - Empty");
}

void TInstrumentPhraseGenerator::SetActivePhraseProgram(int program) {
  // Setting the mode and the index below triggers UpdateActivePhraseProgram, which would replace
  // the requested program with a derived one. The earlier flag value is restored rather than
  // cleared, so a nested call does not lift the guard of the outer one.
  const bool wasApplying = mApplyingProgram;
  mApplyingProgram = true;
  try {
    mActivePhraseProgram = program;
    if (program == kNoPhraseProgram) {
      mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackOff);
    } else if (program == kKeymapProgram) {
      mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
    } else {
      mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackSelective);
      // A program past the end selects the last phrase: 7 with five phrases gives index 4, while
      // the active program still reads 7. An empty list gives -1.
      mSelectedPhraseIndex = std::min(program, mpPhrases->Count()) - 1;
    }
    UpdateSelectedPhraseReference();
  } catch (...) {
    // Without this, an exception would leave the flag set and later changes would no longer update
    // the active program.
    mApplyingProgram = wasApplying;
    throw;
  }
  mApplyingProgram = wasApplying;
}

namespace {

// A program change for the GUI role: a command class of its own, so that the post takes command
// memory alone (a function object that holds a counted reference lives on the heap).
class TApplyPhraseProgramCommand : public TCommand {
public:
  TApplyPhraseProgramCommand(TInstrumentPhraseGenerator* generator, int program)
      : mGenerator(generator), mProgram(program) {}
  void Execute() override { mGenerator->SetActivePhraseProgram(mProgram); }

private:
  // The counted reference keeps the generator alive until the command has run or is discarded.
  TPtr<TInstrumentPhraseGenerator> mGenerator;
  int mProgram;
};

}  // namespace

void TInstrumentPhraseGenerator::PostActivePhraseProgram(int program) {
  // Without a communicator the program change is dropped, and the caller is not told.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TApplyPhraseProgramCommand(this, program));
  }
}

void TInstrumentPhraseGenerator::SetPlayerProgramFunction(TPlayerProgramFunction function, void* receiver) {
  // Function and receiver change together under the lock, so a sender cannot pair one with the
  // other's predecessor.
  TSpinLockGuard guard(&mPlayerProgramLock);
  mpPlayerProgramFunction = function;
  mpPlayerProgramReceiver = receiver;
}

void TInstrumentPhraseGenerator::ResetPlayerProgramFunction(void* receiver) {
  TSpinLockGuard guard(&mPlayerProgramLock);
  // Only the registered receiver can clear the entry, so a late reset from an earlier receiver
  // leaves its successor in place.
  if (mpPlayerProgramReceiver == receiver) {
    mpPlayerProgramFunction = nullptr;
    mpPlayerProgramReceiver = nullptr;
  }
}

bool TInstrumentPhraseGenerator::SendProgramToPlayer(int program) {
  TSpinLockGuard guard(&mPlayerProgramLock);
  if (!mpPlayerProgramFunction) {
    return false;
  }
  // Called with the lock held, so once ResetPlayerProgramFunction has returned, no call into that
  // receiver is still running. The function should therefore be short and must not set or reset
  // the registration itself.
  mpPlayerProgramFunction(mpPlayerProgramReceiver, program);
  return true;
}

void TInstrumentPhraseGenerator::UpdateActivePhraseProgram() {
  // SetActivePhraseProgram has already stored the program it was given.
  if (mApplyingProgram) {
    return;
  }
  int program = kNoPhraseProgram;
  if (mpPhrases->Count() > 0) {
    switch (mPlaybackMode.EnumValue()) {
      case TInstrumentTypes::kPhrasePlaybackSelective:
        // Index 0 is program 1, and no selection gives 0; the maximum keeps lower indices from
        // going below that. An empty list does not get here and reports kNoPhraseProgram in each
        // mode.
        program = std::max(mSelectedPhraseIndex.Value(), -1) + 1;
        break;
      case TInstrumentTypes::kPhrasePlaybackKeymap:
        program = kKeymapProgram;
        break;
      default:
        break;
    }
  }
  mActivePhraseProgram = program;
}
