/*
 * Keeps the audio side's phrase mirrors, playback mode and selected index in step with the
 * document, and answers which phrase a note starts. List edits in the document become closures
 * that PostListEdit runs on the Audio role, where the mirror list and the phrase players' indexes
 * change together. Programs flow the other way: SetActivePhraseProgram moves itself to the Audio
 * role, changes mode and selection there, and a GUI command then writes the latest pair into the
 * document. Two atomics carry that pair, and a pending mark keeps a burst of programs to one
 * queued command.
 */
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"

#include "base/core/RelaxedAccess.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "model/InstrumentTypes.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/PlayerSongEngine.h"
#include "player/common/PlayerListSwap.h"
#include "player/instrument/PlayerInstrumentParts.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/instrument/PlayerPhraseGeneratorCommands.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/phrases/PlayerInstrumentPhraseMap.h"

#include <algorithm>
#include <functional>
#include <utility>

TPlayerInstrumentPhraseGenerator::TPlayerInstrumentPhraseGenerator(TPlayerInstrumentSongContext* song,
                                                                   TPlayerInstrumentParts* instrument,
                                                                   TInstrumentPhraseGenerator* generator)
    : mSelectedPhraseIndex(generator->mSelectedPhraseIndex.Value()),
      mPlaybackMode(static_cast<int>(generator->mPlaybackMode.Value())),
      mPlaybackSync(this, &generator->mPlaybackSync),
      mpSong(song),
      mpInstrument(instrument),
      mpDocument(generator) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpPhraseMap = new TPlayerInstrumentPhraseMap(song, this, &generator->PhraseMap());
  TDocumentList<TInstrumentPhrase>& phrases = generator->Phrases();
  phrases.AddedObservable().AddNotifier(this, &TPlayerInstrumentPhraseGenerator::OnPhraseAdded,
                                        TObservable::kDeliverDirect);
  phrases.RemovedObservable().AddNotifier(this, &TPlayerInstrumentPhraseGenerator::OnPhraseRemoved,
                                          TObservable::kDeliverDirect);
  phrases.SwappedObservable().AddNotifier(this, &TPlayerInstrumentPhraseGenerator::OnPhrasesSwapped,
                                          TObservable::kDeliverDirect);
  // The index and the mode are plain ints with two sources: these notifiers copy the document's
  // values in, and SetActivePhraseProgram sets them from a program.
  generator->mSelectedPhraseIndex
      .AddDidChangeNotifier<&TPlayerInstrumentPhraseGenerator::CopySelectedPhraseIndex>(this);
  generator->SelectedPhraseObservable()
      .AddDidChangeNotifier<&TPlayerInstrumentPhraseGenerator::FollowSelectedPhrase>(this);
  generator->mPlaybackMode.AddDidChangeNotifier<&TPlayerInstrumentPhraseGenerator::CopyPlaybackMode>(this);
  generator->mPlaybackSync.AddDidChangeNotifier<&TPlayerInstrumentPhraseGenerator::FollowPlaybackSync>(this);
  // Room for the phrases a song usually holds, so that insertions on the Audio role rarely
  // grow the list.
  mPhrases.reserve(static_cast<std::size_t>(std::max(phrases.Count(), kReservedPhrases)));
  for (int index = 0; index < phrases.Count(); ++index) {
    InsertPhrase(index);
  }
  // Installed last: from here on a program can arrive from another thread, and the phrase list and
  // the key map are already filled.
  generator->SetPlayerProgramFunction(&TPlayerInstrumentPhraseGenerator::ReceiveProgram, this);
}

TPlayerInstrumentPhraseGenerator::~TPlayerInstrumentPhraseGenerator() { ReleaseDocumentProgramEntry(); }

void TPlayerInstrumentPhraseGenerator::ReleaseDocumentProgramEntry() { mpDocument->ResetPlayerProgramFunction(this); }

