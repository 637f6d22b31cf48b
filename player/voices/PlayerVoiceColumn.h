#pragma once

// TPlayerVoiceColumn: the note column a sample voice plays in (TPlayerNoteColumn), as the voice
// (PlayerSampleChannel.h) tells it that the voice came or went and asks it the length of a line
// for its beat sync. The column implements it; the voice holds this interface instead of the
// column's header.
//
// Audio role, as the column itself (TPlayerVoiceContext::kVoiceThreadRole).

class TPlayerVoiceColumn {
public:
  // A voice went from idle to active or back, or its commands came or went: the column
  // recomputes whether it is active and tells its owner.
  virtual void UpdateActivity() = 0;
  // The length of a line in samples for the column's events and its beat-synced voices: the
  // phrase timing on a phrase column, else the engine's.
  virtual double SamplesPerLine() const = 0;

protected:
  TPlayerVoiceColumn() = default;
  TPlayerVoiceColumn(const TPlayerVoiceColumn&) = default;
  TPlayerVoiceColumn& operator=(const TPlayerVoiceColumn&) = default;
  // Never deleted through the interface.
  ~TPlayerVoiceColumn() = default;
};
