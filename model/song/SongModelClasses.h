#pragma once

// The song model's part of the process-wide start-up and shut-down.
//
// RegisterSongModelClasses makes every document class that a saved song, instrument, device
// chain or clipboard document may hold creatable by the type name its nodes are saved with
// (each under an explicit class name, so that stored names never depend on the compiler),
// registers the clipboard kinds of the pattern clipboard's buffers and of the two modulation
// clipboards, builds the pattern lines' mnemonic texts and scans the installed content
// libraries. The API start-up calls it once for the process (again after a shut-down), on the
// thread that starts the API and while no document exists; registering a class a second time
// keeps the first entry, so a second start-up creates the same nodes.
//
// ReleaseSongModelClasses, called by the API shut-down, empties the list of installed content
// libraries and releases the mnemonic texts; the class registry itself stays.
//
// The empty note and effect columns that lines give for a column past their end are constants
// (PatternLineNoteColumn.h, PatternLineEffectColumn.h), so no reader can ever see them freed.

void RegisterSongModelClasses();
void ReleaseSongModelClasses();
