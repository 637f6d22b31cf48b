#pragma once

// TMidiMonitorPrefs: which kinds of MIDI message a MIDI monitor shows, one flag each: notes,
// the other channel messages (controllers, pressure, program change, pitch bend), system
// messages not covered by the flags after it, clock and transport, MIDI Machine Control and
// active sensing. Not a singleton: the instrument editor's preferences own one for the input
// and one for the output monitor. Every member is saved, none is undoable. GUI thread.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TMidiMonitorPrefs : public TDocumentNode {
public:
  TMidiMonitorPrefs();

  TObservableBaseType<bool> mNoteFilterEnabled{true};
  TObservableBaseType<bool> mControllerFilterEnabled{true};
  TObservableBaseType<bool> mSystemFilterEnabled{true};
  TObservableBaseType<bool> mClockFilterEnabled{true};
  TObservableBaseType<bool> mMmcFilterEnabled{true};
  TObservableBaseType<bool> mActiveSensingFilterEnabled{false};
};