// The cast must name the very type whose pointer was installed as the receiver: with two base
// classes, a pointer to a base may hold a different address.
void TPlayerInstrumentPhraseGenerator::ReceiveProgram(void* receiver, int program) {
  static_cast<TPlayerInstrumentPhraseGenerator*>(receiver)->SetActivePhraseProgram(program);
}

int TPlayerInstrumentPhraseGenerator::IndexOfPhrase(const TPlayerInstrumentPhrase& phrase) const {
  for (int index = 0; index < PhraseCount(); ++index) {
    if (Phrase(index) == &phrase) {
      return index;
    }
  }
  return -1;
}

int TPlayerInstrumentPhraseGenerator::OwnerInstrumentIndex() const {
  return mpInstrument ? mpInstrument->Index() : -1;
}

// A given phrase value overrides the playback mode, so a phrase number or 127 finds a phrase even
// while the mode is off. With five phrases, value 3 gives index 2 and value 40 gives min(40, 5) -
// 1 = 4, the last one.
TPlayerInstrumentPhrase* TPlayerInstrumentPhraseGenerator::PhraseFor(int note, int phraseValue) const {
  const auto fromMap = [this, note]() -> TPlayerInstrumentPhrase* {
    const TPlayerInstrumentPhraseMapping* mapping = mpPhraseMap->FindMapping(note);
    return mapping ? mapping->Phrase() : nullptr;
  };
  if (phraseValue < 0) {
    switch (mPlaybackMode) {
      case TInstrumentTypes::kPhrasePlaybackSelective:
        return SelectedPhrase();
      case TInstrumentTypes::kPhrasePlaybackKeymap:
        return fromMap();
      default:
        return nullptr;
    }
  }
  if (phraseValue == 0) {
    return nullptr;
  }
  if (phraseValue <= 126) {
    // An empty list must be caught first: the clamp would give min(value, 0) - 1 = -1, and
    // Phrase() does not check its index.
    return mPhrases.empty() ? nullptr : Phrase(std::min(phraseValue, PhraseCount()) - 1);
  }
  return fromMap();
}

// The index and the list are updated by separate messages, and an empty list leaves the index at
// -1, so the range is checked at each call.
TPlayerInstrumentPhrase* TPlayerInstrumentPhraseGenerator::SelectedPhrase() const {
  const int index = mSelectedPhraseIndex;
  return index >= 0 && index < PhraseCount() ? Phrase(index) : nullptr;
}

int TPlayerInstrumentPhraseGenerator::ScriptPhraseCount() const {
  return static_cast<int>(std::count_if(mPhrases.begin(), mPhrases.end(), [](const TPtr<TPlayerInstrumentPhrase>& phrase) {
    return phrase->PlaybackMode() == TInstrumentPhrase::kPlaybackModeScript;
  }));
}

void TPlayerInstrumentPhraseGenerator::SetActivePhraseProgram(int program) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Off the Audio role nothing is changed here: the posted command calls this method again on the
  // Audio role, where it takes the path below.
  if (CurrentThreadRole() != kThreadRoleAudio) {
    if (communicator) {
      communicator->PostCommand(kThreadRoleAudio, new TPlayerPhraseGeneratorSetActivePhraseProgramCommand(this, program));
    }
    return;
  }
  constexpr int kNoPhraseProgram = 0;
  constexpr int kKeymapProgram = 127;
  if (program == kNoPhraseProgram) {
    mPlaybackMode = TInstrumentTypes::kPhrasePlaybackOff;
  } else if (program == kKeymapProgram) {
    mPlaybackMode = TInstrumentTypes::kPhrasePlaybackKeymap;
  } else {
    mPlaybackMode = TInstrumentTypes::kPhrasePlaybackSelective;
    // With five phrases, program 9 selects min(9, 5) - 1 = 4. Without phrases the result is -1,
    // for which SelectedPhrase answers null.
    mSelectedPhraseIndex = std::min(program, PhraseCount()) - 1;
  }
  // The pair is stored before the mark is tested, because a command already queued reads the
  // values when it runs, not when it was posted. With eight phrases, programs 3, 5 and 127 in a
  // burst post one command; it finds the key map mode and index 4, since 127 leaves the selection
  // of program 5.
  mDocumentMode.store(mPlaybackMode, std::memory_order_relaxed);
  mDocumentSelectedIndex.store(mSelectedPhraseIndex, std::memory_order_relaxed);
  if (communicator && !mDocumentUpdatePending.exchange(true, std::memory_order_acq_rel)) {
    if (!communicator->PostCommand(kThreadRoleGui,
                                   new TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand(this, mpDocument.Get()))) {
      // With no command on its way, a mark left set would keep every later program from posting
      // one.
      mDocumentUpdatePending.store(false, std::memory_order_release);
    }
  }
}

