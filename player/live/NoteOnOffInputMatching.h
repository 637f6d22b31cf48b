#pragma once

// Private to the live note input's sources that look up held notes
// (NoteOnOffInputHandlerNotes.cpp, NoteOnOffInputHandlerMessages.cpp): which held notes an event
// names.

#include "player/live/NoteOnOffInputHandler.h"

// An argument of -1 matches any value.
inline bool LiveArgumentMatches(int argument, int value) { return argument == -1 || argument == value; }

inline bool LiveRecordMatches(const TNoteOnOffInputHandler::TActiveLiveNote& record, int trackArgument,
                              int instrumentArgument, int source) {
  return LiveArgumentMatches(trackArgument, record.mTrackArgument) &&
         LiveArgumentMatches(instrumentArgument, record.mInstrumentArgument) && record.mSource == source;
}
