#pragma once

// TPlayerNoteColumnOwner: what a note column asks of the player that owns it, a track's column
// player (whose phrase columns play a phrase) or its direct sample player. The owners live in
// the player's upper parts; the column holds this interface instead of their headers.
//
//   column.Bind(song, track, this, columnIndex, phraseColumn);   // in an owner
//   ...
//   owner->UpdateActivity(column);                               // in the column
//
// Audio role, as the column itself (TPlayerVoiceContext::kVoiceThreadRole). An owner that plays
// no phrase keeps the phrase queries' defaults: no phrase, no script, no offset of its own.

class TPlayerNoteColumn;

class TPlayerNoteColumnOwner {
public:
  // A column's voices or commands came or went.
  virtual void UpdateActivity(const TPlayerNoteColumn& column) = 0;

  // ---- the phrase the owner plays on its phrase columns
  // A phrase runs.
  virtual bool ColumnsPlayPhrase() const { return false; }
  // The running phrase plays as a script and its script processor is there.
  virtual bool ColumnsFollowPhraseScript() const { return false; }
  // A phrase runs and shows its instrument column (which then selects samples).
  virtual bool PhraseInstrumentColumnIsVisible() const { return false; }
  // The instrument of the running phrase; -1 while none runs.
  virtual int ColumnPhraseInstrument() const { return -1; }
  // The sample offset inside the current block the owner works at.
  virtual int ColumnBlockOffset() const { return 0; }
  // The samples per line of the phrase timing; 0 for the song's.
  virtual double ColumnSamplesPerLine() const { return 0.0; }

protected:
  TPlayerNoteColumnOwner() = default;
  TPlayerNoteColumnOwner(const TPlayerNoteColumnOwner&) = default;
  TPlayerNoteColumnOwner& operator=(const TPlayerNoteColumnOwner&) = default;
  // Never deleted through the interface.
  ~TPlayerNoteColumnOwner() = default;
};
