#pragma once

// The fix-ups of songs converted from old or foreign formats, which state their tempo, speed,
// master volume and device parameters through pattern commands: the song's initial values are
// written into the first pattern of the sequence wherever later patterns change them and the
// first pattern does not already state them at its start. The converters call both before the
// song is activated; they change the song directly (a converted song has no undo history yet).
//
//   InsertInitialGlobalCommands(song);       // "F0", "F1", "FC" where needed
//   CreateInitialParameterAutomation(song);  // one-point envelopes for automated parameters

class TKorvaneSong;

// Tempo ("F0", tried from line 0), ticks per line ("F1", from line 1) and the master track's
// post volume ("FC", from line 2): each into the first empty effect column of the first pattern,
// tracks visited from the master track on, and above the line where the first pattern itself
// first changes the value. Nothing is written where no column is free.
void InsertInitialGlobalCommands(TKorvaneSong& song);

// Every automated parameter (but each device's first) that the first pattern neither holds an
// envelope for nor sets at line 0 gets an envelope there with one point at time 0: its current
// value, normalised.
void CreateInitialParameterAutomation(TKorvaneSong& song);