void TPlayerInstrumentPhraseGenerator::TakeDocumentProgramUpdate(int& mode, int& selectedIndex) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Cleared first: a program arriving from now on posts a command of its own.
  mDocumentUpdatePending.store(false, std::memory_order_seq_cst);
  mode = mDocumentMode.load(std::memory_order_relaxed);
  selectedIndex = mDocumentSelectedIndex.load(std::memory_order_relaxed);
}

void TPlayerInstrumentPhraseGenerator::ApplyPhrasePlaybackSync(bool unconditionally) {
  if (mpSong && (unconditionally || (mPlaybackMode != TInstrumentTypes::kPhrasePlaybackOff && mPlaybackSync))) {
    mpSong->SongEngine().SyncPhrasePlayback();
  }
}

void TPlayerInstrumentPhraseGenerator::InsertPhrase(int position) {
  TDocumentList<TInstrumentPhrase>& phrases = mpDocument->Phrases();
  if (position < 0 || position >= phrases.Count()) {
    return;
  }
  const int at = std::clamp(position, 0, PhraseCount());
  mPhrases.insert(mPhrases.begin() + at,
                  TPtr<TPlayerInstrumentPhrase>(new TPlayerInstrumentPhrase(mpSong, this, phrases.At(position))));
}

// The list events arrive directly on the editing thread (the GUI role): mirrors are made and
// destroyed there, and only the list edit itself goes to the Audio role, in posting order with
// the line edits that follow it.

void TPlayerInstrumentPhraseGenerator::OnPhraseAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* phrase = event ? dynamic_cast<TInstrumentPhrase*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !phrase) {
    return;
  }
  // The mirror is built before the edit is posted, so the Audio role only links it in. The
  // closure's reference keeps it alive on the way.
  const TPtr<TPlayerInstrumentPhrase> mirror(new TPlayerInstrumentPhrase(mpSong, this, phrase));
  const int position = event->Index();
  PostListEdit([this, mirror, position] {
    // The clamp belongs inside the edit: it must use the list's length when the edit runs, after
    // those posted earlier.
    const int at = std::clamp(position, 0, PhraseCount());
    if (TPlayerInstrumentSongContext* song = PhrasePlayersSong()) {
      song->ShiftPhrasePlayers(mpInstrument->Index(), at, 1);
    }
    mPhrases.insert(mPhrases.begin() + at, mirror);
  });
}

void TPlayerInstrumentPhraseGenerator::OnPhraseRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const int position = event->Index();
  PostListEdit([this, position] {
    if (position < 0 || position >= PhraseCount()) {
      return;
    }
    // The players of the removed phrase fall silent before its mirror goes.
    TPlayerInstrumentSongContext* song = PhrasePlayersSong();
    if (song) {
      song->StopPhrasePlayers(mpInstrument->Index(), position);
    }
    // The last reference goes to the GUI role, where the mirror is destroyed.
    mPhrases.erase(mPhrases.begin() + position);
    // The phrases behind the gap have moved down by one: after removing position 2, the former
    // phrase 3 sits at 2, so the shift starts at 3 with -1.
    if (song) {
      song->ShiftPhrasePlayers(mpInstrument->Index(), position + 1, -1);
    }
  });
}

