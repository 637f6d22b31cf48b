#pragma once

// TPlayerNoteColumnTrack: what a note column asks of the track it plays on: the track's index
// (which changes as tracks come and go), the note events its device chain hears, and the mute
// group cut across all of the track's columns. The playing track implements it (TPlayerTrack
// derives from it), so the column holds no track or device chain header.
//
//   column.Bind(song, track, owner, columnIndex, -1);   // a TPlayerTrack*
//   ...
//   mpTrack->TellDevicesOfNoteOn(instrument, note, velocity, delay);
//
// Audio role, as the column (TPlayerVoiceContext::kVoiceThreadRole). Delays in 1/256 line.

class TPlayerNoteColumn;

class TPlayerNoteColumnTrack {
public:
  virtual int ColumnTrackIndex() const = 0;
  // Every device of the track's chain (none while it has no chain) hears of the event.
  virtual void TellDevicesOfNoteOn(int instrument, int note, int velocity, int delay) = 0;
  virtual void TellDevicesOfNoteOff(int instrument, int releaseVelocity, int delay) = 0;
  virtual void TellDevicesOfAftertouch(int instrument, int pressure, int delay) = 0;
  // Every note column of the track (the direct sample player's, the column players' own and
  // phrase columns) cuts the voices of the instrument's mute group; true when `starting` was
  // among them.
  virtual bool MuteGroupCut(int instrument, int group, const TPlayerNoteColumn* starting) = 0;

protected:
  TPlayerNoteColumnTrack() = default;
  TPlayerNoteColumnTrack(const TPlayerNoteColumnTrack&) = default;
  TPlayerNoteColumnTrack& operator=(const TPlayerNoteColumnTrack&) = default;
  ~TPlayerNoteColumnTrack() = default;
};
