#pragma once

// TPlayerNoteColumn: a voice set: the 13 sample voices of one note column (7 in songs of engine
// versions below 5), which decides which voice a note uses, when notes stop and which note-off
// state they enter.
//
// This form is what its voices reach: the notice that a voice's activity changed (it started,
// stopped, or its timed commands came or went). Audio thread.

class TPlayerNoteColumn {
public:
  virtual ~TPlayerNoteColumn() = default;

  // A voice started, stopped or changed between having and not having pending commands: the
  // column recomputes whether it is active.
  virtual void UpdateActivity() {}
};
