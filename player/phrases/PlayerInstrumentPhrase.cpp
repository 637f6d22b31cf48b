/*
 * Mirrors one document phrase for the audio side and keeps the copy in step. The constructor, on
 * the GUI role, copies the stored lines, shuffle amounts and column states and then subscribes to
 * the document's changes. A line edit is reported on the GUI role and crosses to the Audio role as
 * a command, while property changes come in through notifiers. Changes of a column state or of the
 * lines per beat are also passed on to the song, which needs both a song and an owner that knows
 * its instrument index.
 */
#include "player/phrases/PlayerInstrumentPhrase.h"

#include "base/core/RelaxedAccess.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/pattern/PatternLine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "player/PlayerSongEngine.h"
#include "player/common/PlayerPatternLine.h"
#include "player/phrases/PlayerInstrumentPhraseScriptDevice.h"
#include "player/phrases/PlayerInstrumentPhraseSetNewLineCommand.h"
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"
#include "player/phrases/PlayerPhraseOwner.h"
#include "player/phrases/PlayerPhraseSongContext.h"

#include <algorithm>

TPlayerInstrumentPhrase::TPlayerInstrumentPhrase(TPlayerPhraseSongContext* song, TPlayerPhraseOwner* owner,
                                                 TInstrumentPhrase* phrase)
    : mpSong(song),
      mPlaybackMode(this, &phrase->mPlaybackMode),
      mAutoseek(this, &phrase->mAutoseek),
      mLinesPerBeat(this, &phrase->mLinesPerBeat),
      mShuffleIsActive(this, &phrase->mShuffleIsActive),
      mNumberOfLines(this, &phrase->mNumberOfLines),
      mVisibleNoteColumns(this, &phrase->mVisibleNoteColumns),
      mVisibleEffectColumns(this, &phrase->mVisibleEffectColumns),
      mInstrumentColumnIsVisible(this, &phrase->mInstrumentColumnIsVisible),
      mVolumeColumnIsVisible(this, &phrase->mVolumeColumnIsVisible),
      mPanningColumnIsVisible(this, &phrase->mPanningColumnIsVisible),
      mDelayColumnIsVisible(this, &phrase->mDelayColumnIsVisible),
      mSampleEffectsColumnIsVisible(this, &phrase->mSampleEffectsColumnIsVisible),
      mpTriggerOptions(new TPlayerInstrumentPhraseTriggerOptions(&phrase->TriggerOptions())),
      mpScriptDevice(new TPlayerInstrumentPhraseScriptDevice(song, &phrase->ScriptDevice())),
      mpOwner(owner),
      mpDocument(phrase) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Empty lines are skipped, so the copy holds entries only for rows that carry something.
  for (int row = 0; row < TInstrumentPhrase::kMaxLines; ++row) {
    const TPatternLine& stored = phrase->TPatternLineContainer::GetLine(row);
    if (!stored.IsEmpty()) {
      SetLine(row, TPlayerPatternLine(stored), true);
    }
  }
  // Called directly for the starting values; the did-change subscription further down covers later
  // edits.
  CopyShuffleAmounts();
  phrase->mNumberOfLines.AddDidChangeNotifier<&TPlayerInstrumentPhrase::TrimTrailingEmptyLines>(this);
  // Attached after mLinesPerBeat's own notifier, so the players read the new value.
  phrase->mLinesPerBeat.AddNotifier(this, &TPlayerInstrumentPhrase::OnLinesPerBeatChanged);
  // Attaching reports code 0 at once, which fills the state copies.
  const int states = std::min(phrase->mNoteColumnStates.Count(), kNoteColumns);
  // The smaller count bounds the loop: with 8 states in the document, entries 8 to 11 stay at
  // their initial 0, which reads as active.
  for (int column = 0; column < states; ++column) {
    phrase->mNoteColumnStates.At(column)->AddNotifier(this, &TPlayerInstrumentPhrase::OnNoteColumnStateChanged);
  }
  phrase->mShuffleAmounts.AddDidChangeNotifier<&TPlayerInstrumentPhrase::CopyShuffleAmounts>(this);
  // The copying above and this subscription both run on the GUI role, where line edits are
  // reported, so no edit can fall between them.
  phrase->AddLineChangeCallback(this, &TPlayerInstrumentPhrase::OnDocumentLineChanged);
}

