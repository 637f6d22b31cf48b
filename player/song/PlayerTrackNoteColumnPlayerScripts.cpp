// The script phrases of the note column player: the script processor it takes from the song's
// pool and returns, seeking and running the script, and the script's callbacks (position,
// notes, a replaced instance).

#include "player/song/PlayerTrackNoteColumnPlayer.h"

#include "model/InstrumentTypes.h"
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"
#include "player/song/PlayerPhraseScriptProcessorPool.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include <climits>
#include <cmath>

// ---- scripts

void TPlayerTrackNoteColumnPlayer::TakeScriptProcessor(int note, float volume, float panning) {
  TPlayerSong* song = PlayerSong();
  // Done before the checks, so a processor already held goes back to its pool even when no new one
  // can be taken.
  ReturnScriptProcessor();
  if (!song || !mpPhrase) {
    return;
  }
  TPlayerPhraseScriptProcessor::TTriggerEvent trigger;
  trigger.mNote = static_cast<uint8_t>(std::clamp(note, 0, 119));
  trigger.mVolume = volume;
  // Scripts use panning from -1 to 1: 0.25 becomes -0.5. OnScriptNoteEvent converts the other way.
  trigger.mPanning = 2.0f * panning - 1.0f;
  // Remembered so that ReturnScriptProcessor gives the processor back to the pool it came from.
  mpScriptProcessorPool = &song->PhraseScriptProcessorPool();
  mpScriptProcessor = mpScriptProcessorPool->TakeProcessor(song, mpPhrase.Get(), &trigger, 1);
  mpScriptProcessor->SetReplacedListener(this, &TPlayerTrackNoteColumnPlayer::OnScriptReplaced);
}

void TPlayerTrackNoteColumnPlayer::ReturnScriptProcessor() {
  TPlayerPhraseScriptProcessor* processor = mpScriptProcessor;
  if (!processor) {
    return;
  }
  // Cleared before the processor is let go, so OnScriptReplaced would find none and do nothing.
  // The listener is removed before the return, since the pool may hand the processor to another
  // player.
  mpScriptProcessor = nullptr;
  processor->SetReplacedListener(nullptr, nullptr);
  mpScriptProcessorPool->ReturnProcessor(processor);
  mpScriptProcessorPool = nullptr;
}

void TPlayerTrackNoteColumnPlayer::SeekScript(int64_t position) {
  if (mpScriptProcessor) {
    mpScriptProcessor->Seek(position);
  }
  // Stored even without a processor, so the position stays known.
  mScriptPosition = position;
}

void TPlayerTrackNoteColumnPlayer::RunScript(int samples) {
  TPlayerPhraseScriptProcessor* processor = mpScriptProcessor;
  if (!processor) {
    return;
  }
  const TPlayerInstrumentPhraseTriggerOptions* options = mpTriggerOptions;
  // With transposing key tracking, notes shift by the distance from the base note: trigger note 60
  // with base note 48 gives +12.
  mScriptTransposition = options && options->KeyTracking() == TInstrumentTypes::kPhraseKeyTrackingTranspose
                             ? mTriggerNote - options->BaseNote()
                             : 0;
  // Note events overwrite mBlockOffset during the run. The saved value is the base for each event
  // and is put back at the end.
  mScriptRunBlockOffset = mBlockOffset;
  // OnScriptPosition gets times relative to this run and adds them to this start.
  mScriptRunStart = processor->Position();
  processor->Run(samples, this, &TPlayerTrackNoteColumnPlayer::OnScriptPosition,
                 &TPlayerTrackNoteColumnPlayer::OnScriptNote);
  mBlockOffset = mScriptRunBlockOffset;
}

void TPlayerTrackNoteColumnPlayer::OnScriptPosition(void* receiver, int64_t time, uint64_t /*stepLength*/) {
  auto* player = static_cast<TPlayerTrackNoteColumnPlayer*>(receiver);
  player->mScriptPosition = player->mScriptRunStart + time;
}

void TPlayerTrackNoteColumnPlayer::OnScriptNote(void* receiver, const TPlayerPhraseScriptProcessor::TNoteEvent& event) {
  static_cast<TPlayerTrackNoteColumnPlayer*>(receiver)->OnScriptNoteEvent(event);
}

void TPlayerTrackNoteColumnPlayer::OnScriptNoteEvent(const TPlayerPhraseScriptProcessor::TNoteEvent& event) {
  if (event.mColumn < 0 || event.mColumn >= kPhraseColumns) {
    return;
  }
  TPlayerNoteColumn* column = PhraseColumn(event.mColumn);
  if (!column) {
    return;
  }
  const double delay = static_cast<double>(event.mStepLength) * std::clamp(event.mDelay, 0.0f, 1.0f);
  // Built from the saved offset, not from what the previous event left. Time 1000, a delay of 0.25
  // in a step of 4000 and a run offset of 64 give 1000 + 1000 + 64 = 2064.
  mBlockOffset = static_cast<int>(static_cast<int64_t>(delay) + event.mTime + mScriptRunBlockOffset);
  if (event.mNote == TPlayerPhraseScriptProcessor::kNoteOff) {
    column->TriggerNoteOff(0, 127);
    return;
  }
  if (event.mNote == TPlayerPhraseScriptProcessor::kNoNote) {
    // An event without a note is dropped whole, including its volume and panning.
    return;
  }
  int note = std::clamp(event.mNote, 0, 119);
  if (mScriptTransposition != 0) {
    // The shift is applied after the clamp, to a note already within 0..119.
    note = TransposeNote(note, mScriptTransposition);
  }
  // A negative instrument means none was given; others are cut to one byte, so 257 becomes 1.
  const int instrumentByte = event.mInstrument < 0 ? TPlayerNoteColumn::kEmptyInstrument : event.mInstrument & 0xFF;
  const float volume = std::clamp(event.mVolume, 0.0f, 1.0f);
  const float panning = std::clamp((event.mPanning + 1.0f) / 2.0f, 0.0f, 1.0f);
  // Both levels are given: held to 0..1 they are levels whatever the script asked.
  column->TriggerNoteStart({.mNoteByte = note, .mInstrumentByte = instrumentByte, .mVolume = volume, .mPanning = panning},
                           0);
}

// Ends what the replaced instance left sounding or scheduled in the columns, in the same way as a
// phrase cut. The phrase itself keeps playing with its processor.
void TPlayerTrackNoteColumnPlayer::OnScriptReplaced(void* receiver) {
  auto* player = static_cast<TPlayerTrackNoteColumnPlayer*>(receiver);
  if (!player->mPlaying || !player->mpScriptProcessor) {
    return;
  }
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = player->PhraseColumn(column)) {
      phraseColumn->ClearLaterCommands();
      phraseColumn->StopNotes(-1, 0, true);
    }
  }
  player->EndPhraseColumnOutputNotes(true);
}