void TPlayerInstrumentPhraseGenerator::OnPhrasesSwapped(TObservable* sender, int code) {
  const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code);
  if (!swap) {
    return;
  }
  PostListEdit([this, indexes = *swap] {
    // The players' indexes are swapped only if the list elements were, so both keep naming the
    // same phrases.
    if (!SwapPlayerListElements(mPhrases, indexes)) {
      return;
    }
    if (TPlayerInstrumentSongContext* song = PhrasePlayersSong()) {
      song->SwapPhrasePlayers(mpInstrument->Index(), indexes.first, indexes.second);
    }
  });
}

void TPlayerInstrumentPhraseGenerator::PostListEdit(std::function<void()> edit) {
  // The edits capture a bare this; the reference that travels with the posted function keeps the
  // generator alive until the edit has run.
  const TPtr<TPlayerInstrumentPhraseGenerator> self(this);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator) {
    edit();
    return;
  }
  communicator->PostFunction(kThreadRoleAudio, [self, edit = std::move(edit)] { edit(); });
}

void TPlayerInstrumentPhraseGenerator::CopySelectedPhraseIndex() {
  // The GUI may set the value again meanwhile: it is read whole.
  mSelectedPhraseIndex = LoadRelaxed(mpDocument->mSelectedPhraseIndex.Value());
}

void TPlayerInstrumentPhraseGenerator::FollowSelectedPhrase() { ApplyPhrasePlaybackSync(false); }

// The sync is unconditional because the conditional form skips mode off, and a change to off would
// then never reach the engine.
void TPlayerInstrumentPhraseGenerator::CopyPlaybackMode() {
  mPlaybackMode = static_cast<int>(LoadRelaxed(mpDocument->mPlaybackMode.Value()));
  ApplyPhrasePlaybackSync(true);
}

// Unconditional for the same reason: with the sync just switched off, the conditional form would
// do nothing.
void TPlayerInstrumentPhraseGenerator::FollowPlaybackSync() { ApplyPhrasePlaybackSync(true); }

// ---- the program commands (PlayerPhraseGeneratorCommands.h), beside the generator they drive

TPlayerPhraseGeneratorSetActivePhraseProgramCommand::TPlayerPhraseGeneratorSetActivePhraseProgramCommand(
    TPlayerInstrumentPhraseGenerator* generator, int program)
    : mpGenerator(generator), mProgram(program) {}

TPlayerPhraseGeneratorSetActivePhraseProgramCommand::~TPlayerPhraseGeneratorSetActivePhraseProgramCommand() = default;

void TPlayerPhraseGeneratorSetActivePhraseProgramCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (mpGenerator) {
    mpGenerator->SetActivePhraseProgram(mProgram);
  }
}

TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand::TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand(
    TPlayerInstrumentPhraseGenerator* generator, TInstrumentPhraseGenerator* document)
    : mpGenerator(generator), mpDocument(document) {}

TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand::~TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand() =
    default;

void TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int mode = 0;
  int selectedIndex = -1;
  // Taken before the document is checked, so the pending mark is cleared even when the command
  // returns early, and later programs can post again.
  mpGenerator->TakeDocumentProgramUpdate(mode, selectedIndex);
  if (!mpDocument || !mpDocument->GetParentNode()) {
    return;
  }
  mpDocument->mPlaybackMode.SetEnumValue(static_cast<TInstrumentTypes::TPhrasePlaybackMode>(mode));
  // The index was clamped to the audio side's list, while the document may have lost phrases
  // since. Index 4 with four phrases left is skipped, and only the mode is written.
  if (selectedIndex < mpDocument->Phrases().Count()) {
    mpDocument->SelectPhrase(selectedIndex);
  }
}
