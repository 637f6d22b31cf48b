#pragma once

// TMidiMapper: the MIDI action mapping of a song, created with it.
//
// The process-wide MIDI action script switch: while it is off, no song loads or runs the MIDI
// action script. It is on when the library is loaded; the plug-in's API start-up turns it off
// before any song exists. Any thread may read it.

#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"

class TKorvaneSong;

class TMidiMapper : public TDocumentNode {
public:
  explicit TMidiMapper(TKorvaneSong* song);
  ~TMidiMapper() override;

private:
  TWeakPtr<TKorvaneSong> mSong;
};

void SetMidiActionScriptSwitch(bool on);
bool IsMidiActionScriptSwitchOn();