TPlayerInstrumentPhrase::~TPlayerInstrumentPhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The callback was registered with a plain pointer to this object as its receiver, so it has to
  // come off before the object is gone.
  mpDocument->RemoveLineChangeCallback(this, &TPlayerInstrumentPhrase::OnDocumentLineChanged);
}

void TPlayerInstrumentPhrase::OnDocumentLineChanged(void* receiver, TPatternLineContainer* container, int row,
                                                    const TPatternLine& oldLine, const TPatternLine& newLine) {
  // Runs where the document line changed (the GUI role): the mirror itself is only touched by
  // the command on the Audio role.
  auto* phrase = static_cast<TPlayerInstrumentPhrase*>(receiver);
  if (row < 0) {
    return;
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleAudio, new TPlayerInstrumentPhraseSetNewLineCommand(phrase, row, newLine));
  }
}

bool TPlayerInstrumentPhrase::IsMidiCommandLine(const TPlayerPatternLine& line, int flag) const {
  const int notes = NumberOfVisibleNoteColumns();
  if (flag != 0 || notes <= 0 || !PanningColumnIsVisible()) {
    return false;
  }
  // With 3 visible note columns this reads column index 2. The exit above for zero columns keeps
  // the index from becoming -1, and the minimum keeps it inside the line. A panning of M2 then
  // passes the test below, while M4 or P2 does not.
  const TPatternLineNoteColumn& last = line.NoteColumn(std::min(notes, TPlayerPatternLine::kNoteColumns) - 1);
  const int first = FirstCharacter(last.mPanning);
  const int second = SecondCharacter(last.mPanning);
  return first == 'M' && second >= '0' && second <= '3';
}

int TPlayerInstrumentPhrase::IndexInGenerator() const { return mpOwner ? mpOwner->IndexOfPhrase(*this) : -1; }

void TPlayerInstrumentPhrase::OnNoteColumnStateChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange && code != TObservable::kNotifierAttached) {
    return;
  }
  // The same method serves every column, so the column number is recovered from the sender's
  // position in the document's list.
  const int column = mpDocument->mNoteColumnStates.IndexOfElement(dynamic_cast<const TSerializable*>(sender));
  if (column < 0 || column >= kNoteColumns) {
    return;
  }
  const auto* state = static_cast<const TObservableEnum<TSequencerTrackTypes::TTrackState>*>(sender);
  // The GUI may set the state again meanwhile: it is read whole, once.
  const int value = static_cast<int>(LoadRelaxed(state->Value()));
  mNoteColumnStates[static_cast<std::size_t>(column)] = value;
  // The report made on attaching only fills the copy. A real change also goes to the engine, with
  // true as the last argument for off or mute and false when the column becomes active again.
  if (code == TObservable::kDidChange && mpSong) {
    const int instrument = InstrumentIndex();
    if (instrument >= 0) {
      mpSong->SongEngine().StopPhraseColumn(instrument, IndexInGenerator(), column,
                                        value != TSequencerTrackTypes::kTrackStateActive);
    }
  }
}

void TPlayerInstrumentPhrase::OnLinesPerBeatChanged(TObservable* sender, int code) {
  // Only a real change is passed on, so the report made while the constructor attaches this
  // notifier does not reach the song.
  if (code == TObservable::kDidChange && mpSong) {
    const int instrument = InstrumentIndex();
    if (instrument >= 0) {
      mpSong->OnPhraseChanged(instrument);
    }
  }
}

int TPlayerInstrumentPhrase::InstrumentIndex() const { return mpOwner ? mpOwner->OwnerInstrumentIndex() : -1; }

void TPlayerInstrumentPhrase::CopyShuffleAmounts() {
  const TObservableList<TObservableBaseType<int>>& amounts = mpDocument->mShuffleAmounts;
  // The whole list is copied on every change. Amounts beyond the fourth are ignored, and if the
  // document holds fewer, the remaining entries keep their earlier values.
  const int count = std::min(amounts.Count(), kShuffleAmounts);
  for (int index = 0; index < count; ++index) {
    mShuffleAmounts[static_cast<std::size_t>(index)] = LoadRelaxed(amounts.At(index)->Value());
  }
}
