#pragma once

// TMidiMapper: the MIDI action mapping of a song, created with it.
//
// The process-wide MIDI action script switch: while it is off, no song loads or runs the MIDI
// action script. It is on when the library is loaded; the plug-in's API start-up turns it off
// before any song exists. Any thread may read it.

#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"

#include <vector>

class TKorvaneSong;
class TMidiMapping;

class TMidiMapper : public TDocumentNode {
public:
  explicit TMidiMapper(TKorvaneSong* song);
  ~TMidiMapper() override;

  // The parameter mappings of the song for the message (mapping mode, channel, controller
  // number or note), in register order. The register comes with the action mapping; until
  // then no mapping is found.
  std::vector<TWeakPtr<TMidiMapping>> FindMappings(int mappingMode, int channel, int numberOrNote) const;

private:
  TWeakPtr<TKorvaneSong> mSong;
};

void SetMidiActionScriptSwitch(bool on);
bool IsMidiActionScriptSwitchOn();
